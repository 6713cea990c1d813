/*
 * Keeps one listener per observed path and turns server replies, stream events, cached files or
 * the mirror document into snapshots for its observers. addObserver creates and seeds the
 * listener; outside mirror mode connect fetches the whole value and openStream then follows
 * changes, while scheduleReconnect goes back to connect after a failure or an ended stream. Values
 * from the server pass through setValue, which drops repeats, writes the cache and calls deliver.
 * Network callbacks hop to the main queue, hold the database weakly, and find their listener again
 * by key and generation.
 */
#include "platform/cloud/database.h"

#include <algorithm>
#include <cmath>

#include "platform/cloud/content_addresses.h"
#include "platform/cloud/database_tree.h"
#include "platform/cloud/event_stream_parser.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/core/settings.h"
#include "platform/net/curl_http_client.h"
#include "platform/net/local_mirror.h"

namespace cloud {
namespace {

constexpr double kLongestBackOff = 30;

std::mutex sharedMutex;
// The slot is allocated once and not freed, so no static destructor tears the shared database down
// at exit.
std::shared_ptr<Database>& sharedSlot() {
  static auto* slot = new std::shared_ptr<Database>;
  return *slot;
}

// Lists become index-keyed objects, so paths and patches treat both alike.
core::Value asTree(const core::Value& value) {
  core::Value tree;
  applyPut(tree, {}, value);
  return tree;
}

// Two hex digits per byte keep slashes out of file names and give different paths different names:
// "/a" becomes 2f61.
std::string hexName(std::string_view text) {
  static const char* digits = "0123456789abcdef";
  std::string name;
  for (unsigned char c : text) {
    name += digits[c >> 4];
    name += digits[c & 15];
  }
  return name.empty() ? "root" : name;
}

}  // namespace

// The value becomes a tree first, so list items are reached by index: "items/1" of {"items": ["a",
// "b"]} gives key "1" and value "b". An empty path keeps the key, and a missing one gives a null
// value.
DataSnapshot DataSnapshot::childSnapshot(std::string_view path) const {
  auto parts = splitDatabasePath(path);
  return DataSnapshot(parts.empty() ? key_ : parts.back(), withSparseLists(valueAt(asTree(value_), parts)));
}

std::vector<DataSnapshot> DataSnapshot::children() const {
  std::vector<DataSnapshot> result;
  // Null items in a list are gaps, not children; they are skipped while the others keep their
  // index as key.
  if (value_.isArray()) {
    const auto& items = value_.arrayValue();
    for (size_t i = 0; i < items.size(); ++i)
      if (!items[i].isNull()) result.emplace_back(std::to_string(i), items[i]);
  } else {
    for (const auto& [key, child] : value_.dictionaryValue()) result.emplace_back(key, child);
  }
  return result;
}

DatabaseReference DatabaseReference::child(std::string_view path) const {
  auto parts = parts_;
  for (auto& part : splitDatabasePath(path)) parts.push_back(std::move(part));
  return DatabaseReference(database_, std::move(parts));
}

std::string DatabaseReference::key() const { return parts_.empty() ? "" : parts_.back(); }
std::string DatabaseReference::path() const { return joinDatabasePath(parts_); }

ObserverHandle DatabaseReference::observeValue(SnapshotCallback callback) const {
  return database_->addObserver(parts_, std::move(callback), false);
}

void DatabaseReference::observeSingleEvent(SnapshotCallback callback) const {
  database_->addObserver(parts_, std::move(callback), true);
}

void DatabaseReference::removeObserver(ObserverHandle handle) const { database_->removeObserver(handle); }

struct Database::Listener {
  struct Observer {
    ObserverHandle handle;
    SnapshotCallback callback;
    bool once;
  };
  std::vector<std::string> parts;
  core::Value value;
  // Tells a value that is really null from no value yet; without it an absent path would not be
  // reported.
  bool known = false;
  std::vector<Observer> observers;
  std::shared_ptr<net::Task> task;
  uint64_t generation = 0;  // callbacks of an older connection are ignored
  EventStreamParser parser;
  int failures = 0;
};

// Trailing slashes go because joined paths start with one; a base address of slashes alone ends up
// empty and so selects the mirror.
Database::Database(Configuration configuration) : configuration_(std::move(configuration)) {
  if (!configuration_.client) configuration_.client = net::CurlHTTPClient::shared();
  if (configuration_.cacheFolder.empty()) configuration_.cacheFolder = core::Paths::caches() + "/database";
  if (configuration_.mirrorDocument.empty()) configuration_.mirrorDocument = net::mirrorFolder() + "/database.json";
  while (configuration_.baseURL.ends_with("/")) configuration_.baseURL.pop_back();
}

// Pending callbacks hold weak pointers and find no database afterwards; cancelling is for the
// transfers themselves.
Database::~Database() {
  for (auto& [key, listener] : listeners_)
    if (listener->task) listener->task->cancel();
}

std::shared_ptr<Database> Database::create(Configuration configuration) {
  return std::shared_ptr<Database>(new Database(std::move(configuration)));
}

std::shared_ptr<Database> Database::shared() {
  std::lock_guard lock(sharedMutex);
  auto& slot = sharedSlot();
  if (!slot) slot = create({.baseURL = core::Settings::shared().string(core::setting::kRealtimeDatabaseURL)});
  return slot;
}

void Database::resetForTesting() {
  std::lock_guard lock(sharedMutex);
  sharedSlot().reset();
}

DatabaseReference Database::reference() { return DatabaseReference(shared_from_this(), {}); }
DatabaseReference Database::reference(std::string_view path) {
  return DatabaseReference(shared_from_this(), splitDatabasePath(path));
}

std::string Database::cachePath(const std::string& key) const {
  return configuration_.cacheFolder + "/" + hexName(key) + ".json";
}

// The root key gives the base followed by "/.json", and "/catalogue" gives it followed by
// "/catalogue.json". An address that can't be parsed falls back to the file URL of "/".
core::URL Database::restURL(const std::string& key) const {
  std::string path = key == "/" ? "/" : key;
  auto url = core::URL::fromString(configuration_.baseURL + core::percentEncodeFragment(path) + ".json");
  return url.value_or(core::URL::fileURL("/"));
}

// The first value: the mirror's document, or the offline cache of the path.
void Database::seed(Listener& listener) {
  std::string key = joinDatabasePath(listener.parts);
  // The mirror's value counts as known even when the document can't be read, so observers still
  // get an answer, a null one.
  if (isMirror()) {
    core::Error error;
    auto document = core::readJSONFile(configuration_.mirrorDocument, &error);
    if (!document) core::log("Database: no catalogue in the content mirror: {}", error.message);
    listener.value = valueAt(asTree(document.value_or(core::Value())), listener.parts);
    listener.known = true;
    return;
  }
  // Cache files hold trees written by setValue, so they need no asTree here. Without one the value
  // stays unknown and observers wait for the server.
  if (auto cached = core::readJSONFile(cachePath(key))) {
    listener.value = *cached;
    listener.known = true;
  }
}

ObserverHandle Database::addObserver(const std::vector<std::string>& parts, SnapshotCallback callback, bool once) {
  std::string key = joinDatabasePath(parts);
  ObserverHandle handle = nextHandle_++;
  // Observers of the same path share one listener and one connection; the first one seeds it and
  // connects.
  auto [it, created] = listeners_.try_emplace(key);
  if (created) {
    it->second = std::make_unique<Listener>();
    it->second->parts = parts;
    seed(*it->second);
  }
  Listener& listener = *it->second;
  listener.observers.push_back({handle, std::move(callback), once});
  if (listener.known) {
    // The known value is delivered from the main queue, not inside this call, so the caller can
    // store its handle first. Everything is looked up again by then: the observer may have been
    // removed, or a one-time observer already served by deliver. The snapshot uses the value of
    // that moment.
    std::weak_ptr<Database> weak = shared_from_this();
    core::Queue::main().async([weak, key, handle] {
      auto self = weak.lock();
      if (!self) return;
      auto found = self->listeners_.find(key);
      if (found == self->listeners_.end()) return;
      auto& observers = found->second->observers;
      auto observer = std::find_if(observers.begin(), observers.end(), [&](auto& o) { return o.handle == handle; });
      if (observer == observers.end()) return;
      auto call = observer->callback;
      // The snapshot first: removing the last observer of a path drops its listener.
      DataSnapshot snapshot(found->second->parts.empty() ? "" : found->second->parts.back(),
                            withSparseLists(resolveContentAddresses(found->second->value)));
      if (observer->once) self->removeObserver(handle);
      call(snapshot);
    });
  }
  if (created && !isMirror()) connect(key);
  return handle;
}

void Database::removeObserver(ObserverHandle handle) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    auto& observers = it->second->observers;
    auto found = std::find_if(observers.begin(), observers.end(), [&](auto& o) { return o.handle == handle; });
    if (found == observers.end()) continue;
    observers.erase(found);
    // The last observer takes the connection with it. Handles are unique across the database, so
    // the search returns after the first match, before the erased iterator would be advanced.
    if (observers.empty()) {
      if (it->second->task) it->second->task->cancel();
      listeners_.erase(it);
    }
    return;
  }
}

