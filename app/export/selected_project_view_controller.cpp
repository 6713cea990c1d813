/*
 * Shows one project over the home screen: opens with a picture flying out of the grid, offers
 * edit, delete, save and share, and flies the picture back on closing. The opener sets the project
 * type before the view loads, and the picture and start rectangle before
 * presentSelectedProject(true). Saving goes through an export manager that reports back to
 * finishSavingWithStatus. A share tapped before a save is remembered, sent through the same save
 * and resumed afterwards, so the flags and the remembered button link the share and save methods.
 * Closing runs through presentSelectedProject(false), whose completion tells the home screen what
 * to do next.
 */
#include "app/export/selected_project_view_controller.h"

#include <cmath>
#include <mutex>

#include "app/export/share_operations.h"
#include "app/export/video_export_manager.h"
#include "app/services/app_bundle.h"
#include "app/services/event_tracker.h"
#include "app/services/project.h"
#include "app/services/project_manager.h"
#include "app/services/snvl_feature_events.h"
#include "app/services/snvl_save_events.h"
#include "app/services/utf16_text.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/core/url.h"
#include "platform/core/user_defaults.h"
#include "platform/media/asset.h"
#include "platform/sys/audio_session.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/font.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/storyboard.h"
#include "wickbase/internet_connection.h"

