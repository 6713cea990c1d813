#pragma once
// Running a program without a shell: arguments reach it exactly as given.

#include <string>
#include <vector>

namespace testsupport {

// Runs args[0] (looked up on PATH) with the rest as its arguments and waits for it. Its standard
// output goes to `out` when given, else is discarded; standard error stays the test's.
// Returns the exit status, or -1 when it could not start or did not exit normally.
int run(const std::vector<std::string>& args, std::string* out = nullptr);

}  // namespace testsupport
