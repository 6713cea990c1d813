/*
 * Turns shader text divided by marker lines into named functions that hold complete GLSL sources.
 * load() and fromSource() both pass text to addFile(), which merges its results into functions_,
 * where makeFunction() looks them up. Nothing is compiled here, so a faulty body shows up only
 * when a pipeline is made from it.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gpu/gpu.h"

namespace gpu {

namespace {

// GLSL ES needs #version on the first line, so this goes before everything else. Fragment shaders
// have no default float precision, so one is set here.
constexpr const char* kPrelude =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n";

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

}  // namespace

// Works in two steps: it collects all sections and common texts, then builds the sources. A common
// text therefore also reaches functions that stand above it in the file.
void Library::addFile(const std::string& text) {
  struct Section {
    FunctionType type;
    std::vector<std::string> names;
    std::string body;
    int firstLine;
  };
  std::string common, vertexCommon, fragmentCommon;
  std::vector<Section> sections;
  // Where plain lines are appended. It stays null until the first recognised marker, so text
  // before that is dropped.
  std::string* target = nullptr;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.rfind("//@", 0) == 0) {
      auto w = words(line.substr(3));
      if (!w.empty() && w[0] == "common") {
        target = w.size() < 2 ? &common : w[1] == "vertex" ? &vertexCommon : &fragmentCommon;
        continue;
      }
      if (w.size() >= 2 && (w[0] == "vertex" || w[0] == "fragment")) {
        sections.push_back({w[0] == "vertex" ? FunctionType::Vertex : FunctionType::Fragment,
                            std::vector<std::string>(w.begin() + 1, w.end()), "", number + 1});
        // push_back may move the sections in memory, so the pointer is taken again after each one.
        target = &sections.back().body;
        continue;
      }
    }
    if (target) *target += line + '\n';
  }
  for (const auto& s : sections) {
    // #line keeps compiler messages pointing at the file's own lines.
    const std::string& own = s.type == FunctionType::Vertex ? vertexCommon : fragmentCommon;
    std::string source = std::string(kPrelude) + common + own + "#line " + std::to_string(s.firstLine) + "\n" + s.body;
    for (const auto& name : s.names) {
      // try_emplace leaves an existing entry alone, which is what makes the first definition win,
      // across files as well.
      functions_.try_emplace(name, std::shared_ptr<Function>(new Function(name, s.type, source)));
    }
  }
}

std::shared_ptr<Library> Library::fromSource(const std::string& text, core::Error* error) {
  auto library = std::shared_ptr<Library>(new Library());
  library->addFile(text);
  if (library->functions_.empty()) {
    if (error) *error = core::Error{"gpu", 2, "The shader source defines no function"};
    return nullptr;
  }
  return library;
}

std::shared_ptr<Library> Library::load(const std::string& folder, core::Error* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> files;
  // The error_code forms report failure through ec instead of throwing, and an error midway also
  // ends the loop.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".glsl") files.push_back(it->path());
  }
  if (ec) {
    if (error) *error = core::Error{"gpu", 3, "Shader library folder " + folder + " cannot be read: " + ec.message()};
    return nullptr;
  }
  std::sort(files.begin(), files.end());  // directory order is arbitrary; the first definition wins
  auto library = std::shared_ptr<Library>(new Library());
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    library->addFile(text.str());
  }
  if (library->functions_.empty()) {
    if (error) *error = core::Error{"gpu", 2, "Shader library folder " + folder + " defines no function"};
    return nullptr;
  }
  return library;
}

std::shared_ptr<Function> Library::makeFunction(const std::string& name) const {
  auto it = functions_.find(name);
  return it == functions_.end() ? nullptr : it->second;
}

// The names come out sorted, because functions_ is a std::map.
std::vector<std::string> Library::functionNames() const {
  std::vector<std::string> names;
  for (const auto& [name, f] : functions_) names.push_back(name);
  return names;
}

}  // namespace gpu
