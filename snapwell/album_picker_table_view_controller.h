#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/font.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "snapwell/album_model.h"
#include "snapwell/media_picker_protocol.h"
#include "snapwell/photo_manager.h"

namespace snapwell {

class PickerStoryboard;

// The album list's reports to its owner.
class AlbumPickerDelegate {
public:
  virtual ~AlbumPickerDelegate() = default;
  virtual void pickedAlbumWithAlbumModel(const std::shared_ptr<AlbumModel>& album) = 0;
  // Optional: a font for a key "family:size" ("Raleway-Bold:14" for the chosen row,
  // "Raleway-Medium:14" for the others); nullopt when not answered.
  virtual std::optional<ui::Font> fontsForKey(const std::string& /*key*/) { return std::nullopt; }
};

// A table of the catalogue's albums with thumbnail, title and count. Choosing a row marks that
// album (at most one is marked), reports it and dismisses the list; library changes and the
// picker's "camera roll" broadcast choose again. No screen of this program presents it.
class AlbumPickerTableViewController : public ui::ViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public MediaPickerProtocol,
                                       public MediaPickerBroadcastProtocol {
public:
  static std::shared_ptr<AlbumPickerTableViewController> initWithStoryBoard(
      PickerStoryboard& storyboard, std::shared_ptr<PhotoManager> photoManager,
      std::weak_ptr<AlbumPickerDelegate> delegate);

  void loadView() override;
  void viewDidLoad() override;
  std::shared_ptr<ui::View> getView() override;
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

  void loadFirstTime();
  double rowHeight();  // also kept in flImageWidth

  int numberOfRowsInSection(ui::TableView&, int) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
  void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;

  void photoLibraryChanged(ui::ViewController* picker, const photos::ChangePtr& change) override;
  void selectCameraRollAlbum(ui::ViewController* picker) override;

  std::shared_ptr<PhotoManager> photoManager;
  std::weak_ptr<AlbumPickerDelegate> customDelegate;
  std::shared_ptr<AlbumModel> lastSelectedAlbum;
  double flImageWidth = 0;

private:
  void chooseRow(const ui::IndexPath& ip);
  void reloadRow(const ui::IndexPath& ip);
  std::shared_ptr<ui::TableView> tableView_;
};

}  // namespace snapwell