void Database::connect(const std::string& key) {
  auto it = listeners_.find(key);
  if (it == listeners_.end()) return;
  Listener& listener = *it->second;
  // Raising the generation makes replies and timers of earlier attempts on this listener stale:
  // they compare their copy with it and give up.
  uint64_t generation = ++listener.generation;
  std::weak_ptr<Database> weak = shared_from_this();
  listener.task = configuration_.client->dataTask(
      net::Request(restURL(key)), [weak, key, generation](const net::Response& response, const std::string& body,
                                                          const std::optional<net::TaskError>& error) {
        core::Queue::main().async([weak, key, generation, status = response.status, body, error] {
          auto self = weak.lock();
          if (!self) return;
          auto found = self->listeners_.find(key);
          if (found == self->listeners_.end() || found->second->generation != generation) return;
          core::Error parseError;
          // Anything but a 200 reply that parses counts as a failure and leaves the last value in
          // place.
          auto value = !error && status == 200 ? core::parseJSON(body, &parseError) : std::nullopt;
          if (!value) {
            core::log("Database: {} unavailable: {}", key,
                      error           ? error->error.message
                      : status != 200 ? "status " + std::to_string(status)
                                      : parseError.message);
            self->scheduleReconnect(key);
            return;
          }
          // A full fetch ends the back-off. Callbacks run by setValue may remove the listener, so
          // openStream takes the key and searches again.
          found->second->failures = 0;
          self->setValue(*found->second, asTree(*value));
          self->openStream(key);
        });
      });
  listener.task->resume();
}

