// The road a user takes through the real program, from a clip in the photo library to a saved
// movie and back, headless on the virtual clock with every real module and no settings file.
// Each step's screen goes to a PNG in ROAD_OUTPUT_DIR for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "app/road_driver.h"
#include "app/shell/all_project_view_controller.h"
#include "app/clip-editor/filter_naming.h"
#include "app/services/project_manager.h"
#include "app/services/snvl_data_controller.h"
#include "app/editor/view_controller.h"
#include "app/export/selected_project_view_controller.h"
#include "app/export/sp_video_player.h"
#include "app/shell/app_delegate.h"
#include "app/shell/project_collection_view.h"
#include "app/shell/project_view_cell.h"
#include "platform/cloud/analytics.h"
#include "platform/core/date.h"
#include "platform/store/context.h"
#include "reelforge/model/music_property.h"
#include "reelforge/model/video_property.h"
#include "testsupport/run.h"
#include "wickbase/mr_object.h"
#include "reelforge/model/facade/data_controller.h"
#include "platform/core/paths.h"
#include "platform/gpu/image.h"
#include "platform/media/audio_sample_reader.h"
#include "platform/media/pixel_buffer.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/probe.h"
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

// The amplitude of the `hz` component of mono samples (Goertzel), 1.0 for a full-scale sine.
double toneAmplitude(const std::vector<float>& mono, int rate, double hz) {
  const double w = 2 * M_PI * hz / rate;
  double s1 = 0, s2 = 0;
  for (float x : mono) {
    double s0 = x + 2 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
  return 2 * std::sqrt(std::max(power, 0.0)) / double(mono.size());
}

// Seconds [from, to) of a movie's sound, decoded by our own reader and mixed to mono.
std::vector<float> decodedSound(const std::string& path, double from, double to, int* rate) {
  auto reader = media::AudioSampleReader::open(path);
  if (!reader) {
    ADD_FAILURE() << path << ": " << reader.error().describe();
    return {};
  }
  *rate = (*reader)->sampleRate();
  int channels = (*reader)->channelCount();
  auto samples = (*reader)->readAll(int64_t(from * *rate), int64_t((to - from) * *rate));
  if (!samples) {
    ADD_FAILURE() << path << ": " << samples.error().describe();
    return {};
  }
  std::vector<float> mono(samples->size() / size_t(channels));
  for (size_t i = 0; i < mono.size(); ++i) {
    float sum = 0;
    for (int c = 0; c < channels; ++c) sum += (*samples)[i * size_t(channels) + size_t(c)] / 32768.0f;
    mono[i] = sum / float(channels);
  }
  return mono;
}

// The lookup filter on the CPU, as the GPU pass computes it: the two 64 x 64 squares around the
// blue value, each read with a bilinear tap, mixed by blue's fraction.
std::array<double, 3> lookupReference(const media::PixelBuffer& lookup, const uint8_t rgb[3]) {
  auto tap = [&](double u, double v) {
    // Texel centres at (i + 0.5) / 512; BGRA storage.
    double x = u * lookup.width() - 0.5, y = v * lookup.height() - 0.5;
    int x0 = std::clamp(int(std::floor(x)), 0, lookup.width() - 1),
        y0 = std::clamp(int(std::floor(y)), 0, lookup.height() - 1);
    int x1 = std::min(x0 + 1, lookup.width() - 1), y1 = std::min(y0 + 1, lookup.height() - 1);
    double fx = std::clamp(x - x0, 0.0, 1.0), fy = std::clamp(y - y0, 0.0, 1.0);
    std::array<double, 3> out{};
    for (int c = 0; c < 3; ++c) {
      int channel = 2 - c;  // BGRA -> RGB
      double top = lookup.pixelAt(x0, y0)[channel] * (1 - fx) + lookup.pixelAt(x1, y0)[channel] * fx;
      double bottom = lookup.pixelAt(x0, y1)[channel] * (1 - fx) + lookup.pixelAt(x1, y1)[channel] * fx;
      out[size_t(c)] = top * (1 - fy) + bottom * fy;
    }
    return out;
  };
  double r = rgb[0] / 255.0, g = rgb[1] / 255.0, blue = rgb[2] / 255.0 * 63.0;
  auto square = [&](double index) {
    double qy = std::floor(index / 8.0), qx = index - qy * 8.0;
    return tap(qx * 0.125 + 0.5 / 512.0 + (0.125 - 1.0 / 512.0) * r,
               qy * 0.125 + 0.5 / 512.0 + (0.125 - 1.0 / 512.0) * g);
  };
  auto a = square(std::floor(blue)), b = square(std::ceil(blue));
  double f = blue - std::floor(blue);
  return {a[0] * (1 - f) + b[0] * f, a[1] * (1 - f) + b[1] * f, a[2] * (1 - f) + b[2] * f};
}

// A saved movie as the road expects it: H.264 1920x1080 at 30 fps, 6 s within one frame, AAC,
// its index before the media data; the track's tone in its sound and not the clip's 440 Hz; its
// picture the clip's colour bars through the lookup filter.
void expectSavedMovie(const std::string& movie, const std::string& clip, const std::string& lookupPng, double trackHz) {
  SCOPED_TRACE(movie);
  auto probed = testsupport::probeJson(movie, false);
  ASSERT_FALSE(probed.is_null());
  auto* video = testsupport::streamOfType(probed, "video");
  auto* audio = testsupport::streamOfType(probed, "audio");
  ASSERT_TRUE(video && audio);
  EXPECT_EQ((*video)["codec_name"], "h264");
  EXPECT_EQ((*video)["width"], 1920);
  EXPECT_EQ((*video)["height"], 1080);
  EXPECT_EQ((*video)["avg_frame_rate"], "30/1");
  EXPECT_NEAR(testsupport::probeDuration(movie), 6.0, 1.0 / 30);
  EXPECT_EQ((*audio)["codec_name"], "aac");
  auto boxes = testsupport::topLevelBoxes(movie);
  auto moov = std::find(boxes.begin(), boxes.end(), "moov"), mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  EXPECT_TRUE(moov != boxes.end() && mdat != boxes.end() && moov < mdat) << "the index comes first";

  int rate = 0;
  auto sound = decodedSound(movie, 1.0, 5.0, &rate);
  ASSERT_FALSE(sound.empty());
  double track = toneAmplitude(sound, rate, trackHz), clipTone = toneAmplitude(sound, rate, 440);
  EXPECT_GT(track, 0.01) << "the track is heard";
  EXPECT_LT(clipTone, track / 20) << "the clip's own sound is at 0";

  auto lookup = gpu::Image::load(lookupPng);
  ASSERT_TRUE(lookup) << lookupPng;
  constexpr int kWidth = 1920, kHeight = 1080;
  auto source = testsupport::decodeFrameRGB(clip, 3.0, kWidth, kHeight);
  auto saved = testsupport::decodeFrameRGB(movie, 3.0, kWidth, kHeight);
  ASSERT_EQ(source.size(), size_t(kWidth * kHeight * 3));
  ASSERT_EQ(saved.size(), source.size());
  // Only inside flat areas of the bars, where compression keeps the colour.
  auto flat = [&](int x, int y) {
    const uint8_t* centre = &source[size_t(y * kWidth + x) * 3];
    for (int dy = -6; dy <= 6; dy += 3)
      for (int dx = -6; dx <= 6; dx += 3) {
        const uint8_t* p = &source[size_t((y + dy) * kWidth + x + dx) * 3];
        for (int c = 0; c < 3; ++c)
          if (std::abs(p[c] - centre[c]) > 2) return false;
      }
    return true;
  };
  int compared = 0, changedByFilter = 0;
  double worst = 0;
  for (int y = 20; y < kHeight - 20; y += 36)
    for (int x = 20; x < kWidth - 20; x += 36) {
      if (!flat(x, y)) continue;
      const uint8_t* in = &source[size_t(y * kWidth + x) * 3];
      const uint8_t* out = &saved[size_t(y * kWidth + x) * 3];
      auto want = lookupReference(*lookup->pixels, in);
      for (int c = 0; c < 3; ++c) {
        worst = std::max(worst, std::abs(out[c] - want[size_t(c)]));
        if (std::abs(want[size_t(c)] - in[c]) > 12) ++changedByFilter;
      }
      ++compared;
    }
  EXPECT_GT(compared, 200);
  EXPECT_GT(changedByFilter, 50) << "the chosen filter must change the bars for this check to mean anything";
  EXPECT_LE(worst, 12) << "the saved picture is the filtered clip within the compression's error";
}

// The road's choices: a track of the catalogue (a 220 Hz tone, far from the clip's 440 Hz), a
// lookup filter that moves the bars' colours well away from their own, a downloadable effect.
constexpr const char* kCategory = "Chill";
constexpr const char* kTrack = "Slow Tide";  // "Slow Tide.mp3" as the list shows it
constexpr double kTrackHz = 220;
constexpr const char* kFilterCategory = "Duotone";
constexpr int64_t kFilterCategoryIndex = 2;
constexpr const char* kFilter = "D2";
constexpr int64_t kFilterRow = 2;
constexpr const char* kEffect = "Disco Light";
constexpr const char* kEffectFolder = "disco_light";  // its archive's name

// A project thumbnail is the clip's first frame through the chosen lookup filter.
void expectFilteredThumbnail(const ui::Image& thumbnail, const std::string& clip, const std::string& lookupPng) {
  auto lookup = gpu::Image::load(lookupPng);
  ASSERT_TRUE(lookup) << lookupPng;
  const int width = thumbnail.pixelWidth(), height = thumbnail.pixelHeight();
  auto source = testsupport::decodeFrameRGB(clip, 0.0, width, height);
  ASSERT_EQ(source.size(), size_t(width * height * 3));
  int compared = 0;
  double worst = 0;
  for (int y = 4; y < height - 4; y += 4)
    for (int x = 4; x < width - 4; x += 4) {
      const uint8_t* in = &source[size_t(y * width + x) * 3];
      bool flat = true;
      for (int d : {-3, 3})
        for (int c = 0; c < 3; ++c)
          flat = flat && std::abs(source[size_t(y * width + x + d) * 3 + size_t(c)] - in[c]) <= 2 &&
                 std::abs(source[size_t((y + d) * width + x) * 3 + size_t(c)] - in[c]) <= 2;
      if (!flat) continue;
      auto want = lookupReference(*lookup->pixels, in);
      auto got = thumbnail.pixel(x, y);
      double channels[3] = {got.red * 255, got.green * 255, got.blue * 255};
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(channels[c] - want[size_t(c)]));
      ++compared;
    }
  EXPECT_GT(compared, 50);
  EXPECT_LE(worst, 16) << "the thumbnail is the first frame through the chosen filter";
}

