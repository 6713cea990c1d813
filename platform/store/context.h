#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/error.h"

struct sqlite3;

namespace store {

inline constexpr const char* kStoreErrorDomain = "store";

// Errors of the store carry SQLite's extended result code. A damaged file (not a database, or
// failing its integrity check) is told apart from one that is only busy (another process
// writing): only the first may be set aside.
bool isDamagedStoreError(const core::Error& error);
bool isBusyStoreError(const core::Error& error);

struct OpenOptions {
  // How long a statement waits for another connection's lock before it reports SQLITE_BUSY.
  int busyTimeoutMs = 5000;
};

// Bytes of a stored object (a transformable attribute).
struct Blob {
  std::vector<uint8_t> bytes;
  friend bool operator==(const Blob&, const Blob&) = default;
};

// One attribute value. SQLite keeps the storage class of every value, so a value reads back with
// the alternative it was written with. Dates are doubles (seconds since 1970).
using Value = std::variant<std::monostate, int64_t, double, std::string, Blob>;

bool valuesEqual(const Value& a, const Value& b);   // numbers compare numerically
int compareValues(const Value& a, const Value& b);  // null < numbers < text < bytes

class Context;

// One record of an entity. Changes stay in memory until the context is saved.
class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
public:
  const std::string& entityName() const { return entity_; }
  int64_t primaryKey() const { return pk_; }  // 0 until first saved
  Value value(const std::string& key) const;  // null when never set
  // False (and nothing changes) for a key that is not a plain identifier.
  bool setValue(const std::string& key, Value v);
  const std::map<std::string, Value>& values() const { return values_; }
  std::shared_ptr<Context> context() const { return context_.lock(); }
  bool isInserted() const { return pk_ == 0 && !deleted_; }
  bool isDeleted() const { return deleted_; }
  bool hasChanges() const { return pk_ == 0 || deleted_ || !changed_.empty(); }

  ManagedObject(std::string entity, std::weak_ptr<Context> context);  // made by the context

private:
  friend class Context;
  std::string entity_;
  std::weak_ptr<Context> context_;
  int64_t pk_ = 0;
  bool deleted_ = false;
  std::map<std::string, Value> values_;
  std::set<std::string> changed_;
};

struct SortDescriptor {
  std::string key;
  bool ascending = true;
};

// A managed-object context over one SQLite database: one table per entity, one column per
// attribute (added when first written), every value passed as a bound parameter, every save one
// transaction. Not thread-safe: the project store uses it from the main thread only.
class Context : public std::enable_shared_from_this<Context> {
public:
  // Opens (creating if needed) the database at `path`; ":memory:" for a private one. An existing
  // file must pass a quick integrity check. Null with `error` set when the file is not a
  // database, is damaged, or stays locked past the busy time-out.
  static std::shared_ptr<Context> open(const std::string& path, core::Error* error = nullptr,
                                       const OpenOptions& options = {});
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // A new record of the entity, stored at the next save; null for an entity name that is not a
  // plain identifier.
  std::shared_ptr<ManagedObject> insertNewObject(const std::string& entity);
  // Every live record of the entity whose attributes equal the given values (unsaved changes
  // included, deleted records left out), sorted by the descriptors in order. An entity never
  // saved has no records; any other failure to read is reported in `error` (and nothing returned).
  std::vector<std::shared_ptr<ManagedObject>> fetch(const std::string& entity,
                                                    const std::map<std::string, Value>& equalTo = {},
                                                    const std::vector<SortDescriptor>& sortDescriptors = {},
                                                    core::Error* error = nullptr);
  void deleteObject(const std::shared_ptr<ManagedObject>& object);
  bool hasChanges() const;
  // Writes every insert, change and delete in one transaction. On failure nothing is written,
  // the changes stay pending and `error` says why.
  bool save(core::Error* error = nullptr);

  const std::string& path() const { return path_; }
  static bool isValidName(std::string_view name);

private:
  Context() = default;
  bool loadEntity(const std::string& entity, core::Error* error);
  bool checkIntegrity(core::Error* error);
  // Whether the entity's table exists; false with `error` set when that cannot be read.
  bool hasTable(const std::string& entity, bool* exists, core::Error* error);
  bool ensureTable(const std::string& entity, const std::set<std::string>& columns, core::Error* error);
  bool exec(const std::string& sql, core::Error* error);
  core::Error sqliteError(const std::string& what) const;

  sqlite3* db_ = nullptr;
  std::string path_;
  std::map<std::string, std::map<int64_t, std::shared_ptr<ManagedObject>>> registered_;
  std::set<std::string> loadedEntities_;
  std::map<std::string, std::set<std::string>> knownColumns_;
  std::vector<std::shared_ptr<ManagedObject>> inserted_;
};

}  // namespace store
