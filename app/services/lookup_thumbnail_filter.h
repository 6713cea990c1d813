#pragma once

#include <memory>

#include "reelforge/model/image.h"

namespace reelforge {
class LookupFilterDrawer;
}

namespace sonvelle {

// The one GPU lookup-table filter that colours project thumbnails: the picture and its 512 x 512
// lookup image are uploaded, drawn in one pass and read back. Made on first use.
class LookupThumbnailFilter {
public:
  // The coloured picture (opaque, same size); null when either input cannot go to the GPU.
  reelforge::Image filter(const reelforge::Image& picture, const reelforge::Image& lookup);

private:
  std::shared_ptr<reelforge::LookupFilterDrawer> drawer_;
};

}  // namespace sonvelle
