/*
 * Drives a PickedFetch through scripted answers and checks what its host and its overlay see. Each
 * fetch test builds records from plain assets, presses Done through start(), then plays the photo
 * library by answering the newest request and calling idle() so that queued main-thread work runs
 * before the next check. The fake requester, the recording host, the overlay and the fake network
 * monitor live in the fixture, so state carries on between walks inside one test. The last two
 * tests need no fixture: they check slow-motion scaling and the failure alert's texts as plain
 * tables.
 */
#include "snapwell/picked_fetch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/media/asset.h"
#include "platform/photos/cloud_source.h"
#include "platform/ui/test_support.h"
#include "snapwell/slow_mo_scale.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"

namespace snapwell {
namespace {

using photos::AssetMediaType;
using ui::testing::UITest;

// Records every request; the test answers them in its own time.
class FakeRequester : public MediaRequester {
public:
  // One recorded call. A photo request leaves av empty and a video request leaves image empty, so
  // a test must answer with the kind that was asked for.
  struct Request {
    photos::ImageRequestID id;
    std::string asset;
    bool video, currentVersion;
    photos::ProgressHandler progress;
    photos::ImageResultHandler image;
    photos::AVAssetResultHandler av;
  };
  photos::ImageRequestID requestImage(const photos::AssetPtr& asset, core::Size, photos::ProgressHandler progress,
                                      photos::ImageResultHandler result) override {
    // The id is raised before it is stored, so the first request of a test has id 1, the number
    // the cancel test expects.
    requests.push_back({++lastId, asset->localIdentifier, false, false, std::move(progress), std::move(result), {}});
    return lastId;
  }
  photos::ImageRequestID requestVideo(const photos::AssetPtr& asset, bool currentVersion,
                                      photos::ProgressHandler progress, photos::AVAssetResultHandler result) override {
    requests.push_back(
        {++lastId, asset->localIdentifier, true, currentVersion, std::move(progress), {}, std::move(result)});
    return lastId;
  }
  // Only notes the id. No handler is called, so a test can still deliver a late answer to a
  // cancelled request.
  void cancel(photos::ImageRequestID id) override { cancelled.push_back(id); }

  // Needs at least one request. The reference lasts until the next request is recorded, because
  // push_back may move the vector's elements.
  Request& last() { return requests.back(); }
  // A null image stands for a failed photo; inCloud marks the result as one that came from the
  // cloud.
  void answerImage(bool withImage, bool inCloud = false) {
    photos::ResultInfo info{.requestID = last().id, .inCloud = inCloud};
    last().image(withImage ? ui::Image::filled(4, 3, ui::Color::redColor()) : nullptr, info);
  }
  // With the default arguments and a null asset this is an answer with neither a video nor an
  // error, which the failure test uses.
  void answerVideo(std::shared_ptr<media::Asset> asset, std::optional<core::Error> error = std::nullopt) {
    photos::ResultInfo info{.requestID = last().id, .error = error};
    last().av(std::move(asset), nullptr, info);
  }
  // Reports progress as the library would and returns the stop flag the handler may have set; true
  // means the handler wants the download ended.
  bool progress(double value) {
    bool stop = false;
    last().progress(value, std::nullopt, stop, {});
    return stop;
  }

  std::vector<Request> requests;
  std::vector<photos::ImageRequestID> cancelled;
  photos::ImageRequestID lastId = 0;
};

// Stands in for the picker screen: it keeps what the fetch reports, so tests can check both the
// outcome and how often it was announced.
class RecordingHost : public PickedFetchHost {
public:
  void setDoneEnabled(bool enabled) override { doneEnabled = enabled; }
  void presentFailureAlert(const FailureAlert& alert) override { alerts.push_back(alert); }
  void handOver(const std::vector<MediaPtr>& records) override {
    handed.push_back(records);
    // Sampled during the call, because by the time a test looks the overlay is hidden in the local
    // and the cloud case alike. Without a probe it counts as hidden.
    overlayHiddenAtHandOver = overlayHidden ? overlayHidden() : true;
  }
  void clearSelection() override {
    ++clears;
    // Emptying the count here lets the cancel test see through pickedCount's own value that the
    // selection was dropped.
    picked = 0;
  }
  size_t pickedCount() const override { return picked; }
  void cloudMediaUsed() override { ++cloudUses; }

