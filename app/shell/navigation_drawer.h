#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "wickbase/email_share.h"

namespace sonvelle {

// One entry of the navigation drawer's list or bottom bar.
struct NavigationDrawerItem {
  std::string title;
  ui::Font titleFont = ui::Font::systemFont(16);
  ui::Color titleColor = ui::Color::rgb255(125, 125, 125);
  std::shared_ptr<ui::Image> image;
  std::function<void(NavigationDrawerItem&)> action;
};

// A text link with a single line under its title.
class UnderlinedButton : public ui::Button {
public:
  UnderlinedButton();
  void layoutSubviews() override;
  std::shared_ptr<ui::View> underline;
};

// The drawer's bottom bar of text links: side by side, spread with equal gaps; its content is
// as wide as the links together.
class NavigationDrawerBottomBar : public ui::ScrollView {
public:
  using ui::ScrollView::ScrollView;
  // x of each button: gap = (bar width - sum of widths) / (count + 1), then button, gap, ...
  static std::vector<double> spread(double barWidth, const std::vector<double>& widths);
  void setItems(std::vector<NavigationDrawerItem> items, std::function<void(size_t)> pressed);
  void layoutSubviews() override;
  std::vector<std::shared_ptr<UnderlinedButton>> buttons;

private:
  std::vector<NavigationDrawerItem> items_;
};

// The drawer's items in their order: Tutorial, More Apps, Rate Us, Contact Us; Terms and
// Privacy in the bottom bar.
std::vector<NavigationDrawerItem> drawerItems(std::function<void()> presentTutorial, std::function<void()> contactUs);
std::vector<NavigationDrawerItem> drawerBottomBarItems();

// A drawer row (nib "NavigationDrawerItemCell"): the item's image and title.
class NavigationDrawerItemCell : public ui::TableViewCell {
public:
  static constexpr const char* kNibName = "NavigationDrawerItemCell";
  static const ui::Color kPressedColor;  // (176, 176, 176)
  std::weak_ptr<ui::ImageView> imgView;
  std::weak_ptr<ui::Label> lblTitle;
  std::shared_ptr<NavigationDrawerItem> item;
  void setItem(std::shared_ptr<NavigationDrawerItem> newItem);  // null changes nothing
  void setHighlighted(bool highlighted, bool animated = false) override;
  void prepareForReuse() override;
  void awakeFromNib() override;
  void layoutSubviews() override;
};

// The drawer list's footer (nib "FooterView"): the product's profile on the photo-sharing service.
class FooterView : public ui::View {
public:
  using ui::View::View;
  static constexpr const char* kNibName = "FooterView";
  std::weak_ptr<ui::ImageView> imgView;
  std::weak_ptr<ui::Label> lblTitle;
  std::weak_ptr<ui::Label> lblSubTitle;
  void layoutSubviews() override;
};

// The slide-in drawer (nib "NavigationDrawerView"): a dimming view, and a panel with the item
// table, its footer and the bottom bar of links. Hidden after embedding; open or closed (off
// screen to the left) after that.
class NavigationDrawerView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
  using ui::View::View;
  static constexpr const char* kNibName = "NavigationDrawerView";
  static constexpr const char* kCellIdentifier = "Cell";
  static constexpr double kSlideSeconds = 0.3;
  static constexpr double kDimmedAlpha = 0.5;
  static constexpr double kPressedSeconds = 0.5;
  static constexpr double kNotchBottomInset = 34;

  // Loads the view, sizes it to the parent, stores the values, adds it to the parent and
  // builds its subviews; null when the nib is not registered.
  static std::shared_ptr<NavigationDrawerView> embedInView(const std::shared_ptr<ui::View>& parent,
                                                           std::vector<NavigationDrawerItem> dataSource,
                                                           std::vector<NavigationDrawerItem> bottomBarItems,
                                                           double itemHeight, double topInset);

  std::weak_ptr<ui::View> parentView;
  std::vector<NavigationDrawerItem> arrItems;
  std::vector<NavigationDrawerItem> bottomBarItems;
  double topInset = 0;
  double itemHeight = 0;
  std::weak_ptr<ui::TableView> tableView;
  std::weak_ptr<ui::View> drawerView;            // the sliding panel
  std::weak_ptr<ui::View> drawerViewBackground;  // the dimming view
  std::weak_ptr<NavigationDrawerBottomBar> scrollView;

  void initializeViews();
  void initializeBottomBarItems();
  void adjustBottomBar();
  void layoutSubviews() override;
  void drawerActive(bool active, bool animated);
  void bottomBarItemPressed(size_t index);
  void footerTapped();
  bool isNetConnnectedWithShowAlert(bool showAlert);
  void showAlertForShareOption(const std::string& message, bool withCancelOption);

  int numberOfRowsInSection(ui::TableView&, int) override { return int(arrItems.size()); }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return itemHeight; }
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;

private:
  bool bottomBarAdjusted_ = false;
};

// Builds the drawer's items for a screen and embeds the drawer into that screen's view.
class NavigationDrawerPresenter : public std::enable_shared_from_this<NavigationDrawerPresenter> {
public:
  static constexpr double kTopInset = 64;
  static std::shared_ptr<NavigationDrawerPresenter> initWithPresenter(
      const std::shared_ptr<ui::ViewController>& presenter);
  ~NavigationDrawerPresenter();

  std::weak_ptr<ui::ViewController> presenterViewController;
  std::shared_ptr<NavigationDrawerView> drawerView;
  std::shared_ptr<wickbase::EmailShare> email;

  // 60 on a tablet, else the screen width x 50 / 320.
  static double itemHeight();
  void configureDrawer();
  void drawerActive(bool active, bool animated);
  void presentTutorial();
  void contactUS();
  bool isNetConnnectedWithShowAlert(bool showAlert);
  void showAlertForShareOption(const std::string& message, bool withCancelOption);
};

// The drawer's three nibs.
void registerNavigationDrawerNibs();

}  // namespace sonvelle
