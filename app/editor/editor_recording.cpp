// Voice recording over the video: permission, a three-step count-down, the muted video playing
// while the microphone records, the red bar following the reel, and the file becoming a track.
#include <filesystem>

#include "app/editor/music_placement.h"
#include "app/editor/view_controller.h"
#include "app/services/app_bundle.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/core/user_defaults.h"
#include "platform/sys/audio_session.h"
#include "platform/ui/animation.h"
#include "platform/ui/font.h"
#include "reelforge/model/facade/data_controller.h"

namespace sonvelle {

using namespace music_rows;

namespace {
// Three steps of 0.5 s each put 1.5 s between the permission answer and the start of recording.
constexpr double kCountDownStep = 0.5;
constexpr double kFollowInterval = 0.01;
constexpr double kStopButtonGap = 20;
constexpr const char* kRecordCounterKey = "TOTAL_RECORD_MUSIC";
const char* const kMicrophoneMessage =
    "Microphone access is required.Please go to \"Settings > Sonvelle\" to enable microphone";

// Gives null once the editor is gone, so callers test the result first. The static cast holds
// because the weak pointers passed in come from weak_from_this() of a ViewController.
std::shared_ptr<ViewController> editorFrom(const std::weak_ptr<ui::ViewController>& weak) {
  return std::static_pointer_cast<ViewController>(weak.lock());
}

// Dims and locks the top buttons and the player area while recording, or restores them.
void setTopButtonsActive(ViewController& e, bool active) {
  // Buttons that are null are skipped, but the player area below is used without a test, so
  // buildScene must have run before this is called.
  for (auto& b :
       {e.btnNewVideo, e.btnSave, e.btnAddMusic, e.btnAIEffects, e.btnFilters, e.btnEditVideo, e.btnFullScreen}) {
    if (!b) continue;
    b->setAlpha(active ? 1.0 : 0.5);
    b->setUserInteractionEnabled(active);
  }
  e.viewMainVPlayerArea->setUserInteractionEnabled(active);
}
}  // namespace

void ViewController::btnRecordingCountDownPressed(const void*) { loadRecording(); }

// The permission answer may come on another thread, so the work that touches views is moved to the
// main queue. The editor is held weakly: if it closes while the question is on screen, the answer
// is dropped.
void ViewController::loadRecording() {
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  sys::AudioSession::sharedInstance().requestRecordPermission([weak](bool granted) {
    core::Queue::main().async([weak, granted] {
      auto s = editorFrom(weak);
      if (!s) return;
      if (granted) {
        // recordStartStop returns at once while this flag is set, so a leftover true would let the
        // count-down run and then record nothing.
        s->boolRecordingShouldStop = false;
        s->startRecordingCountDown();
        return;
      }
      // This shared_ptr form points at the delegate base of the editor while sharing ownership of
      // the whole editor object.
      auto alert = ui::AlertView::make("", kMicrophoneMessage, std::shared_ptr<ui::AlertViewDelegate>(s, s.get()),
                                       "Cancel", {"Settings"});
      alert->tag = kMicrophoneAlertTag;
      alert->show();
    });
  });
}

// Each step starts the next from its animation's completion, so the order is 3, 2, 1 and then the
// closure that hides the overlay and begins recording. The steps lock the weak pointer again each
// time, so closing the editor ends the chain.
void ViewController::startRecordingCountDown() {
  viewCountDown->setHidden(false);
  if (auto parent = viewCountDown->superview()) parent->bringSubviewToFront(viewCountDown.get());
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  // One step: the image grows from nothing to full size in half a second.
  auto step = [weak](const char* image, std::function<void()> next) {
    auto s = editorFrom(weak);
    if (!s) return;
    s->imgCountDown->setImage(AppBundle::image(image));
    // The zero scale is set outside the animation block to give the animation its starting value.
    // Without it the image would still be full size from the previous step and nothing would grow.
    s->imgCountDown->setTransform(core::AffineTransform::makeScale(0, 0));
    auto img = s->imgCountDown;
    // The completion ignores its finished flag, so an interrupted animation still leads on to the
    // next step instead of leaving the overlay up.
    ui::View::animate(
        kCountDownStep, [img] { img->setTransform(core::AffineTransform::identity()); },
        [next = std::move(next)](bool) { next(); });
  };
  step("countdown3", [weak, step] {
    step("countdown2", [weak, step] {
      step("countdown1", [weak] {
        auto s = editorFrom(weak);
        if (!s) return;
        // Puts the image back to its starting state, so the next count-down does not open by
        // flashing the "1" at full size.
        s->imgCountDown->setTransform(core::AffineTransform::makeScale(0, 0));
        s->imgCountDown->setImage(AppBundle::image("countdown3"));
        s->viewCountDown->setHidden(true);
        if (auto parent = s->viewCountDown->superview()) parent->sendSubviewToBack(s->viewCountDown.get());
        s->btnRecordingPressed(nullptr);
      });
    });
  });
}

// Serves both the end of the count-down and the Stop button; recordStartStop decides between
// starting and stopping by asking isRecording(). The toggle runs in a later turn of the main
// queue, after the current event has been handled.
void ViewController::btnRecordingPressed(const void*) {
  if (boolPlayerPlaying) playerPausePlay();
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  core::Queue::main().asyncAfter(0, [weak] {
    if (auto s = editorFrom(weak)) s->recordStartStop();
  });
}

void ViewController::recordStartStop() {
  if (boolRecordingShouldStop) return;
  if (isRecording()) {
    stopRecording();
    return;
  }
  deactiveTopButtons();
  btnFullScreen->setEnabled(false);
  // The player time and reel offset are saved before anything moves.
  // audioRecorderDidFinishRecording uses them to bring the video and the reel back to where the
  // recording began.
  timeRecordStart = avPlayer ? avPlayer->currentTime() : core::Time::zero();
  flRecordStartPosition = viewScrollAudioEditing->contentOffset().x;
  recordSettings();
  // recordSettings leaves avRecorder null when it fails. Just the buttons and the player area have
  // been locked by this point, so they are what must be restored; the scroll views are locked
  // further down.
  if (!avRecorder) {
    activeTopButtons();
    btnFullScreen->setEnabled(true);
    return;
  }
  // With dragging off, the finger cannot move the reel away from the moment being recorded. Both
  // views are unlocked in audioRecorderDidFinishRecording, not in stopRecording.
  viewScrollAudioEditing->setUserInteractionEnabled(false);
  viewScrollThumbneil->setUserInteractionEnabled(false);
  if (auto r = sys::AudioSession::sharedInstance().setActive(true); !r)
    core::log("AVAudioSession error activating: {}", r.error().message);
  // The zero point for the recording's time label: updateTimeLabels shows the distance scrolled
  // since this offset.
  flLastContentofset = viewScrollAudioEditing->contentOffset().x;
  // Muted so that the video's own sound does not reach the microphone; stopRecording sets the
  // volume back to 1.
  if (avPlayer) avPlayer->setVolume(0);
  avRecorder->record();
  if (!boolPlayerPlaying) playerPausePlay();
  const double s = getSeekTime(viewScrollAudioEditing->contentOffset().x);
  flSeekTime = flLastSeek = s;
  // Converts seconds back to points on the strip. With a 20 s video on an 800 point strip,
  // starting at 5 s gives 5 * 800 / 20 = 200. A zero duration gives 0 instead of a division by
  // zero.
  recordViewLastX = flTotalDuration > 0 ? s * flVideoThumbLength / flTotalDuration : 0;
  const double y = rowY(musicCount());
  // The bar is created once and reused by later recordings, while the time label is made anew each
  // time and removed when the recorder finishes.
  if (!viewAudioRecording) {
    viewAudioRecording = std::make_shared<ui::View>(core::Rect::make(0, 0, 0, kRowHeight));
    viewAudioRecording->setBackgroundColor(ui::Color::redColor());
  }
  viewScrollAudioEditing->addSubview(viewAudioRecording);
  const double off = viewScrollAudioEditing->contentOffset().x;
  // The same place as updateTimeLabels computes, 16 points right of the playhead, so the label
  // does not jump on the first scroll. With offset 200 and the playhead at 60 that is x = 276.
  lblRecordingTime =
      std::make_shared<ui::Label>(core::Rect::make(off + getVideoThumbnailLeftInset() + 16, y - 30, 40, 30));
  lblRecordingTime->setTextColor(*viewAudioRecording->backgroundColor());
  lblRecordingTime->setFont(ui::Font::systemFont(11));
  // updateTimeLabels finds the label among the scroll view's children by this tag.
  lblRecordingTime->setTag(kRecordingTimeLabelTag);
  viewScrollAudioEditing->addSubview(lblRecordingTime);
  auto bar = viewAudioRecording->frame();
  viewAudioRecording->setFrame(core::Rect::make(recordViewLastX, y, bar.size.width, bar.size.height));
  viewAudioRecording->setCornerRadius(5);
  const double height = y + kRowHeight + 30;
  viewScrollAudioEditing->setContentSize({viewScrollAudioEditing->contentSize().width, height});
  // When the rows are taller than the visible area, scrolls down until the content's bottom edge
  // shows, which brings the new row into view.
  if (height > viewScrollAudioEditing->frame().size.height)
    viewScrollAudioEditing->setContentOffset(
        {viewScrollAudioEditing->contentOffset().x, height - viewScrollAudioEditing->frame().size.height}, true);
  // The bar's frame still has the width of an earlier recording, or zero, so it stays hidden until
  // checkRecording has sized it.
  viewAudioRecording->setHidden(true);
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  core::Queue::main().asyncAfter(kFollowInterval, [weak] {
    if (auto s = editorFrom(weak)) s->checkRecording();
  });
}

// Picks a new file name, switches the session to recording and creates the recorder. The result is
// left in avRecorder, where null means failure and the caller has to test for it.
void ViewController::recordSettings() {
  const auto folder = std::filesystem::path(core::Paths::documents()) / "SNVL";
  std::error_code ec;
  if (!std::filesystem::exists(folder, ec)) std::filesystem::create_directory(folder, ec);
  auto& defaults = core::UserDefaults::standard();
  // The counter is stored before the recorder is created, so a failed attempt uses up its number
  // and a later one does not reuse the name. A stored 4 gives SNVLMusic_5.m4a.
  const int64_t n = defaults.integerForKey(kRecordCounterKey) + 1;
  defaults.setInteger(kRecordCounterKey, n);
  defaults.synchronize();
  const auto path = folder / ("SNVLMusic_" + std::to_string(n) + ".m4a");
  // The video plays while the microphone records, so the session needs a category that allows
  // both. configureAVAudioSession returns it to Playback afterwards.
  if (auto r = sys::AudioSession::sharedInstance().setCategory(sys::AudioSessionCategory::PlayAndRecord); !r)
    core::log("AVAudioSession error setCategory: {}", r.error().message);
  core::Error error;
  avRecorder = media::AudioRecorder::initWithURL(path.string(), media::AudioRecorderSettings{}, &error);
  if (!avRecorder) {
    core::log("AudioRecorder error: {}", error.message);
    return;
  }
  auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  avRecorder->setDelegate(std::shared_ptr<media::AudioRecorderDelegate>(self, self.get()));
  avRecorder->setMeteringEnabled(true);
  avRecorder->prepareToRecord();
}

// Queues itself again after each pass and ends by itself once isRecording() is false, so there is
// no timer to cancel.
void ViewController::checkRecording() {
  if (!isRecording()) return;
  const double P = viewProgressBar->center().x;
  auto stop = btnRecordPause->frame();
  // The button lives in the action panel, not in the scroll view, so the row's position is
  // converted: with the scroll view at y 84, a row at 210 and a vertical offset of 100, the button
  // goes to 84 + 110 = 194.
  btnRecordPause->setFrame(core::Rect::make(
      P + kStopButtonGap,
      viewScrollAudioEditing->frame().origin.y + (rowY(musicCount()) - viewScrollAudioEditing->contentOffset().y),
      stop.size.width, stop.size.height));
  btnRecordPause->setHidden(false);
  viewAudioRecording->setHidden(false);
  auto bar = viewAudioRecording->frame();
  // The left edge stays at the start point and the right edge keeps to the playhead. With a start
  // at 200, an offset of 350 and an inset of 60, x is 260 and the width 150, ending at 410, which
  // is 350 + 60.
  viewAudioRecording->setFrame(core::Rect::make(recordViewLastX + getVideoThumbnailLeftInset(), bar.origin.y,
                                                viewScrollAudioEditing->contentOffset().x - recordViewLastX,
                                                bar.size.height));
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  core::Queue::main().asyncAfter(kFollowInterval, [weak] {
    if (auto s = editorFrom(weak)) s->checkRecording();
  });
}

// Does the immediate part of stopping: controls, bar, player and volume. Unlocking the scroll
// views and turning the file into a track wait for audioRecorderDidFinishRecording, the recorder's
// delegate call.
void ViewController::stopRecording() {
  activeTopButtons();
  btnFullScreen->setEnabled(true);
  if (avRecorder) avRecorder->stop();
  btnRecordPause->setHidden(true);
  if (viewAudioRecording) viewAudioRecording->setHidden(true);
  if (boolPlayerPlaying) {
    // playerPausePlay refuses while recording; the recorder has stopped by now.
    playerPausePlay();
  }
  if (avPlayer) avPlayer->setVolume(1.0);
}

// Runs for failed recordings too, so the steps outside the branch below, such as unlocking the
// scroll views and restoring the session, happen in both cases.
void ViewController::audioRecorderDidFinishRecording(media::AudioRecorder& recorder, bool successfully) {
  if (auto r = sys::AudioSession::sharedInstance().setActive(false); !r)
    core::log("AVAudioSession error deactivating: {}", r.error().message);
  viewScrollAudioEditing->setUserInteractionEnabled(true);
  viewScrollThumbneil->setUserInteractionEnabled(true);
  const double s = getSeekTime(viewScrollAudioEditing->contentOffset().x);
  const std::string path = recorder.url();
  auto asset = media::Asset::assetWithPath(path);
  if (lblRecordingTime) lblRecordingTime->removeFromSuperview();
  // A failed recording, or one without sound, is not added: the next save would drop it
  // silently. Its file goes too.
  const bool hasSound = asset && !asset->tracksWithMediaType(media::MediaType::Audio).empty();
  if (successfully && hasSound) {
    setMusicProperty(core::URL::fileURL(path), 0, std::nullopt);
    fireEventMusicImprotedOfCategory("n/a", "record");
  } else {
    core::log("Recording not added ({}): {}", successfully ? "no audio track" : "recorder failed", path);
    std::error_code ec;
    // The error_code form does not throw, so a file that was never written causes no trouble here.
    std::filesystem::remove(path, ec);
  }
  flSeekTime = flLastSeek = s;
  // Zero tolerance on both sides asks for the exact start time rather than a nearby key frame.
  if (avPlayer) avPlayer->seekToTime(timeRecordStart, core::Time::zero(), core::Time::zero());
  auto scroll = viewScrollAudioEditing;
  const double back = flRecordStartPosition;
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  ui::View::animate(
      0.2,
      [scroll, back] {
        // Moves x alone and reads y when the block runs, so the rows keep their vertical position.
        scroll->setContentOffset({back, scroll->contentOffset().y});
      },
      [weak](bool) {
        if (auto e = editorFrom(weak)) e->updateSeekTime();
      });
  timeLastSeek = timeRecordStart;
  // Rebuilds the composition with the current tracks, so the flag is cleared next and sharePressed
  // can go straight to the share screen.
  createVideoComposition();
  boolComposeNewComposition = false;
  configureAVAudioSession();
  events->fireEventForScreenName("music store category", "record used");
}

void ViewController::deactiveTopButtons() { setTopButtonsActive(*this, false); }

void ViewController::activeTopButtons() { setTopButtonsActive(*this, true); }

// Failures are logged or ignored and the remaining steps still run. The speaker override comes
// first, while the session is still in PlayAndRecord, because that override belongs to that
// category; the switch to Playback follows.
void ViewController::configureAVAudioSession() {
  auto& session = sys::AudioSession::sharedInstance();
  if (auto r = session.overrideOutputAudioPort(sys::AudioSessionPortOverride::Speaker); !r)
    core::log("AVAudioSession error overrideOutputAudioPort:{}", r.error().message);
  if (auto r = session.setActive(true); !r)
    core::log("AVAudioSession error activating: {}", r.error().message);
  else
    core::log("audioSession active");
  (void)session.setCategory(sys::AudioSessionCategory::Playback);
  (void)session.setActive(true);
}

}  // namespace sonvelle
