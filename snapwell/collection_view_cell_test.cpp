/*
 * Checks the grid cell's badge, overlay, gradient and reuse behaviour, the index path helpers, and
 * the top bar's change of title. The cell cases build in-memory photo assets, wrap them in models
 * and pass them through updateCell, then look at the cell's public views. The index path case lays
 * out a collection view in a window, and the top bar case advances time so that the animations
 * finish before the checks.
 */
#include "snapwell/collection_view_cell.h"

#include <gtest/gtest.h>

#include "platform/ui/test_support.h"
#include "snapwell/bundle_image.h"

namespace snapwell {
namespace {

using ui::testing::UITest;

// Builds a model around a fresh asset; only videos get a length, 12, and the rest get 0.
std::shared_ptr<MediaModel> model(photos::AssetMediaType type, int width, int height, uint32_t subtypes,
                                  std::string id = "A") {
  auto asset = std::make_shared<photos::Asset>();
  asset->localIdentifier = std::move(id);
  asset->mediaType = type;
  asset->pixelWidth = width;
  asset->pixelHeight = height;
  asset->mediaSubtypes = subtypes;
  asset->duration = type == photos::AssetMediaType::Video ? 12 : 0;
  return MediaModel::initMediaModelWithPHAsset(asset);
}

bool sameImage(const std::shared_ptr<ui::Image>& a, const std::shared_ptr<ui::Image>& b) {
  // Compares encoded bytes rather than pointers, so separately loaded copies of one picture match;
  // a null on either side counts as different.
  return a && b && a->pngData() == b->pngData();
}

class CellTest : public UITest {};

TEST_F(CellTest, BadgeFourKBeforeSlowMotionWhichNeedsExactlyTheHighFrameRateBit) {
  using photos::AssetMediaType;
  constexpr uint32_t kHighFrameRate = photos::kAssetMediaSubtypeVideoHighFrameRate;
  auto fourK = mrw_imageWithName("videoType_4k"), slomo = mrw_imageWithName("videoType_slomo");
  // Without this check, a missing picture would make its expected badge null, which the table
  // reads as hidden.
  ASSERT_TRUE(fourK && slomo) << "picker images missing from the bundle";
  struct {
    std::shared_ptr<MediaModel> model;
    std::shared_ptr<ui::Image> badge;  // null: hidden
  } cases[] = {
      {model(AssetMediaType::Video, 3840, 2160, kHighFrameRate), fourK},
      {model(AssetMediaType::Video, 1920, 1080, kHighFrameRate), slomo},
      {model(AssetMediaType::Video, 1920, 1080, kHighFrameRate | 0x10), nullptr},
      {model(AssetMediaType::Video, 1920, 1080, 0), nullptr},
      {model(AssetMediaType::Image, 4000, 3000, 0), nullptr},
  };
  // One cell serves all the rows, so a badge left over from an earlier row would be caught: row 2
  // expects it hidden right after row 1 showed the slow-motion badge.
  CollectionViewCell cell;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    cell.updateCell(*cases[i].model);
    EXPECT_EQ(cell.imageMediaType->isHidden(), cases[i].badge == nullptr);
    if (cases[i].badge) EXPECT_TRUE(sameImage(cell.imageMediaType->image(), cases[i].badge));
  }
}

TEST_F(CellTest, SelectionOverlayReuseAndOneGradient) {
  auto cellPtr = std::make_shared<CollectionViewCell>();
  auto& cell = *cellPtr;
  auto picked = model(photos::AssetMediaType::Image, 10, 10, 0, "P");
  picked->setIsMediaSelected(true);
  cell.updateCell(*picked);
  EXPECT_EQ(cell.representedAssetIdentifier, "P");
  EXPECT_FALSE(cell.imgViewOverLay->isHidden());
  EXPECT_TRUE(sameImage(cell.imgViewOverLay->image(), mrw_imageWithName("thumb_overlay")));
  cell.updateCell(*model(photos::AssetMediaType::Image, 10, 10, 0, "Q"));
  EXPECT_TRUE(cell.imgViewOverLay->isHidden());

  // Each pass calls applyGradientLayerToTimeLabel again, on top of the two updateCell calls above,
  // yet one gradient must remain.
  for (int i = 0; i < 3; ++i) {
    cell.setNeedsLayout();
    cell.layoutIfNeeded();
  }
  auto& strip = cell.durationUIView->layer()->sublayers();
  EXPECT_EQ(std::count_if(strip.begin(), strip.end(),
                          [](auto& l) { return std::dynamic_pointer_cast<ui::GradientLayer>(l) != nullptr; }),
            1);
  EXPECT_EQ(strip.front(), cell.gradientLayer());
  EXPECT_EQ(cell.gradientLayer()->frame(), cell.durationUIView->bounds());

  cell.setThumbnailImage(ui::Image::filled(4, 4, ui::Color::redColor()));
  cell.prepareForReuse();
  EXPECT_EQ(cell.imgViewImagIcon->image(), nullptr);
}

TEST_F(CellTest, GradientOnAnyViewReplacesOlderGradients) {
  ui::View view(core::Rect{{0, 0}, {50, 20}});
  // A plain layer that must survive, since only gradient layers are cleared; it ends at index 1
  // because the new gradient goes in at 0.
  view.layer()->addSublayer(ui::Layer::make());
  getGradientColorOnView(view);
  getGradientColorOnView(view);
  auto& layers = view.layer()->sublayers();
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_TRUE(std::dynamic_pointer_cast<ui::GradientLayer>(layers[0]));
  EXPECT_FALSE(std::dynamic_pointer_cast<ui::GradientLayer>(layers[1]));
}

TEST_F(CellTest, IndexPathHelpers) {
  auto flow = std::make_shared<ui::CollectionViewFlowLayout>();
  // Three cells of 100 and two gaps of 10 fill the width of 320 exactly, so seven items make rows
  // of 3, 3 and 1.
  flow->itemSize = {100, 100};
  flow->minimumLineSpacing = flow->minimumInteritemSpacing = 10;
  struct Source : ui::CollectionViewDataSource {
    int numberOfItemsInSection(ui::CollectionView&, int) override { return 7; }
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& cv,
                                                                   const ui::IndexPath& ip) override {
      return cv.dequeueReusableCellWithReuseIdentifier(kCollectionViewCellIdentifier, ip);
    }
  };
  auto source = std::make_shared<Source>();
  auto cv = std::make_shared<ui::CollectionView>(core::Rect{{0, 0}, {320, 300}}, flow);
  cv->registerClass([] { return std::make_shared<CollectionViewCell>(); }, kCollectionViewCellIdentifier);
  cv->dataSource = source;
  makeWindow(std::make_shared<ui::ViewController>())->rootViewController()->view()->addSubview(cv);
  window->layoutIfNeeded();

