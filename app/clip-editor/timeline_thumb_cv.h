#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/media/asset.h"
#include "platform/media/image_generator.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace sonvelle {

// The asset the timeline hands to its strip.
struct ReelViewModel {
  std::shared_ptr<media::Asset> avAsset;
  double duration = 0;  // seconds of the asset

  static std::shared_ptr<ReelViewModel> make(std::shared_ptr<media::Asset> asset);
};

enum class ThumbGenStatus : uint8_t { notCalled = 0, running = 1, done = 2 };

// The frame of one whole second of the source asset, made on first demand.
struct Thumb {
  std::shared_ptr<ui::Image> image;
  ThumbGenStatus thumbGenStatus = ThumbGenStatus::notCalled;
  std::vector<std::function<void()>> listOfCallers;  // run when the image arrives
};

class TimelineThumbCVCell : public ui::CollectionViewCell {
public:
  TimelineThumbCVCell();
  std::shared_ptr<ui::ImageView> imageInCell;
  int64_t row = -1;  // the row the cell shows now
};

// The timeline's row of frames: square cells as high as the strip, ceil(D x w / 49) of them
// over the whole source, each showing the record of the whole second at or before its start
// (counted from the trim start). Records, waiters and requests live on the main thread; images
// are made by one generator (at most 180 x 180, 6 s tolerance). The strip's layer's first
// sublayer is its own content: the timeline adds its colour bands above it.
class TimelineThumbCV : public ui::View, public ui::CollectionViewDataSource {
public:
  static constexpr const char* kCellIdentifier = "TimelineThumbCVCell";

  static std::shared_ptr<TimelineThumbCV> make(const core::Rect& frame);
  void awakeFromNib() override;

  void setupThumbs(double duration, double perSecWidth);
  // The record a row shows: min(last, floor(trim start in source seconds + timeInterval x row)).
  int64_t recordForRow(int64_t row) const;

  int numberOfItemsInSection(ui::CollectionView&, int) override { return static_cast<int>(totalNumberOfCells); }
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collection,
                                                                 const ui::IndexPath& indexPath) override;

  std::shared_ptr<ui::View> view;
  std::shared_ptr<ui::CollectionView> thumbCV;
  std::vector<Thumb> imageData;
  std::shared_ptr<media::AssetImageGenerator> thumbnailsGenerator;
  double timeInterval = 1.0;
  bool firstTimeLoading = true;
  int64_t totalNumberOfCells = 20;
  double perThumbWidth = 49.0;
  std::shared_ptr<ReelViewModel> reelViewModel;

protected:
  using ui::View::View;
  // Asks for the frame at `second`; the answer must reach thumbnailArrived on the main queue.
  virtual void requestThumbnail(int64_t second);
  // A made frame (null: none came back; the record may be asked for again).
  void thumbnailArrived(int64_t index, std::shared_ptr<ui::Image> image);

private:
  void ask(int64_t index, std::function<void()> waiter);
  void requestRemaining();
};

}  // namespace sonvelle
