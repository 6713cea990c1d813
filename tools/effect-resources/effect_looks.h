#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/media/pixel_buffer.h"

namespace effectresources {

// How one downloadable (or built-in) effect's frames look and where they go in its archive.
struct EffectLook {
  std::string name;         // the display name the catalogue carries
  std::string archiveName;  // "<folder>.zip"; the folder is the archive's top level
  int width = 0;
  int height = 0;
  bool hasSubdirectory = false;
  std::string seq1Name;
  int seq1Count = 0;
  std::string seq2Name;  // empty when the effect has one sequence
  int seq2Count = 1;
};

// The 16 downloadable effects in catalogue order, then the built-in Polygon.
const std::vector<EffectLook>& downloadableLooks();
const EffectLook& polygonLook();
// Nothing for a name without generated frames (Clone, Pink Echo).
const EffectLook* lookNamed(const std::string& name);

// Frame `index` of sequence 1 or 2 of the effect: RGBA with transparency, straight alpha, BGRA
// bytes. Deterministic: the same arguments always give the same pixels.
std::shared_ptr<media::PixelBuffer> renderEffectFrame(const EffectLook& look, int sequence, int index);

}  // namespace effectresources
