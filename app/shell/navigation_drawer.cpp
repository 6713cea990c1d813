/*
 * Implements a side menu that slides in over a screen, from its building blocks up to the
 * presenter that owns it. The presenter builds the item lists and asks embedInView for a drawer,
 * which comes from a registered nib, receives its data and is then wired to its table, footer,
 * dimming layer and bottom bar. Choosing a row or a bottom link starts closing the drawer and then
 * runs the item's action, which leads back to the presenter or to a shared helper. The nibs must
 * be registered before the first drawer is embedded, because without them no drawer is made.
 */
#include "app/shell/navigation_drawer.h"

#include <numeric>

#include "app/services/app_bundle.h"
#include "app/services/app_storyboard.h"
#include "app/services/device_detector.h"
#include "app/shell/all_custom_button.h"
#include "app/shell/rateus.h"
#include "app/shell/shell_settings.h"
#include "app/shell/menu_support.h"
#include "app/shell/tutorial_view_controller.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/core/settings.h"
#include "platform/ui/application.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/storyboard.h"

namespace sonvelle {

namespace {
bool isPad() { return ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad; }
constexpr double kPanelWidth = 270;
constexpr double kBottomBarHeight = 50;
constexpr double kFooterHeight = 84;
const ui::Color kPanelColor(0.09, 0.09, 0.1, 1);
}  // namespace

// ---- Bottom bar ----

UnderlinedButton::UnderlinedButton() : underline(std::make_shared<ui::View>()) {
  // The line takes no touches, so a tap that lands on it still reaches the button.
  underline->setUserInteractionEnabled(false);
  addSubview(underline);
}

// The base class lays out the title first, since the line is measured from it: a title whose
// bottom edge is at 30 gets a one-point line at y = 29. The colour is read again on each pass, so
// the line follows the title's current colour.
void UnderlinedButton::layoutSubviews() {
  ui::Button::layoutSubviews();
  const core::Rect title = titleLabel()->frame();
  underline->setBackgroundColor(currentTitleColor());
  underline->setFrame(core::Rect::make(title.origin.x, title.maxY() - 1, title.width(), 1));
}

// Returns the left edge of each button with equal gaps before, between and after them. For a bar
// of 270 and widths 40 and 50 the gap is (270 - 90) / 3 = 60, giving edges 60 and 160 and leaving
// 60 on the right. The + 1 also keeps the division valid for an empty list, which gives an empty
// result.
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

// Replaces the whole row: old buttons leave the view before the list is cleared, so calling this
// again does not stack a second set on top. Positions are not set here but in layoutSubviews, once
// the bar's width is known.
void NavigationDrawerBottomBar::setItems(std::vector<NavigationDrawerItem> items, std::function<void(size_t)> pressed) {
  for (auto& b : buttons) b->removeFromSuperview();
  buttons.clear();
  items_ = std::move(items);
  double contentWidth = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    auto b = std::make_shared<UnderlinedButton>();
    b->setTitle(items_[i].title, ui::ControlStateNormal);
    b->setTitleColor(items_[i].titleColor, ui::ControlStateNormal);
    b->titleLabel()->setFont(items_[i].titleFont);
    b->setTag(int(i));
    // Must follow the title and font, which decide the width. layoutSubviews later keeps this
    // width and changes only the position and height.
    b->sizeToFit();
    // Each button holds its own copy of the callback and its index, so the handler does not depend
    // on this call's local variables.
    b->addTarget(this, "bottomBarPressed:", ui::ControlEventTouchUpInside,
                 [pressed, i](ui::Control&, const ui::Event*) {
                   if (pressed) pressed(i);
                 });
    addSubview(b);
    buttons.push_back(b);
    contentWidth += b->frame().width();
  }
  setContentSize({contentWidth, bounds().height()});
  setNeedsLayout();
}

// Feeds the current button widths to spread and writes them back unchanged, so repeated passes
// with the same bar width give the same layout.
void NavigationDrawerBottomBar::layoutSubviews() {
  ui::ScrollView::layoutSubviews();
  std::vector<double> widths;
  for (auto& b : buttons) widths.push_back(b->frame().width());
  auto xs = spread(bounds().width(), widths);
  for (size_t i = 0; i < buttons.size(); ++i)
    buttons[i]->setFrame(core::Rect::make(xs[i], 0, widths[i], bounds().height()));
}

