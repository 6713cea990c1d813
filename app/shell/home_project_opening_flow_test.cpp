/*
 * Tests the opening flow through a fake home screen in a real navigation controller, with the
 * project store and grid behind it. Tests usually create projects, call showHome to connect the
 * listeners, tap an item and then look at the alerts, the model and the shared call log. The
 * preview is a fake that finishes its transitions at once, so results can be checked right after a
 * tap. Downloads run against a local test server through a client that holds each request until
 * the test releases it.
 */
#include "app/shell/home_project_opening_flow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <semaphore>

#include "app/services/analytics_client.h"
#include "app/services/clip_editor_link.h"
#include "app/services/event_tracker.h"
#include "app/shell/lookup_image_download.h"
#include "app/shell/shell_projects_test_fixture.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/core/settings.h"
#include "platform/net/curl_http_client.h"
#include "platform/net/network_monitor.h"
#include "platform/photos/authorization.h"
#include "platform/ui/progress_hud.h"
#include "testsupport/test_server.h"
#include "wickbase/internet_connection.h"

namespace sonvelle {
namespace {

using Log = std::shared_ptr<std::vector<std::string>>;

// Holds each whole-response request until the test lets it through, so what shows while a
// download runs can be seen before its answer lands, however fast the server is.
class GatedClient : public net::HTTPClient {
public:
  std::shared_ptr<net::Task> dataTask(net::Request request, net::DataCompletion completion,
                                      net::ChunkHandler chunks) override {
    return inner_->dataTask(std::move(request), std::move(completion), std::move(chunks));
  }
  std::shared_ptr<net::DownloadTask> downloadTask(net::Request request, net::DownloadCallbacks callbacks) override {
    return inner_->downloadTask(std::move(request), std::move(callbacks));
  }
  std::shared_ptr<net::DownloadTask> downloadTask(const net::ResumeData& resume,
                                                  net::DownloadCallbacks callbacks) override {
    return inner_->downloadTask(resume, std::move(callbacks));
  }
  std::expected<std::pair<net::Response, std::string>, net::TaskError> send(net::Request request,
                                                                            double timeoutSeconds) override {
    // A test that fails before letting a request through must still end.
    gate_.try_acquire_for(std::chrono::seconds(10));
    // The time-out is handed on only after the gate opens, so time spent waiting there does not
    // use up the test's one second.
    return inner_->send(std::move(request), timeoutSeconds);
  }
  // The semaphore keeps the count, so it does not matter whether the worker reaches the gate
  // before or after this call.
  void letOneThrough() { gate_.release(); }

private:
  std::shared_ptr<net::HTTPClient> inner_ = net::CurlHTTPClient::shared();
  // Starts at zero, so the first request already has to wait.
  std::counting_semaphore<> gate_{0};
};

// The preview as home drives it; every call goes into the log.
class FakePreview : public ProjectPreviewScreen {
public:
  // The log is shared by pointer: the test and each preview it makes use the same list, which
  // therefore runs on across openings.
  explicit FakePreview(Log log) : log_(std::move(log)) {}
  std::shared_ptr<ui::ViewController> controller() override { return screen; }
  void setProjectType(int64_t type) override { note("setProjectType " + std::to_string(type)); }
  void setImgTransition(std::shared_ptr<ui::Image> image) override {
    // Tells a missing picture apart in the log, so a test that expects "setImgTransition" also
    // proves that the preview got a thumbnail.
    note(image ? "setImgTransition" : "setImgTransition nil");
  }
  // The getters leave no trace in the log; expected lists hold only setters and actions.
  std::shared_ptr<ui::ImageView> imgViewSelectedProj() override { return thumbnail; }
  void setIntSelectedProject(int64_t index) override { note("setIntSelectedProject " + std::to_string(index)); }
  void setSpDelegate(std::weak_ptr<ProjectPreviewDelegate> d) override {
    delegate = d;
    note("setSpDelegate");
  }
  void adjustViews() override { note("adjustViews"); }
  void setRectFrom(core::Rect) override { note("setRectFrom"); }
  void createPlayerSelectedProject() override { note("createPlayerSelectedProject"); }
  void presentSelectedProject(bool show, std::function<void()> completion) override {
    note(show ? "presentSelectedProject YES" : "presentSelectedProject NO");
    // Runs inside the call, with no animation to wait for. After a tap the thumbnail has therefore
    // already moved to the transition's frame, and a delete from the alert has already happened.
    if (completion) completion();
  }
  std::shared_ptr<ui::ImageView> imgViewTransition() override { return transition; }

