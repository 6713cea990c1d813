/*
 * Drives the settings page as built by its storyboard scene, on a virtual clock and with mail and
 * link opening replaced by recorders. A test prepares the device profile or settings file first,
 * shows the page, and then calls table callbacks or button handlers directly instead of simulating
 * touches. Results are read back from the views, the stored theme type or the recorders. Timed
 * behaviour is checked by moving the clock, so nothing really waits.
 */
#include <gtest/gtest.h>

#include "app/services/snvl_theme_manager.h"
#include "app/shell/settings_view_controller.h"
#include "app/shell/shell_test_fixture.h"
#include "platform/net/image_decoder.h"
#include "platform/ui/alert.h"

namespace sonvelle {
namespace {

class Settings : public testing::ShellTest {
protected:
  // Goes through the storyboard registry, so it also checks which class is registered there: the
  // cast gives null for the placeholder page. The window is made before layout, because the page
  // needs a host to be laid out in.
  std::shared_ptr<SettingsViewController> show() {
    auto screen = std::dynamic_pointer_cast<SettingsViewController>(
        AppStoryboard::storyboard("Settings")->viewControllerByStoryboardID("SettingsViewController"));
    EXPECT_TRUE(screen);
    makeWindow(screen);
    idle();
    // Forces the layout pass now, so that assertions read final frames.
    screen->view()->layoutIfNeeded();
    return screen;
  }
  static double rowHeight(SettingsViewController& s, int section, int row) {
    auto table = s.settingsTableView.lock();
    // The dereference relies on the page giving an explicit height for the row asked about. forRow
    // takes the row first and the section second.
    return *s.heightForRowAtIndexPath(*table, ui::IndexPath::forRow(row, section));
  }
};

TEST_F(Settings, TableLayoutWithThemeSupportOff) {
  struct Case {
    ui::DeviceProfile device;
    double titleBand, header, footer, row;
  };
  for (const auto& c :
       {Case{ui::DeviceProfile::phone(), 80, 30, 30, 50}, Case{ui::DeviceProfile::pad(), 100, 40, 40, 60}}) {
    SCOPED_TRACE(c.device.name);
    // Set before show(), since the page's sizes depend on the device profile in force when it is
    // built and queried.
    ui::Device::current().setProfile(c.device);
    auto s = show();
    auto table = s->settingsTableView.lock();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->numberOfSections(), 4);
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    EXPECT_EQ(table->numberOfRowsInSection(2), 2);
    EXPECT_EQ(table->numberOfRowsInSection(3), 3);
    // The large title band is the header of section 0, the section without rows.
    EXPECT_EQ(*s->heightForHeaderInSection(*table, 0), c.titleBand);
    EXPECT_EQ(*s->heightForHeaderInSection(*table, 1), c.header);  // the empty band stays
    EXPECT_EQ(*s->heightForFooterInSection(*table, 1), 0);
    EXPECT_EQ(*s->heightForFooterInSection(*table, 3), c.footer);
    EXPECT_EQ(rowHeight(*s, 1, 0), 0);  // the appearance row
    EXPECT_EQ(rowHeight(*s, 2, 1), c.row);
    EXPECT_FALSE(s->viewForFooterInSection(*table, 2));
    // Row 1 of section 2, not the reverse. Asking the table rather than the controller also proves
    // that the two are connected.
    auto cell = std::dynamic_pointer_cast<SettingsRowCell>(table->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 2)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->lblText.lock()->text(), "Can not use My Music in this app");
    EXPECT_TRUE(cell->imgView.lock()->image());
  }
}

// The limit is exclusive. On a phone an offset of 38 still hides the bar title and 38.5 shows it;
// scrolling back to 10 hides it again, so the state follows the offset in both directions.
TEST_F(Settings, TopBarTitleShowsPastTheLargeTitle) {
  for (auto [device, threshold] :
       {std::pair{ui::DeviceProfile::phone(), 38.0}, std::pair{ui::DeviceProfile::pad(), 48.0}}) {
    ui::Device::current().setProfile(device);
    auto s = show();
    auto table = s->settingsTableView.lock();
    auto bar = s->lblTopBarTitle.lock();
    EXPECT_TRUE(bar->isHidden());
    table->setContentOffset({0, threshold});
    EXPECT_TRUE(bar->isHidden());
    table->setContentOffset({0, threshold + 0.5});
    EXPECT_FALSE(bar->isHidden());
    table->setContentOffset({0, 10});
    EXPECT_TRUE(bar->isHidden());
  }
}

TEST_F(Settings, ShortOverflowGetsTwentyPointsOfScroll) {
  // The frame is 500 high. Content of 510 overflows by 10, less than 20, and becomes 520; 525
  // already overflows by enough and stays; 470 fits and stays.
  for (auto [extra, expected] : {std::pair{10.0, 520.0}, std::pair{25.0, 525.0}, std::pair{-30.0, 470.0}}) {
    ui::TableView table(core::Rect::make(0, 0, 375, 500));
    table.setContentSize({375, 500 + extra});
    SettingsViewController::adjustContentSizeFrom(table);
    EXPECT_EQ(table.contentSize().height, expected) << extra;
  }
}

