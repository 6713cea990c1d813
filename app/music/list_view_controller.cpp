/*
 * Shows the tracks of one catalogue category and lets the user preview one and choose it.
 * viewDidLoad reads the category record into the model list, and the table draws its rows from
 * that list. A tap goes through tapRow, which compares it with selectedCellIndex and the playing
 * state, then pauses, resumes or switches the preview. Cells are reused, so the selection lives in
 * selectedCellIndex, and renderRow rebuilds a cell's look from it.
 */
#include "app/music/list_view_controller.h"

#include <cstdio>

#include "app/music/mrw_fir_data_fetcher.h"
#include "app/music/music_store_manager.h"
#include "app/music/track_address.h"
#include "app/services/app_bundle.h"
#include "app/services/device_detector.h"
#include "app/services/event_tracker.h"
#include "platform/ui/application.h"
#include "platform/ui/layer.h"
#include "platform/ui/navigation_controller.h"

namespace sonvelle {

namespace {

const ui::Color kAccent = ui::Color::rgb255(255, 103, 0);
const ui::Color kPlayedGrey{1.0 / 3, 1.0 / 3, 1.0 / 3, 1.0};
constexpr double kTopBarHeight = 64;
constexpr double kUseAreaHeight = 84;

// The fallback keeps the screen readable when the bundle has no colour of that name.
ui::Color assetColor(const char* name, ui::Color fallback) { return AppBundle::color(name).value_or(fallback); }

// The catalogue's category record at index, or null.
core::Value categoryRecord(int32_t index) {
  core::Value tracks = MusicStoreManager::sharedInstance()->tracks();
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one.
  return index >= 0 && static_cast<size_t>(index) < tracks.size() ? tracks[static_cast<size_t>(index)] : core::Value();
}

// Removes the text wherever it stands, not just at the end, and searches from the front again
// after each cut. "a.m.mp3p3" first becomes "a.mp3", then "a". The result is for display;
// addresses use the full file name.
std::string withoutMp3(std::string name) {
  for (size_t at = name.find(".mp3"); at != std::string::npos; at = name.find(".mp3")) name.erase(at, 4);
  return name;
}

}  // namespace

std::shared_ptr<ListViewController> ListViewController::initWithCategoryNo(int32_t categoryNo) {
  return std::make_shared<ListViewController>(categoryNo);
}

ListViewController::ListViewController(int32_t number) : categoryNo(number) { setTitle("MusicList Screen"); }

// The token and the time observer may be unset when the view never loaded or nothing was played,
// hence the checks. The player is paused explicitly because another holder could keep it alive and
// sounding.
ListViewController::~ListViewController() {
  if (resignToken_) core::NotificationCenter::defaultCenter().removeObserver(resignToken_);
  if (player && idTimeObserver) player->removeTimeObserver(idTimeObserver);
  if (player) player->pause();
}

void ListViewController::loadView() {
  auto root = std::make_shared<ui::View>(core::Rect::make(0, 0, 375, 667));
  root->setBackgroundColor(ui::Color::blackColor());
  imgBackground = std::make_shared<ui::ImageView>();
  imgBackground->setContentMode(ui::ContentMode::ScaleAspectFill);
  blurBackground = std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::Dark);
  tableViewMusicList = std::make_shared<ui::TableView>(core::Rect{});
  tableViewMusicList->setBackgroundColor(ui::Color::clearColor());
  lblTitleList = std::make_shared<ui::Label>();
  lblTitleList->setFont(ui::Font::boldSystemFont(22));
  lblTitleList->setTextAlignment(ui::TextAlignment::Center);
  btnBack = ui::Button::buttonWithType(ui::ButtonType::Custom);
  btnBack->setTitle("Back", ui::ControlStateNormal);
  btnUse = ui::Button::buttonWithType(ui::ButtonType::Custom);
  btnUse->setTitle("Use", ui::ControlStateNormal);
  btnUse->setTitleColor(kAccent, ui::ControlStateNormal);
  viewBtnUseBackground = std::make_shared<ui::View>();
  viewBtnUseBackground->setBackgroundColor(assetColor("Color_Background", ui::Color::whiteColor()));
  viewUseBtn = std::make_shared<ui::View>();
  btnUseBottom = ui::Button::buttonWithType(ui::ButtonType::Custom);
  btnUseBottom->setTitle("Use", ui::ControlStateNormal);
  btnUseBottom->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
  btnUseBottom->titleLabel()->setFont(ui::Font::boldSystemFont(20));
  viewUseBtn->addSubview(btnUseBottom);
  // The list runs from back to front: the blur must follow the image it covers, and the strip
  // behind the bottom button must come before the button's own view.
  for (auto v :
       std::initializer_list<std::shared_ptr<ui::View>>{imgBackground, blurBackground, tableViewMusicList, lblTitleList,
                                                        btnBack, btnUse, viewBtnUseBackground, viewUseBtn})
    root->addSubview(v);
  setView(root);
}

