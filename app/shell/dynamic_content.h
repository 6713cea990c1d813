#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/promotion_container.h"
#include "platform/ui/color.h"
#include "platform/ui/font.h"

namespace sonvelle {

// What one promotion card shows.
struct DynamicContent {
  std::string title;  // "" when the promotion has none
  std::string subTitle;
  std::string titleButton;
  std::optional<std::string> actionLink;  // the card shows its button only when set
  std::shared_ptr<Promotion> promotion;

  // Style the record carries; no view reads it.
  ui::Color cellColor = ui::Color::clearColor();
  ui::Color colorTitle, colorSubTitle, colorButtonFont, colorButtonBackground;
  ui::Font fontTitle = ui::Font::boldSystemFont(20);
  ui::Font fontSubTitle = ui::Font::systemFont(16);
  ui::Font fontButton = ui::Font::systemFont(14, ui::FontWeight::Medium);

  static std::vector<std::shared_ptr<DynamicContent>> createContentsFromPromotion(const PromotionList& promotions);
};

using DynamicContentList = std::vector<std::shared_ptr<DynamicContent>>;

}  // namespace sonvelle