  std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
  std::shared_ptr<ui::ImageView> thumbnail = std::make_shared<ui::ImageView>();
  // A frame unlike that of a grid cell, so tests can tell whether the thumbnail is at the
  // preview's place or back over its cell.
  std::shared_ptr<ui::ImageView> transition = std::make_shared<ui::ImageView>(core::Rect{0, 80, 375, 211});
  // Held weakly, as the interface hands it over, so the fake does not keep home alive.
  std::weak_ptr<ProjectPreviewDelegate> delegate;

private:
  void note(const std::string& call) { log_->push_back(call); }
  Log log_;
};

// Home screen and flow are one object here, as the flow expects: homeScreen() returns this same
// object, and the flow's casts to its delegate types succeed.
class FakeHome : public ui::ViewController, public HomeProjectOpeningFlow {
public:
  void viewDidLoad() override {
    // The grid's parent sits at y 300, so a cell frame that was not converted to home's
    // coordinates would be visibly off.
    area->setFrame({0, 300, 375, 220});
    view()->addSubview(area);
    area->addSubview(grid);
    grid->setBoolShouldLoadThumb(true);
  }
  std::shared_ptr<ui::View> area = std::make_shared<ui::View>();
  std::shared_ptr<ProjectCollectionView> grid = ProjectCollectionView::make({0, 0, 375, 200});
  int sectionUpdates = 0;

protected:
  std::shared_ptr<ui::ViewController> homeScreen() override { return shared_from_this(); }
  std::shared_ptr<ProjectCollectionView> colViewProject() override { return grid; }
  // Counts its calls and hides the area when the store is empty. It reads the store, so the flow
  // has to change the store before calling it.
  void updateMyProjectSection() override {
    ++sectionUpdates;
    area->setHidden(ProjectManager::shared()->allProjets().empty());
  }
};

// Gives the flow a filter catalogue at a chosen base address, so that lookup addresses lead to the
// local test server.
class FilterLink : public ClipEditorLink {
public:
  explicit FilterLink(std::string base) : base_(std::move(base)) {}
  std::optional<std::string> filterURL() override { return base_; }

private:
  std::string base_;
};

// Gives each test a recorded analytics client, a controllable network state and captured "no
// internet" messages. These sit in process-wide singletons, so TearDown puts them back before the
// next test.
class ProjectOpeningTest : public ShellProjectsTest {
protected:
  void SetUp() override {
    ShellProjectsTest::SetUp();
    analytics = std::make_shared<RecordingAnalyticsClient>();
    EventTracker::setClient(analytics);
    photos::Authorization::resetForTesting();
    photos::Authorization::setStatus(photos::AuthorizationStatus::Denied);
    net::NetworkMonitor::resetForTesting(reachability);
    // Collects the messages in a list for the test to compare. The handler captures the fixture,
    // so TearDown has to clear it before the fixture goes away.
    wickbase::MRWInternetConnection::sharedInstance().setAlertHandler(
        [this](const std::string& message, int) { internetMessages.push_back(message); });
  }
  void TearDown() override {
    wickbase::MRWInternetConnection::sharedInstance().setAlertHandler(nullptr);
    net::NetworkMonitor::resetForTesting();
    core::Settings::resetForTesting();
    photos::Authorization::resetForTesting();
    EventTracker::setClient(nullptr);
    ShellProjectsTest::TearDown();
  }
  void showHome() {
    // Each opening makes a new fake, so the size of previews counts how often a preview was made.
    home->makeProjectPreview = [this] {
      previews.push_back(std::make_shared<FakePreview>(log));
      return previews.back();
    };
    nav = std::make_shared<ui::NavigationController>(home);
    makeWindow(nav);
    // Home hears from the store only from here on. Projects made before showHome are simply there
    // when the grid reloads; one made afterwards arrives through the listener.
    manager()->setProjectStateChangeListener(home);
    home->grid->setProjectColViewDelegate(home);
    home->grid->reloadData();
    idle();
  }
  // A project whose clip has a colour filter (and a glitch) applied.
  std::shared_ptr<reelforge::VideoProperty> filteredProject(int64_t category, int64_t filter) {
    newProject();
    // Moves the clock on so that projects made one after another get different dates and a
    // definite order, newest first.
    advanceDate(60);
    auto clip = manager()->projectAtIndex(0)->getVideoProperty();
    clip->intFilterCategory = category;
    clip->intFilter = filter;
    // The glitch is set along with the filter so that a test can see both being cleared.
    clip->isGlitchApplied = true;
    clip->intGlitchFilter = 2;
    return clip;
  }
  void tap(int item) { home->selectedProjectIndex(ui::IndexPath::forItem(item, 0)); }
  // A tap on the legacy alert's button.
  void answerAlert(long index) {
    auto alert = visibleAlert();
    // A failed ASSERT leaves only this helper, not the calling test, which goes on to its own
    // checks.
    ASSERT_TRUE(alert);
    alert->controller()->tapAction(static_cast<size_t>(index));
    advance(0.5);  // the alert closes
  }
  std::shared_ptr<ui::AlertView> visibleAlert() const {
    auto alerts = ui::AlertView::visibleAlerts();
    // The last entry is the alert shown most recently.
    return alerts.empty() ? nullptr : alerts.back();
  }
  std::shared_ptr<ui::AlertController> presentedAlert() const {
    auto presented = home->presentedViewController();
    // The alert may be presented by home itself or by the navigation controller around it, so both
    // are asked.
    return std::dynamic_pointer_cast<ui::AlertController>(presented ? presented : nav->presentedViewController());
  }
  bool previewShown() const {
    // Having made a preview is not enough: it must also have been added to home as a child
    // controller.
    return !previews.empty() && previews.back()->screen->parentViewController() == home.get();
  }
  // Where a downloaded lookup image is expected, built with the same file name function that the
  // flow uses.
  static std::string lookupPath(int64_t category, int64_t filter) {
    return core::Paths::documents() + "/Filters/" + LookupImageDownload::fileNameFor(category, filter);
  }

