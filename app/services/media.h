#pragma once

#include <memory>
#include <string>

#include "platform/core/time.h"
#include "platform/media/asset.h"

namespace sonvelle {

// One item handed over by the media picker, as the editing facade reads it. The picker's own
// record implements it; a plain video file does too (FileMedia).
class Media {
public:
  virtual ~Media() = default;
  // The fetched video asset; null for a photo. Its file is the clip's source.
  virtual std::shared_ptr<media::Asset> getMediaVideoAsset() const = 0;
  // A video whose library subtypes mark it as high-frame-rate.
  virtual bool isVideoTypeSlowMo() const = 0;
  virtual double getSlowMoScale() const = 0;
  virtual core::TimeRange getSlowMoTimeRange() const = 0;
};

// A picked video over a file, optionally marked as slow motion with its scale and section.
class FileMedia : public Media {
public:
  explicit FileMedia(const std::string& path);
  FileMedia(const std::string& path, double slowMoScale, core::TimeRange slowMoTimeRange);

  std::shared_ptr<media::Asset> getMediaVideoAsset() const override { return asset_; }
  bool isVideoTypeSlowMo() const override { return slowMo_; }
  double getSlowMoScale() const override { return slowMoScale_; }
  core::TimeRange getSlowMoTimeRange() const override { return slowMoTimeRange_; }

private:
  std::shared_ptr<media::Asset> asset_;
  bool slowMo_ = false;
  double slowMoScale_ = 0;
  core::TimeRange slowMoTimeRange_ = core::TimeRange::invalid();
};

}  // namespace sonvelle
