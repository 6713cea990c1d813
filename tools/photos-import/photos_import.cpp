// Fills a photo library: files, cloud entries, albums, titles, edits and trash, through the
// library's own API.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "tools/photos-import/import_plan.h"

// Exit codes: 0 for success or help, 1 when the library cannot be opened or the plan fails, 2 for
// arguments that do not parse.
int main(int argc, char** argv) {
  core::Paths::configure(argc, argv);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Both words are dropped here so that parseArguments does not see them; a final --home without
    // a value is passed on to it.
    if (arg == "--home" && i + 1 < argc) {
      ++i;  // read by Paths::configure
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(photos_import::usage(), stdout);
      return 0;
    }
    args.push_back(arg);
  }
  auto plan = photos_import::parseArguments(args);
  if (!plan) {
    std::fprintf(stderr, "photos-import: %s\n%s", plan.error().c_str(), photos_import::usage());
    return 2;
  }
  std::string folder = plan->folder.empty() ? photos::PhotoLibrary::defaultFolder() : plan->folder;
  auto library = photos::PhotoLibrary::open(folder);
  if (!library) {
    std::fprintf(stderr, "photos-import: %s\n", library.error().describe().c_str());
    return 1;
  }
  if ((*library)->setAsideIndex())
    std::fprintf(stderr, "photos-import: the unreadable index was moved to %s\n", (*library)->setAsideIndex()->c_str());
  std::vector<std::string> report;
  auto done = photos_import::runPlan(*plan, **library, &report);
  // Printed before the result is checked, so lines gathered before a failure still reach stdout
  // while the error goes to stderr.
  for (const auto& line : report) std::printf("%s\n", line.c_str());
  if (!done) {
    std::fprintf(stderr, "photos-import: %s\n", done.error().c_str());
    return 1;
  }
  return 0;
}
