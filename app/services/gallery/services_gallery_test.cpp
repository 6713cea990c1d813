// The kit on one screen, rendered headless to PNG for a person to look at (build folder:
// services-gallery.png, services-gallery-alert.png), with a few pixel checks that it drew.
#include <gtest/gtest.h>

#include "app/services/app_bundle.h"
#include "app/services/circular_progress_view.h"
#include "app/services/custom_label.h"
#include "app/services/mr_tool_bar.h"
#include "app/services/mrw_designable_button.h"
#include "app/services/mrw_designable_vertical_button.h"
#include "app/services/mrw_designable_view.h"
#include "app/services/mrw_feature_button.h"
#include "app/services/mrw_gradient_button.h"
#include "app/services/progress_alert.h"
#include "app/services/theme_type_view.h"
#include "app/services/video_editing_tool_bar.h"
#include "app/services/view_effects.h"
#include "platform/core/clock.h"
#include "platform/ui/test_support.h"

namespace {

using namespace sonvelle;
using R = core::Rect;
using ui::Color;

// Adds a heading line to the page. Its 343 points leave a margin of 16 on both sides of a
// 375-point screen, and the text turns gray when the bundle has no subtitle colour.
std::shared_ptr<ui::Label> caption(const std::shared_ptr<ui::View>& root, double y, const char* text) {
  auto label = std::make_shared<ui::Label>(R::make(16, y, 343, 18));
  label->setText(text);
  label->setFont(ui::Font::boldSystemFont(13));
  label->setTextColor(AppBundle::color("Color_Text_Subtitle").value_or(Color::grayColor()));
  root->addSubview(label);
  return label;
}

// Builds the whole page in viewDidLoad from fixed frames meant for a screen 375 points wide. The
// members keep hold of views so that the test can look at them after rendering; the remaining
// views are held only by the view tree.
class KitGallery : public ui::ViewController {
public:
  void viewDidLoad() override {
    auto root = view();
    root->setBackgroundColor(AppBundle::color("Color_Background"));

    caption(root, 50, "MRToolBar (MRToolBarSettingInfo)");
    toolBar = MRToolBar::make(R::make(0, 72, 375, 60));
    root->addSubview(toolBar);
    toolBar->selectToolOfTitle("Filters");

    caption(root, 140, "VideoEditingToolBar (sorted, borders)");
    auto panel = std::make_shared<ui::View>(R::make(0, 162, 375, 70));
    panel->setBackgroundColor(Color::fromHex("1C1C1E"));
    root->addSubview(panel);
    // Placed in the panel's own coordinates, hence the zero origin, and kept through the base type
    // like the first bar.
    editingBar = MRToolBar::make<VideoEditingToolBar>(R::make(0, 0, 375, 70));
    panel->addSubview(editingBar);

    caption(root, 244, "Designable buttons and views");
    gradientButton = std::make_shared<MRWDesignableButton>(R::make(16, 268, 160, 44));
    gradientButton->setTitle("Gradient", ui::ControlStateNormal);
    gradientButton->setTitleColor(Color::whiteColor(), ui::ControlStateNormal);
    // Half of the 44-point height, which makes both ends full half circles.
    gradientButton->setCornerRadius(22);
    gradientButton->setGradientColorFrom(CircularProgressView::orange());
    gradientButton->setGradientColorTo(Color::fromHex("C2185B"));
    // Going by the pixel check in the test, true makes the colours run from left to right, in
    // spite of the name.
    gradientButton->setGradientColorTypeVertical(true);
    root->addSubview(gradientButton);

    // Starts 16 points after the button (16 + 160 + 16 = 192) and ends at 359, which leaves the
    // same margin on the right.
    auto card = std::make_shared<MRWDesignableView>(R::make(192, 268, 167, 44));
    card->setCornerRadius(8);
    card->setGradientColorFrom(Color::fromHex("3A7BD5"));
    card->setGradientColorTo(Color::fromHex("00D2FF"));
    root->addSubview(card);

    auto vertical = std::make_shared<MRWDesignableVerticalButton>(R::make(16, 324, 90, 80));
    vertical->setImage(AppBundle::image("tool_voice"), ui::ControlStateNormal);
    vertical->setTitle("Mic", ui::ControlStateNormal);
    vertical->setTitleColor(AppBundle::color("Color_Text_Title"), ui::ControlStateNormal);
    vertical->setCornerRadius(10);
    vertical->setBackgroundColor(AppBundle::color("Color_Panel"));
    vertical->layoutIfNeeded();
    vertical->setCenterVertically(4);
    root->addSubview(vertical);

    const char* themes[] = {"System", "Dark", "Light"};
    for (int i = 0; i < 3; ++i) {
      // Each step of 82 is a 74-point tile and a gap of 8, so the tiles start at 118, 200 and 282.
      auto tile = std::make_shared<ThemeTypeView>(R::make(118 + i * 82, 324, 74, 80));
      tile->setCornerRadius(10);
      tile->setBackgroundColor(AppBundle::color("Color_Panel"));
      tile->selectionView = std::make_shared<ui::View>(tile->bounds());
      tile->selectionView->setBackgroundColor(CircularProgressView::orange());
      // Added before the button, so the selection colour lies beneath the title and does not cover
      // it.
      tile->addSubview(tile->selectionView);
      tile->ttBtn = std::make_shared<ui::Button>();
      tile->ttBtn->setFrame(tile->bounds());
      tile->ttBtn->setTitle(themes[i], ui::ControlStateNormal);
      tile->addSubview(tile->ttBtn);
      // Only "Dark" is selected, so the picture shows both states of a tile.
      tile->markToolAsSelected(i == 1);
      root->addSubview(tile);
      tiles.push_back(tile);
    }

    // Made 30 points high, yet the test expects 70 after layout, which is 150 * 7 / 15. The
    // gradient view beside it has that height from the start.
    feature = std::make_shared<MRWFeatureButton>(R::make(16, 420, 150, 30));
    feature->setTitle("Feature 15:7", ui::ControlStateNormal);
    feature->setBackgroundColor(Color::fromHex("34C759"));
    root->addSubview(feature);

    auto gradientView = std::make_shared<MRWGradienView>(R::make(182, 420, 177, 70));
    gradientView->setGradientColor(Color::fromHex("8E2DE2"), Color::fromHex("4A00E0"), true);
    gradientView->setCornerRadius(8);
    // Keeps subviews inside the rounded corners too, not just the background.
    gradientView->setClipsToBounds(true);
    root->addSubview(gradientView);
    // Fills the gradient view. With the shift its text names, the middle of the line goes from 35
    // to 60, still within the height of 70.
    auto lowered = std::make_shared<customLabel>(R::make(0, 0, 177, 70));
    lowered->setText("customLabel, 25 pt lower");
    lowered->setFont(ui::Font::systemFont(12));
    lowered->setTextColor(Color::whiteColor());
    lowered->setTextAlignment(ui::TextAlignment::Center);
    gradientView->addSubview(lowered);

    caption(root, 510, "CircularProgressView at 0, 42.9 and 100");
    // Both ends of the range and a value with a fraction.
    float values[] = {0.0f, 42.9f, 100.0f};
    for (int i = 0; i < 3; ++i) {
      auto ring = std::make_shared<CircularProgressView>(R::make(30 + i * 115, 540, 82, 82));
      ring->setProgress(values[i]);
      root->addSubview(ring);
      rings.push_back(ring);
    }

    caption(root, 640, "Blur stand-in over a gradient (light, dark)");
    auto backdrop = std::make_shared<ui::View>(R::make(16, 664, 343, 60));
    mrw_setGradientColor(*backdrop, Color::fromHex("FF6A20"), Color::fromHex("3A7BD5"));
    root->addSubview(backdrop);
    auto light = std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::Light, R::make(0, 0, 171, 60));
    // Starts at 172, so one point of bare backdrop stays visible between the halves: 171 + 1 + 171
    // = 343.
    auto dark = std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::Dark, R::make(172, 0, 171, 60));
    backdrop->addSubview(light);
    backdrop->addSubview(dark);
  }

  std::shared_ptr<MRToolBar> toolBar, editingBar;
  std::shared_ptr<MRWDesignableButton> gradientButton;
  std::shared_ptr<MRWFeatureButton> feature;
  std::vector<std::shared_ptr<ThemeTypeView>> tiles;
  std::vector<std::shared_ptr<CircularProgressView>> rings;
};

