#pragma once

namespace core {

// Sanitizer builds only (a no-op otherwise): keeps the GL drivers loaded now mapped until the
// process ends. The GL loaders unload their driver from their own exit handlers, before
// LeakSanitizer's check; what the driver's statics still held then shows as leaked by an
// unknown module, which no suppression can name. Call once a GL context or renderer exists.
void keepGraphicsDriversLoaded();

}  // namespace core
