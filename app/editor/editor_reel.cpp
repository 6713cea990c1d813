// The editor's video reel: length, thumbnails and the two synchronised scroll views.
#include <cmath>

#include "app/editor/reel_geometry.h"
#include "app/editor/view_controller.h"
#include "reelforge/model/facade/data_controller.h"
#include "app/services/player_frame_source.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/media/image_generator.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/layer.h"
#include "reelforge/model/video_property.h"

namespace sonvelle {

namespace {
// Row height and bottom margin of the track list in points: three tracks need 3 * 70 + 30 = 240.
constexpr double kRowHeight = 70;
constexpr double kRowsExtra = 30;
}  // namespace

// Falls back to the stored duration when there is no player item. An item whose duration is not
// yet known can report NaN or infinity, which becomes 0 here so it does not spread into lengths
// and offsets.
double ViewController::getCompositionDuration() const {
  const double d = avItem ? avItem->duration().seconds() : flTotalDuration;
  return std::isfinite(d) ? d : 0;
}

// The playhead's centre is also where the strip starts, so at offset 0 the first frame lies under
// the playhead.
double ViewController::getVideoThumbnailLeftInset() const { return viewVideoThumbneilProgress->center().x; }

// Turns a reel offset in points into seconds. It depends on flTotalDuration and
// flVideoThumbLength, so it is meaningful after the reel has been laid out.
double ViewController::getSeekTime(double offsetX) const {
  return reel::seekTime(offsetX, flTotalDuration, flVideoThumbLength);
}

void ViewController::initThumneilLength() {
  auto facade = SNVLDataController::sharedInstance();
  const core::Size size = SNVLDataController::getVideoActualSizeFromAsset(facade->getActiveAVAsset());
  const auto l = reel::thumbnailLength(getCompositionDuration(), size);
  flVideoThumbLength = l.length;
  intImageCount = l.imageCount;
}

void ViewController::adjustFrameLength() {
  // The old images go first because createVideoThumbneil appends a fresh set; otherwise both sets
  // would lie on top of each other.
  for (auto& l : thumbLayers_) l->removeFromSuperlayer();
  thumbLayers_.clear();
  initThumneilLength();
  flMinDistance = reel::minimumDistance(flVideoThumbLength, flTotalDuration);
  const double W = view()->bounds().size.width;
  // The content is one screen wider than the strip, so the largest offset equals the strip's
  // length and the last frame can reach the playhead. With W 390 and a strip of 800 the content is
  // 1190 wide and the offset ends at 800.
  viewScrollAudioEditing->setContentSize(
      {W + flVideoThumbLength, static_cast<double>(musicCount()) * kRowHeight + kRowsExtra});
  // Both views return to the start of the video but keep their vertical position.
  viewScrollAudioEditing->setContentOffset({0, viewScrollAudioEditing->contentOffset().y});
  viewScrollThumbneil->setContentOffset({0, viewScrollThumbneil->contentOffset().y});
  auto f = viewScrollThumbneil->frame();
  f.size.width = W;
  viewScrollThumbneil->setFrame(f);
  viewScrollThumbneil->setContentSize({W + flVideoThumbLength, viewScrollThumbneil->contentSize().height});
  auto strip = viewVideoThumbneil->frame();
  viewVideoThumbneil->setFrame(
      core::Rect::make(getVideoThumbnailLeftInset(), strip.origin.y, flVideoThumbLength, strip.size.height));
  viewVideoThumbneil->setCornerRadius(5);
}

// Lays out empty layers first and fills them as images arrive, so the reel has its final size at
// once. adjustFrameLength has to run before this loop, since it sets the strip length and the
// image count used here.
void ViewController::createVideoThumbneil() {
  adjustFrameLength();
  auto facade = SNVLDataController::sharedInstance();
  auto clip = facade->getActiveVideoProperty();
  auto asset = facade->getActiveAVAsset();
  flTotalDuration = getCompositionDuration();
  core::log("TOTAL DURATION {:f}", flTotalDuration);
  flPicsWidth = flVideoThumbLength / static_cast<double>(intImageCount);
  const double h = viewVideoThumbneil->bounds().size.height;
  viewVideoThumbneil->setHidden(false);
  if (!asset || !clip) return;
  auto generator = media::AssetImageGenerator::assetImageGeneratorWithAsset(asset);
  generator->appliesPreferredTrackTransform = true;
  const double scale = ui::Screen::main().scale();
  // Twice the layer's size in pixels: an 80 point wide layer on a 3x screen allows images up to
  // 480 pixels wide.
  generator->maximumSize = {flPicsWidth * scale * 2, h * scale * 2};
  std::vector<core::Time> times;
  for (int64_t i = 0; i < intImageCount; ++i) {
    auto layer = ui::Layer::make();
    layer->setFrame(core::Rect::make(flPicsWidth * static_cast<double>(i), 0, flPicsWidth, h));
    layer->setOpacity(0);
    layer->setContentsGravity(ui::ContentsGravity::ResizeAspectFill);
    layer->setMagnificationFilter(ui::MagnificationFilter::Nearest);
    layer->setBackgroundColor(ui::Color::blackColor());
    // Thumbnail times count from the start of the clip, while the generator reads the asset, so
    // the clip's start is added: 2 s into a clip that starts at 4 s is asset time 6 s.
    core::Time t =
        clip->timeStart + core::Time::makeWithSeconds(reel::thumbnailTime(i, intImageCount, flTotalDuration), 1000);
    // In a slow motion clip the time shown differs from the time in the source, so it is mapped
    // back before the frame is requested.
    if (clip->mediaPropertyType == 2)
      if (auto slow = std::dynamic_pointer_cast<reelforge::SlowMoVideoProperty>(clip))
        t = slow->getActualThumbTimeFor(t);
    times.push_back(t);
    viewVideoThumbneil->layer()->addSublayer(layer);
    thumbLayers_.push_back(layer);
  }
  // Completions arrive on the generator's thread; the layer tree is touched on the main queue.
  std::vector<std::weak_ptr<ui::Layer>> layers(thumbLayers_.begin(), thumbLayers_.end());
  // Shared by the callback's calls to pair each answer with its layer, which relies on answers
  // coming one by one in the order of the times. It advances before the failure test, so a failed
  // image leaves just its own layer empty.
  auto index = std::make_shared<size_t>(0);
  // The callback also captures the generator, whose local pointer would otherwise be gone before
  // the images are ready.
  generator->generateCGImagesAsynchronouslyForTimes(
      times, [layers, index, generator](core::Time, std::shared_ptr<media::PixelBuffer> image, core::Time,
                                        media::AssetImageGeneratorResult result, const core::Error& error) {
        const size_t i = (*index)++;
        if (result != media::AssetImageGeneratorResult::Succeeded || !image) {
          core::log("couldn't generate thumbnail, error:{}", error.describe());
          return;
        }
        core::Queue::main().async([layer = i < layers.size() ? layers[i] : std::weak_ptr<ui::Layer>(), image] {
          auto l = layer.lock();
          if (!l) return;
          ui::Transaction::begin();
          l->setOpacity(1);
          l->setContents(imageFromPixelBuffer(image));
          l->setMasksToBounds(true);
          ui::Transaction::commit();
        });
      });
}

void ViewController::updateSeekTime() {
  const double t = avPlayer ? avPlayer->currentTime().seconds() : 0;
  lblSeekTime->setText(reel::timeFormatted(t));
}

// The labels and edit buttons live inside the scrolled content, so they are moved by the offset on
// each scroll to look fixed on screen. Views are recognised by tag, and other views are left
// alone.
void ViewController::updateTimeLabels() {
  updateSeekTime();
  const double off = viewScrollAudioEditing->contentOffset().x, P = viewProgressBar->center().x;
  const double W = view()->bounds().size.width;
  const int64_t count = musicCount();
  int64_t row = 0;
  for (auto& sub : viewScrollAudioEditing->subviews()) {
    auto f = sub->frame();
    switch (sub->tag()) {
      case music_rows::kTimeLabelTag: {
        auto label = std::dynamic_pointer_cast<ui::Label>(sub);
        if (!label) break;
        sub->setFrame(core::Rect::make(off + 16 + P, f.origin.y, f.size.width, f.size.height));
        if (row >= count) break;
        // Time labels are matched to tracks by their order among the subviews, so the labels must
        // be added in track order.
        auto music = dataCntl->getMusicPropertyOfIndex(static_cast<int32_t>(row++));
        if (!music) break;
        double into = 0;
        // Counts how far the playhead is into the track. With a wave at 300 that is 200 long,
        // offset 250 gives 0, offset 350 gives 50 and offset 600 stops at 200. The 2 points of
        // slack absorb small overshoots.
        if (music->flWaveViewPositionX < off) {
          into = off - music->flWaveViewPositionX;
          if (!(into < music->flWaveViewLength + 2)) into = music->flWaveViewLength;
        }
        label->setText(reel::timeFormatted(getSeekTime(into)));
        break;
      }
      case music_rows::kRecordingTimeLabelTag: {
        auto label = std::dynamic_pointer_cast<ui::Label>(sub);
        if (!label) break;
        sub->setFrame(core::Rect::make(off + 16 + P, f.origin.y, f.size.width, f.size.height));
        // Negative once the reel has moved on from the recording's start: from 200 to 350 gives
        // -150, shown as the time for 150 points. If the bar is not that long, the label keeps its
        // last text.
        const double h = flLastContentofset - off;
        if (h >= 0)
          label->setText(reel::timeFormatted(0));
        else if (viewAudioRecording && viewAudioRecording->frame().size.width + 2 > -h)
          label->setText(reel::timeFormatted(getSeekTime(-h)));
        break;
      }
      case music_rows::kNameLabelTag:
        if (std::dynamic_pointer_cast<ui::Label>(sub))
          sub->setFrame(core::Rect::make(getPositionXForMusicName(), f.origin.y, f.size.width, f.size.height));
        break;
      case music_rows::kEditButtonViewTag:
        // Stays 40 points from the right edge of the visible area: with W 390 and offset 200, x is
        // 550.
        sub->setFrame(core::Rect::make(off + W - 30 - 10, f.origin.y, f.size.width, f.size.height));
        break;
      default:
        break;
    }
  }
}

// Playback stops first so that it does not fight the finger over the reel. The starting offset is
// kept for the direction lock in scrollViewDidScroll.
void ViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
  if (boolPlayerPlaying) playerPausePlay();
  boolScrollManual = true;
  boolEnableScrollEvent = true;
  boolVideoReelIsScrolling = true;
  initialContentOffset = viewScrollAudioEditing->contentOffset();
}

