#pragma once
// A user's road through the real program, in this process: the application delegate and every
// screen as the program wires them, driven by touches on the views the screens' outlets name.
// The end-to-end test runs it on the virtual clock; the road benchmark on the real one.

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace sonvelle {

class AppDelegate;
class AllProjectViewController;
class ProjectCollectionView;
class ProjectViewCell;
class SelectedProjectViewController;
class ViewController;

namespace road {

// What went wrong on the road, in a sentence.
using Step = std::expected<void, std::string>;

class RoadDriver {
public:
  struct Options {
    std::string home;          // the program's home folder (made when missing)
    std::string outputDir;     // PNGs of the screens and the log; empty: none
    bool virtualClock = true;  // false: the real clock, waiting as long as the screens make a user wait
  };
  explicit RoadDriver(Options options);
  ~RoadDriver();
  RoadDriver(const RoadDriver&) = delete;
  RoadDriver& operator=(const RoadDriver&) = delete;

  // The clip goes into the folder-backed photo library of the home folder, access granted.
  Step addClipToPhotoLibrary(const std::string& path);
  // Sets the process up as the program does and lets the application finish launching.
  Step launch();
  // The saved movie's copy in the library (the asset that is not the clip), "" when none.
  std::string libraryCopyOfTheMovie() const;
  // Step 1's end: the launch video played, the configuration fetch answered, the tasks ran and
  // home shows (the picker opens by itself when the remote switch says so).
  Step waitForHome();

  // Step 2: the picker (opened by itself, else by "create new"), a tap on the newest item of
  // its grid, and the music screen over the new project's editor.
  Step pickNewestClip();
  // Step 3: a category of the music screen, one of its tracks, "Use"; the track downloads
  // from the content mirror when it is not in Documents, and the music screen goes.
  Step chooseTrack(const std::string& category, const std::string& track);

  // Step 4: the clip editor from the editor's Filters button, a category pill and a filter of
  // its strip (its image from the content mirror), then the AI tool (the person mask is made
  // first) and a tap on the tile of a downloadable effect, which downloads and unpacks it;
  // Done goes back to the editor. `effect` is the effect's catalogue name.
  Step chooseFilterAndEffect(const std::string& category, const std::string& filter, const std::string& effect);

  // Step 5: Save, the quality sheet's 1080p (its 4K choice must be hidden for a 1920 clip), the
  // export to Documents/SNVL/SNVLMovie.mov and the library, the share screen, and its Home.
  // `exportSeconds` gets the wall time from the choice to the share screen.
  Step saveAt1080p(double* exportSeconds = nullptr);

  // Steps 6 and 8: a tap on a project of home's grid opens its preview (a screen over home).
  Step openProjectPreview(int item);
  // The preview's "edit": the editor resumes the project.
  Step editFromPreview();
  // The editor's "New": back home.
  Step backHomeFromEditor();
  // The preview over home, or null.
  std::shared_ptr<SelectedProjectViewController> projectPreview() const;
  // Home's project grid, and the cell of one of its items (laid out; null when not shown).
  std::shared_ptr<ProjectCollectionView> projectGrid() const;
  std::shared_ptr<ProjectViewCell> projectCell(int item) const;

  // Step 7: the app goes to the background (its "BGSave" task begins) and is terminated.
  Step enterBackgroundAndTerminate();
  // Step 8: the preview's Delete, confirmed in its alert; home shows its placeholder.
  Step deleteFromPreview();
  // Taps the button of the alert on top whose action has `title`.
  Step answerAlert(const std::string& title);

  // The first view below `root` (depth first) of type T that `match` accepts.
  template <class T>
  static std::shared_ptr<T> findView(
      const std::shared_ptr<ui::View>& root, const std::function<bool(T&)>& match = [](T&) { return true; }) {
    if (!root) return nullptr;
    if (auto typed = std::dynamic_pointer_cast<T>(root); typed && match(*typed)) return typed;
    for (const auto& child : root->subviews())
      if (auto found = findView<T>(child, match)) return found;
    return nullptr;
  }

  // Waits, moving the virtual clock on, until done() holds; for work of worker threads that
  // screens then animate (a picked clip, a download). Up to `realSeconds` of real time.
  bool settleUntil(const std::function<bool()>& done, double realSeconds = 60);
  // The screen on top as a T, or null.
  template <class T>
  std::shared_ptr<T> top() const {
    return std::dynamic_pointer_cast<T>(topScreen());
  }

  // The program's objects.
  std::shared_ptr<AppDelegate> app() const;
  ui::Window* window() const;
  std::shared_ptr<AllProjectViewController> home() const;
  // The screen on top: the presented screen of the top of the navigation stack, all the way up.
  std::shared_ptr<ui::ViewController> topScreen() const;

  // Touches on real views, in window coordinates.
  Step tap(const std::shared_ptr<ui::View>& view, const std::string& what);
  // A first-use hint over the editor takes the next touch: a user taps it away.
  Step closeEditorHint(ViewController& editor);
  Step tapAt(core::Point windowPoint);
  // Drags a scroll view's content by `distance` points along its scrolling direction (negative:
  // towards its end), slowly, so that it does not fling.
  void drag(const std::shared_ptr<ui::ScrollView>& scrollView, double distance);
  // The first visible cell of a collection or table view that `match` accepts, dragging the view
  // up (then back down from its top) until one shows; null when none does.
  std::shared_ptr<ui::CollectionViewCell> findCell(const std::shared_ptr<ui::CollectionView>& view,
                                                   const std::function<bool(ui::CollectionViewCell&)>& match);
  std::shared_ptr<ui::TableViewCell> findCell(const std::shared_ptr<ui::TableView>& view,
                                              const std::function<bool(ui::TableViewCell&)>& match);

  // Time. wait() lets `seconds` pass (virtual: advanced; real: the run loop runs that long).
  void wait(double seconds);
  // Lets time pass in small steps until done() holds, for at most `seconds` of the clock.
  bool waitUntil(const std::function<bool()>& done, double seconds);
  // Waits for work of worker threads that answers on the main queue (downloads, export, file
  // I/O) without moving the virtual clock, up to `realSeconds`.
  bool drainUntil(const std::function<bool()>& done, double realSeconds = 60);

  // A PNG of the key window named "<nn>-<name>.png" in the output folder (nothing without one).
  void snapshot(const std::string& name);

  // Every log line of the program so far (also written to road.log in the output folder).
  std::vector<std::string> logLines() const;
  bool logged(const std::string& line) const;

  const Options& options() const { return options_; }

private:
  void captureLog();
  Options options_;
  std::string clipIdentifier_;
  std::shared_ptr<AppDelegate> delegate_;
  int snapshotCount_ = 0;
  mutable std::mutex logMutex_;
  std::vector<std::string> log_;
  std::FILE* logFile_ = nullptr;
};

}  // namespace road
}  // namespace sonvelle
