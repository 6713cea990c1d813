/*
 * Turns a still image into a movie file and looks after the folder that holds such movies.
 * getVideoFromImage settles the path, scales the picture and passes four references to it to
 * writeImageAsMovie, which converts and appends each frame and then finishes the file. Failures
 * before finishing run the completion inside the call; the final result comes from the writer's
 * finish handler. The remaining methods list, copy, remove and relocate stored movies, and the
 * class keeps no state between calls.
 */
#include "reelforge/model/image_to_video_converter.h"

#include <filesystem>
#include <memory>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/media/asset_writer.h"

namespace reelforge {

namespace fs = std::filesystem;

namespace {

// Ticks per second for frame times.
constexpr int32_t kFrameTimescale = 600;

// Keeps a name from leaving the folder it is joined to. A NUL is refused because a std::string can
// hold one while file system calls stop reading there, so the name checked and the name used would
// differ.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

MRImageToVideoConverter& MRImageToVideoConverter::sharedInstance() {
  static MRImageToVideoConverter instance;
  return instance;
}

std::string MRImageToVideoConverter::getDocumentDirectoryPath() { return core::Paths::documents() + "/ImgToVideo"; }

std::string MRImageToVideoConverter::getSavePathForVideoName(const std::string& name) {
  std::string folder = getDocumentDirectoryPath();
  std::error_code ec;
  // The folder is made before the name is checked, so even a refused name leaves it behind. Only
  // one level is created, and an error here is not reported; it surfaces later, when the file is
  // written.
  if (!fs::exists(folder, ec)) fs::create_directory(folder, ec);
  if (!isPlainFileName(name)) return "";
  return folder + "/" + name;
}

void MRImageToVideoConverter::getVideoFromImage(const Image& image, const std::string& name, Completion completion) {
  std::string path = getSavePathForVideoName(name);
  if (path.empty() || !image) {
    core::log("Video writing failed: {}", path.empty() ? "bad movie name " + name : "no image");
    if (completion) completion(std::nullopt);
    return;
  }
  std::error_code ec;
  // Clears only a file of that name in the temporary folder. A movie already at the save path
  // stays, so reusing a name means removing the old movie first.
  fs::remove(core::Paths::tmp() + "/" + name, ec);
  const double w = image->width(), h = image->height();
  // For a 1000 x 750 image, 1000 / 16 is cut to 62, giving a width of 992, and the height follows
  // from the cut width: 0.75 * 992 = 744. The height is only cut to a whole number, not to a
  // multiple of 16. An image narrower than 16 gets width 0, which scaleImage refuses.
  int width = static_cast<int>(w / 16) * 16;
  int height = static_cast<int>(h / w * width);
  core::log("IMAGE {{{}, {}}} {} {}", w, h, width, height);
  Image resized = imageResize(image, {double(width), double(height)});
  if (!resized) {
    core::log("Video writing failed: {}",
              "the image cannot be scaled to " + std::to_string(width) + "x" + std::to_string(height));
    if (completion) completion(std::nullopt);
    return;
  }
  // The four entries share one buffer; the pixels are not duplicated here.
  std::vector<Image> images(4, resized);
  writeImageAsMovie(images, path, {double(width), double(height)}, std::move(completion));
}

void MRImageToVideoConverter::writeImageAsMovie(const std::vector<Image>& images, const std::string& path,
                                                core::Size size, Completion completion) {
  // Every failure ends in the completion with nothing, so a caller never waits forever.
  auto fail = [&](const std::string& why, const std::shared_ptr<media::AssetWriter>& writer) {
    if (writer) writer->cancelWriting();
    core::log("Video writing failed: {}", why);
    if (completion) completion(std::nullopt);
  };
  core::Error error;
  auto writer = media::AssetWriter::assetWriterWithURL(path, "mov", &error);
  if (!writer) return fail(error.message, nullptr);
  media::VideoOutputSettings settings;
  settings.codec = media::VideoCodecTypeH264;
  settings.width = static_cast<int>(size.width);
  settings.height = static_cast<int>(size.height);
  auto input = media::AssetWriterInput::assetWriterInputWithMediaType(media::MediaType::Video, settings);
  auto adaptor =
      media::AssetWriterInputPixelBufferAdaptor::assetWriterInputPixelBufferAdaptorWithAssetWriterInput(input);
  if (!writer->canAddInput(input)) return fail("the input cannot be added", nullptr);
  // The order matters from here: add the input, start writing, open the session at zero, then
  // append.
  writer->addInput(input);
  // An existing output file makes this fail; it is reported, never waited on.
  if (!writer->startWriting()) return fail(writer->error() ? writer->error()->message : "cannot start", nullptr);
  writer->startSessionAtSourceTime(core::Time::zero());

  for (size_t i = 0; i < images.size(); ++i) {
    // Frame i > 0 is placed at 2i + 2 seconds: for i = 1, 1200 + 1200 ticks make 2400 / 600 = 4 s.
    // The first frame therefore stands for 4 s, twice the later spacing.
    core::Time at = i == 0 ? core::Time::make(0, kFrameTimescale)
                           : core::Time::make(static_cast<int64_t>(i) * 2 * kFrameTimescale, kFrameTimescale) +
                                 core::Time::make(2 * kFrameTimescale, kFrameTimescale);
    Image buffer = pixelBufferFromCGImage(images[i]);
    if (!buffer) return fail("no pixel buffer for image " + std::to_string(i), writer);
    // The adaptor waits for room itself and answers false once the writer has failed.
    if (!adaptor->appendPixelBuffer(buffer, at))
      return fail(writer->error() ? writer->error()->message : "append failed", writer);
  }
  input->markAsFinished();
  core::log("Done");
  // The handler may run after this call has returned, when the caller's path reference could be
  // gone, so it captures its own copy.
  std::string finishedPath = path;
  // The handler keeps the writer alive until it has run.
  writer->finishWritingWithCompletionHandler([writer, finishedPath, completion]() {
    core::log("Finished writing...checking completion status...");
    // Finishing can still fail after every append succeeded, so the status decides which result is
    // delivered.
    if (writer->status() != media::AssetWriterStatus::Completed) {
      core::log("Video writing failed: {}", writer->error() ? writer->error()->message : "unknown error");
      if (completion) completion(std::nullopt);
      return;
    }
    core::log("Video writing succeeded.");
    if (completion) completion(core::URL::fileURL(finishedPath));
  });
}

Image MRImageToVideoConverter::pixelBufferFromCGImage(const Image& image) {
  if (!image) return nullptr;
  core::log("IMAGE {{{}, {}}} {}", image->width(), image->height(), 1.0);
  return convertImage(*image, media::PixelFormat::ARGB32);
}

Image MRImageToVideoConverter::imageResize(const Image& image, core::Size size) {
  if (!image) return nullptr;
  // Fractions are cut off, so a side below 1 becomes 0 and the result is null.
  return scaleImage(*image, static_cast<int>(size.width), static_cast<int>(size.height));
}

std::vector<std::string> MRImageToVideoConverter::getAllStoredImgVideos() {
  std::vector<std::string> names;
  std::error_code ec;
  // A missing folder sets ec at once and gives an empty list; an error midway ends the loop with
  // the names found so far. The order is whatever the file system returns.
  for (fs::directory_iterator it(getDocumentDirectoryPath(), ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
    core::log("SAVED IV : {}", names.back());
  }
  return names;
}

void MRImageToVideoConverter::removeImgVideoFromPath(const core::URL& url) {
  if (!url.isFileURL() || !core::isInsideResolved(core::Paths::home(), url.path(), false)) return;
  std::error_code ec;
  fs::remove(url.path(), ec);
}

bool MRImageToVideoConverter::copyImgVideoAtPath(const std::string& from, const std::string& to) {
  const std::string home = core::Paths::home();
  std::error_code ec;
  // Resolved: a link inside the home folder must not lead the copy out of it.
  if (!core::isInsideResolved(home, from, true) || !core::isInsideResolved(home, to, false)) {
    core::log("File copy failed - {}", "outside the home folder: " + from + " -> " + to);
    return false;
  }
  // With no copy options an existing target file is an error, so nothing is overwritten and the
  // caller gets false.
  fs::copy(from, to, fs::copy_options::none, ec);
  if (ec) {
    core::log("File copy failed - {}", ec.message());
    return false;
  }
  core::log("File copy {} -> {}", from, to);
  return true;
}

// Rebases a stored absolute path onto the present documents folder.
// "/old/Documents/ImgToVideo/a.mov" splits into four parts, the pair is found at index 1, restAt
// becomes 3, and "a.mov" is joined to the current folder. Whether the movie exists there is not
// checked.
std::optional<core::URL> MRImageToVideoConverter::getUpdateDocumentDirectoryPathForUrl(const core::URL& url) {
  std::string folder = getDocumentDirectoryPath();
  std::string old = url.path();
  std::vector<std::string> parts;
  for (const auto& p : fs::path(old)) {
    auto s = p.string();
    // Path iteration also yields the root "/" and an empty part for a trailing slash; neither is a
    // folder name.
    if (!s.empty() && s != "/") parts.push_back(s);
  }
  // The last "Documents/ImgToVideo" pair marks where the old folder ended.
  size_t restAt = 0;
  for (size_t i = 0; i + 1 < parts.size(); ++i)
    if (parts[i] == "Documents" && parts[i + 1] == "ImgToVideo") restAt = i + 2;
  std::string relative;
  for (size_t i = restAt; restAt > 0 && i < parts.size(); ++i) relative += (relative.empty() ? "" : "/") + parts[i];
  auto path = restAt > 0 ? core::safeJoin(folder, relative) : std::nullopt;
  core::log("OLD\n\n{}\n\n{}\n\n{}\n\n\n", old, folder, path.value_or("(refused)"));
  if (!path) return std::nullopt;
  return core::URL::fileURL(*path);
}

void MRImageToVideoConverter::removeSavedVideoOfName(const std::string& name) {
  std::string path = getSavePathForVideoName(name);
  if (path.empty() || !core::isInsideResolved(core::Paths::home(), path, false)) {
    core::log("ImgVideo file remove failed - error: {}", "bad movie name " + name);
    return;
  }
  std::error_code ec;
  // A file that is not there is no error: remove returns false and the log says NO.
  bool removed = fs::remove(path, ec);
  if (ec) {
    core::log("ImgVideo file remove failed - error: {}", ec.message());
    return;
  }
  core::log("ImgVideo file remove Successfull : {}, success: {}", path, removed ? "YES" : "NO");
}

}  // namespace reelforge
