#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/url.h"

namespace sonvelle {

// The home screen's answer when a promotion's music choice closes.
class PromoMusicDelegate {
public:
  virtual ~PromoMusicDelegate() = default;
  // nullopt: not implemented.
  virtual std::optional<bool> musicViewControllerClosedWithMusic(bool closedWithMusic) {
    (void)closedWithMusic;
    return std::nullopt;
  }
};

// The shared state of a music promotion: whether one was pressed, the chosen track, and
// whether the choice ended with a track.
class PromoMusic {
public:
  static PromoMusic& shared();

  void resetAll();
  // A track list's hand-back.
  void selectedMusic(const std::string& name, const std::string& category, const core::URL& path);
  void closingViewController();
  bool checkInternetConnectionAvailableWithAlert(bool alert);

  bool isPromoPressed = false;
  bool isClosedWithMusic = false;
  std::optional<std::string> musicName;
  std::optional<std::string> strCategory;
  std::optional<core::URL> musicDDPath;
  std::shared_ptr<PromoMusicDelegate> delegate() const;
  void setDelegate(std::shared_ptr<PromoMusicDelegate> delegate);

private:
  mutable std::mutex delegateMutex_;
  std::shared_ptr<PromoMusicDelegate> delegate_;
};

}  // namespace sonvelle
