#include <cstdio>

#include "platform/core/paths.h"

// Entry point. For now it reports its version and home folder; the application loop comes
// with the shell.
int main(int argc, char** argv) {
  core::Paths::configure(argc, argv);
  std::printf("Sonvelle %s\nhome: %s\n", SONVELLE_VERSION, core::Paths::home().c_str());
  return 0;
}
