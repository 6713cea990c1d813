/*
 * Builds a grid header in a nib factory and refits its label on every layout pass.
 */
#include "app/shell/section_header.h"

#include "platform/ui/storyboard.h"

namespace sonvelle {

void SectionHeader::layoutSubviews() {
  ui::CollectionReusableView::layoutSubviews();
  auto label = labelHeader.lock();
  if (!label) return;
  label->sizeToFit();
  const core::Size fitted = label->frame().size;
  // The leftover height is split evenly: a label 20 high in bounds 50 high sits at y = 15.
  label->setFrame(core::Rect::make(kLeading, (bounds().height() - fitted.height) / 2, fitted.width, fitted.height));
}

void registerSectionHeaderNib() {
  ui::Nib::registerNib(SectionHeader::kNibName, [](ui::ViewController*) {
    auto header = std::make_shared<SectionHeader>();
    auto label = std::make_shared<ui::Label>();
    label->setFont(ui::Font::boldSystemFont(17));
    label->setTextColor(ui::Color::whiteColor());
    header->addSubview(label);
    // The outlet is weak; the header's view tree keeps the label alive.
    header->labelHeader = label;
    return std::vector<std::shared_ptr<ui::View>>{header};
  });
}

}  // namespace sonvelle
