// The editor's scene as code: the views, outlets and frames an interface file would hold.
#include <mutex>

#include "app/editor/view_controller.h"
#include "app/editor/text_button.h"
#include "app/editor/audio_editing_view_controller.h"
#include "app/services/app_info.h"
#include "platform/ui/storyboard.h"

namespace sonvelle {

namespace {
// Heights in points. The top bar and the player area together put the action panel at y = 350
// until the player's height constraint changes.
constexpr double kTopBarHeight = 50;
constexpr double kPlayerHeight = 300;
constexpr double kSeekTimeHeight = 28;
constexpr double kReelHeight = 56;
constexpr double kToolsHeight = 56;
constexpr double kPlayheadX = 60;  // the playhead's centre: the clip's start sits under it

// Takes channels from 0 to 255 and scales them to 0 to 1, so 255 becomes 1 and 51 becomes 0.2; the
// colour is opaque.
ui::Color rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }

}  // namespace

void ViewController::registerScene() {
  // Registration happens once per process, so calling this again before each opening of the editor
  // does no harm.
  static std::once_flag once;
  std::call_once(once, [] {
    // The factory makes a new editor for each request, so no state is carried over from an earlier
    // one.
    ui::Storyboard::registerViewController(kStoryboard, kIdentifier,
                                           [](ui::Storyboard&) { return std::make_shared<ViewController>(); });
    AudioEditingViewController::registerScene(kStoryboard);
    registerTutorialReference();
  });
}

// The tutorial's scenes are the shell's, registered in the app's main storyboard. The editor's
// storyboard refers to them by identifier, as a storyboard reference would, so the editor needs
// no link to the shell; without the shell the lookup answers null.
void ViewController::registerTutorialReference() {
  for (const char* identifier : {"TutorialViewController", "TutorialViewController_iPad"}) {
    ui::Storyboard::registerViewController(
        kStoryboard, identifier, [identifier](ui::Storyboard&) -> std::shared_ptr<ui::ViewController> {
          std::string main = AppInfo::defaultStoryboardName();
          // An empty name in the app's settings falls back to "Main".
          if (main.empty()) main = "Main";
          // If the main storyboard were the editor's own, the lookup below would find this same
          // factory and call itself without end.
          if (main == kStoryboard || !ui::Storyboard::exists(main)) return nullptr;
          auto storyboard = ui::Storyboard::storyboardWithName(main);
          return storyboard ? storyboard->instantiateViewControllerWithIdentifier(identifier) : nullptr;
        });
  }
}