  Log log = std::make_shared<std::vector<std::string>>();
  std::vector<std::shared_ptr<FakePreview>> previews;
  std::shared_ptr<FakeHome> home = std::make_shared<FakeHome>();
  std::shared_ptr<ui::NavigationController> nav;
  std::shared_ptr<RecordingAnalyticsClient> analytics;
  std::shared_ptr<net::FakeReachability> reachability = std::make_shared<net::FakeReachability>(true);
  std::vector<std::string> internetMessages;
};

TEST_F(ProjectOpeningTest, PlaceholderTapStartsANewProject) {
  showHome();
  // The store is empty, so item 0 is the placeholder and not a project.
  tap(0);
  idle();
  auto clicked = std::find_if(analytics->events.begin(), analytics->events.end(),
                              [](const auto& e) { return e.name == "Clicked"; });
  ASSERT_NE(clicked, analytics->events.end());
  // The flow sends "button name" and "create new"; the recorded event has underscores in place of
  // the spaces.
  EXPECT_EQ(clicked->parameters->at("button_name"), "create_new");
  EXPECT_TRUE(home->boolShouldDisablePickerShowingOption);  // the picker was asked for
  EXPECT_TRUE(previews.empty());
}

TEST_F(ProjectOpeningTest, ProjectWithoutFilterOpensItsPreviewAtOnce) {
  auto project = newProject();
  showHome();
  tap(0);
  // The whole sequence is compared, so moving a step fails here, for example creating the player
  // before the views are adjusted.
  EXPECT_EQ(*log, (std::vector<std::string>{"setProjectType 1", "setImgTransition", "setIntSelectedProject 0",
                                            "setSpDelegate", "adjustViews", "setRectFrom",
                                            "createPlayerSelectedProject", "presentSelectedProject YES"}));
  EXPECT_TRUE(previewShown());
  EXPECT_EQ(previews[0]->delegate.lock(), home);
  EXPECT_EQ(manager()->activeProject(), project);
  EXPECT_TRUE(home->grid->cellForItemAtIndexPath(ui::IndexPath::forItem(0, 0))->isHidden());
  // The thumbnail over the cell moves to where the preview's transition ends.
  EXPECT_TRUE(home->imgViewSelectedProj()->image());
  EXPECT_EQ(home->imgViewSelectedProj()->frame(), previews[0]->transition->frame());
  // It only carries the transitions' picture and frame: on home it would cover the grid.
  EXPECT_EQ(home->imgViewSelectedProj()->superview(), nullptr);
}

TEST_F(ProjectOpeningTest, ContinueWithoutDownloadClearsTheFilterBeforeThePreview) {
  // No lookup file for category 2, filter 3 is on the device, which is what brings up the alert.
  auto clip = filteredProject(2, 3);
  showHome();
  tap(0);
  auto alert = visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title, "Empty Media!");
  EXPECT_EQ(alert->message, "Media are missing on library of this project.");
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "Downlaod");
  EXPECT_EQ(alert->buttonTitleAtIndex(1), "Continue without download");
  // Nothing may open until the alert is answered.
  EXPECT_TRUE(previews.empty());