namespace sonvelle {

namespace {
constexpr double kTopBarHeight = 56;
constexpr double kActionButtonHeight = 64;
constexpr int kTouchToCloseTag = 10;

void logClick(const std::string& button) {
  EventTracker::tagEvent("Clicked", {{"screen name", "project preview"}, {"button name", button}});
}

std::shared_ptr<ui::Button> actionButton(const std::string& title) {
  auto b = ui::Button::buttonWithType(ui::ButtonType::Custom);
  b->setTitle(title, ui::ControlStateNormal);
  b->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
  b->setBackgroundColor(ui::Color(0.17, 0.17, 0.19, 1));
  b->setCornerRadius(10);
  return b;
}

// Each button sits in a container of its own: touch feedback dims the container.
std::shared_ptr<ui::View> contain(const std::shared_ptr<ui::Button>& b, const core::Rect& frame) {
  auto box = std::make_shared<ui::View>(frame);
  b->setFrame(box->bounds());
  box->addSubview(b);
  return box;
}

std::string pathOf(const std::string& url) {
  if (url.rfind("file:", 0) == 0)
    if (auto u = core::URL::fromString(url)) return u->path();
  return url;
}

// Calls to this and to acceptTouches must balance, since they open and close the application-wide
// block on input. A missing partner would leave the whole app, not just this screen, without
// touches.
void ignoreTouches() { ui::Application::shared().beginIgnoringInteractionEvents(); }
void acceptTouches() { ui::Application::shared().endIgnoringInteractionEvents(); }
}  // namespace

// The default set of outside dependencies. The project functions look up the active project at the
// moment of the call, so they follow a later change of project; with none active the name reads as
// empty and a rename is dropped.
SelectedProjectViewController::Services SelectedProjectViewController::platformServices() {
  Services s;
  s.makeExportManager = [] { return VideoExportManager::make(); };
  s.makePlayer = [](const core::Rect& frame) { return std::make_shared<SPVideoPlayer>(frame); };
  s.resumableStatus = [] { return ProjectManager::shared()->getResumableStatusForSelectedProject(); };
  s.projectName = [] {
    auto p = ProjectManager::shared()->activeProject();
    return p ? p->name() : std::string();
  };
  s.setProjectName = [](const std::string& name) {
    if (auto p = ProjectManager::shared()->activeProject()) p->setName(name);
  };
  s.showLimitMessage = [](const std::string& message) {
    wickbase::MRWInternetConnection::sharedInstance().showAlertMessage(message, 4);
  };
  return s;
}

// Built on first use and returned by reference, so replacing a member affects later calls from
// this class. Callers here test a member before calling it, so a replacement may leave one empty.
SelectedProjectViewController::Services& SelectedProjectViewController::services() {
  static Services current = platformServices();
  return current;
}

// The once flag makes repeated calls harmless: the factory is registered a single time for the
// process.
void SelectedProjectViewController::registerScene() {
  static std::once_flag once;
  std::call_once(once, [] {
    ui::Storyboard::registerViewController(
        kStoryboard, kIdentifier, [](ui::Storyboard&) { return std::make_shared<SelectedProjectViewController>(); });
  });
}

// Needs a controller already owned by a shared_ptr, so it cannot be used from the constructor.
std::shared_ptr<SelectedProjectViewController> SelectedProjectViewController::self() {
  return std::static_pointer_cast<SelectedProjectViewController>(shared_from_this());
}

void SelectedProjectViewController::loadView() {
  ui::ViewController::loadView();
  // Must come before wireActions, which looks up the buttons through the members that buildScene
  // fills and skips those it cannot find.
  buildScene();
  wireActions();
}

void SelectedProjectViewController::buildScene() {
  auto root = view();
  root->setBackgroundColor(ui::Color::clearColor());
  const double W = root->bounds().width(), H = root->bounds().height();
  // A 16:9 player across the full width: a view 360 wide gives a height of 202.5.
  const double playerH = W * 9 / 16;

  auto background = std::make_shared<ui::View>(root->bounds());
  background->setBackgroundColor(ui::Color(0.05, 0.05, 0.06, 0.96));
  background->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  auto container = std::make_shared<ui::View>(root->bounds());
  container->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto bar = std::make_shared<ui::View>(core::Rect::make(0, 20, W, kTopBarHeight));
  bar->setAutoresizingMask(ui::FlexibleWidth);
  auto close = actionButton("Close");
  close->setBackgroundColor(ui::Color::clearColor());
  close->setFrame(core::Rect::make(W - 80, 8, 72, 40));
  auto videoTitle = std::make_shared<ui::View>(core::Rect::make(12, 8, W - 100, 40));
  auto field = std::make_shared<ui::TextField>(core::Rect::make(0, 0, W - 140, 40));
  field->font = ui::Font::boldSystemFont(20);
  field->textColor = ui::Color::whiteColor();
  auto pencil = actionButton("✎");
  pencil->setBackgroundColor(ui::Color::clearColor());
  pencil->setFrame(core::Rect::make(0, 5, 30, 30));
  videoTitle->addSubview(field);
  videoTitle->addSubview(pencil);
  auto imageTitle = std::make_shared<ui::View>(videoTitle->frame());
  auto imageLabel = std::make_shared<ui::Label>(imageTitle->bounds());
  imageLabel->setText("Photo Project");
  imageLabel->setTextColor(ui::Color::whiteColor());
  imageTitle->addSubview(imageLabel);
  for (auto& v : std::vector<std::shared_ptr<ui::View>>{close, videoTitle, imageTitle}) bar->addSubview(v);

  const double playerY = 20 + kTopBarHeight + 8;
  auto playerArea = std::make_shared<ui::View>(core::Rect::make(0, playerY, W, playerH));
  playerArea->setBackgroundColor(ui::Color::blackColor());
  // The fallback covers both an empty factory and one that returns null, so the scene gets a
  // player either way.
  auto player = services().makePlayer ? services().makePlayer(playerArea->bounds()) : nullptr;
  if (!player) player = std::make_shared<SPVideoPlayer>(playerArea->bounds());
  player->awakeFromNib();  // the interface file wakes its views: the player's tap to play
  player->setBackgroundColor(ui::Color::blackColor());
  playerArea->addSubview(player);
  auto imageArea = std::make_shared<ui::View>(playerArea->frame());
  auto thumbnail = std::make_shared<ui::ImageView>(imageArea->bounds());
  imageArea->addSubview(thumbnail);

  // The panel starts 16 below the player and takes the rest of the height. At width 360 the player
  // begins at 84, so the panel begins at 84 + 202.5 + 16 = 302.5.
  const double actionsY = playerY + playerH + 16;
  auto actions = std::make_shared<ui::View>(core::Rect::make(0, actionsY, W, H - actionsY));
  auto stack = std::make_shared<ui::View>(core::Rect::make(16, 0, W - 32, kActionButtonHeight));
  // Four equal buttons with three gaps of 8 inside margins of 16. At width 360 this is (360 - 32 -
  // 24) / 4 = 76, so they start at 0, 84, 168 and 252 and end at 328, the width of the stack.
  const double bw = (W - 32 - 3 * 8) / 4;
  auto edit = actionButton("Edit");
  auto remove = actionButton("Delete");
  // No title of its own: the status label and image laid over it carry its text, which
  // presentSelectedProject sets on opening.
  auto save = actionButton("");
  auto saveHD = actionButton("Save HD");
  double x = 0;
  for (auto& b : {edit, remove, save, saveHD}) {
    stack->addSubview(contain(b, core::Rect::make(x, 0, bw, kActionButtonHeight)));
    x += bw + 8;
  }
  // The status image sits left of its two-line text (adjustViews centres it on the text).
  auto status = std::make_shared<ui::Label>(core::Rect::make(28, 0, bw - 30, kActionButtonHeight));
  status->setFont(ui::Font::systemFont(12));
  status->setNumberOfLines(2);
  status->setTextAlignment(ui::TextAlignment::Center);
  status->setTextColor(ui::Color::whiteColor());
  // The label lies on top of the save button, so it must not take the touch itself or taps on the
  // text would miss the button.
  status->setUserInteractionEnabled(false);
  auto statusImage = std::make_shared<ui::ImageView>(core::Rect::make(4, 8, 22, 22));
  statusImage->setUserInteractionEnabled(false);
  auto activity = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Medium);
  save->superview()->addSubview(status);
  save->superview()->addSubview(statusImage);
  save->superview()->addSubview(activity);