// Sizes come from the root view's bounds at the time of the call; masks and constraints take over
// when they change. Views are created from the outside in, and the order in which siblings are
// added decides which lies on top. The buttons are connected last, when they exist.
void ViewController::buildScene() {
  auto root = view();
  const double W = root->bounds().size.width, H = root->bounds().size.height;
  root->setBackgroundColor(rgb(18, 18, 20));

  viewTopBar = std::make_shared<ui::View>(core::Rect::make(0, 0, W, kTopBarHeight));
  viewTopBar->setAutoresizingMask(ui::FlexibleWidth);
  btnNewVideo = textButton("New", core::Rect::make(8, 5, 60, 40));
  // Half of the 40 point width is taken from the middle to centre the button; Save is placed 68
  // points from the right, which leaves a margin of 8.
  btnTutorial = textButton("?", core::Rect::make(W / 2 - 20, 5, 40, 40));
  btnSave = textButton("Save", core::Rect::make(W - 68, 5, 60, 40));
  for (auto& b : {btnNewVideo, btnTutorial, btnSave}) viewTopBar->addSubview(b);

  viewMainVPlayerArea = std::make_shared<ui::View>(core::Rect::make(0, kTopBarHeight, W, kPlayerHeight));
  viewMainVPlayerArea->setBackgroundColor(ui::Color::blackColor());
  // Uses bounds rather than frame because a child's position counts from its parent's corner: the
  // area's own y of 50 would otherwise be applied twice.
  viewVPlayerContents = std::make_shared<ui::View>(viewMainVPlayerArea->bounds());
  videoPlayer = std::make_shared<PlayerView>(viewVPlayerContents->bounds());
  videoPlayer->setBackgroundColor(ui::Color::blackColor());
  btnPlayVideo = ui::Button::buttonWithType(ui::ButtonType::Custom);
  btnPlayVideo->setFrame(core::Rect::make(W / 2 - 30, kPlayerHeight / 2 - 30, 60, 60));
  btnFullScreen = textButton("[ ]", core::Rect::make(10, kPlayerHeight - 5 - 30, 30, 30));
  // The video goes in first so that the play and full screen buttons lie above it and receive the
  // touches.
  viewVPlayerContents->addSubview(videoPlayer);
  viewVPlayerContents->addSubview(btnPlayVideo);
  viewVPlayerContents->addSubview(btnFullScreen);
  viewMainVPlayerArea->addSubview(viewVPlayerContents);
  // The contents follow the area's size: a notch phone makes it square after loading.
  pinEdges(viewVPlayerContents, viewMainVPlayerArea);
  videoPlayer->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  // Flexible margins on four sides keep the play button in the middle when the player area changes
  // size.
  btnPlayVideo->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                                    ui::FlexibleBottomMargin);
  // Flexible top and right margins hold the full screen button in the lower left corner.
  btnFullScreen->setAutoresizingMask(ui::FlexibleTopMargin | ui::FlexibleRightMargin);
  // A constraint without a second view sets a plain height of 300. It is kept in a member so that
  // the height can be changed later through its constant, and the action panel below follows.
  constantPlayerHeight = ui::LayoutConstraint::constraintWithItem(
      viewMainVPlayerArea, ui::LayoutAttribute::Height, std::shared_ptr<ui::View>(),
      ui::LayoutAttribute::NotAnAttribute, 1, kPlayerHeight);
  constantPlayerHeight->setActive(true);

  // Sized like the whole screen and hidden until it is needed.
  viewFullScreenVPlayerArea = std::make_shared<ui::View>(root->bounds());
  viewFullScreenVPlayerArea->setBackgroundColor(ui::Color::blackColor());
  viewFullScreenVPlayerArea->setHidden(true);

  const double panelY = kTopBarHeight + kPlayerHeight;
  viewActionPanel = std::make_shared<ui::View>(core::Rect::make(0, panelY, W, H - panelY));
  viewActionPanel->setBackgroundColor(rgb(28, 28, 32));

  viewSeekTime = std::make_shared<ui::View>(core::Rect::make(0, 0, W, kSeekTimeHeight));
  // 80 wide starting at 20, so the centred text stands right above the playhead at 60.
  lblSeekTime = std::make_shared<ui::Label>(core::Rect::make(kPlayheadX - 40, 4, 80, 20));
  lblSeekTime->setText("00:00");
  lblSeekTime->setTextColor(ui::Color::whiteColor());
  lblSeekTime->setTextAlignment(ui::TextAlignment::Center);
  lblSeekTime->setFont(ui::Font::systemFont(13));
  viewSeekTime->addSubview(lblSeekTime);

  viewThumbneilContainer = std::make_shared<ui::View>(core::Rect::make(0, kSeekTimeHeight, W, kReelHeight));
  viewThumbneilContainer->setTag(111);
  viewScrollThumbneil = std::make_shared<ui::ScrollView>(viewThumbneilContainer->bounds());
  // scrollViewDidScroll tells the two scroll views apart by their tags, 1 here and 2 for the track
  // rows, so these values must stay as they are.
  viewScrollThumbneil->setTag(1);
  viewScrollThumbneil->showsHorizontalScrollIndicator = false;
  // The width of 25 is a placeholder; adjustFrameLength sets the real one from the video's length.
  viewVideoThumbneil = std::make_shared<ui::View>(core::Rect::make(kPlayheadX, 6, 25, kReelHeight - 12));
  viewVideoThumbneil->setBackgroundColor(ui::Color::blackColor());
  viewVideoThumbneil->setCornerRadius(5);
  viewVideoThumbneil->setClipsToBounds(true);
  viewScrollThumbneil->addSubview(viewVideoThumbneil);
  viewThumbneilContainer->addSubview(viewScrollThumbneil);
  // Two points wide starting at 59, so the centre is exactly 60. getVideoThumbnailLeftInset reads
  // that centre, so moving this line moves the start of the strip as well.
  viewVideoThumbneilProgress = std::make_shared<ui::View>(core::Rect::make(kPlayheadX - 1, 0, 2, kReelHeight));
  viewVideoThumbneilProgress->setBackgroundColor(ui::Color::whiteColor());
  // The line lies over the scroll view, so it lets touches through for dragging the reel.
  viewVideoThumbneilProgress->setUserInteractionEnabled(false);
  viewThumbneilContainer->addSubview(viewVideoThumbneilProgress);
  // The same x as the short line above, so both form one playhead from the reel down through the
  // rows. updateTimeLabels and checkRecording take their x from this bar's centre.
  viewProgressBar = std::make_shared<ui::View>(core::Rect::make(kPlayheadX - 1, kSeekTimeHeight, 2, H - panelY));
  viewProgressBar->setUserInteractionEnabled(false);

  viewVEditToolContainer = std::make_shared<VEditToolContainer>(core::Rect::make(0, 0, 44, 44), nullptr);
  viewVEditToolContainer->awakeFromNib();
  imgViewVideoEdit = std::make_shared<ui::ImageView>(core::Rect::make(0, 0, 44, 44));
  // The image is added before the tool container, which has the same position and size and so lies
  // on top of it.
  viewThumbneilContainer->addSubview(imgViewVideoEdit);
  viewThumbneilContainer->addSubview(viewVEditToolContainer);

  // Positions are relative to the panel. On a screen 844 high the panel is 494, the tools start at
  // 438 and the rows fill the 354 points from 84 down to them.
  const double toolsY = H - panelY - kToolsHeight;
  const double audioY = kSeekTimeHeight + kReelHeight;
  viewScrollAudioEditing = std::make_shared<ui::ScrollView>(core::Rect::make(0, audioY, W, toolsY - audioY));
  viewScrollAudioEditing->setTag(2);
  viewScrollAudioEditing->showsHorizontalScrollIndicator = false;
  auto addMusicArea = std::make_shared<ui::View>(core::Rect::make(kPlayheadX, 10, 240, 50));
  addMusicArea->setTag(987);
  addMusicArea->setBackgroundColor(rgb(44, 44, 52));
  addMusicArea->setCornerRadius(6);
  auto emptyArea = std::make_shared<ui::View>(core::Rect::make(0, 0, W, 0));
  emptyArea->setTag(100);
  viewScrollAudioEditing->addSubview(emptyArea);
  viewScrollAudioEditing->addSubview(addMusicArea);

  viewEditMusicContainer = std::make_shared<ui::View>(core::Rect::make(0, toolsY, W, kToolsHeight));
  viewAddMusicGradient = std::make_shared<ui::View>(core::Rect::make(0, 0, W, 8));
  btnAddMusic = textButton("+ Music", core::Rect::make(12, 8, 100, 40));
  btnAddMusicLarge = textButton("", addMusicArea->frame());
  btnEditVideo = textButton("Trim", core::Rect::make(W - 210, 8, 64, 40));
  btnFilters = textButton("Filters", core::Rect::make(W - 142, 8, 64, 40));
  btnAIEffects = textButton("AI", core::Rect::make(W - 74, 8, 64, 40));
  // Placed over the upper right corner of the AI button, which reaches from W - 74 to W - 10, and
  // added after it so that the dot is not covered.
  aiEffectIndicator = std::make_shared<ui::View>(core::Rect::make(W - 22, 12, 8, 8));
  aiEffectIndicator->setBackgroundColor(rgb(255, 106, 32));
  aiEffectIndicator->setHidden(true);
  for (auto& v : std::initializer_list<std::shared_ptr<ui::View>>{viewAddMusicGradient, btnAddMusic, btnEditVideo,
                                                                  btnFilters, btnAIEffects, aiEffectIndicator})
    viewEditMusicContainer->addSubview(v);

  // The progress bar is added last so that it is drawn over the reel and the rows.
  for (auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
           viewSeekTime, viewThumbneilContainer, viewScrollAudioEditing, viewEditMusicContainer, viewProgressBar})
    viewActionPanel->addSubview(v);
  // The panel's height changes with the player area's: the rows take the difference.
  viewScrollAudioEditing->setAutoresizingMask(ui::FlexibleHeight);
  // A flexible top margin keeps the tool bar at the bottom of the panel when the panel's height
  // changes.
  viewEditMusicContainer->setAutoresizingMask(ui::FlexibleTopMargin);
  viewProgressBar->setAutoresizingMask(ui::FlexibleHeight);

  // Voice recording: the count-down overlay over everything and the stop button beside the bar.
  viewCountDown = std::make_shared<ui::View>(root->bounds());
  viewCountDown->setBackgroundColor(ui::Color(0, 0, 0, 0.4));
  viewCountDown->setHidden(true);
  imgCountDown = std::make_shared<ui::ImageView>(core::Rect::make(W / 2 - 60, H / 2 - 60, 120, 120));
  imgCountDown->setContentMode(ui::ContentMode::ScaleAspectFit);
  viewCountDown->addSubview(imgCountDown);
  // Its y of 0 is provisional: checkRecording moves the button to the row being recorded and shows
  // it.
  btnRecordPause = textButton("Stop", core::Rect::make(kPlayheadX + 20, 0, 60, 40));
  btnRecordPause->setBackgroundColor(ui::Color::redColor());
  btnRecordPause->setCornerRadius(8);
  btnRecordPause->setHidden(true);
  // Leads to the same method as the end of the count-down, which stops the recording because one
  // is running by then.
  btnRecordPause->addTarget(this, "btnRecordingPressed:", ui::ControlEventTouchUpInside,
                            [this](ui::Control& sender, const ui::Event*) { btnRecordingPressed(&sender); });
  viewActionPanel->addSubview(btnRecordPause);

  viewProgress = std::make_shared<ui::View>(root->bounds());
  viewProgress->setHidden(true);
  viewOnBoardContainer = std::make_shared<ui::View>(root->bounds());
  viewOnBoardContainer->setHidden(true);
  viewOnBoard1 = std::make_shared<ui::View>(root->bounds());
  viewOnBoard2 = std::make_shared<ui::View>(root->bounds());
  viewOnBoard3 = std::make_shared<ui::View>(root->bounds());
  imgViewOnBoard = std::make_shared<ui::ImageView>(root->bounds());
  // The hint image is added after the three pages and therefore lies above them.
  for (auto& v : {viewOnBoard1, viewOnBoard2, viewOnBoard3}) viewOnBoardContainer->addSubview(v);
  viewOnBoardContainer->addSubview(imgViewOnBoard);
  viewOnBoardContainer->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  buildOnBoardHints();

  // The order here is the stacking order: the full screen area covers the editor, the progress
  // view covers that, and the count-down lies on top of everything.
  for (auto& v : std::initializer_list<std::shared_ptr<ui::View>>{viewMainVPlayerArea, viewActionPanel, viewTopBar,
                                                                  viewFullScreenVPlayerArea, viewProgress,
                                                                  viewOnBoardContainer, viewCountDown})
    root->addSubview(v);
  // The panel fills the column under the player area, whatever height that area takes.
  using A = ui::LayoutAttribute;
  auto equal = [](const std::shared_ptr<ui::View>& a, A attr, const std::shared_ptr<ui::View>& b, A battr) {
    return ui::LayoutConstraint::constraintWithItem(a, attr, b, battr, 1, 0);
  };
  // The panel is placed by the constraints below. Left on, its initial frame would be turned into
  // constraints as well and the two sets could contradict each other.
  viewActionPanel->translatesAutoresizingMaskIntoConstraints = false;
  // The top follows the player area and the bottom stays at the screen's edge, so a player area
  // 390 high instead of 300 makes the panel 90 shorter.
  ui::LayoutConstraint::activateConstraints({equal(viewActionPanel, A::Top, viewMainVPlayerArea, A::Bottom),
                                             equal(viewActionPanel, A::Bottom, root, A::Bottom),
                                             equal(viewActionPanel, A::Left, root, A::Left),
                                             equal(viewActionPanel, A::Right, root, A::Right)});
  connectButtons();
}