// Swaps the last four characters for the suffix, so "x.png" and "-alert.png" give "x-alert.png".
// The configured path must therefore end in a dot and three letters.
std::string siblingPath(const std::string& suffix) {
  std::string path = SERVICES_GALLERY_PNG;
  return path.replace(path.size() - 4, 4, suffix);
}

TEST(ServicesGallery, RendersTheKitAndTheProgressAlert) {
  // With the virtual clock, time moves only through advance(), so the test neither waits nor
  // depends on the speed of the machine. It is set before any view exists.
  core::Clock::useVirtual();
  ui::Application::shared().resetForTesting();
  ui::Device::current().setProfile(ui::DeviceProfile::notchPhone());
  ui::setCurrentUserInterfaceStyle(ui::UserInterfaceStyle::Light);
  auto window = std::make_shared<ui::Window>();
  auto gallery = std::make_shared<KitGallery>();
  window->setRootViewController(gallery);
  window->makeKeyAndVisible();
  // Gives layout and opening animations half a second of virtual time before the picture is taken.
  core::Clock::current().advance(0.5);

  // Rendered at scale 2, so the pixel positions below are points times two.
  auto image = window->renderImage(2);
  ASSERT_TRUE(image);
  ASSERT_TRUE(image->writePNG(SERVICES_GALLERY_PNG));
  EXPECT_EQ(gallery->toolBar->items().size(), 6u);
  EXPECT_EQ(gallery->editingBar->items().front()->infoTool->title, "Trim");
  ASSERT_TRUE(gallery->toolBar->items()[0]->currentImage());  // the rendered SVG
  EXPECT_EQ(gallery->feature->frame().height(), 70);
  // The gradient button runs orange on the left into its second colour on the right.
  core::Rect b = gallery->gradientButton->convertRectToView(gallery->gradientButton->bounds(), nullptr);
  // The sample lies 24 points in, just past the 22-point corner, and 6 points above the middle.
  // The gradient is 24 / 160 = 15% along there, so the colour is only near orange, which the
  // tolerance of 0.2 allows for.
  EXPECT_TRUE(ui::testing::near(image->pixel(int(b.minX() + 24) * 2, int(b.midY()) * 2 - 12),
                                CircularProgressView::orange(), 0.2));

  ProgressAlert alert;
  alert.show();
  alert.setProgressWithValue(42.9f);
  core::Clock::current().advance(1);
  ASSERT_TRUE(window->writePNG(siblingPath("-alert.png"), 2));
  // The fraction is dropped, not rounded: 42.9 reads as 42%.
  EXPECT_EQ(alert.progressView->lblProgress->text(), "42%");
  alert.dismiss();
  // Lets the dismissal run out before the application is reset.
  core::Clock::current().advance(1);
  ui::Application::shared().resetForTesting();
  // The device profile outlasts this test, so the plain phone is put back for those that follow.
  ui::Device::current().setProfile(ui::DeviceProfile::phone());
}

}  // namespace
