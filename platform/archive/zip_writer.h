#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/error.h"

namespace archive {

struct ZipEntryOptions {
  std::string password;  // empty: no encryption; else traditional PKWARE encryption
  bool deflate = true;   // false: stored
  int level = 6;
  uint32_t unixMode = 0100644;
};

// Writes zip archives for tools (effect archives) and tests (including hostile ones: the
// names are stored exactly as given, and links can be added).
class ZipWriter {
public:
  static std::expected<ZipWriter, core::Error> create(const std::string& path);
  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) noexcept;
  ~ZipWriter();  // closes the archive if close() was not called

  std::expected<void, core::Error> addFile(std::string_view name, std::span<const uint8_t> bytes,
                                           const ZipEntryOptions& options = {});
  std::expected<void, core::Error> addFile(std::string_view name, std::string_view text,
                                           const ZipEntryOptions& options = {});
  std::expected<void, core::Error> addFolder(std::string_view name);  // name ends with '/'
  std::expected<void, core::Error> addSymlink(std::string_view name, std::string_view target);
  // Adds every file and folder below `folder`, named `prefix` + its path relative to `folder`,
  // in sorted order so the archive is the same on every run.
  std::expected<void, core::Error> addTree(const std::string& folder, std::string_view prefix,
                                           const ZipEntryOptions& options = {});
  std::expected<void, core::Error> close();

private:
  ZipWriter() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace archive
