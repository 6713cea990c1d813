/*
 * Shows a paged tutorial in which one shared player moves from page to page over still pictures of
 * the clips. Loading the view creates the widgets and observers; the first appearance fits the
 * safe area, lists the clips, builds a page for each and starts the first clip. When a swipe comes
 * to rest, the player gets a new item and its view moves to that page, and the start button slides
 * in on the last one. Item observers must be removed before the item is replaced. Closing stops
 * playback, dismisses the screen and then tells the delegate.
 */
#include "app/shell/tutorial_view_controller.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/services/app_info.h"
#include "app/services/device_detector.h"
#include "app/services/event_tracker.h"
#include "app/services/player_frame_source.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/media/asset.h"
#include "platform/media/image_generator.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/storyboard.h"

namespace sonvelle {

namespace fs = std::filesystem;

namespace {

// The platform has no memory-warning source yet; a poster of this name empties the caches.
constexpr const char* kMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
constexpr double kStartSlideSeconds = 0.4;
constexpr double kLargeTabletHeight = 1366;
// The limit is exclusive: a phone whose longer side is exactly 568 counts as an ordinary phone.
constexpr double kSmallPhoneSide = 568;

enum class DeviceClass { LargeTablet, Tablet, SmallPhone, Phone };

// Tablets are judged by the current height, phones by their longer side. A 1024 by 1366 tablet is
// large, but the same screen at 1366 by 1024 is an ordinary tablet, while a phone's class doesn't
// change with rotation.
DeviceClass deviceClass() {
  const core::Size screen = ui::Screen::main().bounds().size;
  if (ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad)
    return screen.height >= kLargeTabletHeight ? DeviceClass::LargeTablet : DeviceClass::Tablet;
  return std::max(screen.width, screen.height) < kSmallPhoneSide ? DeviceClass::SmallPhone : DeviceClass::Phone;
}

// Must equal the clip's left inset in geometryForPage: the first clip is placed by that function,
// later ones by this offset. Both phone classes start at the page's edge.
double tabletClipOffset(DeviceClass c) {
  return c == DeviceClass::LargeTablet ? 112 : c == DeviceClass::Tablet ? 84 : 0;
}

std::shared_ptr<ui::Label> pageLabel(const core::Rect& frame, const std::string& text, double size, double alpha,
                                     int lines) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setText(text);
  label->setFont(ui::Font::fontWithName("AppleSDGothicNeo-Light", size));
  label->setTextColor(ui::Color(1, 1, 1, alpha));
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setNumberOfLines(lines);
  return label;
}

}  // namespace

// ---- Playback view ----

PlaybackView::PlaybackView(const core::Rect& frame)
    : ui::View(ui::PlayerLayer::make(), frame), playerLayer_(std::static_pointer_cast<ui::PlayerLayer>(layer())) {}

void PlaybackView::setPlayer(std::shared_ptr<media::Player> player) {
  // The parameter is empty after the move, so the next line has to read the member. A null player
  // clears the layer's frame source.
  player_ = std::move(player);
  playerLayer_->setPlayer(player_ ? std::make_shared<PlayerFrameSource>(player_) : nullptr);
}

void PlaybackView::setVideoFillMode(ui::VideoGravity gravity) { playerLayer_->setVideoGravity(gravity); }

void PageDotsView::update() {
  // Walks a copy, because removing a dot changes the list of subviews.
  for (auto& dot : std::vector<std::shared_ptr<ui::View>>(subviews())) dot->removeFromSuperview();
  const double side = 7, gap = 9;
  // Centres the row. Three dots take 3 * 7 + 2 * 9 = 39 points, so in a width of 375 the first
  // starts at 168. The max keeps the gap count from going negative with no pages.
  double x = (bounds().width() - (numberOfPages * side + std::max<int64_t>(0, numberOfPages - 1) * gap)) / 2;
  for (int64_t i = 0; i < numberOfPages; ++i, x += side + gap) {
    auto dot = std::make_shared<ui::View>(core::Rect::make(x, (bounds().height() - side) / 2, side, side));
    dot->setCornerRadius(side / 2);
    dot->setBackgroundColor(ui::Color(1, 1, 1, i == currentPage ? 1.0 : 0.35));
    addSubview(dot);
  }
}

// ---- Screen ----

