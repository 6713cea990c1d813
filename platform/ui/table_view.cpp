/*
 * Shows rows supplied by a data source while keeping cells only for those in view. measure() asks
 * for counts and heights and stores the y position of each row, header and footer; tile() compares
 * these with the visible bounds, recycles cells that left and requests missing ones. The maps
 * cells_ and headers_ hold what is on screen, while selected_ also covers rows out of view.
 * Clearing measured_ makes the next query or layout measure again. Row updates are collected in
 * batches and carry surviving cells over to their new index paths.
 */
#include "platform/ui/table_view.h"

#include <algorithm>

#include "platform/core/log.h"

namespace ui {

// Cells --------------------------------------------------------------------------------------

TableViewCell::TableViewCell() : TableViewCell(core::Rect{}) {}
TableViewCell::TableViewCell(const core::Rect& frame) : View(frame) {
  contentView_ = std::make_shared<View>(bounds());
  addSubview(contentView_);
}

const std::shared_ptr<Label>& TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = std::make_shared<Label>();
    contentView_->addSubview(textLabel_);
    // The new label has no frame until layoutSubviews places it.
    setNeedsLayout();
  }
  return textLabel_;
}

void TableViewCell::setSelected(bool s, bool) { selected_ = s; }
void TableViewCell::setHighlighted(bool h, bool) { highlighted_ = h; }

void TableViewCell::layoutSubviews() {
  contentView_->setFrame(bounds());
  // Leaves 16 points on each side, so a 320-point cell gets a 288-point label. A cell too narrow
  // for that uses its full bounds.
  if (textLabel_) textLabel_->setFrame(bounds().insetBy(16, 0).isNull() ? bounds() : bounds().insetBy(16, 0));
}

// Table view ---------------------------------------------------------------------------------

TableView::TableView(const core::Rect& frame, TableViewStyle style) : ScrollView(frame), style_(style) {
  alwaysBounceVertical = true;
}

// The table's own delegate hides the base class member of the same name, so scroll callbacks go to
// it first and fall back to the base one when it is unset or gone.
std::shared_ptr<ScrollViewDelegate> TableView::scrollDelegate() const {
  if (auto d = delegate.lock()) return d;
  return ScrollView::delegate.lock();
}

void TableView::setTableHeaderView(std::shared_ptr<View> v) {
  if (tableHeader_) tableHeader_->removeFromSuperview();
  tableHeader_ = std::move(v);
  if (tableHeader_) addSubview(tableHeader_);
  // All rows start below this view, so a new one shifts every stored position. Its height is taken
  // from its own frame, while measure() sets the width.
  measured_ = false;
  setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
  if (tableFooter_) tableFooter_->removeFromSuperview();
  tableFooter_ = std::move(v);
  if (tableFooter_) addSubview(tableFooter_);
  measured_ = false;
  setNeedsLayout();
}

void TableView::registerClass(CellFactory f, const std::string& id) { factories_[id] = std::move(f); }

// Prefers a pooled cell, which gets prepareForReuse, over a new one from the factory. The result
// is null when the pool is empty and no factory is registered for the identifier.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& id) {
  auto& pool = pool_[id];
  if (!pool.empty()) {
    auto cell = pool.back();
    pool.pop_back();
    cell->prepareForReuse();
    return cell;
  }
  auto it = factories_.find(id);
  if (it == factories_.end() || !it->second) return nullptr;
  auto cell = it->second();
  // The tag tells recycle() which pool the cell goes back to.
  if (cell) cell->reuseIdentifier_ = id;
  return cell;
}

int TableView::numberOfSections() {
  measure();
  return int(sections_.size());
}

int TableView::numberOfRowsInSection(int s) {
  measure();
  return s >= 0 && s < int(sections_.size()) ? int(sections_[size_t(s)].rowY.size()) : 0;
}

// Selection and highlight are cleared so that the next row to use the cell does not inherit them.
// A cell without an identifier is not pooled.
void TableView::recycle(const std::shared_ptr<TableViewCell>& cell) {
  cell->removeFromSuperview();
  cell->setSelected(false);
  cell->setHighlighted(false);
  if (!cell->reuseIdentifier_.empty()) pool_[cell->reuseIdentifier_].push_back(cell);
}

// Drops the cells, headers, selection and measurements. Nothing is fetched here; the data source
// is asked again at the next measure or layout.
void TableView::reloadData() {
  for (auto& [ip, c] : cells_) recycle(c);
  cells_.clear();
  for (auto& [k, v] : headers_) v->removeFromSuperview();
  headers_.clear();
  selected_.clear();
  counts_.reset();
  measured_ = false;
  setNeedsLayout();
}

