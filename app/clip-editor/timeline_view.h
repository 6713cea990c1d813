#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/clip-editor/timeline_scroll_view.h"
#include "app/clip-editor/timeline_view_delegates.h"
#include "platform/media/asset.h"
#include "platform/ui/view.h"

namespace sonvelle {

class TimelineTimeRulerView;
class TimelineThumbCV;

// The AI-effect panel's timeline: the trimmed clip as a thumbnail strip under a seconds ruler in
// a horizontal scroll view, a fixed reel pointer in the middle, and one translucent colour band
// per recorded effect range, painted live while a tile is held. Position on the content is
// (t - trim start) x 30 points; the pointer position is contentOffset.x + contentInset.left.
// It only draws: the clip editor records the ranges. Main thread only.
class TimelineView : public ui::View, public TimelineScrollViewDelegate {
public:
  static std::shared_ptr<TimelineView> make(const core::Rect& frame);
  void awakeFromNib() override;

  void realodTimelineView();
  void updateTimelinePositonTo(double seconds);
  void updateTimeLinePositionToStart();
  void startTimelineColoringWithIntIndex(int64_t row);
  void endTimelineColoring() { isCellKeepPressed = false; }
  void adjustColorLayerWidthWithPlayerProgress();
  void removeColorFromTimelineWithPlayerProgressToApplyOriginal();
  void removeAllColorsFromTimeline();
  void timelineScrollViewDidScroll(double position) override;

  // The clip's full length on its own timeline (slow-motion sections count as played).
  virtual double getVideoDuration() const;
  double pointerPosition() const;
  // The colour bands, oldest first (the strip layer's sublayers after its own content).
  std::vector<std::shared_ptr<ui::Layer>> colorLayers() const;

  std::shared_ptr<ui::View> view;
  std::weak_ptr<ui::View> reelPointer;
  std::weak_ptr<ui::View> contentView;
  double contentViewWidth = 0;  // the content width in points
  std::weak_ptr<TimelineScrollView> timelineScrollView;
  std::weak_ptr<TimelineTimeRulerView> timelineTimeRulerView;
  std::weak_ptr<TimelineThumbCV> timelineThumbCV;
  std::shared_ptr<media::Asset> videoAsset;
  double perSecTimelineWidth = 30.0;
  std::weak_ptr<TimelineViewDelegate> timelineViewDelegate;
  std::weak_ptr<TimelineViewDelegate2> aiEffectPanelDelegate;
  bool isCellKeepPressed = false;
  int64_t filterIndex = 0;
  double colorRemovingStartPosition = 0;
  static constexpr std::array<const char*, 11> timelineFilterColor = {
      "12629F", "FCCCBE", "D49CC3", "7ACAD3", "BFD25F", "FFE656", "E75F75", "B75797", "E63E31", "FEF1A2", "96BE5D"};
  double minimumColorWidth = 1.0;
  int64_t tapIndex = 0;
  double savedStartTime = 0;
  bool calledFromAwake = true;

protected:
  explicit TimelineView(const core::Rect& frame);

private:
  void setupTimeline();
  void loadInterface();
  void setContentWidth(double width);
  void drawSavedRanges();
  std::shared_ptr<ui::Layer> createColorLayer(const std::string& hexColor, double position, double width) const;
  void removeColorBetween(double startPosition, double endPosition);
  void trimColorLayers(bool includingLast);
  std::shared_ptr<ui::Layer> stripLayer() const;
  static std::string colorFor(int64_t ordinal);
};

}  // namespace sonvelle
