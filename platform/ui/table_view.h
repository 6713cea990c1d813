#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/collection_view.h"
#include "platform/ui/label.h"

namespace ui {

class TableView;

// A row's view; its content goes into contentView.
class TableViewCell : public View {
public:
  TableViewCell();
  explicit TableViewCell(const core::Rect& frame);
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  const std::shared_ptr<View>& contentView() const { return contentView_; }
  const std::shared_ptr<Label>& textLabel();  // made on first use
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);
  virtual void prepareForReuse() {}
  void layoutSubviews() override;

private:
  friend class TableView;
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  bool selected_ = false;
  bool highlighted_ = false;
};

class TableViewDataSource {
public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSectionsInTableView(TableView&) { return 1; }
  virtual int numberOfRowsInSection(TableView&, int section) = 0;
  virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) = 0;
  virtual std::optional<std::string> titleForHeaderInSection(TableView&, int) { return std::nullopt; }
  virtual std::optional<std::string> titleForFooterInSection(TableView&, int) { return std::nullopt; }
};

// Heights left unanswered (nullopt) take the table's own values.
class TableViewDelegate : public ScrollViewDelegate {
public:
  virtual std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath&) { return std::nullopt; }
  virtual std::optional<double> heightForHeaderInSection(TableView&, int) { return std::nullopt; }
  virtual std::optional<double> heightForFooterInSection(TableView&, int) { return std::nullopt; }
  virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, int) { return nullptr; }
  virtual std::shared_ptr<View> viewForFooterInSection(TableView&, int) { return nullptr; }
  // Answer another index path to select that one, or nullopt to select nothing.
  virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, const IndexPath& ip) { return ip; }
  virtual void didSelectRowAtIndexPath(TableView&, const IndexPath&) {}
  virtual void didDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
  virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
};

enum class TableViewStyle { Plain = 0, Grouped = 1 };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };

// Rows stacked in sections: table header view, then per section its header, its rows and
// its footer, then the table footer view. A header or footer has the delegate's height, else
// sectionHeaderHeight / sectionFooterHeight when the section has a title or a view, else 0.
// Rows of height 0 take no room and cannot be touched. Only rows inside the bounds have
// cells; cells leaving are kept per reuse identifier for the dequeue operations. Row updates
// check the data source's new counts; counts that do not add up are logged and reloaded.
class TableView : public ScrollView {
public:
  explicit TableView(const core::Rect& frame, TableViewStyle style = TableViewStyle::Plain);

  TableViewStyle style() const { return style_; }
  std::weak_ptr<TableViewDataSource> dataSource;
  std::weak_ptr<TableViewDelegate> delegate;  // also the scroll delegate when set
  double rowHeight = 44;
  double sectionHeaderHeight = 28;
  double sectionFooterHeight = 28;
  bool allowsSelection = true;
  bool allowsMultipleSelection = false;
  std::shared_ptr<View> tableHeaderView() const { return tableHeader_; }
  void setTableHeaderView(std::shared_ptr<View> view);
  std::shared_ptr<View> tableFooterView() const { return tableFooter_; }
  void setTableFooterView(std::shared_ptr<View> view);

  using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;
  void registerClass(CellFactory factory, const std::string& reuseIdentifier);
  // A kept cell, else a new one from the registered factory, else null.
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier);

  void reloadData();
  int numberOfSections();
  int numberOfRowsInSection(int section);
  void insertRowsAtIndexPaths(const std::vector<IndexPath>& ips);
  void deleteRowsAtIndexPaths(const std::vector<IndexPath>& ips);
  void reloadRowsAtIndexPaths(const std::vector<IndexPath>& ips);
  // Row updates between these two are checked together.
  void beginUpdates();
  void endUpdates();

  core::Rect rectForRowAtIndexPath(const IndexPath& ip);
  core::Rect rectForHeaderInSection(int section);
  core::Rect rectForFooterInSection(int section);
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& ip);  // visible only
  std::shared_ptr<View> headerViewForSection(int section);                    // visible only
  std::vector<std::shared_ptr<TableViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleRows();
  std::optional<IndexPath> indexPathForRowAtPoint(core::Point p);  // content coordinates
  std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
  void scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position, bool animated);

  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::vector<IndexPath> indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }
  void selectRowAtIndexPath(const std::optional<IndexPath>& ip, bool animated, TableViewScrollPosition position);
  void deselectRowAtIndexPath(const IndexPath& ip, bool animated);

  void layoutSubviews() override;
  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void touchesCancelled(const TouchSet& touches, const Event* event) override;

protected:
  std::shared_ptr<ScrollViewDelegate> scrollDelegate() const override;

private:
  struct Section {
    double headerY = 0, headerHeight = 0, footerY = 0, footerHeight = 0;
    std::vector<double> rowY, rowHeight;
    std::optional<std::string> headerTitle, footerTitle;
  };
  void measure();
  void tile();
  void recycle(const std::shared_ptr<TableViewCell>& cell);
  void applyRowUpdates();
  std::shared_ptr<View> makeHeaderFooter(int section, bool header);

  TableViewStyle style_;
  std::shared_ptr<View> tableHeader_, tableFooter_;
  std::map<std::string, CellFactory> factories_;
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> cells_;
  std::map<std::pair<int, bool>, std::shared_ptr<View>> headers_;  // (section, is header)
  std::set<IndexPath> selected_;
  std::vector<Section> sections_;
  std::optional<std::vector<int>> counts_;
  bool measured_ = false;
  int updateDepth_ = 0;
  std::map<int, std::set<int>> inserted_, deleted_, reloaded_;
  std::optional<IndexPath> touchedRow_;
};

}  // namespace ui