void TableView::measure() {
  if (measured_) return;
  // Set before the callbacks below, so a data source or delegate that queries the table from
  // inside them does not start a nested measurement.
  measured_ = true;
  auto ds = dataSource.lock();
  auto d = delegate.lock();
  std::vector<int> counts;
  if (ds) {
    int n = std::max(0, ds->numberOfSectionsInTableView(*this));
    // Negative counts are treated as zero.
    for (int s = 0; s < n; ++s) counts.push_back(std::max(0, ds->numberOfRowsInSection(*this, s)));
  }
  counts_ = counts;
  sections_.assign(counts.size(), Section{});
  double width = bounds().size.width;
  double y = 0;
  if (tableHeader_) {
    tableHeader_->setFrame(core::Rect::make(0, 0, width, tableHeader_->frame().size.height));
    y += tableHeader_->frame().size.height;
  }
  for (size_t s = 0; s < counts.size(); ++s) {
    Section& sec = sections_[s];
    int si = int(s);
    if (ds) {
      sec.headerTitle = ds->titleForHeaderInSection(*this, si);
      sec.footerTitle = ds->titleForFooterInSection(*this, si);
    }
    auto headerH = d ? d->heightForHeaderInSection(*this, si) : std::nullopt;
    // The delegate's view is asked for here only to learn whether one exists, and not at all when
    // there is a title. makeHeaderFooter asks again for the view to show, so the delegate must
    // expect repeated calls.
    bool hasHeader = sec.headerTitle || (d && d->viewForHeaderInSection(*this, si));
    sec.headerY = y;
    // A height from the delegate wins, then the default height if there is a title or view,
    // otherwise zero. Footers follow the same rule.
    sec.headerHeight = std::max(0.0, headerH.value_or(hasHeader ? sectionHeaderHeight : 0));
    y += sec.headerHeight;
    for (int r = 0; r < counts[s]; ++r) {
      auto h = d ? d->heightForRowAtIndexPath(*this, {si, r}) : std::nullopt;
      // y runs on through the whole table. A 28-point header at 0 followed by two 44-point rows
      // gives row positions 28 and 72, and the footer starts at 116.
      sec.rowY.push_back(y);
      sec.rowHeight.push_back(std::max(0.0, h.value_or(rowHeight)));
      y += sec.rowHeight.back();
    }
    auto footerH = d ? d->heightForFooterInSection(*this, si) : std::nullopt;
    bool hasFooter = sec.footerTitle || (d && d->viewForFooterInSection(*this, si));
    sec.footerY = y;
    sec.footerHeight = std::max(0.0, footerH.value_or(hasFooter ? sectionFooterHeight : 0));
    y += sec.footerHeight;
  }
  if (tableFooter_) {
    tableFooter_->setFrame(core::Rect::make(0, y, width, tableFooter_->frame().size.height));
    y += tableFooter_->frame().size.height;
  }
  setContentSize({width, y});
}

// An unknown section or row gives a zero rectangle, not an error. Like the other rectangle
// queries, it measures first if needed.
core::Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) {
  measure();
  if (ip.section < 0 || ip.section >= int(sections_.size())) return core::Rect::zero();
  const Section& s = sections_[size_t(ip.section)];
  if (ip.row() < 0 || ip.row() >= int(s.rowY.size())) return core::Rect::zero();
  return core::Rect::make(0, s.rowY[size_t(ip.row())], bounds().size.width, s.rowHeight[size_t(ip.row())]);
}

core::Rect TableView::rectForHeaderInSection(int section) {
  measure();
  if (section < 0 || section >= int(sections_.size())) return core::Rect::zero();
  const Section& s = sections_[size_t(section)];
  return core::Rect::make(0, s.headerY, bounds().size.width, s.headerHeight);
}

core::Rect TableView::rectForFooterInSection(int section) {
  measure();
  if (section < 0 || section >= int(sections_.size())) return core::Rect::zero();
  const Section& s = sections_[size_t(section)];
  return core::Rect::make(0, s.footerY, bounds().size.width, s.footerHeight);
}

// Returns the delegate's view, else a label with the data source's title, else null, in which case
// the reserved height stays blank. The section must be in range, as it is not checked here.
std::shared_ptr<View> TableView::makeHeaderFooter(int section, bool header) {
  auto d = delegate.lock();
  std::shared_ptr<View> v =
      d ? (header ? d->viewForHeaderInSection(*this, section) : d->viewForFooterInSection(*this, section)) : nullptr;
  if (v) return v;
  const Section& s = sections_[size_t(section)];
  const auto& title = header ? s.headerTitle : s.footerTitle;
  if (!title) return nullptr;
  auto label = std::make_shared<Label>();
  label->setText(*title);
  return label;
}

