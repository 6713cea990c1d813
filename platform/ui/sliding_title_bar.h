#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/scroll_view.h"

namespace ui {

class SlidingTitleBarDelegate {
public:
  virtual ~SlidingTitleBarDelegate() = default;
  virtual void titleBarDidSelectItemAtIndex(int /*index*/) {}
};

// A horizontal strip of title items with a tracker line under the selected one. The tracker
// follows the pager's switching progress and the strip scrolls to keep it in view.
class SlidingTitleBar : public ScrollView {
public:
  explicit SlidingTitleBar(const core::Rect& frame);

  // Replaces the items (each a button of the given size, titled).
  void setItems(const std::vector<std::string>& titles, core::Size itemSize);
  const std::vector<std::shared_ptr<Button>>& items() const { return items_; }

  Font normalFont = Font::systemFont(13), selectedFont = Font::systemFont(13);
  Color normalColor = Color::whiteColor(), selectedColor = Color::whiteColor();
  Color trackerColor = Color::whiteColor();
  double trackerHeight = 1, trackerBottomPadding = 1;

  void selectIndex(int index);
  int selectedIndex() const { return selected_; }
  // Moves the tracker between two items (percent 0..1 of the way).
  void switchingFrom(int from, int to, double percent);
  const std::shared_ptr<View>& tracker() const { return tracker_; }

  std::weak_ptr<SlidingTitleBarDelegate> titleDelegate;

private:
  void styleItems();
  core::Rect trackerFrameFor(int index) const;
  void scrollToShow(int index);
  std::vector<std::shared_ptr<Button>> items_;
  std::shared_ptr<View> tracker_;
  int selected_ = -1;
};

}  // namespace ui
