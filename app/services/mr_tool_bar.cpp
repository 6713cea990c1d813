/*
 * Lays out a horizontally scrolling strip of tool buttons from two JSON resources, scaling the
 * design numbers in the settings to the bar's real size. A tap reaches toolItemPressed from the
 * item; it moves the selection, runs the animation and then tells the bar's own delegate. Buttons
 * are looked up among the scroll container's subviews rather than kept in a list, so the container
 * must be built before a lookup. The bar must be owned by a shared_ptr before its tools are added,
 * because each item receives a pointer to it.
 */
#include "app/services/mr_tool_bar.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/ui/application.h"

namespace sonvelle {
namespace {

constexpr double kPopDuration = 0.2;
constexpr double kReturnDuration = 0.1;
constexpr double kPopScale = 1.2;

}  // namespace

MRToolBar::MRToolBar(const core::Rect& frame) : ui::View(frame) {}

// Runs after construction, since the constructor could neither reach a subclass's hooks nor use
// shared_from_this. The blur is added first so that it lies behind the tools, and the borders last
// so that they lie in front.
void MRToolBar::initialization() {
  addBackground();
  addToolContainer();
  setAditionalThings();
  adjustBorders();
}

void MRToolBar::addBackground() {
  viewBlur = std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::ExtraLight, bounds());
  viewBlur->setHidden(true);
  addSubview(viewBlur);
  setBackgroundColor(ui::Color::clearColor());
}

void MRToolBar::addToolContainer() {
  scViewToolContainer = std::make_shared<ui::ScrollView>(bounds());
  scViewToolContainer->alwaysBounceHorizontal = true;
  scViewToolContainer->showsHorizontalScrollIndicator = false;
  scViewToolContainer->showsVerticalScrollIndicator = false;
  addSubview(scViewToolContainer);
  addTools();
}

MRToolBarSettingInfo MRToolBar::getUpdateValue(MRToolBarSettingInfo info) const {
  double W = bounds().width(), H = bounds().height();
  using N = MRToolBarSettingInfo;
  // Keeps the inset in proportion to the height: 5 designed for a bar of 60 becomes 10 in a bar of
  // 120.
  info.mintopInset = H * N::number(info.mintopInset) / N::number(info.toolBarHeight);
  // Shares out the width the tools leave over: in a 375 bar, five tools of 50 leave 125, so a
  // design gap of 15 out of 75 becomes 25.
  info.spaceBetweenTools = (W - N::number(info.toolWidth) * N::number(info.maxVisibleTools)) *
                           N::number(info.spaceBetweenTools) / N::number(info.freeSpace);
  return info;
}

void MRToolBar::addTools() {
  using N = MRToolBarSettingInfo;
  MRToolBarSettingInfo read = N::getToolBarSettingInfoFromJsonFile(getSettingInfoJsonFilename());
  // These three divide; zero would give NaN frames, so such settings add no tools.
  if (N::number(read.toolBarHeight) == 0 || N::number(read.freeSpace) == 0 || N::number(read.toolHeight) == 0) {
    core::log("Tool bar settings {} need a non-zero toolBarHeight, freeSpace and toolHeight; no tools added",
              getSettingInfoJsonFilename());
    return;
  }
  MRToolBarSettingInfo info = getUpdateValue(read);
  auto tools = MRToolInfo::getAllToolsInfoFromJsonFile(getAllToolsInfoJsonFilename());
  if (shouldSortToolsByOrder()) getSortedArray(tools);

  auto& container = *scViewToolContainer;
  // Tools fill the container's height and widen in proportion, so a 50 by 50 tool becomes 60 by 60
  // in a bar of 60.
  double h = std::max(container.bounds().height(), N::number(info.toolHeight));
  double w = h * N::number(info.toolWidth) / N::number(info.toolHeight);
  double s = N::number(info.spaceBetweenTools);
  double step = w + s;
  bool rows = N::number(info.toolBarRows) > 1;
  double perRow = N::number(info.maxVisibleTools);
  // At least 1, as it is the divisor of the row test below.
  size_t perRowCount = size_t(std::max(1.0, perRow));
  double n = rows ? perRow : double(tools.size());
  // Centres the row, but never starts left of the minimum inset; the last tool's trailing gap is
  // not counted.
  double L = std::max(N::number(info.minleftInset), (bounds().width() - (step * n - s)) / 2);

  double x = L, y = N::number(info.mintopInset);
  for (size_t i = 0; i < tools.size(); ++i) {
    auto item = std::make_shared<MRToolItem>(core::Rect::make(x, y, w, h), tools[i]);
    // The item holds the bar weakly, so bar and items do not keep each other alive.
    item->customDelegate = std::static_pointer_cast<MRToolBar>(shared_from_this());
    item->setTag(int(i));
    container.addSubview(item);
    modifyItem(*item, *tools[i]);
    x += step;
    if (rows && (i + 1) % perRowCount == 0 && i + 1 < tools.size()) {
      y += h + s;
      x = L;
    }
  }
  core::Size content = container.contentSize();
  // After the loop x lies one whole step past the last tool. Taking off the gap and adding L
  // leaves a right margin equal to the left: 10 + 435 - 25 = 420.
  if (x > container.bounds().width()) content.width = L + x - s;
  if (y > container.bounds().height()) content.height = h + N::number(info.mintopInset) + y;
  container.setContentSize(content);
}

