/*
 * Holds one permission request open until a test answers it.
 */
#include "app/editor/shell_contract.h"

#include <utility>

namespace sonvelle {

void FakePickerPresenter::askForAuthorization(int, std::function<void()> onGranted) {
  if (authorized) return;
  ++requests;
  pending_ = std::move(onGranted);
}

void FakePickerPresenter::grant() {
  authorized = true;
  // Emptying pending_ before the call keeps a second grant() from running it again.
  if (auto f = std::exchange(pending_, nullptr)) f();
}

void FakePickerPresenter::deny() {
  if (std::exchange(pending_, nullptr)) ++settingsAlerts;
}

}  // namespace sonvelle