void TableView::layoutSubviews() { tile(); }

void TableView::tile() {
  // The callbacks below may release the last outside reference to the table; this one keeps it
  // alive until the method ends.
  auto keep = shared_from_this();
  measure();
  // Compared directly with content positions, which relies on the bounds origin following the
  // scroll offset.
  core::Rect visible = bounds();
  double width = visible.size.width;
  auto shows = [&](double y, double h) {
    // Edges that merely touch do not count. With 100 to 500 visible, a 44-point row at 56 ends at
    // 100 and is left out, as is a row at 500. A zero-height row has no overlap to test, so its
    // position alone decides.
    return h > 0 ? (y < visible.maxY() && y + h > visible.minY()) : (y >= visible.minY() && y < visible.maxY());
  };
  std::set<IndexPath> want;
  for (size_t s = 0; s < sections_.size(); ++s)
    for (size_t r = 0; r < sections_[s].rowY.size(); ++r)
      if (shows(sections_[s].rowY[r], sections_[s].rowHeight[r])) want.insert({int(s), int(r)});
  // Runs before new cells are requested, so that the cells leaving view are already in the pool
  // when the data source dequeues.
  for (auto it = cells_.begin(); it != cells_.end();) {
    if (want.count(it->first)) {
      ++it;
      continue;
    }
    recycle(it->second);
    it = cells_.erase(it);
  }
  auto ds = dataSource.lock();
  auto d = delegate.lock();
  for (const auto& ip : want) {
    core::Rect f = core::Rect::make(0, sections_[size_t(ip.section)].rowY[size_t(ip.row())], width,
                                    sections_[size_t(ip.section)].rowHeight[size_t(ip.row())]);
    auto it = cells_.find(ip);
    if (it != cells_.end()) {
      // A row that stays visible is only moved; the data source is not asked for it again.
      it->second->setFrame(f);
      continue;
    }
    if (!ds) continue;
    auto cell = ds->cellForRowAtIndexPath(*this, ip);
    if (!cell) {
      core::log("The table's data source gave no cell for row {} of section {}", ip.row(), ip.section);
      continue;
    }
    // A layout may run inside an animation, and a reused cell would otherwise slide in from its
    // former position.
    View::performWithoutAnimation([&] { cell->setFrame(f); });
    // recycle() cleared the flag, so the selection of a row that scrolls back into view is
    // restored from selected_.
    cell->setSelected(selected_.count(ip) > 0);
    // Inserted at the back, so that section headers and footers stay above the cells.
    if (cell->superview() != this) insertSubview(cell, 0);
    cells_[ip] = cell;
    if (d) d->willDisplayCell(*this, *cell, ip);
  }
  // Section headers and footers in view.
  for (size_t s = 0; s < sections_.size(); ++s) {
    for (bool header : {true, false}) {
      double y = header ? sections_[s].headerY : sections_[s].footerY;
      double h = header ? sections_[s].headerHeight : sections_[s].footerHeight;
      auto key = std::make_pair(int(s), header);
      auto it = headers_.find(key);
      // Headers and footers are not pooled; one that leaves view is dropped and made anew when it
      // returns.
      if (h <= 0 || !shows(y, h)) {
        if (it != headers_.end()) {
          it->second->removeFromSuperview();
          headers_.erase(it);
        }
        continue;
      }
      std::shared_ptr<View> v = it != headers_.end() ? it->second : makeHeaderFooter(int(s), header);
      if (!v) continue;
      v->setFrame(core::Rect::make(0, y, width, h));
      if (v->superview() != this) addSubview(v);
      headers_[key] = v;
    }
  }
}

// Updates ------------------------------------------------------------------------------------

void TableView::beginUpdates() { ++updateDepth_; }

// Batches may be nested, and only the outermost end applies the changes. The data source must
// already reflect them by then.
void TableView::endUpdates() {
  if (updateDepth_ > 0) --updateDepth_;
  if (updateDepth_ == 0) applyRowUpdates();
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& ips) {
  // The inner begin and end make a lone call take effect at once, while inside an outer batch it
  // only records. Inserted rows are numbered as after the update, deleted and reloaded rows as
  // before it.
  beginUpdates();
  for (auto& ip : ips) inserted_[ip.section].insert(ip.row());
  endUpdates();
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& ips) {
  beginUpdates();
  for (auto& ip : ips) deleted_[ip.section].insert(ip.row());
  endUpdates();
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& ips) {
  beginUpdates();
  for (auto& ip : ips) reloaded_[ip.section].insert(ip.row());
  endUpdates();
}

