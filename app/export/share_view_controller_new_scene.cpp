// The save-and-share screen's scene as code, and the states of its progress panel.
#include "app/export/share_view_controller_new.h"

#include "app/services/app_bundle.h"
#include "platform/ui/application.h"

namespace sonvelle {

namespace {

// The screen's layout is computed from these point sizes. A share row of four buttons and three
// gaps is 4 * 74 + 3 * 10 = 326 points wide, so a wider button or gap has to be checked against
// the narrowest screen.
constexpr double kTopBarHeight = 50;
constexpr double kButtonSide = 74;
constexpr double kButtonGap = 10;
constexpr double kRingSide = 120;

// Falls back to a fixed orange when the bundle has no such colour, so the ring is tinted either
// way.
ui::Color accent() {
  return AppBundle::color("Color_save_progress").value_or(ui::Color(1, 106 / 255.0, 32 / 255.0, 1));
}

std::shared_ptr<ui::Button> plainButton(const std::string& title, const core::Rect& frame) {
  auto b = ui::Button::buttonWithType(ui::ButtonType::Custom);
  b->setFrame(frame);
  b->setTitle(title, ui::ControlStateNormal);
  b->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
  b->titleLabel()->setFont(ui::Font::systemFont(12));
  b->setBackgroundColor(ui::Color(0.2, 0.2, 0.22, 1));
  b->setCornerRadius(12);
  return b;
}

std::shared_ptr<ui::Label> centredLabel(const core::Rect& frame, double size) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setTextColor(ui::Color::whiteColor());
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setFont(ui::Font::systemFont(size));
  return label;
}

}  // namespace

// The handler holds the controller weakly. The controller keeps its buttons through its view tree,
// so a strong capture would be a cycle that keeps both alive. weak_from_this() needs an owning
// shared_ptr, which rules out calling this from the constructor. A tap after the controller is
// gone does nothing.
void ShareViewControllerNew::wireButton(const std::shared_ptr<ui::Button>& button,
                                        std::function<void(ShareViewControllerNew&)> action) {
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  button->addTarget(this, "action", ui::ControlEventTouchUpInside, [weak, action](ui::Control&, const ui::Event*) {
    if (auto self = std::static_pointer_cast<ShareViewControllerNew>(weak.lock())) action(*self);
  });
}

