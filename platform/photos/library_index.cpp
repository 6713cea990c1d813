/*
 * Keeps a photo library's assets, albums, memberships and change history in one SQLite database
 * and hands out shared, cached objects by row id. Reads lock the mutex, prepare a statement and
 * turn its rows into values; readAsset and readState take no lock themselves and count on a caller
 * that holds it. A write runs the caller's body against a Transaction, which saves the state of an
 * asset before changing it; afterwards the new states are read, both are logged as JSON and the
 * whole is committed. Reading the log back also evicts cached objects, which is how changes
 * committed elsewhere become visible here.
 */
#include "platform/photos/library_index.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace photos {

namespace {

using Json = nlohmann::json;

// A prepared statement with positional binds; finalised on scope exit.
class Statement {
public:
  // A failed prepare leaves stmt_ null and ok_ false instead of throwing. SQLite answers a step on
  // a null statement with an error code, so step() and run() then return false.
  Statement(sqlite3* db, const std::string& sql) {
    ok_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) == SQLITE_OK;
  }
  // Finalising a null statement does nothing, so a failed prepare needs no special case.
  ~Statement() { sqlite3_finalize(stmt_); }
  // A copy would share the handle and finalise it twice.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return ok_; }
  // SQLite numbers parameters from 1, hence the increment before use. The order of bind calls must
  // follow the order of the placeholders in the SQL text.
  Statement& bind(int64_t v) {
    sqlite3_bind_int64(stmt_, ++index_, v);
    return *this;
  }
  // Without this overload an int argument would be ambiguous between int64_t and double.
  Statement& bind(int v) { return bind(static_cast<int64_t>(v)); }
  Statement& bind(double v) {
    sqlite3_bind_double(stmt_, ++index_, v);
    return *this;
  }
  Statement& bind(const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as the result of
    // editToText may die before the statement runs.
    sqlite3_bind_text(stmt_, ++index_, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bindNull() {
    sqlite3_bind_null(stmt_, ++index_);
    return *this;
  }
  // True only for a row; the normal end and an error both give false and end a reading loop.
  bool step() { return sqlite3_step(stmt_) == SQLITE_ROW; }
  bool run() {
    int rc = sqlite3_step(stmt_);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
  }
  int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
  double real(int col) const { return sqlite3_column_double(stmt_, col); }
  bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  // The text is fetched before its byte count, because the fetch may convert the value and change
  // its length. NULL becomes an empty string, so columns where NULL has a meaning are tested with
  // isNull first.
  std::string text(int col) const {
    auto p = sqlite3_column_text(stmt_, col);
    return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, col)) : std::string();
  }

private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
  int index_ = 0;
};

// Runs at each open, hence IF NOT EXISTS. The integer primary keys are SQLite's rowids, so
// sqlite3_last_insert_rowid yields them directly. No foreign keys are declared: deletes must clear
// album_members themselves. The primary key of album_members holds an asset to one place per
// album, and AUTOINCREMENT keeps a seq from being reused, so a remembered position in the log
// stays valid.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS assets(
  id INTEGER PRIMARY KEY, local_id TEXT NOT NULL UNIQUE, media_type INTEGER NOT NULL,
  subtypes INTEGER NOT NULL DEFAULT 0, pixel_width INTEGER NOT NULL DEFAULT 0,
  pixel_height INTEGER NOT NULL DEFAULT 0, duration REAL NOT NULL DEFAULT 0,
  creation_date REAL NOT NULL DEFAULT 0, added_date REAL NOT NULL DEFAULT 0, uti TEXT NOT NULL DEFAULT '',
  favorite INTEGER NOT NULL DEFAULT 0, trashed INTEGER NOT NULL DEFAULT 0, original TEXT NOT NULL DEFAULT '',
  thumbnail TEXT NOT NULL DEFAULT '', cloud_url TEXT, cloud_size INTEGER, cloud_sha256 TEXT, edit TEXT);
CREATE INDEX IF NOT EXISTS assets_filter ON assets(trashed, media_type, creation_date);
CREATE INDEX IF NOT EXISTS assets_created ON assets(creation_date);
CREATE TABLE IF NOT EXISTS collections(
  id INTEGER PRIMARY KEY, local_id TEXT NOT NULL UNIQUE, type INTEGER NOT NULL, subtype INTEGER NOT NULL,
  title TEXT NOT NULL DEFAULT '', position INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS album_members(
  collection_id INTEGER NOT NULL, asset_id INTEGER NOT NULL, position INTEGER NOT NULL,
  PRIMARY KEY(collection_id, asset_id));
CREATE INDEX IF NOT EXISTS album_members_order ON album_members(collection_id, position);
CREATE INDEX IF NOT EXISTS album_members_asset ON album_members(asset_id);
CREATE TABLE IF NOT EXISTS change_log(seq INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT NOT NULL);
)sql";

