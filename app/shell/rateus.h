#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/alert.h"

namespace sonvelle {

inline constexpr const char* kIsRated = "IsRated";
inline constexpr const char* kVisitReviewPage = "VISITREVIEWPAGE";

// Sends the user to the store's write-review page and remembers that it did.
class Rateus : public ui::AlertViewDelegate {
public:
  static std::shared_ptr<Rateus> sharedInstance();

  // "<store web>/app/id<store id>?action=write-review" (settings); both flags are set whether
  // or not the page opened.
  void openRateUsPage();
  static std::string writeReviewURL();
  void showRateUsAlertWithCompletion(std::function<void()> block);
  void showRateUsAlert();
  void showRateUsAlertWithOption() {}
  void clickedButtonAtIndex(ui::AlertView& alertView, long buttonIndex) override;

  std::function<void()> rateUsClickedBlock;
  static constexpr int kAlertTag = 200;
};

}  // namespace sonvelle
