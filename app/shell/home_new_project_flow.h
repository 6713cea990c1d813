#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/project_editor.h"
#include "platform/core/geometry.h"
#include "platform/ui/view_controller.h"
#include "snapwell/media.h"

namespace sonvelle {

// The home screen's part of the new-project road: the "create new" button and its guard, the
// picker's client and event listener, and the hand-over of the picked video to the editor with
// the music screen over it. The home screen inherits it and answers homeScreen().
class HomeNewProjectFlow {
public:
  static constexpr long kMediaTypeVideos = 2;
  static constexpr double kButtonGuardSeconds = 0.5;
  static constexpr int kActivityIndicatorTag = 100991;

  virtual ~HomeNewProjectFlow() = default;

  // sender null: the grid's placeholder cell.
  void btnCreateNewPressed(const void* sender);
  void showPickerWithAnimation(bool animated);

  // The picker's client.
  long maxSelectedMedia() const { return 1; }
  core::Size selectedImageSize() const { return {1024, 1024}; }
  bool shouldHideCancelBtn() const { return false; }
  void mediaPickerWillStartLoading() {}
  void mediaPickerDidEndLoading();
  void dismissMediaPicker(ui::ViewController& picker);
  void mediaPickerDidFinishPickingMediaWithInfo(ui::ViewController& picker,
                                                const std::vector<snapwell::MediaPtr>& mediaList);

  // The picker's event listener.
  void pickerBackPressed();
  void pickerCameraPressed();
  void pickerAssetSelected();
  void pickerAlbumSelected();
  void pickerAlbumChangedBySwipe();
  void pickerCameraUsed();
  void pickerFrontCameraUsed();
  void pickeriCloudMediaUsed();

  // The editor, created on the first project and reused.
  void createViewController();
  std::shared_ptr<ProjectEditor> viewController;
  // Makes the editor (the main editor from its storyboard; tests stand in their own).
  std::function<std::shared_ptr<ProjectEditor>()> makeEditor = [] { return makeMainEditor(); };

  static void insertActivityIndicator(ui::View& view);
  static void removeActivityIndicator(ui::View& view);
  void mediaPickerCancelPressed();

  bool boolShouldDisablePickerShowingOption = false;

protected:
  virtual std::shared_ptr<ui::ViewController> homeScreen() = 0;

private:
  void sendPickerEvent(const std::string& callback, const std::string& event, const std::string& key,
                       const std::string& value);
  void presentMusicThenPushEditor(std::shared_ptr<ui::ViewController> home);
};

}  // namespace sonvelle