void TableView::applyRowUpdates() {
  // The pending sets are taken out first, so updates requested from the callbacks below start a
  // fresh batch. The explicit clears are needed because a moved-from map has no guaranteed
  // contents.
  auto inserted = std::move(inserted_), deleted = std::move(deleted_), reloaded = std::move(reloaded_);
  inserted_.clear();
  deleted_.clear();
  reloaded_.clear();
  measure();
  // Copied because the second measure() overwrites counts_. When the measurements are current, the
  // first call does nothing and these are still the counts from before the change.
  std::vector<int> before = *counts_;
  measured_ = false;
  measure();
  const std::vector<int>& after = *counts_;
  bool valid = before.size() == after.size();
  for (size_t s = 0; valid && s < before.size(); ++s) {
    // Five rows with two deleted and one inserted must become four. Reloaded rows do not alter the
    // count.
    int expected = before[s] - int(deleted[int(s)].size()) + int(inserted[int(s)].size());
    if (after[s] != expected) {
      core::log("Invalid update of section {}: {} rows before, {} after, expected {}", s, before[s], after[s],
                expected);
      valid = false;
    }
  }
  if (!valid) {
    // If the counts disagree, old cells cannot be matched to rows, so everything is rebuilt and
    // the selection is lost.
    reloadData();
    layoutIfNeeded();
    return;
  }
  // Maps an old index path to its new one, or to none for a deleted or reloaded row. With rows 1
  // and 3 deleted and 0 and 4 inserted, old row 5 first drops to 3, since two deleted rows lie
  // before it. Insertion 0 lifts it to 4 and insertion 4 to 5. The insertions must be visited in
  // ascending order, because each one shifts the position compared with the next.
  auto mapOld = [&](const IndexPath& ip) -> std::optional<IndexPath> {
    auto& del = deleted[ip.section];
    if (del.count(ip.row()) || reloaded[ip.section].count(ip.row())) return std::nullopt;
    int k = ip.row() - int(std::distance(del.begin(), del.lower_bound(ip.row())));
    for (int ins : inserted[ip.section]) {
      if (ins <= k)
        ++k;
      else
        break;
    }
    return IndexPath{ip.section, k};
  };
  // Built as a separate map because changing keys in place could overwrite a cell not yet moved,
  // as when row 2 becomes 3 while old row 3 is still there.
  std::map<IndexPath, std::shared_ptr<TableViewCell>> cells;
  for (auto& [ip, cell] : cells_) {
    if (auto to = mapOld(ip))
      cells[*to] = cell;
    else
      recycle(cell);
  }
  cells_ = std::move(cells);
  std::set<IndexPath> selected;
  // Selection follows its row to the new position; deleted and reloaded rows lose theirs.
  for (const auto& ip : selected_)
    if (auto to = mapOld(ip)) selected.insert(*to);
  selected_ = std::move(selected);
  // The layout moves the kept cells to their new frames and requests cells for inserted and
  // reloaded rows in view.
  setNeedsLayout();
  layoutIfNeeded();
}

// Queries ------------------------------------------------------------------------------------

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& ip) {
  // Pending layout is done first so that cells_ matches the current data and offset. A row out of
  // view gives null, even if it exists.
  layoutIfNeeded();
  auto it = cells_.find(ip);
  return it == cells_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::headerViewForSection(int section) {
  layoutIfNeeded();
  auto it = headers_.find({section, true});
  return it == headers_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
  layoutIfNeeded();
  std::vector<std::shared_ptr<TableViewCell>> out;
  for (auto& [ip, c] : cells_) out.push_back(c);
  return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
  layoutIfNeeded();
  std::vector<IndexPath> out;
  for (auto& [ip, c] : cells_) out.push_back(ip);
  return out;
}

// Takes a point in content coordinates. Headers, footers and empty space give no row, and neither
// does a zero-height row, because the lower edge is excluded.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(core::Point p) {
  measure();
  if (p.x < 0 || p.x >= bounds().size.width) return std::nullopt;
  for (size_t s = 0; s < sections_.size(); ++s)
    for (size_t r = 0; r < sections_[s].rowY.size(); ++r)
      if (p.y >= sections_[s].rowY[r] && p.y < sections_[s].rowY[r] + sections_[s].rowHeight[r])
        return IndexPath{int(s), int(r)};
  return std::nullopt;
}

