/*
 * A category tile is built here from three subviews placed by hand, with a cover that loads in the
 * background. loadCover puts the looping loader frames into the same image view that later holds
 * the cover, so a finished load has to stop the animation and restore the fill mode. The image
 * view's raw pointer identifies the request, and both reuse and destruction cancel by that
 * pointer.
 */
#include "app/music/music_category_collection_view_cell.h"

#include "app/services/app_bundle.h"
#include "platform/net/image_loader.h"
#include "platform/ui/application.h"

namespace sonvelle {

// Frames are probed by number until one is missing, so a gap ends the list: with loader0, loader1
// and loader3 present, two frames come back. Without loader0 the list is empty.
std::vector<std::shared_ptr<ui::Image>> loaderImages() {
  std::vector<std::shared_ptr<ui::Image>> frames;
  for (int i = 0;; ++i) {
    auto frame = AppBundle::image("loader" + std::to_string(i));
    if (!frame) break;
    frames.push_back(std::move(frame));
  }
  return frames;
}

MusicCategoryCollectionViewCell::MusicCategoryCollectionViewCell() {
  imgCategoryCover->setContentMode(ui::ContentMode::ScaleAspectFill);
  imgCategoryCover->setClipsToBounds(true);
  imgCategoryCover->animationDuration = 1.0;
  lblCategoryName->setTextColor(ui::Color::whiteColor());
  lblCategoryName->setFont(ui::Font::boldSystemFont(ui::Screen::main().bounds().size.width <= 320 ? 18 : 20));
  // The platform's layer shadow follows the bounds, not the glyphs: a dark outline of the
  // text stands in for the name's soft shadow.
  lblCategoryName->setBackgroundColor(ui::Color::clearColor());
  lblCategoryCount->setTextColor(ui::Color::whiteColor());
  lblCategoryCount->setFont(ui::Font::systemFont(14));
  layer()->setCornerRadius(8);
  setClipsToBounds(true);
  setBackgroundColor(ui::Color::rgb255(230, 230, 230));
  for (auto v : std::initializer_list<std::shared_ptr<ui::View>>{imgCategoryCover, lblCategoryName, lblCategoryCount})
    contentView()->addSubview(v);
}

MusicCategoryCollectionViewCell::~MusicCategoryCollectionViewCell() {
  // The request was started under this view's raw pointer, so it is cancelled while the view still
  // exists.
  net::ImageLoader::shared().cancel(imgCategoryCover.get());
}

void MusicCategoryCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  core::Rect b = contentView()->bounds();
  imgCategoryCover->setFrame(b);
  // Both labels hang from the bottom edge: in a tile 120 high the name covers 64 to 92 and the
  // count 90 to 110.
  lblCategoryName->setFrame(core::Rect::make(12, b.size.height - 56, b.size.width - 24, 28));
  lblCategoryCount->setFrame(core::Rect::make(12, b.size.height - 30, b.size.width - 24, 20));
}

void MusicCategoryCollectionViewCell::prepareForReuse() { net::ImageLoader::shared().cancel(imgCategoryCover.get()); }

void MusicCategoryCollectionViewCell::setHighlighted(bool highlighted) {
  ui::CollectionViewCell::setHighlighted(highlighted);
  ui::View::animate(0.25, 0, ui::AnimationOptionAllowUserInteraction, [this, highlighted] {
    setTransform(highlighted ? core::AffineTransform::makeScale(0.95, 0.95) : core::AffineTransform::identity());
  });
}

void MusicCategoryCollectionViewCell::loadCover(const std::string& address) {
  imgCategoryCover->setImage(nullptr);
  imgCategoryCover->setAnimationImages(loaderImages());
  imgCategoryCover->setContentMode(ui::ContentMode::Center);
  imgCategoryCover->startAnimating();
  auto url = core::URL::fromString(address);
  // The loader is already running here, so an address that does not parse leaves it on screen and
  // starts no request.
  if (!url) return;
  net::ImageLoadOptions options;
  options.priority = 0.25f;
  std::weak_ptr<ui::ImageView> weakCover = imgCategoryCover;
  net::ImageLoader::shared().load(
      imgCategoryCover.get(), *url, options, [weakCover](std::shared_ptr<const net::LoadedImage> image, const auto&) {
        auto cover = weakCover.lock();
        // A failed or empty load leaves the loader animating.
        if (!cover || !image || image->rgba.empty()) return;
        cover->stopAnimating();
        // The loader frames were centred; a cover has to fill the tile again.
        cover->setContentMode(ui::ContentMode::ScaleAspectFill);
        cover->setImage(ui::Image::fromRGBA(image->width, image->height, image->rgba.data()));
      });
}

}  // namespace sonvelle
