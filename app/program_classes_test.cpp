// Every class in program_classes.txt has code in the `sonvelle` binary: nothing the program
// is made of lives only in a test binary, and the linker dropped no screen or drawer.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/run.h"

namespace {

// The names of the classes list, one a line; blank lines and lines starting with '#' are skipped.
std::vector<std::string> listedClasses() {
  std::vector<std::string> names;
  std::ifstream in(PROGRAM_CLASSES_LIST);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    if (!line.empty() && line.front() != '#') names.push_back(line);
  }
  return names;
}

// "Name" of every "ns::Name::member" among the binary's defined symbols (demangled), where the
// namespace is one of the program's own.
std::set<std::string> classesWithCode(const std::string& symbols) {
  static const char* const kNamespaces[] = {"sonvelle::", "reelforge::", "snapwell::", "wickbase::"};
  std::set<std::string> found;
  std::istringstream lines(symbols);
  for (std::string line; std::getline(lines, line);) {
    // "<address> <type> <name>": code (T, t, W, w) only.
    size_t type = line.find(' ');
    if (type == std::string::npos || type + 2 >= line.size()) continue;
    char kind = line[type + 1];
    if (kind != 'T' && kind != 't' && kind != 'W' && kind != 'w') continue;
    std::string name = line.substr(type + 3);
    for (const char* ns : kNamespaces) {
      for (size_t at = name.find(ns); at != std::string::npos; at = name.find(ns, at + 1)) {
        size_t begin = at + std::char_traits<char>::length(ns);
        size_t end = name.find("::", begin);
        if (end == std::string::npos) break;
        std::string cls = name.substr(begin, end - begin);
        // Nested namespaces of ours ("sonvelle::music_rows::f") are not classes, but harmless.
        if (!cls.empty() && std::isupper(static_cast<unsigned char>(cls[0]))) found.insert(cls);
      }
    }
  }
  return found;
}

TEST(ProgramClasses, TheProgramCarriesCodeOfEveryListedClass) {
  auto listed = listedClasses();
  ASSERT_GT(listed.size(), 50u) << "the list " << PROGRAM_CLASSES_LIST << " is missing or short";
  std::string symbols;
  ASSERT_EQ(testsupport::run({"nm", "-C", "--defined-only", SONVELLE_PROGRAM}, &symbols), 0);
  auto found = classesWithCode(symbols);
  std::vector<std::string> missing;
  for (const auto& name : listed)
    if (!found.count(name)) missing.push_back(name);
  std::string text;
  for (const auto& name : missing) text += " " + name;
  EXPECT_TRUE(missing.empty()) << missing.size() << " of " << listed.size()
                               << " listed classes have no code in the program:" << text;
}

}  // namespace
