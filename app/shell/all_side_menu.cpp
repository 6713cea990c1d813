/*
 * Builds the side menu in code and answers its taps. loadView creates the tiles and links, ties
 * each to a member handler and keeps weak outlets to them; layoutTiles later gives them frames
 * from the view's width. A handler does its work first, by presenting a screen, opening a page or
 * closing the menu, and then reports the tap through sendClicked, so the tap is counted even when
 * nothing could be opened. registerSideMenuScene makes the menu available to the storyboard by
 * identifier.
 */
#include "app/shell/all_side_menu.h"

#include "app/services/app_bundle.h"
#include "app/services/app_info.h"
#include "app/services/app_storyboard.h"
#include "app/services/event_catalogue.h"
#include "app/services/event_tracker.h"
#include "app/shell/faq_view_controller.h"
#include "app/shell/rateus.h"
#include "app/shell/menu_support.h"
#include "app/shell/tutorial_view_controller.h"
#include "platform/core/log.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"

namespace sonvelle {

namespace {

constexpr double kMargin = 16;
constexpr double kGap = 12;
constexpr double kTop = 96;
constexpr double kInstagramHeight = 86;
constexpr double kTileHeight = 110;
constexpr double kWideTileHeight = 70;
constexpr double kLinkHeight = 36;
const ui::Color kTileColor(1, 1, 1, 0.08);

// Extra arguments go to the tile's constructor. The parent holds the tile from here on, so callers
// can keep just a weak outlet.
template <class T, class... Args>
std::shared_ptr<T> addTile(ui::View& parent, ui::Color background, Args&&... args) {
  auto tile = std::make_shared<T>(std::forward<Args>(args)...);
  tile->setBackgroundColor(background);
  parent.addSubview(tile);
  return tile;
}

std::shared_ptr<AllCustomButton> addLink(ui::View& parent, const std::string& title) {
  auto link = addTile<AllCustomButton>(parent, ui::Color::clearColor());
  link->setTitle(title, ui::ControlStateNormal);
  link->setTitleColor(ui::Color(1, 1, 1, 0.7), ui::ControlStateNormal);
  link->titleLabel()->setFont(ui::Font::systemFont(14));
  return link;
}

}  // namespace

// ---- The scene ----

void AllSideMenu::loadView() {
  const core::Rect screen = ui::Screen::main().bounds();
  auto root = std::make_shared<ui::View>(screen);
  auto blur = std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::Dark, screen);
  // The blur and the tiles' parent follow the root's size through these masks; layoutTiles sets no
  // frame for either.
  blur->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  root->addSubview(blur);
  auto parent = std::make_shared<ui::View>(screen);
  parent->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  root->addSubview(parent);

  auto title = std::make_shared<ui::Label>();
  title->setText("Sonvelle");
  title->setFont(ui::Font::boldSystemFont(28));
  title->setTextColor(ui::Color::whiteColor());
  parent->addSubview(title);

  auto instagram = addTile<AllButtonInstagram>(*parent, ui::Color::rgb255(214, 41, 118));
  auto tutorial = addTile<AllButtonTutorial>(*parent, kTileColor);
  auto apps = addTile<AllButtonApps>(*parent, kTileColor);
  auto review = addTile<AllButtonReview>(*parent, kTileColor);
  // The help tile sits on a card that a press scales.
  auto helpCard = addTile<ui::View>(*parent, kTileColor);
  helpCard->setCornerRadius(6);
  // This button is a child of the card, not of the tiles' parent, so its frame is relative to the
  // card.
  auto help = addTile<AllButtonMRWApp>(*helpCard, ui::Color::clearColor());
  help->configureViewForImage(AppBundle::image("st_faq"), "Help");
  auto contact = addTile<AllButtonContact>(*parent, kTileColor);
  auto privacy = addLink(*parent, "Privacy Policy");
  auto terms = addLink(*parent, "Terms of Use");
  auto cross = addTile<AllCustomButtonWithShadow>(*parent, ui::Color(1, 1, 1, 0.12));
  cross->setImage(AppBundle::image("st_close"), ui::ControlStateNormal);

