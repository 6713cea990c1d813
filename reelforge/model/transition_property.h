/*
 * Holds a clip's transition as plain public values that default to zero or false, and exposes them
 * by name to code that knows only MediaProperty.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/time.h"
#include "reelforge/model/media_property.h"

namespace reelforge {

// The transition that belongs to each clip.
class TransitionProperty : public MediaProperty {
public:
  TransitionProperty();

  uint64_t transitionType = 0;  // 0 none
  double flDuration = 0.0;
  core::Time timeAppear = core::Time::zero();
  core::Time timeDuration = core::Time::zero();
  bool shouldIgnore = false;
  double flTransitionThumbnailPositionX = 0;

  std::shared_ptr<MediaProperty> copy() const override;
  std::string className() const override { return "TransitionProperty"; }
  static const wickbase::PropertyList& propertyList();
  // Virtual route to the static list, so a call through a MediaProperty pointer also reaches the
  // fields added here.
  const wickbase::PropertyList& properties() const override { return propertyList(); }
};

}  // namespace reelforge
