#pragma once

#include <memory>
#include <string>

#include "app/shell/project_view_cell.h"
#include "platform/core/date.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

class ProjectCollectionViewDelegate {
public:
  virtual ~ProjectCollectionViewDelegate() = default;
  // The user tapped this item; with no saved project it is the placeholder (0, 0).
  virtual void selectedProjectIndex(const ui::IndexPath& indexPath) = 0;
};

// The home screen's strip of saved projects, newest first, read from the project store on
// every count and every cell (it keeps no copy of the list). With no project it shows one
// placeholder cell with the app's thumbnail.
class ProjectCollectionView : public ui::CollectionView,
                              public ui::CollectionViewDataSource,
                              public ui::CollectionViewDelegateFlowLayout {
public:
  static constexpr const char* kCellIdentifier = "ProjectViewCellIdentifier";
  static constexpr const char* kPlaceholderImage = "appThumbnail";

  // What the home screen's interface file builds: the grid on a horizontal flow layout,
  // initialised.
  static std::shared_ptr<ProjectCollectionView> make(const core::Rect& frame);
  ProjectCollectionView(const core::Rect& frame, std::shared_ptr<ui::CollectionViewLayout> layout);

  // Data source and delegate of itself, bounces sideways, no indicators, the cell registered.
  void initialize();

  std::weak_ptr<ProjectCollectionViewDelegate> projectColViewDelegate;
  void setProjectColViewDelegate(std::weak_ptr<ProjectCollectionViewDelegate> d) { projectColViewDelegate = d; }
  bool boolShouldLoadThumb = false;
  void setBoolShouldLoadThumb(bool load) { boolShouldLoadThumb = load; }
  // The hosting screen. Held weakly: the screen owns the grid through its view, and nothing here
  // reads it.
  std::weak_ptr<ui::ViewController> vcParent;
  void setVcParent(std::weak_ptr<ui::ViewController> parent) { vcParent = std::move(parent); }

  // Data source and delegate (the view's own queries keep their names).
  using ui::CollectionView::cellForItemAtIndexPath;
  using ui::CollectionView::numberOfItemsInSection;
  int numberOfItemsInSection(ui::CollectionView&, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&,
                                                                 const ui::IndexPath& indexPath) override;
  void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath) override;
  std::optional<core::Size> sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&,
                                                   const ui::IndexPath&) override;
  std::optional<core::EdgeInsets> insetForSectionAtIndex(ui::CollectionView&, ui::CollectionViewLayout&, int) override;
  std::optional<double> minimumLineSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewLayout&,
                                                            int) override;
  std::optional<double> minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewLayout&,
                                                                 int) override;
  std::optional<core::Size> referenceSizeForFooterInSection(ui::CollectionView&, ui::CollectionViewLayout&,
                                                            int) override;

  // About three and a half cells across a phone (four and a half on a pad), 19 wide by 32 high.
  core::Size getCellSize() const;
  double getMinimumSpace() const;
  double getEdgeSpace() const;
  // The medium date style without time ("Mar 5, 2024").
  static std::string getDateAsStringFrom(core::Date date);

  // Updates after the store changed (change the store first).
  void insertItemAtIndex(const ui::IndexPath& indexPath);
  void deleteItemAtIndex(const ui::IndexPath& indexPath);
  void reloadAtIndex(const ui::IndexPath& indexPath);
  void hideCell(bool hide, const ui::IndexPath& indexPath);
  // A visible cell's thumbnail frame in the superview's coordinates; otherwise the layout's
  // frame of the item in the grid's own content coordinates.
  core::Rect frameForItemAtIndexPath(const ui::IndexPath& indexPath);
  // The visible cell's thumbnail frame in the superview's coordinates, after scrolling the grid
  // vertically just enough for it to lie within the superview's height.
  core::Rect getRectForIndex(const ui::IndexPath& indexPath);

private:
  static bool isPad();
  std::shared_ptr<ProjectViewCell> projectCellAt(const ui::IndexPath& indexPath);
  void resetCellLook(ProjectViewCell& cell);
};

}  // namespace sonvelle