// ---- Items ----

std::vector<NavigationDrawerItem> drawerItems(std::function<void()> presentTutorial, std::function<void()> contactUs) {
  auto item = [](std::string title, const char* image, std::function<void(NavigationDrawerItem&)> action) {
    NavigationDrawerItem i;
    i.title = std::move(title);
    i.image = AppBundle::image(image);
    i.action = std::move(action);
    return i;
  };
  // Adapts a callback without arguments to the item's action type and tolerates an empty one.
  auto contact = [contactUs](NavigationDrawerItem&) {
    if (contactUs) contactUs();
  };
  // The order here is the row order in the table. A null action is allowed: the row still closes
  // the drawer, and didSelectRowAtIndexPath skips the call.
  return {item("Tutorial", "DI_Tutorial",
               [presentTutorial](NavigationDrawerItem& i) {
                 core::log("{} pressed", i.title);
                 if (presentTutorial) presentTutorial();
               }),
          item("More Apps", "DI_More_Apps", nullptr),
          item("Rate Us", "DI_Rate", [](NavigationDrawerItem&) { Rateus::sharedInstance()->openRateUsPage(); }),
          item("Contact Us", "DI_Contact", contact)};
}

std::vector<NavigationDrawerItem> drawerBottomBarItems() {
  // The page name is copied into the action, so each link keeps its own target after this function
  // returns.
  auto link = [](std::string title, std::string page) {
    NavigationDrawerItem i;
    i.title = std::move(title);
    i.titleFont = ui::Font::systemFont(14);
    i.titleColor = ui::Color::rgb255(250, 87, 34);
    i.action = [page](NavigationDrawerItem&) { MenuSupport::openWebPage(page); };
    return i;
  };
  return {link("Terms", "terms.html"), link("Privacy", "privacy.html")};
}

// ---- Cell and footer ----

const ui::Color NavigationDrawerItemCell::kPressedColor = ui::Color::rgb255(176, 176, 176);

void NavigationDrawerItemCell::awakeFromNib() { setBackgroundColor(ui::Color::clearColor()); }

// A cell can be recycled while it still shows the pressed colour, so the background is cleared
// before it serves another row.
void NavigationDrawerItemCell::prepareForReuse() { contentView()->setBackgroundColor(ui::Color::clearColor()); }

void NavigationDrawerItemCell::setHighlighted(bool highlighted, bool animated) {
  ui::TableViewCell::setHighlighted(highlighted, animated);
  contentView()->setBackgroundColor(highlighted ? kPressedColor : ui::Color::clearColor());
}

// A null item is ignored and the cell keeps what it showed. The label and image are weak and
// checked one by one, so a cell built without the nib still accepts an item.
void NavigationDrawerItemCell::setItem(std::shared_ptr<NavigationDrawerItem> newItem) {
  if (!newItem) return;
  item = std::move(newItem);
  if (auto title = lblTitle.lock()) {
    title->setText(item->title);
    title->setFont(item->titleFont);
    title->setTextColor(item->titleColor);
  }
  if (auto image = imgView.lock()) image->setImage(item->image);
}

// The icon is 26 points square and centred vertically, so a 50-point row puts it at y = 12. The
// title starts at 62, which is 16 past the icon's right edge, and ends 10 before the cell's.
void NavigationDrawerItemCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const core::Rect b = contentView()->bounds();
  if (auto image = imgView.lock()) image->setFrame(core::Rect::make(20, (b.height() - 26) / 2, 26, 26));
  if (auto title = lblTitle.lock()) title->setFrame(core::Rect::make(62, 0, b.width() - 72, b.height()));
}

// The two 20-point labels meet at the middle and together match the 40-point image: at a height of
// 84 the image starts at y = 22, the title spans 22 to 42 and the subtitle 42 to 62.
void FooterView::layoutSubviews() {
  const core::Rect b = bounds();
  if (auto image = imgView.lock()) image->setFrame(core::Rect::make(20, (b.height() - 40) / 2, 40, 40));
  if (auto title = lblTitle.lock()) title->setFrame(core::Rect::make(72, b.height() / 2 - 20, b.width() - 82, 20));
  if (auto sub = lblSubTitle.lock()) sub->setFrame(core::Rect::make(72, b.height() / 2, b.width() - 82, 20));
}

