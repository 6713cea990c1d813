/*
 * Keeps the folder, name prefixes and frame counts of an effect's two image sequences and answers
 * for either one by its number.
 */
#include "reelforge/effects/effect_model.h"

#include <utility>

namespace reelforge {

EffectModel::EffectModel(std::string name_, core::URL url_, bool hasSubdirectory_, std::string seq1Name_,
                         std::optional<int64_t> seq1Count_, std::string seq2Name_, std::optional<int64_t> seq2Count_)
    : name(std::move(name_)),
      url(std::move(url_)),
      hasSubdirectory(hasSubdirectory_),
      seq1Name(std::move(seq1Name_)),
      seq1Count(seq1Count_),
      seq2Name(std::move(seq2Name_)),
      seq2Count(seq2Count_) {}

core::URL EffectModel::getResourceURL(int32_t s) const {
  if (!hasSubdirectory) return url;
  if (s == 1) return url.appendingPathComponent("seq1_back");
  if (s == 2) return url.appendingPathComponent("seq2_front");
  // Another number falls back to the base folder, while the name and count getters treat it as
  // sequence 1.
  return url;
}

std::string EffectModel::getPngSeqName(int32_t s) const { return s == 2 ? seq2Name : seq1Name; }

int32_t EffectModel::getPngSeqCount(int32_t s) const {
  // For example, a count of 4294967301, which is 2^32 + 5, comes back as 5.
  const auto& count = s == 2 ? seq2Count : seq1Count;
  // The count travels as a 32-bit integer; a wider number keeps its low bits as a cast would.
  return count ? static_cast<int32_t>(*count) : 0;
}

}  // namespace reelforge
