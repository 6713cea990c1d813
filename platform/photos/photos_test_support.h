#pragma once
// Libraries and media files for tests of the photo library and its users.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/test_fixtures.h"
#include "platform/photos/photo_library.h"

namespace photos::testing_support {

// A movie made with the ffmpeg command line (see media::testing_support::ClipOptions).
std::string clip(const std::string& name, const media::testing_support::ClipOptions& options = {});
// A copy of a file under another name in the fixture folder.
std::string copyAs(const std::string& path, const std::string& name);
// A JPEG of width x height whose EXIF orientation tag is `exif` (1..8).
std::string jpegWithOrientation(const std::string& name, int width, int height, int exif);

// Adds a file to the library and answers the new asset (null on failure).
AssetPtr importFile(PhotoLibrary& library, const std::string& path, double creationSeconds = 0);

// Keeps every change it is told of.
class RecordingObserver : public ChangeObserver {
public:
  void photoLibraryDidChange(const ChangePtr& change) override {
    std::lock_guard lock(mutex);
    changes.push_back(change);
  }
  std::mutex mutex;
  std::vector<ChangePtr> changes;
};

// A fresh library folder and home folder per test, on the virtual clock.
class LibraryFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  AssetPtr importFile(const std::string& path, double creationSeconds = 0) {
    return testing_support::importFile(*library, path, creationSeconds);
  }
  std::shared_ptr<PhotoLibrary> library;
};

}  // namespace photos::testing_support