  // Starts enabled, so a test that expects false right after start() proves that the fetch
  // switched it off.
  bool doneEnabled = true;
  std::vector<FailureAlert> alerts;
  std::vector<std::vector<MediaPtr>> handed;
  std::function<bool()> overlayHidden;
  bool overlayHiddenAtHandOver = false;
  int clears = 0, cloudUses = 0;
  size_t picked = 0;
};

// An asset made by hand, with no library behind it; the identifier is what the fake requester
// later reports as the asked item.
MediaPtr record(std::string id, AssetMediaType type, uint32_t subtypes = 0) {
  auto asset = std::make_shared<photos::Asset>();
  asset->localIdentifier = std::move(id);
  asset->mediaType = type;
  asset->mediaSubtypes = subtypes;
  return Media::initMediaWithPHAsset(asset);
}

class FetchTest : public UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    makeWindow(std::make_shared<ui::ViewController>());
    // The overlay needs a parent view, so the window and its root controller must exist first.
    overlay = MRWDownloadProgress::initWithParentView(*window->rootViewController()->view());
    overlay->setHidden(true);
    fetch = std::make_shared<PickedFetch>(host, requester, overlay);
    // The overlay's cancel button reaches the fetch through this delegate; the cancel test presses
    // the button and not a method of the fetch.
    overlay->customDelegate = fetch;
    host.overlayHidden = [this] { return overlay->isHidden(); };
    // The monitor is shared by the whole process, so TearDown puts null back and the next test
    // does not inherit this one's network state.
    NetworkMonitor::setSharedForTesting(network);
  }
  void TearDown() override {
    NetworkMonitor::setSharedForTesting(nullptr);
    UITest::TearDown();
  }
  void start(std::vector<MediaPtr> picked) {
    // The host's count is set before Done is pressed, so the fetch finds a count that matches the
    // list it is given.
    host.picked = picked.size();
    fetch->btnDonePressed(picked);
  }
  std::shared_ptr<media::Asset> video() {
    return media::Asset::assetWithPath(testsupport::indexClip("picker-fetch.mp4"));
  }

  // Declared before fetch and so destroyed after the fixture lets go of it, since the fetch was
  // constructed with this host.
  RecordingHost host;
  std::shared_ptr<FakeRequester> requester = std::make_shared<FakeRequester>();
  std::shared_ptr<FakeNetworkMonitor> network = std::make_shared<FakeNetworkMonitor>();
  std::shared_ptr<MRWDownloadProgress> overlay;
  std::shared_ptr<PickedFetch> fetch;
};

