/*
 * Gives each test real files under its own temporary directory, so catalogue code runs against the
 * disk without seeing another test's data. SetUp points the process-wide paths there and writes
 * the bundle before it creates the manager, so the manager can already find both. TearDown then
 * drops the singletons, which would otherwise carry state into the next test. The helpers make
 * further archives, parse JSON and list the manager's records by name.
 */
#pragma once

// A fresh home and bundle per test (the bundle holds a small polygon.zip), and a catalogue
// without a database, registered as the process's one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/clip-editor/ai_effects_data_manager.h"
#include "app/services/snvl_data_controller.h"
#include "platform/archive/unzipper.h"
#include "platform/archive/zip_writer.h"
#include "platform/core/json.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "testsupport/temp_dir.h"

namespace sonvelle {

class CatalogueFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // The bundle path is process-wide, so the old value is kept for TearDown to put back.
    previousBundle_ = core::Paths::bundle();
    core::Paths::setHome(dir_.file("home"));
    core::Paths::setBundle(dir_.file("bundle"));
    core::Settings::resetForTesting();
    std::filesystem::create_directories(dir_.file("bundle/sonvelle"));
    writeEffectArchive(dir_.file("bundle/sonvelle/polygon.zip"), "polygon", {"poly0000.png", "poly0001.png"});
    AIEffectsDataManager::resetForTesting();
    manager_ = AIEffectsDataManager::create(std::nullopt);
    AIEffectsDataManager::setShared(manager_);
  }

  void TearDown() override {
    AIEffectsDataManager::resetForTesting();
    SNVLDataController::resetForTesting();
    core::Paths::setBundle(previousBundle_);
  }

  // An archive in the effects' format: one top folder holding the given files.
  static void writeEffectArchive(const std::string& path, const std::string& folder,
                                 const std::vector<std::string>& files,
                                 std::string password = archive::archivePassword()) {
    auto zip = archive::ZipWriter::create(path);
    // A failed ASSERT leaves only this helper: the calling test records the failure but runs on.
    // The entries are text, not images: "polygon" with "poly0000.png" gives "polygon/poly0000.png"
    // containing "frame poly0000.png".
    ASSERT_TRUE(zip);
    for (const auto& file : files)
      ASSERT_TRUE(zip->addFile(folder + "/" + file, "frame " + file, {.password = password}));
    ASSERT_TRUE(zip->close());
  }

  static core::Value json(std::string_view text) {
    auto value = core::parseJSON(text);
    EXPECT_TRUE(value) << text;
    // Malformed text fails the test through EXPECT and yields a default Value, because ASSERT
    // cannot be used in a function that returns something.
    return value.value_or(core::Value());
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& record : *manager_->arrEffectViewModels()) out.push_back(record->name);
    return out;
  }

  static std::string effectsRoot() { return core::Paths::documents() + "/AIEffectResources"; }

  testsupport::TempDir dir_{"catalogue"};
  std::string previousBundle_;
  std::shared_ptr<AIEffectsDataManager> manager_;
};

}  // namespace sonvelle
