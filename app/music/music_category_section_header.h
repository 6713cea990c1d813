#pragma once

#include <memory>

#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/label.h"

namespace sonvelle {

// The header of the fixed section: "Select a Music" and the cancel ("Skip") button.
class MusicCategorySectionHeader : public ui::CollectionReusableView {
public:
  static constexpr const char* kReuseIdentifier = "MusicCategorySectionHeader";
  MusicCategorySectionHeader();
  void layoutSubviews() override;

  std::shared_ptr<ui::Label> labelHeader = std::make_shared<ui::Label>();
  std::shared_ptr<ui::Button> btnCancel = ui::Button::buttonWithType(ui::ButtonType::Custom);
};

}  // namespace sonvelle