// ---- The drawer view ----

std::shared_ptr<NavigationDrawerView> NavigationDrawerView::embedInView(const std::shared_ptr<ui::View>& parent,
                                                                        std::vector<NavigationDrawerItem> dataSource,
                                                                        std::vector<NavigationDrawerItem> bottomItems,
                                                                        double height, double inset) {
  // Callers get nullptr for a null parent, and also when the nib is unregistered or its first view
  // is not a drawer.
  if (!parent) return nullptr;
  auto views = ui::Nib::instantiate(kNibName);
  auto drawer = views.empty() ? nullptr : std::dynamic_pointer_cast<NavigationDrawerView>(views.front());
  if (!drawer) {
    core::log("The drawer's nib is not registered");
    return nullptr;
  }
  drawer->setFrame(parent->bounds());
  drawer->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  drawer->parentView = parent;
  // The lists and measures must be in place before the two initialize calls below, which read them
  // to fill the table, set its inset and build the bottom buttons.
  drawer->arrItems = std::move(dataSource);
  drawer->bottomBarItems = std::move(bottomItems);
  drawer->itemHeight = height;
  drawer->topInset = inset;
  parent->addSubview(drawer);
  drawer->initializeViews();
  drawer->initializeBottomBarItems();
  // The new drawer stays hidden until drawerActive first opens it.
  drawer->setHidden(true);
  return drawer;
}

// Connects the table, footer and dimming layer. The tap handlers hold the drawer weakly, because
// its own subviews hold the handlers and strong captures would form a cycle.
void NavigationDrawerView::initializeViews() {
  auto self = std::static_pointer_cast<NavigationDrawerView>(shared_from_this());
  std::weak_ptr<NavigationDrawerView> weak = self;
  if (auto table = tableView.lock()) {
    table->registerClass(
        [] {
          // Makes a cell when the table has none to reuse. Without the cell's nib it falls back to
          // a bare cell that has no icon or label.
          auto views = ui::Nib::instantiate(NavigationDrawerItemCell::kNibName);
          return views.empty() ? std::make_shared<NavigationDrawerItemCell>()
                               : std::dynamic_pointer_cast<ui::TableViewCell>(views.front());
        },
        kCellIdentifier);
    table->delegate = self;
    table->dataSource = self;
    table->setTableHeaderView(nullptr);
    auto footerViews = ui::Nib::instantiate(FooterView::kNibName);
    if (!footerViews.empty()) {
      auto footer = footerViews.front();
      footer->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto drawer = weak.lock()) drawer->footerTapped();
      }));
      table->setTableFooterView(footer);
    }
    table->setContentInset({topInset, 0, 0, 0});
    table->setContentOffset({0, -topInset});  // the first row starts below the inset
    table->reloadData();
  }
  if (auto dimming = drawerViewBackground.lock())
    dimming->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& tap) {
      // Reacts once per tap, when the gesture has ended, and not to its other states.
      if (tap.state() != ui::GestureRecognizerState::Ended) return;
      if (auto drawer = weak.lock()) drawer->drawerActive(false, true);
    }));
}

void NavigationDrawerView::initializeBottomBarItems() {
  auto bar = scrollView.lock();
  if (!bar) return;
  std::weak_ptr<NavigationDrawerView> weak = std::static_pointer_cast<NavigationDrawerView>(shared_from_this());
  // The bar reports just an index, which bottomBarItemPressed looks up in the drawer's own list.
  // Both lists come from bottomBarItems, so the positions match.
  bar->setItems(bottomBarItems, [weak](size_t index) {
    if (auto drawer = weak.lock()) drawer->bottomBarItemPressed(index);
  });
}

// On a pad the panel takes 40% of the screen width, for example 307.2 of 768, instead of the nib's
// fixed width. Its origin is left alone, so a layout pass does not itself open or close the
// drawer.
void NavigationDrawerView::layoutSubviews() {
  ui::View::layoutSubviews();
  if (auto panel = drawerView.lock(); panel && isPad()) {
    core::Rect frame = panel->frame();
    frame.size.width = ui::Screen::main().bounds().width() * 0.4;
    panel->setFrame(frame);
  }
  adjustBottomBar();
}

