/*
 * Gives text access by key to two of an asset's fields; any other key yields an empty string.
 */
#include "platform/photos/asset.h"

namespace photos {

std::string Asset::valueForKey(std::string_view key) const {
  if (key == "uniformTypeIdentifier") return uniformTypeIdentifier;
  if (key == "localIdentifier") return localIdentifier;
  return {};
}

}  // namespace photos
