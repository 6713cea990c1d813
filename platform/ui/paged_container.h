#pragma once

#include <memory>

#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"

namespace ui {

class PagedContainer;

class PagedContainerDataSource {
public:
  virtual ~PagedContainerDataSource() = default;
  virtual int numberOfPages(PagedContainer&) = 0;
  virtual std::shared_ptr<ViewController> pageAtIndex(PagedContainer&, int index) = 0;
};

class PagedContainerDelegate {
public:
  virtual ~PagedContainerDelegate() = default;
  // While the user swipes: percent 0..1 of the way from one page to its neighbour.
  virtual void switchingFrom(PagedContainer&, int /*from*/, int /*to*/, double /*percent*/) {}
  virtual void didSwitchTo(PagedContainer&, int /*index*/) {}
  virtual void switchCancelledAt(PagedContainer&, int /*index*/) {}
};

// Pages side by side in a horizontal paging scroll view. A page is asked for only when it
// becomes the visible one (selected, or swiped to and settled), so the page built last is the
// visible page; the previous one is removed.
class PagedContainer : public View, public ScrollViewDelegate {
public:
  explicit PagedContainer(const core::Rect& frame);

  std::weak_ptr<PagedContainerDataSource> dataSource;
  std::weak_ptr<PagedContainerDelegate> delegate;
  ViewController* baseViewController = nullptr;  // parent of the pages' controllers

  void reloadData();
  void selectIndex(int index);
  void resetPreviousIndex() { previous_ = -1; }
  int currentIndex() const { return previous_; }
  const std::shared_ptr<ViewController>& currentPage() const { return page_; }
  const std::shared_ptr<ScrollView>& scrollView() const { return scroll_; }

  void layoutSubviews() override;
  void scrollViewDidScroll(ScrollView&) override;
  void scrollViewDidEndDecelerating(ScrollView&) override;
  void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) override;

private:
  int pageCount();
  void settle();
  void showPage(int index);
  std::shared_ptr<ScrollView> scroll_;
  std::shared_ptr<ViewController> page_;
  int previous_ = -1;
  int count_ = 0;
};

}  // namespace ui