TEST_F(Settings, AppearanceTilesPostOnceAndStoreTheType) {
  auto s = show();
  auto table = s->settingsTableView.lock();
  // The cast is unchecked, so this depends on row 0 of section 1 being the appearance cell.
  auto cell = std::static_pointer_cast<ThemeSupportCell>(s->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(0, 1)));
  EXPECT_EQ(cell->ttSelected, cell->ttDefault.lock());
  int posts = 0;
  // The handler writes to a local by reference, so it must be removed before the test returns.
  // Removing it ahead of the second press also limits the count to one press.
  auto token = core::NotificationCenter::defaultCenter().addObserver(kThemeChangeNotification, nullptr,
                                                                     [&](const core::Notification&) { ++posts; });
  // The handler receives only the button, so the tile's own button has to be passed for the right
  // type to be chosen.
  cell->btnThemeTypePressed(*cell->ttDark.lock()->ttBtn);
  core::NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(SNVLThemeManager::getSelectedThemeType(), SNVLThemeTypeDark);
  EXPECT_TRUE(cell->ttDark.lock()->boolToolIsSelected);
  EXPECT_FALSE(cell->ttDefault.lock()->boolToolIsSelected);
  cell->btnThemeTypePressed(*cell->ttLight.lock()->ttBtn);
  EXPECT_EQ(SNVLThemeManager::getSelectedThemeType(), SNVLThemeTypeLight);
}

TEST_F(Settings, SupportMailCarriesTheSpecificationImage) {
  // Written before the page exists, so that the recipient is in place whenever the page reads it.
  writeSettings(R"({"support_mail": "help@sonvelle.test"})");
  auto s = show();
  auto table = s->settingsTableView.lock();
  s->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(0, 2));
  ASSERT_EQ(mail->composed.size(), 1u);
  const auto& m = mail->composed[0];
  EXPECT_EQ(m.toRecipients, std::vector<std::string>{"help@sonvelle.test"});
  EXPECT_EQ(m.subject, "Support for Sonvelle");
  EXPECT_EQ(m.body, "<p><br></p><p><br></p><p><br></p>");
  EXPECT_TRUE(m.bodyIsHTML);
  ASSERT_EQ(m.attachments.size(), 1u);
  EXPECT_EQ(m.attachments[0].fileName, "spec.jpg");
  EXPECT_EQ(m.attachments[0].mimeType, "image/jpeg");
  // Decoding the bytes proves that the attachment really is an image; the name and MIME type alone
  // would pass with any content.
  auto decoded = net::decodeImage(core::Data(m.attachments[0].data.begin(), m.attachments[0].data.end()));
  ASSERT_TRUE(decoded);
  EXPECT_GT((*decoded)->width, 0);
  EXPECT_NE(std::find(logLines.begin(), logLines.end(), "Mail Sent : true"), logLines.end());
}

TEST_F(Settings, WithoutMailAnAlertShowsForTwoSeconds) {
  writeSettings(R"({"support_mail": "help@sonvelle.test"})");
  // Must precede contactUs(), which chooses between the composer and the alert.
  mail->canSend = false;
  auto s = show();
  s->contactUs();
  idle();
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(s->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Failed");
  EXPECT_EQ(alert->message(), "Email is not found.");
  EXPECT_TRUE(alert->actions().empty());
  EXPECT_TRUE(mail->composed.empty());
  // Brackets the two-second limit: the alert is still up at 1.9 and its time is over at 2.1. The
  // later steps let the queued dismissal start and its animation end.
  advance(1.9);
  EXPECT_TRUE(s->presentedViewController());
  advance(0.2);
  idle();
  advance(0.5);  // the dismissal's animation
  EXPECT_FALSE(s->presentedViewController());
}

// Row 1 of section 2 and rows 1 and 2 of section 3 each open one page. The comparison covers the
// order as well as the addresses.
TEST_F(Settings, WebRowsOpenTheSitesPages) {
  writeSettings(R"({"web_site_url": "https://sonvelle.test"})");
  auto s = show();
  auto table = s->settingsTableView.lock();
  s->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(1, 2));
  s->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(1, 3));
  s->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(2, 3));
  EXPECT_EQ(opener->opened,
            (std::vector<std::string>{"https://sonvelle.test/drmmusic.html", "https://sonvelle.test/terms.html",
                                      "https://sonvelle.test/privacy.html"}));
}

TEST_F(Settings, HomeShowsTheSettingsPage) {
  auto home = std::make_shared<AllProjectViewController>();
  auto navigation = std::make_shared<ui::NavigationController>(home);
  makeWindow(navigation);
  idle();
  home->drawerButtonPressed();
  // Gives the slide-in animation time to finish before the page is inspected or drawn.
  advance(1);
  auto settings = std::dynamic_pointer_cast<SettingsViewController>(home->settingsVc);
  ASSERT_TRUE(settings);
  // A picture is written only when the environment variable is set, so an ordinary run leaves no
  // file behind.
  if (const char* out = std::getenv("SONVELLE_SNAPSHOT_DIR")) window->writePNG(std::string(out) + "/settings.png");
  settings->btnClosePressed();
  advance(1);
  // Home hosts the page as a subview and does not present it, so closing is seen by the missing
  // superview.
  EXPECT_FALSE(settings->view()->superview());
}

}  // namespace
}  // namespace sonvelle
