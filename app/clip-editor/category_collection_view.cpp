/*
 * Shows the filter categories as a horizontal row of pills, with the view acting as its own data
 * source and delegate. The owner sets intNumberOfCell, which starts at 0, before any pill can
 * appear. intSelectedCell decides how a pill is painted whenever its cell is configured, while
 * cellSelected remembers the cell painted last so that it can be turned back without a reload.
 * Pill widths and the total used for centring come from the same measurement, so the two have to
 * change together.
 */
#include "app/clip-editor/category_collection_view.h"

#include "app/clip-editor/filter_naming.h"
#include "app/services/app_bundle.h"
#include "app/services/snvl_feature_events.h"
#include "platform/core/log.h"
#include "platform/ui/application.h"
#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/storyboard.h"

namespace sonvelle {

namespace {

ui::Color named(const char* name, ui::Color fallback) { return AppBundle::color(name).value_or(fallback); }

}  // namespace

bool isTabletIdiom() { return ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad; }

void CategoryCollectionViewCell::registerNib() {
  // Every strip calls this while it is set up, so a repeated call must leave the existing
  // registration alone.
  if (ui::Nib::exists(kNib)) return;
  ui::Nib::registerNib(kNib, [](ui::ViewController*) -> std::vector<std::shared_ptr<ui::View>> {
    auto cell = std::make_shared<CategoryCollectionViewCell>();
    cell->setFrame({0, 0, 80, 34});
    auto border = std::make_shared<ui::ImageView>(cell->bounds());
    border->setHidden(true);
    auto image = std::make_shared<ui::ImageView>(cell->bounds());
    auto label = std::make_shared<ui::Label>(cell->bounds());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    cell->contentView()->addSubview(image);
    cell->contentView()->addSubview(border);
    // The label goes in last and so lies above the image and the border.
    cell->contentView()->addSubview(label);
    // The outlets are weak: the content view's subviews keep these three alive once the local
    // pointers are gone.
    cell->imgView = image;
    cell->imgViewBorder = border;
    cell->categoryNameLabel = label;
    return {cell};
  });
}

void CategoryCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  if (auto label = categoryNameLabel.lock()) {
    // The frame comes first because the radius is taken from the new height: a pill 34 high gets a
    // radius of 17.
    label->setFrame(contentView()->bounds());
    label->setCornerRadius(label->bounds().size.height / 2);
  }
}

std::shared_ptr<CategoryCollectionView> CategoryCollectionView::make(const core::Rect& frame) {
  // Setup is a second step because shared_from_this does not work inside a constructor. A strip
  // built through the constructor alone has no data source, delegate or registered cells.
  auto strip = std::make_shared<CategoryCollectionView>(frame);
  strip->initialize();
  return strip;
}

CategoryCollectionView::CategoryCollectionView(const core::Rect& frame)
    : ui::CollectionView(frame, std::make_shared<ui::CollectionViewFlowLayout>()) {}

void CategoryCollectionView::initialize() {
  auto self = std::static_pointer_cast<CategoryCollectionView>(shared_from_this());
  // The aliasing constructor makes a pointer to the interface part of this object that shares
  // ownership with the strip itself.
  dataSource = std::shared_ptr<ui::CollectionViewDataSource>(self, self.get());
  delegate = std::shared_ptr<ui::CollectionViewDelegate>(self, self.get());
  showsHorizontalScrollIndicator = false;
  showsVerticalScrollIndicator = false;
  // The names have to be in place before updateContentSize, which adds up their widths.
  filterCategoryName.assign(kFilterCategoryNames.begin(), kFilterCategoryNames.end());
  updateContentSize();
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->scrollDirection = ui::CollectionViewScrollDirection::Horizontal;
  CategoryCollectionViewCell::registerNib();
  registerClass(
      [] {
        auto views = ui::Nib::instantiate(CategoryCollectionViewCell::kNib);
        return views.empty() ? nullptr : std::dynamic_pointer_cast<ui::CollectionViewCell>(views.front());
      },
      CategoryCollectionViewCell::kReuseIdentifier);
  setCollectionViewLayout(layout);
  registerClass([] { return std::make_shared<ui::CollectionViewCell>(); }, "cellIdentifier");
  if (isTabletIdiom()) pagingEnabled = true;
}

std::optional<std::string> CategoryCollectionView::retrunCategroyType(int64_t index) const {
  // An index outside the list gives nothing, and the cell and size callbacks turn that into empty
  // text, so an intNumberOfCell larger than the list leads to blank pills rather than a bad read.
  if (index < 0 || index >= static_cast<int64_t>(filterCategoryName.size())) return std::nullopt;
  return filterCategoryName[static_cast<size_t>(index)];
}

void CategoryCollectionView::setSelectedCategoryCellAtIndex(int64_t index) {
  // The old pill is repainted through the remembered cell, before the index moves on.
  if (cellSelected) markCell(*cellSelected, false);
  intSelectedCell = index;
  auto cell = std::dynamic_pointer_cast<CategoryCollectionViewCell>(
      ui::CollectionView::cellForItemAtIndexPath(ui::IndexPath::forItem(static_cast<int>(index), 0)));
  if (cell) markCell(*cell, true);
}