// The order is a contract with assetFromRow, which reads by index: a.id is 0, a.cloud_url is 14,
// a.edit is 17. Queries using it must alias the table as a.
constexpr const char* kAssetColumns =
    "a.id, a.local_id, a.media_type, a.subtypes, a.pixel_width, a.pixel_height, a.duration, a.creation_date, "
    "a.added_date, a.uti, a.favorite, a.trashed, a.original, a.thumbnail, a.cloud_url, a.cloud_size, "
    "a.cloud_sha256, a.edit";

// Stored as a pair of integers, value then timescale, so no precision is lost through a
// floating-point number of seconds.
Json timeToJson(core::Time t) { return Json::array({t.value, t.timescale}); }
core::Time timeFromJson(const Json& j) {
  // The shape is checked first because get would throw on a value of the wrong type.
  if (!j.is_array() || j.size() != 2 || !j[0].is_number_integer() || !j[1].is_number_integer())
    return core::Time::invalid();
  return core::Time::make(j[0].get<int64_t>(), j[1].get<int32_t>());
}

// One segment from 0/600 lasting 300/600 and played over 150/600 becomes
// [{"duration":[300,600],"start":[0,600],"target":[150,600]}].
std::string editToText(const std::vector<EditSegment>& edit) {
  Json segments = Json::array();
  for (const auto& s : edit)
    segments.push_back({{"start", timeToJson(s.source.start)},
                        {"duration", timeToJson(s.source.duration)},
                        {"target", timeToJson(s.targetDuration)}});
  return segments.dump();
}

std::vector<EditSegment> editFromText(const std::string& text) {
  std::vector<EditSegment> out;
  // With exceptions turned off, malformed text yields a discarded value, which is not an array and
  // so gives an empty edit.
  Json segments = Json::parse(text, nullptr, false);
  if (!segments.is_array()) return out;
  for (const auto& s : segments) {
    if (!s.is_object()) continue;
    EditSegment seg{
        core::TimeRange::make(timeFromJson(s.value("start", Json())), timeFromJson(s.value("duration", Json()))),
        timeFromJson(s.value("target", Json()))};
    // Segments are judged one by one: a bad one is dropped and the others keep their order.
    if (seg.source.isValid() && seg.targetDuration.isNumeric()) out.push_back(seg);
  }
  return out;
}

// Expects a row selected with kAssetColumns. Column 0, the row id, is not stored in the asset;
// callers that need it read it from the statement.
Asset assetFromRow(const Statement& st) {
  Asset a;
  a.localIdentifier = st.text(1);
  a.mediaType = static_cast<AssetMediaType>(st.integer(2));
  a.mediaSubtypes = static_cast<uint32_t>(st.integer(3));
  a.pixelWidth = static_cast<int>(st.integer(4));
  a.pixelHeight = static_cast<int>(st.integer(5));
  a.duration = st.real(6);
  a.creationDate = core::Date{st.real(7)};
  a.addedDate = core::Date{st.real(8)};
  a.uniformTypeIdentifier = st.text(9);
  a.favorite = st.integer(10) != 0;
  a.trashed = st.integer(11) != 0;
  a.originalFile = st.text(12);
  a.thumbnailFile = st.text(13);
  // A NULL cloud_url alone decides that there is no cloud copy; size and hash are not consulted.
  if (!st.isNull(14)) a.cloud = CloudStorage{st.text(14), st.integer(15), st.text(16)};
  if (!st.isNull(17)) a.edit = editFromText(st.text(17));
  return a;
}

// Binds the asset's fields in column order, after local_id.
void bindAssetFields(Statement& st, const Asset& a) {
  // Fills 16 placeholders. The INSERT binds local_id before them and the UPDATE binds the row id
  // after them, as parameter 17, so a new column must be added here, in both statements, in
  // kAssetColumns and in assetFromRow together.
  st.bind(static_cast<int64_t>(a.mediaType))
      .bind(static_cast<int64_t>(a.mediaSubtypes))
      .bind(a.pixelWidth)
      .bind(a.pixelHeight)
      .bind(a.duration)
      .bind(a.creationDate.timeIntervalSince1970)
      .bind(a.addedDate.timeIntervalSince1970)
      .bind(a.uniformTypeIdentifier)
      .bind(int64_t{a.favorite})
      .bind(int64_t{a.trashed})
      .bind(a.originalFile)
      .bind(a.thumbnailFile);
  // Three NULLs stand in for a missing cloud copy so that the edit still lands on the sixteenth
  // placeholder.
  if (a.cloud)
    st.bind(a.cloud->url).bind(a.cloud->size).bind(a.cloud->sha256);
  else
    st.bindNull().bindNull().bindNull();
  // An unedited asset is stored as NULL, which assetFromRow reads back as an empty list without
  // parsing.
  if (a.edit.empty())
    st.bindNull();
  else
    st.bind(editToText(a.edit));
}

