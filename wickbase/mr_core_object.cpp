/*
 * Wraps managed objects for typed reading and writing, and opens, keeps and saves the contexts
 * they live in. A process-wide map of weak references lets the header's wrap find the living
 * wrapper of a managed object through cached, or register a new one through remember. Records and
 * plain structures are stored as text in blobs. MRKeyedContext holds one open context per model
 * name, and MRCoreDataContext writes a context out when asked.
 */
#include "wickbase/mr_core_object.h"

#include <filesystem>

#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace wickbase {

namespace {

// The keys are bare addresses and the values weak, so the cache keeps neither wrapper nor managed
// object alive.
struct WrapperCache {
  std::mutex mutex;
  std::map<const store::ManagedObject*, std::weak_ptr<MRCoreObject>> wrappers;
};

WrapperCache& wrapperCache() {
  static WrapperCache c;
  return c;
}

}  // namespace

std::shared_ptr<MRCoreObject> MRCoreObject::cached(const std::shared_ptr<store::ManagedObject>& object) {
  auto& c = wrapperCache();
  std::lock_guard lock(c.mutex);
  auto it = c.wrappers.find(object.get());
  if (it == c.wrappers.end()) return nullptr;
  auto w = it->second.lock();
  // An address can be reused once its managed object is gone, so an entry that has expired, or
  // whose wrapper holds another object, is dropped and the caller makes a new wrapper.
  if (!w || w->object_ != object) {
    c.wrappers.erase(it);
    return nullptr;
  }
  return w;
}

// Replaces an entry already there for the same object, as happens when wrap finds a living wrapper
// of another class.
void MRCoreObject::remember(const std::shared_ptr<MRCoreObject>& wrapper) {
  auto& c = wrapperCache();
  std::lock_guard lock(c.mutex);
  // Drop entries of wrappers that are gone, so the map stays as small as the live set.
  std::erase_if(c.wrappers, [](const auto& e) { return e.second.expired(); });
  c.wrappers[wrapper->object_.get()] = wrapper;
}

std::string MRCoreObject::guid() const { return stringForKey("guid").value_or(""); }

std::optional<std::string> MRCoreObject::stringForKey(const std::string& key) const {
  auto v = object_->value(key);
  if (auto s = std::get_if<std::string>(&v)) return *s;
  return std::nullopt;
}

// Integers are widened, so a stored int64 3 reads as 3.0; text or an unset value gives nullopt.
std::optional<double> MRCoreObject::doubleForKey(const std::string& key) const {
  auto v = object_->value(key);
  if (auto d = std::get_if<double>(&v)) return *d;
  if (auto i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  return std::nullopt;
}

void MRCoreObject::setObjectForKey(const std::string& key, const std::shared_ptr<MRObject>& object) {
  // An empty value is no Blob, so objectForKey then answers null.
  if (!object) {
    object_->setValue(key, store::Value{});
    return;
  }
  auto text = object->archivedData();
  object_->setValue(key, store::Blob{std::vector<uint8_t>(text.begin(), text.end())});
}

std::shared_ptr<MRObject> MRCoreObject::objectForKey(const std::string& key) const {
  auto v = object_->value(key);
  auto blob = std::get_if<store::Blob>(&v);
  if (!blob) return nullptr;
  return MRObject::objectWithArchivedData(
      std::string_view(reinterpret_cast<const char*>(blob->bytes.data()), blob->bytes.size()));
}

void MRCoreObject::setPlistForKey(const std::string& key, const std::optional<core::Value>& value) {
  if (!value) {
    object_->setValue(key, store::Value{});
    return;
  }
  auto text = core::serializeJSON(*value);
  object_->setValue(key, store::Blob{std::vector<uint8_t>(text.begin(), text.end())});
}

std::optional<core::Value> MRCoreObject::plistForKey(const std::string& key) const {
  auto v = object_->value(key);
  auto blob = std::get_if<store::Blob>(&v);
  if (!blob) return std::nullopt;
  return core::parseJSON(std::string_view(reinterpret_cast<const char*>(blob->bytes.data()), blob->bytes.size()));
}

void MRCoreObject::reportReadFailure(const char* entity, const core::Error& failure, core::Error* error) {
  core::log("MRCoreObject => cannot read {}: {}", entity, failure.describe());
  if (error) *error = failure;
}

void MRCoreObject::deleteFromContext() {
  if (auto ctx = object_->context()) ctx->deleteObject(object_);
}

MRKeyedContext& MRKeyedContext::sharedInstance() {
  static MRKeyedContext instance;
  return instance;
}

std::string MRKeyedContext::storePathForKey(const std::string& modelName) {
  return core::Paths::library() + "/Application Support/" + modelName + ".sqlite";
}

std::shared_ptr<ManagedObjectContext> MRKeyedContext::contextForKey(const std::string& modelName) {
  // Checked first because the name becomes part of a file path.
  if (!store::Context::isValidName(modelName)) return nullptr;
  // Held through the whole opening, so two threads asking for the same model cannot both open it;
  // the second finds the first one's context.
  std::lock_guard lock(mutex_);
  if (auto it = contexts_.find(modelName); it != contexts_.end()) return it->second;
  namespace fs = std::filesystem;
  std::string path = storePathForKey(modelName);
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  core::Error error;
  auto context = store::Context::open(path, &error, options_);
  if (!context && store::isDamagedStoreError(error) && fs::exists(path, ec)) {
    // Never overwrite what is there: keep the damaged file aside and start afresh. A store that
    // is only busy (another process writing) is left alone and reported.
    int n = 1;
    while (fs::exists(path + ".corrupt-" + std::to_string(n), ec)) ++n;
    std::string aside = path + ".corrupt-" + std::to_string(n);
    fs::rename(path, aside, ec);
    core::log("MRKeyedContext => store {} is damaged ({}); kept as {}", path, error.message, aside);
    // A rename that failed leaves the damaged file in place, so opening is not tried again and
    // null is returned.
    if (!ec) {
      // The journal of the damaged file belongs to it, not to the new store.
      fs::rename(path + "-journal", aside + "-journal", ec);
      context = store::Context::open(path, &error, options_);
    }
  }
  if (!context) {
    core::log("MRKeyedContext => cannot open store {}: {}", path, error.message);
    return nullptr;
  }
  // Failures are not kept, so a later call tries the file again.
  contexts_[modelName] = context;
  return context;
}

// Takes effect at the next opening; contexts already in the map are not reopened.
void MRKeyedContext::setOpenOptions(const store::OpenOptions& options) {
  std::lock_guard lock(mutex_);
  options_ = options;
}

// Drops the map's references alone; a caller still holding a context keeps it.
void MRKeyedContext::removeAllContexts() {
  std::lock_guard lock(mutex_);
  contexts_.clear();
}

MRCoreDataContext& MRCoreDataContext::sharedInstance() {
  static MRCoreDataContext instance;
  return instance;
}

bool MRCoreDataContext::saveContext(const std::shared_ptr<ManagedObjectContext>& context) {
  // A null context is answered false without a log line.
  if (!context) return false;
  core::Error error;
  if (context->save(&error)) return true;
  core::log("MRCoreDataContext => save failed: {}", error.describe());
  return false;
}

}  // namespace wickbase
