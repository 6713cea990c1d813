#pragma once

#include <memory>

#include "platform/ui/view_controller.h"

namespace sonvelle {

// What the picker bridge uses of the picker library: its class factory and the two settings
// made before the picker is shown. The client is the presenting screen, which is also the
// picker's event listener.
class PickerFactory {
public:
  virtual ~PickerFactory() = default;
  virtual std::shared_ptr<ui::ViewController> mediaPickerController(
      long mediaType, const std::shared_ptr<ui::ViewController>& client) = 0;
  virtual void setEventTracker(ui::ViewController& picker, const std::shared_ptr<ui::ViewController>& tracker) = 0;
  virtual void setBoolShouldShow4kVideo(ui::ViewController& picker, bool show) = 0;
  // Whether a screen on a navigation stack is the picker.
  virtual bool isPicker(const ui::ViewController* controller) const = 0;
};

}  // namespace sonvelle