  auto shareLabel = std::make_shared<ui::Label>(core::Rect::make(16, kActionButtonHeight + 20, W - 32, 20));
  shareLabel->setText("Share to");
  shareLabel->setTextColor(ui::Color(1, 1, 1, 0.7));
  auto insta = actionButton("Instagram");
  auto fb = actionButton("Facebook");
  auto twitter = actionButton("Twitter");
  auto more = actionButton("More");
  auto shareOn = actionButton("Share on…");
  // Three share buttons with two gaps of 8. At width 360 this is (360 - 32 - 16) / 3 = 104, giving
  // starts of 16, 128 and 240 and a right edge at 344.
  const double sw = (W - 32 - 2 * 8) / 3;
  // The panel's rows are placed by hand: the stack covers 0 to 64, the label 84 to 104, this row
  // 112 to 160, and the wide button 168 to 212. Changing one height means rechecking the rows
  // below it.
  double sy = kActionButtonHeight + 48;
  x = 16;
  for (auto& b : {insta, fb, more}) {
    actions->addSubview(contain(b, core::Rect::make(x, sy, sw, 48)));
    x += sw + 8;
  }
  actions->addSubview(contain(shareOn, core::Rect::make(16, sy + 56, W - 32, 44)));
  // The Twitter target has nothing to hand the movie to: its button stays hidden.
  actions->addSubview(contain(twitter, core::Rect::make(16, sy, sw, 48)));
  // It shares its frame with the Instagram button and was added later, so if shown it would cover
  // that button. Hiding the container hides the button with it.
  twitter->superview()->setHidden(true);
  actions->addSubview(stack);
  actions->addSubview(shareLabel);

  // Added to the root as its last child, so it draws above the container and keeps its own alpha
  // while the container fades. The container fills the root, so rectangles of its direct children
  // can be used for this picture as they are.
  auto flying = std::make_shared<ui::ImageView>(core::Rect::make(0, 0, 10, 10));
  flying->setHidden(true);

  for (auto& v : std::vector<std::shared_ptr<ui::View>>{bar, playerArea, imageArea, actions}) container->addSubview(v);
  root->addSubview(background);
  root->addSubview(container);
  root->addSubview(flying);

  // Methods here reach the views through lock(), so the view tree keeps them alive and not the
  // controller. A method that runs without the scene finds null, hence the checks throughout.
  viewBackground = background;
  viewSelProjContainer = container;
  viewTopBar = bar;
  btnClose = close;
  viewTitleForTypeVideo = videoTitle;
  viewTitleForTypeImage = imageTitle;
  textFieldName = field;
  btnEditTitle = pencil;
  viewPlayerContainer = playerArea;
  videoPlayer = player;
  viewImageContainer = imageArea;
  imgViewSelectedProj = thumbnail;
  viewSelProjActionContainer = actions;
  stackProjectActions = stack;
  btnSPEdit = edit;
  btnSPDelete = remove;
  btnSPSave = save;
  btnSPSaveHD = saveHD;
  lblSaveStatus = status;
  imgSaveSuccess = statusImage;
  saveProgressActivity = activity;
  btnInstagram = insta;
  btnFb = fb;
  btnTwitter = twitter;
  btnMoreShare = more;
  btnShareOn = shareOn;
  imgViewTransition = flying;
}

void SelectedProjectViewController::wireActions() {
  // The handlers hold the controller weakly. The view owns the buttons and the buttons own their
  // handlers, so a strong reference would form a cycle and keep the screen alive after it closes.
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  auto on = [weak](const std::weak_ptr<ui::Button>& button, uint32_t events,
                   void (SelectedProjectViewController::*action)(ui::Button*)) {
    auto b = button.lock();
    if (!b) return;
    b->addTarget(b.get(), "action", events, [weak, action](ui::Control& c, const ui::Event*) {
      if (auto s = std::static_pointer_cast<SelectedProjectViewController>(weak.lock()))
        ((*s).*action)(static_cast<ui::Button*>(&c));
    });
  };
  // Buttons in a group share one handler, which tells them apart by comparing the sender with the
  // members. A new button needs a branch there as well as an entry here.
  for (auto& b : {btnSPEdit, btnSPDelete, btnSPSave, btnSPSaveHD})
    on(b, ui::ControlEventTouchUpInside, &SelectedProjectViewController::btnSPActionPressed);
  for (auto& b : {btnInstagram, btnFb, btnTwitter, btnMoreShare, btnShareOn})
    on(b, ui::ControlEventTouchUpInside, &SelectedProjectViewController::btnSharePressed);
  for (auto& b : {btnSPEdit, btnSPDelete, btnSPSave, btnSPSaveHD, btnInstagram, btnFb, btnMoreShare, btnShareOn}) {
    on(b, ui::ControlEventTouchDown, &SelectedProjectViewController::btnTouchDown);
    on(b, ui::ControlEventTouchUpOutside, &SelectedProjectViewController::btnTouchUpOutSide);
  }
  on(btnClose, ui::ControlEventTouchUpInside, &SelectedProjectViewController::btnCloseSelProjPressed);
  if (auto pencil = btnEditTitle.lock())
    pencil->addTarget(pencil.get(), "rename", ui::ControlEventTouchUpInside, [weak](ui::Control& c, const ui::Event*) {
      if (auto s = std::static_pointer_cast<SelectedProjectViewController>(weak.lock())) s->btnEditTextPressed(&c);
    });
}

