/*
 * Fills the timeline's strip of frames on demand. setupThumbs works out the cell count and, the
 * first time only, creates the generator and one record per source second, so reelViewModel must
 * be set before that call. A cell maps its row to a record and leaves a waiter with it; the first
 * waiter triggers a request, and the frame comes back through the main queue to thumbnailArrived,
 * which stores it and runs the waiters. All record state is changed without a lock, which holds
 * only while everything but the generator's callback stays on the main thread.
 */
#include "app/clip-editor/timeline_thumb_cv.h"

#include <cmath>

#include "app/services/player_frame_source.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"

namespace sonvelle {

namespace {

// A frame may come from up to this many seconds before or after the second asked for.
constexpr double kToleranceSeconds = 6;
constexpr double kMaximumSide = 180;

}  // namespace

std::shared_ptr<ReelViewModel> ReelViewModel::make(std::shared_ptr<media::Asset> asset) {
  auto model = std::make_shared<ReelViewModel>();
  model->duration = asset ? asset->duration().seconds() : 0;
  // An infinite or NaN duration would make the later conversion to a record count undefined.
  if (!std::isfinite(model->duration)) model->duration = 0;
  model->avAsset = std::move(asset);
  return model;
}

TimelineThumbCVCell::TimelineThumbCVCell() : imageInCell(std::make_shared<ui::ImageView>()) {
  imageInCell->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  imageInCell->setClipsToBounds(true);
  contentView()->addSubview(imageInCell);
}

std::shared_ptr<TimelineThumbCV> TimelineThumbCV::make(const core::Rect& frame) {
  auto strip = std::shared_ptr<TimelineThumbCV>(new TimelineThumbCV(frame));
  // Must follow the construction of the shared_ptr, because awakeFromNib calls shared_from_this.
  strip->awakeFromNib();
  return strip;
}

// The "TimelineThumbCV" interface: a horizontal collection view of square, gapless cells.
void TimelineThumbCV::awakeFromNib() {
  view = std::make_shared<ui::View>(bounds());
  view->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  addSubview(view);
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->scrollDirection = ui::CollectionViewScrollDirection::Horizontal;
  // The cell side is taken from the height at this moment; a later resize does not change it here.
  layout->itemSize = {bounds().size.height, bounds().size.height};
  layout->minimumLineSpacing = 0;
  layout->minimumInteritemSpacing = 0;
  thumbCV = std::make_shared<ui::CollectionView>(view->bounds(), layout);
  thumbCV->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  thumbCV->registerClass([] { return std::make_shared<TimelineThumbCVCell>(); }, kCellIdentifier);
  thumbCV->dataSource = std::shared_ptr<ui::CollectionViewDataSource>(
      std::static_pointer_cast<TimelineThumbCV>(shared_from_this()), this);
  view->addSubview(thumbCV);
}

// Ten seconds at 30 points each are 300 points, and 300 / 49 rounds up to 7 cells. A zero,
// negative or non-finite result gives no cells, which also avoids dividing by zero for the
// interval.
void TimelineThumbCV::setupThumbs(double duration, double perSecWidth) {
  const double sourceSeconds = reelViewModel ? reelViewModel->duration : 0;
  const double cells = std::ceil(duration * perSecWidth / perThumbWidth);
  totalNumberOfCells = std::isfinite(cells) && cells > 0 ? static_cast<int64_t>(cells) : 0;
  // The interval spreads the whole source over the cells, whatever duration was passed: a 4.2 s
  // source in 2 cells gives 2.1 s per cell.
  timeInterval = totalNumberOfCells > 0 ? sourceSeconds / static_cast<double>(totalNumberOfCells) : 0;
  if (firstTimeLoading) {
    if (reelViewModel && reelViewModel->avAsset) {
      thumbnailsGenerator = media::AssetImageGenerator::assetImageGeneratorWithAsset(reelViewModel->avAsset);
      const core::Time tolerance = core::Time::makeWithSeconds(kToleranceSeconds, 600);
      thumbnailsGenerator->requestedTimeToleranceBefore = tolerance;
      thumbnailsGenerator->requestedTimeToleranceAfter = tolerance;
      thumbnailsGenerator->appliesPreferredTrackTransform = true;
      thumbnailsGenerator->maximumSize = {kMaximumSide, kMaximumSide};
    }
    firstTimeLoading = false;
    // A started second gets a record of its own, so 4.2 s gives 5. Later set-ups keep the records,
    // and with them the frames already made.
    imageData.resize(imageData.size() + static_cast<size_t>(std::ceil(std::max(sourceSeconds, 0.0))));
  } else {
    std::weak_ptr<TimelineThumbCV> weak = std::static_pointer_cast<TimelineThumbCV>(shared_from_this());
    // Deferred so that the reload below comes first; the weak pointer keeps a queued block from
    // prolonging the strip's life.
    core::Queue::main().async([weak] {
      if (auto self = weak.lock()) self->requestRemaining();
    });
  }
  if (thumbCV) thumbCV->reloadData();
}

// With no trim and 10 s over 7 cells, row 3 starts at 4.29 s and shows record 4. Rows past the end
// show the last record, and without records the result is -1, which callers must check before
// indexing.
int64_t TimelineThumbCV::recordForRow(int64_t row) const {
  const double start = SNVLDataController::sharedInstance()->getActulaStartTime();
  const auto wanted = static_cast<int64_t>(std::floor(start + timeInterval * static_cast<double>(row)));
  return std::min(static_cast<int64_t>(imageData.size()) - 1, wanted);
}

std::shared_ptr<ui::CollectionViewCell> TimelineThumbCV::cellForItemAtIndexPath(ui::CollectionView& collection,
                                                                                const ui::IndexPath& indexPath) {
  auto cell = std::static_pointer_cast<TimelineThumbCVCell>(
      collection.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath));
  cell->imageInCell->setContentMode(ui::ContentMode::ScaleAspectFill);
  const int64_t index = recordForRow(indexPath.item);
  if (index < 0) return cell;
  // Set before ask, since a finished record runs the waiter at once and the waiter compares this
  // row.
  cell->row = indexPath.item;
  // While the record has no image this clears the frame a reused cell still shows.
  cell->imageInCell->setImage(imageData[static_cast<size_t>(index)].image);
  std::weak_ptr<TimelineThumbCVCell> weakCell = cell;
  const int64_t row = indexPath.item;
  // The waiter is stored in the strip's own records, so a strong pointer to the strip would form a
  // cycle.
  std::weak_ptr<TimelineThumbCV> weak = std::static_pointer_cast<TimelineThumbCV>(shared_from_this());
  ask(index, [weak, weakCell, row, index] {
    auto self = weak.lock();
    auto shown = weakCell.lock();
    // A reused cell shows another row by now: it is not this waiter's to fill.
    if (!self || !shown || shown->row != row) return;
    shown->imageInCell->setImage(self->imageData[static_cast<size_t>(index)].image);
  });
  return cell;
}

