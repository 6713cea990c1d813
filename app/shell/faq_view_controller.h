#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/mrw_parent_view.h"
#include "app/shell/web_view.h"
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
  void loadDataForModel(const FAQModels& model);
  void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) override;

  int numberOfItemsInSection(ui::CollectionView&, int) override { return int(arrFAQuestions.size()); }
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& view,
                                                                 const ui::IndexPath& ip) override;
  std::optional<core::Size> sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&,
                                                   const ui::IndexPath&) override;
};

// One answer: its page in the web view, or its written instruction.
class FAQContentViewController : public ui::ViewController, public WebViewDelegate {
public:
  static constexpr const char* kIdentifier = "FAQContentViewController";
  FAQModels modelFAQ;
  std::weak_ptr<MRWResizeParentView> viewParent;
  std::weak_ptr<ui::Label> lblTitle;
  std::weak_ptr<WebView> webContent;
  std::weak_ptr<ui::ActivityIndicatorView> acLoadingProgress;
  std::weak_ptr<ui::Label> lblErrorMessage;
  std::weak_ptr<ui::Label> textViewInstructions;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool) override;
  bool prefersStatusBarHidden() const override;
  ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }
  void btnBackPressed() { dismissViewController(true); }
  void loadDataOfURL(const std::string& address);
  void webViewDidFinishLoad(WebView&) override;
  void didFailLoadWithError(WebView&, const std::string& error) override;
};

void registerFAQScenes();

}  // namespace sonvelle
