#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/shell/all_custom_button.h"
#include "app/shell/all_side_menu_router.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/visual_effect_view.h"
#include "wickbase/email_share.h"

namespace sonvelle {

// The side menu (main storyboard, scene "AllSideMenu"): the product's profile on the
// photo-sharing service, tutorial, more apps, review, help, contact, privacy and terms. No
// screen opens it; a screen adopts it through AllSideMenuRouter.
class AllSideMenu : public ui::ViewController {
public:
  static constexpr const char* kIdentifier = "AllSideMenu";
  static constexpr const char* kScreenName = "menu";

  std::weak_ptr<ui::View> viewParent;
  std::weak_ptr<ui::Label> lblTitle;
  std::weak_ptr<ui::VisualEffectView> visualEffectView;
  std::weak_ptr<AllButtonInstagram> btnInstagram;
  std::weak_ptr<AllButtonTutorial> btnTutorial;
  std::weak_ptr<AllButtonApps> btnAllApps;
  std::weak_ptr<AllButtonReview> btnReview;
  std::weak_ptr<AllButtonMRWApp> btnFAQ;
  std::weak_ptr<AllButtonContact> btnContact;
  std::weak_ptr<AllCustomButton> btnPrivacy;
  std::weak_ptr<AllCustomButton> btnTerms;
  std::weak_ptr<AllCustomButtonWithShadow> btnCross;
  std::shared_ptr<wickbase::EmailShare> email;
  // The router that presented the menu, kept while it shows so that its dismissal finds the
  // same animator (a transitioning delegate is held weakly).
  std::shared_ptr<AllSideMenuRouter> router;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  bool prefersStatusBarHidden() const override { return true; }

  // Instagram, tutorial, more apps, review, help, contact, privacy, terms, close: the order the
  // entrance animates them in.
  std::vector<std::shared_ptr<ui::View>> buttonsInAnimationOrder() const;

  void btnInstagramPressed();
  void btnTutorialPressed();
  void btnAllAppsPressed() {}
  void btnReviewPressed();
  void btnFAQPressed();
  void btnContactPressed();
  void btnPrivacyPressed();
  void btnTermsPressed();
  void btnCrossPressed();

  bool isNetConnnectedWithShowAlert(bool showAlert);
  void showAlertForShareOption(const std::string& message, bool withCancelOption);
  void contactUS();

private:
  void sendClicked(const std::string& buttonName);
  void layoutTiles();
  core::Size laidOutSize_;
};

void registerSideMenuScene();

}  // namespace sonvelle