void Database::openStream(const std::string& key) {
  auto it = listeners_.find(key);
  if (it == listeners_.end()) return;
  Listener& listener = *it->second;
  uint64_t generation = ++listener.generation;
  // A fresh parser keeps half an event from a dropped stream from being joined to the new one.
  listener.parser = EventStreamParser();
  net::Request request(restURL(key));
  request.headers.emplace_back("Accept", "text/event-stream");
  std::weak_ptr<Database> weak = shared_from_this();
  listener.task = configuration_.client->dataTask(
      std::move(request),
      [weak, key, generation](const net::Response&, const std::string&, const std::optional<net::TaskError>&) {
        // Any completion, with or without an error, leads to a reconnect, and its full fetch picks
        // up changes missed in between.
        core::Queue::main().async([weak, key, generation] {
          auto self = weak.lock();
          if (!self) return;
          auto found = self->listeners_.find(key);
          if (found != self->listeners_.end() && found->second->generation == generation) self->scheduleReconnect(key);
        });
      },
      [weak, key, generation](const net::Response& response, std::string_view chunk) {
        // The body of an error reply isn't an event stream, so it stays out of the parser.
        if (response.status != 200) return;
        // The chunk is a view that may not outlive this callback, so the block takes a copy.
        core::Queue::main().async([weak, key, generation, chunk = std::string(chunk)] {
          if (auto self = weak.lock()) self->onStreamChunk(key, generation, chunk);
        });
      });
  listener.task->resume();
}

