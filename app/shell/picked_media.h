/*
 * Wraps one picker record so that code written against Media can read its video asset and
 * slow-motion data, each getter asking the record anew.
 */
#pragma once

#include <memory>

#include "app/services/media.h"
#include "snapwell/media.h"

namespace sonvelle {

// The picker's record as the editing facade reads a picked item.
class PickedMedia : public Media {
public:
  // The getters dereference the record without a check, so it must not be null.
  explicit PickedMedia(snapwell::MediaPtr record) : record_(std::move(record)) {}
  std::shared_ptr<media::Asset> getMediaVideoAsset() const override { return record_->getMediaVideoAsset(); }
  bool isVideoTypeSlowMo() const override { return record_->isVideoTypeSlowMo(); }
  double getSlowMoScale() const override { return record_->getSlowMoScale(); }
  core::TimeRange getSlowMoTimeRange() const override { return record_->getSlowMoTimeRange(); }
  const snapwell::MediaPtr& record() const { return record_; }

private:
  snapwell::MediaPtr record_;
};

}  // namespace sonvelle
