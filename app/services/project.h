#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/project_child_records.h"
#include "platform/core/date.h"
#include "platform/core/value.h"
#include "reelforge/model/image.h"
#include "reelforge/model/music_property.h"
#include "reelforge/model/video_property.h"
#include "wickbase/mr_core_object.h"

namespace sonvelle {

// One saved project: guid, name and creation date, with its clip, music tracks, mask-movie
// file name and AI-effect list kept as child records. Children are read once and kept.
class Project : public wickbase::MRCoreObject {
public:
  static constexpr const char* entityName = "Project";
  using MRCoreObject::MRCoreObject;

  std::string name() const { return stringForKey("name").value_or(""); }
  void setName(const std::string& name) { setValueForKey("name", name); }
  core::Date creationDate() const { return core::Date{doubleForKey("creationDate").value_or(0)}; }
  void setCreationDate(core::Date date) { setValueForKey("creationDate", date.timeIntervalSince1970); }

  void save();    // saves the project's context; a failure is logged and ignored
  bool remove();  // deletes the record (saved at once), then its files; false when not saved
  // Deletes one file; NO when there is none or it cannot be removed.
  static bool removeFileAtPath(const std::string& path);

  // Loaded from thumbPath when none is in memory; never written there.
  reelforge::Image thumbImage();
  void setThumbImage(reelforge::Image image) { thumbImage_ = std::move(image); }
  std::string thumbPath() const { return getImagePath(guid() + "_project.png"); }
  static std::string getImagePath(const std::string& fileName);

  void addVideo(const std::shared_ptr<reelforge::VideoProperty>& clip);          // the record itself
  std::shared_ptr<reelforge::VideoProperty> getVideoProperty();                  // null: none or undecodable
  void setVideoProperty(const std::shared_ptr<reelforge::VideoProperty>& clip);  // stores a copy

  // Replaces every stored music record with these and saves.
  void addMusics(const std::vector<std::shared_ptr<reelforge::MusicProperty>>& musics);
  // None without a guid. A stored record that does not decode is a null entry.
  std::optional<std::vector<std::shared_ptr<reelforge::MusicProperty>>> getAllMusicProperty();
  void removeAllMusicProperties();

  void addMaskVideo(const std::optional<std::string>& fileName);
  void setHumanMaskVideo(const std::optional<std::string>& fileName);
  std::optional<std::string> getHumanMaskVideo();
  // The mask movie's path, or none when the project names none or a name that would lead out
  // of the mask folder ("..", an absolute path, a NUL).
  std::optional<std::string> maskVideoPath();

  void addAIEffectListAsNSObject(const std::optional<core::Value>& list);
  void setAIEffectListAsNSObject(const std::optional<core::Value>& list);
  std::optional<core::Value> getAIEffctListAsNSObject();

  // A slow-motion clip's start and end rebuilt at the timescale of its asset's duration, its
  // duration recomputed and its section fitted into the trim. Other clips are left alone.
  static void retimeSlowMotionClip(const std::shared_ptr<reelforge::VideoProperty>& clip);

private:
  // The child kept in `kept`, read from the store on first use.
  template <class Child>
  std::shared_ptr<Child> child(std::shared_ptr<Child>& kept);
  // Inserts a child with the value, keeps it and saves the context.
  template <class Child, class Value>
  void addChild(std::shared_ptr<Child>& kept, const Value& value);
  // Sets the value on the child, adding one when the project has none; does not save.
  template <class Child, class Value>
  void setChild(std::shared_ptr<Child>& kept, const Value& value);
  void saveContext();

  reelforge::Image thumbImage_;
  std::shared_ptr<VideoPropertyDTO> video_;
  std::shared_ptr<MaskDTO> mask_;
  std::shared_ptr<AIEffectListDTO> aiList_;
  std::optional<std::vector<std::shared_ptr<reelforge::MusicProperty>>> musics_;
};

}  // namespace sonvelle
