#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/time.h"

// The arithmetic of music tracks on the editor's audio rows: names, start times from row
// places, row geometry, the loop pattern and the row drag with its two snapping points.
// Lengths are points on the reel (L long for a clip of d seconds, m = L / d points a second).
namespace sonvelle::music_rows {

// ---- Names ----
// A catalogue file name with every ".mp3" taken out (one pass, left to right).
std::string nameWithoutMp3(const std::string& name);
// A single blank counts as no name.
bool isBlankNameOfMusic(const std::string& text);
// A library song's name from its "title" metadata values in visiting order: the last one,
// unless the running check says it is empty or blank, then "Unknown".
std::string libraryTitle(const std::vector<std::string>& titles);

// ---- Start times ----
struct StartTimes {
  core::Time appear;          // where the track starts in the composition
  core::Time waveInNegative;  // how much of the kept piece lies before the clip's start
};
// From a row's place x (points from the reel's start), at timescale 30.
StartTimes startTimesForPosition(double x, double durationSeconds, double length);
// The place a track starting too late on a shorter clip is pulled back to (L − m), or nullopt
// when it may stay (also when it stands there already).
std::optional<double> pulledBackPosition(double x, double length, double minDistance);

// ---- Row geometry ----
constexpr double kRowPitch = 70;
constexpr double kFirstRowY = 30;
constexpr double kRowHeight = 40;
constexpr double kRowGrabMargin = 100;  // the wave lies this far inside its container
constexpr int kWaveTag = 112;
constexpr int kTimeLabelTag = 4321;
constexpr int kNameLabelTag = 4322;
constexpr int kRecordingTimeLabelTag = 9898;
constexpr int kEditButtonViewTag = 10101;
constexpr int kLoopPatternTagBase = 1110;
constexpr int kAddMusicAreaTag = 987;
constexpr int kEmptyAreaTag = 100;
constexpr int kReelContainerTag = 111;

double rowY(long index);
double contentHeight(long rows);
// A container made when the track is added, and one made by a rebuild.
double newRowContainerWidth(double waveLength);
double rebuiltRowContainerWidth(double waveLength);
// Where a looped track's icon sits in its container.
double loopIconX(double waveLength);
// Where the loop pattern starts on the reel: the track's end, or 0 when that is not positive.
double loopPatternStart(double x, double waveLength);
// The loop pattern's width from the track's end e to the reel's end in whole tiles of width
// tile; 0 under one tile.
double loopPatternWidth(double length, double patternStart, double tile);
// A track must end more than one second into the clip; one ending at or before m is moved to
// end exactly at m.
double settledPosition(double x, double waveLength, double minDistance);
// The row's time text for the playhead at offset o: the time into the track under it, empty
// past the track's end (2 pt of slack), "00:00" while the track starts after it.
std::string rowTimeText(double x, double offset, double waveLength, double durationSeconds, double length);

// ---- The row drag ----
// The drag's state between callbacks. The two latches keep their values between drags.
struct RowDrag {
  double flPositionX = 0;                   // the dragged start
  double flDuration = 0;                    // the wave's length when the drag began
  bool boolJumpAudioView = false;           // armed once the start was more than 10 pt from the clip's start
  bool boolJumpAudioViewToContent = false;  // armed once the start was more than 10 pt from the playhead

  // One callback with the movement t since the last one (moving: began or changed), the reel
  // length, one second in points and the playhead offset. A step breaking a limit is undone.
  void step(double translation, bool moving, double length, double minDistance, double playhead);
};

// ---- Clock texts ----
// Whole seconds as "%02ld:%02ld", minutes past 59 kept ("61:40").
std::string minutesSeconds(double seconds);

}  // namespace sonvelle::music_rows
