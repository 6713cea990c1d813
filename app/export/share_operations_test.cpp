/*
 * Checks ShareOperations against a list of installed apps and a switchable connection, watching
 * three results: the pasteboard, the alert on screen and the answers given to each caller. The
 * services and the pasteboard are shared state, so the fixture sets them anew for every test.
 * Tests change online, installed or answer afterwards, because these are read when a share runs.
 */
#include "app/export/share_operations.h"

#include <gtest/gtest.h>

#include "platform/sys/pasteboard.h"
#include "platform/ui/test_support.h"

namespace sonvelle {
namespace {

// Answers canOpen from a list of installed apps' probes.
class InstalledApps : public sys::RecordingURLOpener {
public:
  bool canOpen(const std::string& url) const override {
    // The whole string must match, and the list starts empty, so no app is installed unless a test
    // adds its probe.
    return std::find(installed.begin(), installed.end(), url) != installed.end();
  }
  std::vector<std::string> installed;
};

class ShareTargets : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    screen = std::make_shared<ui::ViewController>();
    makeWindow(screen);
    // Gives each test an empty pasteboard; the offline test depends on it when it expects nullopt.
    sys::Pasteboard::generalPasteboard().resetForTesting();
    ShareOperations::shared().setServices({apps, [this] { return online; }, [this] { ++noInternetAlerts; },
                                           [this] { return std::make_shared<wickbase::Instagram>(apps); }});
  }
  void TearDown() override {
    // The services capture this fixture, so they are replaced before it goes away.
    ShareOperations::shared().resetForTesting();
    UITest::TearDown();
  }
  std::shared_ptr<ui::AlertController> alert() {
    return std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
  }
  std::shared_ptr<ui::ViewController> screen;
  std::shared_ptr<InstalledApps> apps = std::make_shared<InstalledApps>();
  bool online = true;
  int noInternetAlerts = 0;
  std::vector<std::string> answers;
  // Tags each answer with its caller, such as "fb:no", so one vector shows who was answered and in
  // what order.
  std::function<void(bool)> note(std::string who) {
    return [this, who](bool ok) { answers.push_back(who + (ok ? ":yes" : ":no")); };
  }
};

TEST_F(ShareTargets, NotInstalledAppsGetASelfClosingAlert) {
  auto& shares = ShareOperations::shared();
  shares.instagram(0, "/home/u/Documents/SNVL/SNVLMovie.mov", screen.get(), note("insta"));
  EXPECT_EQ(sys::Pasteboard::generalPasteboard().string(), ShareOperations::kCaption);  // before the alert
  advance(0.5);
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->title(), "Failed");
  EXPECT_EQ(alert()->message(), "Instagram is not installed");
  EXPECT_TRUE(alert()->actions().empty());
  // With the 0.5 s above this makes 2.5 s since the alert was shown, past its 2 s lifetime.
  advance(ShareOperations::kAlertLifetime);
  EXPECT_FALSE(alert());

  // A marker different from the caption, so that a copy made by facebook() would be noticed.
  sys::Pasteboard::generalPasteboard().setString("mine");
  shares.facebook(0, "", screen.get(), note("fb"));
  advance(0.5);
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->message(), "Facebook is not installed");
  EXPECT_EQ(sys::Pasteboard::generalPasteboard().string(), "mine");  // left as it was
  advance(ShareOperations::kAlertLifetime);
  EXPECT_FALSE(alert());
  // Two shares failed but only one answered: instagram() stays silent when the app is missing.
  EXPECT_EQ(answers, std::vector<std::string>{"fb:no"});
  EXPECT_TRUE(apps->opened.empty());
}

TEST_F(ShareTargets, OfflineSharesShowTheNoInternetMessage) {
  online = false;
  ShareOperations::shared().instagram(0, "/m.mov", screen.get(), note("insta"));
  ShareOperations::shared().facebook(0, "/m.mov", screen.get(), note("fb"));
  advance(1);
  EXPECT_EQ(noInternetAlerts, 2);
  EXPECT_EQ(answers, std::vector<std::string>{"fb:no"});
  EXPECT_FALSE(alert());
  // Both shares test the connection before copying the caption, so nothing was written.
  EXPECT_EQ(sys::Pasteboard::generalPasteboard().string(), std::nullopt);
}

TEST_F(ShareTargets, InstalledAppsAndEachAnswerReachingItsOwnCaller) {
  apps->installed = {ShareOperations::kInstagramProbe, ShareOperations::kFacebookProbe};
  ShareOperations::shared().facebook(0, "/m.mov", screen.get(), note("fb"));
  EXPECT_EQ(sys::Pasteboard::generalPasteboard().string(), ShareOperations::kCaption);
  EXPECT_TRUE(answers.empty());  // Facebook installed: the caption only, no answer

  ShareOperations::shared().instagram(0, "/home/u/My Movie.mov", screen.get(), note("first"));
  // Makes the opener refuse from here on; the link is still recorded in opened, so both attempts
  // appear below.
  apps->answer = false;
  ShareOperations::shared().instagram(0, "/home/u/other.mov", screen.get(), note("second"));
  // The path is percent-encoded whole: slash becomes %2F, space %20 and dot %2E. No advance() is
  // needed, as the handover and its answer finish within the call.
  EXPECT_EQ(apps->opened, (std::vector<std::string>{"instagram://library?AssetPath=%2Fhome%2Fu%2FMy%20Movie%2Emov",
                                                    "instagram://library?AssetPath=%2Fhome%2Fu%2Fother%2Emov"}));
  EXPECT_EQ(answers, std::vector<std::string>{"first:yes"});  // the refused second share answers nothing
  // A refused handover shows no alert, unlike an app that is not installed.
  EXPECT_FALSE(alert());
}

}  // namespace
}  // namespace sonvelle