// Finds only cells now on the table and, unlike the queries above, does not force a layout.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
  for (auto& [ip, c] : cells_)
    if (c.get() == cell) return ip;
  return std::nullopt;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition pos, bool animated) {
  core::Rect r = rectForRowAtIndexPath(ip);
  double h = bounds().size.height;
  core::Point o = contentOffset();
  // For a 44-point row at 440 in a 400-point table, Top gives 440, Middle 462 - 200 = 262 and
  // Bottom 484 - 400 = 84. The clamp below keeps rows near either end from scrolling past the
  // content.
  switch (pos) {
    case TableViewScrollPosition::Top:
      o.y = r.minY();
      break;
    case TableViewScrollPosition::Middle:
      o.y = r.midY() - h / 2;
      break;
    case TableViewScrollPosition::Bottom:
      o.y = r.maxY() - h;
      break;
    case TableViewScrollPosition::None:
      scrollRectToVisible(r, animated);
      return;
  }
  core::Point lo = minimumContentOffset(), hi = maximumContentOffset();
  o.y = std::clamp(o.y, lo.y, hi.y);
  setContentOffset(o, animated);
}

// Selection ----------------------------------------------------------------------------------

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  return *selected_.begin();
}

// Selects without any delegate calls. A null path clears the selection, even when multiple
// selection is allowed. A row out of view is only recorded, and tile() marks its cell when it
// appears.
void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& ip, bool animated, TableViewScrollPosition pos) {
  if (!allowsMultipleSelection || !ip) {
    for (const auto& old : selected_)
      if (auto it = cells_.find(old); it != cells_.end()) it->second->setSelected(false, animated);
    selected_.clear();
  }
  if (!ip) return;
  selected_.insert(*ip);
  if (auto it = cells_.find(*ip); it != cells_.end()) it->second->setSelected(true, animated);
  if (pos != TableViewScrollPosition::None) scrollToRowAtIndexPath(*ip, pos, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool animated) {
  selected_.erase(ip);
  if (auto it = cells_.find(ip); it != cells_.end()) it->second->setSelected(false, animated);
}

void TableView::touchesBegan(const TouchSet& touches, const Event*) {
  if (touches.empty()) return;
  // Only highlights; selection waits for touchesEnded. The row is remembered by index path, not by
  // cell.
  touchedRow_ = indexPathForRowAtPoint(touches.front()->locationInView(this));
  if (touchedRow_)
    if (auto it = cells_.find(*touchedRow_); it != cells_.end()) it->second->setHighlighted(true);
}

void TableView::touchesEnded(const TouchSet& touches, const Event*) {
  auto ip = touchedRow_;
  touchedRow_.reset();
  if (!ip) return;
  if (auto it = cells_.find(*ip); it != cells_.end()) it->second->setHighlighted(false);
  if (touches.empty() || !allowsSelection) return;
  // Lifting the finger over another row, or outside the rows, selects nothing.
  if (indexPathForRowAtPoint(touches.front()->locationInView(this)) != ip) return;
  auto keep = shared_from_this();
  auto d = delegate.lock();
  // With multiple selection, tapping a selected row toggles it off, and willSelectRowAtIndexPath
  // is not asked.
  if (allowsMultipleSelection && selected_.count(*ip)) {
    deselectRowAtIndexPath(*ip, false);
    if (d) d->didDeselectRowAtIndexPath(*this, *ip);
    return;
  }
  // The delegate may return a different row to select instead, or none to refuse. This comes
  // before the old selection is cleared, so a refusal leaves it intact.
  std::optional<IndexPath> target = d ? d->willSelectRowAtIndexPath(*this, *ip) : ip;
  if (!target) return;
  if (!allowsMultipleSelection) {
    // Iterates over a copy because deselectRowAtIndexPath erases from selected_. If the target is
    // already selected it stays so, and didSelectRowAtIndexPath is still sent for it below.
    auto previous = selected_;
    for (const auto& old : previous) {
      if (old == *target) continue;
      deselectRowAtIndexPath(old, false);
      if (d) d->didDeselectRowAtIndexPath(*this, old);
    }
  }
  selected_.insert(*target);
  // The cell is looked up only now, since the delegate calls above may have changed which cells
  // are on the table.
  if (auto it = cells_.find(*target); it != cells_.end()) it->second->setSelected(true, false);
  if (d) d->didSelectRowAtIndexPath(*this, *target);
}

// Removes the highlight and forgets the row, leaving the selection untouched.
void TableView::touchesCancelled(const TouchSet&, const Event*) {
  if (touchedRow_)
    if (auto it = cells_.find(*touchedRow_); it != cells_.end()) it->second->setHighlighted(false);
  touchedRow_.reset();
}

}  // namespace ui
