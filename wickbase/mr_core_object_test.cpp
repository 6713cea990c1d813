/*
 * Exercises the keyed record store against real files under a temporary home. Records saved
 * through one context must come back, in class and content, from a context opened afresh; a file
 * that is not a database must be kept under another name with its bytes intact; a locked file must
 * give no context and stay in place. Dropping the cached contexts plays the part of a restart. The
 * context cache is a process-wide singleton, so the fixture empties it before and after each test.
 */
#include "wickbase/mr_core_object.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "platform/core/paths.h"
#include "testsupport/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using namespace wickbase;

class Note : public MRObject {
public:
  std::optional<std::string> text;
  core::Time at;
  std::string className() const override { return "Note"; }
  const PropertyList& properties() const override {
    static const PropertyList list = {property("text", kTypeString, &Note::text), property("at", kTypeTime, &Note::at)};
    return list;
  }
};

class Item : public MRCoreObject {
public:
  static constexpr const char* entityName = "Item";
  using MRCoreObject::MRCoreObject;
};

class MRCoreObjectTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Set before a context is opened, because store paths are resolved beneath this directory.
    core::Paths::setHome(home_.str());
    MRKeyedContext::sharedInstance().removeAllContexts();
    // objectWithSavedForm returns null for a class name without a factory, so Note has to be
    // registered before one can be rebuilt.
    MRObject::registerClass("Note", [] { return std::make_shared<Note>(); });
  }
  // Runs before home_ is destroyed, so the contexts are dropped while their directory still
  // exists.
  void TearDown() override { MRKeyedContext::sharedInstance().removeAllContexts(); }
  testsupport::TempDir home_{"wickbase-home"};
};

TEST_F(MRCoreObjectTest, RecordsAndStoredObjectsSurviveARestart) {
  auto ctx = MRKeyedContext::sharedInstance().contextForKey("CoreDataModels");
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx, MRKeyedContext::sharedInstance().contextForKey("CoreDataModels"));
  EXPECT_TRUE(fs::path(MRKeyedContext::storePathForKey("CoreDataModels")).string().starts_with(home_.str()));

  auto a = MRCoreObject::insertIntoContext<Item>(ctx, {{"guid", std::string("A")}, {"creationDate", 2.0}});
  auto b = MRCoreObject::insertIntoContext<Item>(ctx, {{"guid", std::string("B")}, {"creationDate", 5.0}});
  auto note = std::make_shared<Note>();
  note->text = "hello";
  note->at = core::Time::make(3, 2);
  a->setObjectForKey("payload", note);
  core::Value list = core::Value::array();
  list.push_back(core::Value(1.5));
  b->setPlistForKey("list", list);
  // This query comes before the save, so it also shows that pending inserts can be found.
  EXPECT_EQ(MRCoreObject::read<Item>({{"guid", std::string("A")}}, ctx).front(), a);  // same wrapper
  ASSERT_TRUE(MRCoreDataContext::sharedInstance().saveContext(ctx));

  MRKeyedContext::sharedInstance().removeAllContexts();
  auto again = MRKeyedContext::sharedInstance().contextForKey("CoreDataModels");
  ASSERT_NE(again, ctx);
  // False asks for descending order: 5.0 comes before 2.0, which puts B ahead of A.
  auto sorted = MRCoreObject::readUsing<Item>(again, {{"creationDate", false}});
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0]->guid(), "B");
  EXPECT_EQ(sorted[1]->guid(), "A");
  auto restored = std::dynamic_pointer_cast<Note>(sorted[1]->objectForKey("payload"));
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->text, "hello");
  EXPECT_EQ(restored->at, core::Time::make(3, 2));
  EXPECT_EQ(sorted[0]->plistForKey("list"), list);
  // B was never given a payload, and an absent key reads as null.
  EXPECT_EQ(sorted[0]->objectForKey("payload"), nullptr);

  sorted[0]->deleteFromContext();
  EXPECT_EQ(MRCoreObject::read<Item>({}, again).size(), 1u);
}

TEST_F(MRCoreObjectTest, AnUnreadableStoreIsKeptAsideNotOverwritten) {
  auto path = MRKeyedContext::storePathForKey("CoreDataModels");
  fs::create_directories(fs::path(path).parent_path());
  std::string junk(4096, 'x');
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // store is opened.
  std::ofstream(path) << junk;
  auto ctx = MRKeyedContext::sharedInstance().contextForKey("CoreDataModels");
  ASSERT_TRUE(ctx);
  std::ifstream aside(path + ".corrupt-1");
  ASSERT_TRUE(aside.good());
  std::string kept((std::istreambuf_iterator<char>(aside)), {});
  EXPECT_EQ(kept, junk);
  // A key that would climb out of the store directory gives no context.
  EXPECT_EQ(MRKeyedContext::sharedInstance().contextForKey("../escape"), nullptr);
}

TEST_F(MRCoreObjectTest, ABusyStoreIsReportedAndLeftInPlace) {
  auto path = MRKeyedContext::storePathForKey("CoreDataModels");
  {
    auto ctx = MRKeyedContext::sharedInstance().contextForKey("CoreDataModels");
    MRCoreObject::insertIntoContext<Item>(ctx, {{"guid", std::string("kept")}});
    ASSERT_TRUE(MRCoreDataContext::sharedInstance().saveContext(ctx));
  }
  MRKeyedContext::sharedInstance().removeAllContexts();
  // A short wait keeps the test quick, since the lock below is not released until the open has
  // failed.
  MRKeyedContext::sharedInstance().setOpenOptions({.busyTimeoutMs = 50});
  sqlite3* other = nullptr;  // another process writing
  sqlite3_open(path.c_str(), &other);
  sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  EXPECT_EQ(MRKeyedContext::sharedInstance().contextForKey("CoreDataModels"), nullptr);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // The options live in the singleton and would otherwise carry over into later tests.
  MRKeyedContext::sharedInstance().setOpenOptions({});

  // A lock is not damage: nothing is set aside, and the saved record is readable once the lock is
  // gone.
  EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
  auto ctx = MRKeyedContext::sharedInstance().contextForKey("CoreDataModels");
  ASSERT_TRUE(ctx);
  EXPECT_EQ(MRCoreObject::read<Item>({}, ctx).size(), 1u);
}

}  // namespace
