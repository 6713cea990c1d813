#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/geometry.h"
#include "platform/core/time.h"
#include "platform/core/url.h"
#include "platform/media/asset.h"
#include "reelforge/model/media_property.h"

namespace reelforge {

struct MarkerView;

// A view that shows start markers (an audio row); the app implements it.
class MarkerContainer {
public:
  virtual ~MarkerContainer() = default;
  virtual void addMarker(const std::shared_ptr<MarkerView>& marker) = 0;
  virtual void removeMarker(const MarkerView* marker) = 0;
};

// The small round start marker of a music track on its audio row.
struct MarkerView : std::enable_shared_from_this<MarkerView> {
  core::Rect frame;
  double red = 0, green = 0, blue = 0, alpha = 0;  // background colour
  double cornerRadius = 0;
  int64_t tag = 0;
  bool hidden = false;
  std::weak_ptr<MarkerContainer> superview;

  core::Point center() const { return {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2}; }
  void setCenter(core::Point c) { frame.origin = {c.x - frame.size.width / 2, c.y - frame.size.height / 2}; }
  void addToSuperview(const std::shared_ptr<MarkerContainer>& container);
  void removeFromSuperview();
};

// One music track of the timeline.
class MusicProperty : public MediaProperty {
public:
  MusicProperty();

  std::optional<core::URL> url;
  std::shared_ptr<media::Asset> avMusicAsset;  // never saved
  std::optional<std::string> strMusicName;
  core::Time timeAppear = core::Time::zero();
  core::Time timeStart;
  core::Time timeEnd;
  core::Time timeDuration;
  core::Time timeWaveInNegative = core::Time::zero();
  bool boolFadeIn = false;
  bool boolFadeOut = false;
  bool boolLoop = false;
  bool boolTrimmed = false;
  int32_t intAudioType = 0;  // 0 recording, 1 built-in, 2 downloaded, 3 device library
  int64_t intMusicSelected = 0;
  double flVolume = 0;
  double flWaveViewLength = 0;
  double flWaveViewPositionX = 0;
  double flMusicStartPosition = 0;            // set through setFlMusicStartPosition
  std::shared_ptr<MarkerView> viewDotMarker;  // never saved
  double flLeftPosition = 0;
  double flRightPosition = 0;

  // Stores the value and moves the marker's centre to that x, keeping its y.
  void setFlMusicStartPosition(double x);
  static std::shared_ptr<MarkerView> getDotMarker();

  std::shared_ptr<MediaProperty> copy() const override;
  void copyFrom(const std::shared_ptr<const MusicProperty>& r);

  std::string className() const override { return "MusicProperty"; }
  static const wickbase::PropertyList& propertyList();
  const wickbase::PropertyList& properties() const override { return propertyList(); }
};

}  // namespace reelforge