  // Ties a tap to a member function. The closure copies the handler pointer but holds this as a
  // raw pointer, so the buttons must not send taps after the menu is destroyed.
  auto wire = [this](ui::Button& button, const char* action, void (AllSideMenu::*handler)()) {
    button.addTarget(this, action, ui::ControlEventTouchUpInside,
                     [this, handler](ui::Control&, const ui::Event*) { (this->*handler)(); });
  };
  wire(*instagram, "btnInstagramPressed:", &AllSideMenu::btnInstagramPressed);
  wire(*tutorial, "btnTutorialPressed:", &AllSideMenu::btnTutorialPressed);
  wire(*apps, "btnAllAppsPressed:", &AllSideMenu::btnAllAppsPressed);
  wire(*review, "btnReviewPressed:", &AllSideMenu::btnReviewPressed);
  wire(*help, "btnFAQPressed:", &AllSideMenu::btnFAQPressed);
  wire(*contact, "btnContactPressed:", &AllSideMenu::btnContactPressed);
  wire(*privacy, "btnPrivacyPressed:", &AllSideMenu::btnPrivacyPressed);
  wire(*terms, "btnTermsPressed:", &AllSideMenu::btnTermsPressed);
  wire(*cross, "btnCrossPressed:", &AllSideMenu::btnCrossPressed);

  viewParent = parent;
  visualEffectView = blur;
  lblTitle = title;
  btnInstagram = instagram;
  btnTutorial = tutorial;
  btnAllApps = apps;
  btnReview = review;
  btnFAQ = help;
  btnContact = contact;
  btnPrivacy = privacy;
  btnTerms = terms;
  btnCross = cross;
  // The outlets above are weak, so the tree handed over here is what keeps the views alive after
  // loadView returns.
  setView(root);
}

void AllSideMenu::viewDidLoad() {
  if (auto cross = btnCross.lock()) AllCustomButtonWithShadow::applyShadow(*cross);
}

void AllSideMenu::viewDidLayoutSubviews() {
  // Only a new size lays the tiles out again: the entrance moves them and must not be undone.
  if (view()->bounds().size == laidOutSize_) return;
  // Stored before the layout, so a further pass at the same size returns early.
  laidOutSize_ = view()->bounds().size;
  layoutTiles();
}

// Lays out rows from top to bottom, with y as the top of the next one. At a width of 390, inner is
// 358: the banner spans 96 to 182, the three tiles 194 to 304, the wide tiles 316 to 386 and the
// links 398 to 434. A third is about 111.3 and a half is 173, so the second column of a two-column
// row starts at 201 and ends at 374, one margin from the edge.
void AllSideMenu::layoutTiles() {
  const double width = view()->bounds().width();
  const double inner = width - 2 * kMargin;
  // Takes any kind of weak outlet. A view that is gone is skipped, but y still advances, so its
  // place stays empty and the other rows do not shift.
  auto place = [](const auto& weak, core::Rect frame) {
    if (auto v = weak.lock()) v->setFrame(frame);
  };
  // The 56 leaves room for the 44-point close button and a 12-point gap.
  place(lblTitle, core::Rect::make(kMargin, 40, inner - 56, 40));
  place(btnCross, core::Rect::make(width - kMargin - 44, 38, 44, 44));
  double y = kTop;
  place(btnInstagram, core::Rect::make(kMargin, y, inner, kInstagramHeight));
  // The title is measured against the current inner width, so this has to be repeated whenever the
  // width changes.
  if (auto instagram = btnInstagram.lock()) instagram->setTitleRectSize(instagram->lblTitle->sizeThatFits({inner, 0}));
  y += kInstagramHeight + kGap;
  const double third = (inner - 2 * kGap) / 3;
  place(btnTutorial, core::Rect::make(kMargin, y, third, kTileHeight));
  place(btnAllApps, core::Rect::make(kMargin + third + kGap, y, third, kTileHeight));
  place(btnReview, core::Rect::make(kMargin + 2 * (third + kGap), y, third, kTileHeight));
  y += kTileHeight + kGap;
  const double half = (inner - kGap) / 2;
  if (auto help = btnFAQ.lock()) {
    // The card takes the place in the grid and the button fills it from the card's own origin.
    if (auto* card = help->superview()) card->setFrame(core::Rect::make(kMargin, y, half, kWideTileHeight));
    help->setFrame(core::Rect::make(0, 0, half, kWideTileHeight));
  }
  place(btnContact, core::Rect::make(kMargin + half + kGap, y, half, kWideTileHeight));
  y += kWideTileHeight + kGap;
  place(btnPrivacy, core::Rect::make(kMargin, y, half, kLinkHeight));
  place(btnTerms, core::Rect::make(kMargin + half + kGap, y, half, kLinkHeight));
}

