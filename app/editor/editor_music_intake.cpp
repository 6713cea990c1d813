// Tracks entering the editor: the music screen and its answers, one placed and named record
// per file, and the row places turned into start times before every build and save.
#include <cstdio>

#include "app/editor/music_placement.h"
#include "app/editor/reel_geometry.h"
#include "app/editor/view_controller.h"
#include "app/services/mrw_base_analytics.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/ui/navigation_controller.h"
#include "reelforge/model/facade/data_controller.h"

namespace sonvelle {

namespace {
// Where a track came from. setMusicProperty stores the code in the record and picks the track's
// name and place by it.
constexpr int32_t kTypeRecording = 0, kTypeBuiltIn = 1, kTypeCatalogue = 2, kTypeLibrary = 3;

// Returns 0 for a missing asset and for a duration that is infinite or not a number, so logs and
// events get a finite value.
double assetSeconds(const reelforge::MusicProperty& music) {
  if (!music.avMusicAsset) return 0;
  const double s = music.avMusicAsset->duration().seconds();
  return std::isfinite(s) ? s : 0;
}
}  // namespace

// Refused during a recording. A null sender opens the music screen without recording a click.
void ViewController::btnAddMusicPressed(const void* sender) {
  if (isRecording()) return;
  if (sender) events->tagEvent("Clicked", {{"screen name", "editing"}, {"button name", "music"}});
  if (boolPlayerPlaying) playerPausePlay();
  loadMusicStore();
}

void ViewController::loadMusicStore() {
  auto screen = MusicViewController::init();
  if (!screen) {
    core::log("loadMusicStore: no music screen");
    return;
  }
  auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  screen->setDelegate(std::shared_ptr<MusicViewControllerDelegate>(self, self.get()));
  auto nav = std::make_shared<ui::NavigationController>(screen);
  nav->setNavigationBarHidden(true);
  nav->modalPresentationStyle = ui::ModalPresentationStyle::OverCurrentContext;
  // Stays set while the user is choosing. setMusicProperty and recordPressedOnMusicViewController
  // clear it once there is a track or a wish to record.
  needShowFirstOnBoard = true;
  ui::ViewController* presenter = navigationController();
  if (!presenter) presenter = this;
  presenter->presentViewController(nav, true);
}

// The order matters: setMusicProperty appends the record, the event then reads its duration and
// name from the end of the list, and the composition is built with the track in it.
void ViewController::selectedMusicOfCategoryAtPath(const std::string& name, const std::string& category,
                                                   const core::URL& path) {
  core::log("musicName: {}", name);
  core::log("musicDDPath: {}", path.absoluteString());
  setMusicProperty(path, kTypeCatalogue, name);
  fireEventMusicImprotedOfCategory(category, "tracks");
  createVideoComposition();
  // The composition has just been built, so no further build is asked for.
  boolComposeNewComposition = false;
}

// No name comes with a library file, so setMusicProperty gets it from the asset's title through
// getMusicName.
void ViewController::selectedLibraryMusicUrl(const core::URL& url) {
  setMusicProperty(url, kTypeLibrary, std::nullopt);
  fireEventMusicImprotedOfCategory("n/a", "music");
  createVideoComposition();
  boolComposeNewComposition = false;
}

// Recording starts when the music screen has finished closing, so the two screens don't overlap.
// Without a screen to close it starts at once.
void ViewController::recordPressedOnMusicViewController(const std::shared_ptr<MusicViewController>& screen) {
  needShowFirstOnBoard = false;
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  auto loadAfter = [weak] {
    if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->loadRecording();
  };
  if (!screen) {
    loadAfter();
    return;
  }
  screen->dismissViewController(true, loadAfter);
}

// An index outside the store, or an entry without a file, is ignored. This path doesn't build the
// composition itself; it leaves the flag set instead.
void ViewController::selectedMusic(int64_t index) {
  const auto& store = SNVLDataController::sharedInstance()->getStoreMusic();
  if (index < 0 || index >= static_cast<int64_t>(store.size()) || !store[index]->url) return;
  setMusicProperty(*store[index]->url, kTypeBuiltIn, std::nullopt);
  boolComposeNewComposition = true;
}

// Appends one record and fills in type, name and position before its row is made, because
// createMusicViewOfMusicProperty reads the name and position from the record.
void ViewController::setMusicProperty(const core::URL& url, int32_t type, const std::optional<std::string>& name) {
  needShowFirstOnBoard = false;
  showOnMusicBoardings();
  dataCntl->addMusicPropertyWithURL(url);
  // The new record is taken from the end of the list, which is also the index its row gets as a
  // tag.
  auto record = dataCntl->getMusicPropertyOfIndex(dataCntl->getMusicPropertyCount() - 1);
  if (!record) return;
  char line[64];
  std::snprintf(line, sizeof line, "URL %f", assetSeconds(*record));
  core::logLine(line);
  record->intAudioType = type;
  // A catalogue track comes with a file name, which loses its mp3 ending; a built-in track keeps
  // the name it was given; recorded and library tracks ask getMusicName.
  if (type == kTypeCatalogue)
    record->strMusicName = music_rows::nameWithoutMp3(name.value_or(""));
  else if (type == kTypeBuiltIn)
    record->strMusicName = name;
  else
    record->strMusicName = getMusicName(*record, type);
  // A new track starts at the playhead, which is the present scroll offset. A recording goes to
  // the offset kept in flLastContentofset instead, since the reel may have moved in the meantime.
  record->flWaveViewPositionX = type == kTypeRecording ? flLastContentofset : viewScrollAudioEditing->contentOffset().x;
  createMusicViewOfMusicProperty(record);
}

// A library file without a title passes an empty list on, so libraryTitle decides what such a
// track is called.
std::string ViewController::getMusicName(const reelforge::MusicProperty& music, int32_t type) {
  if (type == kTypeLibrary) {
    std::vector<std::string> titles;
    if (music.avMusicAsset)
      if (auto t = music.avMusicAsset->commonMetadataTitle()) titles.push_back(*t);
    return music_rows::libraryTitle(titles);
  }
  if (type == kTypeRecording) return SNVLDataController::sharedInstance()->getNameForRecordedMusic();
  return music.strMusicName.value_or("");
}

// Describes the last record in the list, so it has to follow setMusicProperty directly. With an
// empty list just the source and the category are sent.
void ViewController::fireEventMusicImprotedOfCategory(const std::string& category, const std::string& type) {
  const int32_t count = dataCntl->getMusicPropertyCount();
  auto record = count > 0 ? dataCntl->getMusicPropertyOfIndex(count - 1) : nullptr;
  std::map<std::string, std::string> attributes{{"source", type}, {"category", category}};
  if (record) {
    attributes["duration"] = MRWBaseAnalytics::getMusicDurationAsString(assetSeconds(*record));
    if (record->strMusicName) attributes["NAME"] = *record->strMusicName;
  }
  std::string text = "Music imported";
  // The map sorts its keys with capitals first, so the logged line reads NAME, category, duration,
  // source.
  for (auto& [k, v] : attributes) text += " " + k + "=" + v;
  core::logLine(text);
  events->tagEvent("Music imported", attributes);
}

// Turns each row's place on the reel into the times the composition uses. Drags change just the
// place, so the times are out of date until this has run.
void ViewController::updateMusicProperty() {
  for (int32_t i = 0; i < dataCntl->getMusicPropertyCount(); ++i) {
    auto record = dataCntl->getMusicPropertyOfIndex(i);
    if (!record) continue;
    // One place gives two times, the moment the track appears and timeWaveInNegative, and they are
    // stored together so that they agree.
    auto times = music_rows::startTimesForPosition(record->flWaveViewPositionX, flTotalDuration, flVideoThumbLength);
    record->timeAppear = times.appear;
    record->timeWaveInNegative = times.waveInNegative;
    char line[256];
    // snprintf cuts the text off at the buffer's size, so a long address shortens the log line and
    // does no more harm.
    std::snprintf(line, sizeof line, "MusicProperty Url %s => %f\nAppear %f\nDuration %f Volume %f\nWave View %f",
                  record->url ? record->url->absoluteString().c_str() : "(null)", assetSeconds(*record),
                  record->timeAppear.seconds(), record->timeDuration.seconds(), record->flVolume,
                  record->flWaveViewPositionX);
    core::logLine(line);
  }
}

// Pulls rows that stand too far along the reel back to where they fit, corrects their records
// first and then redraws and rebuilds once for all of them.
void ViewController::checkMusicProperty() {
  flMinDistance = reel::minimumDistance(flVideoThumbLength, flTotalDuration);
  const int32_t count = dataCntl->getMusicPropertyCount();
  if (count == 0) return;
  bool changed = false;
  for (int32_t i = 0; i < count; ++i) {
    auto record = dataCntl->getMusicPropertyOfIndex(i);
    if (!record) continue;
    auto place = music_rows::pulledBackPosition(record->flWaveViewPositionX, flVideoThumbLength, flMinDistance);
    // No value means that the row may stay where it is.
    if (!place) continue;
    record->flWaveViewPositionX = *place;
    // The start time follows the new place at once, in steps of a thirtieth of a second.
    record->timeAppear = core::Time::makeWithSeconds(getSeekTime(*place), 30);
    changed = true;
  }
  if (!changed) return;
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  // Put on the main queue, so the caller finishes first. The rows come before the composition
  // because changeMusicViews may settle the positions once more.
  core::Queue::main().async([weak] {
    auto s = std::static_pointer_cast<ViewController>(weak.lock());
    if (!s) return;
    s->changeMusicViews();
    s->createVideoComposition();
  });
}

// Both row builders call this after setting the content height, and before they compare that
// height with the visible one.
void ViewController::adjustMusicPanel() {
  adjustActionPanel();
  // The add-music area stands where the first row goes, so it shows only while there is no
  // track (the tools' button stays).
  if (auto area = viewScrollAudioEditing->subviewWithTag(music_rows::kAddMusicAreaTag))
    area->setHidden(dataCntl->getMusicPropertyCount() > 0);
}

}  // namespace sonvelle