void SelectedProjectViewController::viewDidLoad() {
  auto field = textFieldName.lock();
  // Type 1 is handled as a video; other values get the photo title and the still image in place of
  // the player.
  bool video = projectType == 1;
  if (auto v = viewTitleForTypeVideo.lock()) v->setHidden(!video);
  if (auto v = viewTitleForTypeImage.lock()) v->setHidden(video);
  if (video && field) {
    field->delegate = std::static_pointer_cast<ui::TextFieldDelegate>(self());
    // The text must be in the field before the pencil is placed, because its position is measured
    // from that text.
    field->setText(services().projectName ? services().projectName() : "");
    updateEditIconPosition();
  }
  if (auto v = viewPlayerContainer.lock()) v->setHidden(!video);
  if (auto v = viewImageContainer.lock()) v->setHidden(video);
  auto swipe = std::make_shared<ui::SwipeGestureRecognizer>();
  swipe->direction = ui::SwipeDirectionDown;
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  swipe->addTarget([weak](ui::GestureRecognizer& g) {
    if (auto s = std::static_pointer_cast<SelectedProjectViewController>(weak.lock())) s->swipedDown(&g);
  });
  view()->addGestureRecognizer(swipe);
  if (auto player = videoPlayer.lock())
    player->viewCtrlDelegate = std::static_pointer_cast<ViewControllerProtocol>(self());
}

void SelectedProjectViewController::viewWillAppear(bool) {
  // Read at appearance, not at load, so a picture assigned in between is still shown.
  if (auto thumb = imgViewSelectedProj.lock()) thumb->setImage(imgTransition);
  updateEditIconPosition();
}

// Layout can change the field's width, which limits how far right the pencil may sit.
void SelectedProjectViewController::viewDidLayoutSubviews() { updateEditIconPosition(); }

void SelectedProjectViewController::viewDidAppear(bool) {
  EventTracker::tagEvent("Screen", {{"NAME", "project preview"}});
}

void SelectedProjectViewController::adjustViews() {
  if (auto thumb = imgViewSelectedProj.lock()) {
    thumb->layer()->setBorderWidth(2);
    thumb->layer()->setBorderColor(ui::Color::whiteColor());
  }
  auto status = lblSaveStatus.lock();
  auto image = imgSaveSuccess.lock();
  // Only the height is taken from the text. With the frames from buildScene the image centre moves
  // from (15, 19) to (15, 32), and the spinner then takes the same point, so it must be placed
  // after the image.
  if (status && image) image->setCenter({image->center().x, status->center().y});
  if (auto activity = saveProgressActivity.lock(); activity && image) activity->setCenter(image->center());
}

void SelectedProjectViewController::createPlayerSelectedProject() {
  if (auto player = videoPlayer.lock()) player->createPlayer();
}

// Fits the picture inside the player area without changing its proportions. In an area of 360 by
// 202.5, a 1920x800 picture becomes 360x150. A 1080x1920 one would need a height of 640, so the
// height is held at 202.5 and the width becomes about 113.9. A picture with an empty side has no
// ratio to divide by and gets the whole area.
core::Size SelectedProjectViewController::getTargetSizeFor(const ui::Image& image) const {
  auto area = viewPlayerContainer.lock();
  double W = area ? area->bounds().width() : 0, H = area ? area->bounds().height() : 0;
  core::Size s = image.size();
  if (s.width <= 0 || s.height <= 0) return {W, H};
  double h = s.height / s.width * W;
  if (h > H) return {s.width / s.height * H, H};
  return {W, h};
}

std::shared_ptr<TransitioningProperty> SelectedProjectViewController::getToTransitionView() {
  auto p = std::make_shared<TransitioningProperty>();
  p->viewToHidden = viewImageContainer.lock();
  if (auto thumb = imgViewSelectedProj.lock()) p->imgToTransition = thumb->image();
  return p;
}

std::shared_ptr<TransitioningProperty> SelectedProjectViewController::getFromTransitionView() {
  // The same picture and the same view to hide serve both directions of the transition.
  return getToTransitionView();
}

void SelectedProjectViewController::pausePlayer() {
  if (auto player = videoPlayer.lock()) player->pause();
}

