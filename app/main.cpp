#include <cstdio>

#include "platform/core/paths.h"

// Entry point: reports the version and the home folder. There is no application loop yet.
int main(int argc, char** argv) {
  core::Paths::configure(argc, argv);
  std::printf("Sonvelle %s\nhome: %s\n", SONVELLE_VERSION, core::Paths::home().c_str());
  return 0;
}