TutorialViewController::~TutorialViewController() {
  for (auto token : appObservers_) core::NotificationCenter::defaultCenter().removeObserver(token);
  // A non-zero endObserver_ means the item is still observed. After btnStartPressed it is 0, which
  // prevents a second removal.
  if (avPlayerItem && endObserver_) removeItemObservers(avPlayerItem);
  clearCaches();
}

bool TutorialViewController::prefersStatusBarHidden() const { return !DeviceDetector::isNotchIPhone(); }

// The storyboard scene: the safe-area container with a top bar (close button), the paging
// scroll view, the page dots and the start button along the bottom.
void TutorialViewController::loadView() {
  const core::Rect screen = ui::Screen::main().bounds();
  auto parent = std::make_shared<MRWResizeParentView>(screen);
  parent->setBackgroundColor(ui::Color(0.07, 0.07, 0.08, 1));
  auto bar = std::make_shared<ui::View>(core::Rect::make(0, 0, screen.width(), 44));
  bar->setBackgroundColor(ui::Color(0.07, 0.07, 0.08, 1));
  auto close = std::make_shared<ui::Button>();
  close->setFrame(core::Rect::make(screen.width() - 56, 2, 40, 40));
  close->setTitle("✕", ui::ControlStateNormal);
  close->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
  close->addTarget(this, "btnStartPressed:", ui::ControlEventTouchUpInside,
                   [this](ui::Control& c, const ui::Event*) { btnStartPressed(static_cast<ui::Button&>(c)); });
  bar->addSubview(close);
  parent->addSubview(bar);
  auto scroll = std::make_shared<ui::ScrollView>(core::Rect::make(0, 44, screen.width(), screen.height() - 44));
  // Paging makes the scroll view rest at whole multiples of its width, which the page calculation
  // after a swipe relies on.
  scroll->pagingEnabled = true;
  scroll->showsHorizontalScrollIndicator = false;
  scroll->setBackgroundColor(ui::Color(0.07, 0.07, 0.08, 1));
  parent->addSubview(scroll);
  auto dots = std::make_shared<PageDotsView>(core::Rect::make(0, 0, screen.width(), 20));
  dots->setUserInteractionEnabled(false);
  parent->addSubview(dots);
  auto start = std::make_shared<ui::Button>();
  // Starts just below the bottom edge and hidden, so that its first appearance can slide up from
  // there.
  start->setFrame(core::Rect::make(0, screen.height(), screen.width(), 64));
  // Both this button and the close button call btnStartPressed; the tag is how the handler tells
  // them apart for the event.
  start->setTag(kStartButtonTag);
  start->setTitle("Let's Start", ui::ControlStateNormal);
  start->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
  start->titleLabel()->setFont(ui::Font::systemFont(18, ui::FontWeight::Bold));
  start->setBackgroundColor(ui::Color::rgb255(255, 106, 32));
  start->setHidden(true);
  start->addTarget(this, "btnStartPressed:", ui::ControlEventTouchUpInside,
                   [this](ui::Control& c, const ui::Event*) { btnStartPressed(static_cast<ui::Button&>(c)); });
  parent->addSubview(start);
  // The members are weak, so these widgets live through the view tree. The local pointers keep
  // them alive until setView stores the root.
  viewParent = parent;
  viewTopBar = bar;
  viewScroll = scroll;
  pcPageControl = dots;
  btnStart = start;
  btnClose = close;
  setView(parent);
}

void TutorialViewController::viewDidLoad() {
  setTitle("Tutorial Screen");
  intCurrentPageNumber = 0;
  intPreviousPageNumber = 0;
  // Also empties the clip list, so it has to run before adjustViewFrames appends the file names.
  setLabelText();
  if (auto scroll = viewScroll.lock())
    scroll->delegate = std::static_pointer_cast<TutorialViewController>(shared_from_this());
  auto& center = core::NotificationCenter::defaultCenter();
  // Handlers hold the screen weakly. A strong reference would keep it alive through the
  // notification centre, and the destructor that removes the observers would never run.
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<TutorialViewController>(weak.lock()); };
  appObservers_.push_back(
      center.addObserver(ui::ApplicationWillEnterForegroundNotification, nullptr, [self](const core::Notification&) {
        if (auto s = self()) s->play();
      }));
  appObservers_.push_back(
      center.addObserver(ui::ApplicationDidEnterBackgroundNotification, nullptr, [self](const core::Notification&) {
        if (auto s = self()) s->pause();
      }));
  appObservers_.push_back(center.addObserver(kMemoryWarningNotification, nullptr, [self](const core::Notification&) {
    if (auto s = self()) s->didReceiveMemoryWarning();
  }));
}

