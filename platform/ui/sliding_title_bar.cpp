/*
 * Lays out a row of title buttons in a scroll view and keeps a thin tracker line under one of
 * them. A tap goes through selectIndex, which moves the tracker, restyles the titles and scrolls,
 * and then reaches the delegate. Calling selectIndex or switchingFrom directly does not notify the
 * delegate.
 */
#include "platform/ui/sliding_title_bar.h"

#include <algorithm>

namespace ui {

SlidingTitleBar::SlidingTitleBar(const core::Rect& frame) : ScrollView(frame) {
  showsHorizontalScrollIndicator = false;
  tracker_ = std::make_shared<View>(core::Rect{{0, 0}, {1, 1}});
}

void SlidingTitleBar::setItems(const std::vector<std::string>& titles, core::Size itemSize) {
  for (auto& item : items_) item->removeFromSuperview();
  items_.clear();
  double height = bounds().size.height;
  for (size_t i = 0; i < titles.size(); ++i) {
    auto item = Button::buttonWithType(ButtonType::Custom);
    item->setFrame({{double(i) * itemSize.width, (height - itemSize.height) / 2}, itemSize});
    item->setTitle(titles[i], ControlStateNormal);
    int index = int(i);
    item->addTarget(this, "titleTapped:", ControlEventTouchUpInside, [this, index](Control&, const Event*) {
      selectIndex(index);
      if (auto d = titleDelegate.lock()) d->titleBarDidSelectItemAtIndex(index);
    });
    addSubview(item);
    items_.push_back(item);
  }
  setContentSize({double(titles.size()) * itemSize.width, height});
  tracker_->setBackgroundColor(trackerColor);
  // Added after the buttons so that the tracker lies above them. It keeps its previous frame until
  // an item is selected, since selected_ is reset to -1 below.
  addSubview(tracker_);
  selected_ = -1;
  styleItems();
}

core::Rect SlidingTitleBar::trackerFrameFor(int index) const {
  // An index outside the items yields the tracker's present frame, so callers need no check of
  // their own.
  if (index < 0 || index >= int(items_.size())) return tracker_->frame();
  auto item = items_[size_t(index)]->frame();
  double y = bounds().size.height - trackerBottomPadding - trackerHeight;
  return {{item.origin.x, y}, {item.size.width, trackerHeight}};
}

void SlidingTitleBar::styleItems() {
  for (size_t i = 0; i < items_.size(); ++i) {
    bool on = int(i) == selected_;
    items_[i]->setTitleColor(on ? selectedColor : normalColor, ControlStateNormal);
    items_[i]->titleLabel()->setFont(on ? selectedFont : normalFont);
  }
}

void SlidingTitleBar::scrollToShow(int index) {
  if (index < 0 || index >= int(items_.size())) return;
  auto item = items_[size_t(index)]->frame();
  double maxX = std::max(0.0, contentSize().width - bounds().size.width);
  // Centers the item where the content allows. With 80-point items, item 4 has its center at 360;
  // in a 320-point strip holding 8 items the offset is 360 - 160 = 200, within 0 to 320.
  double x = std::clamp(item.center().x - bounds().size.width / 2, 0.0, maxX);
  setContentOffset({x, 0}, false);
}

void SlidingTitleBar::selectIndex(int index) {
  if (index < 0 || index >= int(items_.size())) return;
  selected_ = index;
  tracker_->setFrame(trackerFrameFor(index));
  styleItems();
  scrollToShow(index);
}

// Interpolates both position and width, so items of different widths would also work. Going from x
// = 0 to x = 80 at 0.25 puts the tracker at 20. selected_ and the title styles stay as they are
// until selectIndex is called.
void SlidingTitleBar::switchingFrom(int from, int to, double percent) {
  auto a = trackerFrameFor(from), b = trackerFrameFor(to);
  double t = std::clamp(percent, 0.0, 1.0);
  tracker_->setFrame({{a.origin.x + (b.origin.x - a.origin.x) * t, a.origin.y},
                      {a.size.width + (b.size.width - a.size.width) * t, a.size.height}});
}

}  // namespace ui