void NavigationDrawerView::adjustBottomBar() {
  auto bar = scrollView.lock();
  if (!bar) return;
  // The offset is relative to the current frame and layout runs many times, so without the flag
  // the bar would climb by the inset on each pass.
  if (!bottomBarAdjusted_ && DeviceDetector::isNotchIPhone()) {
    bottomBarAdjusted_ = true;
    bar->setFrame(bar->frame().offsetBy(0, -kNotchBottomInset));
  }
  // The panel's width may just have changed, so the buttons are spread again at once.
  bar->setNeedsLayout();
  bar->layoutIfNeeded();
}

// Opens or closes the drawer by moving the panel and fading the dimming layer together. With a
// 270-point panel, opening goes from x = -270 to 0 and closing goes from 0 to -270. If the parent,
// panel or dimming layer is gone, nothing happens.
void NavigationDrawerView::drawerActive(bool active, bool animated) {
  auto parent = parentView.lock();
  auto panel = drawerView.lock();
  auto dimming = drawerViewBackground.lock();
  if (!parent || !panel || !dimming) return;
  const double width = panel->frame().width();
  const double height = parent->bounds().height();
  auto slide = [&](double startX, double startAlpha, double endX, double endAlpha, std::function<void(bool)> done) {
    // The start state is applied without animation, so the slide begins at its defined position
    // wherever the panel was before.
    ui::View::performWithoutAnimation([&] {
      panel->setFrame(core::Rect::make(startX, 0, width, height));
      dimming->setAlpha(startAlpha);
    });
    auto change = [panel, dimming, endX, endAlpha, width, height] {
      panel->setFrame(core::Rect::make(endX, 0, width, height));
      dimming->setAlpha(endAlpha);
    };
    // The unanimated path makes the same change and calls the same completion, so both paths end
    // in the same state.
    if (!animated) {
      change();
      if (done) done(true);
      return;
    }
    ui::View::animate(kSlideSeconds, change, std::move(done));
  };
  if (active) {
    // Undoes both resting states: hidden after embedding, and moved off to the left after an
    // earlier close.
    setHidden(false);
    setFrame(parent->bounds());
    slide(-width, 0, 0, kDimmedAlpha, nullptr);
    return;
  }
  std::weak_ptr<ui::View> weak = shared_from_this();
  std::weak_ptr<ui::View> weakParent = parent;
  // After closing, the whole drawer moves one parent width to the left, to x = -375 on a 375-point
  // parent. Otherwise the invisible dimming layer would go on covering the screen beneath. This
  // waits for the completion so that the slide itself stays visible.
  slide(0, kDimmedAlpha, -width, 0, [weak, weakParent](bool) {
    auto self = weak.lock();
    auto host = weakParent.lock();
    if (self && host) self->setFrame(host->bounds().offsetBy(-host->bounds().width(), 0));
  });
}

// Each cell gets its own copy of the item, while presses use the entry in arrItems. A row outside
// the list returns its cell without new content.
std::shared_ptr<ui::TableViewCell> NavigationDrawerView::cellForRowAtIndexPath(ui::TableView& table,
                                                                               const ui::IndexPath& ip) {
  auto cell =
      std::dynamic_pointer_cast<NavigationDrawerItemCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (cell && size_t(ip.row()) < arrItems.size())
    cell->setItem(std::make_shared<NavigationDrawerItem>(arrItems[size_t(ip.row())]));
  return cell;
}

void NavigationDrawerView::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
  if (auto cell = table.cellForRowAtIndexPath(ip)) {
    // Paints the pressed colour by hand and clears it after kPressedSeconds, so a short tap still
    // gives visible feedback. The delayed block holds the cell weakly, since the table may have
    // dropped it by then.
    cell->contentView()->setBackgroundColor(NavigationDrawerItemCell::kPressedColor);
    std::weak_ptr<ui::TableViewCell> weak = cell;
    core::Queue::main().asyncAfter(kPressedSeconds, [weak] {
      if (auto pressed = weak.lock()) pressed->contentView()->setBackgroundColor(ui::Color::clearColor());
    });
  }
  table.deselectRowAtIndexPath(ip, false);
  drawerActive(false, true);
  // Checked after closing has begun, so even a row without an item dismisses the drawer.
  if (size_t(ip.row()) >= arrItems.size()) return;
  NavigationDrawerItem& item = arrItems[size_t(ip.row())];
  // The item is passed by reference, so a change made by the action stays in the list.
  if (item.action) item.action(item);
}