void TutorialViewController::setLabelText() {
  arrFiles.clear();
  arrTextTitle = {"Repositioning Tracks", "Trim Audio", "Trim Video"};
  // There is one hint more than there are titles. The last entry is fetched with back() as the
  // swipe hint on the first page, so it has to stay last.
  arrText = {"Hold & drag to reposition tracks.", "Tap to trim, loop, fade in & fade out audio.",
             "Tap to trim video & control volume.", "Swipe left to continue."};
}

void TutorialViewController::viewWillAppear(bool) {
  // Comes first, because the page geometry is computed from the scroll view's size after the safe
  // area has been applied.
  adjustAutoLayout();
  adjustViewFrames();
}

void TutorialViewController::viewDidAppear(bool) { EventTracker::tagEvent("Screen", {{"NAME", "tutorial"}}); }

void TutorialViewController::didReceiveMemoryWarning() { clearCaches(); }

void TutorialViewController::adjustAutoLayout() {
  auto parent = viewParent.lock();
  auto bar = viewTopBar.lock();
  auto scroll = viewScroll.lock();
  if (!parent || !bar || !scroll) return;
  parent->applyResizedSafeArea();
  // On a notch phone the bar is set to 44 points at the top of its container and the scroll view
  // is moved directly below it, keeping its own size.
  if (DeviceDetector::isNotchIPhone()) {
    bar->setFrame(core::Rect::make(0, 0, bar->frame().width(), 44));
    core::Rect f = scroll->frame();
    scroll->setFrame(core::Rect::make(f.origin.x, bar->frame().height(), f.width(), f.height()));
  }
  parent->setClipsToBounds(true);
  // The areas outside the safe area take the colours of their neighbours, so no strip of another
  // colour shows at the top or bottom.
  if (parent->viewTopArea) parent->viewTopArea->setBackgroundColor(bar->backgroundColor());
  if (parent->viewBottomArea) parent->viewBottomArea->setBackgroundColor(scroll->backgroundColor());
}

// Frames are in the scroll view's content coordinates, so each page is shifted by its number times
// the width. On an ordinary phone with W = 375, page 2 starts at 750: its clip is a 375-point
// square at (750, 120) and its hint spans 770 to 1105. If the scroll view is gone, W and H are 0.
TutorialViewController::Geometry TutorialViewController::geometryForPage(int64_t p) const {
  auto scroll = viewScroll.lock();
  const double W = scroll ? scroll->bounds().width() : 0, H = scroll ? scroll->bounds().height() : 0;
  const double x = W * double(p);
  const double dotsHeight = 20;
  switch (deviceClass()) {
    case DeviceClass::LargeTablet:
      // Tablets use fixed sizes. An 800-point clip with 112 on each side fills a width of 1024;
      // for the smaller class, 600 with 84 on each side fills 768.
      return {core::Rect::make(x + 112, 280, 800, 800),
              core::Rect::make(x + 112, 100, 800, 60),
              core::Rect::make(x + 112, 160, 800, 60),
              27,
              20,
              30,
              0};
    case DeviceClass::Tablet:
      return {core::Rect::make(x + 84, 200, 600, 600),
              core::Rect::make(x + 84, 30, 600, 60),
              core::Rect::make(x + 104, 90, 560, 60),
              27,
              20,
              30,
              0};
    case DeviceClass::SmallPhone:
      // Here the clip's height is what remains after 120 points of text above and 40 for the dots
      // below. With H = 436 that is 276.
      return {core::Rect::make(x, 120, W, H - 120 - (dotsHeight + 20)),
              core::Rect::make(x, 10, W, 40),
              core::Rect::make(x + 20, 50, W - 40, 40),
              22,
              15,
              10,
              5};
    case DeviceClass::Phone:
      break;
  }
  return {core::Rect::make(x, 120, W, W),
          core::Rect::make(x, 10, W, 40),
          core::Rect::make(x + 20, 50, W - 40, 40),
          22,
          15,
          10,
          5};
}

std::vector<std::string> TutorialViewController::tutorialFiles() {
  std::vector<std::string> names;
  std::error_code error;
  fs::path folder = fs::path(core::Paths::bundle()) / "sonvelle" / (std::string(kBundleName) + ".bundle");
  // With the error code overload, a folder that can't be opened gives an empty listing instead of
  // an exception, and the screen then has no pages.
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.is_regular_file(error)) names.push_back(entry.path().filename().string());
  // The listing's order is the pages' order; a directory's own order is arbitrary.
  std::sort(names.begin(), names.end());
  return names;
}

