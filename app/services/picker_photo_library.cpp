/*
 * Answers the picker report by fetching from the shared photo library and counting the results. A
 * count is 0 when the library or the fetch result is missing, so 0 does not tell an empty library
 * from an unavailable one.
 */
#include "app/services/picker_photo_library.h"

#include "platform/photos/authorization.h"
#include "platform/photos/photo_library.h"

namespace sonvelle {

int PhotosPickerLibrary::authorizationStatus() {
  // Passes on the enum's numeric value, which callers compare with kAuthorized.
  return static_cast<int>(photos::Authorization::authorizationStatusForAccessLevel(photos::AccessLevel::ReadWrite));
}

int64_t PhotosPickerLibrary::assetCount(int mediaType) {
  auto library = photos::PhotoLibrary::shared();
  if (!library) return 0;
  photos::FetchOptions options{
      photos::Predicate::where(photos::Predicate::Key::MediaType, photos::Predicate::Op::Equal, mediaType)};
  auto result = library->fetchAssets(&options);
  return result ? static_cast<int64_t>(result->count()) : 0;
}

int64_t PhotosPickerLibrary::collectionCount(int collectionType, std::optional<int> subtype) {
  auto library = photos::PhotoLibrary::shared();
  if (!library) return 0;
  // An absent subtype becomes Any, which leaves the type as the only filter.
  auto result = library->fetchAssetCollections(
      static_cast<photos::AssetCollectionType>(collectionType),
      subtype ? static_cast<photos::AssetCollectionSubtype>(*subtype) : photos::AssetCollectionSubtype::Any);
  return result ? static_cast<int64_t>(result->count()) : 0;
}

}  // namespace sonvelle
