/*
 * Converts promotions into the records that cards display, one for each promotion and in the same
 * order. Entries must not be null.
 */
#include "app/shell/dynamic_content.h"

namespace sonvelle {

DynamicContentList DynamicContent::createContentsFromPromotion(const PromotionList& promotions) {
  DynamicContentList contents;
  for (const auto& promotion : promotions) {
    auto content = std::make_shared<DynamicContent>();
    content->title = promotion->title.value_or("");
    content->subTitle = promotion->subtitle.value_or("");
    content->titleButton = promotion->actionTitle.value_or("");
    // Stays optional, unlike the texts, because a missing link hides the card's button.
    content->actionLink = promotion->actionLink;
    // Kept so that the card can fetch its image and run its action later.
    content->promotion = promotion;
    content->colorTitle = promotion->getTitleColor();
    content->colorSubTitle = promotion->getSubtitleColor();
    content->colorButtonFont = promotion->getActionTitleColor();
    content->colorButtonBackground = promotion->getActionButtonBGColor();
    contents.push_back(content);
  }
  return contents;
}

}  // namespace sonvelle
