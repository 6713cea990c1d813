#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/musiclibrary/media_item.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

namespace musiclibrary {

class MediaPickerController;

enum class MediaType : unsigned { Music = 1, Any = ~0u };

// The picker's answers. A pick carries the chosen songs (one per tap here).
class MediaPickerControllerDelegate {
public:
  virtual ~MediaPickerControllerDelegate() = default;
  virtual void mediaPickerDidPickMediaItems(MediaPickerController& picker, const std::vector<MediaItemPtr>& items) = 0;
  virtual void mediaPickerDidCancel(MediaPickerController& picker) = 0;
};

// A full-screen table of the music folder's songs with a Cancel button. Songs are read on a
// worker when the view loads (or set directly with setItems).
class MediaPickerController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
  static std::shared_ptr<MediaPickerController> make(MediaType types);

  explicit MediaPickerController(MediaType types);
  std::weak_ptr<MediaPickerControllerDelegate> delegate;
  MediaType mediaTypes() const { return types_; }
  const std::vector<MediaItemPtr>& items() const { return items_; }
  void setItems(std::vector<MediaItemPtr> items);
  bool isLoaded() const { return loaded_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  // Picks row i as a tap would.
  void pickItemAtIndex(size_t index);
  void cancel();

  int numberOfRowsInSection(ui::TableView&, int) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 56; }
  void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

  std::shared_ptr<ui::TableView> tableView;
  std::shared_ptr<ui::Button> cancelButton;
  std::shared_ptr<ui::Label> emptyLabel;  // "No Music" when the folder has no songs

private:
  MediaType types_;
  std::vector<MediaItemPtr> items_;
  bool loaded_ = false;
};

// Presents a picker. The real one presents modally (animated); tests use a fake that can
// leave the presentation unfinished, as a picker that never comes up.
class MediaPickerPresenter {
public:
  virtual ~MediaPickerPresenter() = default;
  virtual void present(ui::ViewController& presenter, std::shared_ptr<MediaPickerController> picker,
                       std::function<void()> completion) = 0;

  static std::shared_ptr<MediaPickerPresenter> shared();
  static void setShared(std::shared_ptr<MediaPickerPresenter> presenter);  // null: the real one
};

class ModalMediaPickerPresenter : public MediaPickerPresenter {
public:
  void present(ui::ViewController& presenter, std::shared_ptr<MediaPickerController> picker,
               std::function<void()> completion) override;
};

// Records presentations; finishes them only when told (finishPresenting presents for real).
class FakeMediaPickerPresenter : public MediaPickerPresenter {
public:
  void present(ui::ViewController& presenter, std::shared_ptr<MediaPickerController> picker,
               std::function<void()> completion) override;
  void finishPresenting();

  int presentations = 0;
  std::shared_ptr<MediaPickerController> lastPicker;

private:
  ui::ViewController* presenter_ = nullptr;
  std::function<void()> completion_;
};

}  // namespace musiclibrary