// Follows the same order as a table row: close first, then check the index, then run the action if
// there is one.
void NavigationDrawerView::bottomBarItemPressed(size_t index) {
  drawerActive(false, true);
  if (index >= bottomBarItems.size()) return;
  NavigationDrawerItem& item = bottomBarItems[index];
  if (item.action) item.action(item);
}

// Tries the app profile address first and then the web address from the settings, provided it is
// not empty and can be opened. If neither works, an alert appears and the early return leaves the
// drawer open.
void NavigationDrawerView::footerTapped() {
  auto& app = ui::Application::shared();
  const std::string appProfile = AllButtonInstagram::appProfileURL();
  const std::string webProfile = core::Settings::shared().string(shell_setting::kPhotoProfileURL);
  if (app.canOpenURL(appProfile)) {
    app.openURL(appProfile);
  } else if (!webProfile.empty() && app.canOpenURL(webProfile)) {
    app.openURL(webProfile);
  } else {
    showAlertForShareOption("Instagram is not installed", true);
    return;
  }
  drawerActive(false, true);
}

bool NavigationDrawerView::isNetConnnectedWithShowAlert(bool showAlert) {
  return MenuSupport::isNetConnected(showAlert, "No Internet Connection!");
}

void NavigationDrawerView::showAlertForShareOption(const std::string& message, bool withCancelOption) {
  // A view cannot present an alert itself, so the currently visible screen is used. When there is
  // none, the message goes to the log instead.
  ui::ViewController* visible = AppStoryboard::visibleViewController(nullptr);
  if (!visible) return core::log("No screen to show \"{}\" on", message);
  MenuSupport::showAlertForShareOption(*visible, message, withCancelOption);
}

// ---- Presenter ----

double NavigationDrawerPresenter::itemHeight() { return isPad() ? 60 : ui::Screen::main().bounds().width() * 50 / 320; }

// Set-up is a separate step after make_shared because configureDrawer calls weak_from_this, which
// yields an empty pointer until a shared_ptr owns the object.
std::shared_ptr<NavigationDrawerPresenter> NavigationDrawerPresenter::initWithPresenter(
    const std::shared_ptr<ui::ViewController>& presenter) {
  auto drawer = std::make_shared<NavigationDrawerPresenter>();
  drawer->presenterViewController = presenter;
  drawer->configureDrawer();
  return drawer;
}

// The parent view also holds the drawer as a subview, so releasing drawerView alone would leave it
// on the screen.
NavigationDrawerPresenter::~NavigationDrawerPresenter() {
  if (drawerView) drawerView->removeFromSuperview();
}

void NavigationDrawerPresenter::configureDrawer() {
  auto presenter = presenterViewController.lock();
  if (!presenter) return;
  // The presenter owns the drawer, which stores these callbacks, so strong captures would keep
  // both alive forever.
  std::weak_ptr<NavigationDrawerPresenter> weak = weak_from_this();
  auto items = drawerItems(
      [weak] {
        if (auto self = weak.lock()) self->presentTutorial();
      },
      [weak] {
        if (auto self = weak.lock()) self->contactUS();
      });
  // The row height is 60 on a pad and otherwise scales with the screen as 50 per 320 points of
  // width, about 58.6 on a 375-point screen. The result can be null, which drawerActive and the
  // destructor both check.
  drawerView = NavigationDrawerView::embedInView(presenter->view(), std::move(items), drawerBottomBarItems(),
                                                 itemHeight(), kTopInset);
}

void NavigationDrawerPresenter::drawerActive(bool active, bool animated) {
  if (drawerView) drawerView->drawerActive(active, animated);
}

void NavigationDrawerPresenter::presentTutorial() {
  auto presenter = presenterViewController.lock();
  if (!presenter) return;
  // If the storyboard yields no tutorial screen, nothing is presented.
  if (auto tutorial = TutorialViewController::fromMainStoryboard("Button"))
    presenter->presentViewController(tutorial, true);
}

void NavigationDrawerPresenter::contactUS() {
  if (auto presenter = presenterViewController.lock()) MenuSupport::contactUs(*presenter, *presenter->view(), email);
}

bool NavigationDrawerPresenter::isNetConnnectedWithShowAlert(bool showAlert) {
  return MenuSupport::isNetConnected(showAlert, "No Internet Connection!");
}

