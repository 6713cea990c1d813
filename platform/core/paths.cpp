/*
 * Works out the application's folders and decides whether a path lies within a folder. The home
 * and bundle locations are resolved on first use, then kept in one mutex-guarded state until a
 * setter replaces them. The path checks come in two strengths: text only, and with symbolic links
 * resolved, where the second starts with the first.
 */
#include "platform/core/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace core {
namespace {

namespace fs = std::filesystem;

struct State {
  std::mutex mutex;
  std::string home;    // empty: not yet resolved
  std::string bundle;  // empty: not yet resolved
};

// Allocated once and never freed, so the folders can still be asked for during static destruction.
State& state() {
  static State* s = new State;
  return *s;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string defaultHome() {
  std::string h = env("SONVELLE_HOME");
  if (!h.empty()) return h;
  std::string xdg = env("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG specification asks, and the search goes on to
  // HOME.
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/sonvelle";
  std::string user = env("HOME");
  return (user.empty() ? std::string(".") : user) + "/.local/share/sonvelle";
}

std::string executableDir() {
  std::error_code ec;
  // On Linux this link names the running executable, so the result does not depend on the working
  // directory.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

std::string ensure(const std::string& dir) {
  std::error_code ec;
  // The error code form does not throw; the path is returned whether or not the folder could be
  // made.
  fs::create_directories(dir, ec);
  return dir;
}

std::string sub(const char* relative) { return ensure(Paths::home() + "/" + relative); }

// Lexical normal form of an absolute or relative path, with "." and ".." resolved and no
// trailing separator.
std::string normal(std::string_view p) {
  fs::path n = fs::path(p).lexically_normal();
  std::string s = n.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

void Paths::configure(int argc, char** argv) {
  // Starts at 1 to pass over the program name. Arguments it does not know are left alone, and a
  // final --home without a value is ignored.
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i] ? argv[i] : "";
    if (a == "--home" && i + 1 < argc && argv[i + 1]) {
      setHome(argv[i + 1]);
      ++i;
    } else if (a.starts_with("--home=")) {
      // 7 is the length of "--home=".
      setHome(std::string(a.substr(7)));
    }
  }
}

void Paths::setHome(std::string path) {
  std::lock_guard lock(state().mutex);
  state().home = std::move(path);
}

void Paths::setBundle(std::string path) {
  std::lock_guard lock(state().mutex);
  state().bundle = std::move(path);
}

std::string Paths::home() {
  std::string h;
  {
    std::lock_guard lock(state().mutex);
    // An empty string means unresolved, so setHome with an empty path makes the next call consult
    // the environment again.
    if (state().home.empty()) state().home = defaultHome();
    h = state().home;
  }
  // Runs on each call and outside the lock, so a folder deleted meanwhile is created again and no
  // other thread waits for the disk.
  return ensure(h);
}

std::string Paths::documents() { return sub("Documents"); }
std::string Paths::library() { return sub("Library"); }
std::string Paths::caches() { return sub("Library/Caches"); }
std::string Paths::preferences() { return sub("Library/Preferences"); }
std::string Paths::tmp() { return sub("tmp"); }

std::string Paths::bundle() {
  std::lock_guard lock(state().mutex);
  if (state().bundle.empty()) {
    std::string b = env("SONVELLE_BUNDLE_DIR");
#ifdef SONVELLE_BUNDLE_DIR
    std::error_code ec;
    // The compiled-in folder counts only if it exists on this machine; otherwise the folder beside
    // the executable is used.
    if (b.empty() && fs::is_directory(SONVELLE_BUNDLE_DIR, ec)) b = SONVELLE_BUNDLE_DIR;
#endif
    if (b.empty()) b = executableDir() + "/bundle";
    state().bundle = b;
  }
  return state().bundle;
}

std::optional<std::string> safeJoin(std::string_view base, std::string_view relative) {
  if (relative.empty() || relative.front() == '/') return std::nullopt;
  // C file functions stop at a NUL, so the system would open a shorter path than the one checked
  // here.
  if (relative.find('\0') != std::string_view::npos || base.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The bound includes size() so that the empty piece after a final slash is also visited: "a/"
  // gives "a" and "", and the second is dropped.
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    std::string_view part = relative.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  if (parts.empty()) return std::nullopt;  // would name the base itself
  std::string out(base);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  for (std::string_view p : parts) {
    // A base of "/" keeps its slash, so joining "x" gives "/x" and not "//x".
    if (!out.empty() && out.back() != '/') out += '/';
    out += p;
  }
  return out;
}

bool isInside(std::string_view base, std::string_view path) {
  if (base.empty() || path.empty()) return false;
  if (base.find('\0') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  std::string b = normal(base), p = normal(path);
  // An absolute and a relative path cannot be compared as text without knowing the working
  // directory.
  if ((b[0] == '/') != (p[0] == '/')) return false;
  // A relative path that climbs out stays outside.
  if (p == ".." || p.starts_with("../")) return false;
  if (p == b) return true;
  if (b == "/") return p[0] == '/';
  // The separator check stops a shared prefix from passing: for base "/home/u" and path
  // "/home/user" the character after the prefix is "s".
  return p.size() > b.size() && p.compare(0, b.size(), b) == 0 && p[b.size()] == '/';
}

bool isInsideResolved(std::string_view base, std::string_view path, bool followLast) {
  namespace fs = std::filesystem;
  if (!isInside(base, path)) return false;  // the text must already say so
  std::error_code ec;
  // The weak form accepts a path whose last parts do not exist yet, so a copy's destination can be
  // tested before it is created.
  fs::path b = fs::weakly_canonical(fs::path(base), ec);
  if (ec) return false;
  fs::path p(path);
  fs::path resolved;
  if (followLast) {
    resolved = fs::weakly_canonical(p, ec);
  } else {
    // The last name is set aside and only its folder is resolved, so a link is judged by where it
    // lies and not by its target.
    fs::path name = p.lexically_normal().filename();
    // A path ending in a slash has an empty filename, so there is no entry to judge and it is
    // refused.
    if (name.empty() || name == "." || name == "..") return false;
    resolved = fs::weakly_canonical(p.lexically_normal().parent_path(), ec) / name;
  }
  if (ec) return false;
  return isInside(b.string(), resolved.string());
}

}  // namespace core
