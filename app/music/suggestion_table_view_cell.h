/*
 * Declares a table row whose label and icon are public, so the owner fills in the text directly.
 */
#pragma once

#include <memory>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"

namespace sonvelle {

// A completion row: the text beside a search sign.
class SuggestionTableViewCell : public ui::TableViewCell {
public:
  static constexpr const char* kReuseIdentifier = "SuggestionTableViewCell";
  static constexpr double kHeight = 44;

  SuggestionTableViewCell();
  void layoutSubviews() override;

  // Member initialisers run before the constructor's body, which can therefore configure both
  // views at once.
  std::shared_ptr<ui::Label> lblSuggestionItem = std::make_shared<ui::Label>();
  std::shared_ptr<ui::ImageView> imgSearchIcon = std::make_shared<ui::ImageView>();
};

}  // namespace sonvelle
