/*
 * Builds small archives in a temporary directory, unpacks them and compares the resulting tree
 * with what went in. Good archives come from ZipWriter and from the command-line zip tool; bad
 * ones get an odd entry added or have bytes changed after the writer has closed. tree() turns a
 * folder into a map, so one comparison covers names, contents and leftovers. The zip and unzip
 * tools must be installed for the tests that run them.
 */
#include "platform/archive/unzipper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/archive/zip_writer.h"
#include "platform/core/file_io.h"
#include "testsupport/run.h"
#include "testsupport/temp_dir.h"

namespace archive {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "Pw4Effects9";

// Every file below root, by relative path, with its bytes.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  // A missing root gives the same empty map as an empty folder.
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string relative = fs::relative(entry.path(), root).generic_string();
    // A folder is recorded with a marker in place of bytes, so a folder that was not created shows
    // up as a difference.
    files[relative] = entry.is_regular_file() ? *core::readFile(entry.path().string()) : "<folder>";
  }
  return files;
}

// Keys have no trailing slash, because tree() produces them that way. The frame is 5008 bytes and
// shrinks a lot, but it lies under the default ratio floor of 1 MiB, so the ratio cap does not
// apply to it.
const std::map<std::string, std::string> kEffect = {
    {"glow", "<folder>"},
    {"glow/a", "<folder>"},
    {"glow/a/frame0.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(5000, 'x')},
    {"glow/readme.txt", "frames of the glow effect"},
};

// Adds four entries, folders before their contents. A failed ASSERT returns from this helper
// alone, so the caller goes on.
void writeEffect(ZipWriter& zip, const std::string& password) {
  ZipEntryOptions options{.password = password};
  ASSERT_TRUE(zip.addFolder("glow/"));
  ASSERT_TRUE(zip.addFolder("glow/a/"));
  ASSERT_TRUE(zip.addFile("glow/a/frame0.png", kEffect.at("glow/a/frame0.png"), options));
  ASSERT_TRUE(zip.addFile("glow/readme.txt", kEffect.at("glow/readme.txt"), options));
}

// Uses EXPECT because a gtest ASSERT needs a function that returns void. The archive is closed
// before its path is handed out, since the central directory is written on closing.
std::string effectArchive(const testsupport::TempDir& dir, const std::string& password = kPassword) {
  std::string path = dir.file("effect.zip");
  auto zip = ZipWriter::create(path);
  EXPECT_TRUE(zip);
  writeEffect(*zip, password);
  EXPECT_TRUE(zip->close());
  return path;
}

TEST(Unzip, OurArchiveUnpacksExactlyAndTheCommandLineAgrees) {
  testsupport::TempDir dir;
  std::string archive = effectArchive(dir);
  std::vector<uint64_t> progress;
  ASSERT_TRUE(
      unpack(archive, dir.file("ours"), false, kPassword, [&](uint64_t done, uint64_t) { progress.push_back(done); }));
  EXPECT_EQ(tree(dir.file("ours")), kEffect);
  // Folders count as entries too, so the two folders and two files give 1 to 4.
  EXPECT_EQ(progress, (std::vector<uint64_t>{1, 2, 3, 4}));
  // A separate program reads the same archive, which shows that the encryption and framing follow
  // the zip format and do not merely suit our own reader.
  ASSERT_EQ(testsupport::run({"unzip", "-q", "-P", kPassword, "-d", dir.file("cli"), archive}), 0);
  EXPECT_EQ(tree(dir.file("cli")), kEffect);
}

TEST(Unzip, CommandLineEncryptedArchiveUnpacks) {
  testsupport::TempDir dir;
  fs::create_directories(dir.path() / "src/glow/a");
  for (const auto& [name, bytes] : kEffect)
    if (bytes != "<folder>") ASSERT_TRUE(core::writeFileAtomically(dir.file("src/" + name), bytes));
  // The tool stores names as they are given, so it runs inside src to get names that start with
  // "glow/". The working directory belongs to the whole process and is restored before the
  // assertion can leave the test.
  fs::path previous = fs::current_path();
  fs::current_path(dir.path() / "src");
  int status = testsupport::run({"zip", "-q", "-r", "-P", kPassword, dir.file("cli.zip"), "glow"});
  fs::current_path(previous);
  ASSERT_EQ(status, 0);

  bool called = false;
  unzip(dir.file("cli.zip"), dir.file("out"), false, kPassword, {},
        [&](const std::string& path, bool ok, const std::optional<core::Error>& error) {
          called = true;
          EXPECT_EQ(path, dir.file("cli.zip"));
          EXPECT_TRUE(ok) << (error ? error->describe() : "");
        });
  // The completion has run by the time unzip() returns, so the flag can be read without waiting.
  EXPECT_TRUE(called);
  EXPECT_EQ(tree(dir.file("out")), kEffect);
}

// Sets the compression method of every entry to `method`, in the local and central headers.
void patchMethod(const std::string& path, uint16_t method) {
  std::string bytes = *core::readFile(path);
  // Writes the method as two bytes, low byte first: 99 becomes 0x63, 0x00. The offset counts from
  // the start of the signature.
  auto patchAfter = [&](std::string_view signature, size_t offset) {
    for (size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
      bytes[at + offset] = char(method & 0xff);
      bytes[at + offset + 1] = char(method >> 8);
    }
  };
  // The local header holds the method at offset 8; the central one has an additional two-byte
  // field before it, hence 10. Both are changed so that they agree.
  patchAfter(std::string_view("PK\x03\x04", 4), 8);
  patchAfter(std::string_view("PK\x01\x02", 4), 10);
  ASSERT_TRUE(core::writeFileAtomically(path, bytes));
}

// One way to spoil an archive. `add` runs while the writer is open and `damage` on the closed
// file; either may be empty. `password` is the one given to unpack(), not the one used for
// writing.
struct BadArchive {
  const char* label;
  std::function<void(ZipWriter&)> add;  // entries after one good file
  std::function<void(const std::string& path)> damage;
  std::string password = kPassword;
  ErrorCode expected;
};

TEST(Unzip, HostileOrDamagedArchivesLeaveNothingBehind) {
  // 16 MiB of zeros deflate to roughly a thousandth, well over the ratio cap of 200, and the size
  // is above the 1 MiB floor where the cap starts to apply.
  const std::string zeros(16 << 20, '\0');
  // Mode 020644 in the device case marks a character device. Halving the file in the truncated
  // case cuts off the central directory, which stands at the end of a zip.
  const BadArchive cases[] = {
      {"parent",
       [](ZipWriter& z) { ASSERT_TRUE(z.addFile("glow/../../x", "evil")); },
       {},
       kPassword,
       ErrorCode::UnsafeEntry},
      {"absolute",
       [](ZipWriter& z) { ASSERT_TRUE(z.addFile("/tmp/x", "evil")); },
       {},
       kPassword,
       ErrorCode::UnsafeEntry},
      {"symlink",
       [](ZipWriter& z) { ASSERT_TRUE(z.addSymlink("glow/link", "/etc")); },
       {},
       kPassword,
       ErrorCode::UnsafeEntry},
      {"backslash",
       [](ZipWriter& z) { ASSERT_TRUE(z.addFile("glow\\..\\x", "evil")); },
       {},
       kPassword,
       ErrorCode::UnsafeEntry},
      {"drive", [](ZipWriter& z) { ASSERT_TRUE(z.addFile("C:/x", "evil")); }, {}, kPassword, ErrorCode::UnsafeEntry},
      {"device",
       [](ZipWriter& z) { ASSERT_TRUE(z.addFile("glow/dev", "", {.unixMode = 020644})); },
       {},
       kPassword,
       ErrorCode::UnsafeEntry},
      {"bomb",
       [&](ZipWriter& z) { ASSERT_TRUE(z.addFile("glow/zeros", zeros, {.level = 9})); },
       {},
       kPassword,
       ErrorCode::TooLarge},
      {"wrong password", {}, {}, "Wrong000000", ErrorCode::DamagedOrPassword},
      {"no password", {}, {}, "", ErrorCode::DamagedOrPassword},
      {"aes", {}, [](const std::string& p) { patchMethod(p, 99); }, kPassword, ErrorCode::UnsupportedEntry},
      {"truncated",
       {},
       [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); },
       kPassword,
       ErrorCode::CannotOpen},
      {"crc", [](ZipWriter& z) { ASSERT_TRUE(z.addFile("glow/z.txt", "zzzzzzzzzzzz", {.deflate = false})); },
       [](const std::string& p) {
         std::string bytes = *core::readFile(p);
         // The entry is stored in the clear, so its text can be found in the file. Changing one
         // byte keeps every offset valid and breaks only the match with the recorded CRC.
         bytes[bytes.find("zzzzzzzzzzzz")] = 'y';
         ASSERT_TRUE(core::writeFileAtomically(p, bytes));
       },
       kPassword, ErrorCode::DamagedOrPassword},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testsupport::TempDir dir;
    std::string path = dir.file("bad.zip");
    {
      auto zip = ZipWriter::create(path);
      ASSERT_TRUE(zip);
      // Nothing is encrypted in the crc case, so the changed byte is the sole cause of its error.
      writeEffect(*zip, c.label == std::string("crc") ? "" : kPassword);
      if (c.add) c.add(*zip);
      ASSERT_TRUE(zip->close());
    }
    if (c.damage) c.damage(path);
    // The folder must exist beforehand, because fs::is_empty() throws on a missing path.
    fs::create_directories(dir.path() / "dest");
    auto result = unpack(path, dir.file("dest"), true, c.password);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().domain, "archive");
    EXPECT_EQ(result.error().code, int64_t(c.expected)) << result.error().message;
    EXPECT_TRUE(fs::is_empty(dir.path() / "dest"));
    // This is where "glow/../../x" would land from dest: one step up leaves glow, the next leaves
    // dest.
    EXPECT_FALSE(fs::exists(dir.path() / "x"));
  }
}

