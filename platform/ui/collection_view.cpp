/*
 * Shows the items of a data source as recycled views placed by a layout object. Item counts are
 * cached first, the layout turns them into frames, and tile then keeps views just for the frames
 * that meet the visible bounds. Views that leave go to pools, from which the dequeue methods serve
 * the data source. Updates are gathered in a batch, checked against fresh counts and applied by
 * renumbering the live cells, with a full reload as the fallback. Selection is kept by index path,
 * apart from the cells, so it survives scrolling.
 */
#include "platform/ui/collection_view.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/queue.h"

namespace ui {

namespace {
constexpr double kUpdateAnimation = 0.3;

// The comparisons are strict, so rectangles that merely share an edge do not overlap: an item
// ending at y 100 is out of view once the bounds start at 100.
bool overlaps(const core::Rect& a, const core::Rect& b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}
}  // namespace

// Layout -------------------------------------------------------------------------------------

std::vector<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForElementsInRect(
    const core::Rect& rect) const {
  std::vector<CollectionViewLayoutAttributes> out;
  for (const auto& a : computed_)
    if (overlaps(a.frame, rect)) out.push_back(a);
  return out;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForItemAtIndexPath(
    const IndexPath& ip) const {
  // The category test matters because a section's header and footer share index path {s, 0} with
  // its first cell.
  for (const auto& a : computed_)
    if (a.representedElementCategory == CollectionElementCategory::Cell && a.indexPath == ip) return a;
  return std::nullopt;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForSupplementaryViewOfKind(
    const std::string& kind, const IndexPath& ip) const {
  for (const auto& a : computed_)
    if (a.representedElementCategory == CollectionElementCategory::SupplementaryView &&
        a.representedElementKind == kind && a.indexPath == ip)
      return a;
  return std::nullopt;
}

void CollectionViewLayout::invalidateLayout() {
  // A layout that is not attached to a view has nothing to invalidate.
  if (collectionView_) collectionView_->layoutInvalidated();
}

// Flow layout --------------------------------------------------------------------------------

namespace {
// The flow callbacks are optional: a delegate that does not implement this interface gives null,
// and the layout's own properties apply.
std::shared_ptr<CollectionViewDelegateFlowLayout> flowDelegate(CollectionView* cv) {
  return cv ? std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(cv->collectionDelegate()) : nullptr;
}
}  // namespace

core::Size CollectionViewFlowLayout::sizeForItem(const IndexPath& ip) const {
  auto* cv = collectionView();
  // An answer from the delegate wins, and an empty one falls back to itemSize. The cast is needed
  // because the delegate takes a mutable layout while this query is const. The three methods below
  // follow the same pattern.
  if (auto d = flowDelegate(cv))
    if (auto s = d->sizeForItemAtIndexPath(*cv, const_cast<CollectionViewFlowLayout&>(*this), ip)) return *s;
  return itemSize;
}

core::EdgeInsets CollectionViewFlowLayout::insetForSection(int s) const {
  auto* cv = collectionView();
  if (auto d = flowDelegate(cv))
    if (auto v = d->insetForSectionAtIndex(*cv, const_cast<CollectionViewFlowLayout&>(*this), s)) return *v;
  return sectionInset;
}

double CollectionViewFlowLayout::lineSpacingForSection(int s) const {
  auto* cv = collectionView();
  if (auto d = flowDelegate(cv))
    if (auto v = d->minimumLineSpacingForSectionAtIndex(*cv, const_cast<CollectionViewFlowLayout&>(*this), s))
      return *v;
  return minimumLineSpacing;
}

double CollectionViewFlowLayout::interitemSpacingForSection(int s) const {
  auto* cv = collectionView();
  if (auto d = flowDelegate(cv))
    if (auto v = d->minimumInteritemSpacingForSectionAtIndex(*cv, const_cast<CollectionViewFlowLayout&>(*this), s))
      return *v;
  return minimumInteritemSpacing;
}

// Computes all frames in one pass. "Main" is the scrolling axis, along which pos advances, and
// "cross" is the axis along which a line is filled; the small lambdas translate between these and
// x, y, width and height.
void CollectionViewFlowLayout::prepareLayout() {
  computed_.clear();
  contentSize_ = {};
  CollectionView* cv = collectionView();
  if (!cv) return;
  auto d = flowDelegate(cv);
  bool vert = scrollDirection == CollectionViewScrollDirection::Vertical;
  core::Size b = cv->bounds().size;
  core::EdgeInsets ci = cv->contentInset();
  // What the content insets leave of the view, held at zero when they exceed it.
  double cross = std::max(0.0, vert ? b.width - ci.left - ci.right : b.height - ci.top - ci.bottom);
  auto rect = [&](double main, double across, double mainLen, double crossLen) {
    // When scrolling vertically, rect(100, 0, 44, 320) is a strip at y 100, 44 high and 320 wide.
    return vert ? core::Rect::make(across, main, crossLen, mainLen) : core::Rect::make(main, across, mainLen, crossLen);
  };
  auto mainOf = [&](core::Size s) { return vert ? s.height : s.width; };
  auto crossOf = [&](core::Size s) { return vert ? s.width : s.height; };
  double pos = 0;
  int sections = cv->numberOfSections();
  for (int s = 0; s < sections; ++s) {
    core::Size hs = headerReferenceSize;
    if (d)
      if (auto v = d->referenceSizeForHeaderInSection(*cv, *this, s)) hs = *v;
    // A header without length along the main axis is left out altogether, so the data source is
    // not asked for a view.
    if (mainOf(hs) > 0) {
      computed_.push_back({{s, 0},
                           CollectionElementCategory::SupplementaryView,
                           CollectionElementKindSectionHeader,
                           rect(pos, 0, mainOf(hs), cross)});
      pos += mainOf(hs);
    }
    core::EdgeInsets in = insetForSection(s);
    double mainStart = vert ? in.top : in.left, mainEnd = vert ? in.bottom : in.right;
    double crossStart = vert ? in.left : in.top, crossEnd = vert ? in.right : in.bottom;
    double avail = cross - crossStart - crossEnd;
    double lineSpacing = lineSpacingForSection(s), inter = interitemSpacingForSection(s);
    // The section inset starts after the header, which itself spans the full cross size.
    pos += mainStart;
    int n = cv->numberOfItemsInSection(s);
    int i = 0;
    bool firstLine = true;
    while (i < n) {
      std::vector<std::pair<int, core::Size>> line;
      double used = 0;
      while (i < n) {
        core::Size sz = sizeForItem({s, i});
        double cl = crossOf(sz);
        // The first item of a line is accepted even if it is too wide, otherwise the outer loop
        // would not advance. With 320 available, items of 90 and a gap of 10, the line grows to
        // 90, 190 and 290; a fourth item would need 390 and starts the next line. The tolerance
        // absorbs rounding.
        if (!line.empty() && used + inter + cl > avail + 1e-9) break;
        used += (line.empty() ? 0 : inter) + cl;
        line.emplace_back(i, sz);
        ++i;
      }
      bool last = i >= n;
      double thickness = 0, sumCross = 0;
      for (auto& [idx, sz] : line) {
        thickness = std::max(thickness, mainOf(sz));
        sumCross += crossOf(sz);
      }
      // Line spacing goes between lines, not before the first or after the last.
      if (!firstLine) pos += lineSpacing;
      firstLine = false;
      // Full lines are stretched to both edges: three items of 90 in 320 leave 50, so the gaps
      // become 25 instead of 10. The last line keeps the minimum gap, so a few leftover items are
      // not spread apart.
      double spacing = (!last && line.size() > 1) ? (avail - sumCross) / double(line.size() - 1) : inter;
      double c = crossStart;
      if (line.size() == 1) c += (avail - crossOf(line.front().second)) / 2;  // a lone item is centred
      for (auto& [idx, sz] : line) {
        double ml = mainOf(sz), cl = crossOf(sz);
        // Items shorter than their line are centred in it: a length of 40 in a line of 60 starts
        // 10 further on.
        computed_.push_back(
            {{s, idx}, CollectionElementCategory::Cell, "", rect(pos + (thickness - ml) / 2, c, ml, cl)});
        c += cl + spacing;
      }
      pos += thickness;
    }
    pos += mainEnd;
    core::Size fs = footerReferenceSize;
    if (d)
      if (auto v = d->referenceSizeForFooterInSection(*cv, *this, s)) fs = *v;
    if (mainOf(fs) > 0) {
      computed_.push_back({{s, 0},
                           CollectionElementCategory::SupplementaryView,
                           CollectionElementKindSectionFooter,
                           rect(pos, 0, mainOf(fs), cross)});
      pos += mainOf(fs);
    }
  }
  contentSize_ = vert ? core::Size{cross, pos} : core::Size{pos, cross};
}

// Cells --------------------------------------------------------------------------------------

CollectionViewCell::CollectionViewCell() : CollectionViewCell(core::Rect{}) {}
CollectionViewCell::CollectionViewCell(const core::Rect& frame) : CollectionReusableView(frame) {
  contentView_ = std::make_shared<View>(bounds());
  addSubview(contentView_);
}

void CollectionViewCell::layoutSubviews() { contentView_->setFrame(bounds()); }

// Collection view ----------------------------------------------------------------------------

CollectionView::CollectionView(const core::Rect& frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame) {
  setCollectionViewLayout(std::move(layout));
}

CollectionView::~CollectionView() {
  // The layout is shared and may outlive the view, so its plain back pointer has to be cleared.
  if (layout_) layout_->collectionView_ = nullptr;
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) {
  // Setting the same layout again keeps the computed frames.
  if (layout == layout_) return;
  if (layout_) {
    // The old layout is detached before it is told, so it already sees no view in its callback;
    // the new one is attached first and sees this view.
    layout_->collectionView_ = nullptr;
    layout_->collectionViewDidChange();
  }
  layout_ = std::move(layout);
  if (layout_) {
    layout_->collectionView_ = this;
    layout_->collectionViewDidChange();
  }
  layoutInvalidated();
}

std::shared_ptr<ScrollViewDelegate> CollectionView::scrollDelegate() const {
  // This class's own delegate takes precedence over the one held by the base class, which is
  // reachable only by its qualified name.
  if (auto d = delegate.lock()) return d;
  return ScrollView::delegate.lock();
}

core::Point CollectionView::targetContentOffset(core::Point proposed, core::Point velocity) const {
  // Gives the layout the chance to move the point where a scroll will come to rest.
  if (!layout_) return proposed;
  return layout_->targetContentOffsetForProposedContentOffset(proposed, velocity);
}

void CollectionView::registerClass(CellFactory factory, const std::string& id) {
  cellFactories_[id] = std::move(factory);
}

void CollectionView::registerClassForSupplementaryView(ViewFactory factory, const std::string& kind,
                                                       const std::string& id) {
  // Cells and supplementary views share the pools, so the latter are filed under kind and
  // identifier joined by a slash, such as "kind/id".
  viewFactories_[kind + "/" + id] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& id,
                                                                                           const IndexPath&) {
  auto& pool = pool_[id];
  // Pooled views that turn out not to be cells are dropped and the search goes on.
  while (!pool.empty()) {
    auto v = pool.back();
    pool.pop_back();
    if (auto cell = std::dynamic_pointer_cast<CollectionViewCell>(v)) {
      // Called on recycled cells only; one fresh from the factory has nothing to reset.
      cell->prepareForReuse();
      return cell;
    }
  }
  auto it = cellFactories_.find(id);
  if (it == cellFactories_.end() || !it->second) {
    core::log("No cell registered for reuse identifier \"{}\"", id);
    return nullptr;
  }
  auto cell = it->second();
  // Stamped here so that recycle can later return the cell to the pool it will be looked up in.
  if (cell) cell->reuseIdentifier_ = id;
  return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryViewOfKind(const std::string& kind,
                                                                                               const std::string& id,
                                                                                               const IndexPath&) {
  std::string key = kind + "/" + id;
  auto& pool = pool_[key];
  if (!pool.empty()) {
    auto v = pool.back();
    pool.pop_back();
    v->prepareForReuse();
    return v;
  }
  auto it = viewFactories_.find(key);
  if (it == viewFactories_.end() || !it->second) {
    core::log("No supplementary view registered for kind \"{}\" and reuse identifier \"{}\"", kind, id);
    return nullptr;
  }
  auto v = it->second();
  // Holds the joined key, not the bare identifier, so recycle needs no knowledge of the kind.
  if (v) v->reuseIdentifier_ = key;
  return v;
}

// Asks the data source anew and leaves the cache alone, so applyUpdates can hold old and new
// counts side by side. Negative answers count as zero, and without a data source there are no
// sections.
std::vector<int> CollectionView::fetchCounts() {
  std::vector<int> out;
  auto ds = dataSource.lock();
  if (!ds) return out;
  int n = std::max(0, ds->numberOfSectionsInCollectionView(*this));
  for (int s = 0; s < n; ++s) out.push_back(std::max(0, ds->numberOfItemsInSection(*this, s)));
  return out;
}

void CollectionView::loadCounts() {
  // The cached counts stay until they are reset or replaced, so layout passes agree on them even
  // if the data source has changed in the meantime.
  if (!counts_) counts_ = fetchCounts();
}

int CollectionView::numberOfSections() {
  loadCounts();
  return int(counts_->size());
}

int CollectionView::numberOfItemsInSection(int s) {
  loadCounts();
  // A section out of range has no items.
  return s >= 0 && s < int(counts_->size()) ? (*counts_)[size_t(s)] : 0;
}

// Takes the view off screen and files it for reuse. The caller must remove it from cells_ or
// supplementary_ itself, or one view would be both live and in a pool.
void CollectionView::recycle(const std::shared_ptr<CollectionReusableView>& v) {
  if (!v) return;
  v->removeFromSuperview();
  if (auto cell = std::dynamic_pointer_cast<CollectionViewCell>(v)) {
    // Cleared before pooling, so the next item to use the cell does not inherit these states.
    cell->setSelected(false);
    cell->setHighlighted(false);
  }
  pool_[v->reuseIdentifier_].push_back(v);
}

void CollectionView::reloadData() {
  // Dropped before the layout is invalidated, so the next pass asks the data source again.
  counts_.reset();
  for (auto& [ip, c] : cells_) recycle(c);
  cells_.clear();
  for (auto& [k, v] : supplementary_) recycle(v);
  supplementary_.clear();
  // A full reload loses the selection, because old index paths may now mean other items.
  selected_.clear();
  layoutInvalidated();
}

void CollectionView::prepareIfNeeded() {
  if (layoutValid_ || !layout_) return;
  loadCounts();
  layout_->prepareLayout();
  // Set before the content size changes, so a nested call during that change returns early instead
  // of preparing again.
  layoutValid_ = true;
  setContentSize(layout_->collectionViewContentSize());
}

void CollectionView::layoutSubviews() { tile(); }

// Brings the live views in line with the visible bounds: it gathers the wanted elements, recycles
// those no longer wanted, then fetches missing views and applies attributes to them all.
void CollectionView::tile() {
  // Data source and delegate are called below and might release the last outside reference to this
  // view. The view must therefore be owned by a shared_ptr.
  auto keep = shared_from_this();
  prepareIfNeeded();
  if (!layout_) return;
  core::Rect visible = bounds();
  std::vector<CollectionViewLayoutAttributes> attrs;
  for (auto& a : layout_->layoutAttributesForElementsInRect(visible))
    if (overlaps(a.frame, visible)) attrs.push_back(a);
  std::set<IndexPath> wantCells;
  std::set<std::pair<std::string, IndexPath>> wantViews;
  for (auto& a : attrs) {
    if (a.representedElementCategory == CollectionElementCategory::Cell)
      wantCells.insert(a.indexPath);
    else
      wantViews.insert({a.representedElementKind, a.indexPath});
  }
  // Recycling comes before fetching, so cells that have just scrolled out can be dequeued for
  // those scrolling in during the same pass.
  for (auto it = cells_.begin(); it != cells_.end();) {
    if (wantCells.count(it->first)) {
      ++it;
      continue;
    }
    recycle(it->second);
    it = cells_.erase(it);
  }
  for (auto it = supplementary_.begin(); it != supplementary_.end();) {
    if (wantViews.count(it->first)) {
      ++it;
      continue;
    }
    recycle(it->second);
    it = supplementary_.erase(it);
  }
  auto ds = dataSource.lock();
  auto d = delegate.lock();
  for (auto& a : attrs) {
    std::shared_ptr<CollectionReusableView> view;
    bool fresh = false;
    if (a.representedElementCategory == CollectionElementCategory::Cell) {
      auto it = cells_.find(a.indexPath);
      if (it != cells_.end()) {
        view = it->second;
      } else if (ds) {
        auto cell = ds->cellForItemAtIndexPath(*this, a.indexPath);
        // No entry is stored for a missing cell, so the data source is asked again in the next
        // pass.
        if (!cell) continue;
        cells_[a.indexPath] = cell;
        // The selection may have been made while this item had no cell, so it is read from the
        // set.
        cell->setSelected(selected_.count(a.indexPath) > 0);
        view = cell;
        fresh = true;
      }
    } else {
      auto key = std::make_pair(a.representedElementKind, a.indexPath);
      auto it = supplementary_.find(key);
      if (it != supplementary_.end()) {
        view = it->second;
      } else if (ds) {
        view = ds->viewForSupplementaryElementOfKind(*this, a.representedElementKind, a.indexPath);
        if (!view) continue;
        supplementary_[key] = view;
        fresh = true;
      }
    }
    if (!view) continue;
    if (fresh) {
      // When tile runs inside the update animation, a new view must appear in its place rather
      // than slide in from its previous frame. Views already live take the other branch, where
      // their move can be animated.
      View::performWithoutAnimation([&] {
        view->setFrame(a.frame);
        // Index 0 puts it behind the subviews that are already there.
        if (view->superview() != this) insertSubview(view, 0);
      });
      // The delegate hears of the cell once it has its frame and superview, but before the
      // attributes below are applied.
      if (auto cell = std::dynamic_pointer_cast<CollectionViewCell>(view); cell && d)
        d->willDisplayCell(*this, *cell, a.indexPath);
    } else {
      view->setFrame(a.frame);
    }
    view->setHidden(a.hidden);
    view->setAlpha(a.alpha);
    view->applyLayoutAttributes(a);
  }
}

// Updates ------------------------------------------------------------------------------------

void CollectionView::record(Update::Kind kind, const IndexPath& ip, std::function<void(bool)> completion) {
  // Inside a batch the operation is only noted, and it is applied with the others when the
  // outermost batch ends.
  if (batchDepth_ > 0) {
    batch_.push_back({kind, ip});
    return;
  }
  applyUpdates({{kind, ip}}, std::move(completion));
}

void CollectionView::insertItemsAtIndexPaths(const std::vector<IndexPath>& ips) {
  // Opening a batch even for a single call means that it joins a surrounding one if there is one,
  // so related changes are checked together.
  performBatchUpdates([&] {
    for (auto& ip : ips) record(Update::InsertItem, ip);
  });
}
void CollectionView::deleteItemsAtIndexPaths(const std::vector<IndexPath>& ips) {
  performBatchUpdates([&] {
    for (auto& ip : ips) record(Update::DeleteItem, ip);
  });
}
void CollectionView::reloadItemsAtIndexPaths(const std::vector<IndexPath>& ips) {
  performBatchUpdates([&] {
    for (auto& ip : ips) record(Update::ReloadItem, ip);
  });
}
void CollectionView::moveItemAtIndexPath(const IndexPath& from, const IndexPath& to) {
  performBatchUpdates([&] {
    // A move is a removal at the old index plus an insertion at the new one. The cell is therefore
    // recycled and fetched again, and a selection on the item is not carried along.
    record(Update::DeleteItem, from);
    record(Update::InsertItem, to);
  });
}
void CollectionView::insertSections(const std::vector<int>& ss) {
  performBatchUpdates([&] {
    // The item number 0 is a filler; section updates look at the kind alone.
    for (int s : ss) record(Update::InsertSection, {s, 0});
  });
}
void CollectionView::deleteSections(const std::vector<int>& ss) {
  performBatchUpdates([&] {
    for (int s : ss) record(Update::DeleteSection, {s, 0});
  });
}
void CollectionView::reloadSections(const std::vector<int>& ss) {
  performBatchUpdates([&] {
    for (int s : ss) record(Update::ReloadSection, {s, 0});
  });
}

void CollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
  // Runs the closure, then applies what it recorded as one change. The data source must report its
  // new counts by the time the outermost call ends, because they are then compared with the cached
  // ones.
  auto keep = shared_from_this();
  loadCounts();  // the counts before the updates
  ++batchDepth_;
  if (updates) updates();
  --batchDepth_;
  // An inner batch leaves its operations to the outermost one. Its completion is queued at once
  // and does not wait for the animation.
  if (batchDepth_ > 0) {
    if (completion) core::Queue::main().async([completion] { completion(true); });
    return;
  }
  auto list = std::move(batch_);
  // Emptied before applying, so updates requested by callbacks along the way start a list of their
  // own.
  batch_.clear();
  applyUpdates(std::move(list), std::move(completion));
}

// Deletions and reloads use indexes from before the change, insertions use indexes from after it.
// The operations are first sorted and checked, then the live cells and the selection are
// renumbered, and finally the new layout is tiled in an animation.
void CollectionView::applyUpdates(std::vector<Update> updates, std::function<void(bool)> completion) {
  auto done = [completion](bool finished) {
    if (completion) completion(finished);
  };
  loadCounts();
  std::vector<int> before = *counts_;
  bool sectionChange = std::any_of(updates.begin(), updates.end(), [](const Update& u) {
    return u.kind == Update::InsertSection || u.kind == Update::DeleteSection || u.kind == Update::ReloadSection;
  });
  std::vector<int> after = fetchCounts();
  if (sectionChange) {
    // Whole sections move: every view is asked for again.
    reloadData();
    // reloadData has dropped the counts; those just fetched take their place.
    counts_ = after;
    // Queued so that the completion does not run inside the caller's own update call.
    core::Queue::main().async([done] { done(true); });
    return;
  }
  // Sets per section, so an index given twice counts once, and the indexes come out in ascending
  // order as mapOld needs.
  std::map<int, std::set<int>> deleted, reloaded, inserted;
  for (const auto& u : updates) {
    if (u.kind == Update::DeleteItem)
      deleted[u.ip.section].insert(u.ip.item);
    else if (u.kind == Update::ReloadItem)
      reloaded[u.ip.section].insert(u.ip.item);
    else if (u.kind == Update::InsertItem)
      inserted[u.ip.section].insert(u.ip.item);
  }
  // No section operation was recorded, so the number of sections must not have changed.
  bool valid = after.size() == before.size();
  for (size_t s = 0; valid && s < before.size(); ++s) {
    int sec = int(s);
    // Five items with two deleted and one inserted must leave four.
    int expected = before[s] - int(deleted[sec].size()) + int(inserted[sec].size());
    if (after[s] != expected) {
      core::log("Invalid update of section {}: {} items before, {} after, expected {}", sec, before[s], after[s],
                expected);
      valid = false;
    }
    for (int i : deleted[sec]) valid = valid && i >= 0 && i < before[s];
    for (int i : reloaded[sec]) valid = valid && i >= 0 && i < before[s];
    // Insertions are checked against the new count, unlike the two loops above, which use the old
    // one.
    for (int i : inserted[sec]) valid = valid && i >= 0 && i < after[s];
  }
  // The loop above covers existing sections, so updates naming a section outside that range are
  // caught here.
  for (const auto* m : {&deleted, &reloaded, &inserted})
    for (const auto& [sec, items] : *m)
      if (!items.empty() && (sec < 0 || sec >= int(before.size()))) valid = false;
  // Renumbering on counts that do not add up would attach cells to the wrong items, so everything
  // is rebuilt and the completion receives false.
  if (!valid) {
    reloadData();
    core::Queue::main().async([done] { done(false); });
    return;
  }
  // Gives the new index path of an old item, or nothing if it was deleted. It subtracts the
  // deletions before the item, then steps over the insertions at or before its place. With item 1
  // deleted and insertions at 0 and 3, old item 3 goes to 2, then 3, then 4.
  auto mapOld = [&](const IndexPath& ip) -> std::optional<IndexPath> {
    auto& del = deleted[ip.section];
    if (del.count(ip.item)) return std::nullopt;
    int k = ip.item - int(std::distance(del.begin(), del.lower_bound(ip.item)));
    for (int ins : inserted[ip.section]) {
      if (ins <= k)
        ++k;
      else
        break;
    }
    return IndexPath{ip.section, k};
  };
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> cells;
  for (auto& [ip, cell] : cells_) {
    auto to = mapOld(ip);
    // A reloaded cell is given up like a deleted one, which makes tile ask the data source for it
    // again.
    if (!to || reloaded[ip.section].count(ip.item))
      recycle(cell);
    else
      cells[*to] = cell;
  }
  cells_ = std::move(cells);
  std::set<IndexPath> selected;
  // A reloaded item stays selected, since mapOld refuses only deleted ones.
  for (const auto& ip : selected_)
    if (auto to = mapOld(ip)) selected.insert(*to);
  selected_ = std::move(selected);
  // Headers and footers are fetched again after item updates, as their content may depend on the
  // items.
  for (auto& [k, v] : supplementary_) recycle(v);
  supplementary_.clear();
  // The layout reads the counts while preparing, so they must be in place before tile runs.
  counts_ = after;
  layoutValid_ = false;
  View::animate(
      kUpdateAnimation, [this] { tile(); }, done);
}

// Queries ------------------------------------------------------------------------------------

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& ip) {
  // Settles a pending layout first, so the answer matches the current data. An item outside the
  // visible area has no cell and gives null.
  layoutIfNeeded();
  auto it = cells_.find(ip);
  return it == cells_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
  layoutIfNeeded();
  std::vector<std::shared_ptr<CollectionViewCell>> out;
  // The map is ordered by index path, so the cells come in that order and not in the order they
  // were created.
  for (auto& [ip, c] : cells_) out.push_back(c);
  return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
  layoutIfNeeded();
  std::vector<IndexPath> out;
  for (auto& [ip, c] : cells_) out.push_back(ip);
  return out;
}

std::shared_ptr<CollectionReusableView> CollectionView::supplementaryViewForElementKind(const std::string& kind,
                                                                                        const IndexPath& ip) {
  layoutIfNeeded();
  auto it = supplementary_.find({kind, ip});
  return it == supplementary_.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(core::Point p) {
  // Needs frames but no cells, so no views are created for the lookup.
  prepareIfNeeded();
  if (!layout_) return std::nullopt;
  // A one-point square around p narrows the candidates, and the exact test on the frame decides.
  for (auto& a : layout_->layoutAttributesForElementsInRect(core::Rect::make(p.x - 0.5, p.y - 0.5, 1, 1)))
    if (a.representedElementCategory == CollectionElementCategory::Cell && !a.hidden && a.frame.containsPoint(p))
      return a.indexPath;
  return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) const {
  // Searches the live cells only, so a cell waiting in a pool has no index path.
  for (auto& [ip, c] : cells_)
    if (c.get() == cell) return ip;
  return std::nullopt;
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItemAtIndexPath(const IndexPath& ip) {
  prepareIfNeeded();
  if (!layout_) return std::nullopt;
  return layout_->layoutAttributesForItemAtIndexPath(ip);
}

void CollectionView::scrollToItemAtIndexPath(const IndexPath& ip, CollectionViewScrollPosition pos, bool animated) {
  // Taken from the layout rather than from a cell, so items far off screen can be reached. An
  // unknown item leaves the offset unchanged.
  auto a = layoutAttributesForItemAtIndexPath(ip);
  if (!a) return;
  core::Rect f = a->frame;
  core::Size b = bounds().size;
  core::Point o = contentOffset();
  // The positions other than None change a single axis; the other keeps its current offset.
  switch (pos) {
    case CollectionViewScrollPosition::Top:
      o.y = f.minY();
      break;
    case CollectionViewScrollPosition::CenteredVertically:
      o.y = f.midY() - b.height / 2;
      break;
    case CollectionViewScrollPosition::Bottom:
      o.y = f.maxY() - b.height;
      break;
    case CollectionViewScrollPosition::Left:
      o.x = f.minX();
      break;
    case CollectionViewScrollPosition::CenteredHorizontally:
      o.x = f.midX() - b.width / 2;
      break;
    case CollectionViewScrollPosition::Right:
      o.x = f.maxX() - b.width;
      break;
    case CollectionViewScrollPosition::None:
      scrollRectToVisible(f, animated);
      return;
  }
  core::Point lo = minimumContentOffset(), hi = maximumContentOffset();
  // Holds the target within the scrollable range: an item at y 900 asked to the top ends at 600 if
  // hi.y is 600.
  setContentOffset({std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)}, animated);
}

// Selection ----------------------------------------------------------------------------------

void CollectionView::selectItemAtIndexPath(const std::optional<IndexPath>& ip, bool animated,
                                           CollectionViewScrollPosition position) {
  // No index path clears the selection even when several items may be selected.
  if (!allowsMultipleSelection || !ip) {
    for (const auto& old : selected_)
      if (auto it = cells_.find(old); it != cells_.end()) it->second->setSelected(false);
    selected_.clear();
  }
  if (!ip) return;
  // Recorded even if the item has no cell at the moment; tile marks the cell when it is created.
  // The delegate is not told of selections made through this call.
  selected_.insert(*ip);
  if (auto it = cells_.find(*ip); it != cells_.end()) it->second->setSelected(true);
  if (position != CollectionViewScrollPosition::None) scrollToItemAtIndexPath(*ip, position, animated);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& ip, bool) {
  selected_.erase(ip);
  if (auto it = cells_.find(ip); it != cells_.end()) it->second->setSelected(false);
}

void CollectionView::touchesBegan(const TouchSet& touches, const Event*) {
  if (touches.empty()) return;
  // Remembers the item under the first touch, so that the end of the touch can be compared with
  // it.
  touchedItem_ = indexPathForItemAtPoint(touches.front()->locationInView(this));
  if (touchedItem_)
    if (auto it = cells_.find(*touchedItem_); it != cells_.end()) it->second->setHighlighted(true);
}

void CollectionView::touchesEnded(const TouchSet& touches, const Event*) {
  // Taken out and cleared up front, so the early returns below leave no old item behind.
  auto ip = touchedItem_;
  touchedItem_.reset();
  if (!ip) return;
  if (auto it = cells_.find(*ip); it != cells_.end()) it->second->setHighlighted(false);
  if (touches.empty() || !allowsSelection) return;
  // A finger lifted over another item, or over none, does not count as a tap.
  if (indexPathForItemAtPoint(touches.front()->locationInView(this)) != ip) return;
  auto keep = shared_from_this();
  auto d = delegate.lock();
  // With multiple selection, a tap on a selected item takes it out again, provided the delegate
  // agrees.
  if (allowsMultipleSelection && selected_.count(*ip)) {
    if (d && !d->shouldDeselectItemAtIndexPath(*this, *ip)) return;
    deselectItemAtIndexPath(*ip, false);
    if (d) d->didDeselectItemAtIndexPath(*this, *ip);
    return;
  }
  if (d && !d->shouldSelectItemAtIndexPath(*this, *ip)) return;
  if (!allowsMultipleSelection) {
    // Works on a copy, because deselecting erases from selected_ during the loop.
    auto previous = selected_;
    for (const auto& old : previous) {
      // The tapped item is not deselected first if it was already selected, yet didSelect is still
      // reported for it below.
      if (old == *ip) continue;
      deselectItemAtIndexPath(old, false);
      if (d) d->didDeselectItemAtIndexPath(*this, old);
    }
  }
  selected_.insert(*ip);
  if (auto it = cells_.find(*ip); it != cells_.end()) it->second->setSelected(true);
  if (d) d->didSelectItemAtIndexPath(*this, *ip);
}

void CollectionView::touchesCancelled(const TouchSet&, const Event*) {
  // A cancelled touch removes the highlight and leaves the selection as it was.
  if (touchedItem_)
    if (auto it = cells_.find(*touchedItem_); it != cells_.end()) it->second->setHighlighted(false);
  touchedItem_.reset();
}

}  // namespace ui
