#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"

namespace sonvelle {

// One track row: a fixed icon, the name, the play state icon, a spinner while a preview starts
// and a line showing the preview's position.
class MusicListTableViewCell : public ui::TableViewCell {
public:
  static constexpr const char* kReuseIdentifier = "MusicListTableViewCell";
  static constexpr double kHeight = 64;

  MusicListTableViewCell();
  void layoutSubviews() override;
  void resetProgress();
  void startAnimateSpinner();

  std::string musicServerUrl;
  int64_t selfIndex = -1;
  std::string musicFileName;
  std::shared_ptr<ui::Label> musicName = std::make_shared<ui::Label>();
  std::shared_ptr<ui::ImageView> imgMusicIcon = std::make_shared<ui::ImageView>();
  std::shared_ptr<ui::ImageView> imgPlayPause = std::make_shared<ui::ImageView>();
  std::shared_ptr<ui::ProgressView> viewProgress = std::make_shared<ui::ProgressView>(ui::ProgressViewStyle::Bar);
  std::shared_ptr<ui::ActivityIndicatorView> defaultActivityProgress =
      std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::White);
};

}  // namespace sonvelle
