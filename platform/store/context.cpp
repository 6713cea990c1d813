/*
 * Keeps records of named entities in memory and mirrors them in SQLite, one table per entity. A
 * fetch first loads the entity's table into registered_, once per context, then filters and sorts
 * in memory, adding records still waiting in inserted_. Setting a value or deleting a saved record
 * only marks the object; save turns the marks into INSERT, DELETE and UPDATE statements inside one
 * transaction and clears them after COMMIT. Entity and attribute names become part of the SQL
 * text, so they are checked on entry, while values travel as bound parameters.
 */
#include "platform/store/context.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

namespace store {

namespace {

constexpr const char* kPrimaryKey = "Z_PK";

// Does no escaping: it relies on names having passed isValidName, which admits no quote character.
// The quotes let an SQL keyword such as order serve as a column name.
std::string quoted(const std::string& identifier) { return "\"" + identifier + "\""; }

// Groups the alternatives for comparison: int64_t (index 1) and double (index 2) share rank 1, so
// both count as numbers. The case numbers follow the order of alternatives in Value, so reordering
// that variant means changing this switch and the one in bind.
int rank(const Value& v) {
  switch (v.index()) {
    case 0:
      return 0;
    case 1:
    case 2:
      return 1;
    case 3:
      return 2;
    default:
      return 3;
  }
}

double number(const Value& v) {
  if (auto i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (auto d = std::get_if<double>(&v)) return *d;
  return 0;
}

// Statement that finalises itself.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
};

// Parameter indexes count from 1. SQLITE_TRANSIENT makes SQLite copy text and bytes at once, which
// save depends on: its UPDATE binds the temporary returned by value(), gone before the statement
// is stepped.
bool bind(sqlite3_stmt* stmt, int index, const Value& v) {
  switch (v.index()) {
    case 0:
      return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    case 1:
      return sqlite3_bind_int64(stmt, index, std::get<int64_t>(v)) == SQLITE_OK;
    case 2:
      return sqlite3_bind_double(stmt, index, std::get<double>(v)) == SQLITE_OK;
    case 3: {
      const auto& s = std::get<std::string>(v);
      return sqlite3_bind_text64(stmt, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
    }
    default: {
      const auto& b = std::get<Blob>(v).bytes;
      return sqlite3_bind_blob64(stmt, index, b.data(), b.size(), SQLITE_TRANSIENT) == SQLITE_OK;
    }
  }
}

Value column(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(stmt, i);
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT: {
      auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      // The length is asked for after the text pointer, since fetching the text may convert the
      // cell to UTF-8 and change its size. Passing it also keeps embedded zero bytes.
      return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
    }
    case SQLITE_BLOB: {
      auto p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, i));
      auto n = static_cast<size_t>(sqlite3_column_bytes(stmt, i));
      return Blob{std::vector<uint8_t>(p, p + n)};
    }
    default:
      return std::monostate{};
  }
}

}  // namespace