void ViewController::scrollViewDidScroll(ui::ScrollView& s) {
  // Each view passes its x to the other only when it differs, so the echo stops at once and
  // does not halt the other view's own deceleration or bounce.
  auto follow = [](ui::ScrollView& v, double x) {
    if (v.contentOffset().x != x) v.setContentOffset({x, v.contentOffset().y});
  };
  // Tag 1 is the thumbnail strip and tag 2 the track rows, as set in buildScene.
  if (s.tag() == 1) {
    follow(*viewScrollAudioEditing, s.contentOffset().x);
  } else if (s.tag() == 2) {
    if (boolScrollManual) {
      // Reports the scroll once per drag; scrollViewWillBeginDragging arms the flag again.
      if (boolEnableScrollEvent) {
        events->tagEvent("Feature used", {{"screen name", "editing"}, {"feature name", "video reel scrolled"}});
        boolEnableScrollEvent = false;
      }
      const auto locked = reel::lockedOffset(s.contentOffset(), initialContentOffset);
      // Setting the offset brings another scroll call, so it is done just when the lock changes
      // something; the second call then finds nothing to correct.
      if (locked != s.contentOffset()) s.setContentOffset(locked);
    }
    follow(*viewScrollThumbneil, s.contentOffset().x);
  }
  updateTimeLabels();
  // Scrolling that the user did not cause ends here, after the labels have moved. Otherwise a reel
  // that follows playback would keep seeking the player it follows.
  if (!boolScrollManual) {
    boolScrollingViewIsScrolling = false;
    return;
  }
  const auto seek = reel::manualSeek(getSeekTime(s.contentOffset().x), getCompositionDuration());
  flSeekTime = flLastSeek = seek.time.seconds();
  if (seek.reachedEnd) timeLastPossibleSeek = seek.time;
  if (avPlayer) {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The seek finishes later, so the time stored is the one the player really reached, and the
    // editor or its player may be gone by then.
    avPlayer->seekToTime(seek.time, core::Time::zero(), core::Time::zero(), [weak](bool) {
      auto self = std::static_pointer_cast<ViewController>(weak.lock());
      if (self && self->avPlayer) self->timeLastSeek = self->avPlayer->currentTime();
    });
  }
  boolScrollingViewIsScrolling = true;
}

void ViewController::scrollViewWillBeginDecelerating(ui::ScrollView&) { boolScrollManual = true; }

// Leaves boolScrollManual set, so the reel goes on seeking while it slows down;
// scrollViewDidEndDecelerating clears it.
void ViewController::scrollViewDidEndDragging(ui::ScrollView&, bool) {
  // Pulling the reel past its left end gives a negative offset, which is held at 0 here.
  flSeekTime = flLastSeek = std::max(0.0, getSeekTime(viewScrollAudioEditing->contentOffset().x));
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  core::Queue::main().asyncAfter(0.1, [weak] {
    if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->boolVideoReelIsScrolling = false;
  });
  boolScrollingViewIsScrolling = false;
}

void ViewController::scrollViewDidEndDecelerating(ui::ScrollView&) {
  flSeekTime = flLastSeek = getSeekTime(viewScrollAudioEditing->contentOffset().x);
  boolScrollManual = false;
  boolScrollingViewIsScrolling = false;
}

}  // namespace sonvelle
