#pragma once
// The editor on the virtual clock with real generated clips: the fixture its tests share.
#include <filesystem>
#include <map>
#include <string>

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
#include "testsupport/temp_dir.h"
#include "wickbase/mr_core_object.h"

namespace sonvelle {

class EditorScreenFixture : public ::testing::Test {
protected:
  void SetUp() override {
    core::Clock::useVirtual();
    core::Paths::setHome(home.str());
    ui::Application::shared().resetForTesting();
    ui::Device::current().setProfile(ui::DeviceProfile::phone());
    media::SharedAudioOutput::shared().resetForTesting();
    media::SharedAudioOutput::shared().setOutput(std::make_shared<media::NullAudioOutput>());
    resetStore();
    // A user who has seen the onboarding hints: they would cover the screen and take the
    // first touch. The hints' own tests start from a first use.
    for (const char* key : ViewController::kOnBoardShownKeys) core::UserDefaults::standard().setBool(key, true);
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
  // The attributes of the last event of that name (empty when none was sent).
  std::map<std::string, std::string> last(const std::string& name) const {
    for (auto it = events->entries.rbegin(); it != events->entries.rend(); ++it)
      if (it->name == name) return it->attributes;
    return {};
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

// A finger drag in window points, in small steps on the clock as a hand would move.
inline void drag(ui::Window& w, core::Point from, core::Point to, int steps = 12) {
  w.touchDown(from);
  for (int i = 1; i <= steps; ++i) {
    core::Clock::current().advance(1.0 / 60);
    const double f = static_cast<double>(i) / steps;
    w.touchMove({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
  }
  core::Clock::current().advance(0.2);  // rest before lifting: no fling
  w.touchMove(to);
  w.touchUp(to);
}

}  // namespace sonvelle
