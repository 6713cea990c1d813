#include "platform/ui/gallery/gallery_screen.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"

namespace {

using namespace ui;

// Renders the gallery headless to a PNG a person can open (build folder: ui-gallery.png and
// ui-gallery-alert.png) and checks that the screen really drew.
TEST(Gallery, RendersHeadlessToPNG) {
  core::Clock::useVirtual();
  Application::shared().resetForTesting();
  Device::current().setProfile(DeviceProfile::notchPhone());
  auto window = std::make_shared<Window>();
  auto gallery = std::make_shared<gallery::GalleryViewController>();
  auto nav = std::make_shared<NavigationController>(gallery);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  ASSERT_EQ(gallery->appearanceState(), AppearanceState::Appeared);

  auto img = window->renderImage(2);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->pixelWidth(), 750);
  EXPECT_EQ(img->pixelHeight(), 1624);
  ASSERT_TRUE(img->writePNG(UI_GALLERY_PNG));

  // The gradient square: red near its top, blue near its bottom (2x pixels).
  core::Rect g = gallery->gradientView->convertRectToView(gallery->gradientView->bounds(), nullptr);
  Color top = img->pixel(int(g.midX() * 2), int((g.minY() + 2) * 2));
  Color bottom = img->pixel(int(g.midX() * 2), int((g.maxY() - 2) * 2));
  EXPECT_GT(top.red, 0.9);
  EXPECT_LT(top.blue, 0.1);
  EXPECT_GT(bottom.blue, 0.9);
  EXPECT_LT(bottom.red, 0.1);

  // Tapping the system button reaches its action.
  core::Rect btn = gallery->systemButton->convertRectToView(gallery->systemButton->bounds(), nullptr);
  window->tap({btn.midX(), btn.midY()});
  EXPECT_EQ(gallery->buttonTaps, 1);

  auto alert = AlertController::alertControllerWithTitle(
      "Permission Denied!",
      "Sonvelle does not have access to Photo Library. Open Settings and enable access. Thank you.",
      AlertControllerStyle::Alert);
  alert->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel));
  alert->addAction(AlertAction::make("Settings", AlertActionStyle::Default));
  gallery->presentViewController(alert, false);
  std::string alertPath = UI_GALLERY_PNG;
  alertPath.replace(alertPath.size() - 4, 4, "-alert.png");
  ASSERT_TRUE(window->writePNG(alertPath, 2));
  // The presenter stays under an alert.
  EXPECT_EQ(gallery->appearanceState(), AppearanceState::Appeared);
  Device::current().setProfile(DeviceProfile::phone());
}

}  // namespace
