#include "app/shell/navigation_drawer.h"

#include <numeric>

#include "app/services/app_bundle.h"
#include "app/shell/rateus.h"
#include "app/shell/settings_view_controller.h"
#include "platform/core/log.h"
#include "platform/ui/application.h"

namespace sonvelle {

std::vector<double> NavigationDrawerBottomBar::spread(double barWidth, const std::vector<double>& widths) {
  double used = std::accumulate(widths.begin(), widths.end(), 0.0);
  double gap = (barWidth - used) / double(widths.size() + 1);
  std::vector<double> xs;
  double x = gap;
  for (double w : widths) {
    xs.push_back(x);
    x += w + gap;
  }
  return xs;
}

void NavigationDrawerBottomBar::setItems(std::vector<NavigationDrawerItem> items, std::function<void(size_t)> pressed) {
  for (auto& b : buttons) b->removeFromSuperview();
  buttons.clear();
  items_ = std::move(items);
  for (size_t i = 0; i < items_.size(); ++i) {
    auto b = std::make_shared<ui::Button>();
    b->setTitle(items_[i].title, ui::ControlStateNormal);
    b->setTitleColor(items_[i].titleColor, ui::ControlStateNormal);
    b->titleLabel()->setFont(items_[i].titleFont);
    b->setTag(int(i));
    b->sizeToFit();
    b->addTarget(this, "bottomBarPressed:", ui::ControlEventTouchUpInside,
                 [pressed, i](ui::Control&, const ui::Event*) {
                   if (pressed) pressed(i);
                 });
    addSubview(b);
    buttons.push_back(b);
  }
  setNeedsLayout();
}

void NavigationDrawerBottomBar::layoutSubviews() {
  std::vector<double> widths;
  for (auto& b : buttons) widths.push_back(b->frame().width());
  auto xs = spread(bounds().width(), widths);
  for (size_t i = 0; i < buttons.size(); ++i)
    buttons[i]->setFrame(core::Rect::make(xs[i], 0, widths[i], bounds().height()));
}

namespace {
void openPage(const std::string& page) {
  std::string address = SettingsViewController::webPage(page);
  if (ui::Application::shared().canOpenURL(address)) ui::Application::shared().openURL(address);
}
}  // namespace

std::vector<NavigationDrawerItem> drawerItems() {
  auto item = [](std::string title, const char* image, std::function<void(NavigationDrawerItem&)> action) {
    NavigationDrawerItem i;
    i.title = std::move(title);
    i.image = AppBundle::image(image);
    i.action = std::move(action);
    return i;
  };
  return {item("Tutorial", "DI_Tutorial", [](NavigationDrawerItem& i) { core::log("{} pressed", i.title); }),
          item("More Apps", "DI_More_Apps", nullptr),
          item("Rate Us", "DI_Rate", [](NavigationDrawerItem&) { Rateus::sharedInstance()->openRateUsPage(); }),
          item("Contact Us", "DI_Contact", nullptr)};
}

std::vector<NavigationDrawerItem> drawerBottomBarItems() {
  auto link = [](std::string title, std::string page) {
    NavigationDrawerItem i;
    i.title = std::move(title);
    i.titleFont = ui::Font::systemFont(14);
    i.titleColor = ui::Color::rgb255(250, 87, 34);
    i.action = [page](NavigationDrawerItem&) { openPage(page); };
    return i;
  };
  return {link("Terms", "terms.html"), link("Privacy", "privacy.html")};
}

}  // namespace sonvelle