// Entries are unpacked by several workers at once: every file must come out whole, and a damaged
// archive must report its first damaged entry in archive order, whichever worker met it.
TEST(Unzip, ManyEntriesUnpackWholeAndTheFirstDamagedOneIsReported) {
  testsupport::TempDir dir;
  // The archive gets no folder entries, so unpack() has to create "fx" and its four subfolders
  // from the file names.
  std::map<std::string, std::string> expected{{"fx", "<folder>"}};
  std::string path = dir.file("many.zip");
  {
    auto zip = ZipWriter::create(path);
    ASSERT_TRUE(zip);
    uint32_t seed = 7;
    for (int i = 0; i < 40; ++i) {
      std::string name = "fx/" + std::to_string(i % 4) + "/frame" + std::to_string(i) + ".bin";
      std::string bytes;
      // A fixed seed makes the bytes the same on every run. Sizes grow from 20000 to 58883 bytes
      // before the marker is added.
      for (int b = 0; b < 20000 + i * 997; ++b) bytes += char((seed = seed * 1103515245u + 12345u) >> 24);
      // Odd entries are stored in the clear with a marker that can be damaged below.
      if (i % 2) bytes = "<" + std::to_string(i) + ">" + bytes;
      ASSERT_TRUE(zip->addFile(name, bytes,
                               i % 2 ? ZipEntryOptions{.deflate = false} : ZipEntryOptions{.password = kPassword}));
      expected["fx/" + std::to_string(i % 4)] = "<folder>";
      expected[name] = bytes;
    }
    ASSERT_TRUE(zip->close());
  }
  ASSERT_TRUE(unpack(path, dir.file("whole"), false, kPassword));
  EXPECT_TRUE(tree(dir.file("whole")) == expected);  // (the bytes are too many to print)

  std::string bytes = *core::readFile(path);
  // Both markers turn into "<x1>", which breaks the CRC of frames 31 and 11. Frame 11 comes
  // earlier in the archive, so it is the one that must be named.
  for (const char* marker : {"<31>", "<11>"}) bytes[bytes.find(marker) + 1] = 'x';
  ASSERT_TRUE(core::writeFileAtomically(path, bytes));
  // Worker timing can differ between runs, so one pass would say little about the order of
  // reporting.
  for (int run = 0; run < 5; ++run) {
    fs::create_directories(dir.path() / "damaged");
    auto result = unpack(path, dir.file("damaged"), false, kPassword);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, int64_t(ErrorCode::DamagedOrPassword));
    EXPECT_NE(result.error().message.find("frame11.bin"), std::string::npos) << result.error().message;
    EXPECT_TRUE(fs::is_empty(dir.path() / "damaged"));
  }
}