bool isDamagedStoreError(const core::Error& error) {
  if (error.domain != kStoreErrorDomain) return false;
  // The low byte of an extended code is the primary one: 267, SQLITE_CORRUPT_VTAB, is 11 + 256,
  // and 267 & 0xff gives 11, SQLITE_CORRUPT.
  int primary = static_cast<int>(error.code & 0xff);
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool isBusyStoreError(const core::Error& error) {
  if (error.domain != kStoreErrorDomain) return false;
  int primary = static_cast<int>(error.code & 0xff);
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool valuesEqual(const Value& a, const Value& b) {
  if (rank(a) != rank(b)) return false;
  // The integer 2 and the double 2.0 are different alternatives, so a == b would be false; as
  // doubles they match. Two nulls go on to a == b, which is true.
  if (rank(a) == 1) return number(a) == number(b);
  return a == b;
}

int compareValues(const Value& a, const Value& b) {
  int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (ra) {
    case 0:
      return 0;
    case 1: {
      double x = number(a), y = number(b);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2: {
      int c = std::get<std::string>(a).compare(std::get<std::string>(b));
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default: {
      const auto& x = std::get<Blob>(a).bytes;
      const auto& y = std::get<Blob>(b).bytes;
      return x < y ? -1 : (y < x ? 1 : 0);
    }
  }
}

ManagedObject::ManagedObject(std::string entity, std::weak_ptr<Context> context)
    : entity_(std::move(entity)), context_(std::move(context)) {}

Value ManagedObject::value(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? Value{} : it->second;
}

// Marks the key as changed even when the new value equals the old one, so the next save writes it
// again.
bool ManagedObject::setValue(const std::string& key, Value v) {
  if (!Context::isValidName(key) || key == kPrimaryKey) return false;
  values_[key] = std::move(v);
  changed_.insert(key);
  return true;
}

// Accepts 1 to 128 characters. The casts to unsigned char matter because isalpha and isalnum are
// undefined for negative char values.
bool Context::isValidName(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

std::shared_ptr<Context> Context::open(const std::string& path, core::Error* error, const OpenOptions& options) {
  // The private constructor is out of reach for make_shared. Shared ownership is needed for
  // weak_from_this, which links records back to the context.
  std::shared_ptr<Context> ctx(new Context());
  ctx->path_ = path;
  int rc = sqlite3_open_v2(path.c_str(), &ctx->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails; the message is read from it
    // before ctx goes out of scope and closes it.
    if (error) *error = ctx->sqliteError("open " + path);
    return nullptr;
  }
  sqlite3_busy_timeout(ctx->db_, options.busyTimeoutMs);
  // A file that is not a database, or a damaged one, fails here rather than reading as empty.
  if (!ctx->checkIntegrity(error)) return nullptr;
  return ctx;
}

bool Context::checkIntegrity(core::Error* error) {
  Statement st;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st.stmt, nullptr);
  // SQLite opens files lazily, so a foreign header or another connection's lock can first show up
  // here, as a result other than SQLITE_ROW.
  if (rc == SQLITE_OK) rc = sqlite3_step(st.stmt);
  if (rc != SQLITE_ROW) {
    if (error) *error = sqliteError("integrity check of " + path_);
    return false;
  }
  auto first = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0));
  std::string verdict = first ? first : "";
  if (verdict == "ok") return true;
  if (error) *error = core::Error{kStoreErrorDomain, SQLITE_CORRUPT, "integrity check of " + path_ + ": " + verdict};
  return false;
}

bool Context::hasTable(const std::string& entity, bool* exists, core::Error* error) {
  Statement st;
  int rc =
      sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", -1, &st.stmt, nullptr);
  // If the bind fails, rc is still SQLITE_OK, which is neither ROW nor DONE, so the check below
  // reports a failure.
  if (rc == SQLITE_OK && bind(st.stmt, 1, Value{entity})) rc = sqlite3_step(st.stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    if (error) *error = sqliteError("look up table " + entity);
    return false;
  }
  *exists = rc == SQLITE_ROW;
  return true;
}

Context::~Context() {
  if (db_) sqlite3_close_v2(db_);
}

// Reads the connection's latest error, so it must run before another SQLite call on db_ replaces
// it.
core::Error Context::sqliteError(const std::string& what) const {
  core::Error e;
  e.domain = kStoreErrorDomain;
  e.code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
  e.message = what + ": " + (db_ ? sqlite3_errmsg(db_) : "cannot open");
  return e;
}

bool Context::exec(const std::string& sql, core::Error* error) {
  char* message = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  sqlite3_free(message);
  if (rc != SQLITE_OK) {
    if (error) *error = sqliteError(sql);
    return false;
  }
  return true;
}

bool Context::ensureTable(const std::string& entity, const std::set<std::string>& columns, core::Error* error) {
  // An empty set means the table has not been looked at yet. Once filled it holds at least Z_PK,
  // so later calls go straight to the missing columns.
  auto& known = knownColumns_[entity];
  if (known.empty()) {
    if (!exec(
            "CREATE TABLE IF NOT EXISTS " + quoted(entity) + " (" + kPrimaryKey + " INTEGER PRIMARY KEY AUTOINCREMENT)",
            error))
      return false;
    Statement st;
    if (sqlite3_prepare_v2(db_, ("PRAGMA table_info(" + quoted(entity) + ")").c_str(), -1, &st.stmt, nullptr) !=
        SQLITE_OK) {
      if (error) *error = sqliteError("table_info");
      return false;
    }
    while (sqlite3_step(st.stmt) == SQLITE_ROW) {
      auto name = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 1));
      if (name) known.insert(name);
    }
  }
  for (const auto& c : columns) {
    if (known.count(c)) continue;
    // The column gets no declared type, so SQLite converts nothing and values keep their storage
    // class. A table with Z_PK and name, given {name, order}, gets one ALTER TABLE, for order.
    if (!exec("ALTER TABLE " + quoted(entity) + " ADD COLUMN " + quoted(c), error)) return false;
    known.insert(c);
  }
  return true;
}