// at() throws for a page beyond the list, so callers check the index first.
std::string TutorialViewController::clipPath(size_t page) const {
  return (fs::path(core::Paths::bundle()) / "sonvelle" / (std::string(kBundleName) + ".bundle") / arrFiles.at(page))
      .string();
}

// Takes the frame one second into the clip, scaled to fit the given size. Returns null when the
// asset can't be opened or no frame can be read.
std::shared_ptr<ui::Image> TutorialViewController::generateThumbnailIconForVideoFileWith(const std::string& path,
                                                                                         core::Size size) {
  auto asset = media::Asset::assetWithPath(path);
  if (!asset) return nullptr;
  auto generator = media::AssetImageGenerator::assetImageGeneratorWithAsset(asset);
  // Applies the track's stored rotation, so the still has the same orientation as the playing
  // video.
  generator->appliesPreferredTrackTransform = true;
  generator->maximumSize = size;
  auto frame = generator->copyCGImageAtTime(core::Time::makeWithSeconds(1.0, 600));
  return frame ? imageFromPixelBuffer(frame) : nullptr;
}

void TutorialViewController::adjustViewFrames() {
  auto scroll = viewScroll.lock();
  // viewWillAppear can run more than once. The flag stops a second run from adding the pages and
  // file names again.
  if (!scroll || built_) return;
  built_ = true;
  const double W = scroll->bounds().width(), H = scroll->bounds().height();
  const Geometry first = geometryForPage(0);
  playBackView = std::make_shared<PlaybackView>(first.clip);
  viewOverlay = std::make_shared<ui::View>(playBackView->bounds());
  viewOverlay->setBackgroundColor(ui::Color(0, 0, 0, 0.3));
  viewOverlay->setUserInteractionEnabled(false);
  for (const auto& name : tutorialFiles()) arrFiles.push_back(name);
  for (size_t p = 0; p < arrFiles.size(); ++p) {
    const Geometry g = geometryForPage(int64_t(p));
    auto image = std::make_shared<ui::ImageView>(g.clip);
    image->setContentMode(ui::ContentMode::ScaleAspectFit);
    image->setImage(generateThumbnailIconForVideoFileWith(clipPath(p), {1080, 1080}));
    scroll->addSubview(image);
    // Overwritten on each pass, so it ends up as the last page's picture.
    viewImage = image;
    // The remainder lets titles repeat when there are more clips than texts, instead of reading
    // past the end.
    auto title = pageLabel(g.title, arrTextTitle[p % arrTextTitle.size()], g.titleFont, 0.85, 1);
    core::Rect hintFrame = g.hint;
    // Hangs the hint directly under its title, whatever height the geometry gave it.
    hintFrame.origin.y = title->frame().maxY();
    auto hint = pageLabel(hintFrame, arrText[p % arrText.size()], g.hintFont, 0.6, g.hintLines);
    scroll->addSubview(title);
    scroll->addSubview(hint);
    if (p == 0) {
      // Shown on the first page only. Its x needs no page offset, because page 0 begins at 0.
      auto swipe =
          pageLabel(core::Rect::make(20, hint->frame().maxY(), W - 40, 20), arrText.back(), g.hintFont, 0.6, 0);
      scroll->addSubview(swipe);
    }
  }
  // One scroll width per clip makes the last page the furthest place to stop.
  scroll->setContentSize({W * double(arrFiles.size()), H});
  if (auto dots = pcPageControl.lock()) {
    dots->numberOfPages = int64_t(arrFiles.size());
    core::Rect f = dots->frame();
    // The dots belong to the parent, not the scroll view, so the clip's lower edge is converted by
    // adding the scroll view's own y. An ordinary phone with W = 375 and the scroll view at 44
    // gives 495 + 44, plus the gap.
    f.origin.y = first.clip.maxY() + scroll->frame().origin.y + first.gapAbovePageControl;
    f.size.width = view()->bounds().width();
    dots->setFrame(f);
    dots->update();
  }
  if (arrFiles.empty()) return;  // nothing to play
  avPlayerItem = media::PlayerItem::playerItemWithAsset(media::Asset::assetWithPath(clipPath(0)));
  avPlayer = media::Player::playerWithPlayerItem(avPlayerItem);
  // Observers are attached before playback starts, so an early status change isn't missed.
  observeItem(avPlayerItem);
  playBackView->setPlayer(avPlayer);
  playBackView->setBackgroundColor(ui::Color::clearColor());
  playBackView->setUserInteractionEnabled(true);
  // Added after the pictures, so the video lies above them. The pictures stay underneath and show
  // while the playback view is hidden or fading in.
  scroll->addSubview(playBackView);
  // The dark overlay is a child of the playback view, so it moves along with it. It stays visible
  // until the item reports that it is ready.
  playBackView->addSubview(viewOverlay);
  avPlayer->play();
}

