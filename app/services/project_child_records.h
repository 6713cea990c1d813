#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/uuid.h"
#include "platform/core/value.h"
#include "reelforge/model/music_property.h"
#include "reelforge/model/video_property.h"
#include "wickbase/mr_core_object.h"

namespace sonvelle {

// The child records of a project. None has a relationship: each names its project by carrying
// the project's guid in "parentGuid", and has a guid of its own. Each keeps one stored value,
// read with value() and written with setValue().
class ProjectChildRecord : public wickbase::MRCoreObject {
public:
  using MRCoreObject::MRCoreObject;
  // A new record of T with a new guid and the given parent, inserted (not yet saved).
  template <class T>
  static std::shared_ptr<T> insertChild(const std::shared_ptr<wickbase::ManagedObjectContext>& context,
                                        const std::string& parentGuid);
  std::string parentGuid() const { return stringForKey("parentGuid").value_or(""); }
};

// The project's clip: a VideoProperty or SlowMoVideoProperty record.
class VideoPropertyDTO : public ProjectChildRecord {
public:
  static constexpr const char* entityName = "VideoPropertyDTO";
  using ProjectChildRecord::ProjectChildRecord;
  // Decoded once and kept; null when none is stored or it does not decode.
  std::shared_ptr<reelforge::VideoProperty> value();
  void setValue(const std::shared_ptr<reelforge::VideoProperty>& record);

private:
  bool decoded_ = false;
  std::shared_ptr<reelforge::VideoProperty> value_;
};

// One music track of the project.
class MusicPropertyDTO : public ProjectChildRecord {
public:
  static constexpr const char* entityName = "MusicPropertyDTO";
  using ProjectChildRecord::ProjectChildRecord;
  // Null when the stored record does not decode.
  std::shared_ptr<reelforge::MusicProperty> value() const;
  void setValue(const std::shared_ptr<reelforge::MusicProperty>& record);
};

// The file name of the project's person-mask movie.
class MaskDTO : public ProjectChildRecord {
public:
  static constexpr const char* entityName = "MaskDTO";
  using ProjectChildRecord::ProjectChildRecord;
  std::optional<std::string> value() const { return stringForKey("maskFileName"); }
  void setValue(const std::optional<std::string>& name);
};

// The project's AI-effect ranges: an array of {"startTime", "endTime", "filter", "category"}.
// JSON has no infinity, so a non-finite number is kept as {"$double": "inf" | "-inf" | "nan"}
// and read back as that number: an unfinished range still ends at +infinity after a restart.
class AIEffectListDTO : public ProjectChildRecord {
public:
  static constexpr const char* entityName = "AIEffectListDTO";
  using ProjectChildRecord::ProjectChildRecord;
  std::optional<core::Value> value() const;  // none when nothing is stored
  void setValue(const std::optional<core::Value>& list);

  static core::Value encodeNonFinite(const core::Value& value);
  static core::Value decodeNonFinite(const core::Value& value);
};

template <class T>
std::shared_ptr<T> ProjectChildRecord::insertChild(const std::shared_ptr<wickbase::ManagedObjectContext>& context,
                                                   const std::string& parentGuid) {
  return MRCoreObject::insertIntoContext<T>(context, {{"guid", core::uuidString()}, {"parentGuid", parentGuid}});
}

}  // namespace sonvelle
