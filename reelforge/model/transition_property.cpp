/*
 * Builds an empty transition record, lists its fields by name on top of those of MediaProperty,
 * and duplicates it as a fresh object.
 */
#include "reelforge/model/transition_property.h"

namespace reelforge {

using namespace wickbase;

TransitionProperty::TransitionProperty() {
  mediaPropertyType = kMediaPropertyTypeTransition;
  flDuration = 0.0;
  timeDuration = core::Time::zero();
  timeAppear = core::Time::zero();
  transitionType = 0;
  setPropertiesToIgnore(std::vector<std::string>{});
}

const PropertyList& TransitionProperty::propertyList() {
  using T = TransitionProperty;
  // Built once, on the first call, and then shared; the fields of MediaProperty are passed in and
  // those of this class extend them.
  static const PropertyList list = extendPropertyList(
      MediaProperty::propertyList(),
      {
          property("transitionType", kTypeUnsignedLongLong, &T::transitionType),
          property("flDuration", kTypeDouble, &T::flDuration),
          property("timeAppear", kTypeTime, &T::timeAppear),
          property("timeDuration", kTypeTime, &T::timeDuration),
          property("shouldIgnore", kTypeBool, &T::shouldIgnore),
          property("flTransitionThumbnailPositionX", kTypeDouble, &T::flTransitionThumbnailPositionX),
      });
  return list;
}

std::shared_ptr<MediaProperty> TransitionProperty::copy() const {
  // The new object starts from constructor defaults, so a field keeps its default in the copy
  // unless a line below assigns it.
  auto c = std::make_shared<TransitionProperty>();
  c->transitionType = transitionType;
  c->flDuration = flDuration;
  c->timeAppear = timeAppear;
  c->timeDuration = timeDuration;
  c->flTransitionThumbnailPositionX = flTransitionThumbnailPositionX;
  return c;
}

}  // namespace reelforge
