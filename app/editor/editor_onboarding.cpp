// The tutorial button and the three onboarding hints: first use, and twice after music was added.
#include <algorithm>
#include <string>

#include "app/editor/view_controller.h"
#include "platform/ui/navigation_controller.h"
#include "app/services/app_bundle.h"
#include "app/services/device_detector.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/core/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"
#include "reelforge/model/facade/data_controller.h"

namespace sonvelle {

namespace {

// Decides when each of three onboarding hints is due, shows it over the editor and opens the
// tutorial screen. The check methods read "shown" flags in user defaults, schedule a hint and set
// its flag at once; after the delay showOnBoardInstruction picks the hint view, and
// placeOnBoardHint fits its ring and bubble to the control it explains. A touch fades the hint out
// again. buildOnBoardHints has to run before a hint can be placed, because it fills the ring and
// bubble lists that are indexed by hint number minus one.
constexpr const char* kFirstShown = ViewController::kOnBoardShownKeys[0];
constexpr const char* kSecondShown = ViewController::kOnBoardShownKeys[1];
constexpr const char* kThirdShown = ViewController::kOnBoardShownKeys[2];
constexpr double kHintDelay = 1.0;
constexpr double kHintFade = 0.5;

bool isPad() { return ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad; }

// "instruction"n on a phone; the pad images come in two sizes, the larger for 12.9-inch screens.
std::string instructionImageName(int n) {
  std::string name = "instruction" + std::to_string(n);
  if (!isPad()) return name;
  // For n = 2 a pad screen 1366 points high gives "instruction2_iPad12", and one of 1365 gives
  // "instruction2_iPad".
  return name + (ui::Screen::main().bounds().size.height >= 1366 ? "_iPad12" : "_iPad");
}

}  // namespace

// ---- Tutorial ----

void ViewController::btnShowTutorialPressed(const void*) { showTutorialViewController(0); }

// The argument is ignored. Nothing opens during a recording, and a missing screen is only logged,
// with playback left as it was, because the pause comes after that check.
void ViewController::showTutorialViewController(int64_t) {
  if (isRecording()) return;
  auto sb = storyboard.lock();
  if (!sb) sb = ui::Storyboard::storyboardWithName(kStoryboard);
  const char* identifier = isPad() ? TutorialScreen::kPadIdentifier : TutorialScreen::kIdentifier;
  auto tutorial = sb ? sb->instantiateViewControllerWithIdentifier(identifier) : nullptr;
  if (!tutorial) {
    core::log("Tutorial screen not available");
    return;
  }
  // A screen that does not implement TutorialScreen is still presented, only without a source
  // string or delegate.
  if (auto* screen = dynamic_cast<TutorialScreen*>(tutorial.get())) {
    screen->setStrSource("Button");
    auto self = std::static_pointer_cast<ViewController>(shared_from_this());
    // The aliasing constructor shares ownership with the editor while pointing at its
    // TutorialDelegate base, so a weak reference made from it expires together with the editor.
    screen->setDelegate(std::shared_ptr<TutorialDelegate>(self, self.get()));
  }
  // The play button is a toggle, so it is pressed only while playing; on a stopped preview the
  // same call could start playback.
  if (boolPlayerPlaying) btnPlayVideoPressed(nullptr);
  tutorial->modalPresentationStyle = ui::ModalPresentationStyle::OverCurrentContext;
  ui::ViewController* presenter = navigationController();
  if (!presenter) presenter = this;
  presenter->presentViewController(tutorial, true);
}

// ---- Onboarding hints ----

void ViewController::scheduleOnBoardInstruction(int n) {
  // The pending call holds the editor weakly, so an editor closed within the delay is not kept
  // alive and its hint is dropped.
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  core::Queue::main().asyncAfter(kHintDelay, [weak, n] {
    if (auto self = std::static_pointer_cast<ViewController>(weak.lock())) self->showOnBoardInstruction(n);
  });
}

void ViewController::checkForFirstOnboard() {
  auto& defaults = core::UserDefaults::standard();
  if (defaults.boolForKey(kFirstShown)) return;
  scheduleOnBoardInstruction(1);
  defaults.setBool(kFirstShown, true);
}

// The flags are set now, not when the hint shows: a second track added within the delay must
// not schedule the same hint again.
void ViewController::showOnMusicBoardings() {
  auto& defaults = core::UserDefaults::standard();
  // Starting with no flags set, the first track schedules hint 2, the second track hint 3, and a
  // third track nothing.
  if (!defaults.boolForKey(kSecondShown)) {
    scheduleOnBoardInstruction(2);
    defaults.setBool(kSecondShown, true);
    // The music hint also counts as the first-use hint, so a later checkForFirstOnboard returns
    // without scheduling hint 1.
    defaults.setBool(kFirstShown, true);
  } else if (!defaults.boolForKey(kThirdShown)) {
    scheduleOnBoardInstruction(3);
    defaults.setBool(kThirdShown, true);
  }
}

// Covers a project that is loaded with music already in it, where no track is added to trigger
// hint 3. It applies only between the second and third hints.
void ViewController::checkThirdOnboardAtLoad() {
  auto& defaults = core::UserDefaults::standard();
  if (!defaults.boolForKey(kSecondShown) || defaults.boolForKey(kThirdShown)) return;
  // Returning here leaves the third flag unset, so a later load that does have music can still
  // bring the hint.
  if (!dataCntl || dataCntl->getMusicPropertyCount() < 1) return;
  scheduleOnBoardInstruction(3);
  defaults.setBool(kThirdShown, true);
}

void ViewController::showOnBoardInstruction(int n) {
  core::log("OnBoard => {}", n);
  if (!viewOnBoardContainer) return;
  const std::shared_ptr<ui::View> hints[] = {viewOnBoard1, viewOnBoard2, viewOnBoard3};
  // All three are hidden first because a new hint may arrive while an earlier one is still up, as
  // when two tracks are added 0.3 seconds apart.
  for (auto& hint : hints) hint->setHidden(true);
  if (n >= 1 && n <= 3) {
    hints[n - 1]->setHidden(false);
    imgViewOnBoard->setImage(AppBundle::image(instructionImageName(n)));
  }
  // The picture itself stays hidden; what the user sees is the ring and bubble that
  // adjustOnBoardViewFor goes on to place.
  imgViewOnBoard->setHidden(true);
  adjustOnBoardViewFor(n);
  // Rows and covers added since the scene was built must not sit over the hint.
  if (auto* root = viewOnBoardContainer->superview()) root->bringSubviewToFront(viewOnBoardContainer.get());
  // Alpha drops to 0 before the container is unhidden, so the fade starts from nothing instead of
  // flashing at full strength. From the unhiding on, isOnBoardShowing is true and touches are
  // taken.
  viewOnBoardContainer->setAlpha(0);
  viewOnBoardContainer->setHidden(false);
  viewOnBoardContainer->setTag(n);
  auto container = viewOnBoardContainer;
  ui::View::animate(kHintFade, [container] { container->setAlpha(1); });
}

void ViewController::adjustOnBoardViewFor(int n) {
  if (auto holder = imgViewOnBoard->superview()) holder->setClipsToBounds(true);
  auto centre = imgViewOnBoard->center();
  // A centre at half the height puts the image's top edge at 0 in its holder. On a notch phone
  // hint 1 moves up 20 more, so an image 200 high gets centre 80 and its top 20 points are clipped
  // by the holder.
  centre.y = imgViewOnBoard->bounds().size.height / 2;
  if (n == 1 && DeviceDetector::isNotchIPhone()) centre.y -= 20;
  imgViewOnBoard->setCenter(centre);
  placeOnBoardHint(n);
}

// Goes by the hidden flag, not alpha, so a hint counts as showing throughout its fade in and fade
// out.
bool ViewController::isOnBoardShowing() const { return viewOnBoardContainer && !viewOnBoardContainer->isHidden(); }

void ViewController::touchesBegan(const ui::TouchSet& touches, const ui::Event* event) {
  if (!isOnBoardShowing()) return ui::ViewController::touchesBegan(touches, event);
  auto container = viewOnBoardContainer;
  // The container is hidden only when the fade completes, so touches during the fade are still
  // kept from the base class. The blocks capture the container and not the editor.
  ui::View::animate(
      kHintFade, [container] { container->setAlpha(0); }, [container](bool) { container->setHidden(true); });
}

// ---- The hints' content ----

namespace {

constexpr double kBubbleWidth = 300;
constexpr double kBubbleHeight = 92;
constexpr double kRingPadding = 6;
constexpr double kGap = 14;  // between the ring and the bubble

struct HintText {
  const char* title;
  const char* text;
};
// Entry i belongs to hint i + 1, the same order as the hint views and the ring and bubble lists.
constexpr HintText kHintTexts[] = {
    {"Add music", "Tap here to pick a track, a song from your library or record your voice."},
    {"Move and shape your track", "Drag the track along the video. Tap it to trim, fade, loop or set its volume."},
    {"Ready?", "Tap Save to put your video in the photo library and share it."},
};

// The divisors are floating point on purpose of range: components run from 0 to 1, and 106 / 255
// in integers would be 0.
ui::Color accent() { return {1.0, 106 / 255.0, 32 / 255.0, 1}; }

std::shared_ptr<ui::Label> hintLabel(const std::string& text, double y, double height, double size, bool bold) {
  // A margin of 14 on both sides leaves 272 of the bubble's 300 points for text.
  auto label = std::make_shared<ui::Label>(core::Rect::make(14, y, kBubbleWidth - 28, height));
  label->setText(text);
  label->setTextColor(ui::Color::whiteColor());
  label->setFont(bold ? ui::Font::boldSystemFont(size) : ui::Font::systemFont(size));
  label->setNumberOfLines(bold ? 1 : 3);
  return label;
}

}  // namespace

// Meant to run once, with the container and hint views in place: each call appends, while
// placeOnBoardHint reads only by hint number and so would keep using the first set.
void ViewController::buildOnBoardHints() {
  viewOnBoardContainer->setBackgroundColor(ui::Color(0, 0, 0, 0.55));
  const std::shared_ptr<ui::View> hints[] = {viewOnBoard1, viewOnBoard2, viewOnBoard3};
  for (int i = 0; i < 3; ++i) {
    hints[i]->setHidden(true);
    hints[i]->setUserInteractionEnabled(false);  // a touch anywhere goes on to the editor
    // The 10 by 10 frame is only a start; placeOnBoardHint sizes the ring to its control each time
    // the hint is shown.
    auto ring = std::make_shared<ui::View>(core::Rect::make(0, 0, 10, 10));
    ring->layer()->setBorderWidth(2);
    ring->layer()->setBorderColor(ui::Color::whiteColor());
    auto bubble = std::make_shared<ui::View>(core::Rect::make(0, 0, kBubbleWidth, kBubbleHeight));
    bubble->setBackgroundColor(accent());
    bubble->setCornerRadius(10);
    bubble->addSubview(hintLabel(kHintTexts[i].title, 8, 20, 15, true));
    // The title takes 8 to 28 and the text 30 to 86, which leaves 6 points free at the foot of the
    // 92-point bubble.
    bubble->addSubview(hintLabel(kHintTexts[i].text, 30, 56, 13, false));
    hints[i]->addSubview(ring);
    hints[i]->addSubview(bubble);
    onBoardRings_.push_back(ring);
    onBoardBubbles_.push_back(bubble);
  }
}

// The bar of the first track's row, when there is one.
std::shared_ptr<ui::View> ViewController::firstTrackBar() const {
  // A subview tagged 0 counts as the row only if it also holds a view tagged kWaveTag; otherwise
  // the search goes on.
  for (auto& row : viewScrollAudioEditing->subviews())
    if (row->tag() == 0)
      if (auto wave = row->subviewWithTag(music_rows::kWaveTag)) return wave;
  return nullptr;
}

// The hint's control, wherever the current layout put it: the ring goes round it and the bubble
// above it (below it when the control sits too high for the bubble to fit above).
void ViewController::placeOnBoardHint(int n) {
  if (n < 1 || n > static_cast<int>(onBoardBubbles_.size())) return;
  std::shared_ptr<ui::View> target;
  if (n == 1) target = btnAddMusic;
  if (n == 2) target = firstTrackBar();
  if (n == 3) target = btnSave;
  // The conversion below is made through the target's superview, so a control outside the view
  // tree is replaced: hint 2 falls back to the whole track area, the others to the music button.
  if (!target || !target->superview()) {
    if (n == 2)
      target = viewScrollAudioEditing;
    else
      target = btnAddMusic;
  }
  const auto area = viewOnBoardContainer->bounds();
  auto frame = target->superview()->convertRectToView(target->frame(), viewOnBoardContainer.get());
  // A long track row reaches past the screen: ring its visible part.
  if (auto visible = frame.intersection(area); !visible.isNull()) frame = visible;
  // A negative inset grows the frame, so a 40 by 40 button gets a 52 by 52 ring, with the corner
  // radius capped at 12.
  const auto ringFrame = frame.insetBy(-kRingPadding, -kRingPadding);
  auto& ring = onBoardRings_[n - 1];
  ring->setFrame(ringFrame);
  ring->setCornerRadius(std::min(ringFrame.size.height / 2, 12.0));

  auto& bubble = onBoardBubbles_[n - 1];
  double x = ringFrame.midX() - kBubbleWidth / 2;
  // Keeps 12 points free at the sides: in an area 375 wide, a ring centred at 350 asks for x = 200
  // and gets 63. The inner max matters on narrow areas, since at 320 the upper bound would be 8,
  // below the lower bound, which std::clamp does not allow.
  x = std::clamp(x, 12.0, std::max(12.0, area.size.width - kBubbleWidth - 12));
  double y = ringFrame.origin.y - kGap - kBubbleHeight;
  // A ring whose top is at 126 gives y = 20 and keeps the bubble above; at 125 it gives 19 and the
  // bubble goes below.
  if (y < 20) y = ringFrame.maxY() + kGap;
  bubble->setFrame(core::Rect::make(x, y, kBubbleWidth, kBubbleHeight));
}

}  // namespace sonvelle
