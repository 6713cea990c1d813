// Touching the audio rows: tap opens the trim screen, a mostly horizontal drag moves the row
// with two snapping points (the clip's start and the playhead), a long press only dims it.
// Also the editor's answers when the trim screen closes.
#include <cmath>

#include "app/editor/audio_editing_view_controller.h"
#include "app/editor/reel_geometry.h"
#include "app/editor/view_controller.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"
#include "reelforge/model/facade/data_controller.h"

namespace sonvelle {

using namespace music_rows;

namespace {
// Seconds a finger has to rest on a row before its bar dims.
constexpr double kLongPressSeconds = 0.6;
}

// Wires the fixed areas and buttons. Each call adds further recognisers and button actions, so it
// is meant to run once; rows get theirs from addGesturesOnView when they are built.
void ViewController::setGestures() {
  // detectTap chooses its action by tag, so the reel's container needs one that differs from the
  // row indexes.
  viewThumbneilContainer->setTag(kReelContainerTag);
  // The interface file's areas under the rows send their taps here too.
  for (int tag : {kAddMusicAreaTag, kEmptyAreaTag}) {
    // An area that the interface file lacks is skipped.
    auto area = viewScrollAudioEditing->subviewWithTag(tag);
    if (!area) continue;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    area->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
      if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->detectTap(g);
    }));
  }
  // The reel's container gets a tap but no drag or long press.
  setTapGesture(viewThumbneilContainer);
  // The add-music buttons send their action here as well (set up once with the gestures).
  for (auto& button : {btnAddMusic, btnAddMusicLarge}) {
    if (!button) continue;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The button passes itself as sender, so btnAddMusicPressed records the click. A tap on the
    // add-music area goes through detectTap with a null sender and records none.
    button->addTarget(this, "btnAddMusicPressed:", ui::ControlEventTouchUpInside,
                      [weak](ui::Control& sender, const ui::Event*) {
                        if (auto s = std::static_pointer_cast<ViewController>(weak.lock()))
                          s->btnAddMusicPressed(&sender);
                      });
  }
}

// The tap has to come first: it stores itself in tapGesture, and the drag and the long press then
// make that tap wait for them.
void ViewController::addGesturesOnView(const std::shared_ptr<ui::View>& view) {
  setTapGesture(view);
  setPanGesture(view);
  setLongPressGesture(view);
}

void ViewController::setTapGesture(const std::shared_ptr<ui::View>& view) {
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
    if (g.state() != ui::GestureRecognizerState::Ended) return;
    if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->detectTap(g);
  });
  tap->numberOfTapsRequired = 1;
  auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  // Shares the controller's ownership count while pointing at its delegate base. The pan and
  // long-press recognisers below are given their delegate the same way.
  tap->delegate = std::shared_ptr<ui::GestureRecognizerDelegate>(self, self.get());
  // Holds the newest tap only. The links made in setPanGesture and setLongPressGesture therefore
  // belong to the view passed to setTapGesture just before.
  tapGesture = tap;
  view->addGestureRecognizer(tap);
  // The tap waits until the scroll view's own pan has failed, so scrolling the rows doesn't open
  // the trim screen.
  tap->requireGestureRecognizerToFail(viewScrollAudioEditing->panGestureRecognizer());
}

void ViewController::setPanGesture(const std::shared_ptr<ui::View>& view) {
  view->setUserInteractionEnabled(true);
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  auto pan = std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& g) {
    if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->detectPanGesture(g);
  });
  // The row's drag gets the first say and scrolling starts after it has failed. When
  // gestureRecognizerShouldBegin refuses the drag, the same touch can still scroll the rows.
  viewScrollAudioEditing->panGestureRecognizer()->requireGestureRecognizerToFail(pan);
  if (tapGesture) tapGesture->requireGestureRecognizerToFail(pan);
  // With both limits at one, a second finger can't take part in a row drag.
  pan->minimumNumberOfTouches = 1;
  pan->maximumNumberOfTouches = 1;
  auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  pan->delegate = std::shared_ptr<ui::GestureRecognizerDelegate>(self, self.get());
  view->addGestureRecognizer(pan);
}

