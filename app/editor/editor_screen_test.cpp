// The editor screen on the virtual clock with real generated clips.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/editor/view_controller.h"
#include "app/services/project_manager.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/core/user_defaults.h"
#include "platform/media/audio_output.h"
#include "platform/media/shared_audio_output.h"
#include "platform/ui/application.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/window.h"
#include "reelforge/model/facade/data_controller.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"
#include "wickbase/mr_core_object.h"

namespace sonvelle {
namespace {

class EditorScreen : public ::testing::Test {
protected:
  void SetUp() override {
    core::Clock::useVirtual();
    core::Paths::setHome(home.str());
    ui::Application::shared().resetForTesting();
    ui::Device::current().setProfile(ui::DeviceProfile::phone());
    media::SharedAudioOutput::shared().resetForTesting();
    media::SharedAudioOutput::shared().setOutput(std::make_shared<media::NullAudioOutput>());
    resetStore();
    ViewController::registerScene();
    auto sb = ui::Storyboard::storyboardWithName(ViewController::kStoryboard);
    ASSERT_TRUE(sb);
    editor = std::dynamic_pointer_cast<ViewController>(sb->instantiateViewControllerWithIdentifier("ViewController"));
    ASSERT_TRUE(editor);
    editor->events = events;
    editor->view();  // the home screen loads it once, before any project
  }
  void TearDown() override {
    core::Clock::current().runUntilIdle();
    window.reset();
    editor.reset();
    resetStore();
    ui::Application::shared().resetForTesting();
  }
  static void resetStore() {
    ProjectManager::resetForTesting();
    SNVLDataController::resetForTesting();
    wickbase::MRKeyedContext::sharedInstance().removeAllContexts();
    reelforge::DataController::sharedInstance()->removeAllMediaProperty();
  }
  std::string copyOf(const std::string& fixture) {
    auto to = home.file(std::filesystem::path(fixture).filename().string());
    std::filesystem::copy_file(fixture, to, std::filesystem::copy_options::overwrite_existing);
    return to;
  }
  // The home screen's part for a new project: status, then on screen.
  void openNew(const std::string& clip) {
    editor->setProjectStatus(kProjectNew, std::make_shared<FileMedia>(copyOf(clip)));
    window = std::make_shared<ui::Window>();
    window->setRootViewController(editor);
    window->makeKeyAndVisible();
    settle();
  }
  static void settle() {
    auto& c = core::Clock::current();
    c.runUntilIdle();
    c.advance(1.0);
    c.runUntilIdle();
  }
  int count(const std::string& name) const {
    int n = 0;
    for (auto& e : events->entries) n += e.name == name;
    return n;
  }

  testsupport::TempDir home{"editor"};
  std::shared_ptr<RecordingEditorEvents> events = std::make_shared<RecordingEditorEvents>();
  std::shared_ptr<ViewController> editor;
  std::shared_ptr<ui::Window> window;
};

TEST_F(EditorScreen, NewProjectStartsOnceThenRunsAndDrawsOneClip) {
  openNew(testsupport::colourBars("bars20.mp4", 320, 180, 20));
  editor->startCurrentProject();  // the home screen's second start does nothing
  EXPECT_EQ(editor->projectStatus, kProjectRunning);
  EXPECT_EQ(count("Media selected"), 1);
  ASSERT_EQ(count("Project started"), 1);
  for (auto& e : events->entries)
    if (e.name == "Project started") {
      EXPECT_EQ(e.attributes.at("new"), "yes");
      EXPECT_EQ(e.attributes.at("orientation"), "landscape");
    }
  ASSERT_TRUE(editor->avPlayer);
  EXPECT_NEAR(editor->flTotalDuration, 20, 0.1);
  EXPECT_DOUBLE_EQ(editor->flVideoThumbLength, 240);
  EXPECT_EQ(editor->intImageCount, 5);
  EXPECT_EQ(editor->viewVideoThumbneil->layer()->sublayers().size(), 5u);
  for (auto& l : editor->viewVideoThumbneil->layer()->sublayers()) EXPECT_EQ(l->opacity(), 1) << "filled";

  // For a person to look at: the test's working folder (build/app/editor under ctest).
  EXPECT_TRUE(window->writePNG("editor-one-clip.png"));
}

TEST_F(EditorScreen, BackgroundSavesAndStoresTheReelAsFloats) {
  openNew(testsupport::colourBars("bars3.mp4", 160, 160, 3));
  EXPECT_DOUBLE_EQ(editor->flVideoThumbLength, 36);
  ui::Application::shared().enterBackground();
  auto& d = core::UserDefaults::standard();
  EXPECT_FLOAT_EQ(d.floatForKey("flVideoThumbLength"), 36.0f);
  EXPECT_NEAR(d.floatForKey("flTotalDuration"), 3.0f, 0.05f);
}

}  // namespace
}  // namespace sonvelle
