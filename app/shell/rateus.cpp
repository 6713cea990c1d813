/*
 * Asks for a store review in an alert and, on consent, opens the review page and then runs a
 * stored completion block. The alert has the shared instance as its delegate, so the tap comes
 * back to that object, whichever one showed the alert.
 */
#include "app/shell/rateus.h"

#include <mutex>

#include "platform/core/log.h"
#include "app/shell/shell_settings.h"
#include "platform/core/settings.h"
#include "platform/core/user_defaults.h"
#include "platform/ui/application.h"

namespace sonvelle {

std::shared_ptr<Rateus> Rateus::sharedInstance() {
  static std::once_flag once;
  static std::shared_ptr<Rateus> instance;
  std::call_once(once, [] { instance = std::make_shared<Rateus>(); });
  return instance;
}

std::string Rateus::writeReviewURL() {
  auto& settings = core::Settings::shared();
  // Trailing slashes are cut so that the join below gives a single one: a value ending in "//"
  // still leads to just "/app/id".
  std::string store = settings.string(shell_setting::kStoreWebURL);
  while (!store.empty() && store.back() == '/') store.pop_back();
  return store + "/app/id" + settings.string(shell_setting::kStoreID) + "?action=write-review";
}

void Rateus::openRateUsPage() {
  std::string url = writeReviewURL();
  if (core::Settings::shared().string(shell_setting::kStoreWebURL).empty())
    core::log("No store address is set (store_web_url): the review page cannot open");
  else
    ui::Application::shared().openURL(url);
  auto& defaults = core::UserDefaults::standard();
  defaults.setBool(kIsRated, true);
  defaults.setBool(kVisitReviewPage, true);
}

void Rateus::showRateUsAlertWithCompletion(std::function<void()> block) {
  // The block is stored on this object but the tap reaches sharedInstance(), so call this on the
  // shared instance.
  rateUsClickedBlock = std::move(block);
  showRateUsAlert();
}

void Rateus::showRateUsAlert() {
  auto alert = ui::AlertView::make("Do you \U0001F496 Sonvelle? \n Tell us with a review.", "", sharedInstance(),
                                   "Later", {"Rate Now"});
  alert->tag = kAlertTag;
  alert->show();
}

void Rateus::clickedButtonAtIndex(ui::AlertView& alertView, long buttonIndex) {
  // Index 1 is "Rate Now"; "Later" does nothing.
  if (alertView.tag != kAlertTag || buttonIndex != 1) return;
  openRateUsPage();
  if (rateUsClickedBlock) rateUsClickedBlock();
}

}  // namespace sonvelle
