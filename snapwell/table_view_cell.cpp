/*
 * Builds and fills the rows of an album list. The factory passed to ui::Nib creates a cell with
 * its three subviews, awakeFromNib finishes the image view, and updateCell pours an album into
 * them. Since updateCell sets texts, picture, colours and fonts on each call, a row shown earlier
 * for another album keeps nothing of it.
 */
#include "snapwell/table_view_cell.h"

#include "platform/photos/image_manager.h"
#include "platform/ui/storyboard.h"

namespace snapwell {

namespace {
// Slightly over twice the 60-unit side of the icon view.
constexpr core::Size kRowThumbnailPixels{130, 130};
}

AlbumRowStyle albumRowStyle(bool chosen) {
  if (chosen) {
    ui::Color accent = ui::Color::rgb255(62, 193, 199);
    return {accent, accent, ui::Font::fontWithName("Roboto-Medium", 14), ui::Font::fontWithName("Roboto-Medium", 12)};
  }
  // The count shares the title's RGB and is set back by its 0.4 alpha alone.
  return {ui::Color::rgb255(69, 92, 102), ui::Color::rgb255(69, 92, 102, 0.4),
          ui::Font::fontWithName("Roboto-Regular", 14), ui::Font::fontWithName("Roboto-Regular", 12)};
}

void TableViewCell::registerNib() {
  ui::Nib::registerNib(kAlbumRowIdentifier, [](ui::ViewController*) -> std::vector<std::shared_ptr<ui::View>> {
    auto cell = std::make_shared<TableViewCell>(core::Rect::make(0, 0, 320, 60));
    cell->imgViewFolderIcon = std::make_shared<ui::ImageView>(core::Rect::make(0, 0, 60, 60));
    cell->lblFolderName = std::make_shared<ui::Label>(core::Rect::make(76, 10, 200, 20));
    cell->lblFolderImageNo = std::make_shared<ui::Label>(core::Rect::make(76, 32, 200, 18));
    for (auto view : std::initializer_list<std::shared_ptr<ui::View>>{cell->imgViewFolderIcon, cell->lblFolderName,
                                                                      cell->lblFolderImageNo})
      cell->contentView()->addSubview(view);
    return {cell};
  });
}

// Uses imgViewFolderIcon unchecked, so the factory must have assigned it first.
void TableViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  // Aspect fill lets a non-square picture spill past the frame; clipping cuts off the excess.
  imgViewFolderIcon->setClipsToBounds(true);
  imgViewFolderIcon->setContentMode(ui::ContentMode::ScaleAspectFill);
}

void TableViewCell::updateCell(const AlbumModel& album, const ui::IndexPath&) {
  lblFolderName->setText(album.getAlbumName());
  lblFolderImageNo->setText(std::to_string(album.getTotalMediaCount()));
  if (auto asset = album.getAssetForThumb()) {
    photos::ImageRequestOptions options;
    // The handler writes to a local captured by reference, and setImage reads it straight after
    // the call, so the request must finish before returning.
    options.synchronous = true;
    options.deliveryMode = photos::ImageRequestOptions::DeliveryMode::Opportunistic;
    std::shared_ptr<ui::Image> thumbnail;
    photos::ImageManager::defaultManager()->requestImageForAsset(
        asset, kRowThumbnailPixels, photos::ImageContentMode::AspectFill, options,
        [&thumbnail](std::shared_ptr<ui::Image> image, const photos::ResultInfo&) {
          // A null result leaves an earlier image in place; if none arrives, the icon is cleared.
          if (image) thumbnail = std::move(image);
        });
    imgViewFolderIcon->setImage(thumbnail);
  } else {
    imgViewFolderIcon->setImage(nullptr);
  }
  AlbumRowStyle style = albumRowStyle(album.isAlbumSelected());
  lblFolderName->setTextColor(style.titleColor);
  lblFolderImageNo->setTextColor(style.countColor);
  lblFolderName->setFont(style.titleFont);
  lblFolderImageNo->setFont(style.countFont);
  setBackgroundColor(ui::Color::clearColor());
}

}  // namespace snapwell
