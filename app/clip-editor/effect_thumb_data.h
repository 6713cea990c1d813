#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/image.h"

namespace sonvelle {

// The tiles' preview frames: for each of the 20 tile rows, 51 images named "<row>/1<NN>" among
// the app's images, loaded once for the process. A frame that cannot be loaded becomes an empty
// picture (one log line names the first of them), so a tile still shows and animates.
class EffectThumbData {
public:
  static constexpr int arrNumberOfImagesInGif = 51;
  static constexpr int effectCount = 19;
  static constexpr int rowCount = effectCount + 1;
  using Loader = std::function<std::shared_ptr<ui::Image>(std::string_view name)>;

  // Created on first use from the app's images.
  static EffectThumbData& shared();
  // The image name of a frame: "%d/1%02d".
  static std::string frameName(int row, int frame);

  explicit EffectThumbData(const Loader& load);

  // The frames of row i; the last row's for a row beyond the list (and the first's below it).
  const std::vector<std::shared_ptr<ui::Image>>& gifImages(int64_t i) const;
  std::shared_ptr<ui::Image> firstGifImage(int64_t i) const { return gifImages(i).front(); }
  int missingFrames() const { return missing_; }

  std::vector<std::vector<std::shared_ptr<ui::Image>>> effectImages;

private:
  int missing_ = 0;
};

}  // namespace sonvelle