// The project store's file as another reader sees it.
struct StoredProject {
  std::string guid, name;
  double creationDate = 0;
  std::shared_ptr<reelforge::VideoProperty> clip;
  std::vector<std::shared_ptr<reelforge::MusicProperty>> musics;
};
std::vector<StoredProject> storedProjects(const std::string& home) {
  core::Error error;
  auto context = store::Context::open(home + "/Library/Application Support/CoreDataModels.sqlite", &error);
  if (!context) {
    ADD_FAILURE() << "the project store cannot be read: " << error.describe();
    return {};
  }
  auto text = [](const store::Value& v) {
    auto s = std::get_if<std::string>(&v);
    return s ? *s : std::string();
  };
  auto decoded = [](const store::Value& v) -> std::shared_ptr<wickbase::MRObject> {
    auto blob = std::get_if<store::Blob>(&v);
    if (!blob) return nullptr;
    return wickbase::MRObject::objectWithArchivedData(
        std::string_view(reinterpret_cast<const char*>(blob->bytes.data()), blob->bytes.size()));
  };
  std::vector<StoredProject> projects;
  for (const auto& row : context->fetch("Project")) {
    StoredProject p;
    p.guid = text(row->value("guid"));
    p.name = text(row->value("name"));
    store::Value date = row->value("creationDate");
    if (auto seconds = std::get_if<double>(&date)) p.creationDate = *seconds;
    for (const auto& video : context->fetch("VideoPropertyDTO", {{"parentGuid", p.guid}}))
      p.clip = std::dynamic_pointer_cast<reelforge::VideoProperty>(decoded(video->value("videoProperty")));
    for (const auto& music : context->fetch("MusicPropertyDTO", {{"parentGuid", p.guid}}))
      if (auto record = std::dynamic_pointer_cast<reelforge::MusicProperty>(decoded(music->value("musicProperty"))))
        p.musics.push_back(record);
    projects.push_back(p);
  }
  return projects;
}

