#pragma once

#include <cstdint>
#include <optional>

namespace sonvelle {

// What the picker report asks of the photo library.
class PickerPhotoLibrary {
public:
  virtual ~PickerPhotoLibrary() = default;
  static constexpr int kAuthorized = 3;
  virtual int authorizationStatus() = 0;
  // Assets of a media type (1 image, 2 video).
  virtual int64_t assetCount(int mediaType) = 0;
  // Asset collections of a type (1 album, 2 smart album), of one subtype or of any.
  virtual int64_t collectionCount(int collectionType, std::optional<int> subtype) = 0;
};

// The folder-backed photo library (photos::PhotoLibrary::shared(); nothing when it cannot be
// opened). A limited grant reads 4, so the report is not sent.
class PhotosPickerLibrary : public PickerPhotoLibrary {
public:
  int authorizationStatus() override;
  int64_t assetCount(int mediaType) override;
  int64_t collectionCount(int collectionType, std::optional<int> subtype) override;
};

// Tests.
class FakePickerPhotoLibrary : public PickerPhotoLibrary {
public:
  int authorizationStatus() override { return status; }
  int64_t assetCount(int mediaType) override { return mediaType == 1 ? images : mediaType == 2 ? videos : 0; }
  int64_t collectionCount(int collectionType, std::optional<int> subtype) override {
    if (collectionType == 1 && !subtype) return albums;
    if (collectionType == 2 && subtype == 2) return smartAlbums;
    return 0;
  }
  int status = kAuthorized;
  int64_t images = 0, videos = 0, albums = 0, smartAlbums = 0;
};

}  // namespace sonvelle
