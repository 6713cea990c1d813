/*
 * Shows a Reset button beside a scrolling row of effect tiles and turns touches on the tiles into
 * downloads or effect ranges. A tap can only start a download; a long press opens a range through
 * the editor delegate, and letting go closes it. selectedIndexPath is set while a hold is open,
 * and lastSelectedIndexPath names the tile highlighted outside a hold. Previews freeze for the
 * length of a hold and then run on. Applied ranges live in the shared data controller, which is
 * read at setup and emptied by Reset.
 */
#include "app/clip-editor/effect_collection_view.h"

#include "app/clip-editor/ai_effects_data_manager.h"
#include "app/clip-editor/effect_thumb_data.h"
#include "app/services/mrw_color.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/log.h"
#include "platform/ui/alert.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/top_view_controller.h"
#include "reelforge/effects/effect_selector.h"

namespace sonvelle {

namespace {
constexpr int kCollectionTag = 1;
constexpr int kResetTag = 2;
constexpr double kResetWidth = 60, kResetHeight = 30, kResetMargin = 12;
constexpr double kHeight = EffectCollectionView::kTileSize.height + 28;
}  // namespace

void EffectCollectionView::registerNib() {
  // Comes before the early return, so the tile nib is ensured even when the picker's own nib is
  // already registered.
  EffectCollectionViewCell::registerNib();
  if (ui::Nib::exists(kNib)) return;
  ui::Nib::registerNib(kNib, [](ui::ViewController*) -> std::vector<std::shared_ptr<ui::View>> {
    // Only a starting width: the root is later resized to the picker's bounds. At 375 the tiles
    // begin at 12 + 60 = 72 and are 303 wide; their flexible width then takes up the difference
    // while Reset keeps its size.
    const double width = 375;
    auto root = std::make_shared<ui::View>(core::Rect{0, 0, width, kHeight});
    auto reset = ui::Button::buttonWithType(ui::ButtonType::Custom);
    reset->setFrame({kResetMargin, (kHeight - kResetHeight) / 2, kResetWidth, kResetHeight});
    reset->setTitle("Reset", ui::ControlStateNormal);
    reset->setTitleColor(colorWithHexaValue("EFF0F2", 1.0), ui::ControlStateNormal);
    reset->titleLabel()->setFont(ui::Font::systemFont(13, ui::FontWeight::Semibold));
    reset->setAutoresizingMask(ui::FlexibleTopMargin | ui::FlexibleBottomMargin);
    // awakeFromNib finds the button and the tile row by their tags, so the two tags must stay
    // distinct.
    reset->setTag(kResetTag);
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->scrollDirection = ui::CollectionViewScrollDirection::Horizontal;
    const double left = kResetMargin + kResetWidth;
    auto tiles = std::make_shared<ui::CollectionView>(core::Rect{left, 0, width - left, kHeight}, layout);
    tiles->setBackgroundColor(ui::Color::clearColor());
    tiles->showsHorizontalScrollIndicator = false;
    tiles->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tiles->setTag(kCollectionTag);
    root->addSubview(reset);
    root->addSubview(tiles);
    return {root};
  });
}

std::shared_ptr<EffectCollectionView> EffectCollectionView::make(const core::Rect& frame) {
  auto picker = std::make_shared<EffectCollectionView>(frame);
  // Called here rather than in the constructor because the setup needs shared_from_this.
  picker->awakeFromNib();
  return picker;
}

EffectCollectionView::EffectCollectionView(const core::Rect& frame) : ui::View(frame) {}

void EffectCollectionView::awakeFromNib() {
  ui::View::awakeFromNib();
  if (view) return;  // set up once, also when a nib that holds the picker is loaded
  registerNib();
  auto views = ui::Nib::instantiate(kNib);
  // If the nib gives no views, an empty one stands in. The tag lookups then find nothing, and the
  // later steps skip the missing button and tiles.
  view = views.empty() ? std::make_shared<ui::View>() : views.front();
  effectsCollectionView = std::dynamic_pointer_cast<ui::CollectionView>(view->viewWithTag(kCollectionTag));
  resetButton = std::dynamic_pointer_cast<ui::Button>(view->viewWithTag(kResetTag));
  setupEffectsCollectionView();
  loadAppliedEffects();
  // An existing mask lets configureGif start the previews; without one the tiles are set up but
  // not started.
  if (SNVLDataController::sharedInstance()->getMaskUrl()) isMaskGenerated = true;
  view->setFrame(bounds());
  view->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  addSubview(view);
}

void EffectCollectionView::setupEffectsCollectionView() {
  auto self = std::static_pointer_cast<EffectCollectionView>(shared_from_this());
  auto tiles = effectsCollectionView.lock();
  if (tiles) {
    tiles->dataSource = std::static_pointer_cast<ui::CollectionViewDataSource>(self);
    tiles->delegate = std::static_pointer_cast<ui::CollectionViewDelegate>(self);
    // Touches are handled by the two recognizers added below, so the collection view's own
    // selection is turned off.
    tiles->allowsSelection = false;
    tiles->registerClass(
        [] {
          auto views = ui::Nib::instantiate(EffectCollectionViewCell::kNib);
          return views.empty() ? nullptr : std::dynamic_pointer_cast<ui::CollectionViewCell>(views.front());
        },
        EffectCollectionViewCell::kReuseIdentifier);
  }
  // The button starts out matching the stored ranges, so it can be pressed only when there is
  // something to remove.
  if (SNVLDataController::sharedInstance()->getCalculatedAIEffectsInformation().empty())
    disableResetButton();
  else
    enableResetButton();
  if (auto reset = resetButton.lock()) {
    reset->setCornerRadius(reset->bounds().size.height / 2);
    // A weak pointer, because the picker owns the button through its view: a strong one in the
    // button's action would keep both alive for good.
    std::weak_ptr<EffectCollectionView> weakSelf = self;
    reset->addTarget(this, "resetButtonPressed", ui::ControlEventTouchUpInside,
                     [weakSelf](ui::Control&, const ui::Event*) {
                       if (auto picker = weakSelf.lock()) picker->resetButtonPressed();
                     });
  }
  // Placed after the button is wired, so Reset works even if there is no tile row.
  if (!tiles) return;
  std::weak_ptr<EffectCollectionView> weakSelf = self;
  longPress_ = std::make_shared<ui::LongPressGestureRecognizer>([weakSelf](ui::GestureRecognizer& r) {
    if (auto picker = weakSelf.lock()) picker->handleLongPress(r);
  });
  longPress_->delegate = std::static_pointer_cast<ui::GestureRecognizerDelegate>(self);
  tiles->addGestureRecognizer(longPress_);
  tap_ = std::make_shared<ui::TapGestureRecognizer>([weakSelf](ui::GestureRecognizer& r) {
    if (auto picker = weakSelf.lock()) picker->handleTap(r);
  });
  tap_->delegate = std::static_pointer_cast<ui::GestureRecognizerDelegate>(self);
  tiles->addGestureRecognizer(tap_);
}

void EffectCollectionView::loadAppliedEffects() {
  // Each pass overwrites the last, so the final range wins: filters 2 and then 5 leave tile 5
  // highlighted. With no ranges the value is left alone.
  for (const auto& range : SNVLDataController::sharedInstance()->getCalculatedAIEffectsInformation())
    lastSelectedIndexPath = range.filter;
  if (auto tiles = effectsCollectionView.lock()) tiles->reloadData();
}

std::string EffectCollectionView::titleForRow(int64_t row) {
  return row == 0 ? std::string("Original") : "A" + std::to_string(row);
}

std::shared_ptr<AIEffectViewModel> EffectCollectionView::effectModel(int64_t row) {
  auto catalogue = AIEffectsDataManager::shared();
  auto list = catalogue->arrEffectViewModels();
  // Row 0 is the original picture and has no effect type, so it takes the first record whatever
  // its type, or the placeholder model if the list is empty.
  if (row == 0) return list && !list->empty() ? list->front() : catalogue->dummyOnlineModel();
  // Effect types start one row later: row 3 looks for the type with raw value 2. The search goes
  // by type and not by position, so the order of the catalogue list does not matter. A type
  // without a record gets the placeholder model.
  auto type = reelforge::EffectSelector::getTypeFromRawValue(row - 1);
  if (list)
    for (const auto& record : *list)
      if (record && record->type == type) return record;
  return catalogue->dummyOnlineModel();
}

std::shared_ptr<ui::CollectionViewCell> EffectCollectionView::cellForItemAtIndexPath(ui::CollectionView& cv,
                                                                                     const ui::IndexPath& ip) {
  auto cell = std::dynamic_pointer_cast<EffectCollectionViewCell>(
      cv.dequeueReusableCellWithReuseIdentifier(EffectCollectionViewCell::kReuseIdentifier, ip));
  if (!cell) return std::make_shared<ui::CollectionViewCell>();
  const int64_t row = ip.item;
  cell->setModel(effectModel(row));
  if (auto label = cell->lblTitle.lock()) label->setText(titleForRow(row));
  // An empty lastSelectedIndexPath equals no row, so no tile is then highlighted. Setting the
  // style either way also clears what a reused cell had before.
  cell->setSelectedStyle(lastSelectedIndexPath == row);
  configureGif(*cell, row);
  return cell;
}

void EffectCollectionView::configureGif(EffectCollectionViewCell& cell, int64_t row) {
  auto image = cell.imgView.lock();
  if (!image) return;
  auto& data = EffectThumbData::shared();
  // Stopped before the images are swapped, since a reused cell may still be playing another row's
  // frames.
  image->stopAnimating();
  image->setImage(data.firstGifImage(row));
  image->setAnimationImages(data.gifImages(row));
  // The highlighted state gets the same frames, so highlighting does not change the preview.
  image->setHighlightedAnimationImages(data.gifImages(row));
  image->animationDuration = 2.0;
  // A reused cell may come from a frozen hold; outside a hold its clock runs.
  if (!selectedIndexPath) image->layerClock().resume();
  // The start comes last, when frames and duration are already set.
  if (isMaskGenerated) image->startAnimating();
}

std::optional<int64_t> EffectCollectionView::rowAt(const ui::GestureRecognizer& recognizer) const {
  auto tiles = effectsCollectionView.lock();
  if (!tiles) return std::nullopt;
  // The point is taken in the tile row's own coordinates, as the lookup expects. A touch between
  // tiles has no row.
  auto ip = tiles->indexPathForItemAtPoint(recognizer.locationInView(tiles.get()));
  if (!ip) return std::nullopt;
  return ip->item;
}

std::shared_ptr<EffectCollectionViewCell> EffectCollectionView::visibleCell(int64_t row) const {
  auto tiles = effectsCollectionView.lock();
  if (!tiles) return nullptr;
  // Callers skip the styling when there is no cell on screen; cellForItemAtIndexPath styles the
  // tile from lastSelectedIndexPath when it is configured again.
  return std::dynamic_pointer_cast<EffectCollectionViewCell>(
      tiles->cellForItemAtIndexPath(ui::IndexPath{0, static_cast<int>(row)}));
}

void EffectCollectionView::observeCatalogue() {
  // The observer is handed to the shared catalogue, which can outlive this picker, so it must not
  // keep the picker alive. Once the picker is gone the callback only logs.
  std::weak_ptr<EffectCollectionView> weakSelf = std::static_pointer_cast<EffectCollectionView>(shared_from_this());
  AIEffectsDataManager::shared()->observeCatalogue([weakSelf] {
    core::log("EffectCv => server models info updated...");
    if (auto picker = weakSelf.lock())
      if (auto tiles = picker->effectsCollectionView.lock()) tiles->reloadData();
  });
}

bool EffectCollectionView::downloadIfNeeded(const std::shared_ptr<AIEffectViewModel>& model) {
  // True means that a download was requested and the effect cannot be used yet. False covers a
  // missing model, one that is not downloadable and one already installed, so it does not by
  // itself mean that the effect is ready.
  if (!model || !model->isDownloadable || model->isInstalled()) return false;
  model->download([](bool) {});
  return true;
}

void EffectCollectionView::handleTap(ui::GestureRecognizer& recognizer) {
  auto row = rowAt(recognizer);
  if (!row) return;
  // Observing comes before the download is requested, so that a catalogue change it causes can
  // reload the tiles.
  observeCatalogue();
  downloadIfNeeded(effectModel(*row));
}

void EffectCollectionView::handleLongPress(ui::GestureRecognizer& recognizer) {
  // This runs for every state of the press, and the row is the one under the finger now, used only
  // for the download check. A hold begun on row 3 and released over row 5, or over no tile, still
  // closes the range of row 3, because endHold goes by selectedIndexPath.
  if (auto row = rowAt(recognizer)) {
    observeCatalogue();
    // Once a hold is open its release always ends it, even over a tile still to download:
    // the range would otherwise stay open to the clip's end.
    if (!selectedIndexPath && downloadIfNeeded(effectModel(*row))) return;
  }
  switch (recognizer.state()) {
    case ui::GestureRecognizerState::Began:
      beginHold(recognizer);
      break;
    // A hold the platform cancels ends like a release: left open, its range would run to the
    // clip's end and the previews would stay frozen.
    case ui::GestureRecognizerState::Ended:
    case ui::GestureRecognizerState::Cancelled:
      endHold();
      break;
    default:
      break;
  }
}

void EffectCollectionView::beginHold(const ui::GestureRecognizer& recognizer) {
  // A second start while a hold is open is ignored, so the first row stays the one to be closed.
  if (selectedIndexPath) return;
  auto row = rowAt(recognizer);
  if (!row) return;
  pauseGifAnimations();
  // From here on configureGif no longer resumes layer clocks, so a frozen cell reused during the
  // hold stays frozen.
  selectedIndexPath = row;
  if (lastSelectedIndexPath)
    if (auto last = visibleCell(*lastSelectedIndexPath)) last->setSelectedStyle(false);
  if (auto held = visibleCell(*row)) held->setSelectedStyle(true);
  // The editor gets the tile row itself, where 0 is the original, and not the raw effect type,
  // which is one lower.
  if (auto editor = effectCVDelegateForEditController.lock()) editor->startFilterSelectionWithIntIndex(*row);
}

void EffectCollectionView::endHold() {
  // Without an open hold there is nothing to close, as when a press began outside the tiles or
  // only started a download.
  if (!selectedIndexPath) return;
  if (auto editor = effectCVDelegateForEditController.lock())
    editor->endFilterSelectionWithIntIndex(*selectedIndexPath);
  // The held tile was highlighted when the hold began, so handing its row over is enough to keep
  // it so on later reloads. This happens even if the editor is gone.
  lastSelectedIndexPath = selectedIndexPath;
  selectedIndexPath.reset();
  resumeGifAnimations();
}

void EffectCollectionView::resetButtonPressed() { showResetAlert(); }

void EffectCollectionView::showResetAlert() {
  auto alert = ui::AlertController::alertControllerWithTitle("Reset Progress?", "Applied effects will be lost.",
                                                             ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make("Cancel", ui::AlertActionStyle::Cancel));
  std::weak_ptr<EffectCollectionView> weakSelf = std::static_pointer_cast<EffectCollectionView>(shared_from_this());
  alert->addAction(ui::AlertAction::make("Reset", ui::AlertActionStyle::Destructive, [weakSelf](ui::AlertAction&) {
    if (auto picker = weakSelf.lock()) picker->resetAppliedEffects();
  }));
  // With no controller to present on, the question is never shown and the effects stay as they
  // are.
  if (auto* top = ui::topViewController()) top->presentViewController(alert, true, nullptr);
}

void EffectCollectionView::resetAppliedEffects() {
  // The stored ranges go first, so a timeline or editor that reads them back while updating finds
  // none.
  SNVLDataController::sharedInstance()->removeAllAIEffects();
  if (auto panel = effectCVDelegateForTimeline.lock()) panel->resetTimeline();
  if (auto editor = effectCVDelegateForEditController.lock()) editor->updatePlayerThumb();
  disableResetButton();
  if (lastSelectedIndexPath) {
    // The tile is restyled before the index is cleared, because the index is needed to find it.
    if (auto last = visibleCell(*lastSelectedIndexPath)) last->setSelectedStyle(false);
    lastSelectedIndexPath.reset();
  }
}

void EffectCollectionView::enableResetButton() {
  if (auto reset = resetButton.lock()) {
    reset->setBackgroundColor(ui::Color::blackColor());
    reset->setEnabled(true);
  }
}

void EffectCollectionView::disableResetButton() {
  if (auto reset = resetButton.lock()) {
    reset->setBackgroundColor(colorWithHexaValue("888888", 1.0));
    reset->setEnabled(false);
  }
}

void EffectCollectionView::forEachVisiblePreview(const std::function<void(ui::ImageView&)>& apply) {
  auto tiles = effectsCollectionView.lock();
  if (!tiles) return;
  // Reaches only the tiles on screen; the others get their state from configureGif when they are
  // next configured.
  for (const auto& cell : tiles->visibleCells())
    if (auto tile = std::dynamic_pointer_cast<EffectCollectionViewCell>(cell))
      if (auto image = tile->imgView.lock()) apply(*image);
}

void EffectCollectionView::startGifAnimations() {
  // Does not look at or set isMaskGenerated. Tiles configured later still follow that flag, so it
  // has to be set as well for them to play.
  forEachVisiblePreview([](ui::ImageView& image) { image.startAnimating(); });
}

// Frozen by their layer clocks, so they go on from the same frame.
void EffectCollectionView::pauseGifAnimations() {
  forEachVisiblePreview([](ui::ImageView& image) { image.layerClock().pause(); });
}

void EffectCollectionView::resumeGifAnimations() {
  // A tile that scrolled away while frozen is missed here; configureGif resumes its clock when the
  // cell is reused.
  forEachVisiblePreview([](ui::ImageView& image) { image.layerClock().resume(); });
}

}  // namespace sonvelle
