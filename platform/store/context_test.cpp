#include "platform/store/context.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class ContextTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("store_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                     "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "Model.sqlite").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string path_;
};

TEST_F(ContextTest, SavedRecordsSurviveReopenWithTheirValueTypes) {
  {
    auto ctx = store::Context::open(path_);
    ASSERT_TRUE(ctx);
    auto p = ctx->insertNewObject("Project");
    p->setValue("guid", std::string("A"));
    p->setValue("creationDate", 1700000000.5);
    p->setValue("count", int64_t{42});
    p->setValue("blob", store::Blob{{0, 1, 2, 255}});
    // Text that would break hand-built SQL is just a value.
    p->setValue("name", std::string("x'); DROP TABLE \"Project\"; --"));
    EXPECT_TRUE(ctx->hasChanges());
    ASSERT_TRUE(ctx->save());
    EXPECT_FALSE(ctx->hasChanges());
  }
  auto ctx = store::Context::open(path_);
  auto all = ctx->fetch("Project");
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->value("guid"), store::Value(std::string("A")));
  EXPECT_EQ(all[0]->value("creationDate"), store::Value(1700000000.5));
  EXPECT_EQ(all[0]->value("count"), store::Value(int64_t{42}));
  EXPECT_EQ(all[0]->value("blob"), store::Value(store::Blob{{0, 1, 2, 255}}));
  EXPECT_EQ(all[0]->value("name"), store::Value(std::string("x'); DROP TABLE \"Project\"; --")));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(all[0]->value("missing")));
}

TEST_F(ContextTest, FetchFiltersSortsAndSeesUnsavedChanges) {
  auto ctx = store::Context::open(path_);
  for (int i = 0; i < 3; ++i) {
    auto o = ctx->insertNewObject("Music");
    o->setValue("parentGuid", std::string(i == 1 ? "P2" : "P1"));
    o->setValue("order", int64_t{i});
  }
  ASSERT_TRUE(ctx->save());
  auto unsaved = ctx->insertNewObject("Music");
  unsaved->setValue("parentGuid", std::string("P1"));
  unsaved->setValue("order", int64_t{7});

  auto p1 = ctx->fetch("Music", {{"parentGuid", std::string("P1")}}, {{"order", false}});
  ASSERT_EQ(p1.size(), 3u);
  EXPECT_EQ(p1[0]->value("order"), store::Value(int64_t{7}));
  EXPECT_EQ(p1[2]->value("order"), store::Value(int64_t{0}));
  // Numbers match across integer and real.
  EXPECT_EQ(ctx->fetch("Music", {{"order", 2.0}}).size(), 1u);

  ctx->deleteObject(p1[1]);  // order 2, saved
  ctx->deleteObject(unsaved);
  EXPECT_EQ(ctx->fetch("Music", {{"parentGuid", std::string("P1")}}).size(), 1u);
  ASSERT_TRUE(ctx->save());
  auto reopened = store::Context::open(path_);
  EXPECT_EQ(reopened->fetch("Music").size(), 2u);
}

TEST_F(ContextTest, ChangedValuesAndNewAttributesAreWritten) {
  {
    auto ctx = store::Context::open(path_);
    auto o = ctx->insertNewObject("Mask");
    o->setValue("maskFileName", std::string("a.mov"));
    ASSERT_TRUE(ctx->save());
    o->setValue("maskFileName", store::Value{});
    o->setValue("extra", 1.5);  // a column the table did not have
    ASSERT_TRUE(ctx->save());
  }
  auto all = store::Context::open(path_)->fetch("Mask");
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(all[0]->value("maskFileName")));
  EXPECT_EQ(all[0]->value("extra"), store::Value(1.5));
}

TEST_F(ContextTest, AFailedSaveWritesNothingAndKeepsChangesPending) {
  auto ctx = store::Context::open(path_);
  auto seed = ctx->insertNewObject("Project");
  seed->setValue("name", std::string("seed"));
  ASSERT_TRUE(ctx->save());
  {
    // A trigger stands in for any statement that fails half-way through a save.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON Project WHEN NEW.name = 'bad' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  seed->setValue("name", std::string("renamed"));
  auto good = ctx->insertNewObject("Project");
  good->setValue("name", std::string("good"));
  auto bad = ctx->insertNewObject("Project");
  bad->setValue("name", std::string("bad"));
  core::Error error;
  EXPECT_FALSE(ctx->save(&error));
  EXPECT_EQ(error.domain, store::kStoreErrorDomain);
  EXPECT_TRUE(ctx->hasChanges());
  EXPECT_EQ(good->primaryKey(), 0);

  auto other = store::Context::open(path_)->fetch("Project");
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0]->value("name"), store::Value(std::string("seed")));

  bad->setValue("name", std::string("fine"));
  ASSERT_TRUE(ctx->save());
  EXPECT_EQ(store::Context::open(path_)->fetch("Project").size(), 3u);
}

TEST_F(ContextTest, RefusesNamesThatAreNotIdentifiersAndFilesThatAreNotDatabases) {
  auto ctx = store::Context::open(path_);
  EXPECT_EQ(ctx->insertNewObject("Project; DROP"), nullptr);
  EXPECT_EQ(ctx->insertNewObject(""), nullptr);
  auto o = ctx->insertNewObject("Project");
  EXPECT_FALSE(o->setValue("a\"b", int64_t{1}));
  EXPECT_FALSE(o->setValue("Z_PK", int64_t{1}));
  EXPECT_TRUE(ctx->fetch("bad name").empty());

  std::string junk = (dir_ / "junk.sqlite").string();
  FILE* f = fopen(junk.c_str(), "wb");
  fputs("this is not a database, just some text that is long enough to have a header page", f);
  fclose(f);
  core::Error error;
  EXPECT_EQ(store::Context::open(junk, &error), nullptr);
  EXPECT_FALSE(error.message.empty());
}

}  // namespace
