#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sys {

// Runs argv[0] (looked up on PATH) with the arguments as they are, no shell, and waits for it.
// The exit status, or nullopt when it could not start or was killed by a signal. Standard
// output goes to `output` when given (else it is discarded); standard error is inherited.
std::optional<int> runAndWait(const std::vector<std::string>& argv, std::string* output = nullptr);

// Starts the program without waiting; the child is reaped in the background. False when it
// could not start.
bool spawnDetached(const std::vector<std::string>& argv);

// The program's path when `name` names an executable (a path with "/", or a name on PATH).
std::optional<std::string> findProgram(const std::string& name);

}  // namespace sys
