/*
 * Builds the title, message and buttons of the alert about items that could not be fetched.
 * failureAlertFor first splits on whether anything was fetched, and the two helpers then split on
 * the failures: unsupported only, iCloud only, or both. Going on is offered only when something
 * was fetched, and a retry only when the iCloud count is not zero.
 */
#include "snapwell/failure_alert.h"

#include <fmt/format.h>

namespace snapwell {

namespace {

// These hold strings and are built during static initialization, so no other file's static
// initializer may ask for an alert.
const FailureAlertButton kContinue{"Continue", FailureAnswer::Continue};
const FailureAlertButton kContinueAnyway{"Continue Anyway", FailureAnswer::ContinueAnyway};
const FailureAlertButton kRetry{"Retry", FailureAnswer::Retry};
const FailureAlertButton kCancel{"Cancel", FailureAnswer::Cancel, true};
const FailureAlertButton kOk{"OK", FailureAnswer::Ok, true};

constexpr const char* kNoInternet = "iCloud downloading was not successful since there is no internet connection.";

std::string unsupportedTitle(long unsupported) { return unsupported == 1 ? "Unsupported File!" : "Unsupported Files!"; }

// The iCloud count is tested first, so two zero counts would get the plural unsupported text; call
// this only with at least one failure.
FailureAlert someFetched(long unsupported, long iCloud) {
  if (iCloud == 0) {
    return {unsupportedTitle(unsupported),
            unsupported == 1 ? "There is an unsupported file. You can continue without the unsupported file."
                             : "There are some unsupported files. You can continue without these unsupported files.",
            {kContinue, kCancel}};
  }
  if (unsupported == 0) {
    return {"",
            fmt::format("{} You can connect to a network and retry or continue without {}", kNoInternet,
                        iCloud == 1 ? "the iCloud file." : "these iCloud files."),
            {kContinue, kRetry, kCancel}};
  }
  // With 1 unsupported and 2 iCloud items the message starts "There is an unsupported file and
  // iCloud files."
  return {"Inaccessible Files!",
          fmt::format("{} and {}. You can connect to a network and retry or you can continue without these "
                      "inaccessible files.",
                      unsupported == 1 ? "There is an unsupported file" : "There are some unsupported files",
                      iCloud == 1 ? "an iCloud file" : "iCloud files"),
          {kContinueAnyway, kRetry, kCancel}};
}

FailureAlert noneFetched(long unsupported, long iCloud) {
  if (iCloud == 0) return {unsupportedTitle(unsupported), "Please choose another file to continue.", {kOk}};
  if (unsupported == 0)
    return {"", fmt::format("{} Please connect to a network & try again.", kNoInternet), {kCancel, kRetry}};
  return {"Inaccessible Files!",
          fmt::format("Please choose another file since {}\n{} Please connect to a network & try again.",
                      unsupported == 1 ? "there is an unsupporeted file." : "there are some unsupported files.",
                      kNoInternet),
          {kCancel, kRetry}};
}

}  // namespace

FailureAlert failureAlertFor(bool fetched, long unsupported, long iCloud) {
  return fetched ? someFetched(unsupported, iCloud) : noneFetched(unsupported, iCloud);
}

}  // namespace snapwell