// Creates each outlet from the root view's bounds at this moment; later size changes are followed
// through the autoresizing masks alone. Run it once per view, since shareButtons is appended to
// and the subviews are added without removing earlier ones.
void ShareViewControllerNew::buildScene() {
  auto root = view();
  const double W = root->bounds().width(), H = root->bounds().height();
  root->setBackgroundColor(ui::Color(0.07, 0.07, 0.08, 1));

  viewTopBar = std::make_shared<ui::View>(core::Rect::make(0, 0, W, kTopBarHeight));
  viewTopBar->setAutoresizingMask(ui::FlexibleWidth);
  // The title is inset by 80 on both sides, which centres it and ends it at W - 80, just short of
  // the Done button at W - 78.
  auto title = centredLabel(core::Rect::make(80, 10, W - 160, 30), 17);
  title->setText("Save & Share");
  auto finish = plainButton("Done", core::Rect::make(W - 78, 7, 70, 36));
  finish->setBackgroundColor(ui::Color::clearColor());
  finish->setAutoresizingMask(ui::FlexibleLeftMargin);
  viewTopBar->addSubview(title);
  viewTopBar->addSubview(finish);
  wireButton(finish, [](ShareViewControllerNew& s) { s.btnCancelPressed(); });

  // The blurred backdrop with the secondary buttons.
  viewBlurAndBtnViewContainer = std::make_shared<ui::View>(core::Rect::make(0, kTopBarHeight, W, H - kTopBarHeight));
  viewBlurAndBtnViewContainer->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  viewBlurAndBtnViewContainer->setBackgroundColor(ui::Color(0.12, 0.12, 0.14, 0.9));
  // The 48 taken from the width is two outer margins of 16 and two gaps of 8. With W = 375 each
  // button is 109 wide, at x = 16, 133 and 250, and the last ends at 359, 16 from the edge.
  auto contact = plainButton("Contact us", core::Rect::make(16, 24, (W - 48) / 3, 40));
  btnRate = plainButton("Rate us", core::Rect::make(24 + (W - 48) / 3, 24, (W - 48) / 3, 40));
  btnMoreApps = plainButton("More apps", core::Rect::make(32 + 2 * (W - 48) / 3, 24, (W - 48) / 3, 40));
  for (auto& b : {contact, btnRate, btnMoreApps}) viewBlurAndBtnViewContainer->addSubview(b);
  wireButton(contact, [](ShareViewControllerNew& s) { s.btnContactPressed(); });
  wireButton(btnRate, [](ShareViewControllerNew& s) { s.btnRateUsPressed(); });
  wireButton(btnMoreApps, [](ShareViewControllerNew& s) { s.btnMoreAppsPressed(); });

  // The share buttons: two rows, targets by tag.
  struct Entry {
    const char* title;
    int tag;  // -1: HD save
  };
  const Entry entries[] = {{"Save", kSaveOnly},     {"Save HD", -1}, {"Instagram", kInstagram},
                           {"Facebook", kFacebook}, {"Mail", kMail}, {"Open in", kOpenIn},
                           {"More", kMoreApps}};
  const int perRow = 4;
  const double rowWidth = perRow * kButtonSide + (perRow - 1) * kButtonGap;
  // Two rows and their gap take 158 points and 60 stay free below them. With H = 667 the container
  // starts at 449 and ends at 607.
  shareButtonContainer = std::make_shared<ui::View>(core::Rect::make(
      (W - rowWidth) / 2, H - 2 * kButtonSide - kButtonGap - 60, rowWidth, 2 * kButtonSide + kButtonGap));
  shareButtonContainer->setAutoresizingMask(ui::FlexibleTopMargin | ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  int index = 0;
  for (const auto& entry : entries) {
    // Column and row come from the running index: entry 5 lands in column 1 of row 1, at x = 84, y
    // = 84. The seven entries fill four places, then three.
    const double x = (index % perRow) * (kButtonSide + kButtonGap), y = (index / perRow) * (kButtonSide + kButtonGap);
    auto button = plainButton(entry.title, core::Rect::make(x, y, kButtonSide, kButtonSide));
    button->setTag(entry.tag);
    // -1 is no share target, so it must be caught before the general branch would pass it to
    // btnSharePressed. kMoreApps also has its own handler, the one for more share options, not the
    // "More apps" button's.
    if (entry.tag == -1)
      wireButton(button, [](ShareViewControllerNew& s) { s.btnHDSavePressed(); });
    else if (entry.tag == kMoreApps)
      wireButton(button, [](ShareViewControllerNew& s) { s.btnMoreShareOptionPressed(); });
    else
      wireButton(button, [tag = entry.tag](ShareViewControllerNew& s) { s.btnSharePressed(tag); });
    shareButtonContainer->addSubview(button);
    shareButtons.push_back(button);
    ++index;
  }

  // The progress panel over everything.
  viewSaveProgressContainer = std::make_shared<ui::View>(root->bounds());
  viewSaveProgressContainer->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  viewSaveProgressContainer->setBackgroundColor(ui::Color(0, 0, 0, 0.8));
  viewSaveProgressContainer->setHidden(true);
  // The ring ends exactly at H / 2. Everything below it is placed from ringY + kRingSide, so the
  // status line, the two-line tip and the button keep their distances if the ring is resized.
  const double ringY = H / 2 - kRingSide;
  viewProgressSave =
      std::make_shared<ui::RoundProgressView>(core::Rect::make((W - kRingSide) / 2, ringY, kRingSide, kRingSide));
  viewProgressSave->setLineWidth(6);
  // The result image and the percentage share the ring's frame. The panel's state methods show
  // either the ring with its percentage or the image.
  imgViewSaveProgress = std::make_shared<ui::ImageView>(viewProgressSave->frame());
  imgViewSaveProgress->setContentMode(ui::ContentMode::ScaleAspectFit);
  lblSaveProgress = centredLabel(viewProgressSave->frame(), 24);
  lblSaveProgrssStatus = centredLabel(core::Rect::make(20, ringY + kRingSide + 16, W - 40, 26), 18);
  lblSavingTips = centredLabel(core::Rect::make(30, ringY + kRingSide + 46, W - 60, 40), 13);
  lblSavingTips->setNumberOfLines(2);
  lblSavingTips->setText("Keep the app open while your video is saved.");
  btnSaveCancel = plainButton("Cancel", core::Rect::make((W - 120) / 2, ringY + kRingSide + 100, 120, 40));
  // One button serves two states, and boolSavingVideo is read at the tap, not at wiring time.
  // While a save runs it cancels the export; afterwards, when showPanelResult has titled it "OK",
  // it closes the panel.
  wireButton(btnSaveCancel, [](ShareViewControllerNew& s) {
    if (s.boolSavingVideo) return s.btnCancelExportPressed();
    s.hideSavingPanel();  // a finished save's panel closes
  });
  // The element type is spelled out because the pointers have different types and no common list
  // type could be deduced. The image and percentage follow the ring so that they are drawn above
  // it.
  for (auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
           viewProgressSave, imgViewSaveProgress, lblSaveProgress, lblSaveProgrssStatus, lblSavingTips, btnSaveCancel})
    viewSaveProgressContainer->addSubview(v);

  // Later subviews lie on top. The progress panel comes last, so it covers the top bar and its
  // Done button too.
  for (auto& v : std::initializer_list<std::shared_ptr<ui::View>>{viewBlurAndBtnViewContainer, shareButtonContainer,
                                                                  viewTopBar, viewSaveProgressContainer})
    root->addSubview(v);
}

