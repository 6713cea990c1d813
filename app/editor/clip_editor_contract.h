#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/image.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

// What the one-clip editor tells the screen that opened it.
class VideoEditViewControllerDelegate {
public:
  virtual ~VideoEditViewControllerDelegate() = default;
  virtual void didFinshApplyingFilter(bool applied) = 0;
  virtual void filterCanceled() = 0;
  virtual void updateVideoComposition() = 0;
  virtual void hideAIEffectIndicatorView() = 0;
};

// The one-clip editor as its opener sets it up (storyboard "VideoEditViewController", same
// identifier). The clip-editor module derives its screen from this and overrides the set-up.
class VideoEditViewController : public ui::ViewController {
public:
  static constexpr const char* kStoryboard = "VideoEditViewController";
  virtual void reinitRequiredThingsWithVideoPlayer(std::shared_ptr<void> player) { (void)player; }
  virtual void setInitialPannel(const std::string& panel) { (void)panel; }
  virtual void resetRequriedThings() {}
  virtual void setVEditControllerDelegate(std::weak_ptr<VideoEditViewControllerDelegate> d) {
    delegate_ = std::move(d);
  }
  virtual void setPrevFilterImage(std::shared_ptr<ui::Image> image) { (void)image; }

protected:
  std::weak_ptr<VideoEditViewControllerDelegate> delegate_;
};

// Records its set-up calls; done()/cancel() answer as the real one does: updateVideoComposition
// 0.2 s later, then it dismisses itself.
class RecordingVideoEditViewController : public VideoEditViewController {
public:
  void reinitRequiredThingsWithVideoPlayer(std::shared_ptr<void> player) override;
  void setInitialPannel(const std::string& panel) override;
  void resetRequriedThings() override { calls.push_back("resetRequriedThings"); }
  void setVEditControllerDelegate(std::weak_ptr<VideoEditViewControllerDelegate> d) override;
  void setPrevFilterImage(std::shared_ptr<ui::Image> image) override;
  void done() { finish(); }
  void cancel() { finish(); }

  std::vector<std::string> calls;

private:
  void finish();
};

}  // namespace sonvelle
