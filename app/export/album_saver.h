#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/error.h"

namespace sonvelle {

// The photo library's saved-photos album as the exporter uses it; tests record or script it.
class AlbumSaver {
public:
  using Completion = std::function<void(const std::string& path, std::optional<core::Error> error)>;
  virtual ~AlbumSaver() = default;
  virtual bool isVideoCompatible(const std::string& path) = 0;
  // The completion may run on any thread.
  virtual void saveVideo(const std::string& path, Completion completion) = 0;
};

// The shared photo library.
class PhotoLibraryAlbumSaver : public AlbumSaver {
public:
  bool isVideoCompatible(const std::string& path) override;
  void saveVideo(const std::string& path, Completion completion) override;
};

}  // namespace sonvelle