// A failure leaves the entity out of loadedEntities_, so a later fetch tries again. After a
// success the table is not read again, so rows another connection adds later do not appear.
bool Context::loadEntity(const std::string& entity, core::Error* error) {
  if (loadedEntities_.count(entity)) return true;
  bool exists = false;
  if (!hasTable(entity, &exists, error)) return false;
  if (!exists) {
    // No table yet: the entity has never been saved.
    loadedEntities_.insert(entity);
    return true;
  }
  Statement st;
  std::string sql = "SELECT * FROM " + quoted(entity);
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st.stmt, nullptr);
  if (rc != SQLITE_OK) {
    if (error) *error = sqliteError("load " + entity);
    return false;
  }
  // Rows join the context only once the whole table has been read.
  std::vector<std::shared_ptr<ManagedObject>> read;
  int n = sqlite3_column_count(st.stmt);
  while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
    int64_t pk = 0;
    auto obj = std::make_shared<ManagedObject>(entity, weak_from_this());
    for (int i = 0; i < n; ++i) {
      std::string name = sqlite3_column_name(st.stmt, i);
      if (name == kPrimaryKey) {
        pk = sqlite3_column_int64(st.stmt, i);
      } else {
        Value v = column(st.stmt, i);
        // Writes values_ directly, because setValue would mark the freshly read record as changed.
        // A null cell is left out: value() returns null for a missing key anyway.
        if (!std::holds_alternative<std::monostate>(v)) obj->values_[name] = std::move(v);
      }
    }
    obj->pk_ = pk;
    read.push_back(std::move(obj));
  }
  if (rc != SQLITE_DONE) {
    if (error) *error = sqliteError("load " + entity);
    return false;
  }
  auto& rows = registered_[entity];
  for (auto& obj : read) rows.emplace(obj->pk_, obj);  // a record already in memory keeps its unsaved changes
  loadedEntities_.insert(entity);
  return true;
}

std::shared_ptr<ManagedObject> Context::insertNewObject(const std::string& entity) {
  if (!isValidName(entity)) return nullptr;
  auto obj = std::make_shared<ManagedObject>(entity, weak_from_this());
  inserted_.push_back(obj);
  return obj;
}

std::vector<std::shared_ptr<ManagedObject>> Context::fetch(const std::string& entity,
                                                           const std::map<std::string, Value>& equalTo,
                                                           const std::vector<SortDescriptor>& sortDescriptors,
                                                           core::Error* error) {
  std::vector<std::shared_ptr<ManagedObject>> out;
  if (!isValidName(entity)) return out;
  if (!loadEntity(entity, error)) return out;
  // A filter key the record lacks reads as null, so filtering on null matches records without that
  // attribute. Filter keys stay out of the SQL and need no isValidName check.
  auto matches = [&](const std::shared_ptr<ManagedObject>& o) {
    if (o->deleted_) return false;
    for (const auto& [k, v] : equalTo)
      if (!valuesEqual(o->value(k), v)) return false;
    return true;
  };
  for (const auto& [pk, o] : registered_[entity])
    if (matches(o)) out.push_back(o);
  for (const auto& o : inserted_)
    if (o->entity_ == entity && matches(o)) out.push_back(o);
  if (!sortDescriptors.empty()) {
    // A tie moves on to the next descriptor, and a full tie must return false for a valid
    // ordering. The stable sort then keeps saved records in primary-key order, followed by unsaved
    // ones in insertion order.
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
      for (const auto& sd : sortDescriptors) {
        int c = compareValues(a->value(sd.key), b->value(sd.key));
        if (c != 0) return sd.ascending ? c < 0 : c > 0;
      }
      return false;
    });
  }
  return out;
}

void Context::deleteObject(const std::shared_ptr<ManagedObject>& object) {
  if (!object || object->context_.lock().get() != this) return;
  if (object->pk_ == 0) {
    std::erase(inserted_, object);
    object->deleted_ = true;
    return;
  }
  // The record stays in registered_ so that save can find the row to delete; fetch hides it in the
  // meantime.
  object->deleted_ = true;
}

bool Context::hasChanges() const {
  if (!inserted_.empty()) return true;
  for (const auto& [e, rows] : registered_)
    for (const auto& [pk, o] : rows)
      if (o->hasChanges()) return true;
  return false;
}