// The events' names in the analytics lines, with the screen's name after "Screen".
std::vector<std::string> analyticsEvents(const std::string& home) {
  if (auto lines = std::dynamic_pointer_cast<cloud::JsonLinesAnalytics>(cloud::Analytics::sink())) lines->flush();
  std::vector<std::string> events;
  for (const auto& line : analyticsLines(home)) {
    if (!line.is_object()) continue;
    std::string name = line.value("name", "");
    if (name == "Screen" && line.contains("parameters")) name += " " + line["parameters"].value("NAME", "");
    events.push_back(name);
  }
  return events;
}

// `wanted` appears in `events` in this order (other events may come between).
::testing::AssertionResult inOrder(const std::vector<std::string>& events, const std::vector<std::string>& wanted) {
  size_t at = 0;
  for (const auto& event : events)
    if (at < wanted.size() && event == wanted[at]) ++at;
  if (at == wanted.size()) return ::testing::AssertionSuccess();
  std::string all;
  for (const auto& e : events) all += "\n  " + e;
  return ::testing::AssertionFailure() << "missing or out of order: " << wanted[at] << "; the lines were:" << all;
}

// The mean difference of two PNGs' pixels (0..255) inside a rectangle of pixels.
double meanDifference(const std::string& a, const std::string& b, int x0, int y0, int x1, int y1) {
  auto first = gpu::Image::load(a), second = gpu::Image::load(b);
  if (!first || !second || first->pixels->width() != second->pixels->width()) return -1;
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y1; y += 2)
    for (int x = x0; x < x1; x += 2) {
      for (int c = 0; c < 3; ++c) sum += std::abs(first->pixels->pixelAt(x, y)[c] - second->pixels->pixelAt(x, y)[c]);
      n += 3;
    }
  return n ? sum / n : -1;
}

