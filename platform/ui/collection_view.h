#pragma once

#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/scroll_view.h"

namespace ui {

// An item (or row) in a section.
struct IndexPath {
  int section = 0;
  int item = 0;
  int row() const { return item; }
  static IndexPath forItem(int item, int section) { return {section, item}; }
  static IndexPath forRow(int row, int section) { return {section, row}; }
  friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

inline constexpr const char* CollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline constexpr const char* CollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

enum class CollectionElementCategory { Cell, SupplementaryView };

struct CollectionViewLayoutAttributes {
  IndexPath indexPath;
  CollectionElementCategory representedElementCategory = CollectionElementCategory::Cell;
  std::string representedElementKind;  // supplementary views only
  core::Rect frame;
  bool hidden = false;
  double alpha = 1;
  int zIndex = 0;
  core::Point center() const { return frame.center(); }
  core::Size size() const { return frame.size; }
};

class CollectionView;

// Places the items: prepareLayout computes, the queries answer from what it computed.
class CollectionViewLayout {
public:
  virtual ~CollectionViewLayout() = default;
  CollectionView* collectionView() const { return collectionView_; }
  virtual void prepareLayout() {}
  virtual core::Size collectionViewContentSize() const { return {}; }
  virtual std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const core::Rect& rect) const;
  virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& ip) const;
  virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
      const std::string& kind, const IndexPath& ip) const;
  // Where a drag ending with `velocity` (points per millisecond) comes to rest.
  virtual core::Point targetContentOffsetForProposedContentOffset(core::Point proposed, core::Point /*velocity*/) {
    return proposed;
  }
  // Marks the layout for recomputation at the next layout pass.
  void invalidateLayout();
  // Told after the layout was attached to (or detached from) a collection view.
  virtual void collectionViewDidChange() {}

protected:
  // Every element the layout computed, for the default queries.
  std::vector<CollectionViewLayoutAttributes> computed_;

private:
  friend class CollectionView;
  CollectionView* collectionView_ = nullptr;
};

enum class CollectionViewScrollDirection { Vertical = 0, Horizontal = 1 };

// Lines of items: across the cross axis (the width when scrolling vertically) items are put
// side by side while they fit; a full line spreads the spare room evenly between its items,
// the last line of a section keeps the minimum spacing, and a line of one item centres it.
// Items are centred along their line's thickness.
// Per section: header, top inset, lines separated by the line spacing, bottom inset, footer.
class CollectionViewFlowLayout : public CollectionViewLayout {
public:
  CollectionViewScrollDirection scrollDirection = CollectionViewScrollDirection::Vertical;
  core::Size itemSize{50, 50};
  double minimumLineSpacing = 10;
  double minimumInteritemSpacing = 10;
  core::EdgeInsets sectionInset;
  core::Size headerReferenceSize;
  core::Size footerReferenceSize;

  void prepareLayout() override;
  core::Size collectionViewContentSize() const override { return contentSize_; }

  // The values for a section: the flow delegate's answer, else the fields above.
  core::Size sizeForItem(const IndexPath& ip) const;
  core::EdgeInsets insetForSection(int section) const;
  double lineSpacingForSection(int section) const;
  double interitemSpacingForSection(int section) const;

private:
  core::Size contentSize_;
};

class CollectionReusableView : public View {
public:
  using View::View;
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  virtual void prepareForReuse() {}
  virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes&) {}

private:
  friend class CollectionView;
  std::string reuseIdentifier_;
};

class CollectionViewCell : public CollectionReusableView {
public:
  CollectionViewCell();
  explicit CollectionViewCell(const core::Rect& frame);
  const std::shared_ptr<View>& contentView() const { return contentView_; }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool s) { selected_ = s; }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool h) { highlighted_ = h; }
  void layoutSubviews() override;

private:
  std::shared_ptr<View> contentView_;
  bool selected_ = false;
  bool highlighted_ = false;
};

// Operations are named by the keyword that tells them apart (the collection view comes first).
class CollectionViewDataSource {
public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSectionsInCollectionView(CollectionView&) { return 1; }
  virtual int numberOfItemsInSection(CollectionView&, int section) = 0;
  virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView&, const IndexPath&) = 0;
  virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(CollectionView&,
                                                                                    const std::string& /*kind*/,
                                                                                    const IndexPath&) {
    return nullptr;
  }
};

class CollectionViewDelegate : public ScrollViewDelegate {
public:
  virtual bool shouldSelectItemAtIndexPath(CollectionView&, const IndexPath&) { return true; }
  virtual void didSelectItemAtIndexPath(CollectionView&, const IndexPath&) {}
  virtual bool shouldDeselectItemAtIndexPath(CollectionView&, const IndexPath&) { return true; }
  virtual void didDeselectItemAtIndexPath(CollectionView&, const IndexPath&) {}
  virtual void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
};