TEST_F(FetchTest, LocalPhotosOneAtATimeFromTheLastAndHandedOverWithoutTheOverlay) {
  start({record("A", AssetMediaType::Image), record("B", AssetMediaType::Image), record("C", AssetMediaType::Image)});
  // Done is off while a walk runs; the end of the test checks that it is back on.
  EXPECT_FALSE(host.doneEnabled);
  std::vector<std::string> order, counts;
  for (int i = 0; i < 3; ++i) {
    // Checked before each answer: in round i there are exactly i + 1 requests, so the next item
    // was asked for after the previous answer and not earlier.
    ASSERT_EQ(requester->requests.size(), size_t(i + 1)) << "one request in flight at a time";
    order.push_back(requester->last().asset);
    // The label counts the item being fetched, not the finished ones: it already reads 1/3 before
    // the first answer.
    counts.push_back(overlay->lblCompletionCount->text());
    requester->answerImage(true);
    idle();
  }
  EXPECT_EQ(order, (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(counts, (std::vector<std::string>{"1/3", "2/3", "3/3"}));
  ASSERT_EQ(host.handed.size(), 1u);
  EXPECT_EQ(host.handed[0].size(), 3u);
  // Local photos report no progress, so the overlay is still hidden when the records arrive at the
  // host.
  EXPECT_TRUE(host.overlayHiddenAtHandOver);
  EXPECT_TRUE(overlay->isHidden());
  EXPECT_TRUE(host.doneEnabled);
  EXPECT_EQ(host.clears, 1);
  // The work list is emptied at the end, so the next press of Done starts from nothing.
  EXPECT_TRUE(fetch->arrPickedModel.empty());
}

TEST_F(FetchTest, CloudPhotoShowsTheOverlayAndLocksTheScreenUntilTheEnd) {
  start({record("A", AssetMediaType::Image)});
  // This progress report is what brings the overlay up and turns the idle timer off; the label
  // shows 0.42 as a whole percentage.
  requester->progress(0.42);
  idle();
  EXPECT_FALSE(overlay->isHidden());
  EXPECT_TRUE(ui::Application::shared().isIdleTimerDisabled());
  EXPECT_EQ(overlay->lblDownloadProgress->text(), "42 %");
  EXPECT_EQ(overlay->lblHeader1->text(), "DOWNLOADING");
  requester->answerImage(true, true);
  idle();
  // The inCloud flag of the answer is what makes the host hear of cloud media, once for this item.
  EXPECT_EQ(host.cloudUses, 1);
  ASSERT_EQ(host.handed.size(), 1u);
  EXPECT_FALSE(host.overlayHiddenAtHandOver) << "the client hears first, then the overlay hides";
  EXPECT_TRUE(overlay->isHidden());
  EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());
}

TEST_F(FetchTest, CancelDuringTheFirstOfThreeDownloadsEndsQuietly) {
  start({record("A", AssetMediaType::Image), record("B", AssetMediaType::Video), record("C", AssetMediaType::Image)});
  requester->progress(0.1);
  idle();
  // Goes through the real button, so the path from the control over the overlay's delegate to the
  // fetch is covered too.
  overlay->btnCancel->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  idle();
  // The walk runs from the end, so request 1 is the photo C.
  EXPECT_EQ(requester->cancelled, std::vector<photos::ImageRequestID>{1});
  EXPECT_TRUE(requester->progress(0.2)) << "the progress handler stops the download";
  // The late empty answer of the cancelled request must not count as a failure: no second request,
  // no alert and nothing handed over.
  requester->answerImage(false);
  idle();
  EXPECT_EQ(requester->requests.size(), 1u);
  EXPECT_TRUE(host.alerts.empty());
  EXPECT_TRUE(host.handed.empty());
  EXPECT_EQ(host.picked, 0u);
  EXPECT_TRUE(overlay->isHidden());
  EXPECT_TRUE(host.doneEnabled);
  // The cancelling state must end with the walk, or the next walk would begin as a cancelled one.
  EXPECT_FALSE(fetch->cancelling());
}

TEST_F(FetchTest, FailuresGetStatusesOneAlertAndRetry) {
  // Without a network, a video answer with an error of the cloud library's domain becomes status
  // 2, while an answer with no asset and no error becomes status 1.
  network->setReachable(false);
  auto cloudVideo = record("V", AssetMediaType::Video), broken = record("U", AssetMediaType::Video),
       photo = record("P", AssetMediaType::Image);
  // The list is walked backwards, so the cloud video is answered first, then the broken one, then
  // the photo.
  start({photo, broken, cloudVideo});
  requester->answerVideo(nullptr, core::Error{photos::kCloudPhotoLibraryErrorDomain, 1, "offline"});
  idle();
  requester->answerVideo(nullptr);  // no asset at all, not a cloud error
  idle();
  requester->answerImage(true);
  idle();
  EXPECT_EQ(cloudVideo->fetchCompletionStatus, 2);
  EXPECT_EQ(broken->fetchCompletionStatus, 1);
  // Two failures of different kinds still give one alert, raised after the last item. Its title is
  // that of the mixed case in the alert table below.
  ASSERT_EQ(host.alerts.size(), 1u);
  EXPECT_EQ(host.alerts[0].title, "Inaccessible Files!");
  EXPECT_TRUE(host.doneEnabled);

  network->setReachable(true);
  // Three requests so far, one for each item; the retry must add exactly three more.
  auto before = requester->requests.size();
  fetch->answer(FailureAnswer::Retry);
  // The whole work list again (the photo, then the failures in the order they failed), from the end.
  std::vector<std::string> retried;
  auto clip = video();
  ASSERT_TRUE(clip);
  // This time each item gets a usable answer, including the one that had status 1, so a retry does
  // not depend on why an item failed.
  for (int i = 0; i < 3; ++i) {
    retried.push_back(requester->last().asset);
    if (requester->last().video)
      requester->answerVideo(clip);
    else
      requester->answerImage(true);
    idle();
  }
  EXPECT_EQ(requester->requests.size(), before + 3);
  EXPECT_EQ(retried, (std::vector<std::string>{"U", "V", "P"}));
  // Nothing was handed over while the alert was open: the single hand-over comes from the retry
  // and holds the photo and both former failures.
  ASSERT_EQ(host.handed.size(), 1u);
  EXPECT_EQ(host.handed[0].size(), 3u);
}

// Answers that bring nothing usable fail the item (status 1) and the walk ends with one alert;
// pressing Done with nothing picked starts no walk at all.
TEST_F(FetchTest, UnusableAnswersFailTheItemAndEndTheWalk) {
  // Must outlive the table, whose lambdas refer to it, and the file written there must exist while
  // the fetch reads it.
  testsupport::TempDir scratch{"unusable"};
  struct Case {
    const char* name;
    AssetMediaType type;
    std::function<void()> answer;
  } cases[] = {
      {"no image", AssetMediaType::Image, [&] { requester->answerImage(false); }},
      {"a video without a picture track", AssetMediaType::Video,
       [&] { requester->answerVideo(media::Asset::assetWithPath(testsupport::tone("picker-tone.m4a", 1.0, 440))); }},
      {"an unreadable video", AssetMediaType::Video,
       [&] {
         // The stream is a temporary and closes at the end of this statement, so the bytes are on
         // disk before the asset is opened.
         std::ofstream(scratch.file("garbage.mp4"), std::ios::binary) << std::string(4096, 'x');
         requester->answerVideo(media::Asset::assetWithPath(scratch.file("garbage.mp4")));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so the alerts and requests of the previous round go first;
    // otherwise the counts of 1 below would add up.
    host.alerts.clear();
    requester->requests.clear();
    auto item = record("X", c.type);
    start({item});
    c.answer();
    idle();
    EXPECT_EQ(item->fetchCompletionStatus, 1);
    EXPECT_EQ(requester->requests.size(), 1u);
    EXPECT_EQ(host.alerts.size(), 1u);
    EXPECT_TRUE(host.handed.empty());
    EXPECT_TRUE(host.doneEnabled);
    // Answers the alert before the next round, so that each case starts with no walk left open.
    fetch->answer(FailureAnswer::Cancel);
    idle();
  }
  requester->requests.clear();
  // An empty selection must leave Done enabled, since no walk follows that could switch it on
  // again.
  start({});
  EXPECT_TRUE(requester->requests.empty());
  EXPECT_TRUE(host.doneEnabled);
}

TEST_F(FetchTest, SlowMotionAsksOriginalThenCurrentAtTheSameCount) {
  // The high-frame-rate subtype is what makes the fetch ask twice for one video.
  auto slow = record("S", AssetMediaType::Video, photos::kAssetMediaSubtypeVideoHighFrameRate);
  start({slow});
  auto clip = video();
  ASSERT_TRUE(clip);
  EXPECT_FALSE(requester->last().currentVersion);
  // The first answer, for the original, does not finish the item: it leads to the second request,
  // for the current version.
  requester->answerVideo(clip);
  idle();
  ASSERT_EQ(requester->requests.size(), 2u);
  EXPECT_TRUE(requester->last().currentVersion);
  // Both requests belong to one item, so the count stays at 1/1 and does not move to a second
  // step.
  EXPECT_EQ(overlay->lblCompletionCount->text(), "1/1");
  requester->answerVideo(clip);
  idle();
  ASSERT_EQ(host.handed.size(), 1u);
  // Both getters return the same clip because the test gave the same object to both requests.
  EXPECT_EQ(slow->getMediaVideoAsset(), clip);
  EXPECT_EQ(slow->getMediaVideoAssetSlowMo(), clip);
  EXPECT_EQ(slow->getSlowMoScale(), 1);  // a plain file maps its range onto itself
}

TEST(SlowMoScaleTest, GreatestStretchRoundedHalfToEven) {
  // Start and duration in seconds, at 600 units per second, which holds the whole seconds used
  // here exactly.
  auto range = [](double start, double duration) {
    return core::TimeRange::make(core::Time::makeWithSeconds(start, 600), core::Time::makeWithSeconds(duration, 600));
  };
  // Each segment pairs a source range with the range it plays in; the scale is the played duration
  // over the source duration. In the first row 4 s over 1 s gives 4, and the range returned is the
  // source range of that segment.
  struct {
    const char* name;
    std::vector<SegmentMapping> segments;
    double scale;
    core::TimeRange range;
  } cases[] = {
      {"four times", {{range(0, 1), range(0, 1)}, {range(1, 1), range(1, 4)}}, 4, range(1, 1)},
      {"equal halves: first wins, 2.5 -> 2", {{range(0, 2), range(0, 5)}, {range(2, 2), range(5, 5)}}, 2, range(0, 2)},
      {"3.5 -> 4", {{range(0, 2), range(0, 7)}}, 4, range(0, 2)},
      {"zero source skipped", {{range(0, 0), range(0, 3)}, {range(1, 1), range(1, 2)}}, 2, range(1, 1)},
      {"nothing usable", {{range(0, 0), range(0, 3)}}, 1, core::TimeRange::zero()},
      {"no segments", {}, 1, core::TimeRange::zero()},
  };
  for (const auto& c : cases) {
    auto p = slowMoPropertiesOfTrack(c.segments);
    EXPECT_EQ(p.scale, c.scale) << c.name;
    EXPECT_EQ(p.range.start, c.range.start) << c.name;
    EXPECT_EQ(p.range.duration, c.range.duration) << c.name;
  }
}

TEST(FailureAlertTest, SixCases) {
  using A = FailureAnswer;
  // fetched tells whether something usable arrived, which decides if continuing is offered. The
  // buttons are listed in the order they must appear, and an empty title is expected as such.
  struct {
    bool fetched;
    long unsupported, iCloud;
    std::string title, messageStart;
    std::vector<A> buttons;
  } cases[] = {
      {true, 1, 0, "Unsupported File!", "There is an unsupported file. You can continue", {A::Continue, A::Cancel}},
      {true, 2, 0, "Unsupported Files!", "There are some unsupported files.", {A::Continue, A::Cancel}},
      {true, 0, 2, "", "iCloud downloading was not successful", {A::Continue, A::Retry, A::Cancel}},
      {true,
       1,
       1,
       "Inaccessible Files!",
       "There is an unsupported file and an iCloud file. You can connect to a network and retry or you can continue "
       "without these inaccessible files.",
       {A::ContinueAnyway, A::Retry, A::Cancel}},
      {false, 2, 0, "Unsupported Files!", "Please choose another file to continue.", {A::Ok}},
      {false,
       0,
       1,
       "",
       "iCloud downloading was not successful since there is no internet connection. Please connect to a network & "
       "try again.",
       {A::Cancel, A::Retry}},
      {false,
       1,
       3,
       "Inaccessible Files!",
       "Please choose another file since there is an unsupporeted file.\niCloud",
       {A::Cancel, A::Retry}},
  };
  for (const auto& c : cases) {
    auto alert = failureAlertFor(c.fetched, c.unsupported, c.iCloud);
    EXPECT_EQ(alert.title, c.title);
    // Compares the beginning alone, so the rows need not repeat whole messages; the text is
    // printed when it differs.
    EXPECT_TRUE(alert.message.starts_with(c.messageStart)) << alert.message;
    std::vector<A> answers;
    for (auto& b : alert.buttons) answers.push_back(b.answer);
    EXPECT_EQ(answers, c.buttons) << c.title;
  }
  // One iCloud file takes the singular wording; the table's row with two does not reach this
  // ending.
  EXPECT_TRUE(failureAlertFor(true, 0, 1).message.ends_with("continue without the iCloud file."));
  EXPECT_TRUE(failureAlertFor(false, 1, 0).buttons[0].cancelStyle);
}

}  // namespace
}  // namespace snapwell
