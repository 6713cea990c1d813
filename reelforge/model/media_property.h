#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "wickbase/mr_object.h"

namespace reelforge {

// Record kinds (mediaPropertyType).
enum MediaPropertyType : int64_t {
  kMediaPropertyTypeMusic = 0,
  kMediaPropertyTypeVideo = 1,
  kMediaPropertyTypeSlowMoVideo = 2,
  kMediaPropertyTypeImgVideo = 3,
  kMediaPropertyTypeImage = 4,
  kMediaPropertyTypeTransition = 5,  // transitions and themes
};

// Base of every timeline record: its kind and the properties that are never saved. Its hooks
// save numbers, transforms, times and ranges in their text forms and leave the rest to MRObject.
class MediaProperty : public wickbase::MRObject {
public:
  MediaProperty() = default;

  int64_t mediaPropertyType = 0;

  // Names never saved and cleared on restore; absent means nothing is left out.
  std::optional<std::vector<std::string>> propertiesToIgnore() const;
  void setPropertiesToIgnore(std::optional<std::vector<std::string>> names);
  bool isIgnoredKey(const std::string& key) const;

  std::string className() const override { return "MediaProperty"; }
  static const wickbase::PropertyList& propertyList();
  const wickbase::PropertyList& properties() const override { return propertyList(); }

  std::optional<core::Value> serializeValue(const wickbase::PropertyValue& value, const std::string& key) override;
  void updateValue(const core::Value& value, const std::string& key) override;

  // A copy of the receiver's own class (copyWithZone:); the base makes none.
  virtual std::shared_ptr<MediaProperty> copy() const { return nullptr; }

  // A record restored from its saved form or archived text; null for anything that is not a
  // timeline record. Registers the record classes on first use.
  static std::shared_ptr<MediaProperty> recordWithSavedForm(const core::Value& form);
  static std::shared_ptr<MediaProperty> recordWithArchivedData(std::string_view json);
  static void registerRecordClasses();

private:
  mutable std::mutex ignoreMutex_;
  std::optional<std::vector<std::string>> propertiesToIgnore_;
};

}  // namespace reelforge
