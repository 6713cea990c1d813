/*
 * Unpacks a zip archive by checking its whole directory first, writing the entries to a staging
 * folder inside the destination, and only then renaming them into place. Entries are read raw
 * through minizip; EntryDecoder undoes encryption and deflate and compares size and CRC. Workers
 * share the entry list, a counter that hands out indexes and a failure flag, but each has its own
 * archive handle and buffer. Errors travel back as values, and the staging folder is removed by a
 * destructor on success and failure alike.
 */
#include "platform/archive/unzipper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "platform/archive/pkware_cipher.h"
#include "platform/archive/zip_entry_check.h"
#include "platform/core/settings.h"

namespace archive {
namespace {

namespace fs = std::filesystem;

// Bits 0 and 3 of a zip entry's general purpose flags, then the compression method numbers.
constexpr uint32_t kEncryptedFlag = 1;
constexpr uint32_t kDataDescriptorFlag = 8;
constexpr uint32_t kMethodStored = 0;
constexpr uint32_t kMethodDeflated = 8;
constexpr uint32_t kMethodAES = 99;
// 1 MiB, the size of one raw read and of one inflate output block. It has to fit the unsigned
// counts that minizip and zlib take.
constexpr size_t kChunk = size_t(1) << 20;
constexpr size_t kMaxWorkers = 8;

std::unexpected<core::Error> fail(ErrorCode code, std::string message) {
  return std::unexpected(core::Error{"archive", static_cast<int64_t>(code), std::move(message)});
}

struct UnzCloser {
  void operator()(void* handle) const { unzClose(handle); }
};
using Archive = std::unique_ptr<void, UnzCloser>;

// Closes the file on each way out of extractFile; -1 means there is nothing to close.
struct FdCloser {
  int fd = -1;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Removes the staging folder whatever happens.
struct StagingFolder {
  std::string path;
  ~StagingFolder() {
    // The error code overload keeps a failed removal from throwing out of the destructor. Staged
    // items that moveIntoPlace skipped are deleted here too.
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

// Asks minizip twice: the first call learns the name's length, the second fills a buffer one byte
// longer, which leaves room for the terminator.
std::expected<EntryHeader, core::Error> readHeader(unzFile zip) {
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return fail(ErrorCode::CannotOpen, "unreadable central directory entry");
  std::string name(info.size_filename + 1, '\0');
  if (unzGetCurrentFileInfo64(zip, &info, name.data(), name.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
    return fail(ErrorCode::CannotOpen, "unreadable central directory entry");
  // Cuts the name at its first NUL byte, while nameLength keeps the recorded length. A record
  // holding "a.txt", a NUL and "zz" gives a name of 5 bytes and a nameLength of 8, so the name
  // check can see both.
  name.resize(std::strlen(name.c_str()));
  return EntryHeader{.name = name,
                     .nameLength = info.size_filename,
                     .versionMadeBy = static_cast<uint32_t>(info.version),
                     .externalAttributes = static_cast<uint32_t>(info.external_fa),
                     .flags = static_cast<uint32_t>(info.flag),
                     .method = static_cast<uint32_t>(info.compression_method),
                     .compressedSize = info.compressed_size,
                     .uncompressedSize = info.uncompressed_size,
                     .crc = static_cast<uint32_t>(info.crc),
                     .dosDate = static_cast<uint32_t>(info.dosDate)};
}

// Judges an entry by its directory record alone, without reading its data; nullopt means accepted.
// The name and type come first, so they decide the error when several reasons apply.
std::optional<core::Error> checkEntry(const EntryHeader& entry, const UnzipLimits& limits) {
  auto refuse = [&](ErrorCode code, std::string why) {
    return core::Error{"archive", static_cast<int64_t>(code), "entry \"" + entry.name + "\": " + why};
  };
  if (auto why = unsafeNameReason(entry.name, entry.nameLength)) return refuse(ErrorCode::UnsafeEntry, *why);
  if (auto why = unsafeTypeReason(entry)) return refuse(ErrorCode::UnsafeEntry, *why);
  if (entry.method == kMethodAES) return refuse(ErrorCode::UnsupportedEntry, "AES encryption is not supported");
  if (entry.method != kMethodStored && entry.method != kMethodDeflated)
    return refuse(ErrorCode::UnsupportedEntry, "compression method " + std::to_string(entry.method));
  // Entries up to the floor are exempt from the ratio. A compressed size of 0 counts as 1; with a
  // maxRatio of 100, 2000 compressed bytes may declare up to 200000 unpacked ones.
  if (entry.uncompressedSize > limits.ratioFloorBytes &&
      double(entry.uncompressedSize) > limits.maxRatio * double(std::max<uint64_t>(entry.compressedSize, 1)))
    return refuse(ErrorCode::TooLarge, "compression ratio over the limit");
  return std::nullopt;
}

// An entry and where its central directory record lies, so any handle on the archive can go to it.
struct Entry {
  EntryHeader header;
  unz64_file_pos position{};
};

// Reads and checks the whole central directory before anything is written.
std::expected<std::vector<Entry>, core::Error> readEntries(unzFile zip, const UnzipLimits& limits) {
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) return fail(ErrorCode::CannotOpen, "no central directory");
  if (global.number_entry > limits.maxEntries)
    return fail(ErrorCode::TooLarge, std::to_string(global.number_entry) + " entries is over the limit");
  std::vector<Entry> entries;
  uint64_t total = 0;
  for (int status = unzGoToFirstFile(zip); status != UNZ_END_OF_LIST_OF_FILE; status = unzGoToNextFile(zip)) {
    if (status != UNZ_OK) return fail(ErrorCode::CannotOpen, "damaged central directory");
    auto entry = readHeader(zip);
    if (!entry) return std::unexpected(entry.error());
    if (auto refused = checkEntry(*entry, limits)) return std::unexpected(*refused);
    // These are declared sizes; EntryDecoder later stops an entry that yields more than it
    // declared.
    total += entry->uncompressedSize;
    if (total > limits.maxTotalBytes) return fail(ErrorCode::TooLarge, "unpacked size over the limit");
    unz64_file_pos position{};
    if (unzGetFilePos64(zip, &position) != UNZ_OK) return fail(ErrorCode::CannotOpen, "damaged central directory");
    entries.push_back(Entry{std::move(*entry), position});
  }
  return entries;
}

// Creates each part of relative in turn below root: "a//b/./c" makes a, a/b and a/b/c, and an
// empty path makes nothing. The part ".." gets no special treatment, so names must have passed
// checkEntry.
std::optional<core::Error> makeFolders(const std::string& root, std::string_view relative) {
  std::string path = root;
  size_t start = 0;
  while (start < relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    std::string_view part = relative.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    path += "/" + std::string(part);
    // EEXIST is normal: entries share parents, and two workers may create the same one at the same
    // moment.
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
      return core::Error{"archive", int64_t(ErrorCode::WriteFailed), path + ": " + std::strerror(errno)};
    struct stat st {};
    // lstat does not follow links, so an existing link or plain file of this name is refused
    // instead of being used as a folder.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return core::Error{"archive", int64_t(ErrorCode::UnsafeEntry), path + " is not a folder"};
  }
  return std::nullopt;
}

std::optional<core::Error> writeAll(int fd, const uint8_t* bytes, size_t size, const std::string& path) {
  // write may take fewer bytes than asked, so the loop goes on with the rest, and a call
  // interrupted by a signal is repeated with the same bytes.
  while (size > 0) {
    ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      std::string why = errno == ENOSPC ? "no space left on the device" : std::strerror(errno);
      return core::Error{"archive", int64_t(ErrorCode::WriteFailed), path + ": " + why};
    }
    bytes += written;
    size -= size_t(written);
  }
  return std::nullopt;
}

// One code serves both causes, since a wrong password can produce the same garbage as damaged
// data.
std::optional<core::Error> damaged(const EntryHeader& entry, std::string why) {
  return core::Error{"archive", int64_t(ErrorCode::DamagedOrPassword), "entry \"" + entry.name + "\": " + why};
}

// Turns the raw bytes of one entry (encryption header, encrypted and compressed data) into its
// plain bytes, checking the password, the declared size and the CRC.
class EntryDecoder {
public:
  // Keeps a reference to entry, which must therefore outlive the decoder.
  EntryDecoder(const EntryHeader& entry, const std::string& password) : entry_(entry) {
    if (entry.flags & kEncryptedFlag) {
      cipher_.emplace(password);
      headerMissing_ = PkwareCipher::kHeaderSize;
    }
    if (entry.method == kMethodDeflated) {
      // Negative window bits select raw deflate, as zip entries carry no zlib header or trailer. A
      // failed start is remembered here and reported by feed.
      inflating_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
      output_ = std::make_unique_for_overwrite<uint8_t[]>(kChunk);
    }
  }
  ~EntryDecoder() {
    if (inflating_) inflateEnd(&stream_);
  }

  // Hands plain bytes to sink; an error stops the entry.
  template <class Sink>
  std::optional<core::Error> feed(uint8_t* bytes, size_t size, Sink&& sink) {
    // Blocks must arrive in archive order, because the cipher, the inflate state, the total and
    // the CRC carry over from one call to the next. Decryption happens in place and changes the
    // caller's buffer.
    if (auto error = takeHeader(bytes, size)) return error;
    if (size == 0) return std::nullopt;
    if (cipher_) cipher_->decrypt(bytes, size);
    if (entry_.method == kMethodStored) return emit(bytes, size, sink);
    if (!inflating_) return damaged(entry_, "cannot start decompressing");
    stream_.next_in = bytes;
    stream_.avail_in = static_cast<uInt>(size);
    // One raw block can inflate to many output blocks; each is passed on before the next
    // overwrites it.
    while (stream_.avail_in > 0 && !ended_) {
      stream_.next_out = output_.get();
      stream_.avail_out = static_cast<uInt>(kChunk);
      int status = inflate(&stream_, Z_NO_FLUSH);
      if (status == Z_STREAM_END)
        ended_ = true;
      else if (status == Z_BUF_ERROR)
        break;
      else if (status != Z_OK)
        return damaged(entry_, cipher_ ? "wrong password or damaged data" : "damaged data");
      if (auto error = emit(output_.get(), kChunk - stream_.avail_out, sink)) return error;
    }
    return std::nullopt;
  }

  // Call it once the raw data has run out. emit catches only an excess, so a shortfall shows up
  // here, as does an encrypted entry too short to hold its header.
  std::optional<core::Error> finish() const {
    if (headerMissing_ > 0 || (entry_.method == kMethodDeflated && !ended_) || total_ != entry_.uncompressedSize)
      return damaged(entry_, "truncated data");
    if (crc_ != entry_.crc) return damaged(entry_, cipher_ ? "wrong password or damaged data (CRC)" : "CRC mismatch");
    return std::nullopt;
  }

private:
  // Gathers the 12 header bytes over as many blocks as it takes and moves bytes and size past
  // them. If the first block holds 5 bytes, 7 stay missing and the next copy starts at offset 12 -
  // 7 = 5.
  std::optional<core::Error> takeHeader(uint8_t*& bytes, size_t& size) {
    if (headerMissing_ == 0) return std::nullopt;
    size_t take = std::min(headerMissing_, size);
    std::copy_n(bytes, take, header_.begin() + (PkwareCipher::kHeaderSize - headerMissing_));
    headerMissing_ -= take;
    bytes += take;
    size -= take;
    if (headerMissing_ > 0) return std::nullopt;
    // This also advances the cipher's keys, so it must happen exactly once and before any entry
    // data is decrypted.
    cipher_->decrypt(header_.data(), header_.size());
    // The last header byte repeats a known value: the CRC's high byte, or the DOS time's high byte
    // when a data descriptor follows the data. A crc of 0xAB123456 gives 0xAB; a dosDate of
    // 0x5A2B7C10 gives 0x7C. A wrong password still matches about once in 256 tries, so the later
    // checks also mention the password.
    uint8_t check = (entry_.flags & kDataDescriptorFlag) ? uint8_t(entry_.dosDate >> 8) : uint8_t(entry_.crc >> 24);
    if (header_.back() != check) return damaged(entry_, "wrong password");
    return std::nullopt;
  }

  template <class Sink>
  std::optional<core::Error> emit(const uint8_t* bytes, size_t size, Sink&& sink) {
    total_ += size;
    // Tested before the sink runs, so nothing beyond the declared size is written.
    if (total_ > entry_.uncompressedSize) return damaged(entry_, "more data than its header says");
    crc_ = crc32(crc_, bytes, static_cast<uInt>(size));
    return sink(bytes, size);
  }

  const EntryHeader& entry_;
  // Set only for encrypted entries; it also picks the wording of the error messages.
  std::optional<PkwareCipher> cipher_;
  std::array<uint8_t, PkwareCipher::kHeaderSize> header_{};
  size_t headerMissing_ = 0;
  z_stream stream_{};
  bool inflating_ = false;
  bool ended_ = false;
  std::unique_ptr<uint8_t[]> output_;
  uint64_t total_ = 0;
  uint32_t crc_ = 0;
};

// Reads the current entry raw and writes its plain bytes to a new file below staging.
std::optional<core::Error> extractFile(unzFile zip, const EntryHeader& entry, const std::string& staging,
                                       const std::string& password, uint8_t* buffer) {
  // Parents are made here because an archive may list a file before its folder, or not list the
  // folder at all.
  size_t slash = entry.name.rfind('/');
  if (slash != std::string::npos)
    if (auto error = makeFolders(staging, std::string_view(entry.name).substr(0, slash))) return error;
  if ((entry.flags & kEncryptedFlag) && password.empty()) return damaged(entry, "a password is needed");
  int method = 0;
  int level = 0;
  // The final 1 asks for raw data, still encrypted and compressed, which EntryDecoder then undoes.
  if (unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK) return damaged(entry, "cannot be opened");
  std::string path = staging + "/" + entry.name;
  // O_EXCL makes a second entry of the same name fail instead of overwriting the first.
  FdCloser file{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
  if (file.fd < 0) {
    unzCloseCurrentFile(zip);
    return core::Error{"archive", int64_t(ErrorCode::WriteFailed), path + ": " + std::strerror(errno)};
  }
  EntryDecoder decoder(entry, password);
  auto write = [&](const uint8_t* bytes, size_t size) { return writeAll(file.fd, bytes, size, path); };
  std::optional<core::Error> error;
  for (;;) {
    int read = unzReadCurrentFile(zip, buffer, unsigned(kChunk));
    if (read < 0) {
      error = damaged(entry, "truncated data");
      break;
    }
    if (read == 0) {
      error = decoder.finish();
      break;
    }
    if ((error = decoder.feed(buffer, size_t(read), write))) break;
  }
  // Each way out of the loop passes here, which frees the handle for the worker's next entry.
  unzCloseCurrentFile(zip);
  return error;
}

// Entries are independent (each has its own cipher state and deflate stream), so several are
// unpacked at once, each worker with its own handle on the archive; the first failing entry in
// archive order is the one reported. A progress callback keeps to one worker, the caller, so it
// sees the entries in order.
std::optional<core::Error> extractEntries(const std::string& archivePath, unzFile zip,
                                          const std::vector<Entry>& entries, const std::string& staging,
                                          const std::string& password, const UnzipProgress& progress) {
  size_t files = size_t(
      std::ranges::count_if(entries, [](const Entry& entry) { return entryKind(entry.header) == EntryKind::File; }));
  // At most one worker per file and per core, and never over 8: with 20 cores, 3 files give 3
  // workers and 100 files give 8. The lower bound of 1 covers an archive of folders only and a
  // core count reported as 0.
  size_t workers =
      progress ? 1 : std::clamp<size_t>(std::min<size_t>(std::thread::hardware_concurrency(), files), 1, kMaxWorkers);
  // One slot per entry, sized up front, so workers write to different elements without a lock.
  std::vector<std::optional<core::Error>> errors(entries.size());
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&](unzFile handle) {
    auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kChunk);
    // Indexes are claimed in rising order, and a claimed entry is carried through even if failed
    // is set meanwhile. All entries before a failing one have thus been tried, and the lowest
    // filled slot is the first failure in the archive.
    for (size_t index; !failed && (index = next++) < entries.size();) {
      const Entry& entry = entries[index];
      unz64_file_pos position = entry.position;
      std::optional<core::Error> error;
      if (unzGoToFilePos64(handle, &position) != UNZ_OK)
        error = core::Error{"archive", int64_t(ErrorCode::CannotOpen), "damaged archive"};
      else if (entryKind(entry.header) == EntryKind::Folder)
        error = makeFolders(staging, entry.header.name);
      else
        error = extractFile(handle, entry.header, staging, password, buffer.get());
      if (error) {
        errors[index] = std::move(error);
        failed = true;
      } else if (progress) {
        progress(index + 1, entries.size());
      }
    }
  };
  {
    // The end of this block joins the helpers, which must happen before errors is read below.
    std::vector<std::jthread> helpers;
    for (size_t i = 1; i < workers; ++i)
      helpers.emplace_back([&] {
        // One that cannot open the archive leaves its share to the caller's worker.
        Archive own(unzOpen64(archivePath.c_str()));
        if (own) work(own.get());
      });
    // The caller is a worker too, on the handle already open, so the helpers are counted from 1.
    work(zip);
  }
  for (auto& error : errors)
    if (error) return error;
  return std::nullopt;
}

// Moves the staged tree into place: a missing top-level item in one rename, an existing
// folder merged below it. Existing files are replaced only with overwrite on; an existing
// link is never followed.
std::optional<core::Error> moveIntoPlace(const fs::path& from, const fs::path& to, bool overwrite) {
  std::error_code ec;
  for (const auto& child : fs::directory_iterator(from, ec)) {
    fs::path target = to / child.path().filename();
    struct stat targetStat {};
    // lstat looks at the link itself, so a link to a folder is not taken for a folder to merge
    // into.
    bool exists = ::lstat(target.c_str(), &targetStat) == 0;
    bool sourceIsFolder = child.is_directory(ec) && !child.is_symlink(ec);
    if (exists && sourceIsFolder && S_ISDIR(targetStat.st_mode)) {
      if (auto error = moveIntoPlace(child.path(), target, overwrite)) return error;
      continue;
    }
    // Without overwrite the existing item stays, and a file does not replace a folder even with
    // overwrite on. What is skipped remains in staging and goes away with it.
    if (exists && (!overwrite || S_ISDIR(targetStat.st_mode))) continue;
    if (::rename(child.path().c_str(), target.c_str()) != 0)
      return core::Error{"archive", int64_t(ErrorCode::WriteFailed), target.string() + ": " + std::strerror(errno)};
  }
  if (ec) return core::Error{"archive", int64_t(ErrorCode::WriteFailed), from.string() + ": " + ec.message()};
  return std::nullopt;
}

// Staging lies inside the destination so that the later renames can stay on one file system.
// mkdtemp fills in the six X's in place, which turns pattern into the real path.
std::expected<std::string, core::Error> makeStaging(const std::string& destination) {
  std::error_code ec;
  fs::create_directories(destination, ec);
  if (ec) return fail(ErrorCode::WriteFailed, destination + ": " + ec.message());
  std::string pattern = destination + "/.unzip-XXXXXX";
  if (!::mkdtemp(pattern.data())) return fail(ErrorCode::WriteFailed, destination + ": " + std::strerror(errno));
  return pattern;
}

}  // namespace

std::expected<void, core::Error> unpack(const std::string& archivePath, const std::string& destination, bool overwrite,
                                        const std::string& password, const UnzipProgress& progress,
                                        const UnzipLimits& limits) {
  Archive zip(unzOpen64(archivePath.c_str()));
  if (!zip) return fail(ErrorCode::CannotOpen, archivePath + ": not a readable zip archive");
  // Comes before makeStaging, so a refused archive does not even create the destination folder.
  auto entries = readEntries(zip.get(), limits);
  if (!entries) return std::unexpected(entries.error());
  auto stagingPath = makeStaging(destination);
  if (!stagingPath) return std::unexpected(stagingPath.error());
  StagingFolder staging{*stagingPath};
  // Nothing moves until all entries are extracted and checked, so a failure here leaves the
  // destination's existing files as they were.
  if (auto error = extractEntries(archivePath, zip.get(), *entries, staging.path, password, progress))
    return std::unexpected(*error);
  if (auto error = moveIntoPlace(staging.path, destination, overwrite)) return std::unexpected(*error);
  return {};
}

// Runs unpack on the calling thread and calls completion before returning. With an empty
// completion the result is dropped, error included.
void unzip(const std::string& archivePath, const std::string& destination, bool overwrite, const std::string& password,
           const UnzipProgress& progress, const UnzipCompletion& completion) {
  auto result = unpack(archivePath, destination, overwrite, password, progress);
  if (!completion) return;
  if (result)
    completion(archivePath, true, std::nullopt);
  else
    completion(archivePath, false, result.error());
}

std::string archivePassword() { return core::Settings::shared().string(core::setting::kArchivePassword); }

}  // namespace archive