// Opens or closes the preview with two animations in a row, a spring move and then a short fade.
// If a required view is missing it returns without running the completion; the player alone is
// optional. On closing it also takes the view and the controller out of their parents.
void SelectedProjectViewController::presentSelectedProject(bool open, std::function<void()> completion) {
  auto background = viewBackground.lock();
  auto container = viewSelProjContainer.lock();
  auto actions = viewSelProjActionContainer.lock();
  auto imageArea = viewImageContainer.lock();
  auto flying = imgViewTransition.lock();
  auto playerArea = viewPlayerContainer.lock();
  auto bar = viewTopBar.lock();
  auto player = videoPlayer.lock();
  if (!background || !container || !actions || !imageArea || !flying || !playerArea || !bar) return;
  // Captured by the completions so the controller survives until the animations end, even if its
  // owner lets go meanwhile.
  auto keep = self();
  pausePlayer();
  // The panel's resting place has to be read before the opening branch moves the panel to the
  // bottom edge, since the animation brings it back here.
  double actionsHome = actions->frame().minY();
  double below = actions->superview() ? actions->superview()->bounds().height() : view()->bounds().height();
  if (open) {
    // An opening starts with nothing saved, so the first share goes through the save options
    // before a movie is handed over.
    boolVideoAlreadySavedToAlbum = false;
    updateEditIconPosition();
    if (auto status = lblSaveStatus.lock()) status->setText("Save to Device");
    if (auto image = imgSaveSuccess.lock()) image->setImage(AppBundle::image("sp_save"));
    if (auto save = btnSPSave.lock(); save && save->superview()) save->superview()->setUserInteractionEnabled(true);
    background->setAlpha(0);
    // The player stays out of sight while the picture flies and is shown under it once the spring
    // ends, so the fade reveals it.
    if (player) player->setHidden(true);
    container->setHidden(false);
    actions->setFrame(
        core::Rect::make(actions->frame().minX(), below, actions->frame().width(), actions->frame().height()));
    imageArea->setFrame(rectFrom);
    flying->setImage(imgTransition);
    flying->setFrame(rectFrom);
    flying->setHidden(false);
    flying->setAlpha(1);
    flying->setCornerRadius(5);
    flying->setClipsToBounds(true);
    // Without a picture the flight still needs an end size, so the player area's own is used.
    core::Size target = imgTransition ? getTargetSizeFor(*imgTransition) : playerArea->bounds().size;
    container->setAlpha(1);
    playerArea->setAlpha(0);
    bar->setAlpha(0);
    core::log("Transition {} => {} {}x{}", rectFrom.width(), playerArea->frame().width(), target.width, target.height);
    core::Point centre = playerArea->center();
    ignoreTouches();
    // The animation block captures locals by reference, so it must run before this function
    // returns. The completion runs later and therefore captures by value.
    ui::View::animateWithSpring(
        kSpringDuration, 0, 1.0, 0, ui::AnimationOptionCurveEaseOut,
        [&] {
          background->setAlpha(1);
          actions->setFrame(core::Rect::make(actions->frame().minX(), actionsHome, actions->frame().width(),
                                             actions->frame().height()));
          // Centres the fitted picture on the player. At width 360 the centre is (180, 185.25), so
          // a size of 113.9 by 202.5 starts at about (123, 84).
          flying->setFrame(
              core::Rect::make(centre.x - target.width / 2, centre.y - target.height / 2, target.width, target.height));
          flying->setCornerRadius(0);
          playerArea->setAlpha(1);
          bar->setAlpha(1);
        },
        [keep, flying, player, completion](bool) {
          // Closes the block opened for the spring; the fade below opens its own, so begin and end
          // stay paired.
          acceptTouches();
          if (player) player->setHidden(false);
          ignoreTouches();
          ui::View::animate(
              kFadeDuration, [flying] { flying->setAlpha(0); },
              [flying](bool) {
                acceptTouches();
                flying->setHidden(true);
              });
          // Runs as soon as the fade has been started, without waiting for it to finish.
          if (completion) completion();
        });
    return;
  }
  // Close.
  auto delegate = spDelegate.lock();
  if (delegate) delegate->actionBeforeFinishTransition();
  // Asked for at closing time, so the picture lands where the cell is now, not where it was on
  // opening. Without a delegate it returns to the starting rectangle.
  core::Rect target = delegate ? delegate->getTransitioningImageRect() : rectFrom;
  flying->setHidden(false);
  flying->setAlpha(1);
  if (player) player->setHidden(true);
  bar->setAlpha(1);
  // Lets go of the export manager along with the screen's session. finishSavingWithStatus checks
  // for null for this reason and then leaves the saved URLs as they were.
  videoExportManager.reset();
  if (player) player->removeCurrentPlayerItemFromPlayer();
  // A one-time request set by Edit: the close runs without the flying picture, and clearing the
  // flag lets a later close fly again.
  if (boolDisableImageTransition) {
    boolDisableImageTransition = false;
    flying->setHidden(true);
  }
  ignoreTouches();
  ui::View::animateWithSpring(
      kSpringDuration, 0, 1.0, 0, ui::AnimationOptionCurveEaseOut,
      [&] {
        background->setAlpha(0);
        imageArea->setFrame(target);
        actions->setFrame(
            core::Rect::make(actions->frame().minX(), below, actions->frame().width(), actions->frame().height()));
        flying->setFrame(target);
        flying->setCornerRadius(5);
        flying->setClipsToBounds(true);
        playerArea->setAlpha(0);
        bar->setAlpha(0);
      },
      [keep, container, flying, completion](bool) {
        acceptTouches();
        container->setAlpha(1);
        flying->setAlpha(1);
        // The caller's step runs after the spring but before the fade and the removal below, so
        // the view is still in the tree at this point.
        if (completion) completion();
        ignoreTouches();
        ui::View::animate(
            kFadeDuration,
            [container, flying] {
              container->setAlpha(0);
              flying->setAlpha(0);
            },
            [keep, container, flying](bool) {
              acceptTouches();
              container->setHidden(true);
              // Ready for another close or open: the fade has left the alpha at 0, and both
              // branches set it back to 1.
              flying->setHidden(false);
              // Removal comes last because the fade needs the view in the tree. The captured
              // pointer keeps the controller alive through both calls, even if the parent held the
              // last other reference.
              keep->view()->removeFromSuperview();
              keep->removeFromParentViewController();
            });
      });
}

