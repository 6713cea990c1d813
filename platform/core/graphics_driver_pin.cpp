/*
 * Pins loaded GL driver libraries in AddressSanitizer builds and does nothing in others. It first
 * collects matching library names, then reopens each by name.
 */
#include "platform/core/graphics_driver_pin.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <string_view>
#include <vector>
#endif

namespace core {

#if defined(__SANITIZE_ADDRESS__)
void keepGraphicsDriversLoaded() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* found) {
        std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        if (name.ends_with("_dri.so") || name.find("libgallium") != std::string_view::npos) {
          // Copied into strings, since the names are used after the walk.
          static_cast<std::vector<std::string>*>(found)->emplace_back(name);
        }
        // Zero continues the walk; any other value would stop it.
        return 0;
      },
      &drivers);
  // Opened outside the walk, which holds the loader's lock.
  for (const std::string& driver : drivers) dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void keepGraphicsDriversLoaded() {}
#endif

}  // namespace core