  // Row two spans y 110 to 210 and the rectangle 115 to 165, so it meets items 3, 4 and 5 alone.
  auto secondRow = aapl_indexPathsForElementsInRect(*cv, core::Rect{{0, 115}, {320, 50}});
  ASSERT_TRUE(secondRow);
  EXPECT_EQ(*secondRow, (std::vector<ui::IndexPath>{{0, 3}, {0, 4}, {0, 5}}));
  EXPECT_FALSE(aapl_indexPathsForElementsInRect(*cv, core::Rect{{0, -200}, {320, 100}}));

  EXPECT_EQ(aapl_indexPathsFromIndexesWithSection({5, 1, 3}, 2), (std::vector<ui::IndexPath>{{2, 1}, {2, 3}, {2, 5}}));
}

}  // namespace
}  // namespace snapwell

#include "snapwell/custom_top_bar.h"

namespace snapwell {
namespace {

class TopBarTest : public ui::testing::UITest {};

TEST_F(TopBarTest, LargeTitleGivesWayWhenTheBarCoversIt) {
  // The large title ends 15 above the bottom: at height 150 that is 135, below the 64 bar, so it
  // shows; at 70 it is 55, inside the bar, so it gives way.
  struct {
    double height;
    bool largeShown;
  } cases[] = {{150, true}, {70, false}};
  for (const auto& c : cases) {
    auto bar = std::make_shared<CustomTopBar>(core::Rect{{0, 0}, {375, c.height}});
    bar->viewTopBar = std::make_shared<ui::View>();
    bar->lblTitle = std::make_shared<ui::Label>();
    bar->lblLargeTitle = std::make_shared<ui::Label>();
    bar->lblLargeTitle->setFont(ui::Font::boldSystemFont(30));
    bar->lblLargeTitle->setText("Recents");
    for (auto v :
         {bar->viewTopBar, std::shared_ptr<ui::View>(bar->lblTitle), std::shared_ptr<ui::View>(bar->lblLargeTitle)})
      bar->addSubview(v);
    bar->setNeedsLayout();
    bar->layoutIfNeeded();
    // Longer than the 0.2 animation, so the completion that hides the large title has run.
    advance(0.3);
    EXPECT_EQ(bar->viewTopBar->frame(), (core::Rect{{0, 0}, {375, 64}}));
    EXPECT_EQ(bar->lblLargeTitle->frame().origin.x, 10);
    EXPECT_EQ(bar->lblLargeTitle->frame().maxY(), c.height - 15);
    EXPECT_EQ(bar->lblLargeTitle->isHidden(), !c.largeShown) << c.height;
    EXPECT_EQ(bar->lblTitle->alpha(), c.largeShown ? 0 : 1);
    EXPECT_EQ(bar->viewTopBar->backgroundColor().has_value() && bar->viewTopBar->backgroundColor()->alpha > 0,
              c.largeShown);
  }
}

}  // namespace
}  // namespace snapwell