// Commits a half-typed name before an action that would leave the field. Does nothing when the
// field is not being edited, so the stored name is not rewritten needlessly.
void SelectedProjectViewController::endNameEditingIfActive() {
  if (auto field = textFieldName.lock(); field && field->isEditing()) stopProjectNameEditing();
}

// Serves Edit, Delete and both save buttons. What they share comes first: the player stops and a
// name being typed is stored before the project is edited, deleted or saved.
void SelectedProjectViewController::btnSPActionPressed(ui::Button* sender) {
  if (sender && sender->superview()) sender->superview()->setAlpha(1);
  pausePlayer();
  endNameEditingIfActive();
  // Forgets an earlier share tap. Otherwise a plain save would end with finishSavingWithStatus
  // sending the movie to that old destination.
  btnSaveFor.reset();
  boolEnableCheckShareOption = false;
  if (sender == btnSPDelete.lock().get()) {
    auto alert = ui::AlertController::alertControllerWithTitle(
        "Delete Project", "Are you sure that you want to delete this project?", ui::AlertControllerStyle::Alert);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The alert outlives this call, so its action holds the controller weakly and does nothing if
    // the screen has gone.
    alert->addAction(ui::AlertAction::make("Delete", ui::AlertActionStyle::Destructive, [weak](ui::AlertAction&) {
      if (auto s = std::static_pointer_cast<SelectedProjectViewController>(weak.lock())) s->deleteProject();
    }));
    alert->addAction(ui::AlertAction::make("Cancel", ui::AlertActionStyle::Cancel));
    presentViewController(alert, true);
    logClick("delete");
  } else if (sender == btnSPEdit.lock().get()) {
    // Status 2 stops the edit: the missing-media alert is shown instead, the editor is not opened
    // and no click is logged.
    if (services().resumableStatus && services().resumableStatus() == 2) {
      showEmptyProjectAlert();
      return;
    }
    // The delegate is told first, and the preview closes after a delay with the flying picture
    // switched off. Because the close is queued, the flag set below is already in place when it
    // runs.
    if (auto d = spDelegate.lock()) d->presentNextControllerProjectNumber(intSelectedProject);
    boolDisableImageTransition = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    core::Queue::main().asyncAfter(kEditCloseDelay, [weak] {
      if (auto s = std::static_pointer_cast<SelectedProjectViewController>(weak.lock()))
        s->presentSelectedProject(false, nullptr);
    });
    logClick("edit");
  } else if (sender == btnSPSave.lock().get() || sender == btnSPSaveHD.lock().get()) {
    // Both buttons open the same options and differ here just in the name that is logged. The
    // quality is read back from the export manager when the save ends.
    presentShareOptions();
    logClick(sender == btnSPSave.lock().get() ? "save to library" : "save in HD");
  }
}

// Closes first and lets the delegate remove the project from the completion, so the grid cell
// still exists while the picture flies back to it. The delegate is captured weakly on its own, so
// the step does not depend on this controller.
void SelectedProjectViewController::deleteProject() {
  std::weak_ptr<SelectedProjectVCProtocol> delegate = spDelegate;
  presentSelectedProject(false, [delegate] {
    SNVLFeatureEvents::fireEventForScreenName("project preview", "project deleted");
    if (auto d = delegate.lock()) d->actionForDeleteProject();
  });
}

void SelectedProjectViewController::showEmptyProjectAlert() {
  auto alert = ui::AlertController::alertControllerWithTitle(
      "Empty Project!", "Media are missing on library of this project.", ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make("Ok", ui::AlertActionStyle::Default));
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  // Goes straight to the deletion, without the confirmation that the Delete button asks for.
  alert->addAction(ui::AlertAction::make("Delete", ui::AlertActionStyle::Default, [weak](ui::AlertAction&) {
    if (auto s = std::static_pointer_cast<SelectedProjectViewController>(weak.lock())) s->deleteProject();
  }));
  presentViewController(alert, true);
}

void SelectedProjectViewController::btnSharePressed(ui::Button* sender) {
  pausePlayer();
  // Marks a share as waiting and remembers its button, so that if the movie has to be saved first,
  // the end of the save can carry on with the same destination.
  boolEnableCheckShareOption = true;
  btnSaveFor = sender ? std::static_pointer_cast<ui::Button>(sender->shared_from_this()) : nullptr;
  if (sender == btnInstagram.lock().get()) logClick("instagram");
  if (sender == btnFb.lock().get()) logClick("facebook");
  if (sender == btnShareOn.lock().get() && sender->superview()) sender->superview()->setAlpha(1);
  shareThrough(sender);
}