void ListViewController::viewDidLoad() {
  // 1-3: the category, its cleaned file list, the base address.
  core::Value record = categoryRecord(categoryNo);
  categoryName = record["category"].stringValue();
  core::Value files = record["files"];
  // If the record has no file array, the model list is left as it is and the screen still opens.
  // The category name and the base address set around this are also needed before a row is drawn,
  // since a row's address is built from both.
  if (files.isArray()) musicStoreDataModelList = MRWFIRDataFetcher::getCleanModelsFrom(files, "Track Category");
  lblTitleList->setText(categoryName);
  lblTitleList->setTextColor(assetColor("ColorBlackTitle", ui::Color::whiteColor()));
  musicSourceBaseURL = MusicStoreManager::sharedInstance()->getSourceBaseUrl();
  // 4: the table.
  auto self = std::static_pointer_cast<ListViewController>(shared_from_this());
  tableViewMusicList->registerClass([] { return std::make_shared<MusicListTableViewCell>(); },
                                    MusicListTableViewCell::kReuseIdentifier);
  tableViewMusicList->dataSource = self;
  tableViewMusicList->delegate = self;
  tableViewMusicList->showsVerticalScrollIndicator = false;
  // 5-6
  initializeCache();
  // -1 means no row is selected. It can't equal a real row, so the first tap goes straight to
  // selecting.
  selectedCellIndex = -1;
  selectedMusicCell.reset();
  disableUseButton();
  imgBackground->setImage(bgImage);
  // 7: pause on resign-active.
  std::weak_ptr<ListViewController> weakSelf = self;
  // The token is kept so that the destructor can remove the observer. The handler holds the list
  // weakly, so the notification center does not keep it alive.
  resignToken_ = core::NotificationCenter::defaultCenter().addObserver(ui::ApplicationWillResignActiveNotification,
                                                                       nullptr, [weakSelf](const core::Notification&) {
                                                                         if (auto list = weakSelf.lock())
                                                                           list->makePlayerPauseWhenBackground();
                                                                       });
  // Both Use buttons run the same virtual method, so a subclass that overrides it handles the top
  // and the bottom one alike.
  for (auto button : {btnUse, btnUseBottom})
    button->addTarget(this, "btnUseMusicAction", ui::ControlEventTouchUpInside,
                      [weakSelf](ui::Control&, const ui::Event*) {
                        if (auto list = weakSelf.lock()) list->btnUseMusicAction();
                      });
  btnBack->addTarget(this, "backAction", ui::ControlEventTouchUpInside, [weakSelf](ui::Control&, const ui::Event*) {
    if (auto list = weakSelf.lock()) list->backAction();
  });
  // 8-9
  EventTracker::tagEvent("MS_CATEGORY_OPENED", {{"NAME", categoryName}});
  updateUIForDarkTheme();
}

void ListViewController::viewWillAppear(bool) { updateTableViewContentInset(); }

void ListViewController::viewDidAppear(bool) {
  EventTracker::tagScreen(title());
  // Done after layout, when the button has its final bounds for the gradient. This runs at each
  // appearance, so both calls must bear repeating.
  setUseBtnBackground();
  setGradiyentOnButton();
}

void ListViewController::viewWillLayoutSubviews() {
  core::Rect b = view()->bounds();
  bool notch = DeviceDetector::isNotchIPhone();
  // A notch adds 44 at the top and 34 at the bottom. On a 375 by 812 screen the table starts at 44
  // + 64 = 108 and is 704 high, running on behind the Use area.
  double top = notch ? 44 : 0;
  imgBackground->setFrame(b);
  blurBackground->setFrame(b);
  btnBack->setFrame(core::Rect::make(8, top + 10, 64, 44));
  btnUse->setFrame(core::Rect::make(b.size.width - 72, top + 10, 64, 44));
  lblTitleList->setFrame(core::Rect::make(72, top + 10, b.size.width - 144, 44));
  tableViewMusicList->setFrame(
      core::Rect::make(0, top + kTopBarHeight, b.size.width, b.size.height - top - kTopBarHeight));
  // With the same 812 height and a notch, the Use area starts at 812 - 84 - 34 = 694. Its
  // background is 84 + 34 = 118 high, so it reaches the screen's lower edge while the button stays
  // above the bottom inset.
  double useTop = b.size.height - kUseAreaHeight - (notch ? 34 : 0);
  viewUseBtn->setFrame(core::Rect::make(0, useTop, b.size.width, kUseAreaHeight));
  viewBtnUseBackground->setFrame(core::Rect::make(0, useTop, b.size.width, kUseAreaHeight + (notch ? 34 : 0)));
  btnUseBottom->setFrame(core::Rect::make(24, 14, b.size.width - 48, kUseAreaHeight - 28));
  // The gradient is a sublayer whose frame is set by hand, so it has to be matched to the button
  // after each layout.
  if (useGradient) useGradient->setFrame(btnUseBottom->bounds());
}

