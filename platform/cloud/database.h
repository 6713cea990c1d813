#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"
#include "platform/net/http_client.h"

namespace cloud {

// The value at one path of the realtime database, as delivered to an observer. Lists the
// database keeps as index-keyed objects read as lists; relative content addresses are resolved.
class DataSnapshot {
public:
  DataSnapshot(std::string key, core::Value value) : key_(std::move(key)), value_(std::move(value)) {}
  const std::string& key() const { return key_; }
  const core::Value& value() const { return value_; }
  bool exists() const { return !value_.isNull(); }
  DataSnapshot childSnapshot(std::string_view path) const;
  std::vector<DataSnapshot> children() const;  // in key order (index order for lists)

private:
  std::string key_;
  core::Value value_;
};

class Database;
using ObserverHandle = uint64_t;
using SnapshotCallback = std::function<void(const DataSnapshot&)>;

// A path in the database. Observers are called on the main queue.
class DatabaseReference {
public:
  DatabaseReference child(std::string_view path) const;
  std::string key() const;   // the last part; "" for the root
  std::string path() const;  // "/a/b"
  // The whole value at the path: at once when one is known (the offline cache first), and after
  // every change below the path.
  ObserverHandle observeValue(SnapshotCallback callback) const;
  // The first value only.
  void observeSingleEvent(SnapshotCallback callback) const;
  void removeObserver(ObserverHandle handle) const;

private:
  friend class Database;
  DatabaseReference(std::shared_ptr<Database> database, std::vector<std::string> parts)
      : database_(std::move(database)), parts_(std::move(parts)) {}
  std::shared_ptr<Database> database_;
  std::vector<std::string> parts_;
};

// The realtime database client. Wire: GET <base><path>.json, then a streaming GET
// (text/event-stream) whose "put" and "patch" events change a local tree; a dropped stream
// reconnects with back-off. The last value per path is cached on disk and delivered first.
// Without a base address it reads the content mirror's catalogue document instead: that value
// is delivered on subscribe and nothing is streamed.
class Database : public std::enable_shared_from_this<Database> {
public:
  struct Configuration {
    std::string baseURL;  // empty: the content mirror's database.json
    std::shared_ptr<net::HTTPClient> client;
    std::string cacheFolder;     // empty: <Caches>/database
    std::string mirrorDocument;  // empty: <mirror>/database.json
  };

  // From the setting "realtime_database_url" (empty: the mirror).
  static std::shared_ptr<Database> shared();
  static void resetForTesting();
  static std::shared_ptr<Database> create(Configuration configuration);
  ~Database();

  DatabaseReference reference();
  DatabaseReference reference(std::string_view path);
  bool isMirror() const { return configuration_.baseURL.empty(); }

private:
  friend class DatabaseReference;
  struct Listener;
  explicit Database(Configuration configuration);
  ObserverHandle addObserver(const std::vector<std::string>& parts, SnapshotCallback callback, bool once);
  void removeObserver(ObserverHandle handle);
  void seed(Listener& listener);
  void connect(const std::string& key);
  void openStream(const std::string& key);
  void onStreamChunk(const std::string& key, uint64_t generation, std::string_view chunk);
  void scheduleReconnect(const std::string& key);
  void setValue(Listener& listener, core::Value value);
  void deliver(Listener& listener);
  std::string cachePath(const std::string& key) const;
  core::URL restURL(const std::string& key) const;

  Configuration configuration_;
  ObserverHandle nextHandle_ = 1;
  std::map<std::string, std::unique_ptr<Listener>> listeners_;  // by path; main thread only
};

}  // namespace cloud
