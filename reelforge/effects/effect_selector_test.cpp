/*
 * Pins the static lookups between effect names, numbers and types, and the way EffectModel picks a
 * folder, file prefix and frame count for an image sequence. No EffectSelector is constructed, so
 * these tests build no drawers. Loops over kAllEffectTypes bring a newly listed effect under the
 * same checks.
 */
#include "reelforge/effects/effect_model.h"
#include "reelforge/effects/effect_selector.h"

#include <gtest/gtest.h>

namespace reelforge {
namespace {

TEST(EffectSelector, NamesRoundTripThroughTheCatalogueLookup) {
  ASSERT_EQ(EffectSelector::getEffectCount(), static_cast<int64_t>(kAllEffectTypes.size()));
  for (EffectType type : kAllEffectTypes) {
    // The array position must equal the raw value, which catches an entry added out of order.
    EXPECT_EQ(kAllEffectTypes[static_cast<size_t>(rawValue(type))], type);
    std::string name = EffectSelector::getNameFromEffectType(type);
    // An empty name would mean that effectTypeName's switch has no case for this type.
    ASSERT_FALSE(name.empty());
    // The two built-in effects are typed directly by the catalogue, never by name.
    EffectType expected = (type == EffectType::pinkEcho || type == EffectType::clone) ? EffectType::polygon : type;
    EXPECT_EQ(EffectSelector::getTypeFromEffectName(name), expected) << name;
  }
  EXPECT_EQ(EffectSelector::getNameFromEffectType(EffectType::polygon), "Polygon");
  EXPECT_EQ(EffectSelector::getNameFromEffectType(EffectType::orbs1), "Orbs1");
  EXPECT_EQ(EffectSelector::getNameFromEffectType(EffectType::outlines1), "Outlines 1");
  EXPECT_EQ(EffectSelector::getNameFromEffectType(EffectType::goldRings), "Gold Rings");
}

TEST(EffectSelector, NameLookupMatchesWholeTextOnly) {
  struct Case {
    const char* name;
    EffectType type;
  };
  // "Disco" is a prefix of "Disco Light", so the pair would expose prefix matching. "polygon" in
  // lower case and "Orbs 1" with a space reach polygon through the fallback, not through a match.
  const Case cases[] = {
      {"Disco", EffectType::disco},    {"Disco Light", EffectType::discoLight}, {"polygon", EffectType::polygon},
      {"Clone", EffectType::polygon},  {"Pink Echo", EffectType::polygon},      {"", EffectType::polygon},
      {"Orbs 1", EffectType::polygon}, {"Gold Grain", EffectType::goldGrain},
  };
  for (const auto& c : cases) EXPECT_EQ(EffectSelector::getTypeFromEffectName(c.name), c.type) << c.name;
}

TEST(EffectSelector, NumbersAreClampedAndOutOfRangeNamesAreEmpty) {
  EXPECT_EQ(EffectSelector::getTypeFromRawValue(0), EffectType::polygon);
  EXPECT_EQ(EffectSelector::getTypeFromRawValue(17), EffectType::stars);
  EXPECT_EQ(EffectSelector::getTypeFromRawValue(18), EffectType::goldRings);
  // From 19 upwards the type lookup clamps to the last effect, while the name lookup and
  // effectTypeFromRawValue below refuse the same number.
  EXPECT_EQ(EffectSelector::getTypeFromRawValue(19), EffectType::goldRings);
  EXPECT_EQ(EffectSelector::getTypeFromRawValue(1000), EffectType::goldRings);
  EXPECT_EQ(EffectSelector::getTypeFromRawValue(-1), EffectType::polygon);
  EXPECT_EQ(EffectSelector::getNameFromEffectType(int64_t{19}), "");
  EXPECT_EQ(EffectSelector::getNameFromEffectType(int64_t{-1}), "");
  EXPECT_EQ(EffectSelector::getNameFromEffectType(int64_t{10}), "Disco");
  EXPECT_FALSE(effectTypeFromRawValue(19).has_value());
  EXPECT_EQ(effectTypeFromRawValue(4), EffectType::pinkEcho);
}

TEST(EffectSelector, OnlyTheOutlineEffectsOffsetTheirSecondSequence) {
  // Goes through all types, so an offset given to another effect by mistake fails as well.
  for (EffectType type : kAllEffectTypes) {
    bool outline = type == EffectType::outlines1 || type == EffectType::outlines2;
    EXPECT_EQ(EffectSelector::getSeq2StartIdx(type), outline ? 25 : 0) << rawValue(type);
  }
}

TEST(EffectModel, GettersPickTheSequenceAndFolder) {
  core::URL folder = core::URL::fileURL("/tmp/AIEffectResources/Orbs1");
  // The flag selects one subfolder per sequence, named by the sequence number and the file prefix
  // without its closing underscore: "back_" gives seq1_back.
  EffectModel withDirs("Orbs1", folder, true, "back_", int64_t{40}, "front_", int64_t{30});
  EXPECT_EQ(withDirs.getResourceURL(1).path(), "/tmp/AIEffectResources/Orbs1/seq1_back");
  EXPECT_EQ(withDirs.getResourceURL(2).path(), "/tmp/AIEffectResources/Orbs1/seq2_front");
  EXPECT_EQ(withDirs.getResourceURL(0).path(), folder.path());
  EXPECT_EQ(withDirs.getResourceURL(3).path(), folder.path());
  // Numbers other than 2 use the first sequence's prefix and count, although 0 and 3 get the bare
  // folder as their URL.
  for (int32_t s : {0, 1, 3}) {
    EXPECT_EQ(withDirs.getPngSeqName(s), "back_");
    EXPECT_EQ(withDirs.getPngSeqCount(s), 40);
  }
  EXPECT_EQ(withDirs.getPngSeqName(2), "front_");
  EXPECT_EQ(withDirs.getPngSeqCount(2), 30);

  // Without subfolders, both sequences share the folder; an absent second count reads as 0.
  EffectModel flat("Disco", folder, false, "f_", int64_t{12}, "", std::nullopt);
  for (int32_t s : {0, 1, 2, 3}) EXPECT_EQ(flat.getResourceURL(s).path(), folder.path());
  EXPECT_EQ(flat.getPngSeqCount(2), 0);
  EXPECT_EQ(flat.getPngSeqName(2), "");
}

}  // namespace
}  // namespace reelforge
