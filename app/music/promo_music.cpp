/*
 * Keeps one process-wide record of a promotion's music choice. Choosing a track fills the record
 * and marks it as ended with music; closing then reports that mark to the delegate.
 */
#include "app/music/promo_music.h"

#include "wickbase/internet_connection.h"

namespace sonvelle {

PromoMusic& PromoMusic::shared() {
  static PromoMusic instance;
  return instance;
}

// The delegate is kept, so the listener survives a reset.
void PromoMusic::resetAll() {
  isPromoPressed = false;
  isClosedWithMusic = false;
  musicName.reset();
  strCategory.reset();
  musicDDPath.reset();
}

void PromoMusic::selectedMusic(const std::string& name, const std::string& category, const core::URL& path) {
  isClosedWithMusic = true;
  musicName = name;
  strCategory = category;
  musicDDPath = path;
}

void PromoMusic::closingViewController() {
  // delegate() returns its own shared pointer and has released the lock by now, so the callback
  // may call setDelegate without a deadlock.
  if (auto d = delegate()) d->musicViewControllerClosedWithMusic(isClosedWithMusic);
}

bool PromoMusic::checkInternetConnectionAvailableWithAlert(bool) {
  return wickbase::MRWInternetConnection::sharedInstance().checkInternetConnectionWithNoInternetAlert(true);
}

std::shared_ptr<PromoMusicDelegate> PromoMusic::delegate() const {
  std::lock_guard lock(delegateMutex_);
  return delegate_;
}

void PromoMusic::setDelegate(std::shared_ptr<PromoMusicDelegate> delegate) {
  std::lock_guard lock(delegateMutex_);
  delegate_ = std::move(delegate);
}

}  // namespace sonvelle
