/*
 * Builds the pieces that photo library tests stand on: JPEGs with a chosen orientation tag,
 * imported assets, and a fixture that gives each test its own library. The JPEG helper splices an
 * Exif segment into a picture cached by fixture(). SetUp switches the clock to virtual time and
 * moves the home folder before it opens the library, then makes that library the shared one;
 * TearDown lets pending work finish before it resets that process-wide state.
 */
#include "testsupport/photo_library.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/photos/authorization.h"
#include "testsupport/media_fixtures.h"

namespace testsupport {

namespace fs = std::filesystem;

std::string jpegWithOrientation(const std::string& name, int width, int height, int exif) {
  std::string plain = fixture(
      name + "-plain.jpg",
      {"-f", "lavfi", "-i", "testsrc2=s=" + std::to_string(width) + "x" + std::to_string(height), "-frames:v", "1"});
  if (plain.empty()) return {};
  // Cuts the four characters of ".jpg", so "a-plain.jpg" with exif 6 becomes "a-plain-exif6.jpg"
  // beside the cached plain picture.
  std::string out = plain.substr(0, plain.size() - 4) + "-exif" + std::to_string(exif) + ".jpg";
  if (fs::exists(out)) return out;
  std::ifstream in(plain, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Also keeps the size - 2 below from wrapping round on an empty read.
  if (bytes.size() < 4) return {};
  // APP1 "Exif": a big-endian TIFF header and one IFD entry, Orientation (0x0112) as a SHORT.
  const unsigned char app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0,    0,
                                'M',  'M',  0x00, 0x2A, 0,   0,   0,   8,   0x00, 0x01,
                                0x01, 0x12, 0x00, 0x03, 0,   0,   0,   1,   0x00, static_cast<unsigned char>(exif),
                                0,    0,    0,    0,    0,   0};
  // Written under a private name and renamed, so parallel processes never read half a file.
  std::string part = out + ".part-" + std::to_string(::getpid());
  {
    // The inner scope closes and flushes the stream before the rename. The segment goes straight
    // after the two SOI bytes; its length field 0x22 = 34 counts all of app1 but the FF E1 marker.
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), 2);  // SOI
    file.write(reinterpret_cast<const char*>(app1), sizeof app1);
    file.write(bytes.data() + 2, static_cast<std::streamsize>(bytes.size() - 2));
  }
  std::error_code ec;
  fs::rename(part, out, ec);
  return ec ? std::string() : out;
}

photos::AssetPtr importFile(photos::PhotoLibrary& library, const std::string& path, double creationSeconds) {
  photos::ObjectPlaceholder placeholder;
  auto done = library.performChangesAndWait([&](photos::ChangeRequest& r) {
    auto& creation = r.creationRequestForAssetFromVideo(path);
    if (creationSeconds > 0) creation.creationDate = core::Date{creationSeconds};
    // The asset can be looked up only after the change is done, so the placeholder carries its
    // identifier out of the block.
    placeholder = creation.placeholderForCreatedAsset();
  });
  if (!done) {
    ADD_FAILURE() << "import of " << path << " failed: " << done.error().describe();
    return nullptr;
  }
  return library.assetWithLocalIdentifier(placeholder.localIdentifier);
}

void PhotoLibraryFixture::SetUp() {
  core::Clock::useVirtual();
  core::Paths::setHome(dir.file("home"));
  photos::Authorization::resetForTesting();
  auto opened = photos::PhotoLibrary::open(dir.file("library"));
  ASSERT_TRUE(opened) << opened.error().describe();
  library = *opened;
  photos::PhotoLibrary::setSharedForTesting(library);
}

void PhotoLibraryFixture::TearDown() {
  // gtest calls TearDown even after a failed ASSERT in SetUp, so the library may be null here.
  if (library) library->waitForObservers();
  core::Clock::current().runUntilIdle();
  photos::PhotoLibrary::resetForTesting();
  photos::Authorization::resetForTesting();
}

std::string PhotoLibraryFixture::copyAs(const std::string& path, const std::string& name) {
  std::string to = dir.file(name);
  std::error_code ec;
  fs::copy_file(path, to, fs::copy_options::overwrite_existing, ec);
  return ec ? std::string() : to;
}

}  // namespace testsupport
