/*
 * Adapts the Snapwell picker library to the general picker interface by casting at run time.
 * Screens arrive as plain view controllers and are cast to the library's delegate types. Creation
 * fails with null when the client can't receive a pick, whereas the two setters quietly leave a
 * controller of another class alone.
 */
#include "app/shell/snapwell_picker_factory.h"

#include "platform/core/log.h"
#include "snapwell/snapwell_controller.h"

namespace sonvelle {

std::shared_ptr<ui::ViewController> SnapwellPickerFactory::mediaPickerController(
    long mediaType, const std::shared_ptr<ui::ViewController>& client) {
  // A null client and a client without the interface both give null here, so callers must be ready
  // for a null picker.
  auto delegate = std::dynamic_pointer_cast<snapwell::SnapwellControllerDelegate>(client);
  if (!delegate) {
    // A picker without a client would hand its pick to nobody.
    core::log("MRWPickerPresenter => the presenting screen is not the picker's client");
    return nullptr;
  }
  return snapwell::SnapwellController::mediaPickerController(mediaType, delegate);
}

void SnapwellPickerFactory::setEventTracker(ui::ViewController& picker,
                                            const std::shared_ptr<ui::ViewController>& tracker) {
  // A tracker that lacks the listener interface is passed on as null.
  if (auto* controller = dynamic_cast<snapwell::SnapwellController*>(&picker))
    controller->setEventTracker(std::dynamic_pointer_cast<snapwell::SnapwellEventTrackerDelegate>(tracker));
}

void SnapwellPickerFactory::setBoolShouldShow4kVideo(ui::ViewController& picker, bool show) {
  if (auto* controller = dynamic_cast<snapwell::SnapwellController*>(&picker))
    controller->setBoolShouldShow4kVideo(show);
}

bool SnapwellPickerFactory::isPicker(const ui::ViewController* controller) const {
  // Casting a null pointer gives null, so a null controller is simply not a picker.
  return dynamic_cast<const snapwell::SnapwellController*>(controller) != nullptr;
}

}  // namespace sonvelle
