#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/services/mr_time_label.h"
#include "app/services/view_controller_protocol.h"
#include "platform/core/geometry.h"
#include "platform/core/notification_center.h"
#include "platform/core/time.h"
#include "platform/media/player.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"
#include "wickbase/video_export_model.h"

namespace sonvelle {

// The app's video player view: its layer is a player layer; it keeps a play button, two time
// labels and a progress bar up to date, covers itself with a still of the current frame while a
// new item loads, and tells its delegate about play, pause, the end of the item and the app
// becoming active. The project preview and the clip editor's player derive from it.
class PlayerView : public ui::View {
public:
  PlayerView();
  explicit PlayerView(const core::Rect& frame);
  ~PlayerView() override;

  void awakeFromNib() override;

  // Loading.
  void setup(std::shared_ptr<wickbase::VideoExportModel> model, bool setPlayer);
  void setupWith(std::shared_ptr<media::Asset> asset, bool setPlayer);
  virtual void updatePlayerAndPlayerItemWithAsset(std::shared_ptr<media::Asset> asset,
                                                  std::shared_ptr<media::MutableVideoComposition> videoComposition,
                                                  std::shared_ptr<media::MutableAudioMix> audioMix,
                                                  bool shouldSetPlayer);
  void setVideoPlayerComposition(std::shared_ptr<media::MutableVideoComposition> videoComposition);

  // Playback.
  virtual void playAction();
  void play() { makePlayerActive(); }
  void pause() { makePlayerDeactive(); }
  virtual void makePlayerActive();
  virtual void makePlayerDeactive();
  void stop();
  core::Time getCurrentTime() const;
  void seekTime(core::Time time);
  void setPlayerVolume(double volume);
  std::shared_ptr<media::PlayerItem> getAVPlayerItem() const { return avPlayerItem; }
  bool getIsPLayerItemReadyForPlay() const { return isPLayerItemReadyForPlay.load(); }
  void makePlayerActiveWhenPlayerItemReadyForPlay();

  // Progress.
  virtual void setPlayerProgress(double seconds);
  void updateProgressWithCurrentTime(double currentTime, double endTime);
  void timeController();
  void removePlayerTimeObserver();

  // Stills.
  void createCurrentPlayerSnapshot();
  std::shared_ptr<ui::Image> getAVPlayerScreenshot();
  void forceRemoveImgViewPlayerSnapshot();

  // Player and item.
  std::shared_ptr<media::Player> player() const;  // the one the layer shows
  void setPlayer(std::shared_ptr<media::Player> player);
  void removeCurrentPlayerItemFromPlayer();
  void setPlayerTransform(const core::AffineTransform& transform);
  void addPlayerObserverForItem(const std::shared_ptr<media::PlayerItem>& item);
  void removePlayerObserverForItem(const std::shared_ptr<media::PlayerItem>& item);

  // Notifications.
  virtual void itemDidFinishPlaying();
  virtual void appWillResignActive();
  void appDidBecomeActive();

  std::shared_ptr<ui::PlayerLayer> playerLayer() const;
  std::string className() const;  // of the most derived view, for the release log

  std::shared_ptr<media::Player> avPlayer;
  std::shared_ptr<media::PlayerItem> avPlayerItem;
  std::shared_ptr<media::PlayerItemVideoOutput> avPlayerItemVideoOutput;
  media::TimeObserverToken idTimeObserver;
  bool isPlayerActive = false;
  std::atomic<bool> isPLayerItemReadyForPlay{false};  // read by the give-up wait off the main thread
  bool isAnimationBlockInitiated = false;
  bool isProgressComponentsVisible = false;
  std::shared_ptr<ui::Image> imgPlayerSnapshot;
  std::shared_ptr<ui::ImageView> imgViewPlayerSnapshot;
  std::shared_ptr<wickbase::VideoExportModel> model;

  std::weak_ptr<ViewControllerProtocol> viewCtrlDelegate;
  std::weak_ptr<ui::Button> playButton;
  std::weak_ptr<MRTimeLabel> lblSeekTimeStart;
  std::weak_ptr<MRTimeLabel> lblSeekTimeEnd;
  std::weak_ptr<ui::View> progressForgroundView;
  std::weak_ptr<ui::View> progressBackgroundView;

private:
  void statusChanged(media::PlayerItem& item);
  void fadeOutSnapshot();
  void removeSnapshotView();
  std::shared_ptr<ViewControllerProtocol> delegate() const { return viewCtrlDelegate.lock(); }

  std::mutex fadeMutex_;  // status answers may come more than once
  std::shared_ptr<std::atomic<uint64_t>> loadGeneration_ = std::make_shared<std::atomic<uint64_t>>(0);
  std::shared_ptr<ui::TapGestureRecognizer> tap_;
  std::vector<core::NotificationCenter::Token> appTokens_;
  core::NotificationCenter::Token itemEndToken_ = 0;
  const std::shared_ptr<ui::PlayerLayer> playerLayer_;
};

}  // namespace sonvelle