// Called twice for a movie that is not saved yet: the tap opens the save options and returns, then
// checkShareOption comes back after the save and reaches the destinations below. A null button
// ends it at once.
void SelectedProjectViewController::shareThrough(ui::Button* target) {
  if (!target) return;
  if (!boolVideoAlreadySavedToAlbum) {
    presentShareOptions();
    return;
  }
  // Makes a completion with its own copy of the destination name, since the share finishes after
  // this function has returned. The events are sent on success and not when the user cancels.
  auto callback = [](const std::string& destination) {
    return [destination](bool shared) {
      if (!shared) return;
      SNVLFeatureEvents::fireEventForScreenName("project preview", "Shared");
      SNVLSaveEvents::fireShareEventForDestination(destination);
    };
  };
  if (target == btnInstagram.lock().get())
    ShareOperations::shared().instagram(0, urlSavedVideoAsset, this, callback("instagram"));
  else if (target == btnFb.lock().get())
    ShareOperations::shared().facebook(0, urlSavedVideoAsset, this, callback("facebook"));
  else if (target == btnMoreShare.lock().get() || target == btnShareOn.lock().get())
    moreShare();
  // Twitter: nothing takes the movie on this platform; its button is hidden.
}

// The sheet gets the exported movie's URL, while Instagram and Facebook get the saved asset's URL.
// The asset opened here serves the duration log and nothing else.
void SelectedProjectViewController::moreShare() {
  auto asset = media::Asset::assetWithPath(pathOf(urlSavedVideoExportSession));
  double seconds = asset ? asset->duration().seconds() : 0;
  // A duration may be infinite or not a number, in which case 0 is logged.
  core::log("Video Duration {:f}", std::isfinite(seconds) ? seconds : 0.0);
  auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<std::string>{urlSavedVideoExportSession});
  if (auto more = btnMoreShare.lock()) {
    sheet->popoverSourceView = view();
    // The button's frame is in its container's coordinates, so the container does the conversion
    // to the root view, where the popover is anchored.
    if (more->superview()) sheet->popoverSourceRect = more->superview()->convertRectToView(more->frame(), view().get());
  }
  presentViewController(sheet, true);
}

void SelectedProjectViewController::btnTouchDown(ui::Button* sender) {
  // Dims the container, not the button, so the status text and image that lie beside the save
  // button dim with it.
  if (sender && sender->superview()) sender->superview()->setAlpha(0.5);
}

void SelectedProjectViewController::btnTouchUpOutSide(ui::Button* sender) {
  if (sender && sender->superview()) sender->superview()->setAlpha(1);
}

// Also used by the swipe, which passes null, so the sender must be checked before its tag is read.
// A name being edited is stored before the close starts.
void SelectedProjectViewController::btnCloseSelProjPressed(ui::Button* sender) {
  if (sender && sender->tag() == kTouchToCloseTag)
    SNVLFeatureEvents::fireEventForScreenName("project preview", "touch to close");
  endNameEditingIfActive();
  std::weak_ptr<SelectedProjectVCProtocol> delegate = spDelegate;
  presentSelectedProject(false, [delegate] {
    if (auto d = delegate.lock()) d->actionAfterFinishTransition();
  });
  logClick("close");
}

void SelectedProjectViewController::swipedDown(const void*) {
  core::log("swiped down");
  // Set when the save options open and cleared when the save reports its end, so a swipe cannot
  // close the preview and drop the export manager in between.
  if (boolDisableSwipeAction) {
    core::log("swiped down => boolDisableSwipeAction");
    return;
  }
  btnCloseSelProjPressed(nullptr);
}

void SelectedProjectViewController::presentShareOptions() {
  boolDisableSwipeAction = true;
  // A new manager for each save, replacing the previous one along with its saved URLs and chosen
  // quality.
  videoExportManager = services().makeExportManager ? services().makeExportManager() : VideoExportManager::make();
  if (!videoExportManager) return;
  auto me = self();
  // The aliasing constructor yields a pointer of the delegate's type that shares ownership with
  // the controller, so no second owner is created.
  videoExportManager->setVeExportDelegate(std::shared_ptr<MRWVideoExporterDelegate>(me, me.get()));
  videoExportManager->presentShareOptionsFor(*this);
}

void SelectedProjectViewController::initSavingProgress() {
  // The player's video composition is off while a save is in progress; finishSavingWithStatus or
  // shouldResetVideoPlayer turns it back on.
  if (auto player = videoPlayer.lock()) player->enableVideoComposition(false);
}

void SelectedProjectViewController::shouldResetVideoPlayer() {
  if (auto player = videoPlayer.lock()) player->enableVideoComposition(true);
}