// Rows ------------------------------------------------------------------------------------

int ListViewController::numberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(musicStoreDataModelList.size());
}

// The row must lie within the model list; there is no check here, so callers pass rows from the
// table or test the range first.
std::string ListViewController::fileNameOfRow(int64_t row) const {
  return musicStoreDataModelList[static_cast<size_t>(row)].stringValue();
}

std::string ListViewController::trackAddressOfRow(int64_t row) const {
  return trackAddress(musicSourceBaseURL, categoryName, fileNameOfRow(row));
}

std::shared_ptr<ui::TableViewCell> ListViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                             const ui::IndexPath& ip) {
  auto cell = std::static_pointer_cast<MusicListTableViewCell>(
      table.dequeueReusableCellWithIdentifier(MusicListTableViewCell::kReuseIdentifier));
  renderRow(*cell, ip.row());
  return cell;
}

// A reused cell still carries the look of its last row, so both branches must set the same
// properties. One set in only one branch would show up on the wrong row after scrolling.
void ListViewController::renderRow(MusicListTableViewCell& cell, int64_t row) {
  std::string file = fileNameOfRow(row);
  cell.musicName->setText(withoutMp3(file));
  cell.musicFileName = file;
  cell.musicServerUrl = trackAddressOfRow(row);
  cell.selfIndex = row;
  cell.defaultActivityProgress->setHidden(true);
  if (row == selectedCellIndex) {
    cell.setBackgroundColor(kAccent);
    cell.contentView()->setBackgroundColor(kAccent);
    cell.imgPlayPause->setImage(AppBundle::image(isPlayerPlaying ? "pause_white" : "play_white"));
    cell.viewProgress->setAlpha(isPlayerPlaying ? 1 : 0);
    cell.musicName->setTextColor(ui::Color::whiteColor());
    // After scrolling or a reload another cell may draw the selected row, so the pointer is moved
    // to the one now in use.
    selectedMusicCell = std::static_pointer_cast<MusicListTableViewCell>(cell.shared_from_this());
  } else {
    cell.setBackgroundColor(ui::Color::clearColor());
    cell.contentView()->setBackgroundColor(ui::Color::clearColor());
    cell.imgPlayPause->setImage(AppBundle::image("tracks_play"));
    cell.viewProgress->setAlpha(0);
    cell.viewProgress->setProgress(0);
    cell.musicName->setTextColor(assetColor("ColorGrayTile", kPlayedGrey));
  }
}

void ListViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
  // Clears the table's own highlight; the selection shown on screen comes from selectedCellIndex
  // alone.
  table.deselectRowAtIndexPath(ip, false);
  tapRow(ip.row());
}

// The selection state machine: s the selected row, P playing, t the tapped row.
void ListViewController::tapRow(int64_t row) {
  // May be null when the table has no cell for the row, so later steps test it before use.
  selectedMusicCell = std::dynamic_pointer_cast<MusicListTableViewCell>(
      tableViewMusicList->cellForRowAtIndexPath(ui::IndexPath::forRow(static_cast<int>(row), 0)));
  // Example: with row 2 playing, a tap on 2 pauses it but keeps it selected, and another tap on 2
  // plays it again. A tap on 5 then resets row 2 fully, makes 5 the selected row and plays it.
  if (row == selectedCellIndex && isPlayerPlaying) return deselectOperationOnRow(selectedCellIndex, false);
  if (row == selectedCellIndex) return selectOperationOnRow(selectedCellIndex);
  if (selectedCellIndex != -1) deselectOperationOnRow(selectedCellIndex, true);
  // Set before the preview starts, because a table reload during playMusicOfIndex makes renderRow
  // read it.
  selectedCellIndex = row;
  selectOperationOnRow(row);
}

