// The road a user takes through the real program, from a clip in the photo library to a saved
// movie and back, headless on the virtual clock with every real module and no settings file.
// Each step's screen goes to a PNG in ROAD_OUTPUT_DIR for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/road_driver.h"
#include "app/shell/all_project_view_controller.h"
#include "app/shell/app_delegate.h"
#include "platform/core/paths.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"

namespace sonvelle {
namespace {

namespace fs = std::filesystem;

#define ROAD_STEP(expression)                                  \
  do {                                                         \
    auto road_step_result = (expression);                      \
    ASSERT_TRUE(road_step_result) << road_step_result.error(); \
  } while (0)

// The analytics lines the program wrote, as event names in order.
std::vector<nlohmann::json> analyticsLines(const std::string& home) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(fs::path(home) / "Library/Analytics/events.jsonl");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(nlohmann::json::parse(line, nullptr, false));
  return lines;
}

class Road : public ::testing::Test {
protected:
  void SetUp() override {
    home = dir.file("home");
    output = fs::path(ROAD_OUTPUT_DIR) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(output);
    driver = std::make_unique<road::RoadDriver>(road::RoadDriver::Options{home, output.string(), true});
  }
  void TearDown() override { driver.reset(); }

  testsupport::TempDir dir{"sonvelle-road"};
  std::string home;
  fs::path output;
  std::unique_ptr<road::RoadDriver> driver;
};

TEST_F(Road, FromAClipToASavedMovieAndBack) {
  // Fixtures: a 6 s 1080p clip of colour bars with a 440 Hz tone, in the library, access granted.
  std::string clip = testsupport::colourBars("road-bars-1080p.mp4", 1920, 1080, 6);
  ASSERT_FALSE(clip.empty());
  ASSERT_FALSE(fs::exists(fs::path(home) / "settings.json"));
  ROAD_STEP(driver->addClipToPhotoLibrary(clip));

  // 1. Start: the launch steps, the launch video, the configuration from the content mirror, home.
  ROAD_STEP(driver->launch());
  ROAD_STEP(driver->waitForHome());
  driver->snapshot("home");
  EXPECT_TRUE(driver->logged("Config fetched!"));
  EXPECT_FALSE(driver->logged("checkRemoteConfigFetch"));  // the answer, not the fallback
}

}  // namespace
}  // namespace sonvelle
