#pragma once

// A fresh home folder per test with the project store, the editing facade and the editing model
// emptied, a fixed wall clock, and small generated media.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/services/clip_editor_link.h"
#include "app/services/media.h"
#include "app/services/project_manager.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/date.h"
#include "platform/core/paths.h"
#include "platform/ui/application.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"
#include "wickbase/mr_core_object.h"

namespace sonvelle {

class ProjectStoreFixture : public ::testing::Test {
protected:
  void SetUp() override {
    home_ = homeDir_.str();
    core::Paths::setHome(home_);
    now_ = 1'700'000'000;
    core::Date::setNowProvider([this] { return now_; });
    ui::Application::shared().resetForTesting();
    reopen();
    SNVLDataController::resetForTesting();
    ClipEditorLink::setShared(nullptr);
    dataController()->removeAllMediaProperty();
  }
  void TearDown() override {
    ProjectManager::resetForTesting();
    SNVLDataController::resetForTesting();
    wickbase::MRKeyedContext::sharedInstance().removeAllContexts();
    dataController()->removeAllMediaProperty();
    core::Date::setNowProvider({});
    ui::Application::shared().resetForTesting();
  }

  // Starts the store afresh from what is on disk, as a new run of the app would.
  void reopen() {
    ProjectManager::resetForTesting();
    wickbase::MRKeyedContext::sharedInstance().removeAllContexts();
  }
  void advanceDate(double seconds) { now_ += seconds; }

  static std::shared_ptr<ProjectManager> manager() { return ProjectManager::shared(); }
  static std::shared_ptr<SNVLDataController> facade() { return SNVLDataController::sharedInstance(); }
  static std::shared_ptr<reelforge::DataController> dataController() {
    return reelforge::DataController::sharedInstance();
  }
  static std::string documents() { return core::Paths::documents(); }

  // A new project from the picked file (the test clip by default); the active project.
  std::shared_ptr<Project> newProject(const std::string& path = "") {
    facade()->createNewProjectWith(FileMedia(path.empty() ? clip() : path));
    return manager()->activeProject();
  }

  // A device-library song on the timeline: its URL is kept as it is when the project resumes.
  static void addLibrarySong(const std::string& path) {
    auto song = std::make_shared<reelforge::MusicProperty>();
    song->url = core::URL::fileURL(path);
    song->intAudioType = 3;
    song->flVolume = 1.0;
    dataController()->addMusicProperty(song);
  }

  // 64 x 48, 1 s at 30 fps with a 440 Hz tone.
  static std::string clip() { return fixture("clip", {.tone = true}); }
  // A tone alone.
  static std::string tone() { return fixture("tone", {.tone = true, .video = false}); }
  // A picture without sound.
  static std::string silentMovie() { return fixture("silent", {}); }
  static std::string fixture(const std::string& name, testsupport::ClipOptions options) {
    std::string path = testsupport::indexClip(name, options);
    EXPECT_FALSE(path.empty()) << "ffmpeg could not make " << name;
    return path;
  }

  static void writeFile(const std::string& path, const std::string& content = "x") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  static void copyFile(const std::string& from, const std::string& to) {
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  }

  testsupport::TempDir homeDir_{"project-store-home"};
  std::string home_;
  double now_ = 0;
};

}  // namespace sonvelle