// The road's main events in the analytics lines, in their order.
// (The picker opens by itself here: "Screen" picker comes only from "create new".)
const std::vector<std::string> kRoadEvents = {"App_launched",        "Screen home",
                                              "Remote_config",       "Picker_information",
                                              "Media_selected",      "MS_OPENED",
                                              "Project_started",     "MS_CATEGORY_OPENED",
                                              "MS_DOWNLOAD_STARTED", "MS_DOWNLOAD_COMPLETED",
                                              "Music_imported",      "Screen editing",
                                              "Screen video_edit",   "Saved",
                                              "Screen home",         "Project_started",
                                              "Screen editing",      "Screen home"};

// The share of a view's area, as the window draws it, whose pixels `counts` (every second pixel,
// 2 points in from the edges; those `skip` leaves out are not looked at). Not a number for an empty area, which no
// check passes.
double drawnShare(ui::Window& window, const ui::View& view, const std::function<bool(const ui::Color&)>& counts,
                  const std::function<bool(core::Point, core::Rect)>& skip = nullptr) {
  auto drawn = window.renderImage(1);
  core::Rect area = view.convertRectToView(view.bounds(), nullptr);
  int hits = 0, all = 0;
  for (int y = int(area.minY()) + 2; y < int(area.maxY()) - 2; y += 2)
    for (int x = int(area.minX()) + 2; x < int(area.maxX()) - 2; x += 2) {
      if (skip && skip({double(x), double(y)}, area)) continue;
      hits += counts(drawn->pixel(x, y));
      ++all;
    }
  return all ? double(hits) / all : std::nan("");
}

