/*
 * Checks that records survive the trip to saved form or JSON text and back. Sample declares a
 * property of each kind, fill gives them telling values, and the tests compare the restored object
 * with the source through the same descriptors that did the coding. Further cases cover properties
 * left out by a hook or by being absent, malformed entries that must not spoil their neighbours,
 * and filling an existing record from plain JSON. Both classes are registered once for the suite,
 * since restoring looks them up by name.
 */
#include "wickbase/mr_object.h"

#include <gtest/gtest.h>

#include "platform/core/json.h"

namespace {

using namespace wickbase;

struct Gadget {};

class Sample : public MRObject {
public:
  bool flag = false;
  int64_t count = 0;
  int32_t small = 0;
  uint64_t kind = 0;
  double ratio = 0;
  // An atomic cannot be copied, so neither can a Sample; the tests build one in place and pass it
  // by reference.
  std::atomic<double> atomicRatio{0};
  std::optional<std::string> name;
  std::optional<core::URL> url;
  core::Time time;
  core::TimeRange range;
  // All zeros is also what the transform's setter writes when it clears the member.
  core::AffineTransform transform{0, 0, 0, 0, 0, 0};
  core::Size size;
  std::vector<float> coords;
  ImageData picture;
  core::Value info;
  std::shared_ptr<Gadget> gadget;

  std::string className() const override { return "Sample"; }
  // QuietSample inherits this list; the descriptors cast to Sample, which holds for a derived
  // object too.
  static const PropertyList& propertyList() {
    static const PropertyList list = {
        property("flag", kTypeBool, &Sample::flag),
        property("count", kTypeLongLong, &Sample::count),
        property("small", kTypeInt, &Sample::small),
        property("kind", kTypeUnsignedLongLong, &Sample::kind),
        property("ratio", kTypeDouble, &Sample::ratio),
        property("atomicRatio", kTypeDouble, &Sample::atomicRatio),
        property("name", kTypeString, &Sample::name),
        property("url", kTypeURL, &Sample::url),
        property("time", kTypeTime, &Sample::time),
        property("range", kTypeTimeRange, &Sample::range),
        property("transform", kTypeAffineTransform, &Sample::transform),
        property("size", kTypeSize, &Sample::size),
        property("coords", kTypeMutableArray, &Sample::coords),
        property("picture", kTypeImage, &Sample::picture),
        property("info", kTypeDictionary, &Sample::info),
        property("gadget", kTypeObject, &Sample::gadget),
    };
    return list;
  }
  const PropertyList& properties() const override { return propertyList(); }
};

// A subclass whose hook leaves one property out.
class QuietSample : public Sample {
public:
  std::string className() const override { return "QuietSample"; }
  std::optional<core::Value> serializeValue(const PropertyValue& value, const std::string& key) override {
    if (key == "name") return std::nullopt;
    // The other keys go on to the base hook, so only name is missing from the saved form.
    return MRObject::serializeValue(value, key);
  }
};

class MRObjectTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    MRObject::registerClass("Sample", [] { return std::make_shared<Sample>(); });
    MRObject::registerClass("QuietSample", [] { return std::make_shared<QuietSample>(); });
  }
  static void fill(Sample& s) {
    s.flag = true;
    // Too large for 32 bits, so a narrowing conversion on the way would show.
    s.count = -1234567890123;
    s.small = -7;
    // Above the signed 64-bit range: it is saved as -16 and must come back unsigned.
    s.kind = 0xFFFFFFFFFFFFFFF0ull;
    // Has no exact binary form, so the JSON text must carry enough digits to give back the
    // identical double.
    s.ratio = 0.1;
    s.atomicRatio = 2.5;
    s.name = "Ünïcode name";
    s.url = core::URL::fileURL("/home/u/Documents/a b.mov");
    s.time = core::Time::make(1001, 1000);
    s.range = core::TimeRange{core::Time::make(3, 2), core::Time::positiveInfinity()};
    s.transform = {0, 1, -1, 0, 1080, 0.5};
    s.size = {1920, 1080};
    // These fractions are exact in binary, so going from float to double and back loses nothing.
    s.coords = {-1, -0.5625f, 1, 0.5625f};
    // Two pixels in one row at four bytes each make the 8 bytes that the size check demands.
    s.picture = ImageData{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
    s.info = core::Value::dictionary();
    s.info["key"] = "value";
    s.gadget = std::make_shared<Gadget>();
  }
};