// The order of the calls below is the animation order: the banner and tiles from top to bottom,
// then the links, and the close button last. Views that are gone are left out, so an index does
// not identify a particular button.
std::vector<std::shared_ptr<ui::View>> AllSideMenu::buttonsInAnimationOrder() const {
  std::vector<std::shared_ptr<ui::View>> buttons;
  auto add = [&buttons](std::shared_ptr<ui::View> v) {
    if (v) buttons.push_back(std::move(v));
  };
  add(btnInstagram.lock());
  add(btnTutorial.lock());
  add(btnAllApps.lock());
  add(btnReview.lock());
  add(btnFAQ.lock());
  add(btnContact.lock());
  add(btnPrivacy.lock());
  add(btnTerms.lock());
  add(btnCross.lock());
  return buttons;
}

// Sent on each appearance, not once per menu.
void AllSideMenu::viewDidAppear(bool) { EventTracker::tagEvent(events::kScreen, {{events::kKeyName, kScreenName}}); }

// ---- Actions ----

void AllSideMenu::sendClicked(const std::string& buttonName) {
  EventTracker::tagEvent(events::kClicked,
                         {{events::kKeyScreenName, kScreenName}, {events::kKeyButtonName, buttonName}});
}

void AllSideMenu::btnInstagramPressed() {
  auto& app = ui::Application::shared();
  // The profile is opened only if the system reports that it can handle the URL; otherwise the
  // user gets an alert.
  if (app.canOpenURL(AllButtonInstagram::appProfileURL()))
    app.openURL(AllButtonInstagram::appProfileURL());
  else
    showAlertForShareOption("Instagram is not installed", true);
  sendClicked("instagram");
}

void AllSideMenu::btnTutorialPressed() {
  // With no scene to show, nothing is presented, but the tap is still reported.
  if (auto tutorial = TutorialViewController::fromMainStoryboard("Button")) {
    // Set before presenting, because the style is read then; it keeps the menu visible behind the
    // new screen where that is transparent.
    tutorial->modalPresentationStyle = ui::ModalPresentationStyle::OverCurrentContext;
    presentViewController(tutorial, true);
  }
  sendClicked("tutorial");
}

void AllSideMenu::btnReviewPressed() {
  Rateus::sharedInstance()->openRateUsPage();
  sendClicked("review");
}

void AllSideMenu::btnFAQPressed() {
  if (auto list = AppStoryboard::storyboard(FAQViewController::kStoryboard)
                      ->viewControllerByStoryboardID(FAQViewController::kIdentifier)) {
    list->modalPresentationStyle = ui::ModalPresentationStyle::OverCurrentContext;
    presentViewController(list, true);
  }
  sendClicked("FAQ");
}

void AllSideMenu::btnContactPressed() {
  contactUS();
  sendClicked("contact");
}

void AllSideMenu::btnPrivacyPressed() {
  MenuSupport::openWebPage("privacy.html");
  sendClicked("privacy");
}

void AllSideMenu::btnTermsPressed() {
  MenuSupport::openWebPage("terms.html");
  sendClicked("terms");
}

void AllSideMenu::btnCrossPressed() {
  // The menu can be closed whether it was presented or pushed: a presented one is dismissed,
  // otherwise the navigation controller pops its top screen. With neither, it stays open.
  if (presentingViewController())
    dismissViewController(true);
  else if (auto* navigation = navigationController())
    navigation->popViewController(true);
  sendClicked("close button");
}

bool AllSideMenu::isNetConnnectedWithShowAlert(bool showAlert) {
  return MenuSupport::isNetConnected(showAlert,
                                     "There is no internet connection. Please connect to a network & try again.");
}

void AllSideMenu::showAlertForShareOption(const std::string& message, bool withCancelOption) {
  MenuSupport::showAlertForShareOption(*this, message, withCancelOption);
}

void AllSideMenu::contactUS() { MenuSupport::contactUs(*this, *view(), email); }

void registerSideMenuScene() {
  // An empty name from the app's settings falls back to "Main". This must run before anything asks
  // that storyboard for the menu, and the factory makes a new menu on each call.
  std::string main = AppInfo::defaultStoryboardName();
  if (main.empty()) main = "Main";
  ui::Storyboard::registerViewController(main, AllSideMenu::kIdentifier,
                                         [](ui::Storyboard&) { return std::make_shared<AllSideMenu>(); });
}

}  // namespace sonvelle