// The interface file's actions: each button sends its operation with itself as the sender.
void ViewController::connectButtons() {
  using Action = void (ViewController::*)(const void*);
  // The buttons belong to the editor's views, so a strong pointer in their handlers would make the
  // editor keep itself alive. This needs an editor already held by a shared_ptr, since otherwise
  // the weak pointer is empty and presses do nothing.
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  // Stores the operation as a pointer to a member function, so one handler serves each button in
  // the list below; the name is passed to addTarget with it.
  auto connect = [this, weak](const std::shared_ptr<ui::Button>& button, const char* name, Action action) {
    button->addTarget(this, name, ui::ControlEventTouchUpInside, [weak, action](ui::Control& sender, const ui::Event*) {
      // The object is locked for the length of the call, so it stays alive even if the operation
      // closes the editor.
      if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) (s.get()->*action)(&sender);
    });
  };
  connect(btnNewVideo, "btnNewVideoPressed:", &ViewController::btnNewVideoPressed);
  connect(btnTutorial, "btnShowTutorialPressed:", &ViewController::btnShowTutorialPressed);
  connect(btnSave, "btnShareVideoPressed:", &ViewController::btnShareVideoPressed);
  connect(btnPlayVideo, "btnPlayVideoPressed:", &ViewController::btnPlayVideoPressed);
  connect(btnFullScreen, "btnFullScreenPressed:", &ViewController::btnFullScreenPressed);
  connect(btnEditVideo, "btnEditVideoPressed:", &ViewController::btnEditVideoPressed);
  connect(btnFilters, "buttonFiltersPressed:", &ViewController::buttonFiltersPressed);
  connect(btnAIEffects, "buttonAIEffectsPressed:", &ViewController::buttonAIEffectsPressed);
}

}  // namespace sonvelle
