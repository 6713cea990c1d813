/*
 * Runs the project store together with the editing facade and model, on real files in a fresh home
 * folder. Most cases change something, call reopen() to drop the manager and its contexts, and
 * check what comes back from disk. Projects are new objects after that, so guids are compared
 * instead of pointers. The editing model is not emptied by reopen(); asking for the resumable
 * status loads the selected project into it. The clock moves only through advanceDate(), which
 * gives projects distinct dates to sort by.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/services/project_manager.h"
#include "app/services/project_store_test_fixture.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/user_defaults.h"
#include "platform/ui/application.h"

namespace sonvelle {
namespace {

namespace fs = std::filesystem;

class ProjectStoreTest : public ProjectStoreFixture {};

TEST_F(ProjectStoreTest, ProjectsAreListedNewestFirstAndTheFrontOneStaysFirstAfterASave) {
  EXPECT_TRUE(manager()->allProjets().empty());
  auto older = newProject();
  ASSERT_TRUE(older);
  EXPECT_EQ(manager()->projectAtIndex(0), older);
  EXPECT_EQ(manager()->activeProject(), older);
  // Without this step both projects would carry the same date and their order after reopening
  // would not be settled by it.
  advanceDate(10);
  auto newer = newProject();
  EXPECT_EQ(manager()->projectAtIndex(0), newer);
  const std::string olderGuid = older->guid(), newerGuid = newer->guid();

  reopen();
  ASSERT_EQ(manager()->allProjets().size(), 2u);
  EXPECT_EQ(manager()->projectAtIndex(0)->guid(), newerGuid);
  EXPECT_EQ(manager()->projectAtIndex(1)->guid(), olderGuid);
  // The nearest indexes outside a list of two, one on each side; removing at either must leave
  // both projects.
  for (int64_t outside : {int64_t(-1), int64_t(2)}) {
    EXPECT_EQ(manager()->projectAtIndex(outside), nullptr);
    manager()->removeProjectAtIndex(outside);
  }
  EXPECT_EQ(manager()->allProjets().size(), 2u);

  manager()->editProject(manager()->projectAtIndex(1));
  // Counted from the start, the newer project is dated 10 s and the older one now gets 20 s, so it
  // sorts first when the list is read again.
  advanceDate(10);
  manager()->updateCurrentProjectPosition();
  EXPECT_EQ(manager()->projectAtIndex(0)->guid(), olderGuid);
  // Moving the project changes only memory and the unsaved record; this save is what lets the new
  // order survive the reopening.
  manager()->saveCurrentProject();
  reopen();
  EXPECT_EQ(manager()->projectAtIndex(0)->guid(), olderGuid);
}

TEST_F(ProjectStoreTest, FirstTimeLaunchedAnswersYesOnce) {
  // The fresh home folder has no such default yet, and the first question itself sets it.
  EXPECT_TRUE(ProjectManager::isFirstTimeLaunched());
  EXPECT_FALSE(ProjectManager::isFirstTimeLaunched());
  // On disk, so the next run of the app answers NO as well.
  EXPECT_TRUE(core::UserDefaults(core::UserDefaults::standard().path()).boolForKey("FirstTime"));
}

TEST_F(ProjectStoreTest, RemovingSavesTheDeletionThenDeletesTheFilesAndClearsTheActiveProject) {
  auto withFiles = newProject();
  withFiles->setHumanMaskVideo(std::string("mask.mov"));
  withFiles->save();
  std::string maskPath = ClipEditorLink::shared()->getDDPathToStoreMaskVideo() + "mask.mov";
  writeFile(maskPath);
  writeFile(withFiles->thumbPath());
  advanceDate(10);
  auto withoutFiles = newProject();  // active; its mask and thumbnail files do not exist
  const std::string keptGuid = withFiles->guid();

  // Index 0 is the later project, the one without files, so this also covers a removal that finds
  // nothing to delete on disk.
  manager()->removeProjectAtIndex(0);
  EXPECT_EQ(manager()->activeProject(), nullptr);
  ASSERT_EQ(manager()->allProjets().size(), 1u);
  // With no active project the background save writes nothing for the removed one.
  core::NotificationCenter::defaultCenter().post(ui::ApplicationDidEnterBackgroundNotification);
  reopen();
  ASSERT_EQ(manager()->allProjets().size(), 1u);
  EXPECT_EQ(manager()->projectAtIndex(0)->guid(), keptGuid);

  // The list was read anew, so this removes a new object for the first project. The old pointer
  // still gives the right thumbnail path below, because the path is built from the guid.
  manager()->removeProjectAtIndex(0);
  EXPECT_FALSE(fs::exists(maskPath));
  EXPECT_FALSE(fs::exists(withFiles->thumbPath()));
  reopen();  // no further save: the deletion was already on disk
  EXPECT_TRUE(manager()->allProjets().empty());
  EXPECT_TRUE(wickbase::MRCoreObject::read<MusicPropertyDTO>({}, ProjectManager::defaultContext()).empty());
}

TEST_F(ProjectStoreTest, AMaskNameThatLeadsOutOfTheMaskFolderIsNeitherDeletedNorOpened) {
  auto project = newProject();
  std::string outside = documents() + "/escape.mov";
  writeFile(outside);
  // The setter accepts the name as it is; it is maskVideoPath() that turns it down, and the checks
  // below rely on that for both opening and deleting.
  project->setHumanMaskVideo(std::string("../../escape.mov"));
  project->save();
  EXPECT_EQ(project->maskVideoPath(), std::nullopt);
  // A refused mask name does not block the project: it resumes as usual, only without a mask
  // movie.
  EXPECT_EQ(facade()->getResumableStatusForSelectedProject(), kResumable);
  EXPECT_EQ(dataController()->getHUmanMaskVideoUrl(), std::nullopt);
  manager()->removeProjectAtIndex(0);
  EXPECT_TRUE(fs::exists(outside));
}

TEST_F(ProjectStoreTest, SavingTwiceKeepsExactlyTheMusicOfTheLastSave) {
  auto project = newProject();
  addLibrarySong(tone());
  addLibrarySong(tone());
  // The first save stores two tracks and the second one. Adding without replacing would leave
  // three records, while replacing leaves one.
  facade()->saveCurrentProject();
  dataController()->removeMusicPropertyByIndex(0);
  facade()->saveCurrentProject();
  const std::string guid = project->guid();
  reopen();
  auto stored =
      wickbase::MRCoreObject::read<MusicPropertyDTO>({{"parentGuid", guid}}, ProjectManager::defaultContext());
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_TRUE(stored[0]->value());
  // The remaining song was added second, yet after the removal of the first it is stored with
  // index 0.
  EXPECT_EQ(stored[0]->value()->intMusicSelected, 0);
}

TEST_F(ProjectStoreTest, TheAIListIsAbsentUntilSavedAndKeepsAnUnfinishedRangeOpen) {
  auto neverSaved = newProject();
  advanceDate(10);
  auto saved = newProject();
  facade()->saveCurrentProject();  // no ranges
  const std::string neverSavedGuid = neverSaved->guid(), savedGuid = saved->guid();
  reopen();
  // The project at index 1 was created but not saved from the editor, so its list is none. The one
  // at index 0 was saved without ranges and has an empty array.
  EXPECT_EQ(manager()->projectAtIndex(1)->getAIEffctListAsNSObject(), std::nullopt);
  EXPECT_EQ(manager()->projectAtIndex(0)->getAIEffctListAsNSObject(), core::Value::array());

  manager()->editProject(manager()->projectAtIndex(0));
  ASSERT_EQ(facade()->getResumableStatusForSelectedProject(), kResumable);
  // The range starts at 3/2, which is 1.5 s, and has no end. The start is expected back as
  // 900/600, the same 1.5 s at a timescale of 600, and the end must pass through its boxed form
  // and return as infinity.
  dataController()->setAIFilterTimeRanges({{core::Time::make(3, 2), core::Time::positiveInfinity(), 5, 2}});
  facade()->saveCurrentProject();
  reopen();
  manager()->editProject(manager()->projectAtIndex(0));
  ASSERT_EQ(facade()->getResumableStatusForSelectedProject(), kResumable);
  auto ranges = dataController()->getAIFilterTimeRanges();
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].start, core::Time::make(900, 600));
  EXPECT_TRUE(ranges[0].end.isPositiveInfinity());
  EXPECT_EQ(ranges[0].effect, 5);
}

TEST_F(ProjectStoreTest, RecordsThatDoNotDecodeReadAsMissing) {
  auto project = newProject();
  addLibrarySong(tone());
  addLibrarySong(tone());
  facade()->saveCurrentProject();
  auto music = wickbase::MRCoreObject::read<MusicPropertyDTO>({{"parentGuid", project->guid()}},
                                                              ProjectManager::defaultContext());
  ASSERT_EQ(music.size(), 2u);
  // Writes raw bytes past setValue(), so one of the two records no longer decodes. The other must
  // still load, which gives a count of 1 along with the missing-music status.
  music[0]->setValueForKey("musicProperty", store::Blob{{'{', 'x'}});
  project->save();
  reopen();
  manager()->editProject(manager()->projectAtIndex(0));
  EXPECT_EQ(facade()->getResumableStatusForSelectedProject(), kResumableMusicMissing);
  EXPECT_EQ(dataController()->getMusicPropertyCount(), 1);

  // Only the guid of the old project object is used from here on; the records come from the
  // context opened after reopen().
  auto video = wickbase::MRCoreObject::read<VideoPropertyDTO>({{"parentGuid", project->guid()}},
                                                              ProjectManager::defaultContext());
  ASSERT_EQ(video.size(), 1u);
  video[0]->setValueForKey("videoProperty", store::Blob{{'n', 'o'}});
  // Saved through the active project, since the earlier pointer belongs to the context that
  // reopen() dropped.
  manager()->activeProject()->save();
  reopen();
  manager()->editProject(manager()->projectAtIndex(0));
  EXPECT_EQ(facade()->getResumableStatusForSelectedProject(), kResumableVideoMissing);
  EXPECT_EQ(dataController()->getMusicPropertyCount(), 1);  // the model is left as it was
}

TEST_F(ProjectStoreTest, EnteringTheBackgroundSavesAndReloadsTheModelFromTheStore) {
  auto project = newProject();
  ProjectManager::shared();  // registered before anything else listens
  addLibrarySong(tone());
  // Added as a song although it has no audio. The model accepts it, so the count is 2 until the
  // background save and reload leave only the tone, in the model and in the store.
  addLibrarySong(silentMovie());  // no sound
  ASSERT_EQ(dataController()->getMusicPropertyCount(), 2);
  ui::Application::shared().enterBackground();
  EXPECT_EQ(dataController()->getMusicPropertyCount(), 1);
  const std::string guid = project->guid();
  reopen();
  auto stored =
      wickbase::MRCoreObject::read<MusicPropertyDTO>({{"parentGuid", guid}}, ProjectManager::defaultContext());
  EXPECT_EQ(stored.size(), 1u);
}

}  // namespace
}  // namespace sonvelle