// Puts back whatever showPanelResult changed, so a new save can start from a finished, failed or
// cancelled panel. Cancel starts disabled at half alpha, and this method does not enable it again.
void ShareViewControllerNew::showSavingPanel() {
  loadViewIfNeeded();  // a save can start before the screen is shown
  panelState_ = PanelState::Saving;
  boolShowSaveView = true;
  lblSaveProgrssStatus->setText("Saving...");
  lblSaveProgress->setText("0%");
  lblSaveProgress->setHidden(false);
  viewProgressSave->setHidden(false);
  // Not animated, so the ring doesn't run backwards from the previous save's value.
  viewProgressSave->setProgress(0, false);
  viewProgressSave->setProgressTintColor(accent());
  viewProgressSave->setTrackColor(accent().withAlpha(0.2));
  imgViewSaveProgress->setHidden(true);
  lblSavingTips->setHidden(false);
  btnSaveCancel->setTitle("Cancel", ui::ControlStateNormal);
  btnSaveCancel->setAlpha(0.5);
  btnSaveCancel->setEnabled(false);
  // The animation captures the view itself, which keeps it alive through the fade without holding
  // the controller.
  auto panel = viewSaveProgressContainer;
  panel->setAlpha(0);
  panel->setHidden(false);
  auto& app = ui::Application::shared();
  // Each begin needs its end, or the application stays deaf to touches. The completion ends it
  // whatever its finished flag says.
  app.beginIgnoringInteractionEvents();
  ui::View::animate(
      kPanelFade, [panel] { panel->setAlpha(1); },
      [](bool) { ui::Application::shared().endIgnoringInteractionEvents(); });
}

// Only the panel and its state change here; a running export is neither cancelled nor waited for.
void ShareViewControllerNew::hideSavingPanel() {
  loadViewIfNeeded();  // a save can start before the screen is shown
  panelState_ = PanelState::Hidden;
  boolShowSaveView = false;
  viewSaveProgressContainer->setHidden(true);
}

// Meant for end states: any state other than Saved and Failed is worded as cancelled and gets the
// cancel image. Alpha is forced to 1 because showSavingPanel starts its fade from 0.
void ShareViewControllerNew::showPanelResult(PanelState state) {
  loadViewIfNeeded();  // a save can start before the screen is shown
  panelState_ = state;
  boolShowSaveView = true;
  viewSaveProgressContainer->setAlpha(1);
  viewSaveProgressContainer->setHidden(false);
  const bool saved = state == PanelState::Saved;
  imgViewSaveProgress->setImage(AppBundle::image(saved ? "sv_save_done" : "sv_save_cancel"));
  imgViewSaveProgress->setHidden(false);
  if (saved)
    lblSaveProgrssStatus->setText("Saved to library");
  else
    lblSaveProgrssStatus->setText(state == PanelState::Failed ? "Saving failed" : "Saving cancelled");
  viewProgressSave->setHidden(true);
  lblSaveProgress->setHidden(true);
  lblSavingTips->setHidden(true);
  // Undoes the disabled, half-transparent look that showSavingPanel gave the button, so that the
  // panel can be closed.
  btnSaveCancel->setTitle("OK", ui::ControlStateNormal);
  btnSaveCancel->setEnabled(true);
  btnSaveCancel->setAlpha(1);
}

}  // namespace sonvelle
