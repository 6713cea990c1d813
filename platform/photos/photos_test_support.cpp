/*
 * Makes the media files and the library that photo tests run on. copyAs and jpegWithOrientation
 * write into the fixture folder and return an empty string on failure. LibraryFixture gives each
 * test its own numbered home and library folder and installs that library as the shared one; its
 * tear-down settles pending work before taking the library away.
 */
#include "platform/photos/photos_test_support.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/photos/authorization.h"

namespace photos::testing_support {

namespace fs = std::filesystem;
using media::testing_support::fixtureDir;
using media::testing_support::runTool;

std::string clip(const std::string& name, const media::testing_support::ClipOptions& options) {
  return media::testing_support::indexClip(name, options);
}

// Replaces a file of that name left by an earlier call. A copy error gives an empty string instead
// of an exception.
std::string copyAs(const std::string& path, const std::string& name) {
  std::string to = fixtureDir() + "/" + name;
  std::error_code ec;
  fs::copy_file(path, to, fs::copy_options::overwrite_existing, ec);
  return ec ? std::string() : to;
}

// The pixels stay width x height and only the tag asks for a turn: 64 x 48 with exif 6 is shown as
// 48 x 64.
std::string jpegWithOrientation(const std::string& name, int width, int height, int exif) {
  std::string plain = fixtureDir() + "/" + name + ".plain.jpg";
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (!runTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=" + size, "-frames:v", "1", plain}))
    return {};
  std::ifstream in(plain, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() < 4) return {};
  // APP1 "Exif": a big-endian TIFF header and one IFD entry, Orientation (0x0112) as a SHORT.
  const unsigned char app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0,    0,
                                'M',  'M',  0x00, 0x2A, 0,   0,   0,   8,   0x00, 0x01,
                                0x01, 0x12, 0x00, 0x03, 0,   0,   0,   1,   0x00, static_cast<unsigned char>(exif),
                                0,    0,    0,    0,    0,   0};
  std::string out = fixtureDir() + "/" + name + ".jpg";
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  // The Exif segment goes right after the two-byte start marker, which must stay first; the rest
  // of the picture follows unchanged.
  file.write(bytes.data(), 2);  // SOI
  file.write(reinterpret_cast<const char*>(app1), sizeof app1);
  file.write(bytes.data() + 2, static_cast<std::streamsize>(bytes.size() - 2));
  return out;
}

AssetPtr importFile(PhotoLibrary& library, const std::string& path, double creationSeconds) {
  ObjectPlaceholder placeholder;
  auto done = library.performChangesAndWait([&](ChangeRequest& r) {
    auto& creation = r.creationRequestForAssetFromVideo(path);
    // Zero, the default, leaves the date to the import.
    if (creationSeconds > 0) creation.creationDate = core::Date{creationSeconds};
    placeholder = creation.placeholderForCreatedAsset();
  });
  if (!done) {
    // Records a failure without ending the test, so callers still have to check for null.
    ADD_FAILURE() << "import of " << path << " failed: " << done.error().describe();
    return nullptr;
  }
  return library.assetWithLocalIdentifier(placeholder.localIdentifier);
}

void LibraryFixture::SetUp() {
  static std::atomic<int> counter{0};
  int n = counter++;
  core::Clock::useVirtual();
  core::Paths::setHome(fixtureDir() + "/home-" + std::to_string(n));
  Authorization::resetForTesting();
  auto opened = PhotoLibrary::open(fixtureDir() + "/library-" + std::to_string(n));
  // On failure SetUp returns here with library still null, which is why TearDown checks it.
  ASSERT_TRUE(opened) << opened.error().describe();
  library = *opened;
  PhotoLibrary::setSharedForTesting(library);
}

void LibraryFixture::TearDown() {
  // Observers finish first, then the virtual clock's queued work, while the shared library is
  // still in place.
  if (library) library->waitForObservers();
  core::Clock::current().runUntilIdle();
  PhotoLibrary::resetForTesting();
  Authorization::resetForTesting();
}

}  // namespace photos::testing_support