TEST_F(MRObjectTest, RestoredRecordHasSameClassAndEverySavedValue) {
  Sample s;
  fill(s);
  auto restored = MRObject::objectWithArchivedData(s.archivedData());
  auto r = std::dynamic_pointer_cast<Sample>(restored);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->className(), "Sample");
  // Looping over the declared list means a property added to Sample is compared without a change
  // here.
  for (const auto& d : s.properties()) {
    if (d.kind == PropertyKind::Object) continue;
    EXPECT_EQ(r->valueForKey(d.name), s.valueForKey(d.name)) << d.name;
  }
  // Live objects are never saved.
  EXPECT_EQ(r->gadget, nullptr);
  EXPECT_FALSE(s.savedForm()["properties"].contains("gadget"));
}

TEST_F(MRObjectTest, AbsentValuesAreNotSavedAndHookCanLeaveOut) {
  QuietSample q;
  fill(q);
  auto form = q.savedForm();
  EXPECT_EQ(form["class"].stringValue(), "QuietSample");
  EXPECT_FALSE(form["properties"].contains("name"));
  // The cast succeeds only if the saved class name led to the QuietSample factory; a plain Sample
  // would give null.
  auto r = std::dynamic_pointer_cast<QuietSample>(MRObject::objectWithSavedForm(form));
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->name.has_value());
  EXPECT_EQ(r->count, q.count);

  Sample empty;
  auto props = empty.savedForm()["properties"];
  EXPECT_FALSE(props.contains("url"));
  EXPECT_FALSE(props.contains("name"));
  // A zero number is still a value and is saved; only absent ones are left out.
  EXPECT_TRUE(props.contains("count"));
}

TEST_F(MRObjectTest, MalformedEntriesKeepDefaultsAndTheRestIsRestored) {
  // Each bad entry fails differently: text for a number, a time without a timescale, two of a
  // transform's six numbers, a string among coordinates, and a few pixel bytes where 100 * 100 * 4
  // = 40000 are due. The valid ratio and flag sit among them to show that restoring carries on.
  auto form = core::parseJSON(R"({"class":"Sample","properties":{
      "count":"not a number","ratio":1.5,"time":{"value":"x"},"transform":"[1, 2]",
      "coords":[1,"a"],"picture":{"width":100,"height":100,"pixels":{"$data":"AAAA"}},
      "url":"","unknownKey":7,"flag":true}})");
  ASSERT_TRUE(form);
  auto r = std::dynamic_pointer_cast<Sample>(MRObject::objectWithSavedForm(*form));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->count, 0);
  EXPECT_EQ(r->ratio, 1.5);
  EXPECT_TRUE(r->flag);
  EXPECT_FALSE(r->time.isValid());
  EXPECT_EQ(r->transform, (core::AffineTransform{0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(r->coords.empty());
  EXPECT_EQ(r->picture.width, 0);
  EXPECT_FALSE(r->url.has_value());

  // Three separate ways to get null: a class that is not registered, text that does not parse, and
  // valid JSON that is not a dictionary.
  EXPECT_EQ(MRObject::objectWithArchivedData("{\"class\":\"Nope\"}"), nullptr);
  EXPECT_EQ(MRObject::objectWithArchivedData("[1,2"), nullptr);
  EXPECT_EQ(MRObject::objectWithArchivedData("42"), nullptr);
}

TEST_F(MRObjectTest, InitWithInfoFillsMembersOfTheSameName) {
  Sample s;
  // A value other than the default, so that keeping it can be told from resetting it.
  s.ratio = 9;
  EXPECT_TRUE(s.initWithJSON(R"({"name":"Trim","count":3,"coords":[0,1]})"));
  EXPECT_EQ(s.name, "Trim");
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.coords, (std::vector<float>{0, 1}));
  EXPECT_EQ(s.ratio, 9);  // missing member: unchanged
  // An empty array parses, but it is not an object and is refused.
  EXPECT_FALSE(s.initWithJSON("[]"));
  EXPECT_EQ(s.typeCodeForKey("time"), "T{?=qiIq}");
  EXPECT_EQ(s.typeCodeForKey("nothing"), "");
  EXPECT_FALSE(s.setValueForKey("nothing", int64_t{1}));
}

}  // namespace
