#pragma once

#include <memory>

namespace media {
class Asset;
class MutableVideoComposition;
class MutableAudioMix;
}  // namespace media

namespace wickbase {

// What a player view loads: the composition, its video composition and its audio mix.
struct VideoExportModel {
  std::shared_ptr<media::Asset> composition;
  std::shared_ptr<media::MutableVideoComposition> avVidCompositionPlayable;
  std::shared_ptr<media::MutableAudioMix> audioMix;
};

}  // namespace wickbase
