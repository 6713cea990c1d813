#pragma once

#include <memory>

#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"

namespace sonvelle {

// The search screen hears of a row's buy button.
class SearchTableViewCellDelegate {
public:
  virtual ~SearchTableViewCellDelegate() = default;
  virtual void buyPressedOfIndex(long row) = 0;
};

// A found track: album art with a play sign over it, name, "artist - album", price, the pause
// sign and progress bar of a playing preview, a spinner while it loads, and a buy button.
class SearchTableViewCell : public ui::TableViewCell {
public:
  static constexpr const char* kReuseIdentifier = "SearchTableViewCell";
  static constexpr double kHeight = 72;

  SearchTableViewCell();
  void layoutSubviews() override;
  void resetProgress();  // progress 0, clear background and track, black tint, hidden
  void startAnimateSpinner();
  void btnBuyPressed();

  std::shared_ptr<ui::ImageView> imgAlbumCover = std::make_shared<ui::ImageView>();
  std::shared_ptr<ui::ImageView> imgAlbumCoverPlay = std::make_shared<ui::ImageView>();
  std::shared_ptr<ui::Label> lblTrackName = std::make_shared<ui::Label>();
  std::shared_ptr<ui::Label> lblArtistAlbum = std::make_shared<ui::Label>();
  std::shared_ptr<ui::Label> lblTrackPrice = std::make_shared<ui::Label>();
  std::shared_ptr<ui::ImageView> imgPlayPause = std::make_shared<ui::ImageView>();
  std::shared_ptr<ui::ProgressView> viewProgress = std::make_shared<ui::ProgressView>(ui::ProgressViewStyle::Bar);
  std::shared_ptr<ui::ActivityIndicatorView> defaultActivityProgress =
      std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::White);
  std::shared_ptr<ui::Button> btnBuy = ui::Button::buttonWithType(ui::ButtonType::Custom);
  long cellIndex = -1;
  std::weak_ptr<SearchTableViewCellDelegate> delegete;
};

}  // namespace sonvelle
