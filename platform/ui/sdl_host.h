#pragma once

#include <memory>
#include <string>

#include "platform/ui/application.h"

namespace ui {

struct HostOptions {
  double displayScale = 1;  // desktop pixels per point
  std::string title = "Sonvelle";
  bool headless = false;     // no desktop window: run the loop only
  std::string snapshotPath;  // render the key window here after snapshotDelay seconds, then quit
  double snapshotDelay = 2.5;
};

// Reads --device phone|notch|pad, --scale <n>, --headless and --snapshot <png> from the
// command line (and sets the device profile); unknown arguments are left for the app.
HostOptions parseHostOptions(int argc, char** argv);

// Launches the application with the delegate, shows the key window (an SDL2 window of the
// profile's size, the mouse acting as one finger, redrawn when something changed) and runs
// the main run loop until the window is closed. Focus, minimise and close drive the
// application's life cycle. Returns the process exit code.
int runApplication(std::shared_ptr<ApplicationDelegate> delegate, const HostOptions& options);

}  // namespace ui
