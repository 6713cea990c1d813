#pragma once

#include <memory>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "snapwell/album_model.h"

namespace snapwell {

inline constexpr const char* kAlbumRowIdentifier = "TableViewCell";

// A row of the album list: thumbnail, title and media count; built by its interface file.
class TableViewCell : public ui::TableViewCell {
public:
  using ui::TableViewCell::TableViewCell;
  static void registerNib();  // "TableViewCell"

  void awakeFromNib() override;
  void updateCell(const AlbumModel& album, const ui::IndexPath& ip);

  std::shared_ptr<ui::ImageView> imgViewFolderIcon;
  std::shared_ptr<ui::Label> lblFolderName;
  std::shared_ptr<ui::Label> lblFolderImageNo;
};

// The look of a row's labels (colours of 255 and fonts), chosen or not.
struct AlbumRowStyle {
  ui::Color titleColor, countColor;
  ui::Font titleFont, countFont;
};
AlbumRowStyle albumRowStyle(bool chosen);

}  // namespace snapwell
