#pragma once

#include <memory>

#include "app/shell/picker_factory.h"

namespace sonvelle {

// The picker library's class factory as the picker bridge uses it: the presenting screen is the
// picker's client and its event listener when it implements those interfaces.
class SnapwellPickerFactory : public PickerFactory {
public:
  std::shared_ptr<ui::ViewController> mediaPickerController(long mediaType,
                                                            const std::shared_ptr<ui::ViewController>& client) override;
  void setEventTracker(ui::ViewController& picker, const std::shared_ptr<ui::ViewController>& tracker) override;
  void setBoolShouldShow4kVideo(ui::ViewController& picker, bool show) override;
  bool isPicker(const ui::ViewController* controller) const override;
};

}  // namespace sonvelle
