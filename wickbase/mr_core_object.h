#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/value.h"
#include "platform/store/context.h"
#include "wickbase/mr_object.h"

namespace wickbase {

using ManagedObjectContext = store::Context;
using AttributeValues = std::map<std::string, store::Value>;

// Base of the project store's entity classes. The entity name equals the class name: a class T
// names it with `static constexpr const char* entityName` and is constructible from its managed
// object. Reading the same stored record twice gives the same wrapper while one is alive.
class MRCoreObject : public std::enable_shared_from_this<MRCoreObject> {
public:
  explicit MRCoreObject(std::shared_ptr<store::ManagedObject> object) : object_(std::move(object)) {}
  virtual ~MRCoreObject() = default;

  // A new record of T's entity, inserted with the given attribute values (not yet saved).
  template <class T>
  static std::shared_ptr<T> insertIntoContext(const std::shared_ptr<ManagedObjectContext>& context,
                                              const AttributeValues& properties);
  // Every record of T's entity whose attributes equal the given values, in no particular order.
  // A store that cannot be read gives nothing, with the reason logged and put in `error`.
  template <class T>
  static std::vector<std::shared_ptr<T>> read(const AttributeValues& properties,
                                              const std::shared_ptr<ManagedObjectContext>& context,
                                              core::Error* error = nullptr);
  // Every record of T's entity, sorted.
  template <class T>
  static std::vector<std::shared_ptr<T>> readUsing(const std::shared_ptr<ManagedObjectContext>& context,
                                                   const std::vector<store::SortDescriptor>& sortDescriptors,
                                                   core::Error* error = nullptr);

  std::string guid() const;  // the "guid" attribute, "" when unset
  std::shared_ptr<ManagedObjectContext> managedObjectContext() const { return object_->context(); }
  const std::shared_ptr<store::ManagedObject>& managedObject() const { return object_; }

  store::Value valueForKey(const std::string& key) const { return object_->value(key); }
  void setValueForKey(const std::string& key, store::Value value) { object_->setValue(key, std::move(value)); }
  std::optional<std::string> stringForKey(const std::string& key) const;
  std::optional<double> doubleForKey(const std::string& key) const;

  // Transformable attributes. A record is kept in its saved form (JSON text); reading gives a
  // new record of the same class and saved values, or null when there is none or it is corrupt.
  void setObjectForKey(const std::string& key, const std::shared_ptr<MRObject>& object);
  std::shared_ptr<MRObject> objectForKey(const std::string& key) const;
  // Plain values (arrays, dictionaries, numbers) kept as JSON; nullopt clears.
  void setPlistForKey(const std::string& key, const std::optional<core::Value>& value);
  std::optional<core::Value> plistForKey(const std::string& key) const;

  void deleteFromContext();

private:
  static std::shared_ptr<MRCoreObject> cached(const std::shared_ptr<store::ManagedObject>& object);
  static void remember(const std::shared_ptr<MRCoreObject>& wrapper);
  static void reportReadFailure(const char* entity, const core::Error& failure, core::Error* error);
  template <class T>
  static std::shared_ptr<T> wrap(const std::shared_ptr<store::ManagedObject>& object);

  std::shared_ptr<store::ManagedObject> object_;
};

template <class T>
std::shared_ptr<T> MRCoreObject::wrap(const std::shared_ptr<store::ManagedObject>& object) {
  if (auto existing = std::dynamic_pointer_cast<T>(cached(object))) return existing;
  auto wrapper = std::make_shared<T>(object);
  remember(wrapper);
  return wrapper;
}

template <class T>
std::shared_ptr<T> MRCoreObject::insertIntoContext(const std::shared_ptr<ManagedObjectContext>& context,
                                                   const AttributeValues& properties) {
  if (!context) return nullptr;
  auto object = context->insertNewObject(T::entityName);
  if (!object) return nullptr;
  for (const auto& [k, v] : properties) object->setValue(k, v);
  return wrap<T>(object);
}

template <class T>
std::vector<std::shared_ptr<T>> MRCoreObject::read(const AttributeValues& properties,
                                                   const std::shared_ptr<ManagedObjectContext>& context,
                                                   core::Error* error) {
  std::vector<std::shared_ptr<T>> out;
  if (!context) return out;
  core::Error failure;
  for (const auto& o : context->fetch(T::entityName, properties, {}, &failure)) out.push_back(wrap<T>(o));
  if (!failure.message.empty()) reportReadFailure(T::entityName, failure, error);
  return out;
}

template <class T>
std::vector<std::shared_ptr<T>> MRCoreObject::readUsing(const std::shared_ptr<ManagedObjectContext>& context,
                                                        const std::vector<store::SortDescriptor>& sortDescriptors,
                                                        core::Error* error) {
  std::vector<std::shared_ptr<T>> out;
  if (!context) return out;
  core::Error failure;
  for (const auto& o : context->fetch(T::entityName, {}, sortDescriptors, &failure)) out.push_back(wrap<T>(o));
  if (!failure.message.empty()) reportReadFailure(T::entityName, failure, error);
  return out;
}

// The managed-object context of a model, by model name; the same object on every call. The
// database lies in the home folder: Library/Application Support/<model>.sqlite.
class MRKeyedContext {
public:
  static MRKeyedContext& sharedInstance();
  // Null for a model name that is not a plain identifier, or a store that cannot be opened
  // (busy past its time-out, unreadable). A file that is not a database or fails its integrity
  // check is kept aside (renamed "<file>.corrupt-<n>") and a new empty store is started.
  std::shared_ptr<ManagedObjectContext> contextForKey(const std::string& modelName);
  static std::string storePathForKey(const std::string& modelName);
  void removeAllContexts();  // tests: the next call opens the file again
  void setOpenOptions(const store::OpenOptions& options);

private:
  std::mutex mutex_;
  store::OpenOptions options_;
  std::map<std::string, std::shared_ptr<ManagedObjectContext>> contexts_;
};

class MRCoreDataContext {
public:
  static MRCoreDataContext& sharedInstance();
  // Writes the context to disk; a failure is logged and answered false.
  bool saveContext(const std::shared_ptr<ManagedObjectContext>& context);
};

}  // namespace wickbase
