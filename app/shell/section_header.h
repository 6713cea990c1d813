#pragma once

#include <memory>

#include "platform/ui/collection_view.h"
#include "platform/ui/label.h"

namespace sonvelle {

// A header of the project grid (nib "SectionHeader"): its label fitted to the text, 10 points
// in and vertically centred. The grid itself shows no header; only an interface file places it.
class SectionHeader : public ui::CollectionReusableView {
public:
  static constexpr const char* kNibName = "SectionHeader";
  static constexpr double kLeading = 10;
  std::weak_ptr<ui::Label> labelHeader;
  void layoutSubviews() override;
};

void registerSectionHeaderNib();

}  // namespace sonvelle
