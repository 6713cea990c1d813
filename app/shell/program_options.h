#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sonvelle {

// The command line of the program.
struct ProgramOptions {
  std::string home;
  std::string device;  // phone, notch, pad
  double scale = 0;    // desktop pixels per point; 0: the host's default
  bool headless = false;
  std::string snapshot;
  std::string photos;
  std::string music;
  std::string url;  // the launch option URL
  bool help = false;
};

struct ProgramOptionsError {
  std::string message;
};

// Options take their value as the next argument or after "="; one plain argument is the URL.
std::optional<ProgramOptions> parseProgramOptions(const std::vector<std::string>& arguments,
                                                  ProgramOptionsError* error);

std::string programUsage();

}  // namespace sonvelle
