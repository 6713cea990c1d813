/*
 * Shows the songs of the music folder in a table and reports a picked row or a cancel to a
 * delegate. Loading the view starts a scan in the background, and its result goes through
 * setItems, which fills the table or shows the "No Music" label. The table asks the controller for
 * its rows and reports taps back to it. Presenting goes through a replaceable shared presenter:
 * the modal one shows the picker at once, while the fake one waits until it is told to finish.
 */
#include "platform/musiclibrary/media_picker_controller.h"

#include <mutex>

#include "platform/musiclibrary/media_library.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace musiclibrary {

namespace {

constexpr const char* kCellIdentifier = "MediaPickerSongCell";
constexpr double kBarHeight = 56;

// Guards the pointer below, not the presenter it points to.
std::mutex gPresenterMutex;
std::shared_ptr<MediaPickerPresenter> gPresenter;

// A song row: title above, artist and album below.
class SongCell : public ui::TableViewCell {
public:
  SongCell() {
    title->setFont(ui::Font::systemFont(17));
    detail->setFont(ui::Font::systemFont(13));
    detail->setTextColor(ui::Color::grayColor());
    contentView()->addSubview(title);
    contentView()->addSubview(detail);
  }
  void layoutSubviews() override {
    ui::TableViewCell::layoutSubviews();
    core::Rect b = contentView()->bounds();
    // Both labels keep 16 points free on each side: content 375 wide gives labels 343 wide. The
    // title takes 6 to 30 from the top and the detail 30 to 48.
    title->setFrame(core::Rect::make(16, 6, b.size.width - 32, 24));
    detail->setFrame(core::Rect::make(16, 30, b.size.width - 32, 18));
  }
  std::shared_ptr<ui::Label> title = std::make_shared<ui::Label>();
  std::shared_ptr<ui::Label> detail = std::make_shared<ui::Label>();
};

// The separator appears only when both parts are there; with neither, the text is empty.
std::string detailText(const MediaItem& item) {
  if (item.artist.empty()) return item.albumTitle;
  if (item.albumTitle.empty()) return item.artist;
  return item.artist + " - " + item.albumTitle;
}

}  // namespace

// A picker has to be owned by a shared_ptr, because viewDidLoad calls shared_from_this, which
// throws otherwise.
std::shared_ptr<MediaPickerController> MediaPickerController::make(MediaType types) {
  return std::make_shared<MediaPickerController>(types);
}

MediaPickerController::MediaPickerController(MediaType types) : types_(types) { setTitle("Music"); }

// Only creates the views and leaves their frames to viewWillLayoutSubviews. The empty label starts
// hidden, so that "No Music" does not show while the scan is still running.
void MediaPickerController::loadView() {
  auto root = std::make_shared<ui::View>(core::Rect::make(0, 0, 375, 667));
  root->setBackgroundColor(ui::Color::whiteColor());
  tableView = std::make_shared<ui::TableView>(core::Rect{});
  tableView->registerClass([] { return std::make_shared<SongCell>(); }, kCellIdentifier);
  root->addSubview(tableView);
  cancelButton = ui::Button::buttonWithType(ui::ButtonType::System);
  cancelButton->setTitle("Cancel", ui::ControlStateNormal);
  root->addSubview(cancelButton);
  emptyLabel = std::make_shared<ui::Label>();
  emptyLabel->setText("No Music");
  emptyLabel->setTextAlignment(ui::TextAlignment::Center);
  emptyLabel->setTextColor(ui::Color::grayColor());
  emptyLabel->setHidden(true);
  root->addSubview(emptyLabel);
  setView(root);
}

void MediaPickerController::viewDidLoad() {
  auto self = std::static_pointer_cast<MediaPickerController>(shared_from_this());
  tableView->dataSource = self;
  tableView->delegate = self;
  // The picker owns the button, so a strong reference in the button's action would form a cycle
  // and keep both alive. The scan's callback uses the weak one as well, so a picker released
  // during the scan is not kept alive for the result.
  std::weak_ptr<MediaPickerController> weakSelf = self;
  cancelButton->addTarget(this, "cancel", ui::ControlEventTouchUpInside, [weakSelf](ui::Control&, const ui::Event*) {
    if (auto picker = weakSelf.lock()) picker->cancel();
  });
  // Items given through setItems before the view was loaded are kept, and no scan starts.
  if (loaded_) return;
  MediaLibrary::loadItems([weakSelf](std::expected<std::vector<MediaItemPtr>, core::Error> result) {
    auto picker = weakSelf.lock();
    // Items set while the scan was running win over its result.
    if (!picker || picker->loaded_) return;
    // A failed scan is treated like an empty folder: the table has no rows and the label shows.
    picker->setItems(result ? std::move(*result) : std::vector<MediaItemPtr>{});
  });
}

