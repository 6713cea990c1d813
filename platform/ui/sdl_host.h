#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/value.h"

#include "platform/ui/application.h"

namespace ui {

struct HostOptions {
  double displayScale = 1;  // desktop pixels per point
  std::string title = "Sonvelle";
  bool headless = false;     // no desktop window: run the loop only
  std::string snapshotPath;  // render the key window here after snapshotDelay seconds, then quit
  double snapshotDelay = 2.5;
  // When set, the snapshot waits for it to answer true instead (checked every 50 ms), and is
  // taken anyway after snapshotTimeout seconds.
  std::function<bool()> snapshotReady;
  double snapshotTimeout = 30;
  core::Value launchOptions;  // handed to didFinishLaunching
};

// Reads --device phone|notch|pad, --scale <n>, --headless and --snapshot <png> from the
// command line (and sets the device profile); unknown arguments are left for the app.
HostOptions parseHostOptions(int argc, char** argv);

// Launches the application with the delegate, shows the key window (an SDL2 window of the
// profile's size, the mouse acting as one finger, redrawn when something changed) and runs
// the main run loop until the window is closed. Focus, minimise and close drive the
// application's life cycle. Without a display (SDL cannot open a window) it says so in one line
// and runs headless. Returns the process exit code (1 when the snapshot could not be written).
int runApplication(std::shared_ptr<ApplicationDelegate> delegate, const HostOptions& options);

}  // namespace ui
