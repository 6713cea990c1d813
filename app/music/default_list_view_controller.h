#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/music/list_view_controller.h"
#include "platform/core/url.h"

namespace sonvelle {

// The track list for tracks shipped inside the app bundle: a row plays the bundle file of its
// name, and "Use" hands that file over as a "Basic" track, with no download. Nothing in the app
// opens this list.
class DefaultListViewController : public ListViewController {
public:
  static std::shared_ptr<DefaultListViewController> initWithCategoryNo(int32_t categoryNo);
  explicit DefaultListViewController(int32_t categoryNo);

  void playMusicOfIndex(int64_t row) override;
  void btnUseMusicAction() override;

  // The bundle file of a track name (no type added); nullopt when the bundle has no such file.
  static std::optional<core::URL> bundleFileOf(const std::string& name);

  std::optional<core::URL> selectedMusicUrl;  // the last previewed bundle track
};

}  // namespace sonvelle
