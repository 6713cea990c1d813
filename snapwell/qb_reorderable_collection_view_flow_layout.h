#pragma once

#include <memory>
#include <optional>

#include "platform/core/notification_center.h"
#include "platform/core/value.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/display_link.h"
#include "platform/ui/gesture_recognizer.h"

namespace snapwell {

// What the collection view's data source may answer for a reorderable layout. Every operation
// is optional; the two questions answer nullopt when the data source does not answer them.
class QBReorderableCollectionViewDataSource {
public:
  virtual ~QBReorderableCollectionViewDataSource() = default;
  // The item at `from` is about to move to `to`: the data source moves its model entry now.
  virtual void willMoveToIndexPath(ui::CollectionView&, const ui::IndexPath& /*from*/, const ui::IndexPath& /*to*/) {}
  // The move's animation finished.
  virtual void didMoveToIndexPath(ui::CollectionView&, const ui::IndexPath& /*from*/, const ui::IndexPath& /*to*/) {}
  // false refuses to lift the item.
  virtual std::optional<bool> canMoveItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) { return std::nullopt; }
  // false refuses the move.
  virtual std::optional<bool> canMoveToIndexPath(ui::CollectionView&, const ui::IndexPath& /*from*/,
                                                 const ui::IndexPath& /*to*/) {
    return std::nullopt;
  }
};

// What the collection view's delegate hears of a drag, and the bound of every move.
class QBReorderableCollectionViewDelegateFlowLayout : public ui::CollectionViewDelegateFlowLayout {
public:
  // The number of positions an item may take; a move to a row at or beyond it is refused.
  virtual long getNumberOfCollectionViewCell() { return 0; }
  virtual void willBeginDraggingItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&, const ui::IndexPath&) {}
  virtual void didBeginDraggingItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&, const ui::IndexPath&) {}
  virtual void willEndDraggingItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&, const ui::IndexPath&) {}
  virtual void didEndDraggingItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&, const ui::IndexPath&) {}
};

// Directions of auto-scroll, as kept in the display link's user info.
enum QBScrollingDirection : long {
  QBScrollingDirectionUnknown = 0,
  QBScrollingDirectionUp = 1,
  QBScrollingDirectionDown = 2,
  QBScrollingDirectionLeft = 3,
  QBScrollingDirectionRight = 4,
};
inline constexpr const char* kQBScrollingDirectionKey = "QBScrollingDirection";

// A flow layout whose items the user reorders: a long press lifts a snapshot of the item, a pan
// drags it while the items under it make room, the view scrolls by itself near an edge, and
// letting go drops the item in its new place. It attaches its recognisers when it is given to a
// collection view and takes that view's data source and delegate in the roles above.
class QBReorderableCollectionViewFlowLayout
    : public ui::CollectionViewFlowLayout,
      public ui::GestureRecognizerDelegate,
      public std::enable_shared_from_this<QBReorderableCollectionViewFlowLayout> {
public:
  QBReorderableCollectionViewFlowLayout() { setDefaults(); }
  ~QBReorderableCollectionViewFlowLayout() override;

  double scrollingSpeed = 300;  // points per second
  core::EdgeInsets scrollingTriggerEdgeInsets{50, 50, 50, 50};
  const std::shared_ptr<ui::LongPressGestureRecognizer>& longPressGestureRecognizer() const { return longPress_; }
  const std::shared_ptr<ui::PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
  std::shared_ptr<QBReorderableCollectionViewDataSource> dataSource() const;
  std::shared_ptr<QBReorderableCollectionViewDelegateFlowLayout> delegate() const;

  std::optional<ui::IndexPath> selectedItemIndexPath;
  std::shared_ptr<ui::View> currentView;
  core::Point currentViewCenter;
  core::Point panTranslationInCollectionView;
  std::shared_ptr<ui::DisplayLink> displayLink;
  // The display link's user info (a copy of what was stored), holding the direction.
  core::Value displayLinkUserInfo;

  void setDefaults();
  void setupCollectionView();
  void tearDownCollectionView();
  void setUpGestureRecognizersOnCollectionView() {}
  void invalidatesScrollTimer();
  void setupScrollTimerInDirection(QBScrollingDirection direction);
  void invalidateLayoutIfNecessary();
  QBScrollingDirection scrollingDirection() const;  // from the display link's user info

  void handleLongPressGesture(ui::LongPressGestureRecognizer& recognizer);
  void handlePanGesture(ui::PanGestureRecognizer& recognizer);
  void handleScroll(ui::DisplayLink& link);
  void handleApplicationWillResignActive();

  std::vector<ui::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
      const core::Rect& rect) const override;
  std::optional<ui::CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
      const ui::IndexPath& ip) const override;
  void applyLayoutAttributes(ui::CollectionViewLayoutAttributes& attributes) const;
  void collectionViewDidChange() override;

  bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override;
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer& recognizer,
                                                                           ui::GestureRecognizer& other) override;

private:
  // The item whose place (hidden or not) contains a point in content coordinates.
  std::optional<ui::IndexPath> itemAtPoint(core::Point point) const;
  void liftItem(ui::CollectionView& view, const ui::IndexPath& ip);
  void dropItem(ui::CollectionView& view, const ui::IndexPath& ip);
  void setUserInteraction(bool enabled, const char* logLine);

  std::shared_ptr<ui::LongPressGestureRecognizer> longPress_;
  std::shared_ptr<ui::PanGestureRecognizer> pan_;
  ui::CollectionView* attachedView_ = nullptr;
  std::optional<core::NotificationCenter::Token> resignObserver_;
};

// The function of that name: two points added component by component.
inline core::Point QBS_CGPointAdd(core::Point a, core::Point b) { return {a.x + b.x, a.y + b.y}; }

// A view that looks like the cell now: its drawing as an image.
std::shared_ptr<ui::View> QB_snapshotView(ui::CollectionViewCell& cell);

}  // namespace snapwell
