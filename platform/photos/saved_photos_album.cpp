/*
 * Checks whether a movie can be saved and imports it into the shared library, reporting the
 * outcome through one callback.
 */
#include "platform/photos/saved_photos_album.h"

#include "platform/core/queue.h"
#include "platform/photos/library_index.h"
#include "platform/photos/media_probe.h"
#include "platform/photos/photo_library.h"

namespace photos {

bool isVideoAtPathCompatibleWithSavedPhotosAlbum(const std::string& path) {
  auto probed = probeMediaFile(path);
  return probed && probed->mediaType == AssetMediaType::Video && probed->duration > 0;
}

void saveVideoAtPathToSavedPhotosAlbum(
    const std::string& path,
    std::function<void(const std::string& path, std::optional<core::Error> error)> completion) {
  // Holds copies of path and completion, since it can run after the caller has returned.
  auto answer = [path, completion](std::optional<core::Error> error) {
    if (!completion) return;
    if (error && error->code == -1) error->code = 8;  // -1 would read as saved
    // Worked out before the error is moved into the callback.
    bool full = error && error->domain == kPhotosErrorDomain && error->code == kPhotosErrorNotEnoughStorage;
    completion(full ? std::string() : path, std::move(error));
  };
  auto library = PhotoLibrary::shared();
  if (!library) {
    // Answered through a queue, so that even without a library the callback arrives on a worker
    // and not inside the caller's own call.
    core::Queue::global().async([answer] {
      answer(core::Error{kPhotosErrorDomain, 1, "the photo library cannot be opened"});
    });
    return;
  }
  library->performChanges([path](ChangeRequest& r) { r.creationRequestForAssetFromVideo(path); },
                          [answer](bool, std::optional<core::Error> error) { answer(std::move(error)); });
}

}  // namespace photos
