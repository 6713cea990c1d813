#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/collection_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

// One help entry: a question with its answer page, or a written instruction instead.
struct FAQModels {
  std::string strFAQTitle;
  std::string strFAQDesctiption;
  std::optional<std::string> urlContent;
  std::string strInstruction;
};

class FAQCollectionViewCell : public ui::CollectionViewCell {
public:
  FAQCollectionViewCell();
  void layoutSubviews() override;
  std::weak_ptr<ui::Label> lblFAQDescription;
  std::weak_ptr<ui::View> viewSeparator;
};

// The help list (storyboard "FAQViewController"); nothing in the app opens it yet.
class FAQViewController : public ui::ViewController,
                          public ui::CollectionViewDataSource,
                          public ui::CollectionViewDelegateFlowLayout {
public:
  static constexpr const char* kStoryboard = "FAQViewController";
  static constexpr const char* kIdentifier = "FAQViewController";

  std::vector<FAQModels> arrFAQuestions;
  std::weak_ptr<ui::CollectionView> colFAQuestions;
  // The answer pages live under this address (a setting); empty: the entry has no page.
  static std::vector<FAQModels> loadFAQuestions();
  // Full width; 0.1875 of it on a phone, 60 points on a pad.
  static core::Size cellSize(double width);

  void loadView() override;
  void viewDidLoad() override;
  bool prefersStatusBarHidden() const override;
  ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }
  void btnCrossPressed() { dismissViewController(true); }

  int numberOfItemsInSection(ui::CollectionView&, int) override { return int(arrFAQuestions.size()); }
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& view,
                                                                 const ui::IndexPath& ip) override;
  std::optional<core::Size> sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&,
                                                   const ui::IndexPath&) override;
};

void registerFAQScenes();

}  // namespace sonvelle