void ViewController::setLongPressGesture(const std::shared_ptr<ui::View>& view) {
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  auto press = std::make_shared<ui::LongPressGestureRecognizer>([weak](ui::GestureRecognizer& g) {
    if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->handleLongPress(g);
  });
  // No tap is needed before the press; holding the finger down is enough.
  press->numberOfTapsRequired = 0;
  press->minimumPressDuration = kLongPressSeconds;
  auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  press->delegate = std::shared_ptr<ui::GestureRecognizerDelegate>(self, self.get());
  // A touch held long enough to dim the row must not also count as a tap and open the trim screen.
  if (tapGesture) tapGesture->requireGestureRecognizerToFail(press);
  view->addGestureRecognizer(press);
}

// Only pans are judged here, by their velocity in the root view; taps and long presses may begin
// at once.
bool ViewController::gestureRecognizerShouldBegin(ui::GestureRecognizer& g) {
  auto* pan = dynamic_cast<ui::PanGestureRecognizer*>(&g);
  if (!pan) return true;
  return reel::panShouldBegin(pan->velocityInView(view().get()));
}

// Routes a tap by the tag of the touched view: three fixed tags for the areas and the reel, and
// anything else is taken as a row whose tag is its record index.
void ViewController::detectTap(ui::GestureRecognizer& g) {
  ui::View* v = g.view();
  if (!v) return;
  // Playback stops before any of the branches runs, whichever view was touched.
  if (boolPlayerPlaying) playerPausePlay();
  switch (v->tag()) {
    case kAddMusicAreaTag:
      btnAddMusicPressed(nullptr);
      return;
    case kEmptyAreaTag:
      if (!isRecording() && boolPlayerPlaying) playerPausePlay();
      return;
    case kReelContainerTag:
      presentVideoEditVCWithInitialPanel("Trim");
      events->tagEvent("Clicked", {{"screen name", "editing"}, {"button name", "video reel"}});
      return;
    default:
      // The flag is up while the trim screen's cancel fade runs, so a row tapped during that
      // quarter of a second is ignored.
      if (boolTrimAudioControllerAppear) return;
      // Puts the bar back at full opacity in case a press had dimmed it.
      colorSubViews(*v, 1.0);
      showAudioEditingViewControllerForAudio(*v);
  }
}

void ViewController::handleLongPress(ui::GestureRecognizer& g) {
  ui::View* v = g.view();
  if (!v) return;
  if (g.state() == ui::GestureRecognizerState::Began) colorSubViews(*v, 0.5);
  // A cancelled press restores the bar too, or it would stay dimmed.
  if (g.state() == ui::GestureRecognizerState::Ended || g.state() == ui::GestureRecognizerState::Cancelled)
    colorSubViews(*v, 1.0);
}

// Each call adds the latest finger movement to rowDrag, refreshes the time label and then moves
// the row. The record itself gets the new position when the drag ends, in taskGestureEnd.
void ViewController::detectPanGesture(ui::GestureRecognizer& g) {
  // The cast holds because setPanGesture is what sends recognisers here.
  auto& pan = static_cast<ui::PanGestureRecognizer&>(g);
  ui::View* v = g.view();
  if (!v) return;
  viewFalse = v->shared_from_this();
  const double t = pan.translationInView(v->superview()).x;
  // Worked out afresh on each call because it depends on the reel's length and the clip's
  // duration.
  flMinDistance = reel::minimumDistance(flVideoThumbLength, flTotalDuration);
  boolComposeNewComposition = true;
  const auto state = g.state();
  if (state == ui::GestureRecognizerState::Began) {
    events->fireEventForScreenName("editing", "audio position changed");
    // Runs before the step below, since it loads rowDrag with the row's stored position and
    // length; otherwise the step would continue from the row dragged before.
    taskGestureStart(*v);
  }
  const bool moving = state == ui::GestureRecognizerState::Began || state == ui::GestureRecognizerState::Changed;
  // Also called on the closing event, with moving false. The scroll offset is passed as the
  // playhead's place, one of the two snapping points.
  rowDrag.step(t, moving, flVideoThumbLength, flMinDistance, viewScrollAudioEditing->contentOffset().x);
  updateTimeLabel();
  auto f = v->frame();
  // flPositionX counts from the start of the clip to the start of the wave. The container reaches
  // kRowGrabMargin further left: with an inset of 100 and a position of 40 it starts at 140 minus
  // the margin, and the wave inside it at 140.
  v->setFrame(core::Rect::make(getVideoThumbnailLeftInset() + rowDrag.flPositionX - kRowGrabMargin, f.origin.y,
                               f.size.width, f.size.height));
  // A pan the system cancels ends like a finished one: otherwise the bar stays dimmed, the reel
  // untouchable and the record at its old place while the row has moved.
  if (state == ui::GestureRecognizerState::Ended || state == ui::GestureRecognizerState::Cancelled) taskGestureEnd(*v);
  // Reset so that the next call brings just the new movement. A finger that moves 12 points and
  // then 5 more gives 12 and 5, not 12 and 17, and step can add them up.
  pan.setTranslation({0, 0}, v->superview());
}

