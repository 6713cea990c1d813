#pragma once

#include <functional>
#include <memory>

#include "platform/core/value.h"

namespace sonvelle {

// Where the music catalogue's database side comes from: the whole value of the realtime
// database's root, delivered on the main queue once with the current value and after every
// change. The real one observes cloud::Database::shared(); tests feed a fake.
class MusicCatalogueSource {
public:
  virtual ~MusicCatalogueSource() = default;
  virtual void observeRoot(std::function<void(const core::Value&)> callback) = 0;
};

class DatabaseCatalogueSource : public MusicCatalogueSource {
public:
  void observeRoot(std::function<void(const core::Value&)> callback) override;
};

// Holds the observer; push() delivers a value as a database event would.
class FakeCatalogueSource : public MusicCatalogueSource {
public:
  void observeRoot(std::function<void(const core::Value&)> callback) override;
  void push(const core::Value& root);
  int observers = 0;

private:
  std::function<void(const core::Value&)> callback_;
};

}  // namespace sonvelle
