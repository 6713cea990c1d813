#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/value.h"

namespace ui {
class View;
class Color;
}  // namespace ui

namespace sonvelle {

// The calls the app shell makes into services whose owners build them elsewhere (the effect
// catalogue, the music catalogue and its promotion state, the exported-movie helper). Until an
// owner lands, `shared()` is this default, which only logs; the owner replaces the body of its
// operation here with the real call. Tests install RecordingShellNeighbours.
class ShellNeighbours {
public:
  virtual ~ShellNeighbours() = default;
  // AIEffectsDataManager shared loadRequiredAIEffectsData.
  virtual void loadRequiredAIEffectsData();
  // DDManager createDirectoryAtPath: Documents/<name>, with intermediate folders; its path.
  virtual std::string createDirectoryAtPath(const std::string& name);
  // MusicStoreManager sharedInstance: creates the music catalogue, which starts loading.
  virtual void startMusicCatalogue();
  // PromoMusic shared setDelegate: the home screen receives the music promotions' taps.
  virtual void setPromoMusicDelegate(void* homeScreen);
  // MRWDDPathManager clearSavedVideo: removes the last exported movie.
  virtual void clearSavedVideo();

  static std::shared_ptr<ShellNeighbours> shared();
  static void setShared(std::shared_ptr<ShellNeighbours> neighbours);  // null: back to the default
};

class RecordingShellNeighbours : public ShellNeighbours {
public:
  void loadRequiredAIEffectsData() override { calls.push_back("loadRequiredAIEffectsData"); }
  std::string createDirectoryAtPath(const std::string& name) override;
  void startMusicCatalogue() override { calls.push_back("startMusicCatalogue"); }
  void setPromoMusicDelegate(void*) override { calls.push_back("setPromoMusicDelegate"); }
  void clearSavedVideo() override { calls.push_back("clearSavedVideo"); }
  std::vector<std::string> calls;
};

// One promotion record as the database holds it (its fields are the promotions' owner's).
using PromotionInfo = core::Value;

// The promotion carousel shown in a host view.
class PromotionViewer {
public:
  virtual ~PromotionViewer() = default;
  virtual void updateContentViewerWithContents(const std::vector<PromotionInfo>& promotions) = 0;
  virtual void contentDidEmpty() = 0;
  virtual void setAutoScrollEnable(bool enable) = 0;
};

// PromotionContainer shared readOnce:onChange:, DynamicContent createContentsFromPromotion: and
// DynamicContentViewer embedInView:contents:. The default delivers no promotion.
class PromotionSource {
public:
  virtual ~PromotionSource() = default;
  using Answer = std::function<void(const std::vector<PromotionInfo>& promotions)>;
  virtual void readOnce(Answer first, Answer onChange);
  // Embeds a carousel of the promotions into the host view; null when none can be shown.
  virtual std::shared_ptr<PromotionViewer> embedInView(const std::shared_ptr<ui::View>& host,
                                                       const std::vector<PromotionInfo>& promotions);

  static std::shared_ptr<PromotionSource> shared();
  static void setShared(std::shared_ptr<PromotionSource> source);  // null: back to the default
};

// Answers when told; records what was embedded and what the viewers were told.
class RecordingPromotionSource : public PromotionSource {
public:
  class Viewer : public PromotionViewer {
  public:
    void updateContentViewerWithContents(const std::vector<PromotionInfo>& p) override { updates.push_back(p.size()); }
    void contentDidEmpty() override { ++emptied; }
    void setAutoScrollEnable(bool enable) override { autoScroll = enable; }
    std::vector<size_t> updates;
    int emptied = 0;
    bool autoScroll = true;
  };
  void readOnce(Answer first, Answer onChange) override;
  std::shared_ptr<PromotionViewer> embedInView(const std::shared_ptr<ui::View>& host,
                                               const std::vector<PromotionInfo>& promotions) override;
  void answerFirst(const std::vector<PromotionInfo>& promotions);
  void change(const std::vector<PromotionInfo>& promotions);

  Answer first;
  Answer onChange;
  std::vector<std::shared_ptr<Viewer>> viewers;
  int reads = 0;
};

}  // namespace sonvelle