void CategoryCollectionView::markCell(CategoryCollectionViewCell& cell, bool selected) {
  // The border stays hidden in both states; only the label's colours show the selection.
  if (auto border = cell.imgViewBorder.lock()) border->setHidden(true);
  auto label = cell.categoryNameLabel.lock();
  if (selected) {
    if (label) {
      label->setTextColor(named("Color_filter_select", ui::Color::whiteColor()));
      label->setBackgroundColor(named("Color_Text_Title", ui::Color::blackColor()));
    }
    // Only the selected branch records the cell. Unmarking leaves cellSelected as it was, until
    // another cell is marked.
    cellSelected = std::static_pointer_cast<CategoryCollectionViewCell>(cell.shared_from_this());
  } else if (label) {
    label->setTextColor(named("Color_filter_deselect", ui::Color::grayColor()));
    label->setBackgroundColor(named("Color_W_5", ui::Color::white(0.92)));
  }
}

double CategoryCollectionView::labelWidth(const std::string& name) {
  ui::TextStyle style;
  // Widths are measured at 16 points while the pills draw their text at 14, so the text has some
  // room beyond the 20 added by the callers.
  style.font = ui::Font::systemFont(16, ui::FontWeight::Medium);
  return ui::measureText(name, style).width;
}

void CategoryCollectionView::updateContentSize() {
  // Starting from zero lets this be called again, which is needed after filterCategoryName
  // changes. The sum covers the pills only, not the gaps between them.
  flOriginalContentSize = 0;
  for (const auto& name : filterCategoryName) flOriginalContentSize += labelWidth(name) + 20;
}

int CategoryCollectionView::numberOfItemsInSection(ui::CollectionView&, int) {
  core::log("Crash:: CategoryCollectionView numberOfItemsInSection = {}", intNumberOfCell);
  return static_cast<int>(intNumberOfCell);
}

std::shared_ptr<ui::CollectionViewCell> CategoryCollectionView::cellForItemAtIndexPath(ui::CollectionView&,
                                                                                       const ui::IndexPath& ip) {
  auto cell = std::dynamic_pointer_cast<CategoryCollectionViewCell>(
      dequeueReusableCellWithReuseIdentifier(CategoryCollectionViewCell::kReuseIdentifier, ip));
  if (!cell) return std::make_shared<ui::CollectionViewCell>();
  if (auto label = cell->categoryNameLabel.lock()) {
    label->setText(retrunCategroyType(ip.row()).value_or(""));
    label->setCornerRadius(label->bounds().size.height / 2);
    label->setClipsToBounds(true);
    label->setFont(ui::Font::systemFont(14, ui::FontWeight::Medium));
  }
  // Both outcomes are painted every time, since a reused cell still has the colours of the row it
  // showed before.
  markCell(*cell, ip.row() == intSelectedCell);
  return cell;
}

void CategoryCollectionView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) {
  auto target = customDelegate.lock();
  // A tap on the current category, or one with no delegate alive, sends neither the event nor the
  // callback, but the strip still scrolls and reloads.
  if (ip.row() != intSelectedCell && target) {
    SNVLFeatureEvents::fireEventForScreenName("video edit", "filter category changed");
    target->categorySelected(ip.row());
  }
  if (!isTabletIdiom()) scrollToItemAtIndexPath(ip, ui::CollectionViewScrollPosition::CenteredHorizontally, true);
  // Repaints from intSelectedCell, which the delegate may just have changed; if it did not, the
  // earlier pill stays selected.
  reloadData();
}

std::optional<core::Size> CategoryCollectionView::sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&,
                                                                         const ui::IndexPath& ip) {
  core::log("Crash:: CategoryCollectionView index = {}", ip.row());
  // The same padding of 20 as in updateContentSize; a different value here would put the tablet
  // margins off.
  double width = labelWidth(retrunCategroyType(ip.row()).value_or("")) + 20;
  if (isTabletIdiom()) return core::Size{width, 34};
  // On a phone a pill takes five sixths of the strip's height: a strip 60 high gives pills of 50.
  return core::Size{width, bounds().size.height * 50 / 60};
}

std::optional<core::EdgeInsets> CategoryCollectionView::insetForSectionAtIndex(ui::CollectionView&,
                                                                               ui::CollectionViewLayout&, int) {
  if (!isTabletIdiom()) return core::EdgeInsets{0, 15, 0, 15};
  // Centres the row on a tablet. With a width of 1024 and pills adding up to 700, each margin is
  // (1024 - 700 - 125) / 2 = 99.5. Pills adding up to 900 give -0.5, so the margin becomes 25 and
  // the row scrolls.
  double margin = (bounds().size.width - flOriginalContentSize - 125) / 2;
  if (margin <= 0) margin = 25;
  return core::EdgeInsets{0, margin, 0, margin};
}

std::optional<double> CategoryCollectionView::minimumLineSpacingForSectionAtIndex(ui::CollectionView&,
                                                                                  ui::CollectionViewLayout&, int) {
  return isTabletIdiom() ? 25 : 20;
}

std::optional<double> CategoryCollectionView::minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&,
                                                                                       ui::CollectionViewLayout&, int) {
  return isTabletIdiom() ? 25 : 20;
}

}  // namespace sonvelle