// A reduced form of the state: file names and the edit are left out, and the cloud copy shrinks to
// a flag. The entry returned by write therefore holds more than the same entry read back through
// changesSince.
Json stateToJson(const AssetState& s) {
  const Asset& a = s.asset;
  return {{"id", a.localIdentifier},
          {"type", static_cast<int>(a.mediaType)},
          {"sub", a.mediaSubtypes},
          {"w", a.pixelWidth},
          {"h", a.pixelHeight},
          {"dur", a.duration},
          {"created", a.creationDate.timeIntervalSince1970},
          {"added", a.addedDate.timeIntervalSince1970},
          {"uti", a.uniformTypeIdentifier},
          {"fav", a.favorite},
          {"trash", a.trashed},
          {"cloud", a.cloud.has_value()},
          {"albums", s.albumRows}};
}

std::optional<AssetState> stateFromJson(const Json& j) {
  // A JSON null lands here and becomes an absent state, which is how an insertion (no before) or a
  // deletion (no after) survives the round trip.
  if (!j.is_object()) return std::nullopt;
  AssetState s;
  Asset& a = s.asset;
  a.localIdentifier = j.value("id", std::string());
  a.mediaType = static_cast<AssetMediaType>(j.value("type", 0));
  a.mediaSubtypes = j.value("sub", 0u);
  a.pixelWidth = j.value("w", 0);
  a.pixelHeight = j.value("h", 0);
  a.duration = j.value("dur", 0.0);
  a.creationDate = core::Date{j.value("created", 0.0)};
  a.addedDate = core::Date{j.value("added", 0.0)};
  a.uniformTypeIdentifier = j.value("uti", std::string());
  a.favorite = j.value("fav", false);
  a.trashed = j.value("trash", false);
  // Only the presence of a cloud copy was logged, so its fields stay at their defaults and must
  // not be used as real values.
  if (j.value("cloud", false)) a.cloud = CloudStorage{};
  if (auto it = j.find("albums"); it != j.end() && it->is_array())
    for (const auto& r : *it)
      if (r.is_number_integer()) s.albumRows.push_back(r.get<int64_t>());
  return s;
}

// The seq is not part of the text: the database assigns it on insert, and entryFromText receives
// it from the column.
std::string entryToText(const ChangeLogEntry& e) {
  Json assets = Json::array();
  for (const auto& d : e.assets)
    assets.push_back({{"row", d.row},
                      {"before", d.before ? stateToJson(*d.before) : Json()},
                      {"after", d.after ? stateToJson(*d.after) : Json()}});
  Json collections = Json::array();
  for (const auto& c : e.collections)
    collections.push_back({{"row", c.row},
                           {"kind", static_cast<int>(c.kind)},
                           {"type", static_cast<int>(c.type)},
                           {"subtype", static_cast<int>(c.subtype)}});
  return Json{{"assets", assets}, {"collections", collections}}.dump();
}

ChangeLogEntry entryFromText(int64_t seq, const std::string& text) {
  ChangeLogEntry e;
  e.seq = seq;
  Json body = Json::parse(text, nullptr, false);
  // An unreadable body still gives an entry with its seq and empty lists, so a caller can move
  // past it.
  if (!body.is_object()) return e;
  if (auto it = body.find("assets"); it != body.end() && it->is_array())
    for (const auto& d : *it)
      if (d.is_object())
        e.assets.push_back({d.value("row", int64_t{0}), stateFromJson(d.value("before", Json())),
                            stateFromJson(d.value("after", Json()))});
  if (auto it = body.find("collections"); it != body.end() && it->is_array())
    for (const auto& c : *it)
      if (c.is_object())
        e.collections.push_back({c.value("row", int64_t{0}), static_cast<CollectionEvent::Kind>(c.value("kind", 0)),
                                 static_cast<AssetCollectionType>(c.value("type", 1)),
                                 static_cast<AssetCollectionSubtype>(c.value("subtype", 2))});
  return e;
}

