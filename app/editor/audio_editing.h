#pragma once

#include <memory>

#include "reelforge/model/music_property.h"

namespace sonvelle {

// What the audio trim screen tells the editor; it calls exactly one of the first two and
// dismisses itself.
class AudioEditing {
public:
  virtual ~AudioEditing() = default;
  // Done, and Delete after confirmation (deleted YES).
  virtual void setTrimmedAudioProperty(const std::shared_ptr<reelforge::MusicProperty>& music, bool deleted) = 0;
  virtual void audioTrimmingBacked() = 0;
  virtual void audioTrimmingCanceled() = 0;
};

}  // namespace sonvelle
