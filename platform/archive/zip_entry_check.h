#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace archive {

// What the central directory says about one entry, as far as safety is concerned.
struct EntryHeader {
  std::string name;         // as stored; may hold a NUL when nameLength says more
  uint64_t nameLength = 0;  // the stored name length
  uint32_t versionMadeBy = 0;
  uint32_t externalAttributes = 0;
  uint32_t flags = 0;
  uint32_t method = 0;
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
  uint32_t crc = 0;
  uint32_t dosDate = 0;  // DOS date in the high half, time in the low half
};

enum class EntryKind { File, Folder };

// Why an entry is refused, or nullopt when it may be unpacked.
std::optional<std::string> unsafeNameReason(std::string_view name, uint64_t storedLength);
// Links, devices, pipes and sockets are refused; only files and folders unpack.
std::optional<std::string> unsafeTypeReason(const EntryHeader& header);
EntryKind entryKind(const EntryHeader& header);

}  // namespace archive
