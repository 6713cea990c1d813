#include "app/clip-editor/effect_filter_catalogue.h"

#include <gtest/gtest.h>

#include "app/clip-editor/catalogue_test_fixture.h"
#include "app/clip-editor/filter_naming.h"
#include "app/clip-editor/filter_selection.h"
#include "app/services/snvl_data_controller.h"

namespace sonvelle {
namespace {

class EffectFilterCatalogueTest : public CatalogueFixture {
protected:
  void SetUp() override {
    CatalogueFixture::SetUp();
    registerEffectFilterCatalogue();
  }
  void TearDown() override {
    FilterCatalogue::setShared(nullptr);
    ClipEditorLink::setShared(nullptr);
    CatalogueFixture::TearDown();
  }
};

// The clip editor, the project store and the facade read the one effect catalogue: before its
// filter list arrives the strips show the built-in counts and no image can be downloaded; the
// list's arrival reaches the strip's listener and gives counts and addresses.
TEST_F(EffectFilterCatalogueTest, TheEditorsFiltersFollowTheEffectCatalogue) {
  auto catalogue = FilterCatalogue::shared();
  int rebuilt = 0;
  catalogue->setLoadFilterDataListener([&] { ++rebuilt; });
  FilterSelection selection;
  EXPECT_FALSE(selection.loadFilterDataCount(*catalogue));
  EXPECT_EQ(selection.arrayFilterCount, std::vector<int64_t>(kFilterCategoryNames.size(), kBuiltInFilterCount));
  EXPECT_EQ(ClipEditorLink::shared()->filterURL(), std::nullopt);
  EXPECT_EQ(SNVLDataController::sharedInstance()->getPathForFilterImage(4, 2), std::nullopt);

  manager_->handleCatalogueValue(json(R"({"FilterURL": [{"URL": "http://127.0.0.1:9/content/"}],
      "Filter": [{"Name": "Basic", "seqCount": 6}, {"Name": "Glitch", "seqCount": 8},
                 {"Name": "Summer", "seqCount": 12}]})"));
  EXPECT_EQ(rebuilt, 1);
  EXPECT_TRUE(selection.loadFilterDataCount(*catalogue));
  EXPECT_EQ(selection.arrayFilterCount, (std::vector<int64_t>{6, 8, 12}));
  EXPECT_EQ(catalogue->filterURL(), "http://127.0.0.1:9/content/");
  EXPECT_EQ(ClipEditorLink::shared()->filterURL(), "http://127.0.0.1:9/content/");
  EXPECT_EQ(SNVLDataController::sharedInstance()->getPathForFilterImage(4, 2),
            "http://127.0.0.1:9/content/Filters/4/filter02/lookup.png");
}

}  // namespace
}  // namespace sonvelle
