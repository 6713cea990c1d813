/*
 * Drives the side menu, the navigation drawer, the menu buttons, the icon launch screen and the
 * section header through the `ShellTest` fixture. The tests show a screen in a window, send
 * control events or call its methods, move the clock with `advance` and let pending work run with
 * `idle`. They then compare frames, animations and what `opener`, `mail` and `analytics` have
 * recorded. Model values such as `frame` and `center` change at once, while `presentation...`
 * values follow the clock, so many checks depend on which of the two is read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app/shell/all_side_menu.h"
#include "app/shell/animated_launch_screen_vc.h"
#include "app/shell/faq_view_controller.h"
#include "app/shell/navigation_drawer.h"
#include "app/shell/rateus.h"
#include "app/shell/section_header.h"
#include "app/shell/shell_test_fixture.h"
#include "app/shell/tutorial_view_controller.h"
#include "platform/ui/alert.h"
#include "platform/ui/animation.h"
#include "platform/ui/layer.h"

namespace sonvelle {
namespace {

// The animations of one property running on a layer, oldest first.
std::vector<std::shared_ptr<ui::Animation>> animationsOf(const ui::Layer& layer, const std::string& keyPath) {
  // A layer stores its animations by key, while the tests ask by property, so the `keyPath` is
  // compared for each key.
  std::vector<std::shared_ptr<ui::Animation>> found;
  for (const auto& key : layer.animationKeys())
    if (auto anim = layer.animationForKey(key); anim && anim->keyPath == keyPath) found.push_back(anim);
  return found;
}

class Menus : public testing::ShellTest {
protected:
  // A bare controller in a window, for tests that present a menu or an alert over it or hang a
  // drawer in its view.
  std::shared_ptr<ui::ViewController> showHost() {
    auto host = std::make_shared<ui::ViewController>();
    makeWindow(host);
    idle();
    return host;
  }
  // Builds a new menu from its storyboard as the window's root, without the router and its
  // transition. The check is an EXPECT because gtest's ASSERT macros work only in functions
  // returning void. The final layout puts the buttons in place before a test touches them.
  std::shared_ptr<AllSideMenu> showMenu() {
    auto menu = std::dynamic_pointer_cast<AllSideMenu>(
        AppStoryboard::storyboard(std::nullopt)->viewControllerByStoryboardID(AllSideMenu::kIdentifier));
    EXPECT_TRUE(menu);
    makeWindow(menu);
    idle();
    menu->view()->layoutIfNeeded();
    return menu;
  }
  // Gives nullopt when no click was recorded. Tests that dereference the result therefore rely on
  // a click having been reported.
  std::optional<EventAttributes> lastClicked() const {
    auto* event = findEvent("Clicked");
    return event ? event->parameters : std::nullopt;
  }
  // Null both when nothing is presented and when the presented controller is not an alert.
  std::shared_ptr<ui::AlertController> alertOn(ui::ViewController& vc) {
    return std::dynamic_pointer_cast<ui::AlertController>(vc.presentedViewController());
  }
};

// Follows one menu from presentation to dismissal through the router. The same animator reports
// 0.5 s while the menu comes in and 0.7 s once the cross has been tapped.
TEST_F(Menus, SideMenuButtonsRiseInPairsAndTheMenuFadesOut) {
  auto host = showHost();
  auto router = std::make_shared<AllSideMenuRouter>();
  router->routingViewController(*host, nullptr);
  auto menu = std::dynamic_pointer_cast<AllSideMenu>(host->presentedViewController());
  ASSERT_TRUE(menu);
  EXPECT_DOUBLE_EQ(router->presentingAnimator()->transitionDuration(nullptr), 0.5);

  // Read after presenting. The 1e-9 tolerance below holds because the clock moves with `advance`
  // and not with real time.
  const double start = core::Clock::current().now();
  auto buttons = menu->buttonsInAnimationOrder();
  ASSERT_EQ(buttons.size(), 9u);
  // The first button rises alone and the others in pairs, 0.02 s apart: button i waits 0.02 * ((i
  // + 1) / 2) in whole-number division. Button 8 gives 9 / 2 = 4, so 0.08 s.
  const double delays[] = {0, 0.02, 0.02, 0.04, 0.04, 0.06, 0.06, 0.08, 0.08};
  for (size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE(i);
    auto rising = animationsOf(*buttons[i]->layer(), "position");
    ASSERT_EQ(rising.size(), 1u);
    EXPECT_NEAR(rising[0]->beginTime - start, delays[i], 1e-9);
    EXPECT_DOUBLE_EQ(rising[0]->duration, 0.3);
    // Each starts 50 points below where it comes to rest.
    EXPECT_NEAR(buttons[i]->layer()->presentationPosition().y, buttons[i]->center().y + 50, 1e-6);
  }
  // Long enough for the last button, which comes to rest at 0.08 + 0.3 = 0.38 s, and for the 0.5 s
  // transition.
  advance(0.6);
  idle();
  EXPECT_NEAR(buttons[8]->layer()->presentationPosition().y, buttons[8]->center().y, 1e-6);
  EXPECT_EQ(eventCount("Screen"), 1u);
  EXPECT_EQ(findEvent("Screen")->parameters->at("NAME"), "menu");
  // Writes a picture for looking at when the variable is set; no check depends on it.
  if (const char* out = std::getenv("SONVELLE_SNAPSHOT_DIR")) window->writePNG(std::string(out) + "/side-menu.png");

  // Must be read before the tap, which moves the button's model position at once.
  const double restY = buttons[0]->center().y;
  menu->btnCross.lock()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  EXPECT_DOUBLE_EQ(router->presentingAnimator()->transitionDuration(nullptr), 0.7);
  // `center` is the model value, so the full 50 points show without the clock having moved.
  EXPECT_DOUBLE_EQ(buttons[0]->center().y, restY + 50);  // sinking
  // Half of the 0.7 s fade, so the opacity has to lie strictly between its ends and the menu must
  // still be presented.
  advance(0.35);
  const double opacity = menu->view()->layer()->presentationOpacity();
  EXPECT_GT(opacity, 0.0);
  EXPECT_LT(opacity, 1.0);
  EXPECT_EQ(host->presentedViewController(), menu);
  // Brings the total to 0.75 s, just past the fade, after which the host must have let go of the
  // menu.
  advance(0.4);
  idle();
  EXPECT_FALSE(host->presentedViewController());
  EXPECT_EQ(*lastClicked(), (EventAttributes{{"screen_name", "menu"}, {"button_name", "close_button"}}));
}

// Taps the menu's buttons one after the other, then checks what was opened or presented and which
// name was reported to analytics.
TEST_F(Menus, SideMenuButtonsActThenReport) {
  writeSettings(R"({"web_site_url": "https://sonvelle.test", "store_web_url": "https://store.test",
                    "store_id": "42", "support_mail": "help@sonvelle.test"})");
  // The schemes the fake opener accepts. With "instagram" among them the app link is used.
  opener->schemes = std::set<std::string>{"https", "instagram"};
  using Pick = std::function<std::shared_ptr<ui::Button>(AllSideMenu&)>;
  // One button with the addresses its tap should open, in order. `pick` finds the button on the
  // menu it is given, as each case shows a new one.
  struct Case {
    const char* button;  // the reported name; "" reports nothing
    Pick pick;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"instagram", [](AllSideMenu& m) { return m.btnInstagram.lock(); }, {"instagram://user?username=sonvelle"}},
      {"review",
       [](AllSideMenu& m) { return m.btnReview.lock(); },
       {"https://store.test/app/id42?action=write-review"}},
      {"privacy", [](AllSideMenu& m) { return m.btnPrivacy.lock(); }, {"https://sonvelle.test/privacy.html"}},
      {"terms", [](AllSideMenu& m) { return m.btnTerms.lock(); }, {"https://sonvelle.test/terms.html"}},
      {"", [](AllSideMenu& m) { return m.btnAllApps.lock(); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    auto menu = showMenu();
    // Cleared after the menu is shown and before the tap, so that neither an earlier case nor the
    // showing itself can satisfy the checks.
    opener->opened.clear();
    analytics->events.clear();
    c.pick(*menu)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(opener->opened, c.opened);
    if (*c.button)
      EXPECT_EQ(lastClicked()->at("button_name"), c.button);
    else
      EXPECT_EQ(eventCount("Clicked"), 0u);
  }

  // Screens open over the menu.
  auto menu = showMenu();
  menu->btnFAQ.lock()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  // The new screen is looked up after pending work has run.
  idle();
  EXPECT_TRUE(std::dynamic_pointer_cast<FAQViewController>(menu->presentedViewController()));
  EXPECT_EQ(lastClicked()->at("button_name"), "FAQ");
  // A new menu again, since the previous one still presents the FAQ screen.
  menu = showMenu();
  menu->btnTutorial.lock()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  idle();
  auto tutorial = std::dynamic_pointer_cast<TutorialViewController>(menu->presentedViewController());
  ASSERT_TRUE(tutorial);
  EXPECT_EQ(tutorial->strSource, "Button");
  // With this style the menu stays visible behind the tutorial.
  EXPECT_EQ(tutorial->modalPresentationStyle, ui::ModalPresentationStyle::OverCurrentContext);

  // Contact sends the support mail; without mail, and without the service's app, an alert.
  menu = showMenu();
  menu->btnContact.lock()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  ASSERT_EQ(mail->composed.size(), 1u);
  EXPECT_EQ(mail->composed[0].subject, "Support for Sonvelle");
  // `at(0)` throws if there is no attachment, which fails the test instead of reading past the
  // end.
  EXPECT_EQ(mail->composed[0].attachments.at(0).fileName, "spec.jpg");
  EXPECT_EQ(lastClicked()->at("button_name"), "contact");
  // Taking "instagram" out of the accepted schemes makes the same button take its alert path.
  opener->schemes = std::set<std::string>{"https"};
  opener->opened.clear();
  menu->btnInstagram.lock()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  idle();
  auto alert = alertOn(*menu);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "Instagram is not installed");
  EXPECT_TRUE(opener->opened.empty());
  // The click is reported even though nothing was opened. The last name checked was "contact", so
  // this one must come from the new tap.
  EXPECT_EQ(lastClicked()->at("button_name"), "instagram");
}

// Checks the two button layouts, icon above title and icon beside title, and then which view
// shrinks under a press.
TEST_F(Menus, MenuButtonsPlaceIconAndTitleAndShrinkWhilePressed) {
  auto reviewButton = std::make_shared<AllButtonReview>();
  auto& review = *reviewButton;
  review.setFrame(core::Rect::make(0, 0, 100, 110));
  review.layoutIfNeeded();
  const core::Size reviewTitle = review.lblTitle->sizeThatFits({});
  EXPECT_EQ(review.lblTitle->text(), "Review");
  EXPECT_TRUE(review.imgIcon->image());
  // Icon and title are stacked without a gap and centred as one block. With a title 15 high the
  // icon's top would be (110 - 47 - 15) / 2 = 24. Across, the 47 wide icon sits at (100 - 47) / 2
  // = 26.5.
  const double iconY = (110 - 47 - reviewTitle.height) / 2;
  EXPECT_EQ(review.imgIcon->frame(), core::Rect::make(26.5, iconY, 47, 47));
  EXPECT_EQ(review.lblTitle->frame(),
            core::Rect::make((100 - reviewTitle.width) / 2, iconY + 47, reviewTitle.width, reviewTitle.height));
  EXPECT_DOUBLE_EQ(review.layer()->shadowOpacity(), 0.07);
  EXPECT_EQ(review.layer()->shadowOffset(), (core::Size{0, 3}));
  EXPECT_DOUBLE_EQ(review.cornerRadius(), 6);

  // Two lines, the handle bold and the rest regular, 5 points apart; a set title size rules.
  auto instagramButton = std::make_shared<AllButtonInstagram>();
  auto& instagram = *instagramButton;
  EXPECT_EQ(instagram.lblTitle->text(), "@sonvelle\nBe featured #Sonvelle");
  const core::Size twoLines = instagram.lblTitle->sizeThatFits({});
  ui::TextStyle bold = instagram.lblTitle->textStyle();
  // The second line differs from the first in its font alone, so the label's style is copied and
  // just the font replaced.
  ui::TextStyle regular = bold;
  regular.font = ui::Font::systemFont(12);
  EXPECT_NEAR(twoLines.height,
              ui::measureText("@sonvelle", bold).height + 5 + ui::measureText("Be featured #Sonvelle", regular).height,
              1e-6);
  instagram.setFrame(core::Rect::make(0, 0, 300, 86));
  // The set size replaces the measured one, which makes the frames below independent of font
  // metrics.
  instagram.setTitleRectSize({150, 40});
  instagram.layoutIfNeeded();
  // Side by side, icon and title take 47 + 150 = 197 of the 300 points, which leaves 51.5 on the
  // left; the title follows at 51.5 + 47 = 98.5. Vertically (86 - 47) / 2 = 19.5.
  EXPECT_EQ(instagram.imgIcon->frame(), core::Rect::make(51.5, 19.5, 47, 47));
  // The title's width comes from the set size, but its height is the icon's 47, not the 40 asked
  // for.
  EXPECT_EQ(instagram.lblTitle->frame(), core::Rect::make(98.5, 19.5, 150, 47));

  // A press shrinks the button, or for the app tile the card it sits on.
  review.sendActionsForControlEvents(ui::ControlEventTouchDown);
  EXPECT_EQ(review.transform(), core::AffineTransform::makeScale(0.9, 0.9));
  // A cancelled touch has to undo the shrinking too, or the button would stay small.
  review.sendActionsForControlEvents(ui::ControlEventTouchCancel);
  EXPECT_TRUE(review.transform().isIdentity());
  auto card = std::make_shared<ui::View>();
  auto app = std::make_shared<AllButtonMRWApp>();
  card->addSubview(app);
  app->sendActionsForControlEvents(ui::ControlEventTouchDown);
  EXPECT_EQ(card->transform(), core::AffineTransform::makeScale(0.9, 0.9));
  // The tile must not scale as well, or it would shrink twice, to 0.81 of its size.
  EXPECT_TRUE(app->transform().isIdentity());
}

// Walks one drawer through opening, choosing rows, the links in the bottom bar and removal. The
// steps build on each other: later checks rely on the drawer state and the cleared `opened` list
// left by earlier ones.
TEST_F(Menus, DrawerSlidesInAndRunsTheChosenRow) {
  writeSettings(R"({"web_site_url": "https://sonvelle.test", "store_web_url": "https://store.test",
                    "store_id": "42", "support_mail": "help@sonvelle.test"})");
  auto host = showHost();
  auto presenter = NavigationDrawerPresenter::initWithPresenter(host);
  auto drawer = presenter->drawerView;
  ASSERT_TRUE(drawer);
  EXPECT_TRUE(drawer->isHidden());
  EXPECT_EQ(drawer->superview(), host->view().get());
  // A row is 50 points high on a screen 320 wide and grows with the width: 375 * 50 / 320 =
  // 58.59375.
  EXPECT_DOUBLE_EQ(drawer->itemHeight, 375 * 50 / 320.0);
  auto table = drawer->tableView.lock();
  EXPECT_DOUBLE_EQ(table->contentInset().top, 64);
  // Row rectangles are in content coordinates, so the scroll offset is subtracted to get the
  // visible place, right below the 64 point inset.
  EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 0}).origin.y - table->contentOffset().y, 64);
  ASSERT_EQ(table->numberOfRowsInSection(0), 4);
  EXPECT_TRUE(std::dynamic_pointer_cast<FooterView>(table->tableFooterView()));
  auto panel = drawer->drawerView.lock();
  auto dimming = drawer->drawerViewBackground.lock();
  // Kept for the checks below, where a closed panel sits at exactly minus its own width.
  const double width = panel->frame().width();

  presenter->drawerActive(true, true);
  EXPECT_FALSE(drawer->isHidden());
  // A layer's position is its centre, so -width / 2 puts the panel's right edge on the screen's
  // left edge.
  EXPECT_DOUBLE_EQ(panel->layer()->presentationPosition().x, -width / 2);  // starts off screen
  advance(0.31);
  EXPECT_DOUBLE_EQ(panel->frame().origin.x, 0);
  EXPECT_DOUBLE_EQ(dimming->alpha(), 0.5);
  if (const char* out = std::getenv("SONVELLE_SNAPSHOT_DIR")) window->writePNG(std::string(out) + "/drawer.png");
  // Lays the rows out first, so that there is a cell to ask for.
  table->layoutIfNeeded();
  // The braces give section, then row, whereas `forRow` takes the row first: `{0, 2}` and
  // `forRow(2, 0)` name the same row.
  auto cell = std::dynamic_pointer_cast<NavigationDrawerItemCell>(table->cellForRowAtIndexPath({0, 2}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->lblTitle.lock()->text(), "Rate Us");
  EXPECT_EQ(cell->lblTitle.lock()->textColor(), ui::Color::rgb255(125, 125, 125));

  // A row greys for half a second, closes the drawer and runs its action.
  drawer->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(2, 0));
  // Checked before the clock moves: the action does not wait for the drawer to close.
  EXPECT_EQ(opener->opened, std::vector<std::string>{"https://store.test/app/id42?action=write-review"});
  EXPECT_EQ(cell->contentView()->backgroundColor(), NavigationDrawerItemCell::kPressedColor);
  advance(0.31);
  idle();
  EXPECT_DOUBLE_EQ(panel->frame().origin.x, -width);
  // Once the panel has slid out, the whole drawer is also moved left by the screen's width of 375.
  EXPECT_DOUBLE_EQ(drawer->frame().origin.x, -375);
  // 0.31 + 0.2 = 0.51 s since the row was chosen, just past the half second of grey.
  advance(0.2);
  EXPECT_EQ(cell->contentView()->backgroundColor(), ui::Color::clearColor());

  // A row without an action only closes the drawer; "Contact Us" writes the mail.
  presenter->drawerActive(true, false);
  opener->opened.clear();
  drawer->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(1, 0));
  EXPECT_TRUE(opener->opened.empty());
  EXPECT_DOUBLE_EQ(panel->frame().origin.x, -width);
  // The previous row has already closed the drawer, yet the mail is still composed: the action
  // does not depend on the drawer being open.
  drawer->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(3, 0));
  ASSERT_EQ(mail->composed.size(), 1u);
  EXPECT_EQ(mail->composed[0].toRecipients, std::vector<std::string>{"help@sonvelle.test"});

  // The bottom bar's links are spread over the bar, which scrolls over their full width.
  drawer->layoutIfNeeded();
  auto bar = drawer->scrollView.lock();
  ASSERT_EQ(bar->buttons.size(), 2u);
  const double w0 = bar->buttons[0]->frame().width(), w1 = bar->buttons[1]->frame().width();
  // The scrolled width is the sum of the button widths, without the gaps.
  EXPECT_DOUBLE_EQ(bar->contentSize().width, w0 + w1);
  // Two buttons leave three equal gaps. In a bar of 270 with buttons of 80 and 70 the gap would be
  // 120 / 3 = 40, and the buttons would start at 40 and at 2 * 40 + 80 = 160.
  const double gap = (bar->bounds().width() - w0 - w1) / 3;
  EXPECT_DOUBLE_EQ(bar->buttons[0]->frame().origin.x, gap);
  EXPECT_DOUBLE_EQ(bar->buttons[1]->frame().origin.x, 2 * gap + w0);
  EXPECT_EQ(bar->buttons[0]->underline->backgroundColor(), ui::Color::rgb255(250, 87, 34));
  presenter->drawerActive(true, false);
  bar->buttons[0]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  // The list was last cleared before row 1 was chosen, so this also shows that neither that row
  // nor the mail opened an address.
  EXPECT_EQ(opener->opened, std::vector<std::string>{"https://sonvelle.test/terms.html"});
  advance(0.31);
  EXPECT_DOUBLE_EQ(panel->frame().origin.x, -width);

  // The presenter takes its drawer with it.
  presenter.reset();
  EXPECT_FALSE(drawer->superview());
}

// The footer tries the app's link first, then the web address from the settings, and shows an
// alert when neither serves. At the end the panel stands at 0 if the drawer is still open, or at
// -270, its full width to the left, if it was closed.
TEST_F(Menus, DrawerFooterOpensTheProfileWhereItCan) {
  struct Case {
    std::set<std::string> schemes;
    const char* profileSetting;
    std::vector<std::string> opened;
    bool alert;
  };
  const Case cases[] = {
      {{"https", "instagram"}, "", {"instagram://user?username=sonvelle"}, false},
      {{"https"}, "https://photos.test/sonvelle", {"https://photos.test/sonvelle"}, false},
      {{"https"}, "", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profileSetting);
    // The JSON is joined by hand, so a case's address must not contain quotes or backslashes.
    writeSettings(std::string(R"({"photo_profile_url": ")") + c.profileSetting + "\"}");
    opener->schemes = c.schemes;
    opener->opened.clear();
    // A new host for each case, so that an alert left from one cannot be found in the next.
    auto host = showHost();
    auto presenter = NavigationDrawerPresenter::initWithPresenter(host);
    presenter->drawerActive(true, false);
    presenter->drawerView->footerTapped();
    idle();
    EXPECT_EQ(opener->opened, c.opened);
    auto alert = alertOn(*host);
    // The conversion is written out because a `shared_ptr` turns into a bool only explicitly, and
    // EXPECT_EQ would not do it.
    EXPECT_EQ(bool(alert), c.alert);
    if (alert) EXPECT_EQ(alert->message(), "Instagram is not installed");
    // Opening closes the drawer; the alert leaves it open.
    EXPECT_EQ(presenter->drawerView->drawerView.lock()->frame().origin.x, c.alert ? 0 : -270);
  }
}

TEST_F(Menus, DrawerOnATabletTakesFortyPercentOfTheScreen) {
  // Set before the host and drawer are made, since both take their measures from the device.
  ui::Device::current().setProfile(ui::DeviceProfile::pad());
  auto host = showHost();
  auto presenter = NavigationDrawerPresenter::initWithPresenter(host);
  // On the tablet the row height is a fixed 60 and does not follow the width as on the phone.
  EXPECT_DOUBLE_EQ(presenter->drawerView->itemHeight, 60);
  presenter->drawerActive(true, false);
  presenter->drawerView->layoutIfNeeded();
  // The screen is 1024 wide here, so the panel takes 409.6 points.
  EXPECT_DOUBLE_EQ(presenter->drawerView->drawerView.lock()->frame().width(), 1024 * 0.4);
}

// Checks the launch icon's endless pulse, the timer that restarts it and the closing fade, by
// stepping the clock to moments just before and just after each change.
TEST_F(Menus, IconLaunchScreenPulsesFlipsAndFades) {
  auto screen = std::dynamic_pointer_cast<AnimatedLaunchScreenVC>(
      AppStoryboard::storyboard(AnimatedLaunchScreenVC::kStoryboard)
          ->viewControllerByStoryboardID(AnimatedLaunchScreenVC::kIdentifier));
  ASSERT_TRUE(screen);
  makeWindow(screen);
  auto icon = screen->imgViewIcon.lock();
  ASSERT_TRUE(icon);
  EXPECT_TRUE(icon->image());
  // Together with the 0.06 s step below this brackets the start of the pulse: nothing yet at 0.05
  // s, running at 0.11 s.
  advance(0.05);
  if (const char* out = std::getenv("SONVELLE_SNAPSHOT_DIR")) window->writePNG(std::string(out) + "/icon-launch.png");
  EXPECT_TRUE(animationsOf(*icon->layer(), "transform").empty());
  advance(0.06);
  auto pulses = animationsOf(*icon->layer(), "transform");
  ASSERT_EQ(pulses.size(), 1u);
  EXPECT_TRUE(pulses[0]->autoreverses);
  EXPECT_TRUE(std::isinf(pulses[0]->repeatCount));
  EXPECT_EQ(pulses[0]->timingFunction, ui::TimingFunction::EaseOut);
  const double began = pulses[0]->beginTime;
  // Moves the clock to `t` seconds after the pulse began and reads the horizontal scale shown
  // then. The clock goes forward only, so calls need rising values of `t`.
  auto scaleAt = [&](double t) {
    advance(began + t - core::Clock::current().now());
    return icon->layer()->presentationTransform().a;
  };
  // Growing takes 0.5 s and shrinking back another 0.5 s, so 1.5 s is the second peak.
  EXPECT_NEAR(scaleAt(0.5), 1.2, 1e-6);  // grown
  EXPECT_NEAR(scaleAt(1.0), 1.0, 1e-6);  // and back
  EXPECT_NEAR(scaleAt(1.5), 1.2, 1e-6);  // again

  // The flip timer restarts the pulse every 2 s, and only while it is on.
  screen->enableAnimation(true);
  // The timer's period counts from here, not from the start of the pulse.
  const double enabled = core::Clock::current().now();
  advance(2.0);
  pulses = animationsOf(*icon->layer(), "transform");
  // Still a single animation: the restart replaces the running pulse and does not add a second
  // one.
  ASSERT_EQ(pulses.size(), 1u);
  EXPECT_NEAR(pulses[0]->beginTime, enabled + 2.0, 1e-9);
  screen->enableAnimation(false);
  // Room for two more periods. The unchanged begin time shows that the timer is off while the
  // pulse itself goes on.
  advance(4.0);
  EXPECT_NEAR(animationsOf(*icon->layer(), "transform")[0]->beginTime, enabled + 2.0, 1e-9);
  // Unlike switching the timer off, this also takes the running pulse away from the icon.
  screen->stopAllAnimations();
  EXPECT_TRUE(animationsOf(*icon->layer(), "transform").empty());

  bool dismissed = false;
  screen->dismissVC([&] { dismissed = true; });
  // 0.25 s is partway through the fade and 0.51 s is past its end; the callback may come only
  // after the end.
  advance(0.25);
  EXPECT_GT(screen->view()->layer()->presentationOpacity(), 0.0);
  EXPECT_FALSE(dismissed);
  advance(0.26);
  idle();
  EXPECT_TRUE(dismissed);
  EXPECT_DOUBLE_EQ(screen->view()->alpha(), 0);
}

TEST_F(Menus, HomeFadesOutAHeldIconLaunchScreen) {
  auto home = std::make_shared<AllProjectViewController>();
  makeWindow(std::make_shared<ui::NavigationController>(home));
  idle();
  home->removeFalseLaunchScreenWithAnimation();  // holds none: nothing happens
  auto launch = std::make_shared<AnimatedLaunchScreenVC>();
  // The launch screen is tied to home in three ways: as child controller, as subview and through
  // the held pointer. The removal has to undo all three, and the last checks look at one each.
  home->addChildViewController(launch);
  home->view()->addSubview(launch->view());
  home->animatedLaunchScreenVC = launch;
  home->removeFalseLaunchScreenWithAnimation();
  // At 0.2 s the view is fading but still attached; by 0.31 s it must be gone.
  advance(0.2);
  EXPECT_EQ(launch->view()->superview(), home->view().get());
  EXPECT_LT(launch->view()->layer()->presentationOpacity(), 1.0);
  advance(0.11);
  idle();
  EXPECT_FALSE(launch->view()->superview());
  EXPECT_FALSE(launch->parentViewController());
  EXPECT_FALSE(home->animatedLaunchScreenVC);
}

// The label keeps a left margin of 10 and its fitted size, and is centred vertically: a label 16
// high in the 40 high header would start at (40 - 16) / 2 = 12.
TEST_F(Menus, SectionHeaderCentresItsFittedLabel) {
  auto views = ui::Nib::instantiate(SectionHeader::kNibName);
  ASSERT_EQ(views.size(), 1u);
  auto header = std::dynamic_pointer_cast<SectionHeader>(views[0]);
  ASSERT_TRUE(header);
  auto label = header->labelHeader.lock();
  label->setText("My Projects");
  header->setFrame(core::Rect::make(0, 0, 320, 40));
  header->layoutIfNeeded();
  const core::Size fitted = label->sizeThatFits({});
  EXPECT_EQ(label->frame(), core::Rect::make(10, (40 - fitted.height) / 2, fitted.width, fitted.height));
}

}  // namespace
}  // namespace sonvelle
