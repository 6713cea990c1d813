#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/editor/export_contract.h"
#include "platform/sys/url_opener.h"
#include "platform/ui/button.h"
#include "platform/ui/scroll_view.h"

namespace sonvelle {

// The share screen pushed after a save: the photo-sharing app, Facebook, any other app through
// the activity sheet, a rating prompt, back to the editor or on to home. The editor gets it
// from the storyboard "PeltoShareViewController" (registerScene) as its contract's class.
class PeltoShareScreen : public PeltoShareViewController, public ui::ScrollViewDelegate {
public:
  static void registerScene();

  // The app shell's answers (new-user period, the store's review page); defaults until the
  // shell wires its own.
  static std::function<bool()>& isNewUser();
  static std::function<void()>& openRateUsPage();
  // Where the activity sheet hands the movie (tests record it).
  static std::shared_ptr<sys::URLOpener>& activityOpener();

  void viewDidLoad() override;
  bool prefersStatusBarHidden() const override;

  void backPressed(const void* sender);
  void homePressed(const void* sender);
  void instaSharePressed(const void* sender);
  void fbSharePressed(const void* sender);
  void otherSharePressed(const void* sender);
  void reviewPressed(const void* sender);
  void savePressed(const void* sender);

  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

  std::weak_ptr<ui::ScrollView> scShareOptions;
  std::weak_ptr<ui::Button> btnSave, btnMoreShare, btnInsta, btnFB;

private:
  void buildScene();
  std::function<void(bool)> shareCallback(const std::string& destination);
  void showAllButtons();
};

}  // namespace sonvelle