void ViewController::taskGestureStart(ui::View& row) {
  // Remembers the row for the rest of the drag; updateTimeLabel, taskGestureEnd and the loop
  // pattern look up their views and record by it.
  intTargetView = row.tag();
  auto music = dataCntl->getMusicPropertyOfIndex(static_cast<int32_t>(intTargetView));
  if (!music) return;
  rowDrag.flPositionX = music->flWaveViewPositionX;
  rowDrag.flDuration = music->flWaveViewLength;
  colorSubViews(row, 0.5);
  if (boolPlayerPlaying) playerPausePlay();
  // The reel ignores touches during the drag. taskGestureEnd turns them on again.
  viewVideoThumbneil->setUserInteractionEnabled(false);
  music->flWaveViewPositionX = rowDrag.flPositionX;
  updateTimeLabels();
}

// Stores the dragged position in the record, then brings the player and the loop pattern into
// line. Start times aren't computed here; updateMusicProperty derives them from the position.
void ViewController::taskGestureEnd(ui::View& row) {
  viewScrollAudioEditing->setScrollEnabled(true);
  auto music = dataCntl->getMusicPropertyOfIndex(static_cast<int32_t>(intTargetView));
  if (music) music->flWaveViewPositionX = rowDrag.flPositionX;
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  // Goes through the background queue and back to the main one, so the reel takes touches again
  // after the current event has been handled.
  core::Queue::global(core::Queue::Priority::Background).async([weak] {
    core::Queue::main().async([weak] {
      if (auto s = std::static_pointer_cast<ViewController>(weak.lock()))
        s->viewVideoThumbneil->setUserInteractionEnabled(true);
    });
  });
  // Set before updateLoopBackgroundPositionFor, which uses it to find where the row ends. It is 0
  // when the record is gone.
  flTargetViewLength = music ? music->flWaveViewLength : 0;
  colorSubViews(row, 1.0);
  // The player follows the playhead, given by the scroll offset, and not the row that was dragged.
  const double s = getSeekTime(viewScrollAudioEditing->contentOffset().x);
  flSeekTime = flLastSeek = s;
  auto clip = SNVLDataController::sharedInstance()->getActiveVideoProperty();
  const bool atAnEnd = s == 0 || (clip && s == clip->timeEnd.seconds());
  if (avPlayer) {
    // A timescale of 30 counts in thirtieths of a second, so 2 seconds become 60 units.
    const auto target = core::Time::makeWithSeconds(s, 30);
    // At the very start or end the seek uses the default tolerance. In between, zero tolerance on
    // both sides asks for exactly this time.
    if (atAnEnd)
      avPlayer->seekToTime(target);
    else
      avPlayer->seekToTime(target, core::Time::zero(), core::Time::zero());
  }
  updateLoopBackgroundPositionFor();
}

// Moves the loop pattern to the end of the dragged row and gives it the width that is left. A row
// that doesn't loop has no view with this tag, so nothing happens.
void ViewController::updateLoopBackgroundPositionFor() {
  auto pattern = viewScrollAudioEditing->subviewWithTag(static_cast<int>(intTargetView) + kLoopPatternTagBase);
  if (!pattern) return;
  const double tile = loopImage ? loopImage->size().width : 0;
  const double e = loopPatternStart(rowDrag.flPositionX, flTargetViewLength);
  const auto strip = viewVideoThumbneil->frame();
  // The start is relative to the reel, hence the strip's origin is added. Height and vertical
  // place stay as changeMusicViews set them.
  pattern->setFrame(core::Rect::make(strip.origin.x + e, pattern->frame().origin.y,
                                     loopPatternWidth(flVideoThumbLength, e, tile), pattern->frame().size.height));
}

// The second way to the trim screen besides a tap on the row: the button's tag is the row's index.
void ViewController::btnAudioEditingPressed(const ui::Button& button) {
  auto row = getMusicViewForIndex(button.tag());
  if (!row) return;
  showAudioEditingViewControllerForAudio(*row);
}

