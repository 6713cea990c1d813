#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Image;
class ImageView;
class View;
}  // namespace ui

namespace sonvelle {

// The picker bridge: photo-library access as the editor's save asks for it.
class MRWPickerPresenter {
public:
  virtual ~MRWPickerPresenter() = default;
  virtual bool userAccessAuthorized() const = 0;
  // When not authorised: requests access and runs onGranted on the main queue once granted
  // (otherwise shows its settings alert). When already authorised it does nothing.
  virtual void askForAuthorization(int kind, std::function<void()> onGranted) = 0;
};

// The record of one project-open or project-close transition.
struct TransitioningProperty {
  std::shared_ptr<ui::Image> imgToTransition;
  std::shared_ptr<ui::ImageView> imgViewTransition;
  std::shared_ptr<ui::View> viewToHidden;
};

// What the home screen's open and close animators ask of the screen they animate.
class ProjectThumbnailTransitioningProtocol {
public:
  virtual ~ProjectThumbnailTransitioningProtocol() = default;
  virtual std::shared_ptr<TransitioningProperty> getToTransitionView() = 0;
  virtual std::shared_ptr<TransitioningProperty> getFromTransitionView() = 0;
  virtual void actionBeforeTransition() {}
  virtual void actionAfterTransition() {}
};

// The video tutorial's one callback: its start button was pressed.
class TutorialDelegate {
public:
  virtual ~TutorialDelegate() = default;
  virtual void dismissTutorialViewController() = 0;
};

// The video tutorial as its presenters set it up (the shell's screen, scenes "TutorialViewController"
// and "TutorialViewController_iPad" of the app's main storyboard).
class TutorialScreen {
public:
  static constexpr const char* kIdentifier = "TutorialViewController";
  static constexpr const char* kPadIdentifier = "TutorialViewController_iPad";
  virtual ~TutorialScreen() = default;
  virtual void setStrSource(std::string source) = 0;
  // Weak: the presenter owns the tutorial while it shows, not the other way round.
  virtual void setDelegate(std::weak_ptr<TutorialDelegate> delegate) = 0;
};

// Records requests; grant()/deny() answer the pending one as the system would.
class FakePickerPresenter : public MRWPickerPresenter {
public:
  bool userAccessAuthorized() const override { return authorized; }
  void askForAuthorization(int kind, std::function<void()> onGranted) override;
  void grant();
  void deny();

  bool authorized = false;
  int requests = 0;
  int settingsAlerts = 0;

private:
  std::function<void()> pending_;
};

}  // namespace sonvelle
