/*
 * Loads a table of preview frames in the constructor, row by row, and serves lookups from it. Each
 * slot gets a picture, loaded or empty, so readers need no null check.
 */
#include "app/clip-editor/effect_thumb_data.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/services/app_bundle.h"
#include "platform/core/log.h"

namespace sonvelle {

EffectThumbData& EffectThumbData::shared() {
  static EffectThumbData data([](std::string_view name) { return AppBundle::image(name); });
  return data;
}

// Row 3, frame 7 gives "3/107": the frame is padded to two digits behind a fixed 1.
std::string EffectThumbData::frameName(int row, int frame) { return fmt::format("{}/1{:02d}", row, frame); }

EffectThumbData::EffectThumbData(const Loader& load) {
  std::string firstMissing;
  effectImages.resize(rowCount);
  for (int row = 0; row < rowCount; ++row) {
    auto& frames = effectImages[row];
    for (int j = 0; j < arrNumberOfImagesInGif; ++j) {
      std::string name = frameName(row, j);
      auto image = load ? load(name) : nullptr;
      if (!image) {
        if (missing_++ == 0) firstMissing = name;
        // The tile's size at 2x: an empty frame keeps the image view's fit and cycle.
        image = ui::Image::filled(130, 170, ui::Color::clearColor(), 2);
      }
      frames.push_back(std::move(image));
    }
  }
  if (missing_ > 0)
    core::log("Effect preview frames missing: {} (first \"{}\"); they show empty", missing_, firstMissing);
}

const std::vector<std::shared_ptr<ui::Image>>& EffectThumbData::gifImages(int64_t i) const {
  // With 20 rows the index is held to 0..19, so 25 gives row 19 and -1 gives row 0.
  auto row = std::clamp<int64_t>(i, 0, static_cast<int64_t>(effectImages.size()) - 1);
  return effectImages[static_cast<size_t>(row)];
}

}  // namespace sonvelle
