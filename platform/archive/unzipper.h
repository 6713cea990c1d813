#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/error.h"

namespace archive {

// Error codes of the domain "archive".
enum class ErrorCode : int64_t {
  CannotOpen = 1,         // missing file, not a zip archive, truncated central directory
  UnsafeEntry = 2,        // absolute name, "..", backslash, drive letter, NUL, link or device
  UnsupportedEntry = 3,   // AES encryption or an unknown compression method
  DamagedOrPassword = 4,  // wrong password, CRC mismatch, corrupt data
  TooLarge = 5,           // over the caps on entries, total size or compression ratio
  WriteFailed = 6,        // the destination could not be written (full disk, permissions)
  Exists = 7,             // with overwrite on, an existing folder stands where a file goes
};

// Caps against archive bombs. The ratio is checked for entries above ratioFloorBytes, so small
// files of zeros stay legal.
struct UnzipLimits {
  uint64_t maxEntries = 100000;
  uint64_t maxTotalBytes = uint64_t(8) << 30;
  double maxRatio = 200;
  uint64_t ratioFloorBytes = uint64_t(1) << 20;
};

// entriesDone of entriesTotal, after each entry.
using UnzipProgress = std::function<void(uint64_t entriesDone, uint64_t entriesTotal)>;

// Unpacks a zip archive (stored or deflated entries, optionally with traditional PKWARE
// encryption) into destination. Every entry is checked before anything is written; one unsafe
// entry refuses the whole archive. The entries go to a fresh temporary folder beside the
// destination's children and are moved in last, so a failed unpack leaves nothing behind.
// With overwrite off, files that already exist are kept and the archive's copies skipped.
std::expected<void, core::Error> unpack(const std::string& archivePath, const std::string& destination, bool overwrite,
                                        const std::string& password, const UnzipProgress& progress = {},
                                        const UnzipLimits& limits = {});

// The callback form: completion(archive path, success, error) runs before unzip returns.
using UnzipCompletion =
    std::function<void(const std::string& path, bool succeeded, const std::optional<core::Error>& error)>;
void unzip(const std::string& archivePath, const std::string& destination, bool overwrite, const std::string& password,
           const UnzipProgress& progress, const UnzipCompletion& completion);

// The password shared by every effect archive: the setting "archive_password".
std::string archivePassword();

}  // namespace archive
