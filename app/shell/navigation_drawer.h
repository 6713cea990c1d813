#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/view.h"

namespace sonvelle {

// One entry of the navigation drawer's list or bottom bar.
struct NavigationDrawerItem {
  std::string title;
  ui::Font titleFont = ui::Font::systemFont(16);
  ui::Color titleColor = ui::Color::rgb255(125, 125, 125);
  std::shared_ptr<ui::Image> image;
  std::function<void(NavigationDrawerItem&)> action;
};

// The drawer's bottom bar of text links: side by side, spread with equal gaps.
class NavigationDrawerBottomBar : public ui::View {
public:
  using ui::View::View;
  // x of each button: gap = (bar width - sum of widths) / (count + 1), then button, gap, ...
  static std::vector<double> spread(double barWidth, const std::vector<double>& widths);
  void setItems(std::vector<NavigationDrawerItem> items, std::function<void(size_t)> pressed);
  void layoutSubviews() override;
  std::vector<std::shared_ptr<ui::Button>> buttons;

private:
  std::vector<NavigationDrawerItem> items_;
};

// The drawer's items in their order: Tutorial, More Apps, Rate Us, Contact Us; Terms and
// Privacy in the bottom bar.
std::vector<NavigationDrawerItem> drawerItems();
std::vector<NavigationDrawerItem> drawerBottomBarItems();

}  // namespace sonvelle
