// Thumbnails of a clip, plain and filtered, and the lookup images they are filtered with.
#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "app/services/clip_editor_link.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/gpu/image.h"
#include "platform/media/image_generator.h"
#include "platform/ui/application.h"
#include "platform/ui/image.h"

namespace sonvelle {

namespace {

// The glitch filters count as category 1 on a clip's thumbnail.
constexpr int64_t kGlitchCategory = 1;

// Null stands for a missing file, a folder and a picture that cannot be decoded alike. The
// error_code overload makes a failed file query return false instead of throwing.
reelforge::Image loadImageFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  auto image = gpu::Image::load(path);
  return image ? image->pixels : nullptr;
}

// The app's own "appThumbnail" picture, shown for a clip without a readable frame.
reelforge::Image appThumbnail() {
  // The picture is looked up by name alone first, then in the "sonvelle" folder of the bundle.
  auto image = ui::Image::named("appThumbnail");
  if (!image) image = ui::Image::named("appThumbnail", core::Paths::bundle() + "/sonvelle");
  if (!image) return nullptr;
  auto rgba = image->rgbaPixels();
  auto pixels = media::PixelBuffer::create(image->pixelWidth(), image->pixelHeight());
  for (int y = 0; y < pixels->height(); ++y) {
    // Rows of the pixel buffer are stepped by bytesPerRow, which may exceed 4 x width, whereas the
    // source rows follow each other without padding.
    uint8_t* row = pixels->baseAddress() + pixels->bytesPerRow() * y;
    const uint8_t* from = rgba.data() + size_t(4) * pixels->width() * y;
    for (int x = 0; x < pixels->width(); ++x) {
      // Red and blue change places, since the source is RGBA and the buffer holds BGRA.
      row[4 * x + 0] = from[4 * x + 2];
      row[4 * x + 1] = from[4 * x + 1];
      row[4 * x + 2] = from[4 * x + 0];
      row[4 * x + 3] = from[4 * x + 3];
    }
  }
  return pixels;
}

// Filter numbers of a record made before the category numbering moved up by one.
void bringFilterNumbersUpToDate(reelforge::VideoProperty& clip) {
  // The glitch numbers replace the ordinary ones on every call. Such a clip is left out of the
  // renumbering below, because category 1 is already its final value.
  if (clip.isGlitchApplied) {
    clip.intFilter = clip.intGlitchFilter;
    clip.intFilterCategory = kGlitchCategory;
  }
  // The flag makes the step happen once: category 3 becomes 4 and stays 4 on the next call.
  // Category 0 is neither moved nor marked.
  if (!clip.isCurrentVersion && clip.intFilterCategory > 0 && !clip.isGlitchApplied) {
    clip.intFilterCategory += 1;
    clip.isCurrentVersion = true;
  }
}

}  // namespace

// Works on the clip itself: it settles the filter numbers first, because the lookup image is
// chosen by them, then takes a frame, and last applies the filter.
void SNVLDataController::updateThumbImageFor(const reelforge::VideoPropertyPtr& clip) {
  if (!clip) return;
  bringFilterNumbersUpToDate(*clip);
  reelforge::Image thumbnail = getThumbnailFrom(clip, true);
  if (!thumbnail) thumbnail = dataCntl->generateSecondThumbImageOfVideoProperty(clip, {400, 400});
  if (!thumbnail) {
    clip->imgFilteredThumbnail = appThumbnail();
    return;
  }
  clip->imgThumbnail = thumbnail;
  // The plain frame is the default result, and it stays for a clip without a filter, for a glitch,
  // and when the lookup image is not on disk.
  clip->imgFilteredThumbnail = thumbnail;
  if (clip->intFilter != 0 && clip->intFilterCategory != kGlitchCategory) {
    // The file name is the catalogue path without its slashes: category 4 and filter 2 give
    // "Filters4filter02lookup.png".
    auto lookup = getImage(fmt::format("Filters{}filter{:02}lookup.png", clip->intFilterCategory, clip->intFilter));
    if (lookup) clip->imgFilteredThumbnail = getFilteredImageShow(thumbnail, lookup);
  }
}

