#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/editor/shell_contract.h"
#include "app/shell/picker_factory.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

// The process-wide bridge to the media picker: checks photo-library access, makes the picker
// once and pushes it onto the presenting screen's navigation stack, never twice.
class PickerPresenter : public MRWPickerPresenter, public std::enable_shared_from_this<PickerPresenter> {
public:
  static constexpr double kPushGuardSeconds = 0.5;
  static std::shared_ptr<PickerPresenter> sharedInstance();
  static void resetForTesting();

  // The presenter's stack gets the picker when access is authorised (asked for when not yet).
  void embedOn(const std::shared_ptr<ui::ViewController>& presenter, long mediaType, bool animated);
  // On the main queue: the picker made on first use, 4K on, pushed unless a push is under way
  // or it is already on the stack.
  void pushPickerWithMediaType(long mediaType, bool animated);

  bool userAccessAuthorized() const override;
  void askForAuthorization(int kind, std::function<void()> onGranted) override;
  // "Permission Denied!" with a way to the app's settings, from the given screen.
  static void showSettingAlert(const std::shared_ptr<ui::ViewController>& presenter);
  // The window's root, or its visible (navigation) or selected (tab bar) screen.
  static std::shared_ptr<ui::ViewController> visibleViewController();

  // The picker library's factory (the real one once the picker registers it; tests a fake).
  void setPickerFactory(std::shared_ptr<PickerFactory> factory) { factory_ = std::move(factory); }
  static void setDefaultPickerFactory(std::function<std::shared_ptr<PickerFactory>()> make);

  std::shared_ptr<ui::ViewController> mediaPicker;
  bool boolPickerIsPreparingToPresent = false;
  std::weak_ptr<ui::ViewController> presenter;

  // The app's display name in the access alert.
  static std::string appDisplayName();

private:
  void pushOnMain(long mediaType, bool animated);
  bool stackHoldsPicker(const ui::ViewController& host) const;
  void sendLibraryReportOnce();

  std::shared_ptr<PickerFactory> factory_;
  bool libraryReported_ = false;
};

}  // namespace sonvelle
