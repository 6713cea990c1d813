/*
 * Tests the store against real SQLite files in a temporary directory. Most tests write through one
 * context and read back through a fresh one, so what they see comes from the file and not from
 * records still in memory. Helpers reach past the store with raw SQLite connections or file writes
 * to create what it must cope with: a held lock, a refused insert, damaged pages.
 */
#include "platform/store/context.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include "testsupport/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class ContextTest : public ::testing::Test {
protected:
  // Declared first because members initialise in order: dir_ and path_ are both derived from
  // temp_.
  testsupport::TempDir temp_{"store"};
  fs::path dir_ = temp_.path();
  std::string path_ = temp_.file("Model.sqlite");
};

// A store of `rows` projects, closed again; its table spans several pages.
void writeProjects(const std::string& path, int rows) {
  auto ctx = store::Context::open(path);
  ASSERT_TRUE(ctx);
  for (int i = 0; i < rows; ++i) ctx->insertNewObject("Project")->setValue("name", std::string(200, 'a' + i % 26));
  ASSERT_TRUE(ctx->save());
}

// The first page of a table (1-based), read through SQLite's own schema.
int rootPage(const std::string& path, const std::string& table) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  int page = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return page;
}

// Overwrites bytes of a page with a pattern that is no valid b-tree page.
void scribble(const std::string& path, int page, int offsetInPage, int length) {
  constexpr int kPageSize = 4096;  // SQLite's default
  // Opening for both reading and writing keeps the existing contents; output alone would truncate
  // the file.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  // Pages count from 1, so page 3 at offset 0 starts at byte (3 - 1) * 4096 = 8192.
  f.seekp(static_cast<std::streamoff>(page - 1) * kPageSize + offsetInPage);
  std::string junk(static_cast<size_t>(length), '\x5a');
  f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

// Another connection, as another process writing would hold it.
struct ExclusiveLock {
  explicit ExclusiveLock(const std::string& path) {
    sqlite3_open(path.c_str(), &db);
    // In SQLite's default rollback-journal mode an exclusive transaction shuts out readers as well
    // as writers, so even the integrity check and a plain fetch have to wait.
    sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  }
  ~ExclusiveLock() {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  sqlite3* db = nullptr;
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
  // The first context was closed at the end of its scope, so these values are read from disk.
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

  // Saved orders 0 and 2 belong to P1, order 1 to P2, and the unsaved record adds 7. Descending
  // order therefore gives 7, 2, 0.
  auto p1 = ctx->fetch("Music", {{"parentGuid", std::string("P1")}}, {{"order", false}});
  ASSERT_EQ(p1.size(), 3u);
  EXPECT_EQ(p1[0]->value("order"), store::Value(int64_t{7}));
  EXPECT_EQ(p1[2]->value("order"), store::Value(int64_t{0}));
  // Numbers match across integer and real.
  EXPECT_EQ(ctx->fetch("Music", {{"order", 2.0}}).size(), 1u);

  // One delete needs a row removed at the next save, the other only drops a pending insert. Order
  // 0 is then the sole P1 record, and orders 0 and 1 are the two rows left on disk.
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
    // Setting null on a saved record has to overwrite the old text with NULL; if the key were
    // merely dropped, a.mov would still be there after reopening.
    o->setValue("maskFileName", store::Value{});
    o->setValue("extra", 1.5);  // a column the table did not have
    ASSERT_TRUE(ctx->save());
  }
  // The temporary context is destroyed at the end of this statement, but the returned records are
  // held by shared_ptr and stay usable.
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
  // Inserts run before updates and in order of creation: good's row goes in, bad's is refused by
  // the trigger, and the rename is not reached. The save must then take good's row out again.
  seed->setValue("name", std::string("renamed"));
  auto good = ctx->insertNewObject("Project");
  good->setValue("name", std::string("good"));
  auto bad = ctx->insertNewObject("Project");
  bad->setValue("name", std::string("bad"));
  core::Error error;
  EXPECT_FALSE(ctx->save(&error));
  EXPECT_EQ(error.domain, store::kStoreErrorDomain);
  EXPECT_TRUE(ctx->hasChanges());
  // good had received a key before the failure; the rollback has to set it back to 0.
  EXPECT_EQ(good->primaryKey(), 0);

  auto other = store::Context::open(path_)->fetch("Project");
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0]->value("name"), store::Value(std::string("seed")));

  // With the refused name gone, the same pending changes go through: the renamed seed, good and
  // fine make three rows.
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
  // Opening the connection does not yet read the file's header, so the rejection is expected from
  // the integrity check that follows, with a code that counts as damage.
  EXPECT_EQ(store::Context::open(junk, &error), nullptr);
  EXPECT_TRUE(store::isDamagedStoreError(error)) << error.describe();
}

TEST_F(ContextTest, ALockedStoreWaitsThenReportsBusyNotDamaged) {
  writeProjects(path_, 3);
  auto early = store::Context::open(path_);
  ASSERT_TRUE(early);
  {
    ExclusiveLock lock(path_);
    core::Error error;
    // The short time-out keeps the test quick: the lock is held for the whole block, so waiting
    // longer could not succeed.
    EXPECT_EQ(store::Context::open(path_, &error, {.busyTimeoutMs = 50}), nullptr);
    EXPECT_TRUE(store::isBusyStoreError(error)) << error.describe();
    EXPECT_FALSE(store::isDamagedStoreError(error));

    // A context opened before the lock reports the failed read instead of an empty entity.
    core::Error fetchError;
    // early has not loaded Project yet, so this fetch must read the file. It waits with the
    // default time-out of 5000 ms before it gives up.
    auto none = early->fetch("Project", {}, {}, &fetchError);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(store::isBusyStoreError(fetchError)) << fetchError.describe();
  }
  core::Error error;
  // The same context recovers once the lock is gone, because the failed load did not mark Project
  // as loaded.
  EXPECT_EQ(early->fetch("Project", {}, {}, &error).size(), 3u);
  // A successful fetch leaves error untouched, so an empty message shows that no failure was
  // reported.
  EXPECT_TRUE(error.message.empty());
  EXPECT_TRUE(early->fetch("NeverSaved", {}, {}, &error).empty());
  EXPECT_TRUE(error.message.empty()) << "a missing table is no error";
}

TEST_F(ContextTest, DamagedPagesFailTheIntegrityCheckAtOpen) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;
  };
  // The first case leaves the schema readable, so the damage is found only by walking the table's
  // pages. Its 64 bytes cover the page header at the start of the root page. The second hits bytes
  // 100 to 299 of the file.
  const Case cases[] = {
      {"table page", [](const std::string& p) { scribble(p, rootPage(p, "Project"), 0, 64); }},
      // Page 1 holds the schema after the 100-byte file header.
      {"schema page", [](const std::string& p) { scribble(p, 1, 100, 200); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh file for each case keeps the damage of one from affecting the next.
    std::string path = (dir_ / (std::string(c.name) + ".sqlite")).string();
    writeProjects(path, 200);
    c.damage(path);
    core::Error error;
    EXPECT_EQ(store::Context::open(path, &error), nullptr);
    EXPECT_TRUE(store::isDamagedStoreError(error)) << error.describe();
  }
}

}  // namespace