// An existing filtered thumbnail is returned as it is, so after a change of filter the caller must
// run updateThumbImageFor or clear the field to see the new one.
reelforge::Image SNVLDataController::getFilteredThumbnailFor(const reelforge::VideoPropertyPtr& clip) {
  if (!clip) return nullptr;
  if (!clip->imgFilteredThumbnail) {
    core::log("UpdateThumb => New");
    updateThumbImageFor(clip);
  }
  return clip->imgFilteredThumbnail;
}

// Accepts file URLs only. The clip's avVideoAsset is replaced along the way, even if no frame can
// be read afterwards.
reelforge::Image SNVLDataController::getThumbnailFrom(const reelforge::VideoPropertyPtr& clip, bool usingTolerance) {
  if (!clip || !clip->url || !clip->url->isFileURL()) return nullptr;
  clip->avVideoAsset = media::Asset::assetWithPath(clip->url->path());
  auto generator = media::AssetImageGenerator::assetImageGeneratorWithAsset(clip->avVideoAsset);
  generator->appliesPreferredTrackTransform = true;
  if (usingTolerance) {
    // Zero on both sides asks for the frame at timeStart itself; with usingTolerance false the
    // generator keeps its own tolerances.
    generator->requestedTimeToleranceBefore = core::Time::zero();
    generator->requestedTimeToleranceAfter = core::Time::zero();
  }
  auto frame = generator->copyCGImageAtTime(clip->timeStart);
  if (!frame) return nullptr;
  // The sizes are in points: 3840x2160 divided by 8 and 1920x1080 divided by 4 both give 480x270.
  // A side of exactly 1920 still counts as small. The divisor is a double, so fractions last until
  // imageResize rounds.
  double divisor = (frame->width() > 1920 || frame->height() > 1920) ? 8 : 4;
  return imageResize(frame, {frame->width() / divisor, frame->height() / divisor});
}

// Takes points and produces pixels: at a screen scale of 2, 480x270 becomes 960x540.
reelforge::Image SNVLDataController::imageResize(const reelforge::Image& image, core::Size size) {
  if (!image) return nullptr;
  double scale = ui::Screen::main().scale();
  return reelforge::scaleImage(*image, static_cast<int>(std::lround(size.width * scale)),
                               static_cast<int>(std::lround(size.height * scale)));
}

// When the filter fails, the input image itself is returned, so the caller still has a picture to
// show.
reelforge::Image SNVLDataController::getFilteredImageShow(const reelforge::Image& image,
                                                          const reelforge::Image& filterImage) {
  auto filtered = tempLookupFilter.filter(image, filterImage);
  if (!filtered) {
    core::log("SNVLDataController => lookup filter failed; the thumbnail stays unfiltered");
    return image;
  }
  return filtered;
}

// Nothing is put between the base and "Filters", so the base must end with a slash. Category 3 and
// index 7 give "Filters/3/filter07/lookup.png" after it.
std::optional<std::string> SNVLDataController::getPathForFilterImage(int64_t category, int64_t index) {
  auto base = ClipEditorLink::shared()->filterURL();
  if (!base) return std::nullopt;
  return fmt::format("{}Filters/{}/filter{:02}/lookup.png", *base, category, index);
}

// Gives nothing for a name that would lead out of the Filters folder, such as "../escape.png".
std::optional<std::string> SNVLDataController::documentsPathForFileName(const std::string& fileName) {
  return core::safeJoin(core::Paths::documents() + "/Filters", fileName);
}

reelforge::Image SNVLDataController::getImage(const std::string& fileName) {
  auto path = documentsPathForFileName(fileName);
  return path ? loadImageFile(*path) : nullptr;
}

// Like getImage, but relative to the app bundle, and also confined to its folder.
reelforge::Image SNVLDataController::getImageWithPath(const std::string& bundlePath) {
  auto path = core::safeJoin(core::Paths::bundle(), bundlePath);
  return path ? loadImageFile(*path) : nullptr;
}

}  // namespace sonvelle
