#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/clip-editor/theme_downloader.h"
#include "platform/core/url.h"
#include "reelforge/effects/effect_type.h"

namespace sonvelle {

// One AI effect of the catalogue: its frames' description, and for a downloadable effect the
// archive's address, download progress and installed flag (user defaults, under the address's
// absolute text). The description fields are set at creation and never change, so the
// renderer's queue may read them while the main thread works with the record.
class AIEffectViewModel : public std::enable_shared_from_this<AIEffectViewModel> {
public:
  struct Description {
    std::string name;
    reelforge::EffectType type = reelforge::EffectType::polygon;
    bool isDownloadable = false;
    bool hasSubdirectory = false;
    std::optional<core::URL> downloadURL;
    std::string seq1Name;
    float version = 1.0f;
    int64_t seq1Count = 1;
    std::string seq2Name;
    int64_t seq2Count = 1;
  };

  // A record with an address clears that address's resume data, unless a transfer of the
  // address is running: then the record joins it.
  static std::shared_ptr<AIEffectViewModel> make(Description description);

  const std::string name;
  const reelforge::EffectType type;
  const bool hasSubdirectory;
  const std::string seq1Name;
  const int64_t seq1Count;
  const std::string seq2Name;
  const int64_t seq2Count;
  const bool isDownloadable;
  const std::optional<core::URL> downloadURL;
  const float version;
  const std::shared_ptr<ThemeDownloader> downloader;
  std::atomic<float> currentDownloadProgress{0};
  bool isUpdating = false;  // main thread

  // Documents/AIEffectResources/<archive name minus ".zip">; "polygon" for the built-in Polygon,
  // the effects root for the other built-ins.
  core::URL resourceFolderURL() const;
  // Documents/<archive name>; the bundle's polygon.zip for Polygon; nothing otherwise.
  std::optional<core::URL> archiveURL() const;
  void printThemeInfo() const;

  // Main thread. The observer redraws the tile; it is always called on the main thread.
  void observeDownloadUpdate(std::function<void()> update);
  // Installs the effect: at once when installed; otherwise downloads and unpacks it. The
  // completion runs on the main thread (a second time when a transfer stopped for the
  // background continues).
  void download(std::function<void(bool)> completion);

  std::string storageKey() const;
  bool isInstalled() const;
  void setInstalled(bool installed) const;
  bool isDownloadRunning() const;

private:
  AIEffectViewModel(Description description, std::shared_ptr<ThemeDownloader> downloader);
  // Starts or joins the address's transfer; with joinOnly, only joins work already running
  // (false when there is none).
  bool startTransfer(std::function<void(bool)> completion, bool joinOnly = false);
  void onProgress(float fraction);
  void onTransferEnded(bool succeeded, const std::function<void(bool)>& completion);
  bool installFromArchive() const;
  void notifyUpdate();

  core::URL folderURL() const;

  const core::URL resourceFolder_;  // fixed at creation: the renderer's queue reads it per frame
  std::function<void()> downloadUpdate_;
  // Main thread: from the tap until the work reports (and while a transfer stopped for the
  // background may report again), this record's observers are on the address's transfer.
  bool joined_ = false;
};

}  // namespace sonvelle