void MediaPickerController::viewWillLayoutSubviews() {
  core::Rect b = view()->bounds();
  // At least 20 points stay free at the top. In a view of 375 by 667 with no larger inset, the
  // button lies at x 279, y 20 and measures 88 by 44, leaving 8 points at the right. The table
  // starts at 20 + 56 - 8 = 68 and is 599 high, so it ends at the bottom edge.
  double top = std::max(20.0, view()->safeAreaInsets().top);
  cancelButton->setFrame(core::Rect::make(b.size.width - 96, top, 88, kBarHeight - 12));
  tableView->setFrame(core::Rect::make(0, top + kBarHeight - 8, b.size.width, b.size.height - top - kBarHeight + 8));
  emptyLabel->setFrame(core::Rect::make(0, b.size.height / 2 - 20, b.size.width, 40));
}

void MediaPickerController::setItems(std::vector<MediaItemPtr> items) {
  items_ = std::move(items);
  loaded_ = true;
  // The label and the table are created in loadView, so before that the items are only stored.
  if (!isViewLoaded()) return;
  emptyLabel->setHidden(!items_.empty());
  tableView->reloadData();
}

// An index past the end is ignored, and nothing happens when the delegate is gone. Neither this
// nor cancel() dismisses the picker; that is left to the delegate.
void MediaPickerController::pickItemAtIndex(size_t index) {
  if (index >= items_.size()) return;
  if (auto d = delegate.lock()) d->mediaPickerDidPickMediaItems(*this, {items_[index]});
}

void MediaPickerController::cancel() {
  if (auto d = delegate.lock()) d->mediaPickerDidCancel(*this);
}

int MediaPickerController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(items_.size()); }

std::shared_ptr<ui::TableViewCell> MediaPickerController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                const ui::IndexPath& ip) {
  // The cast relies on loadView having registered a factory for this identifier that makes
  // SongCell objects.
  auto cell = std::static_pointer_cast<SongCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
  const MediaItem& item = *items_.at(ip.row());
  // A reused cell still holds the texts of its former row, so both labels are set each time, even
  // to an empty text.
  cell->title->setText(item.title);
  cell->detail->setText(detailText(item));
  return cell;
}

void MediaPickerController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
  // Clears the highlight before the delegate is told, so the row does not stay marked if the
  // picker remains on screen.
  table.deselectRowAtIndexPath(ip, true);
  pickItemAtIndex(static_cast<size_t>(ip.row()));
}

// Presenters

std::shared_ptr<MediaPickerPresenter> MediaPickerPresenter::shared() {
  std::lock_guard lock(gPresenterMutex);
  // The modal presenter is made on first use, and again after setShared(nullptr).
  if (!gPresenter) gPresenter = std::make_shared<ModalMediaPickerPresenter>();
  return gPresenter;
}

void MediaPickerPresenter::setShared(std::shared_ptr<MediaPickerPresenter> presenter) {
  std::lock_guard lock(gPresenterMutex);
  gPresenter = std::move(presenter);
}

void ModalMediaPickerPresenter::present(ui::ViewController& presenter, std::shared_ptr<MediaPickerController> picker,
                                        std::function<void()> completion) {
  presenter.presentViewController(std::move(picker), true, std::move(completion));
}

// Only records the request; nothing is shown until finishPresenting. The presenter is kept as a
// plain pointer, so the view controller must live until then.
void FakeMediaPickerPresenter::present(ui::ViewController& presenter, std::shared_ptr<MediaPickerController> picker,
                                       std::function<void()> completion) {
  ++presentations;
  lastPicker = std::move(picker);
  presenter_ = &presenter;
  completion_ = std::move(completion);
}

void FakeMediaPickerPresenter::finishPresenting() {
  // Does nothing unless a presentation is pending. Clearing presenter_ at the end makes a second
  // call harmless, while lastPicker stays available for tests to look at.
  if (!presenter_ || !lastPicker) return;
  presenter_->presentViewController(lastPicker, false, std::move(completion_));
  presenter_ = nullptr;
}

}  // namespace musiclibrary