// A delegate of a flow layout's collection view may size each item and section; nullopt
// keeps the layout's own value.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
public:
  virtual std::optional<core::Size> sizeForItemAtIndexPath(CollectionView&, CollectionViewLayout&, const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<core::EdgeInsets> insetForSectionAtIndex(CollectionView&, CollectionViewLayout&, int) {
    return std::nullopt;
  }
  virtual std::optional<double> minimumLineSpacingForSectionAtIndex(CollectionView&, CollectionViewLayout&, int) {
    return std::nullopt;
  }
  virtual std::optional<double> minimumInteritemSpacingForSectionAtIndex(CollectionView&, CollectionViewLayout&, int) {
    return std::nullopt;
  }
  virtual std::optional<core::Size> referenceSizeForHeaderInSection(CollectionView&, CollectionViewLayout&, int) {
    return std::nullopt;
  }
  virtual std::optional<core::Size> referenceSizeForFooterInSection(CollectionView&, CollectionViewLayout&, int) {
    return std::nullopt;
  }
};

enum class CollectionViewScrollPosition { None, Top, CenteredVertically, Bottom, Left, CenteredHorizontally, Right };

// A scroll view showing the items of a data source in cells placed by a layout. Only the
// elements inside the bounds have views; views leaving are kept per reuse identifier and
// handed out again by the dequeue operations (after prepareForReuse). Item counts are read
// from the data source on reloadData and checked on every update: an update whose counts do
// not add up is logged and turned into a reloadData.
class CollectionView : public ScrollView {
public:
  CollectionView(const core::Rect& frame, std::shared_ptr<CollectionViewLayout> layout);
  ~CollectionView() override;

  const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return layout_; }
  void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);
  std::weak_ptr<CollectionViewDataSource> dataSource;
  std::weak_ptr<CollectionViewDelegate> delegate;  // also the scroll delegate when set

  using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
  using ViewFactory = std::function<std::shared_ptr<CollectionReusableView>()>;
  void registerClass(CellFactory factory, const std::string& reuseIdentifier);
  void registerClassForSupplementaryView(ViewFactory factory, const std::string& kind,
                                         const std::string& reuseIdentifier);
  std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string& reuseIdentifier,
                                                                             const IndexPath& ip);
  std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryViewOfKind(const std::string& kind,
                                                                                 const std::string& reuseIdentifier,
                                                                                 const IndexPath& ip);

  void reloadData();
  int numberOfSections();
  int numberOfItemsInSection(int section);

  // Deletes and reloads name the index paths before the update, inserts those after it.
  void insertItemsAtIndexPaths(const std::vector<IndexPath>& ips);
  void deleteItemsAtIndexPaths(const std::vector<IndexPath>& ips);
  void reloadItemsAtIndexPaths(const std::vector<IndexPath>& ips);
  void moveItemAtIndexPath(const IndexPath& from, const IndexPath& to);
  void insertSections(const std::vector<int>& sections);
  void deleteSections(const std::vector<int>& sections);
  void reloadSections(const std::vector<int>& sections);
  // The updates made inside `updates` are applied together; the completion runs on the main
  // queue once the moves have been animated (0.3 s).
  void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion = nullptr);

  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& ip);  // visible only
  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleItems();  // sorted
  std::shared_ptr<CollectionReusableView> supplementaryViewForElementKind(const std::string& kind, const IndexPath& ip);
  std::optional<IndexPath> indexPathForItemAtPoint(core::Point p);  // content coordinates
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell* cell) const;
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& ip);
  void scrollToItemAtIndexPath(const IndexPath& ip, CollectionViewScrollPosition position, bool animated);

  bool allowsSelection = true;
  bool allowsMultipleSelection = false;
  std::vector<IndexPath> indexPathsForSelectedItems() const { return {selected_.begin(), selected_.end()}; }
  void selectItemAtIndexPath(const std::optional<IndexPath>& ip, bool animated,
                             CollectionViewScrollPosition position = CollectionViewScrollPosition::None);
  void deselectItemAtIndexPath(const IndexPath& ip, bool animated);

  void layoutSubviews() override;
  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void touchesCancelled(const TouchSet& touches, const Event* event) override;

  // For layouts.
  void layoutInvalidated() {
    layoutValid_ = false;
    setNeedsLayout();
  }
  std::shared_ptr<CollectionViewDelegate> collectionDelegate() const { return delegate.lock(); }

protected:
  std::shared_ptr<ScrollViewDelegate> scrollDelegate() const override;
  core::Point targetContentOffset(core::Point proposed, core::Point velocity) const override;

private:
  struct Update {
    enum Kind { InsertItem, DeleteItem, ReloadItem, InsertSection, DeleteSection, ReloadSection } kind;
    IndexPath ip;
  };
  void loadCounts();
  std::vector<int> fetchCounts();
  void prepareIfNeeded();
  void tile();
  void recycle(const std::shared_ptr<CollectionReusableView>& view);
  void applyUpdates(std::vector<Update> updates, std::function<void(bool)> completion);
  void record(Update::Kind kind, const IndexPath& ip, std::function<void(bool)> completion = nullptr);

  std::shared_ptr<CollectionViewLayout> layout_;
  std::map<std::string, CellFactory> cellFactories_;
  std::map<std::string, ViewFactory> viewFactories_;  // key: kind + "/" + identifier
  std::map<std::string, std::vector<std::shared_ptr<CollectionReusableView>>> pool_;
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> cells_;
  std::map<std::pair<std::string, IndexPath>, std::shared_ptr<CollectionReusableView>> supplementary_;
  std::set<IndexPath> selected_;
  std::optional<std::vector<int>> counts_;
  bool layoutValid_ = false;
  int batchDepth_ = 0;
  std::vector<Update> batch_;
  std::optional<IndexPath> touchedItem_;
};

}  // namespace ui