// Ends a save whatever its result: swiping is allowed again, the URLs are copied from the manager
// and the player's composition is restored. Status 3 alone counts as saved; other values stop
// before the events, the counter and the waiting share.
void SelectedProjectViewController::finishSavingWithStatus(int status) {
  boolVideoAlreadySavedToAlbum = false;
  boolDisableSwipeAction = false;
  if (videoExportManager) {
    urlSavedVideoAsset = videoExportManager->getSavedVideoAssetURL();
    urlSavedVideoExportSession = videoExportManager->getSavedVideoExportSessionURL();
  }
  std::weak_ptr<SPVideoPlayer> player = videoPlayer;
  // Queued so the player is restored after the current call has unwound; the weak pointer covers a
  // player that has gone by then.
  core::Queue::main().async([player] {
    if (auto p = player.lock()) p->enableVideoComposition(true);
  });
  if (status != 3) return;
  SNVLSaveEvents::fireSavedEvent();
  if (videoExportManager && videoExportManager->getSelectedSavingQuality() == 2)
    SNVLFeatureEvents::fireEventForScreenName("project preview", "saved in HD");
  // Must be true before the waiting share runs, or shareThrough would open the save options again
  // instead of sharing.
  boolVideoAlreadySavedToAlbum = true;
  auto& defaults = core::UserDefaults::standard();
  defaults.setInteger("total save", defaults.integerForKey("total save") + 1);
  if (boolEnableCheckShareOption) {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    core::Queue::main().asyncAfter(kPendingShareDelay, [weak] {
      if (auto s = std::static_pointer_cast<SelectedProjectViewController>(weak.lock())) s->checkShareOption();
    });
  }
}

void SelectedProjectViewController::checkShareOption() {
  // Cleared first so one tap leads to one share; a later save does not repeat it unless a share
  // button is tapped again.
  boolEnableCheckShareOption = false;
  shareThrough(btnSaveFor.get());
}

// Starting the movie counts as leaving the name field, so the typed name is stored.
void SelectedProjectViewController::playerWillPlay() { endNameEditingIfActive(); }

void SelectedProjectViewController::renameTapped(const void*) {
  if (auto pencil = btnEditTitle.lock()) pencil->setHidden(true);
  if (auto field = textFieldName.lock()) field->becomeFirstResponder();
}

void SelectedProjectViewController::textFieldDidBeginEditing(ui::TextField&) {
  // Repeated here because a tap directly on the text starts editing without going through
  // renameTapped.
  if (auto pencil = btnEditTitle.lock()) pencil->setHidden(true);
  logClick("title");
}

bool SelectedProjectViewController::textFieldShouldReturn(ui::TextField&) {
  SNVLFeatureEvents::fireEventForScreenName("project preview", "project renamed");
  // The Return key stores the name through the same path as the buttons, so the pencil comes back
  // as well.
  stopProjectNameEditing();
  return true;
}

bool SelectedProjectViewController::shouldChangeCharactersInRange(ui::TextField& field, size_t location, size_t length,
                                                                  const std::string& replacement) {
  const std::string& text = field.text();
  // Location and length are byte positions in the stored string. Subtracting, instead of adding
  // the two, keeps a huge length from wrapping round. In "My trip", 7 bytes, location 3 allows a
  // length up to 4, so 5 is refused.
  if (location > text.size() || length > text.size() - location) return false;
  // The length after the edit: old text plus new text minus the part replaced. Changing "trip" to
  // "film" in "My trip" gives 7 + 4 - 4 = 7. A result equal to the limit is accepted.
  size_t newLength =
      utf16Length(text) + utf16Length(replacement) - utf16Length(std::string_view(text).substr(location, length));
  if (newLength > kNameLimit) {
    if (services().showLimitMessage) services().showLimitMessage("Text input limit exceeded.");
    return false;
  }
  return true;
}

// The common end of editing: gives up the keyboard focus, shows the pencil, stores the text as it
// stands, even if empty, and moves the pencil to the new end of the text.
void SelectedProjectViewController::stopProjectNameEditing() {
  auto field = textFieldName.lock();
  if (field) field->resignFirstResponder();
  if (auto pencil = btnEditTitle.lock()) pencil->setHidden(false);
  if (field && services().setProjectName) services().setProjectName(field->text());
  updateEditIconPosition();
}

void SelectedProjectViewController::updateEditIconPosition() {
  auto field = textFieldName.lock();
  auto pencil = btnEditTitle.lock();
  if (!field || !pencil) return;
  double w = ui::measureText(field->text(), ui::TextStyle{field->font}).width;
  // The pencil's left edge sits 5 after the text but no further than the field's right edge. With
  // a field 220 wide at 0 and a pencil 30 wide, a text of 80 puts the centre at 85 + 15 = 100, and
  // a text of 300 stops at 220 + 15 = 235.
  double x = std::min(w + 5, field->frame().width()) + field->frame().minX() + pencil->frame().width() / 2;
  pencil->setCenter({x, pencil->center().y});
  core::log("TEXT FIELD {} => {:f}", field->text(), field->font.pointSize());
}

}  // namespace sonvelle
