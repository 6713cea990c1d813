#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/url.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

class MusicViewController;

// What the music screen tells the screen that opened it. A chosen catalogue track arrives as
// its name, category and file URL; a device-library song as its asset URL; the record button
// hands the screen itself over and leaves the dismissal to the delegate.
class MusicViewControllerDelegate {
public:
  virtual ~MusicViewControllerDelegate() = default;
  // selectedMusic:ofCategory:atPath:
  virtual void selectedMusicOfCategoryAtPath(const std::string& name, const std::string& category,
                                             const core::URL& path) = 0;
  // Asked only when implemented: nullopt means "not implemented", and the screen asks the
  // connection monitor itself.
  virtual std::optional<bool> isInternetConnectionAvailable() { return std::nullopt; }
  virtual void recordPressedOnMusicViewController(const std::shared_ptr<MusicViewController>& screen) { (void)screen; }
  virtual void selectedLibraryMusicUrl(const core::URL& url) { (void)url; }
};

// The music screen as its openers see it. The music module derives its screen from this and
// registers it under kStoryboard / kIdentifier; header-only, so that module needs no link to
// the editor.
class MusicViewController : public ui::ViewController {
public:
  static constexpr const char* kStoryboard = "MusicViewController";
  static constexpr const char* kIdentifier = "MusicViewController";

  // A new music screen from its scene; null when none is registered.
  static std::shared_ptr<MusicViewController> init() {
    auto board = ui::Storyboard::storyboardWithName(kStoryboard);
    if (!board) return nullptr;
    return std::dynamic_pointer_cast<MusicViewController>(board->instantiateViewControllerWithIdentifier(kIdentifier));
  }

  virtual void setDelegate(std::weak_ptr<MusicViewControllerDelegate> d) { delegate_ = std::move(d); }
  // Set by the home screen for a new project's music (its cancel buttons then read "Skip").
  virtual void setIsFromNewProjectStart(bool value) { (void)value; }
  std::shared_ptr<MusicViewControllerDelegate> delegate() const { return delegate_.lock(); }

protected:
  std::weak_ptr<MusicViewControllerDelegate> delegate_;
};

// A stand-in for tests: makes exactly one delegate call when told, then dismisses itself
// (animated) as the real screen does; the record request leaves the dismissal to the delegate.
class FakeMusicViewController : public MusicViewController {
public:
  // Registers the fake under the music screen's scene (replacing what was there).
  static void registerScene();

  void chooseCatalogueTrack(const std::string& name, const std::string& category, const core::URL& path);
  void chooseLibrarySong(const core::URL& url);
  void pressRecord();

  int delegateCalls = 0;
};

}  // namespace sonvelle
