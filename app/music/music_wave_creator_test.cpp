/*
 * Exercises the waveform drawer at two levels: the data check is called directly with hand-made
 * samples, while drawing runs against a real container view and a generated sound file. Drawing
 * answers through a completion, so each drawing test keeps the answer in an optional that stays
 * empty until the call has reported.
 */
#include "app/music/music_wave_creator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/core/log.h"
#include "platform/ui/test_support.h"
#include "testsupport/media_fixtures.h"

namespace sonvelle {
namespace {

TEST(MusicWaveCreatorData, UpToFiveNaNsPass) {
  const float nan = std::nanf("");
  struct Case {
    std::vector<float> first;
    int64_t length;
    bool valid;
  };
  const std::vector<Case> cases = {
      {{}, 0, true},
      {{0.1f, nan, nan, nan, nan, nan, 0.2f}, 7, true},
      {{nan, nan, nan, nan, nan, nan}, 6, false},
      {{nan, nan, nan, nan, nan, nan}, 5, true},  // the sixth lies past the length
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    core::setLogCapture([&](std::string_view l) { lines.emplace_back(l); });
    // The second channel is all NaN in every case, so a case can only pass if that channel is
    // ignored.
    const std::vector<std::vector<float>> data{c.first, {nan, nan, nan, nan, nan, nan, nan}};
    EXPECT_EQ(MusicWaveCreator::isWaveDataValid(&data, c.length), c.valid) << c.length;
    // The capture refers to `lines`, so it is removed before that vector goes out of scope.
    core::setLogCapture(nullptr);
    EXPECT_EQ(lines, c.valid ? std::vector<std::string>{} : std::vector<std::string>{"INVALID"});
  }
}

class MusicWaveCreatorTest : public ui::testing::UITest {
protected:
  // The worker's answer comes back through the main queue.
  template <class F>
  static bool waitFor(F done) {
    // The limit turns an answer that never comes into a failed assertion instead of a hang.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < limit) {
      idle();
      std::this_thread::yield();
    }
    // Asked once more, so an answer that arrived in the last round still counts after the limit.
    return done();
  }
  std::shared_ptr<MusicWaveCreator> creator = std::make_shared<MusicWaveCreator>();
  std::shared_ptr<ui::View> container = std::make_shared<ui::View>(core::Rect::make(0, 0, 200, 40));
};

TEST_F(MusicWaveCreatorTest, LibraryItemsGetAnEmptyPlotAndFalseAtOnce) {
  std::optional<bool> result;
  creator->createWaveOnView(container, *core::URL::fromString("ipod-library://item/item.mp3?id=1"), std::nullopt,
                            [&](bool ok) { result = ok; });
  // Read without waiting: the completion has to run inside the call itself.
  EXPECT_EQ(result, false);
  ASSERT_TRUE(creator->plot);
  EXPECT_TRUE(creator->plot->buffer().empty());
  EXPECT_FALSE(creator->audioFile);
}

TEST_F(MusicWaveCreatorTest, PlotsTheFilesWaveform) {
  const std::string path = testsupport::sound(
      "creator.mp3",
      "if(between(t\\,1\\,2)\\,0\\,0.5*sin(2*PI*440*t))|if(between(t\\,1\\,2)\\,0\\,0.5*sin(2*PI*440*t))", 3.0);
  std::optional<bool> result;
  creator->createWaveOnView(container, core::URL::fileURL(path), ui::Color::redColor(), [&](bool ok) { result = ok; });
  ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
  EXPECT_TRUE(*result);
  EXPECT_EQ(creator->plot->frame(), container->bounds());
  EXPECT_EQ(creator->plot->color.red, 1);
  const auto& b = creator->plot->buffer();
  ASSERT_EQ(b.size(), size_t(MusicWaveCreator::kPoints));
  // 1024 points over 3 seconds are about 341 a second, so point 100 lies near 0.29 s, inside the
  // tone, and point 512 at 1.5 s, mid-silence. The expected level is 0.5 / 1.414, about 0.354.
  EXPECT_NEAR(b[100], 0.5 / std::sqrt(2.0), 0.03);  // RMS of the tone
  EXPECT_LT(b[512], 0.01);                          // the silent second

  // The long form clears the container and reaches 5 points past both edges.
  container->addSubview(std::make_shared<ui::View>(core::Rect::make(0, 0, 5, 5)));
  // Emptied so that the first drawing's answer cannot end the second wait.
  result.reset();
  creator->createWaveOnView(container, core::Rect::zero(), core::URL::fileURL(path), 3, 0,
                            [&](bool ok) { result = ok; });
  // Of the first plot, the extra view and the new plot, only the last may remain, even before the
  // waveform arrives.
  ASSERT_EQ(container->subviews().size(), 1u);
  EXPECT_EQ(creator->plot->frame(), core::Rect::make(0, -5, 200, 50));
  EXPECT_TRUE(container->clipsToBounds());
  ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
  EXPECT_TRUE(*result);
}

}  // namespace
}  // namespace sonvelle
