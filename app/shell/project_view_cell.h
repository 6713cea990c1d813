#pragma once

#include <memory>

#include "platform/ui/collection_view.h"
#include "platform/ui/label.h"

namespace sonvelle {

// One saved project in the home screen's strip: thumbnail with a play badge, name and date.
// The nib "ProjectViewCell" is the code in fromNib().
class ProjectViewCell : public ui::CollectionViewCell {
public:
  static constexpr const char* kNibName = "ProjectViewCell";
  // Builds the cell's views, binds the outlets and wakes it.
  static std::shared_ptr<ProjectViewCell> fromNib();

  void awakeFromNib() override;
  void layoutSubviews() override;

  // Nothing calls these two; kept for a darker strip background.
  void applyShadowToLabels();
  static void addShadowToLabel(ui::Label& label, double opacity);

  std::shared_ptr<ui::Label> lblProjectName;
  std::shared_ptr<ui::Label> lblModifiedDate;
  std::shared_ptr<ui::ImageView> imgViewThumbneil;
  std::shared_ptr<ui::ImageView> imgViewPlayIcon;
  bool boolShouldSupport3DTouch = false;

  // Heights of the two text lines under the thumbnail.
  static constexpr double kNameHeight = 17;
  static constexpr double kDateHeight = 14;
};

}  // namespace sonvelle