void TimelineThumbCV::ask(int64_t index, std::function<void()> waiter) {
  Thumb& record = imageData[static_cast<size_t>(index)];
  switch (record.thumbGenStatus) {
    case ThumbGenStatus::done:
      waiter();
      return;
    case ThumbGenStatus::running:
      record.listOfCallers.push_back(std::move(waiter));
      core::log("duplicate call: {}", index);
      return;
    case ThumbGenStatus::notCalled:
      record.listOfCallers.push_back(std::move(waiter));
      // The status must change before the request: without a generator the empty answer arrives
      // inside that call and resets it to notCalled, and setting it afterwards would leave the
      // record running for good.
      record.thumbGenStatus = ThumbGenStatus::running;
      requestThumbnail(index);
      return;
  }
}

// After a later set-up: every record not made yet, in order.
void TimelineThumbCV::requestRemaining() {
  // A record still running only gains an empty waiter, not a second request.
  for (size_t index = 0; index < imageData.size(); ++index)
    if (imageData[index].thumbGenStatus != ThumbGenStatus::done) ask(static_cast<int64_t>(index), [] {});
}

void TimelineThumbCV::requestThumbnail(int64_t second) {
  if (!thumbnailsGenerator) {
    thumbnailArrived(second, nullptr);
    return;
  }
  std::weak_ptr<TimelineThumbCV> weak = std::static_pointer_cast<TimelineThumbCV>(shared_from_this());
  thumbnailsGenerator->generateCGImagesAsynchronouslyForTimes(
      {core::Time::make(second, 1)}, [weak, second](core::Time, std::shared_ptr<media::PixelBuffer> pixels, core::Time,
                                                    media::AssetImageGeneratorResult, const core::Error&) {
        // The image is converted in the generator's callback; only the finished image crosses to
        // the main queue, where the records may be touched.
        auto image = pixels ? imageFromPixelBuffer(pixels) : nullptr;
        core::Queue::main().async([weak, second, image] {
          if (auto self = weak.lock()) self->thumbnailArrived(second, image);
        });
      });
}

void TimelineThumbCV::thumbnailArrived(int64_t index, std::shared_ptr<ui::Image> image) {
  if (index < 0 || index >= static_cast<int64_t>(imageData.size())) return;
  Thumb& record = imageData[static_cast<size_t>(index)];
  if (!image) {
    // Nothing came back: the next cell that needs the record asks again; its waiters stay.
    record.thumbGenStatus = ThumbGenStatus::notCalled;
    return;
  }
  record.image = std::move(image);
  // Image and status are in place before the waiters run, because they read the image from the
  // record.
  record.thumbGenStatus = ThumbGenStatus::done;
  auto waiters = std::move(record.listOfCallers);
  record.listOfCallers.clear();
  for (const auto& waiter : waiters) waiter();
  core::log("thumbGen: generated {}", index);
}

}  // namespace sonvelle