void ListViewController::deselectOperationOnRow(int64_t row, bool hide) {
  // Comes before the cell lookup, so the sound stops even when the row has no cell. renderRow
  // gives the row its proper look when it is drawn again.
  pausePlayer();
  auto cell = std::dynamic_pointer_cast<MusicListTableViewCell>(
      tableViewMusicList->cellForRowAtIndexPath(ui::IndexPath::forRow(static_cast<int>(row), 0)));
  if (!cell) return;
  cell->imgPlayPause->setImage(AppBundle::image(hide ? "tracks_play" : "play_white"));
  cell->defaultActivityProgress->stopAnimating();
  cell->defaultActivityProgress->setHidden(true);
  cell->viewProgress->setAlpha(0);
  // With hide false the row is only paused: it keeps the accent colour and the white play icon.
  // With hide true it goes back to the look of an unselected row.
  if (!hide) return;
  cell->setBackgroundColor(ui::Color::clearColor());
  cell->contentView()->setBackgroundColor(ui::Color::clearColor());
  cell->musicName->setTextColor(assetColor("ColorGrayTile", kPlayedGrey));
}

void ListViewController::selectOperationOnRow(int64_t row) {
  if (auto cell = selectedMusicCell) {
    cell->setBackgroundColor(kAccent);
    cell->contentView()->setBackgroundColor(kAccent);
    // The spinner takes the icon's place while the preview is being started.
    cell->imgPlayPause->setImage(nullptr);
    cell->defaultActivityProgress->setHidden(false);
    cell->musicName->setTextColor(ui::Color::whiteColor());
    cell->startAnimateSpinner();
  }
  // Runs even without a cell. It is virtual, so a subclass can play from another source while
  // keeping this selection logic.
  playMusicOfIndex(row);
  // Read again rather than taken from the local above, since a reload inside playMusicOfIndex can
  // have changed the selected cell.
  if (selectedMusicCell) selectedMusicCell->resetProgress();
}

// Appearance ------------------------------------------------------------------------------

void ListViewController::enableUseButton() {
  // Touches are accepted at once, without waiting for the 0.2 second fade.
  for (auto b : {btnUse, btnUseBottom}) b->setUserInteractionEnabled(true);
  ui::View::animate(0.2, [this] {
    btnUse->setAlpha(1);
    viewUseBtn->setAlpha(1);
  });
}

void ListViewController::disableUseButton() {
  for (auto b : {btnUse, btnUseBottom}) b->setUserInteractionEnabled(false);
  ui::View::animate(0.2, [this] {
    // The top button stays faintly visible at 0.2, while the bottom one disappears. Neither takes
    // touches until enableUseButton runs.
    btnUse->setAlpha(0.2);
    viewUseBtn->setAlpha(0);
  });
}

void ListViewController::setUseBtnBackground() {
  auto layer = viewBtnUseBackground->layer();
  // The shadow is drawn outside the view's bounds, so clipping would cut it off.
  viewBtnUseBackground->setClipsToBounds(false);
  layer->setShadowColor(assetColor("ColorWhiteTitle", ui::Color::whiteColor()));
  layer->setShadowOffset({0, 0});
  layer->setShadowOpacity(1);
  layer->setShadowRadius(5);
}

void ListViewController::setGradiyentOnButton() {
  auto layer = btnUseBottom->layer();
  // Made only once, or each appearance would stack another layer. Index 0 puts it behind the
  // button's title, and two equal colours make it a plain accent fill.
  if (!useGradient) {
    useGradient = ui::GradientLayer::make();
    useGradient->setColors({kAccent, kAccent});
    layer->insertSublayer(useGradient, 0);
  }
  useGradient->setFrame(btnUseBottom->bounds());
  layer->setCornerRadius(10);
  // Without clipping, the gradient's square corners would stick out past the button's rounded
  // ones.
  btnUseBottom->setClipsToBounds(true);
}

void ListViewController::updateTableViewContentInset() {
  core::EdgeInsets insets = tableViewMusicList->contentInset();
  bool pad = ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
  insets.top += pad ? 20 : 0;
  insets.bottom += view()->bounds().size.height - viewUseBtn->frame().origin.y + 10 + 40;
  tableViewMusicList->setContentInset(insets);
}

void ListViewController::updateUIForDarkTheme() {
  blurBackground->setStyle(ui::currentUserInterfaceStyle() == ui::UserInterfaceStyle::Dark
                               ? ui::BlurEffectStyle::Dark
                               : ui::BlurEffectStyle::Light);
  // Looks up the shadow colour again, so that it follows the style just applied.
  setUseBtnBackground();
}

std::shared_ptr<ui::Image> ListViewController::screenshot() { return view()->snapshotImage(false, 0); }

void ListViewController::popSelf(bool animated) {
  // Without a navigation controller this does nothing, so a list shown another way has to be
  // closed by its owner.
  if (auto nav = navigationController()) nav->popViewController(animated);
}

void ListViewController::backAction() {
  initializeCache();
  // Paused here and not left to the destructor, which runs only when the last reference to the
  // list goes.
  pausePlayer();
  popSelf(true);
}

}  // namespace sonvelle
