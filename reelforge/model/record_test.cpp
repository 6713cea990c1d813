/*
 * Checks that media records survive saving, storing and copying with the values expected of their
 * kind. One helper fills a record through its own property list, and a table pairs a maker with
 * the expected facts of a kind, so the round-trip test runs the same steps over the whole table.
 * The other tests build records by hand to pin text forms, damaged input, what copy and copyFrom
 * carry over, the music marker and the movie behind a picture clip. Tests that touch files first
 * point the process-wide home folder at a temporary place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/media/composition.h"
#include "reelforge/model/image_to_video_converter.h"
#include "reelforge/model/music_property.h"
#include "reelforge/model/image_property.h"
#include "reelforge/model/img_video_property.h"
#include "reelforge/model/theme_property.h"
#include "reelforge/model/transition_property.h"
#include "reelforge/model/video_property.h"
#include "wickbase/mr_core_object.h"
#include <unistd.h>
#include <string>

namespace {

using namespace reelforge;
using core::Time;
using wickbase::PropertyKind;
using wickbase::PropertyValue;

// Gives every saved property of a record a value that differs from its default.
void fillEveryProperty(MediaProperty& record) {
  // The counter also rises for skipped properties, so a value depends on the property's place in
  // the list, and two numeric properties of one record differ even when their kind is the same.
  // That lets swapped keys show up. In third place a Double gets 0.1 * 3 and a Time gets
  // 1111/1000.
  int i = 0;
  for (const auto& d : record.properties()) {
    ++i;
    // Both stay as the maker set them. A changed ignore list would alter what isIgnoredKey answers
    // and so which keys the round-trip test expects in the saved form.
    if (d.name == "mediaPropertyType" || d.name == "propertiesToIgnore") continue;
    PropertyValue v;
    switch (d.kind) {
      case PropertyKind::Bool:
        v = true;
        break;
      case PropertyKind::Integer:
        v = int64_t{7 + i};
        break;
      case PropertyKind::Unsigned:
        v = uint64_t{9 + static_cast<uint64_t>(i)};
        break;
      case PropertyKind::Double:
        // A value such as 0.3 has no exact binary form, so the later equality check holds only if
        // the saved text keeps enough digits.
        v = 0.1 * i;
        break;
      case PropertyKind::String:
        v = "text " + std::to_string(i);
        break;
      case PropertyKind::Time:
        v = Time::make(1000 + 37 * i, 1000);
        break;
      case PropertyKind::TimeRange:
        // Starts at i seconds and lasts 1.5 seconds, so start and duration exercise both a whole
        // and a fractional time.
        v = core::TimeRange{Time::make(i, 1), Time::make(1500, 1000)};
        break;
      case PropertyKind::Transform:
        // A quarter turn with a fractional shift, which can be confused neither with the identity
        // nor with the all-zero matrix that unreadable text gives.
        v = core::AffineTransform{0, 1, -1, 0, 1080.5 + i, 0};
        break;
      case PropertyKind::Size:
        v = core::Size{1.0 * i, 2.0};
        break;
      case PropertyKind::URL:
        v = core::URL::fileURL("/home/u/Documents/clip " + std::to_string(i) + ".mov");
        break;
      case PropertyKind::NumberArray:
        v = std::vector<double>{-1, 0.5625, 1.0 * i};
        break;
      case PropertyKind::Image:
        // Two pixels in one row at four bytes each need exactly these eight bytes; the last one
        // varies with the property's place.
        v = wickbase::ImageData{2, 1, {1, 2, 3, 255, 4, 5, 6, uint8_t(i)}};
        break;
      case PropertyKind::Dictionary: {
        core::Value dict = core::Value::dictionary();
        dict["n"] = i;
        v = dict;
        break;
      }
      case PropertyKind::Object:
        // Objects are left at nothing here. The round-trip test puts a composition into
        // avVideoAsset itself, to prove that an ignored object stays out of the text.
        v = std::monostate{};
        break;
    }
    record.setValueForKey(d.name, v);
  }
}

// One row of the table: how to make a record and what a fresh one must report. An absent ignored
// list and an empty one are different expectations, since the comparison is between optionals:
// ImageProperty has no list at all, TransitionProperty has one with nothing in it.
struct Kind {
  const char* className;
  std::function<std::shared_ptr<MediaProperty>()> make;
  int64_t mediaPropertyType;
  std::optional<std::vector<std::string>> ignored;
};

// The order matters as much as the names, because the list is compared element by element with the
// one the record returns.
const std::vector<std::string> kVideoIgnored = {"avVideoAsset", "imgThumbnail", "imageView", "viewThumbnailView"};

// ImgVideoProperty expects the video list with imgImage at its end, so that name is appended to a
// copy. TransitionProperty and ThemeProperty share type number 5, which means the number alone
// can't identify a kind; the round-trip test therefore checks the class as well.
std::vector<Kind> allKinds() {
  auto imgIgnored = kVideoIgnored;
  imgIgnored.push_back("imgImage");
  return {
      {"VideoProperty", [] { return std::make_shared<VideoProperty>(); }, 1, kVideoIgnored},
      {"SlowMoVideoProperty", [] { return std::make_shared<SlowMoVideoProperty>(); }, 2, kVideoIgnored},
      {"MusicProperty", [] { return std::make_shared<MusicProperty>(); }, 0,
       std::vector<std::string>{"avMusicAsset", "viewDotMarker"}},
      {"ImgVideoProperty", [] { return std::make_shared<ImgVideoProperty>(); }, 3, imgIgnored},
      {"ImageProperty", [] { return std::make_shared<ImageProperty>(); }, 4, std::nullopt},
      {"TransitionProperty", [] { return std::make_shared<TransitionProperty>(); }, 5, std::vector<std::string>{}},
      {"ThemeProperty", [] { return std::make_shared<ThemeProperty>(); }, 5, std::nullopt},
  };
}

// Collects log lines for the length of one test, so that a test can check what was reported as
// well as what was done.
class RecordTest : public ::testing::Test {
protected:
  void SetUp() override {
    core::setLogCapture([this](std::string_view l) { log.emplace_back(l); });
  }
  // The capture holds a pointer to this fixture, so it has to be dropped before the fixture is
  // destroyed; a later log line would otherwise write into a dead vector.
  void TearDown() override { core::setLogCapture(nullptr); }
  std::vector<std::string> log;
};

// Takes each kind through text and back. The fresh record is checked against the table before it
// is filled, then the restored one is compared property by property through the generic key
// access, so a newly listed property is covered without a change here.
TEST_F(RecordTest, EveryKindRoundTripsThroughItsSavedText) {
  for (const auto& kind : allKinds()) {
    SCOPED_TRACE(kind.className);
    auto record = kind.make();
    EXPECT_EQ(record->className(), kind.className);
    EXPECT_EQ(record->mediaPropertyType, kind.mediaPropertyType);
    EXPECT_EQ(record->propertiesToIgnore(), kind.ignored);
    fillEveryProperty(*record);
    if (auto v = std::dynamic_pointer_cast<VideoProperty>(record))
      v->avVideoAsset = media::MutableComposition::composition();

    const std::string text = record->archivedData();
    auto restored = MediaProperty::recordWithArchivedData(text);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->className(), kind.className);
    // The class name is only a string that a record returns; comparing typeid also proves that the
    // restored object has the same dynamic type, so a slow-motion clip can't come back as a plain
    // VideoProperty.
    EXPECT_EQ(typeid(*restored), typeid(*record));
    auto saved = record->savedForm()["properties"];
    for (const auto& d : record->properties()) {
      // An ignored key has to be missing from the saved form and must also read as nothing on the
      // restored record. Other Object properties are compared in neither place.
      if (record->isIgnoredKey(d.name)) {
        EXPECT_FALSE(saved.contains(d.name)) << d.name;
        EXPECT_EQ(restored->valueForKey(d.name), PropertyValue{}) << d.name;
      } else if (d.kind != PropertyKind::Object) {
        // An absent value (a kind without an ignore list) is nothing and is not saved.
        EXPECT_EQ(saved.contains(d.name), record->valueForKey(d.name) != PropertyValue{}) << d.name;
        EXPECT_EQ(restored->valueForKey(d.name), record->valueForKey(d.name)) << d.name;
      }
    }
    // Saving the restored record gives the same text again.
    EXPECT_EQ(restored->archivedData(), text);
  }
}

// Adds just an entity name to the base class, whose constructors it inherits, so that
// insertIntoContext and read can be instantiated for this entity.
class VideoPropertyDTO : public wickbase::MRCoreObject {
public:
  static constexpr const char* entityName = "VideoPropertyDTO";
  using MRCoreObject::MRCoreObject;
};

TEST_F(RecordTest, StoredRecordReadsBackFromTheProjectStoreAfterARestart) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's folder.
  // Removing the folder first clears whatever an earlier run with the same id left behind.
  auto home = fs::temp_directory_path() / ("reelforge_record_store_home_" + std::to_string(::getpid()));
  fs::remove_all(home);
  core::Paths::setHome(home.string());
  auto& contexts = wickbase::MRKeyedContext::sharedInstance();
  // Contexts are shared by the whole process, so those opened by an earlier test are dropped
  // before this one opens its own under the new home.
  contexts.removeAllContexts();

  auto clip = std::make_shared<SlowMoVideoProperty>();
  fillEveryProperty(*clip);
  auto ctx = contexts.contextForKey("CoreDataModels");
  auto dto = wickbase::MRCoreObject::insertIntoContext<VideoPropertyDTO>(
      ctx, {{"guid", std::string("G")}, {"parentGuid", std::string("P")}});
  dto->setObjectForKey("videoProperty", clip);
  ASSERT_TRUE(wickbase::MRCoreDataContext::sharedInstance().saveContext(ctx));

  // Plays the restart: with the contexts gone, the read below goes through a newly requested one
  // and can't be answered by the context that did the insert.
  contexts.removeAllContexts();
  auto found = wickbase::MRCoreObject::read<VideoPropertyDTO>({{"parentGuid", std::string("P")}},
                                                              contexts.contextForKey("CoreDataModels"));
  ASSERT_EQ(found.size(), 1u);
  // The cast fails if the store brings the clip back as its base class. The comparison that
  // follows uses the archived text, which covers the saved properties in one step.
  auto back = std::dynamic_pointer_cast<SlowMoVideoProperty>(found[0]->objectForKey("videoProperty"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->archivedData(), clip->archivedData());
  // The contexts go before the folder, so that none is left registered for a store whose files are
  // deleted.
  contexts.removeAllContexts();
  fs::remove_all(home);
}

// Pins the exact text, since projects already saved depend on it. A time is hours, minutes,
// seconds and nanoseconds: 3/2 is 1.5 seconds, hence 00:00:01:500000000, while a whole second ends
// in a plain 0. A range joins its start and its duration with #.
TEST_F(RecordTest, SavedValuesUseTheTextForms) {
  VideoProperty v;
  v.timeStart = Time::make(3, 2);
  v.timeRangeSlowMo = core::TimeRange{Time::make(3, 2), Time::make(3, 1)};
  v.affTransform = core::AffineTransform::identity();
  auto props = v.savedForm()["properties"];
  EXPECT_EQ(props["timeStart"].stringValue(), "00:00:01:500000000");
  EXPECT_EQ(props["timeAppear"].stringValue(), "00:00:00:0");
  EXPECT_EQ(props["timeRangeSlowMo"].stringValue(), "00:00:01:500000000#00:00:03:0");
  EXPECT_EQ(props["affTransform"].stringValue(), "[1, 0, 0, 1, 0, 0]");
  EXPECT_EQ(props["flScale"].doubleValue(), 1.0);
  auto back = std::dynamic_pointer_cast<VideoProperty>(MediaProperty::recordWithSavedForm(v.savedForm()));
  ASSERT_TRUE(back);
  // Reading gives 1500/1000 for what was set as 3/2. The moment is equal but the fraction is not,
  // so code must compare times by value and not expect the old timescale back.
  EXPECT_EQ(back->timeStart.value, 1500);
  EXPECT_EQ(back->timeStart.timescale, 1000);
  EXPECT_TRUE(back->affTransform.isIdentity());

  MusicProperty m;
  auto mp = m.savedForm()["properties"];
  EXPECT_EQ(mp["timeAppear"].stringValue(), "00:00:00:0");
  EXPECT_EQ(mp["timeWaveInNegative"].stringValue(), "00:00:00:0");
  EXPECT_FALSE(mp.contains("avMusicAsset"));
  EXPECT_FALSE(mp.contains("viewDotMarker"));
}

TEST_F(RecordTest, IgnoredKeysAreClearedAndBadEntriesKeepDefaults) {
  // Mixes good and bad entries in one record to show that a bad one spoils only itself: timeEnd
  // and intFilter are still read, and the unknown key is passed over.
  auto form = core::parseJSON(R"({"class":"ImgVideoProperty","properties":{
      "imgImage":{"width":1,"height":1,"pixels":{"$data":"AQIDBA=="}},
      "imgThumbnail":{"width":1,"height":1,"pixels":{"$data":"AQIDBA=="}},
      "timeStart":5, "timeEnd":"00:00:09:0", "flVolume":"loud", "url":42, "intFilter":3,
      "arrVertexData":"none", "affTransform":"[1, 2", "noSuchKey":1}})");
  ASSERT_TRUE(form);
  auto r = std::dynamic_pointer_cast<ImgVideoProperty>(MediaProperty::recordWithSavedForm(*form));
  ASSERT_TRUE(r);
  // Both pictures are present in the text, yet they are on this kind's ignore list, so reading
  // leaves them null.
  EXPECT_EQ(r->imgImage, nullptr);
  EXPECT_EQ(r->imgThumbnail, nullptr);
  // A number where time text is expected gives an invalid time, not zero, so callers can tell it
  // from a real start at 0.
  EXPECT_FALSE(r->timeStart.isValid());
  EXPECT_EQ(r->timeEnd, Time::make(9, 1));
  EXPECT_EQ(r->flVolume, 0);
  EXPECT_FALSE(r->url.has_value());
  EXPECT_EQ(r->intFilter, 3);
  EXPECT_TRUE(r->arrVertexData.empty());
  // The cut-off matrix text gives all zeros. That is not the identity, so it must not be taken for
  // "no transform".
  EXPECT_EQ(r->affTransform, (core::AffineTransform{0, 0, 0, 0, 0, 0}));

  // A picture of a kind without an ignore list is saved with its pixels.
  ImageProperty image;
  image.imgImage = media::PixelBuffer::create(3, 2);
  image.imgImage->fill(10, 20, 30, 255);
  auto restored = std::dynamic_pointer_cast<ImageProperty>(MediaProperty::recordWithSavedForm(image.savedForm()));
  ASSERT_TRUE(restored && restored->imgImage);
  EXPECT_EQ(restored->imgImage->width(), 3);
  // This is the last pixel of the 3 by 2 picture, so a wrong width or row length in the saved form
  // would show here.
  EXPECT_EQ(restored->imgImage->pixelAt(2, 1)[2], 30);

  // Valid JSON naming a class that is no media record, and text that is not JSON, both give null,
  // so callers must test the result.
  EXPECT_EQ(MediaProperty::recordWithArchivedData(R"({"class":"MRObject"})"), nullptr);
  EXPECT_EQ(MediaProperty::recordWithArchivedData("{truncated"), nullptr);
}

// Contrasts the two ways to duplicate a record: copy builds a new one and resets or drops some
// values, while copyFrom overwrites an existing record and leaves its asset alone.
TEST_F(RecordTest, CopiesTakeWhatTheirKindLists) {
  auto slow = std::make_shared<SlowMoVideoProperty>();
  slow->timeStart = Time::zero();
  slow->timeEnd = Time::make(10, 1);
  slow->timeDuration = Time::make(10, 1);
  slow->timeAppear = Time::make(5, 1);
  slow->intFilter = 4;
  slow->arrVertexData = {1, 2};
  slow->PHAssetLocalIdentifier = "ID";
  slow->avVideoAsset = media::MutableComposition::composition();
  slow->setTimeSlowMoRangeDivisor(Time::make(1, 4));
  slow->setTimeSlowMoRange(core::TimeRange::make(Time::make(2, 1), Time::make(2, 1)));
  auto copy = std::dynamic_pointer_cast<SlowMoVideoProperty>(slow->copy());
  ASSERT_TRUE(copy);
  // The copy starts at zero on the timeline and loses the library identifier, but it shares the
  // very same asset object with its source.
  EXPECT_EQ(copy->timeAppear, Time::zero());
  EXPECT_FALSE(copy->PHAssetLocalIdentifier.has_value());
  EXPECT_EQ(copy->intFilter, 4);
  EXPECT_EQ(copy->arrVertexData, slow->arrVertexData);
  EXPECT_EQ(copy->avVideoAsset, slow->avVideoAsset);
  // Ten seconds of clip hold a two-second slow part. The divisor 1/4 stretches that part to 2 /
  // (1/4) = 8 seconds, and 8 normal seconds plus 8 slow ones make 16.
  EXPECT_EQ(copy->timeDurationSlowMo, Time::make(16, 1));
  EXPECT_TRUE(copy->boolIsPropertyChanged);

  auto target = std::make_shared<VideoProperty>();
  auto ownAsset = media::MutableComposition::composition();
  target->avVideoAsset = ownAsset;
  slow->isCurrentVersion = true;
  target->copyFrom(slow);
  EXPECT_EQ(target->avVideoAsset, ownAsset);
  EXPECT_EQ(target->intFilter, 4);
  EXPECT_TRUE(target->isCurrentVersion);  // else a resumed clip's filter numbers migrate again
  target->copyFrom(nullptr);              // nothing happens
  EXPECT_EQ(target->intFilter, 4);

  ImgVideoProperty img;
  img.isKanbanEnabled = true;
  img.isReverseVideo = true;
  auto imgCopy = std::dynamic_pointer_cast<ImgVideoProperty>(img.copy());
  ASSERT_TRUE(imgCopy);
  EXPECT_TRUE(imgCopy->isKanbanEnabled);
  // The reverse flag was true on the source and is not carried over, unlike isKanbanEnabled;
  // shouldIgnore on the transition below behaves the same way.
  EXPECT_FALSE(imgCopy->isReverseVideo);
  EXPECT_EQ(imgCopy->mediaPropertyType, 3);

  TransitionProperty t;
  t.shouldIgnore = true;
  t.transitionType = 2;
  auto tCopy = std::dynamic_pointer_cast<TransitionProperty>(t.copy());
  EXPECT_FALSE(tCopy->shouldIgnore);
  EXPECT_EQ(tCopy->transitionType, 2u);
  // The base record has no copy of its own, so copying through a MediaProperty pointer can give
  // null.
  EXPECT_EQ(MediaProperty().copy(), nullptr);
}

// A marker container that owns its markers and counts them for the test; removal compares
// addresses, so equal-looking markers stay apart.
class Row : public MarkerContainer {
public:
  void addMarker(const std::shared_ptr<MarkerView>& m) override { markers.push_back(m); }
  void removeMarker(const MarkerView* m) override {
    std::erase_if(markers, [m](const auto& x) { return x.get() == m; });
  }
  std::vector<std::shared_ptr<MarkerView>> markers;
};

TEST_F(RecordTest, MusicCopiesAndTheStartMarker) {
  auto row = std::make_shared<Row>();
  auto music = std::make_shared<MusicProperty>();
  music->timeAppear = Time::make(12, 1);
  music->intMusicSelected = 3;
  music->boolLoop = true;
  music->viewDotMarker = MusicProperty::getDotMarker();
  music->viewDotMarker->addToSuperview(row);
  music->viewDotMarker->setCenter({10, 20});
  music->setFlMusicStartPosition(40);
  // Setting the start position moves only the x coordinate, from 10 to 40; the y of 20 is kept.
  EXPECT_EQ(music->viewDotMarker->center(), (core::Point{40, 20}));
  EXPECT_EQ(music->viewDotMarker->tag, 786);
  EXPECT_EQ(music->viewDotMarker->cornerRadius, 3);

  auto copy = std::dynamic_pointer_cast<MusicProperty>(music->copy());
  EXPECT_EQ(copy->timeAppear, Time::zero());
  EXPECT_EQ(copy->intMusicSelected, 0);
  EXPECT_TRUE(copy->boolLoop);
  ASSERT_TRUE(copy->viewDotMarker);
  // The copy gets a marker of its own at the same centre, and it is already in the source's row,
  // which is why the row now holds two.
  EXPECT_NE(copy->viewDotMarker, music->viewDotMarker);
  EXPECT_EQ(copy->viewDotMarker->center(), (core::Point{40, 20}));
  EXPECT_EQ(row->markers.size(), 2u);

  MusicProperty taken;
  taken.copyFrom(music);
  EXPECT_EQ(taken.timeAppear, Time::make(12, 1));
  EXPECT_EQ(taken.intMusicSelected, 3);
  EXPECT_EQ(taken.viewDotMarker, nullptr);  // keeps its own (none)
  MusicProperty bare;
  bare.setFlMusicStartPosition(5);
  // Without a marker the setter still stores the position.
  EXPECT_EQ(bare.flMusicStartPosition, 5);
}

TEST_F(RecordTest, ImageVideoIdentifierAndItsMovie) {
  namespace fs = std::filesystem;
  auto home = fs::temp_directory_path() / ("reelforge_record_home_" + std::to_string(::getpid()));
  fs::remove_all(home);
  core::Paths::setHome(home.string());

  ImgVideoProperty a, b;
  // The identifier is made lazily, so two calls must agree; otherwise the saving name would change
  // between writing the movie and deleting it.
  EXPECT_EQ(a.getUUIDString(), a.getUUIDString());
  EXPECT_NE(a.getUUIDString(), b.getUUIDString());
  auto name = a.getImgVideoSavingName();
  // 13 characters of prefix, 36 of UUID and 4 of extension make 53.
  EXPECT_EQ(name.size(), std::string("ImageToVideo_").size() + 36 + 4);
  EXPECT_TRUE(name.starts_with("ImageToVideo_") && name.ends_with(".mov"));

  // Its own movie is deleted; a gone file only logs.
  std::string path = MRImageToVideoConverter::sharedInstance().getSavePathForVideoName(name);
  std::ofstream(path) << "movie";
  a.url = core::URL::fileURL(path);
  a.removeSavedVideo();
  EXPECT_FALSE(fs::exists(path));
  // Cleared so that the line checked next can come only from the second removal.
  log.clear();
  a.removeSavedVideo();
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log.back().starts_with("ImgVideo file remove failed - error:"));

  // A stored URL naming a file elsewhere (the built-in blank movie, say) is never deleted.
  auto elsewhere = home / "blank.m4v";
  std::ofstream(elsewhere) << "blank";
  b.url = core::URL::fileURL(elsewhere.string());
  b.removeSavedVideo();
  EXPECT_TRUE(fs::exists(elsewhere));
  b.url = core::URL::fileURL(MRImageToVideoConverter::sharedInstance().getDocumentDirectoryPath() + "/../blank.m4v");
  b.removeSavedVideo();
  EXPECT_TRUE(fs::exists(elsewhere));
  fs::remove_all(home);
}

}  // namespace