void NavigationDrawerPresenter::showAlertForShareOption(const std::string& message, bool withCancelOption) {
  if (auto presenter = presenterViewController.lock())
    MenuSupport::showAlertForShareOption(*presenter, message, withCancelOption);
}

// ---- Nibs ----

void registerNavigationDrawerNibs() {
  // Builds the drawer's view tree in code at screen size; embedInView later fits it to the parent.
  // The panel is added after the dimming layer, so it lies on top and stays undimmed.
  ui::Nib::registerNib(NavigationDrawerView::kNibName, [](ui::ViewController*) {
    const core::Rect screen = ui::Screen::main().bounds();
    auto drawer = std::make_shared<NavigationDrawerView>(screen);
    auto dimming = std::make_shared<ui::View>(screen);
    dimming->setBackgroundColor(ui::Color::blackColor());
    dimming->setAlpha(0);
    dimming->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    drawer->addSubview(dimming);
    auto panel = std::make_shared<ui::View>(core::Rect::make(0, 0, kPanelWidth, screen.height()));
    panel->setBackgroundColor(kPanelColor);
    panel->setAutoresizingMask(ui::FlexibleHeight);
    drawer->addSubview(panel);
    // The table stops where the bottom bar starts: on a 667-point screen it takes 617 points and
    // the bar the last 50.
    auto table =
        std::make_shared<ui::TableView>(core::Rect::make(0, 0, kPanelWidth, screen.height() - kBottomBarHeight));
    table->setBackgroundColor(ui::Color::clearColor());
    table->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    panel->addSubview(table);
    auto bar = std::make_shared<NavigationDrawerBottomBar>(
        core::Rect::make(0, screen.height() - kBottomBarHeight, kPanelWidth, kBottomBarHeight));
    // The flexible top margin keeps the bar at the panel's bottom edge when the height changes.
    bar->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    panel->addSubview(bar);
    // These references are weak and the view tree is what keeps the views alive, so each view is
    // added to its parent before this builder returns.
    drawer->drawerViewBackground = dimming;
    drawer->drawerView = panel;
    drawer->tableView = table;
    drawer->scrollView = bar;
    return std::vector<std::shared_ptr<ui::View>>{drawer};
  });
  ui::Nib::registerNib(NavigationDrawerItemCell::kNibName, [](ui::ViewController*) {
    // The icon and label get no frames here, because the cell's layoutSubviews computes them from
    // the actual row size.
    auto cell = std::make_shared<NavigationDrawerItemCell>();
    auto image = std::make_shared<ui::ImageView>();
    image->setContentMode(ui::ContentMode::ScaleAspectFit);
    cell->contentView()->addSubview(image);
    auto title = std::make_shared<ui::Label>();
    cell->contentView()->addSubview(title);
    cell->imgView = image;
    cell->lblTitle = title;
    return std::vector<std::shared_ptr<ui::View>>{cell};
  });
  ui::Nib::registerNib(FooterView::kNibName, [](ui::ViewController*) {
    // The height set here is what centres the footer's contents, while the frames of the image and
    // labels come from FooterView's layoutSubviews.
    auto footer = std::make_shared<FooterView>(core::Rect::make(0, 0, kPanelWidth, kFooterHeight));
    auto image = std::make_shared<ui::ImageView>(AppBundle::image("sp_insta"));
    image->setContentMode(ui::ContentMode::ScaleAspectFit);
    footer->addSubview(image);
    auto title = std::make_shared<ui::Label>();
    title->setText(std::string("@") + AllButtonInstagram::kAccountName);
    title->setFont(ui::Font::boldSystemFont(15));
    title->setTextColor(ui::Color::whiteColor());
    footer->addSubview(title);
    auto subtitle = std::make_shared<ui::Label>();
    subtitle->setText(std::string("Be featured ") + AllButtonInstagram::kHashtag);
    subtitle->setFont(ui::Font::systemFont(13));
    subtitle->setTextColor(ui::Color::rgb255(125, 125, 125));
    footer->addSubview(subtitle);
    footer->imgView = image;
    footer->lblTitle = title;
    footer->lblSubTitle = subtitle;
    return std::vector<std::shared_ptr<ui::View>>{footer};
  });
}

}  // namespace sonvelle
