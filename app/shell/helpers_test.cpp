/*
 * Tests the small shell helpers: dates, the progress ring, the photo feed, the help screens, the
 * drawer links, the photo permission check and folders. The tests share the ShellTest fixture,
 * which supplies the clock, settings, log lines and opened addresses. Work that is queued or
 * animated shows its result only after idle() or advance(), so expectations placed before and
 * after those calls check different moments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/shell/date_manager.h"
#include "app/shell/faq_view_controller.h"
#include "app/shell/folder.h"
#include "app/shell/navigation_drawer.h"
#include "app/shell/photo_library_permission.h"
#include "app/shell/insta_feed.h"
#include "app/shell/mrw_round_progress_view.h"
#include "app/shell/shell_test_fixture.h"
#include "platform/net/network_monitor.h"
#include "platform/net/recording_http_client.h"

namespace sonvelle {
namespace {

class Helpers : public testing::ShellTest {};

TEST_F(Helpers, ReadableDates) {
  DateManager dates;
  // The expected strings below are in UTC, so the manager must not use the machine's own time
  // zone.
  dates.switchToUTC();
  const double day = 86400;
  struct Case {
    double offsetDays;
    const char* text;
  };
  // Offsets are in days from the fixture's now, negative for the past. Only the largest unit is
  // kept: 40 days back reads as "1 Month" and 800 days, a little over two years, as "2 Years".
  for (auto c : {Case{-40, "1 Month"}, Case{-8, "1 Week"}, Case{1, "Tomorrow"}, Case{0, "Today"}, Case{-3, "3 Days"},
                 Case{-1, "Yesterday"}, Case{-800, "2 Years"}}) {
    EXPECT_EQ(dates.readableFormat(core::Date::fromTimeIntervalSince1970(now + c.offsetDays * day)), c.text)
        << c.offsetDays;
  }
  // Printed and read back at whole seconds.
  auto moment = core::Date::fromTimeIntervalSince1970(1'800'000'000);
  EXPECT_EQ(dates.stringValue(moment), "2027-01-15 08:00:00 UTC");
  EXPECT_EQ(dates.dateValue("2027-01-15 08:00:00 UTC"), moment);
  // Text in another layout gives no date instead of a guess.
  EXPECT_FALSE(dates.dateValue("15/01/2027"));
  EXPECT_EQ(dates.countFrom(3, moment.addingTimeInterval(-2 * day - 3600)), 2);
}

TEST_F(Helpers, ProgressAnimatesOnlyUpwardsAndClamps) {
  MRWRoundProgressView ring(core::Rect::make(0, 0, 40, 40));
  // Sets the start value without animation, so the next call is a step down from 0.5 to 0.3.
  ring.setProgress(0.5, false);
  ring.setProgress(0.3);
  EXPECT_DOUBLE_EQ(ring.presentedProgress(), 0.3);  // a jump
  ring.setProgress(1.7);
  // progress() holds the clamped target at once, while presentedProgress() is what the ring shows
  // and still lags behind it.
  EXPECT_DOUBLE_EQ(ring.progress(), 1.0);
  EXPECT_LT(ring.presentedProgress(), 1.0);  // moving
  // After 0.26 seconds the animation from 0.3 to 1.0 has to be over.
  advance(0.26);
  EXPECT_DOUBLE_EQ(ring.presentedProgress(), 1.0);
}

TEST_F(Helpers, FeedFetchesOnceAtATimeAndTakesOnlyStatus200) {
  writeSettings(R"({"photo_feed_api_url": "https://feed.test/", "photo_feed_access_token": "123.abc.def"})");
  auto client = std::make_shared<net::RecordingHTTPClient>();
  // The base address in the settings ends in a slash, yet the request has just one slash before
  // "v1".
  const std::string url = "https://feed.test/v1/users/self/media/recent?access_token=123.abc.def";
  // The first entry has a null caption and the second has no images, so both optional parts are
  // covered. The nested count of 4 is read back below as the plain number likes.
  client->setAnswer(url, {200, R"({"data": [{"id": "1", "caption": null,
      "images": {"thumbnail": {"url": "t", "width": 150}}},
      {"id": "2", "caption": {"id": "c", "text": "hi", "likes": {"count": 4}}}], "meta": {"code": 200}})"});
  InstagramManager feed(client);
  int answers = 0;
  std::optional<InstaResponse> got;
  feed.fetch([&](std::optional<InstaResponse> r, std::optional<net::TaskError>) {
    ++answers;
    got = r;
  });
  // The first request is still open because idle() has not run. This call sends nothing and its
  // callback is dropped, which leaves one answer and one recorded request.
  feed.fetch([&](std::optional<InstaResponse>, std::optional<net::TaskError>) { ++answers; });  // ignored
  idle();
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(client->requests().size(), 1u);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->data.size(), 2u);
  EXPECT_FALSE(got->data[0].caption);
  EXPECT_EQ(got->data[0].thumbnail->width, 150);
  EXPECT_EQ(got->data[1].caption->likes, 4);
  // The access token is part of the request address, so this makes sure that no log line carries
  // it.
  for (const auto& line : logLines) EXPECT_EQ(line.find("123.abc.def"), std::string::npos);

  // The body is valid JSON, so only the status can make this fetch fail. It also shows that a new
  // fetch is accepted once the earlier one has finished. As got still holds the first response,
  // the callback must overwrite it with an empty one.
  client->setAnswer(url, {500, R"({"data": []})"});
  feed.fetch([&](std::optional<InstaResponse> r, std::optional<net::TaskError>) {
    ++answers;
    got = r;
  });
  idle();
  EXPECT_EQ(answers, 2);
  EXPECT_FALSE(got);
}

TEST_F(Helpers, HelpListRowsAndDrawerLinks) {
  // On the phone 375 * 0.1875 = 70.3125. On the pad the same factor would give 192 for a width of
  // 1024, but the height stays at 60.
  EXPECT_EQ(FAQViewController::cellSize(375), (core::Size{375, 70.3125}));
  ui::Device::current().setProfile(ui::DeviceProfile::pad());
  EXPECT_EQ(FAQViewController::cellSize(1024), (core::Size{1024, 60}));
  // Back to the phone before the list is built, since the profile is shared by the whole process.
  ui::Device::current().setProfile(ui::DeviceProfile::phone());
  auto list = std::dynamic_pointer_cast<FAQViewController>(
      AppStoryboard::storyboard("FAQViewController")->viewControllerByStoryboardID("FAQViewController"));
  ASSERT_TRUE(list);
  makeWindow(list);
  idle();
  auto view = list->colFAQuestions.lock();
  // Cells exist only after a layout pass, so the lookup below needs it.
  view->layoutIfNeeded();
  auto cell = std::static_pointer_cast<FAQCollectionViewCell>(view->cellForItemAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->lblFAQDescription.lock()->text(), "How to use iCloud music?");
  EXPECT_TRUE(cell->viewSeparator.lock()->isHidden());  // the last row has no line

  // The items take 110 of 320, which leaves 210 for three equal gaps of 70. The first item starts
  // at 70, the second at 70 + 50 + 70 = 190.
  EXPECT_EQ(NavigationDrawerBottomBar::spread(320, {50, 60}), (std::vector<double>{70, 190}));
  auto bottom = drawerBottomBarItems();
  ASSERT_EQ(bottom.size(), 2u);
  // Written after the items were made: the link must read the site address when it is tapped, not
  // when the bar is built.
  writeSettings(R"({"web_site_url": "https://sonvelle.test"})");
  bottom[1].action(bottom[1]);
  EXPECT_EQ(opener->opened, std::vector<std::string>{"https://sonvelle.test/privacy.html"});
}

TEST_F(Helpers, HelpAnswerShowsItsPageTextOrWhyNot) {
  // Style and script content is dropped, the entity is decoded, the break becomes one newline and
  // the double space shrinks to one.
  EXPECT_EQ(
      WebView::textOfHTML("<html><style>p{}</style><p>Open &amp; play</p><script>x()</script><br>Done  now</html>"),
      "Open & play\nDone now");
  auto list = std::dynamic_pointer_cast<FAQViewController>(
      AppStoryboard::storyboard("FAQViewController")->viewControllerByStoryboardID("FAQViewController"));
  makeWindow(list);
  idle();
  // An entry without a page opens straight to its instruction.
  list->loadDataForModel({"Title", "Question?", std::nullopt, "Do this."});
  idle();
  auto content = std::dynamic_pointer_cast<FAQContentViewController>(list->presentedViewController());
  ASSERT_TRUE(content);
  EXPECT_EQ(content->textViewInstructions.lock()->text(), "Do this.");
  EXPECT_TRUE(content->webContent.lock()->isHidden());
  content->btnBackPressed();
  // Gives the dismissal time to end, so that the list can present the next answer.
  advance(1);
  // Offline (a content server is set, so the mirror does not count as online), a page that
  // does not load says so.
  writeSettings(R"({"content_server_url": "https://content.test"})");
  auto offline = std::make_shared<net::FakeReachability>(false);
  net::NetworkMonitor::resetForTesting(offline);
  list->loadDataForModel({"Title", "Question?", std::string("ftp://nowhere.test/page"), ""});
  idle();
  content = std::dynamic_pointer_cast<FAQContentViewController>(list->presentedViewController());
  ASSERT_TRUE(content);
  EXPECT_FALSE(content->lblErrorMessage.lock()->isHidden());
  EXPECT_EQ(content->lblErrorMessage.lock()->text(), "No Internet Connection.");
  // Takes the fake reachability out again, so later tests do not run offline.
  net::NetworkMonitor::resetForTesting();
}

TEST_F(Helpers, PermissionCheckAsksOnlyWhenNeverAsked) {
  int granted = 0, failed = 0;
  auto yes = [&] { ++granted; };
  auto no = [&] { ++failed; };
  photos::Authorization::setStatus(photos::AuthorizationStatus::Authorized);
  // With access already given, the caller learns it from the return value. The success callback
  // stays silent, which the zero count below confirms.
  EXPECT_EQ(PhotoLibraryPermission::checkLibraryAccess(yes, no), photos::AuthorizationStatus::Authorized);
  photos::Authorization::setStatus(photos::AuthorizationStatus::Denied);
  PhotoLibraryPermission::checkLibraryAccess(yes, no);
  // The denied case reports through the failure callback, counted once the queue has run.
  idle();
  EXPECT_EQ(granted, 0);
  EXPECT_EQ(failed, 1);
}

TEST_F(Helpers, FolderFindsEntriesWithoutRegardToCase) {
  Folder folder("", SearchDirectory::Documents);
  EXPECT_EQ(folder.path(), core::Paths::documents() + "/untitled folder");
  EXPECT_TRUE(folder.exist());
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before the search.
  for (const char* name : {"clip.mov", "song.m4a", "Other.MOV"}) std::ofstream(folder.path() + "/" + name) << "x";
  auto found = folder.filesSearchBy("MOV");
  std::vector<std::string> names;
  for (const auto& f : found) names.push_back(std::filesystem::path(f->path()).filename().string());
  // Directory order is unspecified, hence the sort. Upper case sorts before lower case, so
  // "Other.MOV" comes first.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Other.MOV", "clip.mov"}));
  EXPECT_EQ(folder.filesSearchBy("").size(), 3u);
  EXPECT_TRUE(folder.fileExistByName("song.m4a"));
  folder.deleteAllFiles();
  EXPECT_TRUE(folder.filesSearchBy("").empty());
  Folder again("", SearchDirectory::Documents);  // already there
  EXPECT_NE(
      std::find(logLines.begin(), logLines.end(), "createRootDirectoryIfNotExist " + folder.path() + " already exist"),
      logLines.end());
}

}  // namespace
}  // namespace sonvelle
