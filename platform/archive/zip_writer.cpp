/*
 * Writes zip archives through minizip in raw mode: an entry's bytes are checksummed, deflated and
 * encrypted in memory, then handed over finished. Folders, links and whole trees all go through
 * addFile(), told apart by name ending and Unix mode. create() comes first and close() last,
 * because closing writes the central directory; after that, adding fails.
 */
#include "platform/archive/zip_writer.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/archive/pkware_cipher.h"
#include "platform/core/file_io.h"

namespace archive {
namespace {

namespace fs = std::filesystem;

// Host 3 in the high byte tells readers that the upper half of the external attributes holds a
// Unix mode; unsafeTypeReason() and entryKind() depend on it.
constexpr uLong kMadeByUnix = (3u << 8) | 20u;
constexpr unsigned kChunk = 1u << 20;

constexpr uLong kEncryptedFlag = 1;

// Code 6 is ErrorCode::WriteFailed in unzipper.h and must stay equal to it.
std::unexpected<core::Error> fail(std::string message) {
  return std::unexpected(core::Error{"archive", 6, std::move(message)});
}

std::optional<std::vector<uint8_t>> deflateRaw(std::span<const uint8_t> bytes, int level) {
  z_stream stream{};
  // Negative window bits give raw deflate data without the zlib header and trailer, as zip entries
  // require.
  if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::nullopt;
  // deflateBound() gives the worst-case size, so one Z_FINISH call can complete the stream.
  std::vector<uint8_t> out(deflateBound(&stream, uLong(bytes.size())));
  stream.next_in = const_cast<uint8_t*>(bytes.data());
  stream.avail_in = uInt(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace

// A null `zip` means the archive is closed.
struct ZipWriter::Impl {
  zipFile zip = nullptr;
  std::string path;
};

std::expected<ZipWriter, core::Error> ZipWriter::create(const std::string& path) {
  ZipWriter writer;
  writer.impl_ = std::make_unique<Impl>();
  writer.impl_->path = path;
  writer.impl_->zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!writer.impl_->zip) return fail(path + ": cannot create the archive");
  return writer;
}

ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() {
  // A moved-from writer has no impl_ and does nothing here. A failure to finish goes unreported on
  // this path, so callers that care must call close().
  if (impl_ && impl_->zip) zipClose(impl_->zip, nullptr);
}

std::expected<void, core::Error> ZipWriter::addFile(std::string_view name, std::string_view text,
                                                    const ZipEntryOptions& options) {
  return addFile(name, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), options);
}

std::expected<void, core::Error> ZipWriter::addFile(std::string_view name, std::span<const uint8_t> bytes,
                                                    const ZipEntryOptions& options) {
  if (!impl_ || !impl_->zip) return fail("the archive is closed");
  std::string entryName(name);
  // The CRC covers the plain bytes, before compression and encryption.
  uLong crc = crc32(0, nullptr, 0);
  for (size_t done = 0; done < bytes.size();) {
    uInt part = uInt(std::min<size_t>(bytes.size() - done, kChunk));
    crc = crc32(crc, bytes.data() + done, part);
    done += part;
  }
  // Compression comes before encryption: the format demands that order, and encrypted bytes would
  // hardly shrink.
  auto body = options.deflate ? deflateRaw(bytes, options.level) : std::vector<uint8_t>(bytes.begin(), bytes.end());
  if (!body) return fail(entryName + ": cannot compress");
  bool encrypted = !options.password.empty();
  if (encrypted) {
    PkwareCipher cipher(options.password);
    // The top CRC byte lets a reader notice most wrong passwords early. The header must be made
    // before the body is encrypted, because the cipher's keys advance with each byte.
    auto header = cipher.makeHeader(uint8_t(crc >> 24));
    cipher.encrypt(body->data(), body->size());
    body->insert(body->begin(), header.begin(), header.end());
  }
  zip_fileinfo info{};
  info.external_fa = uLong(options.unixMode) << 16;
  int method = options.deflate ? Z_DEFLATED : 0;
  int zip64 = bytes.size() >= 0xffffffffu ? 1 : 0;
  // Written raw: compression and encryption are done here, so minizip only frames the entry.
  if (zipOpenNewFileInZip4_64(impl_->zip, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                              options.level, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix,
                              encrypted ? kEncryptedFlag : 0, zip64) != ZIP_OK)
    return fail(entryName + ": cannot add the entry");
  for (size_t done = 0; done < body->size();) {
    unsigned part = unsigned(std::min<size_t>(body->size() - done, kChunk));
    if (zipWriteInFileInZip(impl_->zip, body->data() + done, part) != ZIP_OK) {
      zipCloseFileInZipRaw64(impl_->zip, bytes.size(), crc);
      return fail(entryName + ": write failed");
    }
    done += part;
  }
  // minizip has seen only the finished bytes, so the original size and CRC must be passed in.
  if (zipCloseFileInZipRaw64(impl_->zip, bytes.size(), crc) != ZIP_OK) return fail(entryName + ": write failed");
  return {};
}

std::expected<void, core::Error> ZipWriter::addFolder(std::string_view name) {
  std::string folder(name);
  // The trailing slash is what marks a folder entry by name; mode 040755 below says the same for
  // Unix readers.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return addFile(folder, std::string_view(), {.deflate = false, .unixMode = 040755});
}

std::expected<void, core::Error> ZipWriter::addSymlink(std::string_view name, std::string_view target) {
  // A link is stored as a small file whose contents are the target path, with the link type in the
  // mode.
  return addFile(name, target, {.deflate = false, .unixMode = 0120777});
}

std::expected<void, core::Error> ZipWriter::addTree(const std::string& folder, std::string_view prefix,
                                                    const ZipEntryOptions& options) {
  std::error_code ec;
  std::vector<fs::path> paths;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    paths.push_back(it->path());
  // An iteration error ends the loop above and is reported here, before anything is added.
  if (ec) return fail(folder + ": " + ec.message());
  // Sorting also puts a folder before its contents.
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) {
    std::string name = std::string(prefix) + fs::relative(path, folder).generic_string();
    if (fs::is_directory(path)) {
      if (auto added = addFolder(name); !added) return added;
      continue;
    }
    core::Error error;
    auto bytes = core::readFile(path.string(), &error);
    if (!bytes) return std::unexpected(error);
    // The first failure stops the walk; entries added before it stay in the archive.
    if (auto added = addFile(name, *bytes, options); !added) return added;
  }
  return {};
}

std::expected<void, core::Error> ZipWriter::close() {
  // Closing twice is allowed and succeeds.
  if (!impl_ || !impl_->zip) return {};
  int status = zipClose(impl_->zip, nullptr);
  // Cleared even after a failure, so the destructor does not close the handle a second time.
  impl_->zip = nullptr;
  if (status != ZIP_OK) return fail(impl_->path + ": cannot finish the archive");
  return {};
}

}  // namespace archive
