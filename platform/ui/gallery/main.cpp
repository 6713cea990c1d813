// Shows the gallery screen in a window: ui_gallery [--device phone|notch|pad] [--scale n]
// [--snapshot out.png] [--headless].
#include "platform/ui/gallery/gallery_screen.h"
#include "platform/ui/sdl_host.h"

namespace {

class GalleryDelegate : public ui::ApplicationDelegate {
public:
  bool didFinishLaunching(ui::Application&, const core::Value&) override {
    window = std::make_shared<ui::Window>();
    auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::gallery::GalleryViewController>());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  ui::HostOptions options = ui::parseHostOptions(argc, argv);
  options.title = "Sonvelle UI gallery";
  return ui::runApplication(std::make_shared<GalleryDelegate>(), options);
}
