#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/url.h"

namespace reelforge {

// Where the frames of one downloaded effect lie: a folder and two PNG sequences.
// The editing model only carries it from the app's provider to the renderer.
class EffectModel {
public:
  EffectModel() = default;
  // Stores every value as given, without checking.
  EffectModel(std::string name, core::URL url, bool hasSubdirectory, std::string seq1Name,
              std::optional<int64_t> seq1Count, std::string seq2Name, std::optional<int64_t> seq2Count);

  // Folder of sequence s: with sub-folders, "seq1_back" for 1 and "seq2_front" for 2.
  core::URL getResourceURL(int32_t s) const;
  // The second sequence's prefix for 2, the first's otherwise.
  std::string getPngSeqName(int32_t s) const;
  // The second sequence's frame count for 2, the first's otherwise; 0 when absent.
  int32_t getPngSeqCount(int32_t s) const;

  std::string name;
  core::URL url;
  bool hasSubdirectory = false;
  std::string seq1Name;
  std::optional<int64_t> seq1Count;
  std::string seq2Name;  // may be empty
  std::optional<int64_t> seq2Count;
};

}  // namespace reelforge