// True when the file opens as an index (or does not exist yet).
bool looksReadable(sqlite3* db) {
  // Opening a database does not yet read its contents, so this first query is what exposes a file
  // that is not a database. A newly created empty file passes both checks.
  Statement check(db, "SELECT count(*) FROM sqlite_master");
  if (!check.ok() || !check.step()) return false;
  Statement quick(db, "PRAGMA quick_check");
  return quick.ok() && quick.step() && quick.text(0) == "ok";
}

// Takes the first free number: if ".corrupt-1" exists, the name ends in ".corrupt-2". Files set
// aside earlier are thus kept.
std::string setAsideName(const std::string& path) {
  for (int n = 1;; ++n) {
    std::string candidate = path + ".corrupt-" + std::to_string(n);
    if (!std::filesystem::exists(candidate)) return candidate;
  }
}

}  // namespace

core::Error LibraryIndex::sqliteError(const std::string& what) const {
  return core::Error{kPhotosErrorDomain, sqlite3_errcode(db_), what + ": " + sqlite3_errmsg(db_)};
}

std::expected<std::shared_ptr<LibraryIndex>, core::Error> LibraryIndex::open(const std::string& path,
                                                                             std::string* setAside) {
  // The constructor is private, which rules out make_shared.
  auto index = std::shared_ptr<LibraryIndex>(new LibraryIndex());
  auto openDb = [&]() {
    // SQLite can hand back a handle even when opening fails, so any earlier one is closed before a
    // new attempt.
    if (index->db_) sqlite3_close(index->db_);
    index->db_ = nullptr;
    return sqlite3_open_v2(path.c_str(), &index->db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) == SQLITE_OK;
  };
  if (!openDb() || !looksReadable(index->db_)) {
    // The connection is closed before the rename, so that no handle stays open on the file being
    // moved.
    if (index->db_) sqlite3_close(index->db_);
    index->db_ = nullptr;
    std::error_code ec;
    // When there is no file, nothing is moved and the second attempt below reports the failure.
    if (std::filesystem::exists(path, ec)) {
      std::string aside = setAsideName(path);
      std::filesystem::rename(path, aside, ec);
      if (ec)
        return std::unexpected(
            core::Error{kPhotosErrorDomain, 1, "cannot move the unreadable index aside: " + ec.message()});
      if (setAside) *setAside = aside;
    }
    // On this return the shared pointer's destructor closes whatever handle the failed attempt
    // left.
    if (!openDb()) return std::unexpected(core::Error{kPhotosErrorDomain, 1, "cannot open the index " + path});
  }
  // Waits up to 5000 ms for a lock held by another connection before giving up with a busy error.
  sqlite3_busy_timeout(index->db_, 5000);
  if (auto made = index->createSchema(); !made) return std::unexpected(made.error());
  return index;
}

LibraryIndex::~LibraryIndex() {
  if (db_) sqlite3_close(db_);
}

