#pragma once

#include <string>

namespace sonvelle {

// The one movie file that every save overwrites: Documents/SNVL/SNVLMovie.mov (an MPEG-4
// container despite the name).
class MRWDDPathManager {
public:
  // Makes Documents/SNVL first when it is missing (one level, errors ignored).
  static std::string getDDPathForVideoSaving();
  // Deletes the movie (a missing file is no error) and logs the path. Called at termination.
  static void clearSavedVideo();
};

}  // namespace sonvelle