void Database::onStreamChunk(const std::string& key, uint64_t generation, std::string_view chunk) {
  auto it = listeners_.find(key);
  if (it == listeners_.end() || it->second->generation != generation) return;
  Listener& listener = *it->second;
  for (const auto& event : listener.parser.feed(chunk)) {
    if (event.name == "cancel" || event.name == "auth_revoked") {
      core::log("Database: the server closed the stream of {} ({})", key, event.name);
      if (listener.task) listener.task->cancel();
      return;
    }
    if (event.name != "put" && event.name != "patch") continue;
    auto message = core::parseJSON(event.data);
    if (!message || !(*message)["path"].isString()) {
      core::log("Database: malformed {} event on {} ignored", event.name, key);
      continue;
    }
    // The event changes a copy, so setValue can still compare with the old value. Its path counts
    // from the listener's own: under /catalogue, "/title" changes /catalogue/title.
    core::Value tree = listener.value;
    auto parts = splitDatabasePath((*message)["path"].stringValue());
    if (event.name == "put")
      applyPut(tree, parts, (*message)["data"]);
    else
      applyPatch(tree, parts, (*message)["data"]);
    setValue(listener, std::move(tree));
  }
}

void Database::scheduleReconnect(const std::string& key) {
  auto it = listeners_.find(key);
  if (it == listeners_.end()) return;
  Listener& listener = *it->second;
  uint64_t generation = ++listener.generation;
  // The delays run 1, 2, 4, 8, 16, and then 30 for each further failure, since 32 is over the
  // limit.
  double delay = std::min(kLongestBackOff, std::pow(2.0, listener.failures++));
  std::weak_ptr<Database> weak = shared_from_this();
  core::Queue::main().asyncAfter(delay, [weak, key, generation] {
    auto self = weak.lock();
    if (!self) return;
    auto found = self->listeners_.find(key);
    if (found != self->listeners_.end() && found->second->generation == generation) self->connect(key);
  });
}

void Database::setValue(Listener& listener, core::Value value) {
  // A value that repeats the last one costs no cache write and no callback. The first value passes
  // even when it is null, because known is still false.
  if (listener.known && value == listener.value) return;
  listener.value = std::move(value);
  listener.known = true;
  // The cache keeps content addresses relative; they are resolved on delivery, so a cached value
  // still fits when the content base changes.
  if (!isMirror()) {
    core::Error error;
    std::string key = joinDatabasePath(listener.parts);
    if (!core::writeJSONFile(cachePath(key), listener.value, &error, false))
      core::log("Database: cache of {} not written: {}", key, error.message);
  }
  deliver(listener);
}

void Database::deliver(Listener& listener) {
  DataSnapshot snapshot(listener.parts.empty() ? "" : listener.parts.back(),
                        withSparseLists(resolveContentAddresses(listener.value)));
  // With the handles copied first, an observer added by a callback isn't served in this round, and
  // one removed by a callback is skipped.
  std::vector<ObserverHandle> handles;
  for (const auto& observer : listener.observers) handles.push_back(observer.handle);
  std::string key = joinDatabasePath(listener.parts);
  for (ObserverHandle handle : handles) {
    auto found = listeners_.find(key);  // a callback may remove observers, even the listener
    if (found == listeners_.end()) return;
    auto& observers = found->second->observers;
    auto observer = std::find_if(observers.begin(), observers.end(), [&](auto& o) { return o.handle == handle; });
    if (observer == observers.end()) continue;
    // Removal destroys the stored callback, so a copy is called. A one-time observer leaves before
    // its call, so nothing done inside the callback can serve it twice.
    auto call = observer->callback;
    if (observer->once) removeObserver(handle);
    call(snapshot);
  }
}

}  // namespace cloud
