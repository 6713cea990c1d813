#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/export_contract.h"
#include "app/export/album_saver.h"
#include "app/export/movie_export_session.h"
#include "app/export/mrw_video_exporter.h"
#include "platform/core/notification_center.h"
#include "platform/core/timer.h"
#include "platform/sys/mail_composer.h"
#include "platform/sys/url_opener.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/round_progress_view.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

// A full-screen save-and-share screen of its own: it exports the project as a QuickTime movie,
// shows the progress in its own panel, saves the movie to the photo library and then hands it
// to the share target the user picked. The app's save road does not use it; it is registered
// under its class name and made with initWithVideoUrl.
class ShareViewControllerNew : public ui::ViewController {
public:
  static constexpr const char* kStoryboard = "ShareViewControllerNew";
  static constexpr const char* kIdentifier = "ShareViewControllerNew";
  static void registerScene();

  // Share targets by button tag.
  enum Target : int { kFacebook = 0, kMail = 2, kInstagram = 3, kSaveOnly = 4, kOpenIn = 5, kMoreApps = 6 };
  static constexpr double kProgressInterval = 0.5;
  static constexpr double kExportDelay = 1.0;
  static constexpr double kPanelFade = 0.4;
  static constexpr double kFinishDuration = 0.5;
  static constexpr const char* kMovieFileName = "Video.MOV";
  static constexpr const char* kMailBody = "<p><br></p><p><br></p><p><br></p>";

  // The outside world of a save; each has a real default.
  struct Services {
    std::function<bool()> libraryAuthorized;
    // The composition at the save render size; nullopt when there is none.
    std::function<std::optional<CompositionSnapshot>()> composition;
    MovieExportSessionFactory makeSession;
    std::shared_ptr<AlbumSaver> album;
    std::shared_ptr<sys::MailComposer> mail;
    std::shared_ptr<sys::URLOpener> opener;  // the photo-sharing app's link, the open-in menu
    std::function<bool()> isApplicationActive;
    // The device-details picture attached to the contact mail (JPEG bytes; empty: none).
    std::function<std::string()> deviceSpecificationJPEG;
    std::function<void()> openRateUsPage;
  };
  static Services platformServices();

  // position 0 is stored as 2 (the back camera).
  static std::shared_ptr<ShareViewControllerNew> initWithVideoUrl(std::string url, int position,
                                                                  Services services = platformServices());
  ShareViewControllerNew(std::string url, int position, Services services);
  ~ShareViewControllerNew() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool prefersStatusBarHidden() const override { return true; }

  // ---- Actions ----
  void btnSharePressed(int tag);
  void btnHDSavePressed();
  void btnMoreShareOptionPressed();
  void btnContactPressed();
  void btnRateUsPressed();
  void btnCancelPressed();  // finish
  void btnCancelExportPressed();
  void btnMoreAppsPressed() {}

  // ---- Saving ----
  void startVideoSavingForQuality(int quality);
  void exportVideoForQuality(int quality);
  void cancelRunningExport();

  // ---- Data ----
  std::string videoUrl;
  int captureDevicePosition = 2;
  std::shared_ptr<media::MutableComposition> composition;
  std::shared_ptr<media::MutableVideoComposition> videoComposition, videoCompositionForPlay;
  std::shared_ptr<media::MutableAudioMix> audioMix;
  core::Size renderSize;
  std::shared_ptr<MovieExportSession> exportCancel;
  std::string destinationPath;
  std::shared_ptr<core::Timer> timerForSavingProgress;
  bool boolSavingVideo = false;
  bool boolIsSaveFailed = false;
  bool boolVideoAlreadySavedToAlbum = false;
  std::string urlAlbumSavedVideo;  // where the library keeps the movie
  std::string urlSavedVideo;       // file URL of the export
  int intTargetTag = kSaveOnly;
  bool boolShowSaveView = false;
  std::weak_ptr<ShareViewControllerDelegate> delegate;
  std::weak_ptr<PlayerViewClearProtocol> pvClearProtocol;

  // ---- Outlets ----
  std::shared_ptr<ui::View> viewSaveProgressContainer;
  std::shared_ptr<ui::RoundProgressView> viewProgressSave;
  std::shared_ptr<ui::Label> lblSaveProgress, lblSaveProgrssStatus, lblSavingTips;
  std::shared_ptr<ui::ImageView> imgViewSaveProgress;
  std::shared_ptr<ui::Button> btnSaveCancel;
  std::shared_ptr<ui::View> viewTopBar, shareButtonContainer, viewBlurAndBtnViewContainer;
  std::shared_ptr<ui::Button> btnMoreApps, btnRate;
  std::vector<std::shared_ptr<ui::Button>> shareButtons;  // by target, then HD save and contact

  // For tests and the scene: the state the panel shows.
  enum class PanelState { Hidden, Saving, Saved, Failed, Cancelled };
  PanelState panelState() const { return panelState_; }

private:
  void buildScene();
  void wireButton(const std::shared_ptr<ui::Button>& button, std::function<void(ShareViewControllerNew&)> action);
  bool takeCompositionSnapshot();
  void startExport(int quality);
  void updateSavingProgress();
  void exportDidEnd(const std::shared_ptr<MovieExportSession>& session);
  void albumDidSave(const std::string& albumURL, const std::optional<core::Error>& error);
  void runShareTarget();
  void shareToFacebook();
  void shareToInstagram();
  void shareByMail();
  void openIn(bool moreApps);
  void showSavingPanel();
  void hideSavingPanel();
  void showPanelResult(PanelState state);
  void stopProgressTimer();
  void showAlert(const std::string& title, const std::string& message, const std::string& button);
  void clicked(const std::string& button);
  void observeApplication();
  void stopObserving();
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
  void applicationWillTerminate();
  void deleteMovieFile() const;

  Services services_;
  PanelState panelState_ = PanelState::Hidden;
  int exportQuality_ = 1;
  std::vector<core::NotificationCenter::Token> observers_;
};

}  // namespace sonvelle
