/*
 * Connects the app's modules to the shell through scene registrations, a picker factory, stored
 * callbacks and two small adapter classes. registerProgramScreens does the program-wide part and
 * runs from setUpApplication, before runProgram creates the app delegate. connectMainEditor does
 * the rest for one editor at a time. The adapters keep no state of their own and pass each call on
 * to the module that owns the work.
 */
#include "app/shell/program_screens.h"

#include "app/clip-editor/ai_effects_data_manager.h"
#include "app/clip-editor/dd_manager.h"
#include "app/clip-editor/effect_filter_catalogue.h"
#include "app/clip-editor/video_edit_screen.h"
#include "app/editor/view_controller.h"
#include "app/export/mrw_dd_path_manager.h"
#include "app/export/pelto_share_screen.h"
#include "app/export/selected_project_view_controller.h"
#include "app/export/video_export_manager.h"
#include "app/music/music_store_manager.h"
#include "app/music/promo_music.h"
#include "app/music/music_store_view_controller.h"
#include "app/services/event_tracker.h"
#include "app/services/shell_neighbours.h"
#include "app/services/snvl_feature_events.h"
#include "app/services/snvl_save_events.h"
#include "app/shell/app_delegate.h"
#include "app/shell/home_screen.h"
#include "app/shell/picker_presenter.h"
#include "app/shell/rateus.h"
#include "app/shell/snapwell_picker_factory.h"

namespace sonvelle {

namespace {

// Home's calls into the catalogues and the exported-movie helper, answered by their owners.
class ProgramShellNeighbours : public ShellNeighbours {
public:
  void loadRequiredAIEffectsData() override { AIEffectsDataManager::shared()->loadRequiredAIEffectsData(); }
  std::string createDirectoryAtPath(const std::string& name) override { return DDManager::createDirectoryAtPath(name); }
  // The returned manager is dropped: asking for the shared instance is the whole start.
  void startMusicCatalogue() override { MusicStoreManager::sharedInstance(); }
  // Home answers the music promotions when it is the program's home screen.
  void setPromoMusicDelegate(void* homeScreen) override {
    // The void pointer carries no type and the cast checks nothing, so the caller must pass a
    // pointer that was an AllProjectViewController* when it was converted; another base or derived
    // type could yield a wrong address.
    auto* home = static_cast<AllProjectViewController*>(homeScreen);
    // shared_from_this needs the screen to be owned by a shared_ptr already, so this cannot run
    // from its constructor. A home screen that does not implement PromoMusicDelegate fails the
    // cast and leaves the current delegate in place.
    if (auto delegate = std::dynamic_pointer_cast<PromoMusicDelegate>(home->shared_from_this()))
      PromoMusic::shared().setDelegate(delegate);
  }
  void clearSavedVideo() override { MRWDDPathManager::clearSavedVideo(); }
};

// The editor's events through the app's analytics and its feature and save events.
class TrackedEditorEvents : public EditorEvents {
public:
  void tagEvent(const std::string& name, const std::map<std::string, std::string>& attributes) override {
    EventTracker::tagEvent(name, attributes);
  }
  void fireEventForScreenName(const std::string& screen, const std::string& feature) override {
    SNVLFeatureEvents::fireEventForScreenName(screen, feature);
  }
  void fireSavedEvent() override { SNVLSaveEvents::fireSavedEvent(); }
};

}  // namespace

void registerProgramScreens() {
  HomeScreen::registerScene();
  PickerPresenter::setDefaultPickerFactory([] { return std::make_shared<SnapwellPickerFactory>(); });
  MusicStoreViewController::registerScene();
  VideoEditScreen::registerScreen();
  PeltoShareScreen::registerScene();
  // The delegate is looked up at each call, not captured, since none exists yet when runProgram
  // gets here. Without a delegate the answer is false.
  PeltoShareScreen::isNewUser() = [] {
    auto app = AppDelegate::sharedInstance();
    return app && app->isNewUser();
  };
  PeltoShareScreen::openRateUsPage() = [] { Rateus::sharedInstance()->openRateUsPage(); };
  SelectedProjectViewController::registerScene();
  registerEffectFilterCatalogue();
  ShellNeighbours::setShared(std::make_shared<ProgramShellNeighbours>());
}

// Call this for each editor instance: the events object is new every time, while the picker
// presenter is the shared one.
void connectMainEditor(ViewController& editor) {
  editor.events = std::make_shared<TrackedEditorEvents>();
  editor.pickerPresenter = PickerPresenter::sharedInstance();
  // The export manager is made when the editor calls this function, not while it is being
  // connected.
  editor.makeExportManager = []() -> std::shared_ptr<SNVLVideoExportManager> { return VideoExportManager::make(); };
}

}  // namespace sonvelle
