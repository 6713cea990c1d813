#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view_controller.h"

namespace sonvelle {

// Result codes of a save, as the export manager reports them.
enum class SavingStatus : int { Saved = 3, Failed = 4, Cancelled = 5, NotEnoughStorage = 6, Error = 7 };

// What the save flow tells the screen that started it. Every operation is optional.
class MRWVideoExporterDelegate {
public:
  virtual ~MRWVideoExporterDelegate() = default;
  virtual void initSavingProgress() {}
  virtual void savingWillStart() {}
  virtual void updateSavingProgressFor(double progress) { (void)progress; }
  virtual void finishSavingWithStatus(int status) { (void)status; }
  virtual void shouldResetVideoPlayer() {}
};

// The save flow: quality choice, library access, export, progress and result alerts.
class SNVLVideoExportManager {
public:
  virtual ~SNVLVideoExportManager() = default;
  virtual void setVeExportDelegate(std::weak_ptr<MRWVideoExporterDelegate> delegate) = 0;
  virtual void presentShareOptionsFor(ui::ViewController& presenter) = 0;
  virtual int getSelectedSavingQuality() const = 0;  // 0 720p, 1 1080p, 2 2160p
  virtual std::string getSavedVideoAssetURL() const = 0;
  virtual std::string getSavedVideoExportSessionURL() const = 0;
};

// The share screen's back and finish buttons.
class PSShareViewControllerDelegate {
public:
  virtual ~PSShareViewControllerDelegate() = default;
  virtual void actionBackPressed() = 0;
  virtual void actionHomePressed() {}
};

// The older share screen's interfaces; nothing creates that screen, the editor answers both.
class ShareViewControllerDelegate {
public:
  virtual ~ShareViewControllerDelegate() = default;
  virtual void shareBackPressed() = 0;
};
class PlayerViewClearProtocol {
public:
  virtual ~PlayerViewClearProtocol() = default;
  virtual void cleanVideoPlayer() = 0;
};

// The share screen shown after a successful save (storyboard "PeltoShareViewController", same
// identifier). The editor sets these before pushing it; the screen itself is the sharing module's.
class PeltoShareViewController : public ui::ViewController {
public:
  static constexpr const char* kStoryboard = "PeltoShareViewController";
  void setPSSDelegate(std::weak_ptr<PSShareViewControllerDelegate> d) { pssDelegate = std::move(d); }
  void setUrlSavedVideoAsset(std::string url) { urlSavedVideoAsset = std::move(url); }
  void setUrlSavedVideoExportSession(std::string url) { urlSavedVideoExportSession = std::move(url); }

  std::weak_ptr<PSShareViewControllerDelegate> pssDelegate;
  std::string urlSavedVideoAsset, urlSavedVideoExportSession;
};

// Tests drive the save flow by hand: presentShareOptionsFor only records; report() sends a
// status sequence the way the real flow does (progress shown, will start, progress, result).
class FakeVideoExportManager : public SNVLVideoExportManager {
public:
  void setVeExportDelegate(std::weak_ptr<MRWVideoExporterDelegate> delegate) override { delegate_ = delegate; }
  void presentShareOptionsFor(ui::ViewController& presenter) override;
  int getSelectedSavingQuality() const override { return quality; }
  std::string getSavedVideoAssetURL() const override { return assetURL; }
  std::string getSavedVideoExportSessionURL() const override { return sessionURL; }

  // Sends initSavingProgress, savingWillStart, one progress step and the result.
  void finishWith(SavingStatus status);

  int quality = 1;
  std::string assetURL = "library://saved/1";
  std::string sessionURL = "file:///tmp/export.mp4";
  std::vector<ui::ViewController*> presentedFor;

private:
  std::weak_ptr<MRWVideoExporterDelegate> delegate_;
};

}  // namespace sonvelle
