#include "app/editor/music_screen_contract.h"

namespace sonvelle {

void FakeMusicViewController::registerScene() {
  ui::Storyboard::unregisterStoryboard(kStoryboard);
  ui::Storyboard::registerViewController(
      kStoryboard, kIdentifier, [](ui::Storyboard&) { return std::make_shared<FakeMusicViewController>(); }, true);
}

void FakeMusicViewController::chooseCatalogueTrack(const std::string& name, const std::string& category,
                                                   const core::URL& path) {
  // Counted before the delegate is looked up, so it rises even when there is none.
  ++delegateCalls;
  if (auto d = delegate()) d->selectedMusicOfCategoryAtPath(name, category, path);
  dismissViewController(true);
}

void FakeMusicViewController::chooseLibrarySong(const core::URL& url) {
  ++delegateCalls;
  if (auto d = delegate()) d->selectedLibraryMusicUrl(url);
  dismissViewController(true);
}

void FakeMusicViewController::pressRecord() {
  ++delegateCalls;
  // Needs an instance owned by a shared pointer, as the registered factory makes it.
  auto self = std::static_pointer_cast<MusicViewController>(shared_from_this());
  if (auto d = delegate()) d->recordPressedOnMusicViewController(self);
}

}  // namespace sonvelle
