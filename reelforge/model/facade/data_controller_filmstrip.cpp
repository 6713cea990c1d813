// The filmstrip on a view and the placement helpers of the older placement design.
#include <cmath>
#include <map>
#include <numbers>

#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/media/asset.h"
#include "platform/ui/application.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"
#include "reelforge/model/facade/data_controller.h"
#include "reelforge/model/facade/pixel_image.h"
#include "reelforge/model/rf_utils.h"
#include "reelforge/model/video_composition_property.h"
#include "reelforge/model/video_property.h"

namespace reelforge {

namespace {

// One strip in flight per view layer. The generator lives until its last picture has been
// handled on the main thread; a new strip on the same view replaces (and cancels) the old one.
struct Strip {
  std::shared_ptr<media::AssetImageGenerator> generator;
  // The view's layer owns the slots. A slot removed in the meantime no longer locks, and its
  // picture is dropped.
  std::vector<std::weak_ptr<ui::Layer>> slots;
  std::vector<core::Time> times;
  // Counts the slots still waiting for an answer, whether a picture or a failure.
  size_t remaining = 0;
  // Tells two strips on the same view apart, because the map's key is the same for both.
  uint64_t id = 0;
};

std::map<const ui::Layer*, Strip>& strips() {
  // The layer's address serves only as a key and is not followed when a picture arrives, so a late
  // answer does not need the view to be alive.
  static std::map<const ui::Layer*, Strip> map;  // main thread only
  return map;
}

void pictureArrived(const ui::Layer* owner, uint64_t id, size_t slot, std::shared_ptr<media::PixelBuffer> picture,
                    bool failed) {
  auto it = strips().find(owner);
  if (it == strips().end() || it->second.id != id) return;  // replaced meanwhile
  if (failed) {
    // A failed slot stays transparent but is still counted below; otherwise the strip and its
    // generator would stay in the map for good.
    core::log("AVAssetImageGeneratorFailed 2");
  } else if (auto layer = it->second.slots[slot].lock()) {
    layer->setContents(imageFromPixelBuffer(picture));
    layer->setOpacity(1.0);
  }
  // Dropping the entry after the last answer also releases the strip's hold on the generator. The
  // iterator must not be used after this.
  if (--it->second.remaining == 0) strips().erase(it);
}

}  // namespace

bool DataController::generateThumbnailOnView(const std::shared_ptr<ui::View>& view,
                                             const std::shared_ptr<media::Asset>& asset, core::Time start,
                                             core::Time duration, int64_t imageCount) {
  // A missing view is not an error for the caller: there is nothing to draw on, and the result is
  // the same as for a started strip.
  if (!view) return true;
  auto tracks =
      asset ? asset->tracksWithMediaType(media::MediaType::Video) : std::vector<std::shared_ptr<media::AssetTrack>>{};
  const bool portrait = !tracks.empty() && isVideoTrackIsPortrait(tracks.front());
  // The orientation takes part in the count because a portrait picture fills a narrower slot than
  // a landscape one.
  const int64_t n = filmstripImageCount(duration, portrait, imageCount);

  auto host = view->layer();
  // The old strip goes before its layers do. Pictures of it that are already on their way find no
  // entry, or one with another id, and are ignored.
  strips().erase(host.get());
  host->removeAllSublayers();

  auto generator = asset ? getAssetImageGeneratorByAsset(asset) : nullptr;
  const core::Size size = view->bounds().size;
  // The slots share the width evenly: a view 300 wide with three pictures gets slots of 100 at 0,
  // 100 and 200.
  const double w = size.width / static_cast<double>(n);
  // The limit takes the screen scale into account, so pictures are not decoded much larger than
  // the strip can show.
  if (generator) generator->maximumSize = filmstripMaximumSize(size, n, ui::Screen::main().scale());

  static uint64_t nextId = 0;
  Strip strip;
  strip.generator = generator;
  strip.times = filmstripImageTimes(start, duration, n);
  strip.remaining = static_cast<size_t>(n);
  strip.id = ++nextId;
  for (int64_t i = 0; i < n; ++i) {
    auto layer = std::make_shared<ui::Layer>();
    layer->setFrame({w * static_cast<double>(i), 0, w, size.height});
    // The slot keeps its place in the layout but stays invisible until pictureArrived gives it a
    // picture and full opacity.
    layer->setOpacity(0);
    layer->setContentsGravity(ui::ContentsGravity::ResizeAspectFill);
    layer->setMagnificationFilter(ui::MagnificationFilter::Nearest);
    layer->setBackgroundColor(ui::Color::blackColor());
    host->addSublayer(layer);
    strip.slots.push_back(layer);
  }

  const ui::Layer* owner = host.get();
  // The id and the times are copied out here because strip is moved into the map below and must
  // not be read after that.
  const uint64_t id = strip.id;
  const std::vector<core::Time> times = strip.times;
  if (!generator) {
    // Nothing to take pictures from: every slot fails, as a missing video track does.
    for (size_t i = 0; i < times.size(); ++i) core::log("AVAssetImageGeneratorFailed 2");
    return true;
  }
  // Registered before the generator is started, so that even the first picture finds its entry.
  strips()[owner] = std::move(strip);
  // Pictures arrive on the generator's threads; the layers belong to the main thread.
  generator->generateCGImagesAsynchronouslyForTimes(
      times, [owner, id, times](core::Time requested, std::shared_ptr<media::PixelBuffer> image, core::Time,
                                media::AssetImageGeneratorResult result, const core::Error&) {
        // A cancelled request belongs to a strip that is being dropped, so it is neither counted
        // nor logged.
        if (result == media::AssetImageGeneratorResult::Cancelled) return;
        // Pictures may arrive in any order. The requested time, not the actual one, is compared
        // with the list to find the slot.
        size_t slot = 0;
        while (slot < times.size() && times[slot] != requested) ++slot;
        if (slot == times.size()) return;
        const bool failed = result != media::AssetImageGeneratorResult::Succeeded || !image;
        core::Queue::main().async([owner, id, slot, image, failed] { pictureArrived(owner, id, slot, image, failed); });
      });
  return true;
}

void DataController::alignThumnail(const std::shared_ptr<ui::View>& view, const std::shared_ptr<ui::View>& container,
                                   core::Rect frame, int64_t alignNo, bool animated) {
  // Numbers outside 1 to 6 name no placement, and the view is left as it is.
  if (!view || alignNo < 1 || alignNo > 6) return;
  (void)container;  // the frame is given in the container's coordinates, where the view lies
  // Everything is captured by value, so the same block can be run at once or handed to the
  // animation.
  auto place = [view, frame, alignNo] {
    core::Rect now = view->frame();
    switch (alignNo) {
      case 1:
        view->setContentMode(ui::ContentMode::ScaleAspectFit);
        view->setTransform(core::AffineTransform::identity());
        view->setCenter({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
        break;
      case 2: {
        // The view's shorter side is stretched to the frame's longer side, so the view covers the
        // frame whatever its shape. An unscaled 100 x 50 view and a 200 x 300 frame give 300 / 50
        // = 6, that is 600 x 300. A view without extent keeps the scale 1.
        const double shorter = std::min(now.size.width, now.size.height);
        const double longer = std::max(frame.size.width, frame.size.height);
        const double scale = shorter > 0 ? longer / shorter : 1.0;
        view->setTransform(core::AffineTransform::makeScale(scale, scale));
        view->setCenter({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
        break;
      }
      // Cases 3 to 6 move the view along one axis until an edge meets the frame's: left, top,
      // bottom and right. Size and the other coordinate stay.
      case 3:
        now.origin.x = frame.origin.x;
        view->setFrame(now);
        break;
      case 4:
        now.origin.y = frame.origin.y;
        view->setFrame(now);
        break;
      case 5:
        // With a frame from 100 to 300 and a view 50 high, the top goes to 100 + 200 - 50 = 250,
        // so both bottoms meet at 300.
        now.origin.y = frame.origin.y + frame.size.height - now.size.height;
        view->setFrame(now);
        break;
      case 6:
        now.origin.x = frame.origin.x + frame.size.width - now.size.width;
        view->setFrame(now);
        break;
      default:
        break;
    }
  };
  if (animated) {
    ui::View::animate(0.5, place);
  } else {
    place();
  }
}

core::AffineTransform DataController::composeInstructionsOfVideo(const VideoPropertyPtr& clip,
                                                                 const std::shared_ptr<ui::View>& thumbnail,
                                                                 const std::shared_ptr<ui::View>& playerView,
                                                                 core::Rect playerFrame) {
  if (!clip || !thumbnail || !playerView) return core::AffineTransform::identity();
  const core::Rect thumb = thumbnail->frame();
  const double rotation = clip->flRotationValue;
  // True for a quarter turn either way. The scale is then taken from the heights instead of the
  // widths.
  const bool quarter = std::fmod(std::fabs(rotation), 180.0) == 90.0;
  const double from = quarter ? thumb.size.height : thumb.size.width;
  const double to = quarter ? playerFrame.size.height : playerFrame.size.width;
  const double scale = from > 0 ? to / from : 1.0;
  // The thumbnail's origin, moved to the corner the turned picture starts from.
  double ox = thumb.origin.x, oy = thumb.origin.y;
  // A quarter turn about the origin swings the picture to the left of it, so it is moved right by
  // the width it has after turning. Half a turn needs both moves, and 270 degrees only the one
  // downwards.
  if (rotation == 90) ox += thumb.size.width;
  if (rotation == 180) {
    ox += thumb.size.width;
    oy += thumb.size.height;
  }
  if (rotation == 270) oy += thumb.size.height;
  // Kept on the clip together with the scale, so the same placement can be read later without the
  // views.
  clip->flAffOriginX = ox;
  clip->flAffOriginY = oy;
  clip->flAffScale = scale;
  // The order is fixed: scale, turn, then move. The move comes after the scaling, so the origin is
  // multiplied by the scale itself: 10 points at scale 2 become 20.
  core::AffineTransform t = core::AffineTransform::makeScale(scale, scale)
                                .concat(core::AffineTransform::makeRotation(rotation * std::numbers::pi / 180.0))
                                .concat(core::AffineTransform::makeTranslation(ox * scale, oy * scale));
  // Aspect fit of the player's frame into the render size, centred.
  const core::Size render = getRenderSize();
  if (render.width > 0 && render.height > 0 && playerFrame.size.width > 0 && playerFrame.size.height > 0) {
    // The smaller ratio keeps the whole player frame visible. A 300 x 300 frame in 1080 x 1920
    // gives min(3.6, 6.4) = 3.6; the picture is 1080 high and dy is (1920 - 1080) / 2 = 420.
    // Without a render size the transform stays in the player's coordinates.
    const double fit = std::min(render.width / playerFrame.size.width, render.height / playerFrame.size.height);
    const double dx = (render.width - playerFrame.size.width * fit) / 2;
    const double dy = (render.height - playerFrame.size.height * fit) / 2;
    t = t.concat(core::AffineTransform::makeScale(fit, fit)).concat(core::AffineTransform::makeTranslation(dx, dy));
  }
  return t;
}

std::shared_ptr<ui::Layer> DataController::buildCALayerForPlaying(bool) { return nullptr; }

void DataController::setGradientColor(const ui::Color& from, const ui::Color& to,
                                      const std::shared_ptr<ui::View>& view) {
  if (!view) return;
  auto gradient = ui::GradientLayer::make();
  // The size is taken from the view at the moment of the call, so the view should have its final
  // bounds by then.
  gradient->setFrame(view->bounds());
  gradient->setColors({from, to});
  view->layer()->insertSublayer(gradient, 0);
}

}  // namespace reelforge
