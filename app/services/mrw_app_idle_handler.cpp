/*
 * Passes the idle timer switch on to the application and logs each call, even when nothing
 * changes.
 */
#include "app/services/mrw_app_idle_handler.h"

#include "platform/core/log.h"
#include "platform/ui/application.h"

namespace sonvelle {

void MRWAppIdleHandler::setIdleTimerDisabled(bool disabled) {
  ui::Application::shared().setIdleTimerDisabled(disabled);
  core::log("Idle timer disabled: {}", disabled ? "YES" : "NO");
}

}  // namespace sonvelle
