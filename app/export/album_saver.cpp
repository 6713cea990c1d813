/*
 * Forwards the compatibility check and the save to the platform's saved-photos functions, keeping
 * no state between the two calls.
 */
#include "app/export/album_saver.h"

#include "platform/photos/saved_photos_album.h"

namespace sonvelle {

bool PhotoLibraryAlbumSaver::isVideoCompatible(const std::string& path) {
  return photos::isVideoAtPathCompatibleWithSavedPhotosAlbum(path);
}

void PhotoLibraryAlbumSaver::saveVideo(const std::string& path, Completion completion) {
  photos::saveVideoAtPathToSavedPhotosAlbum(path, std::move(completion));
}

}  // namespace sonvelle