std::expected<void, core::Error> LibraryIndex::createSchema() {
  char* message = nullptr;
  // Write-ahead logging lets other connections read while one writes. The result is ignored
  // because the index also works in another journal mode.
  sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  if (sqlite3_exec(db_, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
    // The message belongs to SQLite, so it is copied before being freed.
    std::string text = message ? message : "";
    sqlite3_free(message);
    return std::unexpected(core::Error{kPhotosErrorDomain, 1, "cannot create the index: " + text});
  }
  return {};
}

// Builds the SQL with placeholders first, then binds the values in the order in which they appear
// in the text. Any failure to prepare gives an empty result.
std::vector<int64_t> LibraryIndex::fetchAssetRows(const AssetQuery& query, core::Date now) {
  std::vector<double> binds;
  std::string sql;
  std::string filter = query.predicate.sql(binds);
  int64_t collectionBind = 0;
  switch (query.kind) {
    case AssetQuery::Kind::All:
      // The filter sits in parentheses so that an OR inside it cannot bypass the trashed test. The
      // id breaks ties between equal creation dates and keeps the order stable.
      sql = "SELECT a.id FROM assets a WHERE a.trashed = 0 AND (" + filter + ") ORDER BY a.creation_date, a.id";
      break;
    case AssetQuery::Kind::WithIdentifiers: {
      std::string list;
      // Three identifiers give "?,?,?". The result is ordered by creation date, not by the order
      // of the identifiers.
      for (size_t i = 0; i < query.identifiers.size(); ++i) list += i ? ",?" : "?";
      if (list.empty()) return {};
      // Identifier binds come first: they are bound as text below.
      sql = "SELECT a.id FROM assets a WHERE a.local_id IN (" + list + ") AND a.trashed = 0 AND (" + filter +
            ") ORDER BY a.creation_date, a.id";
      break;
    }
    case AssetQuery::Kind::InCollection:
      // A smart album has no member rows; its rule is evaluated against all assets. No trashed
      // test is added here, so the rule alone decides about trashed assets.
      if (query.collectionType == AssetCollectionType::SmartAlbum) {
        std::vector<double> ruleBinds;
        std::string rule = smartRuleSql(query.rule, ruleBinds, now);
        // The rule precedes the filter in the SQL, so its values must go in front: rule values [1,
        // 2] and filter value [9] are bound as 1, 2, 9.
        binds.insert(binds.begin(), ruleBinds.begin(), ruleBinds.end());
        sql = "SELECT a.id FROM assets a WHERE " + rule + " AND (" + filter + ") ORDER BY a.creation_date, a.id";
      } else {
        collectionBind = query.collectionRow;
        sql =
            "SELECT a.id FROM album_members m JOIN assets a ON a.id = m.asset_id WHERE m.collection_id = ? AND "
            "a.trashed = 0 AND (" +
            filter + ") ORDER BY m.position";
      }
      break;
  }
  // Building the SQL touches no shared state, so the lock is only needed from here on.
  std::lock_guard lock(mutex_);
  Statement st(db_, sql);
  if (!st.ok()) return {};
  // Identifiers or the album row come before the filter values, as in the text. With two
  // identifiers and one filter value, the filter value is parameter 3.
  if (query.kind == AssetQuery::Kind::WithIdentifiers)
    for (const auto& id : query.identifiers) st.bind(id);
  if (collectionBind) st.bind(collectionBind);
  for (double v : binds) st.bind(v);
  std::vector<int64_t> rows;
  while (st.step()) rows.push_back(st.integer(0));
  return rows;
}

// SQL selects by type and sorts; subtype, identifiers and member count are tested on each row
// afterwards.
std::vector<int64_t> LibraryIndex::fetchCollectionRows(const CollectionQuery& query) {
  std::lock_guard lock(mutex_);
  Statement st(db_,
               "SELECT c.id, c.subtype, c.local_id, (SELECT count(*) FROM album_members m JOIN assets a ON a.id = "
               "m.asset_id WHERE m.collection_id = c.id AND a.trashed = 0) FROM collections c WHERE c.type = ? "
               "ORDER BY c.position, c.id");
  if (!st.ok()) return {};
  st.bind(static_cast<int64_t>(query.type));
  std::vector<int64_t> rows;
  while (st.step()) {
    auto subtype = static_cast<AssetCollectionSubtype>(st.integer(1));
    if (!query.matchesKind(query.type, subtype)) continue;
    // An empty identifier list means no restriction here.
    if (!query.identifiers.empty() &&
        std::find(query.identifiers.begin(), query.identifiers.end(), st.text(2)) == query.identifiers.end())
      continue;
    // Only albums have a member count, taken without trashed assets; other types are matched as 0.
    int64_t count = query.type == AssetCollectionType::Album ? st.integer(3) : 0;
    if (!query.predicate.matchesCount(count)) continue;
    rows.push_back(st.integer(0));
  }
  return rows;
}

// Bypasses the cache on purpose of callers within a write: it sees the transaction's own
// uncommitted changes. The caller must hold mutex_.
AssetPtr LibraryIndex::readAsset(int64_t row) {
  Statement st(db_, std::string("SELECT ") + kAssetColumns + " FROM assets a WHERE a.id = ?");
  if (!st.ok()) return nullptr;
  st.bind(row);
  if (!st.step()) return nullptr;
  return std::make_shared<const Asset>(assetFromRow(st));
}

AssetPtr LibraryIndex::assetForRow(int64_t row) {
  std::lock_guard lock(mutex_);
  if (auto it = assetCache_.find(row); it != assetCache_.end()) return it->second;
  auto asset = readAsset(row);
  // A miss is not cached, so a row inserted later is still found.
  if (asset) assetCache_[row] = asset;
  return asset;
}

// Returns objects in the order of the given rows, repeating duplicates. Rows that cannot be read
// are skipped, so the result can be shorter than the input and must not be matched to it by index.
std::vector<AssetPtr> LibraryIndex::assetsForRows(const std::vector<int64_t>& rows) {
  std::lock_guard lock(mutex_);
  // Rows not cached yet are read in chunks of one query each.
  std::vector<int64_t> missing;
  for (int64_t row : rows)
    if (!assetCache_.contains(row)) missing.push_back(row);
  // Bounds the number of placeholders in a query: 1200 missing rows are read as 500, 500 and 200.
  constexpr size_t kChunk = 500;
  for (size_t first = 0; first < missing.size(); first += kChunk) {
    size_t count = std::min(kChunk, missing.size() - first);
    std::string list;
    for (size_t i = 0; i < count; ++i) list += i ? ",?" : "?";
    Statement st(db_, std::string("SELECT ") + kAssetColumns + " FROM assets a WHERE a.id IN (" + list + ")");
    // Stops reading but still returns what is cached so far.
    if (!st.ok()) break;
    for (size_t i = 0; i < count; ++i) st.bind(missing[first + i]);
    while (st.step()) assetCache_[st.integer(0)] = std::make_shared<const Asset>(assetFromRow(st));
  }
  std::vector<AssetPtr> out;
  out.reserve(rows.size());
  // A second pass restores the caller's order, which an IN query does not preserve.
  for (int64_t row : rows)
    if (auto it = assetCache_.find(row); it != assetCache_.end()) out.push_back(it->second);
  return out;
}

// The cached object includes a member count, so it goes stale when memberships or trashed flags
// change, not just when the album itself does. That is why writes clear this whole cache.
AssetCollectionPtr LibraryIndex::collectionForRow(int64_t row) {
  std::lock_guard lock(mutex_);
  if (auto it = collectionCache_.find(row); it != collectionCache_.end()) return it->second;
  Statement st(db_,
               "SELECT c.local_id, c.type, c.subtype, c.title, (SELECT count(*) FROM album_members m JOIN assets a ON "
               "a.id = m.asset_id WHERE m.collection_id = c.id AND a.trashed = 0) FROM collections c WHERE c.id = ?");
  if (!st.ok()) return nullptr;
  st.bind(row);
  if (!st.step()) return nullptr;
  auto c = std::make_shared<AssetCollection>();
  c->rowId = row;
  c->localIdentifier = st.text(0);
  c->assetCollectionType = static_cast<AssetCollectionType>(st.integer(1));
  c->assetCollectionSubtype = static_cast<AssetCollectionSubtype>(st.integer(2));
  c->localizedTitle = st.text(3);
  c->estimatedAssetCount = c->assetCollectionType == AssetCollectionType::Album ? st.integer(4) : 0;
  collectionCache_[row] = c;
  return c;
}

// Finds trashed assets too, unlike the identifier query in fetchAssetRows.
std::optional<int64_t> LibraryIndex::assetRow(const std::string& localIdentifier) {
  std::lock_guard lock(mutex_);
  Statement st(db_, "SELECT id FROM assets WHERE local_id = ?");
  st.bind(localIdentifier);
  if (st.ok() && st.step()) return st.integer(0);
  return std::nullopt;
}

std::optional<int64_t> LibraryIndex::collectionRow(const std::string& localIdentifier) {
  std::lock_guard lock(mutex_);
  Statement st(db_, "SELECT id FROM collections WHERE local_id = ?");
  st.bind(localIdentifier);
  if (st.ok() && st.step()) return st.integer(0);
  return std::nullopt;
}

// Trashed assets are included.
int64_t LibraryIndex::assetCount() {
  std::lock_guard lock(mutex_);
  Statement st(db_, "SELECT count(*) FROM assets");
  return st.ok() && st.step() ? st.integer(0) : 0;
}

// Sorting by collection id lets the album lists before and after a change be compared directly.
// Positions within albums are not recorded. The caller must hold mutex_.
std::optional<AssetState> LibraryIndex::readState(int64_t row) {
  auto asset = readAsset(row);
  if (!asset) return std::nullopt;
  AssetState state{*asset, {}};
  Statement st(db_, "SELECT collection_id FROM album_members WHERE asset_id = ? ORDER BY collection_id");
  st.bind(row);
  while (st.step()) state.albumRows.push_back(st.integer(0));
  return state;
}

std::expected<ChangeLogEntry, core::Error> LibraryIndex::write(
    const std::function<std::expected<void, core::Error>(Transaction&)>& body) {
  // Held for the whole body. The mutex is recursive, so the body can call the locking readers of
  // this index on the same thread; a nested write fails at BEGIN, since SQLite does not nest
  // transactions.
  std::lock_guard lock(mutex_);
  // IMMEDIATE takes the write lock up front, so no other connection can change the data between
  // reading the before states and committing.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
    return std::unexpected(sqliteError("cannot begin a write"));
  Transaction tx(*this);
  // The caches are emptied because the body may have loaded uncommitted state into them. The error
  // is built before this runs, so ROLLBACK cannot replace its message.
  auto rollback = [&](core::Error error) -> std::expected<ChangeLogEntry, core::Error> {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    assetCache_.clear();
    collectionCache_.clear();
    return std::unexpected(std::move(error));
  };
  if (auto done = body(tx); !done) return rollback(done.error());
  ChangeLogEntry entry;
  // The after states are read once the body is done but before the commit, so several changes to
  // one asset collapse into one delta. An asset inserted and deleted in the same write has neither
  // state.
  for (auto& [row, before] : tx.before_) entry.assets.push_back({row, before, readState(row)});
  entry.collections = tx.collections_;
  // A body that touched nothing logs nothing, and the returned entry keeps seq 0.
  if (!entry.assets.empty() || !entry.collections.empty()) {
    Statement log(db_, "INSERT INTO change_log(body) VALUES (?)");
    log.bind(entryToText(entry));
    if (!log.run()) return rollback(sqliteError("cannot log the change"));
    entry.seq = sqlite3_last_insert_rowid(db_);
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    return rollback(sqliteError("cannot commit"));
  // Only touched assets can be stale, but any change may affect album counts, so all collections
  // are dropped.
  for (const auto& d : entry.assets) assetCache_.erase(d.row);
  collectionCache_.clear();
  return entry;
}

// Also returns writes made through this connection; entries are not filtered by origin. Passing 0
// reads the whole log.
std::vector<ChangeLogEntry> LibraryIndex::changesSince(int64_t seq) {
  std::lock_guard lock(mutex_);
  std::vector<ChangeLogEntry> out;
  Statement st(db_, "SELECT seq, body FROM change_log WHERE seq > ? ORDER BY seq");
  st.bind(seq);
  while (st.step()) out.push_back(entryFromText(st.integer(0), st.text(1)));
  for (const auto& e : out) {
    for (const auto& d : e.assets) assetCache_.erase(d.row);
    // An asset change alone can alter an album's count, for example when the asset is trashed.
    if (!e.collections.empty() || !e.assets.empty()) collectionCache_.clear();
  }
  return out;
}

int64_t LibraryIndex::lastChangeSeq() {
  std::lock_guard lock(mutex_);
  // An empty log gives 0, which is below the first seq of 1.
  Statement st(db_, "SELECT coalesce(max(seq), 0) FROM change_log");
  return st.ok() && st.step() ? st.integer(0) : 0;
}

int64_t LibraryIndex::dataVersion() {
  std::lock_guard lock(mutex_);
  // The value does not move for commits made through this connection, and it is only meaningful
  // compared with an earlier value from the same connection.
  Statement st(db_, "PRAGMA data_version");
  return st.ok() && st.step() ? st.integer(0) : 0;
}

// Transaction

void LibraryIndex::Transaction::touch(int64_t row) {
  // Must be called before the statement that changes the asset or its memberships. Later calls for
  // the same row change nothing: after favourite goes from off to on and a rename of the file
  // follows, the saved state still has it off.
  if (!before_.contains(row)) before_[row] = index_.readState(row);
}

// Type and subtype are read from the table, so the row must exist at this moment: insertions call
// this afterwards, deletions beforehand. For a missing row the event keeps its default type.
void LibraryIndex::Transaction::noteCollection(int64_t row, CollectionEvent::Kind kind) {
  Statement st(index_.db_, "SELECT type, subtype FROM collections WHERE id = ?");
  st.bind(row);
  CollectionEvent e{row, kind};
  if (st.step()) {
    e.type = static_cast<AssetCollectionType>(st.integer(0));
    e.subtype = static_cast<AssetCollectionSubtype>(st.integer(1));
  }
  collections_.push_back(e);
}

std::expected<int64_t, core::Error> LibraryIndex::Transaction::insertAsset(const Asset& asset) {
  Statement st(index_.db_,
               "INSERT INTO assets(local_id, media_type, subtypes, pixel_width, pixel_height, duration, creation_date, "
               "added_date, uti, favorite, trashed, original, thumbnail, cloud_url, cloud_size, cloud_sha256, edit) "
               "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  st.bind(asset.localIdentifier);
  bindAssetFields(st, asset);
  // A local_id already in use violates the UNIQUE constraint and ends here.
  if (!st.run()) return std::unexpected(index_.sqliteError("cannot add the asset"));
  int64_t row = sqlite3_last_insert_rowid(index_.db_);
  // Recorded by hand as absent before; touch would now read the new row and report it as already
  // existing.
  before_.emplace(row, std::nullopt);
  return row;
}

// The local identifier is not among the updated columns. A row that does not exist matches
// nothing, which still counts as success.
std::expected<void, core::Error> LibraryIndex::Transaction::updateAsset(int64_t row, const Asset& asset) {
  touch(row);
  Statement st(
      index_.db_,
      "UPDATE assets SET media_type=?, subtypes=?, pixel_width=?, pixel_height=?, duration=?, creation_date=?, "
      "added_date=?, uti=?, favorite=?, trashed=?, original=?, thumbnail=?, cloud_url=?, cloud_size=?, "
      "cloud_sha256=?, edit=? WHERE id=?");
  bindAssetFields(st, asset);
  st.bind(row);
  if (!st.run()) return std::unexpected(index_.sqliteError("cannot update the asset"));
  index_.assetCache_.erase(row);  // later operations of this write read the new state
  return {};
}

std::expected<void, core::Error> LibraryIndex::Transaction::deleteAsset(int64_t row) {
  // Comes before both deletes, because the saved state includes the asset's album memberships.
  touch(row);
  Statement members(index_.db_, "DELETE FROM album_members WHERE asset_id = ?");
  members.bind(row);
  Statement st(index_.db_, "DELETE FROM assets WHERE id = ?");
  st.bind(row);
  if (!members.run() || !st.run()) return std::unexpected(index_.sqliteError("cannot delete the asset"));
  return {};
}

std::expected<int64_t, core::Error> LibraryIndex::Transaction::insertCollection(const std::string& localIdentifier,
                                                                                AssetCollectionType type,
                                                                                AssetCollectionSubtype subtype,
                                                                                const std::string& title) {
  // The new collection goes last: with positions 1, 2 and 5 it gets 6, and the first one gets 1.
  Statement st(index_.db_,
               "INSERT INTO collections(local_id, type, subtype, title, position) VALUES (?,?,?,?, "
               "(SELECT coalesce(max(position), 0) + 1 FROM collections))");
  st.bind(localIdentifier).bind(static_cast<int64_t>(type)).bind(static_cast<int64_t>(subtype)).bind(title);
  if (!st.run()) return std::unexpected(index_.sqliteError("cannot add the album"));
  int64_t row = sqlite3_last_insert_rowid(index_.db_);
  noteCollection(row, CollectionEvent::Kind::Added);
  return row;
}

std::expected<void, core::Error> LibraryIndex::Transaction::renameCollection(int64_t row, const std::string& title) {
  Statement st(index_.db_, "UPDATE collections SET title = ? WHERE id = ?");
  st.bind(title).bind(row);
  if (!st.run()) return std::unexpected(index_.sqliteError("cannot rename the album"));
  noteCollection(row, CollectionEvent::Kind::Renamed);
  return {};
}

std::expected<void, core::Error> LibraryIndex::Transaction::deleteCollection(int64_t row) {
  // Noted while the row still exists, so that the event carries its real type.
  noteCollection(row, CollectionEvent::Kind::Removed);
  Statement members(index_.db_, "SELECT asset_id FROM album_members WHERE collection_id = ?");
  members.bind(row);
  while (members.step()) touch(members.integer(0));
  Statement dropMembers(index_.db_, "DELETE FROM album_members WHERE collection_id = ?");
  dropMembers.bind(row);
  Statement st(index_.db_, "DELETE FROM collections WHERE id = ?");
  st.bind(row);
  if (!dropMembers.run() || !st.run()) return std::unexpected(index_.sqliteError("cannot delete the album"));
  return {};
}

std::expected<void, core::Error> LibraryIndex::Transaction::addMembers(int64_t collectionRow,
                                                                       const std::vector<int64_t>& assetRows) {
  for (int64_t row : assetRows) {
    // Assets already in the album are recorded too, and yield a delta without a difference.
    touch(row);
    // Each asset is placed after the album's current last one. The album row is bound twice
    // because every plain placeholder is a parameter of its own. A repeated asset conflicts with
    // the primary key and is ignored.
    Statement st(index_.db_,
                 "INSERT OR IGNORE INTO album_members(collection_id, asset_id, position) VALUES (?, ?, "
                 "(SELECT coalesce(max(position), 0) + 1 FROM album_members WHERE collection_id = ?))");
    st.bind(collectionRow).bind(row).bind(collectionRow);
    if (!st.run()) return std::unexpected(index_.sqliteError("cannot add to the album"));
  }
  return {};
}

std::expected<void, core::Error> LibraryIndex::Transaction::removeMembers(int64_t collectionRow,
                                                                          const std::vector<int64_t>& assetRows) {
  for (int64_t row : assetRows) {
    touch(row);
    // Removing an asset that is not in the album succeeds without effect. Gaps left in the
    // positions do no harm, since only their relative order is used.
    Statement st(index_.db_, "DELETE FROM album_members WHERE collection_id = ? AND asset_id = ?");
    st.bind(collectionRow).bind(row);
    if (!st.run()) return std::unexpected(index_.sqliteError("cannot remove from the album"));
  }
  return {};
}

}  // namespace photos