  answerAlert(1);
  idle();
  // Checked on the clip taken before the tap, which shows that the project itself was changed.
  EXPECT_EQ(clip->intFilter, 0);
  EXPECT_EQ(clip->intFilterCategory, 0);
  EXPECT_FALSE(clip->isGlitchApplied);
  EXPECT_EQ(clip->intGlitchFilter, 0);
  EXPECT_TRUE(previewShown());
}

TEST_F(ProjectOpeningTest, LookupDownloadSavesOnlyAWholePNG) {
  testsupport::TempDir served("lookup-server");
  std::string png =
      testsupport::fixture("lookup-red.png", {"-f", "lavfi", "-i", "color=c=red:s=64x64", "-frames:v", "1"});
  ASSERT_FALSE(png.empty());
  // Places a file under the server's root at the path the flow will ask for.
  auto write = [&](const std::string& rel, const std::string& from) { copyFile(from, served.str() + rel); };
  write("/Filters/2/filter03/lookup.png", png);
  // This answer arrives in full but is no PNG, so only a look at the content can reject it. Filter
  // 4 gets no file at all, which gives the 404.
  writeFile(served.str() + "/Filters/2/filter05/lookup.png", "<html><body>Not here</body></html>");
  write("/Filters/2/filter06/lookup.png", png);
  auto server = testsupport::TestServer::start(served.str());
  ASSERT_TRUE(server);
  // The server holds this answer back, and the one-second time-out set below ends the wait.
  server->control("/_control/set?path=/Filters/2/filter06/lookup.png&stall=10");
  ClipEditorLink::setShared(std::make_shared<FilterLink>(server->url("/")));
  auto client = std::make_shared<GatedClient>();
  home->lookupClient = client;
  home->lookupTimeoutSeconds = 1;

  struct Case {
    int64_t filter;
    bool saved;
  };
  // A PNG; a 404; an HTML page; an answer that stalls.
  for (Case c : {Case{3, true}, Case{4, false}, Case{5, false}, Case{6, false}}) filteredProject(2, c.filter);
  showHome();
  for (Case c : {Case{6, false}, Case{5, false}, Case{4, false}, Case{3, true}}) {
    SCOPED_TRACE(c.filter);
    // Projects are made for filters 3, 4, 5 and 6 in that order, so the newest, 6, is item 0 and
    // filter 3 is item 3.
    int item = static_cast<int>(6 - c.filter);  // newest first
    // Taken before each tap, so every case is judged by the change it makes and not by the total.
    size_t previewsBefore = previews.size();
    tap(item);
    answerAlert(0);
    // Can be seen for certain because the request is still held at the gate.
    auto hud = ui::ProgressHUD::HUDForView(*home->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->labelText(), "Please wait...");
    client->letOneThrough();
    idle();  // waits for the download on its worker
    advance(1);
    // A failed download must leave no file behind; otherwise the next tap would take it for a
    // usable lookup image.
    EXPECT_EQ(std::filesystem::exists(lookupPath(2, c.filter)), c.saved);
    EXPECT_EQ(previews.size(), previewsBefore + (c.saved ? 1 : 0));
    // The HUD has to go away for failures too, not just after the saved image.
    EXPECT_FALSE(ui::ProgressHUD::HUDForView(*home->view()));
  }
  // Present now: a later open takes it from the device without asking.
  tap(3);
  EXPECT_FALSE(visibleAlert());
  // Filter 3 has been opened twice but fetched once, so the second opening used the saved file.
  EXPECT_EQ(server->hits("/Filters/2/filter03/lookup.png"), 1);
}

TEST_F(ProjectOpeningTest, DownloadNeedsAConnectionAndTheCatalogue) {
  // With a content server set, reachability follows the network (the local mirror never goes away).
  writeFile(home_ + "/settings.json", R"({"content_server_url": "https://cdn.test/"})");
  // Drops the settings already loaded so that the file just written is read.
  core::Settings::resetForTesting();
  net::NetworkMonitor::resetForTesting(reachability);
  filteredProject(2, 3);
  showHome();
  // Set after home is up and before the tap: the connection is tested when the download is chosen,
  // not when the screen opens.
  reachability->set(false);
  tap(0);
  answerAlert(0);
  idle();
  EXPECT_EQ(internetMessages, (std::vector<std::string>{"No Internet Connection"}));

  // With the connection back, the flow gets past the first test and stops at the missing
  // catalogue.
  reachability->set(true);
  tap(0);
  answerAlert(0);
  auto hud = ui::ProgressHUD::HUDForView(*home->view());
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->labelText(), "Try again after sometime!!");
  // Longer than the two seconds the message stays up, so a preview opened late would be caught as
  // well.
  advance(3);
  EXPECT_TRUE(previews.empty());
}

