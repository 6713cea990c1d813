// The road of the end-to-end test in one process on the real clock: launch, home, the picker,
// a downloaded catalogue track, a lookup filter and a downloaded AI effect, and the save at
// 1080p, with every wait the screens impose. Prints the save's wall time (from the quality
// choice to the share screen, less the save flow's fixed 1.0 s wait) and that time divided by
// the movie's length.
//   road_bench <clip> <work folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/road_driver.h"
#include "platform/core/paths.h"
#include "testsupport/probe.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <clip> <work folder>\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  fs::path work = fs::absolute(argv[2]);
  fs::remove_all(work / "home");
  sonvelle::road::RoadDriver driver({(work / "home").string(), (work / "screens").string(), false});
  double saveSeconds = 0;
  auto fail = [](const std::string& step, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", step.c_str(), why.c_str());
    return 1;
  };
  if (auto s = driver.addClipToPhotoLibrary(fs::absolute(argv[1]).string()); !s) return fail("library", s.error());
  if (auto s = driver.launch(); !s) return fail("launch", s.error());
  if (auto s = driver.waitForHome(); !s) return fail("home", s.error());
  if (auto s = driver.pickNewestClip(); !s) return fail("picker", s.error());
  if (auto s = driver.chooseTrack("Chill", "Slow Tide"); !s) return fail("music", s.error());
  if (auto s = driver.chooseFilterAndEffect("Duotone", "D2", "Disco Light"); !s) return fail("clip editor", s.error());
  // Keep the movie for its length: the save's Home would not remove it, termination would.
  if (auto s = driver.saveAt1080p(&saveSeconds); !s) return fail("save", s.error());
  std::string movie = core::Paths::documents() + "/SNVL/SNVLMovie.mov";
  double length = testsupport::probeDuration(movie);
  if (!(length > 0)) return fail("movie", "no movie at " + movie);
  constexpr double kFixedWait = 1.0;  // the progress view shows this long before the export starts
  double exportSeconds = saveSeconds - kFixedWait;
  std::printf("movie %.3f s, save %.3f s (export %.3f s)\n", length, saveSeconds, exportSeconds);
  std::printf("road_export_realtime_factor=%.3f\n", exportSeconds / length);
  return 0;
}
