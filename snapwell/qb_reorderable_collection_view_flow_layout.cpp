/*
 * Lets the user lift a cell with a long press, drag it and drop it elsewhere in a flow layout. The
 * long press sets selectedItemIndexPath, which hides the real cell, and puts a snapshot container
 * in its place; the pan moves that container and exchanges places as it passes over other items;
 * the end of the press drops it. Near an edge a display link scrolls the view and shifts the
 * container along. Both recognisers run at once and share selectedItemIndexPath, currentView and
 * currentViewCenter, and the data source can refuse a lift or a move.
 */
#include "snapwell/qb_reorderable_collection_view_flow_layout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/ui/application.h"
#include "platform/ui/image_view.h"

namespace snapwell {

namespace {

// In seconds. It also times the drop and the wait before touches return after a press ends.
constexpr double kLiftDuration = 0.2;
constexpr double kMinimumPressDuration = 0.2;
constexpr double kLiftScale = 1.1;

std::string describe(const std::optional<ui::IndexPath>& ip) {
  if (!ip) return "(null)";
  return "{length = 2, path = " + std::to_string(ip->section) + " - " + std::to_string(ip->item) + "}";
}

}  // namespace

// Draws the cell as it looks at this moment, so the caller must set the highlight first. The frame
// starts at 0, 0 because the picture goes inside a container that has the cell's place.
std::shared_ptr<ui::View> QB_snapshotView(ui::CollectionViewCell& cell) {
  auto image = cell.snapshotImage(cell.isOpaque, 0);
  auto view = std::make_shared<ui::ImageView>(image);
  view->setFrame(core::Rect::make(0, 0, cell.bounds().size.width, cell.bounds().size.height));
  return view;
}

QBReorderableCollectionViewFlowLayout::~QBReorderableCollectionViewFlowLayout() {
  // The display link and the observer are registered outside this object, so both are withdrawn
  // before it goes.
  invalidatesScrollTimer();
  tearDownCollectionView();
}

void QBReorderableCollectionViewFlowLayout::setDefaults() {
  // In points per second: handleScroll multiplies it by the duration of a frame.
  scrollingSpeed = 300;
  scrollingTriggerEdgeInsets = {50, 50, 50, 50};
}

std::shared_ptr<QBReorderableCollectionViewDataSource> QBReorderableCollectionViewFlowLayout::dataSource() const {
  auto* view = collectionView();
  // Null without a view, without a data source, or when the data source lacks the reordering
  // interface. Callers take null as no objection to a move.
  return view ? std::dynamic_pointer_cast<QBReorderableCollectionViewDataSource>(view->dataSource.lock()) : nullptr;
}

std::shared_ptr<QBReorderableCollectionViewDelegateFlowLayout> QBReorderableCollectionViewFlowLayout::delegate() const {
  auto* view = collectionView();
  return view ? std::dynamic_pointer_cast<QBReorderableCollectionViewDelegateFlowLayout>(view->delegate.lock())
              : nullptr;
}

// Attaching and detaching ------------------------------------------------------------------

void QBReorderableCollectionViewFlowLayout::collectionViewDidChange() {
  if (collectionView())
    setupCollectionView();
  else
    tearDownCollectionView();
}

void QBReorderableCollectionViewFlowLayout::setupCollectionView() {
  ui::CollectionView* view = collectionView();
  if (!view) return;
  // Clears the previous set first, so a second call does not leave two long presses or two
  // observers at work.
  tearDownCollectionView();
  // The handlers hold the layout weakly: it owns the recognisers, and a strong reference from
  // their handlers would keep it alive for good.
  std::weak_ptr<QBReorderableCollectionViewFlowLayout> weakSelf = weak_from_this();
  longPress_ = std::make_shared<ui::LongPressGestureRecognizer>([weakSelf](ui::GestureRecognizer& g) {
    if (auto self = weakSelf.lock()) self->handleLongPressGesture(static_cast<ui::LongPressGestureRecognizer&>(g));
  });
  longPress_->minimumPressDuration = kMinimumPressDuration;
  longPress_->delegate = weakSelf;
  // The view's own long presses wait until this one has failed. The loop runs before longPress_ is
  // added, so it is not told to wait for itself.
  for (const auto& other : view->gestureRecognizers())
    if (std::dynamic_pointer_cast<ui::LongPressGestureRecognizer>(other))
      other->requireGestureRecognizerToFail(longPress_);
  view->addGestureRecognizer(longPress_);
  pan_ = std::make_shared<ui::PanGestureRecognizer>([weakSelf](ui::GestureRecognizer& g) {
    if (auto self = weakSelf.lock()) self->handlePanGesture(static_cast<ui::PanGestureRecognizer&>(g));
  });
  pan_->delegate = weakSelf;
  view->addGestureRecognizer(pan_);
  resignObserver_ = core::NotificationCenter::defaultCenter().addObserver(
      ui::ApplicationWillResignActiveNotification, nullptr, [weakSelf](const core::Notification&) {
        if (auto self = weakSelf.lock()) self->handleApplicationWillResignActive();
      });
}

void QBReorderableCollectionViewFlowLayout::tearDownCollectionView() {
  // Null entries are skipped, so calling this with nothing attached, or twice in a row, does no
  // harm.
  for (auto* recognizer :
       {static_cast<ui::GestureRecognizer*>(longPress_.get()), static_cast<ui::GestureRecognizer*>(pan_.get())}) {
    if (!recognizer) continue;
    // Asks the recogniser for its view, because after a detach collectionView() is already null
    // while the old view still holds the recogniser.
    if (ui::View* view = recognizer->view()) view->removeGestureRecognizer(recognizer);
    recognizer->delegate.reset();
  }
  longPress_.reset();
  pan_.reset();
  if (resignObserver_) core::NotificationCenter::defaultCenter().removeObserver(*resignObserver_);
  resignObserver_.reset();
}

// Layout attributes ----------------------------------------------------------------------------

void QBReorderableCollectionViewFlowLayout::applyLayoutAttributes(
    ui::CollectionViewLayoutAttributes& attributes) const {
  // While nothing is lifted the optional is empty and equals no path, so nothing is hidden.
  if (attributes.indexPath == selectedItemIndexPath) attributes.hidden = true;
}

std::vector<ui::CollectionViewLayoutAttributes>
QBReorderableCollectionViewFlowLayout::layoutAttributesForElementsInRect(const core::Rect& rect) const {
  auto all = ui::CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
  // Limited to cells, since a header or footer may carry the same index path as the lifted item.
  for (auto& attributes : all)
    if (attributes.representedElementCategory == ui::CollectionElementCategory::Cell) applyLayoutAttributes(attributes);
  return all;
}

std::optional<ui::CollectionViewLayoutAttributes>
QBReorderableCollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(const ui::IndexPath& ip) const {
  auto attributes = ui::CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(ip);
  if (attributes && attributes->representedElementCategory == ui::CollectionElementCategory::Cell)
    applyLayoutAttributes(*attributes);
  return attributes;
}

std::optional<ui::IndexPath> QBReorderableCollectionViewFlowLayout::itemAtPoint(core::Point point) const {
  // The flow layout's own places: the lifted item's hidden place still counts as under the point.
  for (const auto& a : ui::CollectionViewFlowLayout::layoutAttributesForElementsInRect(
           core::Rect::make(point.x - 0.5, point.y - 0.5, 1, 1)))
    if (a.representedElementCategory == ui::CollectionElementCategory::Cell && a.frame.containsPoint(point))
      return a.indexPath;
  return std::nullopt;
}

// Long press ---------------------------------------------------------------------------------

void QBReorderableCollectionViewFlowLayout::setUserInteraction(bool enabled, const char* logLine) {
  if (auto* view = collectionView()) view->setUserInteractionEnabled(enabled);
  core::log("{}", logLine);
}

// Runs the life of a lift. Began may lift an item, Ended drops what is lifted, and Cancelled and
// Failed turn touches back on.
void QBReorderableCollectionViewFlowLayout::handleLongPressGesture(ui::LongPressGestureRecognizer& recognizer) {
  ui::CollectionView* view = collectionView();
  if (!view) return;
  switch (recognizer.state()) {
    case ui::GestureRecognizerState::Began: {
      core::log("UIGestureRecognizerStateBegan");
      // Goes off before the checks, so the early returns below leave the view without touches
      // until the press ends, is cancelled or fails.
      setUserInteraction(false, "userInteractionEnabled: NO");
      auto ip = itemAtPoint(recognizer.locationInView(view));
      // A press on empty space lifts nothing, whatever the data source answers.
      if (!ip) return;
      // No data source answers no; one that does not answer the question lets the item go.
      if (!view->dataSource.lock()) return;
      auto source = dataSource();
      // An unanswered question counts as yes; an explicit false leaves the item where it is.
      if (source && !source->canMoveItemAtIndexPath(*view, *ip).value_or(true)) return;
      liftItem(*view, *ip);
      break;
    }
    case ui::GestureRecognizerState::Ended: {
      // A copy, because dropItem takes the path by reference and clears selectedItemIndexPath
      // while still using it.
      auto ip = selectedItemIndexPath;
      core::log("UIGestureRecognizerStateEnded {}", describe(ip));
      if (ip) dropItem(*view, *ip);
      // However the press ended, the view takes touches again shortly after.
      auto self = shared_from_this();
      // Also covers a press that lifted nothing, for which no drop animation would turn touches
      // on. The strong self keeps the layout alive until then, and longPress_ is checked because
      // the view may be gone by that time.
      core::Queue::main().asyncAfter(kLiftDuration, [self] {
        if (self->longPress_) self->longPress_->setEnabled(true);
        self->setUserInteraction(true, "userInteractionEnabled: YES (d)");
      });
      break;
    }
    case ui::GestureRecognizerState::Cancelled:
      core::log("UIGestureRecognizerStateCancelled");
      setUserInteraction(true, "userInteractionEnabled: YES");
      break;
    case ui::GestureRecognizerState::Failed:
      core::log("UIGestureRecognizerStateFailed");
      setUserInteraction(true, "userInteractionEnabled: YES");
      break;
    default:
      break;
  }
}

void QBReorderableCollectionViewFlowLayout::liftItem(ui::CollectionView& view, const ui::IndexPath& ip) {
  // Set before the delegate hears of the drag, so the layout already names the lifted item during
  // that call.
  selectedItemIndexPath = ip;
  auto d = delegate();
  if (d) d->willBeginDraggingItemAtIndexPath(view, *this, ip);
  auto cell = view.cellForItemAtIndexPath(ip);
  // A path without a cell on screen gives no container; later steps check currentView for that
  // reason.
  if (!cell) return;
  currentView = std::make_shared<ui::View>(cell->frame());
  // Takes two pictures, highlighted and plain, to fade from one to the other, and leaves the cell
  // itself without highlight.
  cell->setHighlighted(true);
  auto highlighted = QB_snapshotView(*cell);
  highlighted->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  highlighted->setAlpha(1);
  cell->setHighlighted(false);
  auto plain = QB_snapshotView(*cell);
  plain->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  plain->setAlpha(0);
  // The plain picture goes below the highlighted one and starts transparent; the animation swaps
  // their opacity while the container grows to 1.1.
  currentView->addSubview(plain);
  currentView->addSubview(highlighted);
  view.addSubview(currentView);
  // The resting centre of the drag. The pan adds its translation to it, and auto-scroll moves it.
  currentViewCenter = currentView->center();

  std::weak_ptr<QBReorderableCollectionViewFlowLayout> weakSelf = weak_from_this();
  auto container = currentView;
  ui::View::animate(
      kLiftDuration, 0, ui::AnimationOptionBeginFromCurrentState,
      [container, highlighted, plain] {
        container->setTransform(core::AffineTransform::makeScale(kLiftScale, kLiftScale));
        highlighted->setAlpha(0);
        plain->setAlpha(1);
      },
      [weakSelf, highlighted](bool) {
        auto self = weakSelf.lock();
        if (!self) return;
        highlighted->removeFromSuperview();
        auto* view = self->collectionView();
        auto d = self->delegate();
        // Uses the current path and not the one lifted, since the item may have changed places
        // during the animation. If it was dropped in that time the path is empty and the delegate
        // is not told.
        if (view && d && self->selectedItemIndexPath)
          d->didBeginDraggingItemAtIndexPath(*view, *self, *self->selectedItemIndexPath);
      });
  // Makes the layout ask for attributes again, which hides the real cell. It comes after the
  // snapshots, which need the cell as it was.
  invalidateLayout();
}

// Here ip is the place the item has reached, not the one it was lifted from, because moves update
// the selected path.
void QBReorderableCollectionViewFlowLayout::dropItem(ui::CollectionView& view, const ui::IndexPath& ip) {
  if (auto d = delegate()) d->willEndDraggingItemAtIndexPath(view, *this, ip);
  selectedItemIndexPath.reset();
  currentViewCenter = core::Point::zero();
  // Asks the base class for the item's place, the target of the flight back.
  auto attributes = ui::CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(ip);
  // No new lift may start while the container flies home: the completion removes currentView,
  // whichever item it shows.
  longPress_->setEnabled(false);
  setUserInteraction(false, "userInteractionEnabled: NO");
  // Held strongly, so the clean-up below also runs when the view lets go of the layout during the
  // animation.
  auto self = shared_from_this();
  auto container = currentView;
  ui::View::animate(
      kLiftDuration, 0, ui::AnimationOptionBeginFromCurrentState,
      [container, attributes] {
        // Null when the lift found no cell to picture.
        if (!container) return;
        container->setTransform(core::AffineTransform::identity());
        if (attributes) container->setCenter(attributes->center());
      },
      [self, ip](bool) {
        if (self->longPress_) self->longPress_->setEnabled(true);
        self->setUserInteraction(true, "userInteractionEnabled: YES");
        if (self->currentView) self->currentView->removeFromSuperview();
        self->currentView.reset();
        // Comes after the container is gone and the selected path is empty, so the fresh
        // attributes show the real cell in its place.
        self->invalidateLayout();
        auto* view = self->collectionView();
        if (auto d = self->delegate(); view && d) d->didEndDraggingItemAtIndexPath(*view, *self, ip);
      });
}

// Pan and moves --------------------------------------------------------------------------------

void QBReorderableCollectionViewFlowLayout::handlePanGesture(ui::PanGestureRecognizer& recognizer) {
  ui::CollectionView* view = collectionView();
  if (!view) return;
  switch (recognizer.state()) {
    case ui::GestureRecognizerState::Began:
    case ui::GestureRecognizerState::Changed: {
      // Measured from the start of the pan and not from the last event, so it is added to the
      // unmoved currentViewCenter and errors do not pile up.
      panTranslationInCollectionView = recognizer.translationInView(view);
      core::Point center = QBS_CGPointAdd(currentViewCenter, panTranslationInCollectionView);
      if (currentView) currentView->setCenter(center);
      // Reads the container's centre, so it must follow the line that moves it.
      invalidateLayoutIfNecessary();
      // The bounds' origin is the scroll offset, so they compare directly with the centre. With
      // bounds from 1000 to 1600 and insets of 50, a centre above 1050 scrolls up, one below 1550
      // scrolls down, and anything between stops the timer.
      core::Rect visible = view->bounds();
      if (scrollDirection == ui::CollectionViewScrollDirection::Vertical) {
        if (center.y < visible.minY() + scrollingTriggerEdgeInsets.top)
          setupScrollTimerInDirection(QBScrollingDirectionUp);
        else if (center.y > visible.maxY() - scrollingTriggerEdgeInsets.bottom)
          setupScrollTimerInDirection(QBScrollingDirectionDown);
        else
          invalidatesScrollTimer();
      } else {
        if (center.x < visible.minX() + scrollingTriggerEdgeInsets.left)
          setupScrollTimerInDirection(QBScrollingDirectionLeft);
        else if (center.x > visible.maxX() - scrollingTriggerEdgeInsets.right)
          setupScrollTimerInDirection(QBScrollingDirectionRight);
        else
          invalidatesScrollTimer();
      }
      break;
    }
    case ui::GestureRecognizerState::Ended:
    case ui::GestureRecognizerState::Cancelled:
      // Stops the scrolling but does not drop the item; the end of the long press does that.
      invalidatesScrollTimer();
      break;
    default:
      break;
  }
}

// Exchanges places when the container's centre lies over an item that may be a target. Without a
// lifted item or a container there is nothing to do.
void QBReorderableCollectionViewFlowLayout::invalidateLayoutIfNecessary() {
  ui::CollectionView* view = collectionView();
  if (!view || !currentView || !selectedItemIndexPath) return;
  auto target = itemAtPoint(currentView->center());
  ui::IndexPath from = *selectedItemIndexPath;
  auto d = delegate();
  // The delegate's count limits the targets: with 5, items 0 to 4 qualify and a cell at 5 does
  // not. Without a delegate the bound is 0 and nothing moves.
  long bound = d ? d->getNumberOfCollectionViewCell() : 0;
  if (!target || target->item >= bound) return;
  auto source = dataSource();
  if (source && !source->canMoveToIndexPath(*view, from, *target).value_or(true)) return;
  ui::IndexPath to = *target;
  // Updated before the batch, so the attributes asked for during it hide the item at its new
  // place.
  selectedItemIndexPath = to;
  // Told before the view changes, which is the data source's chance to reorder its items so that
  // they match the view after the batch.
  if (source) source->willMoveToIndexPath(*view, from, to);
  std::weak_ptr<QBReorderableCollectionViewFlowLayout> weakSelf = weak_from_this();
  view->performBatchUpdates(
      [view, from, to] {
        // The deletion counts in the old order and the insertion in the new one: moving 1 to 3
        // turns A B C D into A C D B.
        view->deleteItemsAtIndexPaths({from});
        view->insertItemsAtIndexPaths({to});
      },
      [weakSelf, from, to](bool) {
        auto self = weakSelf.lock();
        if (!self) return;
        auto* view = self->collectionView();
        if (auto source = self->dataSource(); view && source) source->didMoveToIndexPath(*view, from, to);
      });
}

// Auto-scroll ----------------------------------------------------------------------------------

void QBReorderableCollectionViewFlowLayout::setupScrollTimerInDirection(QBScrollingDirection direction) {
  // Each pan event near an edge comes here; a link already running that way is left alone and not
  // restarted.
  if (displayLink && !displayLink->isPaused() && scrollingDirection() == direction) return;
  invalidatesScrollTimer();
  std::weak_ptr<QBReorderableCollectionViewFlowLayout> weakSelf = weak_from_this();
  displayLink = ui::DisplayLink::displayLinkWithTarget([weakSelf](ui::DisplayLink& link) {
    if (auto self = weakSelf.lock()) self->handleScroll(link);
  });
  // Filled after the old link is stopped, which clears it, and before the new link joins the run
  // loop, so the first tick finds its direction.
  displayLinkUserInfo = core::Value::dictionary();
  displayLinkUserInfo[kQBScrollingDirectionKey] = static_cast<int64_t>(direction);
  displayLink->addToMainRunLoop();
}

QBScrollingDirection QBReorderableCollectionViewFlowLayout::scrollingDirection() const {
  const core::Value* stored = displayLinkUserInfo.find(kQBScrollingDirectionKey);
  // Gives 0 when no direction is stored.
  return static_cast<QBScrollingDirection>(stored ? stored->intValue() : 0);
}

void QBReorderableCollectionViewFlowLayout::invalidatesScrollTimer() {
  if (displayLink && !displayLink->isPaused()) displayLink->invalidate();
  // Dropping the link and its dictionary together means that no direction outlives its timer.
  displayLink.reset();
  displayLinkUserInfo = core::Value();
}

// One tick: works out a step, cuts it at the end of the content, then moves the view and the
// container by the same amount.
void QBReorderableCollectionViewFlowLayout::handleScroll(ui::DisplayLink& link) {
  QBScrollingDirection direction = scrollingDirection();
  ui::CollectionView* view = collectionView();
  if (direction == QBScrollingDirectionUnknown || !view) return;
  // Whole points per frame: 300 points a second at 1/60 s gives 5.
  double distance = std::rint(scrollingSpeed * link.duration());
  core::Size frameSize = view->bounds().size;
  core::Size contentSize = view->contentSize();
  core::Point offset = view->contentOffset();
  core::EdgeInsets inset = view->contentInset();
  core::Point translation;
  switch (direction) {
    case QBScrollingDirectionUp: {
      double step = -distance;
      // Stops exactly at the top: at offset 3 with no inset, a step of -5 would reach -2, so the
      // step becomes -3.
      if (offset.y + step <= -inset.top) step = -offset.y - inset.top;
      translation = {0, step};
      break;
    }
    case QBScrollingDirectionDown: {
      // The largest offset. Content 1000 high in a frame of 600 gives 400, so at 398 a step of 5
      // is cut to 2. The maximum keeps content shorter than the frame from giving a negative
      // range.
      double limit = std::max(contentSize.height, frameSize.height) - frameSize.height + inset.bottom;
      double step = distance;
      if (offset.y + step >= limit) step = limit - offset.y;
      translation = {0, step};
      break;
    }
    case QBScrollingDirectionLeft: {
      double step = -distance;
      // The same cut as for the top, on the horizontal axis with the left inset.
      if (offset.x + step <= -inset.left) step = -offset.x - inset.left;
      translation = {step, 0};
      break;
    }
    case QBScrollingDirectionRight: {
      double limit = std::max(contentSize.width, frameSize.width) - frameSize.width + inset.right;
      double step = distance;
      if (offset.x + step >= limit) step = limit - offset.x;
      translation = {step, 0};
      break;
    }
    default:
      break;
  }
  // The container lives in the scrolled content, so its resting centre moves with the offset;
  // otherwise it would slide away from a finger that stays still.
  currentViewCenter = QBS_CGPointAdd(currentViewCenter, translation);
  if (currentView) currentView->setCenter(QBS_CGPointAdd(currentViewCenter, panTranslationInCollectionView));
  // Not animated, as the next frame sets a new offset.
  view->setContentOffset(QBS_CGPointAdd(offset, translation), false);
}

void QBReorderableCollectionViewFlowLayout::handleApplicationWillResignActive() {
  if (!pan_) return;
  // Switching a recogniser off cancels a gesture in progress, which brings handlePanGesture its
  // Cancelled state and stops the scrolling. Switching it on again makes it ready for the next
  // drag.
  pan_->setEnabled(false);
  pan_->setEnabled(true);
}

// Recogniser rules -------------------------------------------------------------------------------

bool QBReorderableCollectionViewFlowLayout::gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) {
  // The pan needs a lifted item; without one it stays out of the way of ordinary scrolling.
  if (&recognizer == pan_.get()) return selectedItemIndexPath.has_value();
  return true;
}

bool QBReorderableCollectionViewFlowLayout::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    ui::GestureRecognizer& recognizer, ui::GestureRecognizer& other) {
  // The finger that holds the press also drags, so these two must be allowed together, whichever
  // of them is asked. Other pairs are refused here.
  if (&recognizer == longPress_.get()) return &other == pan_.get();
  if (&recognizer == pan_.get()) return &other == longPress_.get();
  return false;
}

}  // namespace snapwell