// The item's reports: its end, and whether playback can keep up (ready) or has run dry (failed).
void TutorialViewController::observeItem(const std::shared_ptr<media::PlayerItem>& item) {
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  const void* observed = item.get();
  // Filtering by the item's address means that the end of another player's item doesn't restart
  // this clip.
  endObserver_ = core::NotificationCenter::defaultCenter().addObserver(
      media::PlayerItemDidPlayToEndTimeNotification, observed, [weak](const core::Notification&) {
        if (auto s = std::static_pointer_cast<TutorialViewController>(weak.lock())) s->itemDidPlayToEnd();
      });
  item->addStatusObserver(this, [weak](media::PlayerItem& changed) {
    auto s = std::static_pointer_cast<TutorialViewController>(weak.lock());
    // Ignores a late report from an item that has since been replaced, which would otherwise start
    // or pause the new clip.
    if (!s || &changed != s->avPlayerItem.get()) return;
    if (changed.status() == media::PlayerItemStatus::ReadyToPlay) s->bufferChanged(true);
    if (changed.status() == media::PlayerItemStatus::Failed) s->bufferChanged(false);
  });
}

void TutorialViewController::removeItemObservers(const std::shared_ptr<media::PlayerItem>& item) {
  if (endObserver_) core::NotificationCenter::defaultCenter().removeObserver(endObserver_);
  // Zero marks the item as unobserved, and other methods test for that before they call this one.
  endObserver_ = 0;
  if (!item->removeStatusObserver(this)) core::log("Observer not exist");
}

// Makes the clip loop. The zero tolerances ask for an exact seek to the start instead of a nearby
// frame.
void TutorialViewController::itemDidPlayToEnd() {
  if (!avPlayer) return;
  avPlayer->seekToTime(core::Time::zero(), core::Time::zero(), core::Time::zero());
  avPlayer->play();
}

// Readiness lifts the overlay and plays; a failure pauses and brings the overlay back. The player
// is absent when no clips were found, and then nothing happens.
void TutorialViewController::bufferChanged(bool likelyToKeepUp) {
  if (!avPlayer) return;
  if (likelyToKeepUp) {
    if (viewOverlay) viewOverlay->setHidden(true);
    avPlayer->play();
    return;
  }
  core::log("Tutorial: playback buffer empty");
  avPlayer->pause();
  if (viewOverlay) viewOverlay->setHidden(false);
}

