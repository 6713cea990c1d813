/*
 * Settles which folder holds the music and turns the song files below it into a sorted list of
 * items. folder() picks the first source that is set, under a mutex that also covers the two
 * setters. scan() walks the tree, probes each song and marks those that the manifest names as
 * cloud items. loadItems() joins the two: it fixes the folder on the calling thread, scans on the
 * global queue and hands the result to the main queue.
 */
#include "platform/musiclibrary/media_library.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/core/json.h"
#include "platform/core/queue.h"
#include "platform/musiclibrary/song_probe.h"

namespace musiclibrary {

namespace fs = std::filesystem;

namespace {

// Guards the two folder strings below. An empty string means not set.
std::mutex gMutex;
std::string gConfiguredFolder;
std::string gTestFolder;

// Lower case with the dot, as isSongFile compares them.
const std::set<std::string> kSongExtensions = {".mp3", ".m4a",  ".aac", ".wav",  ".flac", ".ogg",
                                               ".oga", ".opus", ".aif", ".aiff", ".caf",  ".wma"};

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : ".";
}

// XDG_MUSIC_DIR from user-dirs.dirs, with "$HOME" expanded; empty when not set there.
std::string xdgMusicFolder() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  std::string config = configHome && *configHome ? configHome : homeFolder() + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_MUSIC_DIR=\"";
    // The length check rejects a line that ends right after the opening quote, which would
    // otherwise pass for the closing one. A value of $HOME/Songs with the home /home/someone gives
    // /home/someone/Songs.
    if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.starts_with("$HOME")) value = homeFolder() + value.substr(5);
    return value;
  }
  return "";
}

// The manifest is optional: when it is absent or cannot be parsed, no song counts as a cloud item.
// Entries that are not strings are skipped and the others still count.
std::set<std::string> cloudItems(const fs::path& folder) {
  std::set<std::string> names;
  std::ifstream in(folder / "library.json");
  if (!in) return names;
  std::stringstream text;
  text << in.rdbuf();
  auto json = core::parseJSON(text.str());
  if (!json) return names;
  for (const core::Value& v : (*json)["cloudItems"].arrayValue())
    if (v.isString()) names.insert(v.stringValue());
  return names;
}

bool isSongFile(const fs::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_regular_file(ec)) return false;
  std::string name = entry.path().filename().string();
  if (name.starts_with(".")) return false;
  std::string ext = entry.path().extension().string();
  // Lowering the extension lets "SONG.MP3" match ".mp3".
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return kSongExtensions.contains(ext);
}

}  // namespace

void MediaLibrary::configure(int argc, char** argv) {
  std::lock_guard lock(gMutex);
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // A later option replaces an earlier one, and a "--music" with nothing after it is ignored.
    if (arg == "--music" && i + 1 < argc)
      gConfiguredFolder = argv[i + 1];
    else if (arg.starts_with("--music="))
      gConfiguredFolder = std::string(arg.substr(8));
  }
}

std::string MediaLibrary::folder() {
  std::lock_guard lock(gMutex);
  if (!gTestFolder.empty()) return gTestFolder;
  if (!gConfiguredFolder.empty()) return gConfiguredFolder;
  if (const char* env = std::getenv("SONVELLE_MUSIC"); env && *env) return env;
  if (std::string xdg = xdgMusicFolder(); !xdg.empty()) return xdg;
  return homeFolder() + "/Music";
}

void MediaLibrary::setFolderForTesting(std::string folder) {
  std::lock_guard lock(gMutex);
  gTestFolder = std::move(folder);
}

std::expected<std::vector<MediaItemPtr>, core::Error> MediaLibrary::scan(const std::string& folder) {
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) return std::unexpected(core::Error{kMediaLibraryErrorDomain, 1, "Cannot read the music folder " + folder});
  const std::set<std::string> cloud = cloudItems(folder);
  std::vector<MediaItemPtr> items;
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // An error during the walk ends it, and the songs read so far are still returned.
    if (ec) break;
    if (!isSongFile(*it)) continue;
    // Relative to the folder and with forward slashes, the form in which the manifest names a
    // song, such as "Albums/Two/alpha.m4a".
    std::string relative = fs::relative(it->path(), folder, ec).generic_string();
    items.push_back(std::make_shared<MediaItem>(probeSong(it->path().string(), cloud.contains(relative))));
  }
  std::stable_sort(items.begin(), items.end(), [](const MediaItemPtr& a, const MediaItemPtr& b) {
    // Titles compare byte by byte, so "Zed" comes before "broken". The path decides between equal
    // titles, which keeps the order the same from scan to scan.
    return a->title != b->title ? a->title < b->title : a->path < b->path;
  });
  return items;
}

void MediaLibrary::loadItems(std::function<void(std::expected<std::vector<MediaItemPtr>, core::Error>)> completion) {
  // Resolved before the work is queued, so a folder changed later does not affect this scan.
  std::string where = folder();
  core::Queue::global().async([where, completion = std::move(completion)]() mutable {
    auto result = scan(where);
    core::Queue::main().async([completion = std::move(completion), result = std::move(result)]() mutable {
      if (completion) completion(std::move(result));
    });
  });
}

}  // namespace musiclibrary
