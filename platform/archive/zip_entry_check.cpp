/*
 * Decides from an entry's central directory fields whether it may be unpacked and whether it
 * becomes a folder or a file. Name and type are judged separately, and a refusal carries its
 * reason as text.
 */
#include "platform/archive/zip_entry_check.h"

#include <sys/stat.h>

#include <cctype>

namespace archive {
namespace {

constexpr uint32_t kHostUnix = 3;
constexpr uint32_t kHostMacOSX = 19;

uint32_t unixMode(const EntryHeader& header) {
  // The high byte names the host system. Other hosts give 0, which the callers read as "no Unix
  // type recorded".
  uint32_t host = header.versionMadeBy >> 8;
  if (host != kHostUnix && host != kHostMacOSX) return 0;
  return header.externalAttributes >> 16;
}

}  // namespace

std::optional<std::string> unsafeNameReason(std::string_view name, uint64_t storedLength) {
  // A name cut at a NUL is shorter than its stored length, so the mismatch reveals it.
  if (name.size() != storedLength || name.find('\0') != std::string_view::npos) return "a NUL in the name";
  if (name.empty()) return "an empty name";
  if (name.front() == '/') return "an absolute name";
  if (name.find('\\') != std::string_view::npos) return "a backslash in the name";
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return "a drive letter";
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    // Whole components are compared: "a/.." is refused, while "a..b" passes.
    if (name.substr(start, end - start) == "..") return "a \"..\" component";
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> unsafeTypeReason(const EntryHeader& header) {
  uint32_t type = unixMode(header) & S_IFMT;
  if (type == 0 || type == S_IFREG || type == S_IFDIR) return std::nullopt;
  if (type == S_IFLNK) return "a symbolic link";
  return "a device, pipe or socket";
}

EntryKind entryKind(const EntryHeader& header) {
  if (!header.name.empty() && header.name.back() == '/') return EntryKind::Folder;
  if ((unixMode(header) & S_IFMT) == S_IFDIR) return EntryKind::Folder;
  constexpr uint32_t kDosDirectory = 0x10;
  // The DOS folder bit counts only for an entry without data.
  if ((header.externalAttributes & kDosDirectory) && header.uncompressedSize == 0) return EntryKind::Folder;
  return EntryKind::File;
}

}  // namespace archive