void TutorialViewController::scrollViewDidEndDecelerating(ui::ScrollView& scroll) {
  const double W = scroll.bounds().width();
  if (W <= 0) return;
  // The cast drops the fraction, so with W = 375 an offset of 750 is page 2 and 749 still counts
  // as page 1.
  intPageNumber = int64_t(scroll.contentOffset().x / W);
  intPreviousPageNumber = intCurrentPageNumber;
  intCurrentPageNumber = intPageNumber;
  const int64_t page = intPageNumber;
  // A swipe that falls back to the same page leaves its clip playing. The range checks guard the
  // path lookup, and the player is missing if the list was empty.
  if (page != intPreviousPageNumber && page >= 0 && size_t(page) < arrFiles.size() && avPlayer) {
    EventTracker::tagEvent("Feature used", {{"screen name", "tutorial"}, {"feature name", "swipe to change"}});
    // The view is hidden and the player detached before the swap, so the old clip's frame never
    // appears on the new page.
    playBackView->setHidden(true);
    avPlayer->pause();
    playBackView->setPlayer(nullptr);
    // Must run while avPlayerItem still refers to the old item; after the assignment below its
    // observers could no longer be reached.
    removeItemObservers(avPlayerItem);
    avPlayerItem = media::PlayerItem::playerItemWithAsset(media::Asset::assetWithPath(clipPath(size_t(page))));
    observeItem(avPlayerItem);
    avPlayer->replaceCurrentItemWithPlayerItem(avPlayerItem);
    playBackView->setPlayer(avPlayer);
    core::Rect f = playBackView->frame();
    // Only x changes, since clips share the same y and size on every page. On the smaller tablet
    // with W = 768, page 2 gives 1536 + 84 = 1620.
    f.origin.x = W * double(page) + tabletClipOffset(deviceClass());
    playBackView->setFrame(f);
    avPlayer->play();
    playBackView->setHidden(false);
    // Made visible but fully transparent first, so that the animation can fade it in over the
    // still picture.
    playBackView->setAlpha(0);
    auto shown = playBackView;
    ui::View::animate(0.3, 0.2, ui::AnimationOptionCurveEaseIn, [shown] { shown->setAlpha(1); });
  }
  clearCaches();
  if (auto dots = pcPageControl.lock()) {
    dots->currentPage = int64_t(scroll.contentOffset().x / W);
    dots->update();
  }
  auto start = btnStart.lock();
  if (!start) return;
  // True only on the last page. With no clips, page 0 gives 1 against 0, so the button stays
  // hidden.
  if (page + 1 == int64_t(arrFiles.size())) {
    // Unhidden before the slide starts, because a hidden button would move without being seen.
    start->setHidden(false);
    startButtonWillHide(false, true);
  } else if (!start->isHidden()) {
    startButtonWillHide(true, true);
  }
}

// Slides between two resting places: in a parent 812 high, a 64-point button sits at y = 748 when
// shown and at 812, just out of sight, when hidden.
void TutorialViewController::startButtonWillHide(bool hide, bool animated) {
  auto start = btnStart.lock();
  if (!start || !start->superview()) return;
  const double parentHeight = start->superview()->bounds().height();
  const core::Rect f = start->frame();
  const core::Rect target = core::Rect::make(0, hide ? parentHeight : parentHeight - f.height(), f.width(), f.height());
  if (!animated) {
    start->setFrame(target);
    if (hide) start->setHidden(true);
    return;
  }
  std::weak_ptr<ui::Button> weak = start;
  ui::View::animate(
      kStartSlideSeconds, [start, target] { start->setFrame(target); },
      [weak, hide](bool) {
        // Hidden only after the slide has ended, so the movement remains visible. The weak pointer
        // lets the button go away in the meantime.
        if (auto b = weak.lock(); b && hide) b->setHidden(true);
      });
}

void TutorialViewController::btnStartPressed(ui::Button& sender) {
  EventTracker::tagEvent("Clicked", {{"screen name", "tutorial"},
                                     {"button name", sender.tag() == kStartButtonTag ? "lets start" : "close"}});
  // Playback and observers are stopped before the dismissal begins, so no end or status report
  // restarts the clip while the screen is leaving. A repeated press passes through harmlessly, as
  // the observer token is then 0.
  if (avPlayer) avPlayer->pause();
  if (playBackView) playBackView->setPlayer(nullptr);
  if (avPlayerItem && endObserver_) removeItemObservers(avPlayerItem);
  // The delegate is copied into the callback, which runs after the animation, so the callback
  // doesn't need this screen to be alive. If the delegate is gone, nobody is told.
  auto told = delegate;
  dismissViewController(true, [told] {
    if (auto d = told.lock()) d->dismissTutorialViewController();
  });
}

void TutorialViewController::play() {
  if (avPlayer) avPlayer->play();
}

void TutorialViewController::pause() {
  if (avPlayer) avPlayer->pause();
}

// Empties the whole caches folder, whoever wrote to it, so nothing that must last may be kept
// there. It runs after each swipe that comes to rest, on a memory warning and on destruction. A
// failure on one entry doesn't stop the others from being removed.
void TutorialViewController::clearCaches() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(core::Paths::caches(), error)) {
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

void registerTutorialScenes() {
  std::string main = AppInfo::defaultStoryboardName();
  if (main.empty()) main = "Main";
  // The phone and tablet identifiers build the same class; the differences between devices are
  // worked out at run time from the device class.
  for (const char* id : {TutorialViewController::kIdentifier, TutorialViewController::kPadIdentifier})
    ui::Storyboard::registerViewController(main, id,
                                           [](ui::Storyboard&) { return std::make_shared<TutorialViewController>(); });
}

}  // namespace sonvelle