TEST(Unzip, OverwriteSwitchDecidesWhetherExistingFilesAreKept) {
  testsupport::TempDir dir;
  std::string archive = effectArchive(dir);
  for (bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite);
    std::string dest = dir.file(overwrite ? "on" : "off");
    fs::create_directories(dest + "/glow");
    // This file collides with an archive entry, while frame0.png does not exist yet and must
    // arrive with either setting.
    ASSERT_TRUE(core::writeFileAtomically(dest + "/glow/readme.txt", "mine"));
    ASSERT_TRUE(unpack(archive, dest, overwrite, kPassword));
    auto files = tree(dest);
    EXPECT_EQ(files["glow/readme.txt"], overwrite ? kEffect.at("glow/readme.txt") : "mine");
    EXPECT_EQ(files["glow/a/frame0.png"], kEffect.at("glow/a/frame0.png"));
    EXPECT_EQ(files.size(), kEffect.size());  // no staging folder left behind
  }
}

TEST(Unzip, MissingArchiveFailsThroughTheCompletion) {
  testsupport::TempDir dir;
  int calls = 0;
  unzip(dir.file("none.zip"), dir.file("out"), false, kPassword, {},
        [&](const std::string&, bool ok, const std::optional<core::Error>& error) {
          // Counted before the assertions, since a failed ASSERT leaves the lambda early. The
          // count proves that a failure is reported once.
          ++calls;
          EXPECT_FALSE(ok);
          ASSERT_TRUE(error);
          EXPECT_EQ(error->code, int64_t(ErrorCode::CannotOpen));
        });
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace archive
