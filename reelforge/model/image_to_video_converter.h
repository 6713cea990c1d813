#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/core/url.h"
#include "reelforge/model/image.h"

namespace reelforge {

// Turns a still image into a short H.264 movie in Documents/ImgToVideo, and keeps that folder.
class MRImageToVideoConverter {
public:
  using Completion = std::function<void(std::optional<core::URL>)>;

  static MRImageToVideoConverter& sharedInstance();

  std::string getDocumentDirectoryPath();  // Documents/ImgToVideo; not created
  // Creates the folder when missing; "" for a name that is not a plain file name.
  std::string getSavePathForVideoName(const std::string& name);
  // Four frames of the image (width cut to a multiple of 16) at 0, 4, 6 and 8 s. The completion
  // runs exactly once: with the movie's URL, or with nothing when anything fails.
  void getVideoFromImage(const Image& image, const std::string& name, Completion completion);
  void writeImageAsMovie(const std::vector<Image>& images, const std::string& path, core::Size size,
                         Completion completion);
  Image pixelBufferFromCGImage(const Image& image);  // a new ARGB buffer of the image
  Image imageResize(const Image& image, core::Size size);
  std::vector<std::string> getAllStoredImgVideos();
  void removeImgVideoFromPath(const core::URL& url);  // only inside the home folder
  bool copyImgVideoAtPath(const std::string& from, const std::string& to);
  // The stored path's part after its "Documents/ImgToVideo" folders, under the current folder;
  // nothing when the path names no such folders or the rest would leave it.
  std::optional<core::URL> getUpdateDocumentDirectoryPathForUrl(const core::URL& url);
  void removeSavedVideoOfName(const std::string& name);
};

}  // namespace reelforge