// What a person sees of the project's cell: the share of grey pixels in its thumbnail's area
// (the play badge in the middle left out). The colour bars' greys turn to the filter's colours,
// so a filtered picture on top has next to none.
double visibleGreyShare(ui::Window& window, const ProjectViewCell& cell) {
  auto grey = [](const ui::Color& c) {
    double r = c.red * 255, g = c.green * 255, b = c.blue * 255;
    return std::abs(r - g) < 10 && std::abs(g - b) < 10 && r > 60;
  };
  auto badge = [](core::Point p, core::Rect area) {
    return std::hypot(p.x - area.center().x, p.y - area.center().y) < 24;
  };
  return drawnShare(window, *cell.imgViewThumbneil, grey, badge);
}

// The share of the editor's player area that is not black: a player that draws the clip fills
// most of it, a hidden or empty one none.
double playerPictureShare(ui::Window& window, const ViewController& editor) {
  return drawnShare(window, *editor.videoPlayer, [](const ui::Color& c) {
    return std::max({c.red, c.green, c.blue}) > 0.15;
  });
}

class Road : public ::testing::Test {
protected:
  void SetUp() override {
    const char* given = std::getenv("ROAD_HOME");
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The second process's test runs only when the road starts it over its home.
    if (name == "SecondProcessOverTheSameHome" && !(given && *given))
      GTEST_SKIP() << "started by FromAClipToASavedMovieAndBack over its home";
    home = given && *given ? given : dir.file("home");
    output = fs::path(ROAD_OUTPUT_DIR) / name;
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
  std::string clipPath = testsupport::colourBars("road-bars-1080p.mp4", 1920, 1080, 6);
  ASSERT_FALSE(clipPath.empty());
  ASSERT_FALSE(fs::exists(fs::path(home) / "settings.json"));
  ROAD_STEP(driver->addClipToPhotoLibrary(clipPath));

  // 1. Start: the launch steps, the launch video, the configuration from the content mirror, home.
  ROAD_STEP(driver->launch());
  ROAD_STEP(driver->waitForHome());
  driver->snapshot("home");
  EXPECT_TRUE(driver->logged("Config fetched!"));
  EXPECT_FALSE(driver->logged("checkRemoteConfigFetch"));  // the answer, not the fallback

  // 2. The clip picked in the picker's grid: the music screen over the editor, the project made.
  ROAD_STEP(driver->pickNewestClip());
  auto& projects = ProjectManager::shared()->allProjets();
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_EQ(projects[0]->name(), "SNVL  1");

  // 3. A catalogue track that the content mirror serves.
  ROAD_STEP(driver->chooseTrack(kCategory, kTrack));
  auto model = SNVLDataController::sharedInstance()->getDataController();
  ASSERT_EQ(model->getMusicPropertyCount(), 1);
  auto music = model->getMusicPropertyByIndex(0);
  EXPECT_EQ(music->intAudioType, 2);
  ASSERT_TRUE(music->url);
  EXPECT_TRUE(fs::exists(music->url->path()));
  EXPECT_TRUE(music->url->path().starts_with(core::Paths::documents() + "/")) << music->url->path();

  // 4. A lookup filter and a downloadable AI effect in the clip editor.
  ROAD_STEP(driver->chooseFilterAndEffect(kFilterCategory, kFilter, kEffect));
  auto clip = SNVLDataController::sharedInstance()->getActiveVideoProperty();
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->intFilterCategory, kFilterCategoryIndex);
  EXPECT_EQ(clip->intFilter, kFilterRow);
  EXPECT_TRUE(fs::is_directory(core::Paths::documents() + "/AIEffectResources/" + kEffectFolder));
  auto newEditor = driver->top<ViewController>();
  ASSERT_TRUE(newEditor);
  const double newProjectShare = playerPictureShare(*driver->window(), *newEditor);
  EXPECT_GT(newProjectShare, 0.5) << "the new project's editor draws its clip";

