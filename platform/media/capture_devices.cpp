/*
 * Loads libavdevice at run time and hands out the two device-listing functions it exports. The
 * first call to captureDevices() does the loading, symbol lookup and registration; later calls
 * reuse that result, whether it succeeded or failed.
 */
#include "platform/media/capture_devices.h"

#include <dlfcn.h>

extern "C" {
#include <libavdevice/version_major.h>
#include <libavutil/macros.h>
}

#include "platform/core/log.h"

namespace media::detail {
namespace {

struct Loaded {
  CaptureDevices devices;
  bool ok = false;
  std::string why;
};

Loaded load() {
  Loaded loaded;
  // The major version comes from the headers compiled against, so the function signatures match
  // the library that is opened.
  const char* name = "libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR);
  // Never closed: the formats it registers stay in use until the process ends.
  void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* error = ::dlerror();
    loaded.why = std::string("device input library not available: ") + (error ? error : name);
    core::log("media: {}", loaded.why);
    return loaded;
  }
  auto registerAll = reinterpret_cast<void (*)()>(::dlsym(library, "avdevice_register_all"));
  loaded.devices.listInputSources =
      reinterpret_cast<decltype(CaptureDevices::listInputSources)>(::dlsym(library, "avdevice_list_input_sources"));
  loaded.devices.freeListDevices =
      reinterpret_cast<decltype(CaptureDevices::freeListDevices)>(::dlsym(library, "avdevice_free_list_devices"));
  // Checked before registering, so a library lacking one symbol is never half used.
  if (!registerAll || !loaded.devices.listInputSources || !loaded.devices.freeListDevices) {
    loaded.why = std::string(name) + " lacks the expected entry points";
    core::log("media: {}", loaded.why);
    return loaded;
  }
  registerAll();
  loaded.ok = true;
  return loaded;
}

}  // namespace

const CaptureDevices* captureDevices(std::string* why) {
  // A local static is initialised once even with concurrent callers, so the returned pointer stays
  // valid.
  static const Loaded loaded = load();
  if (!loaded.ok) {
    if (why) *why = loaded.why;
    return nullptr;
  }
  return &loaded.devices;
}

}  // namespace media::detail