bool Context::save(core::Error* error) {
  if (!hasChanges()) return true;
  // Takes the write lock before the first change, so a competing writer is met here, with nothing
  // yet to undo.
  if (!exec("BEGIN IMMEDIATE", error)) return false;
  std::vector<std::pair<std::shared_ptr<ManagedObject>, int64_t>> assigned;
  // Table changes roll back with the transaction, so the column cache is dropped too.
  auto rollback = [&]() {
    exec("ROLLBACK", nullptr);
    // A key handed out in this attempt belongs to a row that was rolled back; 0 makes the record
    // count as new again for the next save and for deleteObject.
    for (auto& [o, pk] : assigned) o->pk_ = 0;
    knownColumns_.clear();
    return false;
  };
  auto fail = [&](const std::string& what) {
    // The error is captured first, since running ROLLBACK would replace it on the connection.
    if (error) *error = sqliteError(what);
    return rollback();
  };
  auto columnsOf = [](const std::shared_ptr<ManagedObject>& o) {
    std::set<std::string> cols;
    for (const auto& [k, v] : o->values_) cols.insert(k);
    return cols;
  };

  for (const auto& o : inserted_) {
    if (!ensureTable(o->entity_, columnsOf(o), error)) return rollback();
    std::string names, marks;
    for (const auto& [k, v] : o->values_) {
      names += (names.empty() ? "" : ",") + quoted(k);
      marks += marks.empty() ? "?" : ",?";
    }
    // A Music record with order and parentGuid gives the column list ("order","parentGuid") and
    // VALUES (?,?). With no values the list would be empty, which SQL does not allow, hence
    // DEFAULT VALUES.
    std::string sql = names.empty() ? "INSERT INTO " + quoted(o->entity_) + " DEFAULT VALUES"
                                    : "INSERT INTO " + quoted(o->entity_) + " (" + names + ") VALUES (" + marks + ")";
    Statement st;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st.stmt, nullptr) != SQLITE_OK) return fail("insert " + o->entity_);
    int i = 1;
    // Walks the same ordered map that built the names, so each value lands on its own column.
    for (const auto& [k, v] : o->values_)
      if (!bind(st.stmt, i++, v)) return fail("bind");
    if (sqlite3_step(st.stmt) != SQLITE_DONE) return fail("insert " + o->entity_);
    int64_t pk = sqlite3_last_insert_rowid(db_);
    o->pk_ = pk;
    assigned.emplace_back(o, pk);
  }

  // Keys to drop after COMMIT: erasing inside the loop would invalidate its iterator and lose the
  // pending deletes if the save fails later.
  std::vector<std::pair<std::string, int64_t>> removed;
  for (auto& [entity, rows] : registered_) {
    for (auto& [pk, o] : rows) {
      if (o->deleted_) {
        Statement st;
        std::string sql = "DELETE FROM " + quoted(entity) + " WHERE " + kPrimaryKey + " = ?";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st.stmt, nullptr) != SQLITE_OK) return fail("delete");
        sqlite3_bind_int64(st.stmt, 1, pk);
        if (sqlite3_step(st.stmt) != SQLITE_DONE) return fail("delete");
        removed.emplace_back(entity, pk);
        continue;
      }
      if (o->changed_.empty()) continue;
      if (!ensureTable(entity, o->changed_, error)) return rollback();
      std::string sets;
      for (const auto& k : o->changed_) sets += (sets.empty() ? "" : ",") + quoted(k) + " = ?";
      std::string sql = "UPDATE " + quoted(entity) + " SET " + sets + " WHERE " + kPrimaryKey + " = ?";
      Statement st;
      if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st.stmt, nullptr) != SQLITE_OK) return fail("update");
      // With changed_ holding extra and maskFileName, the values take parameters 1 and 2, and i
      // ends at 3 for the key in the WHERE clause.
      int i = 1;
      for (const auto& k : o->changed_)
        if (!bind(st.stmt, i++, o->value(k))) return fail("bind");
      sqlite3_bind_int64(st.stmt, i, pk);
      if (sqlite3_step(st.stmt) != SQLITE_DONE) return fail("update");
    }
  }
  if (!exec("COMMIT", error)) return rollback();
  // The transaction is on disk: settle the in-memory bookkeeping.
  for (const auto& [entity, pk] : removed) registered_[entity].erase(pk);
  // Change marks last until the commit has succeeded, so a failed save can be repeated with
  // nothing lost.
  for (auto& [entity, rows] : registered_)
    for (auto& [pk, o] : rows) o->changed_.clear();
  for (const auto& o : inserted_) {
    o->changed_.clear();
    registered_[o->entity_].emplace(o->pk_, o);
  }
  inserted_.clear();
  return true;
}

}  // namespace store
