#pragma once

#include <memory>
#include <optional>
#include <string>

namespace sonvelle {

// What the project store and the editing facade use of the clip editor's services, which sit
// above them: the folder of person-mask movies and the base address of downloadable lookup
// images. The clip editor registers its own; until then a plain one answers.
class ClipEditorLink {
public:
  virtual ~ClipEditorLink() = default;
  // <Documents>/MRVideos/MaskVideos/ with a trailing slash, created with its parents when missing.
  virtual std::string getDDPathToStoreMaskVideo();
  // The base address of the downloadable lookup images; none before the catalogue has loaded.
  virtual std::optional<std::string> filterURL() { return std::nullopt; }

  static std::shared_ptr<ClipEditorLink> shared();
  static void setShared(std::shared_ptr<ClipEditorLink> link);  // null restores the plain one
};

}  // namespace sonvelle