// Sorts in place by ascending order and returns the same vector. Equal orders may change places:
// 2, 2, 1 ends with the two 2s reversed.
std::vector<std::shared_ptr<MRToolInfo>>& MRToolBar::getSortedArray(std::vector<std::shared_ptr<MRToolInfo>>& tools) {
  for (size_t i = 0; i < tools.size(); ++i) {
    for (size_t j = i + 1; j < tools.size(); ++j) {
      if (tools[j]->order < tools[i]->order) std::swap(tools[i], tools[j]);
    }
  }
  return tools;
}

// The slot refers to the bar's own member, so a later call moves the line made by the first call
// instead of making another.
std::shared_ptr<ui::View> MRToolBar::border(std::shared_ptr<ui::View>& slot, const core::Rect& frame) {
  if (!slot) slot = std::make_shared<ui::View>();
  slot->setFrame(frame);
  slot->setBackgroundColor(getBorderColor());
  addSubview(slot);
  return slot;
}

void MRToolBar::adjustBorders() {
  double W = bounds().width(), H = bounds().height();
  if (shouldSetUpperBorderline()) border(topBorderline, core::Rect::make(0, 0, W, 1));
  if (shouldSetLowerBorderline()) border(bottomBorderline, core::Rect::make(0, H - 1, W, 1));
}

std::vector<std::shared_ptr<MRToolItem>> MRToolBar::items() const {
  std::vector<std::shared_ptr<MRToolItem>> found;
  for (const auto& view : scViewToolContainer->subviews()) {
    if (auto item = std::dynamic_pointer_cast<MRToolItem>(view)) found.push_back(item);
  }
  return found;
}

// Deselecting first leaves just this item selected, and the delegate comes last so that it sees
// the new selection.
void MRToolBar::toolItemPressed(MRToolItem& item) {
  deselectAllTools();
  item.setSelected(true);
  animateToolBarForTool(item);
  if (auto delegate = customDelegate.lock()) delegate->toolPressed(item);
}

void MRToolBar::animateToolBarForTool(MRToolItem& item) {
  auto& container = *scViewToolContainer;
  // Negative when the content is narrower than the container; the outer max then holds the target
  // at 0.
  double limit = container.contentSize().width - container.bounds().width();
  double target = std::max(0.0, std::min(item.center().x - container.bounds().width() / 2, limit));
  auto tool = std::static_pointer_cast<MRToolItem>(item.shared_from_this());
  auto scroller = scViewToolContainer;
  ui::Application::shared().beginIgnoringInteractionEvents();
  ui::View::animate(
      kPopDuration,
      [&] {
        tool->setTransform(core::AffineTransform::makeScale(kPopScale, kPopScale));
        scroller->setContentOffset({target, scroller->contentOffset().y});
      },
      [tool](bool) {
        // Balances the begin call above, so touches return after the pop and before the shrink
        // back. The captured pointer keeps the item alive until then.
        ui::Application::shared().endIgnoringInteractionEvents();
        ui::View::animate(kReturnDuration, [tool] { tool->setTransform(core::AffineTransform::identity()); });
      });
}

void MRToolBar::deselectAllTools() {
  for (const auto& item : items()) item->setSelected(false);
}

// The event takes the same path as a tap, so the animation runs and the delegate is told. With
// duplicate titles the last match stays selected, since each press deselects the others.
void MRToolBar::selectToolOfTitle(const std::string& title) {
  for (const auto& item : items()) {
    item->setSelected(false);
    if (item->infoTool && item->infoTool->title == title)
      item->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  }
}

std::shared_ptr<MRToolItem> MRToolBar::getToolOfTitle(const std::string& title) {
  for (const auto& item : items()) {
    item->setSelected(false);
    if (item->infoTool && item->infoTool->title == title) return item;
  }
  return nullptr;
}

// The lookup also deselects the tools up to and including the match, or every tool when none
// matches.
void MRToolBar::activeTool(bool active, const std::string& title) {
  auto item = getToolOfTitle(title);
  if (!item) return;
  item->setUserInteractionEnabled(active);
  item->setAlpha(active ? 1.0 : 0.2);
}

// Call after the bar's frame changes, as it reads the new bounds. Each button keeps its horizontal
// centre and its proportions; the gaps are not worked out again.
void MRToolBar::fitToolBarItems() {
  auto& container = *scViewToolContainer;
  container.setFrame(bounds());
  adjustBorders();
  double h = container.bounds().height();
  for (const auto& view : container.subviews()) {
    auto button = std::dynamic_pointer_cast<ui::Button>(view);
    if (!button) continue;
    core::Rect old = button->frame();
    // A button without height counts as square, which avoids dividing by zero.
    double ratio = old.height() > 0 ? old.width() / old.height() : 1;
    double w = h * ratio;
    // As tall as the container, so centred vertically at y 0.
    button->setFrame(core::Rect::make(old.midX() - w / 2, 0, w, h));
  }
}

void MRToolBar::enableScrollingBounch(bool bounce) { scViewToolContainer->alwaysBounceHorizontal = bounce; }

}  // namespace sonvelle
