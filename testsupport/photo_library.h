#pragma once
// Photo libraries for tests of platform/photos and its users (the picker, the save flow).

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/photos/photo_library.h"
#include "testsupport/temp_dir.h"

namespace testsupport {

// A JPEG of width x height (test pattern) whose EXIF orientation tag is `exif` (1..8); cached
// like the other fixtures, so copy it before changing it.
std::string jpegWithOrientation(const std::string& name, int width, int height, int exif);

// Adds a file to the library and answers the new asset (null, and a test failure, when it fails).
photos::AssetPtr importFile(photos::PhotoLibrary& library, const std::string& path, double creationSeconds = 0);

// Keeps every change it is told of.
class RecordingChangeObserver : public photos::ChangeObserver {
public:
  void photoLibraryDidChange(const photos::ChangePtr& change) override {
    std::lock_guard lock(mutex);
    changes.push_back(change);
  }
  std::mutex mutex;
  std::vector<photos::ChangePtr> changes;
};

// A fresh library folder and home folder per test, on the virtual clock; the library is the
// shared one while the test runs.
class PhotoLibraryFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  photos::AssetPtr importFile(const std::string& path, double creationSeconds = 0) {
    return testsupport::importFile(*library, path, creationSeconds);
  }
  // A copy of a file in this test's folder under another name.
  std::string copyAs(const std::string& path, const std::string& name);

  TempDir dir{"photos"};
  std::shared_ptr<photos::PhotoLibrary> library;
};

}  // namespace testsupport