// Opens the trim screen for one row, with at most one open at a time. Each of the three answers
// below drops the handle so that the next can open.
void ViewController::showAudioEditingViewControllerForAudio(const ui::View& row) {
  events->tagEvent("Clicked", {{"screen name", "editing"}, {"button name", "audio reel"}});
  if (auto open = audiEditingController.lock()) {
    core::log("Return audiEditingController {}", static_cast<const void*>(open.get()));
    return;
  }
  intTargetView = row.tag();
  auto board = ui::Storyboard::storyboardWithName(kStoryboard);
  auto trim = board ? std::dynamic_pointer_cast<AudioEditingViewController>(
                          board->instantiateViewControllerWithIdentifier(AudioEditingViewController::kIdentifier))
                    : nullptr;
  // Covers a missing storyboard as well as a screen of another class; audiEditingController then
  // stays empty and a later tap can try again.
  if (!trim) return;
  const auto frame = trim->view()->frame();
  core::log("AudioEditingViewController {} {} {} {}", frame.origin.x, frame.origin.y, frame.size.width,
            frame.size.height);
  auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  trim->delegate = std::shared_ptr<AudioEditing>(self, self.get());
  trim->intSelectedMusicNo = row.tag();
  // Held weakly, so the trim screen's callback doesn't keep the event tracker alive.
  std::weak_ptr<EditorEvents> tracker = events;
  trim->tagEvent = [tracker](const std::string& name, const std::map<std::string, std::string>& attributes) {
    if (auto t = tracker.lock()) t->tagEvent(name, attributes);
  };
  trim->getMusicProperties();
  audiEditingController = trim;
  if (boolPlayerPlaying) playerPausePlay();
  trim->modalPresentationStyle = ui::ModalPresentationStyle::OverCurrentContext;
  // The navigation controller presents when there is one, otherwise the editor itself does.
  ui::ViewController* presenter = navigationController();
  if (!presenter) presenter = this;
  presenter->presentViewController(trim, true);
  timeLastSeek = avPlayer ? avPlayer->currentTime() : core::Time::zero();
}

// Leaves records, rows and composition alone and just allows the screen to be opened again.
void ViewController::audioTrimmingBacked() { audiEditingController.reset(); }

// The trim screen's answer after a change or a deletion. The composition is rebuilt at once and
// the rows a little later, in a separate turn of the main queue.
void ViewController::setTrimmedAudioProperty(const std::shared_ptr<reelforge::MusicProperty>& music, bool deleted) {
  const int32_t count = dataCntl->getMusicPropertyCount();
  // intTargetView was stored when the screen opened, so it is checked against the present count
  // before anything is removed.
  if (deleted && count > 0 && intTargetView >= 0 && intTargetView < count) {
    // Later records move down by one index. The tags of the rows on screen match again once
    // changeMusicViews has rebuilt them.
    dataCntl->removeMusicPropertyByIndex(static_cast<int32_t>(intTargetView));
    if (music) SNVLDataController::sharedInstance()->clearMemoryForMusicProperty(music);
  }
  createVideoComposition();
  boolComposeNewComposition = false;
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  core::Queue::main().async([weak] {
    auto s = std::static_pointer_cast<ViewController>(weak.lock());
    if (!s) return;
    // Keeps the list where the user left it; otherwise changeMusicViews would scroll to the last
    // row.
    s->boolPreventAudioScrollDown = true;
    s->changeMusicViews();
    s->boolPreventAudioScrollDown = false;
  });
  audiEditingController.reset();
}

// Fades the blur views out and the progress bar in. The flag and the handle are cleared at the end
// of the fade, and until then taps on rows are ignored.
void ViewController::audioTrimmingCanceled() {
  boolTrimAudioControllerAppear = true;
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  ui::View::animate(
      0.25,
      [weak] {
        auto s = std::static_pointer_cast<ViewController>(weak.lock());
        if (!s) return;
        if (s->viewPadBlurAudio) s->viewPadBlurAudio->setAlpha(0);
        if (s->viewPadBlurRest) s->viewPadBlurRest->setAlpha(0);
        s->viewProgressBar->setAlpha(1);
      },
      [weak](bool) {
        auto s = std::static_pointer_cast<ViewController>(weak.lock());
        if (!s) return;
        // Hidden after the fade, not before it, or the fade wouldn't be seen. Both blur views may
        // be absent.
        if (s->viewPadBlurAudio) s->viewPadBlurAudio->setHidden(true);
        if (s->viewPadBlurRest) s->viewPadBlurRest->setHidden(true);
        s->boolTrimAudioControllerAppear = false;
        s->audiEditingController.reset();
      });
}

}  // namespace sonvelle