  // 5. Saved at 1080p: the movie in Documents and in the library, the share screen, home.
  ROAD_STEP(driver->saveAt1080p());
  std::string movie = core::Paths::documents() + "/SNVL/SNVLMovie.mov";
  ASSERT_TRUE(fs::exists(movie));
  std::string lookupPng =
      core::Paths::documents() + "/Filters/" + filterImageFileName(kFilterCategoryIndex, kFilterRow);
  expectSavedMovie(movie, clipPath, lookupPng, kTrackHz);
  auto copy = driver->libraryCopyOfTheMovie();
  ASSERT_FALSE(copy.empty());
  expectSavedMovie(copy, clipPath, lookupPng, kTrackHz);

  // 6. Home lists the project first with its filtered thumbnail, name and today's date; its
  // preview plays; "edit" resumes it with its music and filter; back home.
  auto cell = driver->projectCell(0);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->lblProjectName->text(), "SNVL  1");
  EXPECT_EQ(cell->lblModifiedDate->text(), core::format(core::Date::now(), "MMM d, y"));
  ASSERT_TRUE(cell->imgViewThumbneil->image());
  expectFilteredThumbnail(*cell->imgViewThumbneil->image(), clipPath, lookupPng);
  EXPECT_LT(visibleGreyShare(*driver->window(), *cell), 0.05) << "the filtered thumbnail is what shows";
  ROAD_STEP(driver->openProjectPreview(0));
  auto previewPlayer = driver->projectPreview()->videoPlayer.lock();
  ASSERT_TRUE(previewPlayer && previewPlayer->player());
  double shownAt = previewPlayer->player()->currentTime().seconds();
  ROAD_STEP(driver->tap(previewPlayer, "the preview's player"));  // a tap plays
  EXPECT_TRUE(driver->settleUntil([&] { return previewPlayer->player()->currentTime().seconds() > shownAt + 0.5; }, 20))
      << "the preview plays";
  ROAD_STEP(driver->editFromPreview());
  auto editor = driver->top<ViewController>();
  ASSERT_TRUE(editor);
  ASSERT_EQ(model->getMusicPropertyCount(), 1);
  EXPECT_EQ(model->getMusicPropertyByIndex(0)->intAudioType, 2);
  EXPECT_EQ(model->getMusicPropertyByIndex(0)->url, music->url);
  auto resumed = SNVLDataController::sharedInstance()->getActiveVideoProperty();
  ASSERT_TRUE(resumed);
  EXPECT_EQ(resumed->intFilterCategory, kFilterCategoryIndex);
  EXPECT_EQ(resumed->intFilter, kFilterRow);
  // The resumed editor draws its clip as the new project's did, standing and playing.
  driver->wait(1.5);
  driver->snapshot("editor-resumed-later");
  EXPECT_NEAR(playerPictureShare(*driver->window(), *editor), newProjectShare, 0.1) << "the resumed editor's player";
  ROAD_STEP(driver->closeEditorHint(*editor));
  ROAD_STEP(driver->tap(editor->btnPlayVideo, "the editor's play button"));
  ASSERT_TRUE(editor->boolPlayerPlaying);
  driver->wait(1.0);
  driver->snapshot("editor-resumed-playing");
  EXPECT_GT(editor->avPlayer->currentTime().seconds(), 0.5);
  EXPECT_NEAR(playerPictureShare(*driver->window(), *editor), newProjectShare, 0.1) << "the resumed editor playing";
  ROAD_STEP(driver->tap(editor->btnPlayVideo, "the editor's play button"));  // paused again
  ROAD_STEP(driver->backHomeFromEditor());
  EXPECT_LT(visibleGreyShare(*driver->window(), *driver->projectCell(0)), 0.05) << "nothing stale over the cell";

  // 7. To the background (the store saves, "BGSave" begins), then terminated: tmp emptied, the
  // exported movie removed, its library copy kept.
  std::ofstream(core::Paths::tmp() + "/left-over.tmp") << "x";
  ROAD_STEP(driver->enterBackgroundAndTerminate());
  EXPECT_TRUE(fs::is_empty(core::Paths::tmp()));
  EXPECT_FALSE(fs::exists(movie));
  EXPECT_TRUE(fs::exists(copy));

  // The store on disk: the project with its name, date, filter and music; its thumbnail file.
  auto stored = storedProjects(home);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "SNVL  1");
  EXPECT_NEAR(stored[0].creationDate, core::Date::now().timeIntervalSince1970, 3600);
  ASSERT_TRUE(stored[0].clip);
  EXPECT_EQ(stored[0].clip->intFilterCategory, kFilterCategoryIndex);
  EXPECT_EQ(stored[0].clip->intFilter, kFilterRow);
  ASSERT_EQ(stored[0].musics.size(), 1u);
  EXPECT_EQ(stored[0].musics[0]->strMusicName.value_or(""), kTrack);
  ASSERT_TRUE(stored[0].musics[0]->url);
  EXPECT_TRUE(stored[0].musics[0]->url->path().starts_with(core::Paths::documents() + "/"));
  // The store never writes a project's thumbnail file, only reads it and deletes it with the
  // project: one left by an earlier version must go with the project in step 8.
  std::string thumbnail = core::Paths::documents() + "/" + stored[0].guid + "_project.png";
  EXPECT_FALSE(fs::exists(thumbnail));
  ASSERT_TRUE(ui::Image::filled(8, 8, ui::Color(1, 0, 0, 1))->writePNG(thumbnail));

  // The analytics lines of the road's main events, in order.
  EXPECT_TRUE(inOrder(analyticsEvents(home), kRoadEvents));

  // The program itself over this home draws the project's cell, unlike a home without projects.
  std::string withProject = (output / "program-home.png").string(), empty = (output / "program-empty.png").string();
  ASSERT_EQ(testsupport::run({SONVELLE_PROGRAM, "--headless", "--snapshot", withProject, "--home", home}), 0);
  ASSERT_EQ(testsupport::run({SONVELLE_PROGRAM, "--headless", "--snapshot", empty, "--home", dir.file("empty-home")}),
            0);
  EXPECT_GT(meanDifference(withProject, empty, 0, 600, 750, 1100), 10) << "the grid's area shows the project";

  // 8. A second process over the same home: it reads the store from disk.
  setenv("ROAD_HOME", home.c_str(), 1);
  int second = testsupport::run({"/proc/self/exe", "--gtest_filter=Road.SecondProcessOverTheSameHome"});
  unsetenv("ROAD_HOME");
  EXPECT_EQ(second, 0) << "the second process failed (its output is above)";
  EXPECT_FALSE(fs::exists(thumbnail));
  EXPECT_TRUE(storedProjects(home).empty());
}

// Step 8, in the process the road starts over its home: the project is listed; its preview
// opens and Delete removes it; home shows the placeholder.
TEST_F(Road, SecondProcessOverTheSameHome) {
  ROAD_STEP(driver->launch());
  ROAD_STEP(driver->waitForHome());
  ASSERT_EQ(ProjectManager::shared()->allProjets().size(), 1u);
  auto cell = driver->projectCell(0);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->lblProjectName->text(), "SNVL  1");
  ROAD_STEP(driver->openProjectPreview(0));
  ROAD_STEP(driver->deleteFromPreview());
  EXPECT_TRUE(ProjectManager::shared()->allProjets().empty());
  EXPECT_EQ(driver->projectGrid()->numberOfItemsInSection(0), 1) << "the placeholder";
  EXPECT_TRUE(driver->home()->viewProjectsSection.lock() == nullptr ||
              driver->home()->viewProjectsSection.lock()->isHidden());
}

}  // namespace
}  // namespace sonvelle
