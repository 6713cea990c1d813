// The editor's appearance refresh, the bottom panel on phones with and without a home
// indicator, and the trimmed-clip hand-back: a 10 s clip (reel 120 pt, 12 pt a second) on
// the virtual clock.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "app/editor/editor_test_fixture.h"
#include "app/editor/music_placement.h"
#include "app/services/app_bundle.h"
#include "app/services/snvl_theme_manager.h"
#include "platform/core/notification_center.h"
#include "platform/media/composition.h"
#include "platform/ui/color.h"
#include "platform/ui/layer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/visual_effect_view.h"
#include "reelforge/model/video_composition_property.h"
#include "reelforge/model/video_property.h"
#include "testsupport/media_fixtures.h"

namespace sonvelle {
namespace {

constexpr double kReelBottom = 28 + 56;  // seek-time strip and reel, at the panel's top

class EditorAppearance : public EditorScreenFixture {
protected:
  void TearDown() override {
    ui::setCurrentUserInterfaceStyle(style);
    EditorScreenFixture::TearDown();
  }
  // The home screen loads the editor once on the device it runs on.
  void onDevice(const ui::DeviceProfile& profile) {
    ui::Device::current().setProfile(profile);
    window = std::make_shared<ui::Window>();  // the app's window is up before the editor loads
    window->makeKeyAndVisible();
    auto sb = ui::Storyboard::storyboardWithName(ViewController::kStoryboard);
    editor = std::dynamic_pointer_cast<ViewController>(sb->instantiateViewControllerWithIdentifier("ViewController"));
    editor->events = events;
    editor->view();
  }
  void openTenSeconds() {
    openNew(testsupport::colourBars("bars10.mp4", 320, 180, 10));
    ASSERT_DOUBLE_EQ(editor->flVideoThumbLength, 120);
  }
  core::URL track(double seconds) {
    return core::URL::fileURL(copyOf(testsupport::tone("tone" + std::to_string(seconds) + ".m4a", seconds, 440)));
  }
  static void changeTheme(ui::UserInterfaceStyle to) {
    ui::setCurrentUserInterfaceStyle(to);
    core::NotificationCenter::defaultCenter().post(kThemeChangeNotification);
    settle();
  }
  static std::vector<std::shared_ptr<ui::GradientLayer>> gradients(const ui::View& view) {
    std::vector<std::shared_ptr<ui::GradientLayer>> found;
    for (auto& l : view.layer()->sublayers())
      if (auto g = std::dynamic_pointer_cast<ui::GradientLayer>(l)) found.push_back(g);
    return found;
  }
  // Row i's container: tag i among the audio area's children, holding the wave.
  std::shared_ptr<ui::View> row(int i) {
    for (auto& v : editor->viewScrollAudioEditing->subviews())
      if (v->tag() == i && v->subviewWithTag(music_rows::kWaveTag)) return v;
    return nullptr;
  }
  static ui::Color named(const char* name) { return *AppBundle::color(name); }
  static void expectNear(ui::Color got, ui::Color want, double tolerance, const char* what) {
    EXPECT_NEAR(got.red, want.red, tolerance) << what;
    EXPECT_NEAR(got.green, want.green, tolerance) << what;
    EXPECT_NEAR(got.blue, want.blue, tolerance) << what;
    EXPECT_NEAR(got.alpha, want.alpha, tolerance) << what;
  }
  ui::UserInterfaceStyle style = ui::currentUserInterfaceStyle();
};

// Drawn, not only set: the music button's first and last columns show the two ends of its
// gradient in whichever style is current, and a theme change repaints without stacking layers.
TEST_F(EditorAppearance, ThemeChangeRepaintsBothGradientsAndTheRows) {
  openTenSeconds();
  editor->setMusicProperty(track(3), 2, "Sunny");
  settle();
  auto rowBefore = row(0);
  ASSERT_TRUE(rowBefore);
  for (auto to : {ui::UserInterfaceStyle::Dark, ui::UserInterfaceStyle::Light, ui::UserInterfaceStyle::Dark}) {
    SCOPED_TRACE(static_cast<int>(to));
    changeTheme(to);

    auto button = gradients(*editor->btnAddMusic);
    ASSERT_EQ(button.size(), 1u) << "one gradient, repainted in place";
    ASSERT_EQ(button[0]->colors().size(), 2u);
    EXPECT_EQ(button[0]->colors()[0], named("Color_audio_sg_from"));
    EXPECT_EQ(button[0]->colors()[1], named("Color_audio_sg_to"));
    EXPECT_EQ(button[0]->startPoint(), (core::Point{0, 0.5}));
    EXPECT_EQ(button[0]->endPoint(), (core::Point{1, 0.5}));
    EXPECT_DOUBLE_EQ(editor->btnAddMusic->layer()->cornerRadius(), editor->btnAddMusic->frame().size.height / 2);
    EXPECT_TRUE(editor->btnAddMusic->layer()->masksToBounds());

    auto strip = gradients(*editor->viewAddMusicGradient);
    ASSERT_EQ(strip.size(), 1u);
    EXPECT_EQ(strip[0]->colors()[0], named("Color_music_gradient").withAlpha(0));
    EXPECT_EQ(strip[0]->colors()[1], named("Color_music_gradient"));
    EXPECT_EQ(strip[0]->startPoint(), (core::Point{0.5, 0}));
    EXPECT_EQ(strip[0]->endPoint(), (core::Point{0.5, 1}));
    EXPECT_EQ(strip[0]->frame(), editor->viewAddMusicGradient->bounds());

    ASSERT_TRUE(editor->loopImage);
    EXPECT_DOUBLE_EQ(editor->loopImage->size().height, 40);

    auto image = window->renderImage(1);
    const core::Rect b = editor->btnAddMusic->convertRectToView(editor->btnAddMusic->bounds(), nullptr);
    const int y = static_cast<int>(b.midY());
    const ui::Color from = named("Color_audio_sg_from").resolved(to), end = named("Color_audio_sg_to").resolved(to);
    expectNear(image->pixel(static_cast<int>(b.minX()) + 2, y), from, 0.06, "left column");
    expectNear(image->pixel(static_cast<int>(b.maxX()) - 3, y), end, 0.06, "right column");
  }
  // The rows carry the theme's colours: each change rebuilt them.
  ASSERT_TRUE(row(0));
  EXPECT_NE(row(0), rowBefore);
}

struct PanelCase {
  const char* name;
  ui::DeviceProfile profile;
  double bottomInset;
  bool squarePlayer;  // a notch phone's player area is as high as it is wide
};
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

class EditorPanel : public EditorAppearance, public ::testing::WithParamInterface<PanelCase> {};

// The tools strip sits the window's bottom inset + 50 above the panel's bottom, the rows fill
// the space between it and the reel, and a new track keeps that layout.
TEST_P(EditorPanel, ToolsStandOnTheBottomInsetAndTheRowsFillTheRest) {
  const PanelCase& c = GetParam();
  onDevice(c.profile);
  ui::setCurrentUserInterfaceStyle(ui::UserInterfaceStyle::Dark);
  openTenSeconds();
  ASSERT_DOUBLE_EQ(window->safeAreaInsets().bottom, c.bottomInset);

  // The column: top bar, player area, then the panel down to the screen's bottom.
  const core::Rect area = editor->viewMainVPlayerArea->frame();
  EXPECT_EQ(area.size.height, c.squarePlayer ? area.size.width : 300);
  EXPECT_EQ(editor->viewVPlayerContents->frame(), editor->viewMainVPlayerArea->bounds());
  EXPECT_EQ(editor->videoPlayer->frame(), editor->viewVPlayerContents->bounds());
  EXPECT_EQ(editor->btnPlayVideo->center(), editor->viewVPlayerContents->bounds().center());
  EXPECT_DOUBLE_EQ(editor->btnFullScreen->frame().maxY(), area.size.height - 5);
  EXPECT_EQ(editor->viewActionPanel->frame(),
            core::Rect::make(0, area.maxY(), area.size.width, window->bounds().size.height - area.maxY()));

  auto expectLayout = [&](long tracks) {
    const core::Rect panel = editor->viewActionPanel->bounds();
    const double tools = c.bottomInset + 50;
    EXPECT_EQ(editor->viewEditMusicContainer->frame(),
              core::Rect::make(0, panel.size.height - tools, panel.size.width, tools));
    EXPECT_EQ(editor->viewScrollAudioEditing->frame(),
              core::Rect::make(0, kReelBottom, panel.size.width, panel.size.height - tools - kReelBottom));
    EXPECT_DOUBLE_EQ(editor->viewScrollAudioEditing->contentSize().height, 30 + 70 * tracks);
    // Nothing of the tools lies under the home indicator.
    const core::Rect save = editor->btnAddMusic->convertRectToView(editor->btnAddMusic->bounds(), nullptr);
    EXPECT_LE(save.maxY(), window->bounds().size.height - c.bottomInset);
    // Every row is reachable: the rows' content fits the space left to them.
    EXPECT_LE(editor->viewScrollAudioEditing->contentSize().height,
              editor->viewScrollAudioEditing->frame().size.height);
  };
  expectLayout(0);
  editor->setMusicProperty(track(3), 2, "Sunny");
  editor->viewScrollAudioEditing->setContentOffset({24, 0});
  editor->setMusicProperty(track(4), 2, "Evening");
  for (int i = 0; i < 3; ++i) {  // the waves render once laid out, then fade in
    window->layoutIfNeeded();
    settle();
  }
  expectLayout(2);
  // For a person to look at (the test's working folder, build/app/editor under ctest).
  EXPECT_TRUE(window->writePNG(std::string("editor-panel-") + c.name + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Phones, EditorPanel,
                         ::testing::Values(PanelCase{"phone", ui::DeviceProfile::phone(), 0, false},
                                           PanelCase{"notch", ui::DeviceProfile::notchPhone(), 34, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A clip trimmed from 10 s to 5 s: the record takes its new length, the preview and the reel
// are rebuilt for it, and a track that started at 8 s is pulled back to 1 s before the end.
TEST_F(EditorAppearance, TrimmedClipRebuildsThePreviewReelAndTracks) {
  openTenSeconds();
  editor->viewScrollAudioEditing->setContentOffset({96, 0});  // the playhead at 8 s
  editor->setMusicProperty(track(3), 2, "Late");
  settle();
  auto music = reelforge::DataController::sharedInstance()->getMusicPropertyOfIndex(0);
  ASSERT_DOUBLE_EQ(music->flWaveViewPositionX, 96);

  auto clip = SNVLDataController::sharedInstance()->getActiveVideoProperty();
  ASSERT_TRUE(clip);
  clip->timeStart = core::Time::makeWithSeconds(2, 600);
  clip->timeEnd = core::Time::makeWithSeconds(7, 600);
  ASSERT_TRUE(editor->setTrimmedVideoProperty(clip));
  EXPECT_DOUBLE_EQ(clip->timeDuration.seconds(), 5);
  EXPECT_DOUBLE_EQ(clip->timeDurationSpeedAdjusted.seconds(), 5);
  EXPECT_TRUE(clip->boolTrimmed);
  EXPECT_EQ(editor->timeLastSeek, core::Time::zero());
  EXPECT_EQ(editor->lblSeekTime->text(), "00:00");
  ASSERT_TRUE(editor->vcp && editor->vcp->avComposition);
  EXPECT_NEAR(editor->vcp->avComposition->duration().seconds(), 5, 0.05);
  EXPECT_TRUE(editor->viewProgress->isHidden()) << "the rebuild took its cover away";

  settle();
  EXPECT_DOUBLE_EQ(editor->flVideoThumbLength, 60);
  EXPECT_DOUBLE_EQ(music->flWaveViewPositionX, 48);
  EXPECT_NEAR(music->timeAppear.seconds(), 4, 1.0 / 30);
  ASSERT_TRUE(row(0));
  EXPECT_DOUBLE_EQ(row(0)->frame().origin.x, editor->getVideoThumbnailLeftInset() + 48 - music_rows::kRowGrabMargin);
}

// A trim that ends at or before its start, or a missing record, is refused: nothing changes.
TEST_F(EditorAppearance, EmptyOrInvertedTrimIsRefusedAndChangesNothing) {
  openTenSeconds();
  auto clip = SNVLDataController::sharedInstance()->getActiveVideoProperty();
  ASSERT_TRUE(clip);
  const auto start = clip->timeStart, end = clip->timeEnd, duration = clip->timeDuration;
  const auto preview = editor->vcp;
  struct Case {
    const char* name;
    core::Time start, end;
  } cases[] = {
      {"empty", core::Time::makeWithSeconds(3, 600), core::Time::makeWithSeconds(3, 600)},
      {"inverted", core::Time::makeWithSeconds(6, 600), core::Time::makeWithSeconds(2, 600)},
      {"no end", core::Time::zero(), core::Time::invalid()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clip->timeStart = c.start;
    clip->timeEnd = c.end;
    auto result = editor->setTrimmedVideoProperty(clip);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().domain, "media");
    settle();
    EXPECT_FALSE(clip->boolTrimmed);
    EXPECT_EQ(clip->timeDuration, duration);
    EXPECT_EQ(editor->vcp, preview) << "no rebuild";
    EXPECT_DOUBLE_EQ(editor->flVideoThumbLength, 120);
  }
  clip->timeStart = start;
  clip->timeEnd = end;
  EXPECT_FALSE(editor->setTrimmedVideoProperty(nullptr));
  EXPECT_EQ(editor->vcp, preview);
}

// On a pad the dimming goes: the blur views fade out over 0.25 s. A phone has none, and its
// panel keeps its order, so the recording's stop button stays above the seek-time strip.
TEST_F(EditorAppearance, TrimCancelUndimsAPadAndLeavesAPhoneAlone) {
  const auto order = editor->viewActionPanel->subviews();
  editor->videoTrimmingCanceled();
  EXPECT_EQ(editor->viewActionPanel->subviews(), order);

  onDevice(ui::DeviceProfile::pad());
  openTenSeconds();
  // Dimmed, as a trim screen leaves it.
  for (auto& blur : {editor->viewPadBlurPanel, editor->viewPadBlurAbove}) blur->setHidden(false);
  editor->viewActionPanel->bringSubviewToFront(editor->viewPadBlurPanel.get());
  editor->viewProgressBar->setAlpha(0.3);
  editor->videoTrimmingCanceled();
  auto& panel = editor->viewActionPanel->subviews();
  EXPECT_EQ(panel.back(), editor->viewProgressBar);
  EXPECT_EQ(panel[panel.size() - 2], editor->viewSeekTime);
  EXPECT_DOUBLE_EQ(editor->viewProgressBar->alpha(), 1);
  core::Clock::current().advance(0.3);
  core::Clock::current().runUntilIdle();
  for (auto& blur : {editor->viewPadBlurPanel, editor->viewPadBlurAbove}) {
    EXPECT_DOUBLE_EQ(blur->alpha(), 0);
    EXPECT_FALSE(blur->isHidden());
  }
  // Clear views let touches through to the tools.
  const core::Rect tools = editor->btnEditVideo->convertRectToView(editor->btnEditVideo->bounds(), nullptr);
  EXPECT_EQ(window->hitTest(tools.center(), nullptr), editor->btnEditVideo.get());
}

// A pad loads with four dark covers, hidden: one in the panel over the whole screen with the
// reel, its playhead and the time in front of it, one over the audio rows, one over all but the
// rows' height and one over what lies above the panel. Phones get none.
TEST_F(EditorAppearance, PadLoadsFourHiddenDarkCoversAndPhonesNone) {
  for (auto& blur :
       {editor->viewPadBlurPanel, editor->viewPadBlurAudio, editor->viewPadBlurRest, editor->viewPadBlurAbove})
    EXPECT_FALSE(blur);

  onDevice(ui::DeviceProfile::pad());
  const core::Size screen = editor->view()->bounds().size;
  const double panelTop = editor->viewActionPanel->frame().origin.y;
  const core::Rect audio = editor->viewScrollAudioEditing->frame();
  struct Cover {
    const char* name;
    std::shared_ptr<ui::View> view;
    ui::View* parent;
    core::Rect frame;
  } covers[] = {
      {"panel", editor->viewPadBlurPanel, editor->viewActionPanel.get(),
       core::Rect::make(0, -panelTop, screen.width, screen.height)},
      {"audio", editor->viewPadBlurAudio, editor->viewActionPanel.get(), audio},
      {"rest", editor->viewPadBlurRest, editor->view().get(),
       core::Rect::make(0, 0, screen.width, screen.height - audio.size.height)},
      {"above", editor->viewPadBlurAbove, editor->view().get(), core::Rect::make(0, 0, screen.width, panelTop)},
  };
  for (const auto& c : covers) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.view);
    auto effect = std::dynamic_pointer_cast<ui::VisualEffectView>(c.view);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->style(), ui::BlurEffectStyle::Dark);
    EXPECT_TRUE(c.view->isHidden());
    EXPECT_EQ(c.view->superview(), c.parent);
    EXPECT_EQ(c.view->frame(), c.frame);
  }
  EXPECT_FALSE(editor->viewPadBlurPanel->isUserInteractionEnabled());
  EXPECT_FALSE(editor->viewActionPanel->clipsToBounds());
  const auto& panel = editor->viewActionPanel->subviews();
  auto at = [&](const std::shared_ptr<ui::View>& v) {
    return std::find(panel.begin(), panel.end(), v) - panel.begin();
  };
  EXPECT_GT(at(editor->viewThumbneilContainer), at(editor->viewPadBlurPanel));
  EXPECT_GT(at(editor->viewSeekTime), at(editor->viewPadBlurPanel));
  EXPECT_EQ(editor->viewThumbneilContainer->subviews().back(), editor->viewVideoThumbneilProgress);
  // The rows' rebuild leaves the audio cover in place.
  openTenSeconds();
  editor->changeMusicViews();
  EXPECT_EQ(editor->viewPadBlurAudio->superview(), editor->viewActionPanel.get());
}

// The top bar's size under a navigation bar, and the layer moves that animate from where the
// layer was to where it is set.
TEST_F(EditorAppearance, TopBarSizeAndLayerMoves) {
  editor->sizeTopBar = {375, 50};
  EXPECT_EQ(editor->getTopBarSize(), (core::Size{375, 50})) << "no navigation bar";
  auto nav = std::make_shared<ui::NavigationController>(editor);
  nav->view();
  nav->navigationBar()->setFrame(core::Rect::make(0, -20, 375, 44));
  EXPECT_EQ(editor->getTopBarSize(), (core::Size{375, 50 - 20 + 44}));

  auto layer = ui::Layer::make();
  layer->setFrame(core::Rect::make(10, 10, 40, 40));
  ViewController::resizeLayer(*layer, {80, 20});
  EXPECT_EQ(layer->bounds().size, (core::Size{80, 20}));
  auto grow = std::dynamic_pointer_cast<ui::BasicAnimation>(layer->animationForKey("bounds"));
  ASSERT_TRUE(grow);
  EXPECT_EQ(std::get<core::Rect>(*grow->fromValue), core::Rect::make(0, 0, 40, 40));
  ViewController::moveLayer(*layer, {100, 5});
  EXPECT_EQ(layer->position(), (core::Point{100, 5}));
  auto move = std::dynamic_pointer_cast<ui::BasicAnimation>(layer->animationForKey("position"));
  ASSERT_TRUE(move);
  EXPECT_EQ(std::get<core::Point>(*move->fromValue), (core::Point{30, 30}));
}

}  // namespace
}  // namespace sonvelle
