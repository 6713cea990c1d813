/*
 * Shows one page controller at a time inside a horizontally paging scroll view, each page at its
 * index times the width. reloadData() must run first: it reads the page count and connects the
 * scroll callbacks; selectIndex() then shows a page. Drags report their progress to the delegate,
 * and settle() turns the resting offset into a switch or a cancelled one.
 */
#include "platform/ui/paged_container.h"

#include <cmath>

namespace ui {

PagedContainer::PagedContainer(const core::Rect& frame) : View(frame) {
  scroll_ = std::make_shared<ScrollView>(bounds());
  scroll_->pagingEnabled = true;
  scroll_->showsHorizontalScrollIndicator = false;
  scroll_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  addSubview(scroll_);
}

int PagedContainer::pageCount() {
  auto source = dataSource.lock();
  return source ? std::max(0, source->numberOfPages(*this)) : 0;
}

void PagedContainer::reloadData() {
  // Shares ownership with this view but points at its delegate base. It is set here because
  // shared_from_this() cannot be used in the constructor.
  scroll_->delegate = std::shared_ptr<ScrollViewDelegate>(shared_from_this(), static_cast<ScrollViewDelegate*>(this));
  count_ = pageCount();
  auto size = bounds().size;
  scroll_->setContentSize({size.width * count_, size.height});
  if (page_) {
    page_->willMoveToParentViewController(nullptr);
    page_->view()->removeFromSuperview();
    page_->removeFromParentViewController();
    page_.reset();
  }
}

void PagedContainer::layoutSubviews() {
  auto size = bounds().size;
  scroll_->setContentSize({size.width * count_, size.height});
  // Page offsets depend on the width, so the shown page is placed again after a resize.
  if (page_ && previous_ >= 0) page_->view()->setFrame({{size.width * previous_, 0}, size});
}

void PagedContainer::showPage(int index) {
  auto source = dataSource.lock();
  if (!source || index < 0 || index >= count_) return;
  auto page = source->pageAtIndex(*this, index);
  // The old page is detached before the new one is attached; the same page shown again keeps its
  // parent.
  if (page_ && page_ != page) {
    page_->willMoveToParentViewController(nullptr);
    page_->view()->removeFromSuperview();
    page_->removeFromParentViewController();
  }
  page_ = page;
  previous_ = index;
  if (!page_) return;
  if (baseViewController && page_->parentViewController() != baseViewController)
    baseViewController->addChildViewController(page_);
  auto size = bounds().size;
  page_->view()->setFrame({{size.width * index, 0}, size});
  scroll_->addSubview(page_->view());
  page_->didMoveToParentViewController(baseViewController);
}

void PagedContainer::selectIndex(int index) {
  if (index < 0 || index >= count_) return;
  scroll_->setContentOffset({bounds().size.width * index, 0}, false);
  showPage(index);
}

void PagedContainer::scrollViewDidScroll(ScrollView& scroll) {
  double width = bounds().size.width;
  // Offsets set by code, as in selectIndex(), are not drags and report no progress.
  if (width <= 0 || previous_ < 0 || !scroll.isDragging()) return;
  double delta = scroll.contentOffset().x - width * previous_;
  if (delta == 0) return;
  int to = delta > 0 ? previous_ + 1 : previous_ - 1;
  if (to < 0 || to >= count_) return;
  // At width 375 on page 1, an offset of 450 reports page 2 with 75 / 375 = 0.2.
  if (auto d = delegate.lock()) d->switchingFrom(*this, previous_, to, std::abs(delta) / width);
}

void PagedContainer::scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {
  // If the scroll view still glides, the offset is not final and settling waits for the end of
  // deceleration.
  if (!willDecelerate) settle();
}

void PagedContainer::scrollViewDidEndDecelerating(ScrollView&) { settle(); }

void PagedContainer::settle() {
  double width = bounds().size.width;
  if (width <= 0 || count_ == 0) return;
  // Rounds to the nearest page: 600 / 375 = 1.6 gives 2. The clamp covers offsets past either end.
  int index = std::clamp(int(std::lround(scroll_->contentOffset().x / width)), 0, count_ - 1);
  auto d = delegate.lock();
  if (index == previous_) {
    if (d) d->switchCancelledAt(*this, index);
    return;
  }
  showPage(index);
  if (d) d->didSwitchTo(*this, index);
}

}  // namespace ui