// Edit from the preview, then back from the editor: the thumbnail that took the preview's frame
// comes back over its cell, not over home.
TEST_F(ProjectOpeningTest, BackFromAnEditTheThumbnailSitsOverItsCellAgain) {
  newProject();
  showHome();
  tap(0);
  // Makes sure the thumbnail really has left its cell; otherwise the checks below would prove
  // nothing.
  ASSERT_EQ(home->imgViewSelectedProj()->frame(), previews[0]->transition->frame());
  home->presentNextControllerProjectNumber(0);
  home->actionAfterFinishTransition();  // as the closing transition ends
  EXPECT_FALSE(home->imgViewSelectedProj()->isHidden());
  core::Rect shown = home->imgViewSelectedProj()->frame(), cell = home->getSelectedCellFrame();
  EXPECT_NE(shown, previews[0]->transition->frame());
  // Compared by the cell's centre and, below, by width with one point to spare, so small layout
  // differences do not fail the test.
  EXPECT_TRUE(shown.containsPoint(cell.center())) << "over the cell";
  EXPECT_LE(shown.size.width, cell.size.width + 1);
}

TEST_F(ProjectOpeningTest, DeletingTheLastProjectLeavesThePlaceholder) {
  newProject();
  showHome();
  tap(0);
  // Called through the delegate, the way the preview asks home for the deletion.
  previews[0]->delegate.lock()->actionForDeleteProject();
  advance(1);
  EXPECT_TRUE(manager()->allProjets().empty());
  EXPECT_TRUE(home->imgViewSelectedProj()->isHidden()) << "no picture of the deleted project over home";
  EXPECT_FALSE(manager()->activeProject());
  // The one item left is the placeholder, not the deleted project.
  EXPECT_EQ(home->grid->numberOfItemsInSection(0), 1);
  EXPECT_TRUE(home->area->isHidden());
  auto placeholder = home->grid->cellForItemAtIndexPath(ui::IndexPath::forItem(0, 0));
  ASSERT_TRUE(placeholder);
  // Opening the project hid the cell at item 0; the placeholder that takes its place must not stay
  // hidden.
  EXPECT_FALSE(placeholder->isHidden());
}

TEST_F(ProjectOpeningTest, MissingMusicShowsTheAlertAndThePreview) {
  testsupport::TempDir songs("songs");
  std::string song = songs.file("song.m4a");
  copyFile(tone(), song);
  newProject();
  addLibrarySong(song);
  // Saved while the song is still there, so the project keeps a reference to a file that is then
  // removed; reopening makes the store load it in that state.
  facade()->saveCurrentProject();
  std::filesystem::remove(song);
  reopen();
  showHome();
  tap(0);
  auto alert = presentedAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Media Missing!");
  // Missing music does not block the opening: the alert and the preview are both there.
  EXPECT_TRUE(previewShown());

  // "Delete" closes the preview first, then deletes.
  alert->actions()[1]->handler(*alert->actions()[1]);
  // The fake runs the completion within the same call, so the project is already gone by the next
  // check.
  EXPECT_EQ(log->back(), "presentSelectedProject NO");
  EXPECT_TRUE(manager()->allProjets().empty());
}

TEST_F(ProjectOpeningTest, NewProjectSlidesInAtTheFront) {
  showHome();
  newProject();  // the store tells home once the project is at index 0
  advance(1);
  // One item, not two: the new project takes the placeholder's place.
  EXPECT_EQ(home->grid->numberOfItemsInSection(0), 1);
  EXPECT_EQ(home->intSelectedProject, 0);
  EXPECT_TRUE(home->imgViewSelectedProj()->image());
  core::Rect cell = home->getSelectedCellFrame(), shown = home->imgViewSelectedProj()->frame();
  EXPECT_NEAR(cell.origin.x, shown.origin.x, 1e-9);
  EXPECT_NEAR(cell.origin.y, shown.origin.y, 1e-9);
  EXPECT_EQ(cell.size, shown.size);
  // Guards the comparisons above, which two empty rects would also pass.
  EXPECT_GT(cell.size.width, 0);
  EXPECT_GT(home->sectionUpdates, 0);
  EXPECT_FALSE(home->area->isHidden());
}

}  // namespace
}  // namespace sonvelle
