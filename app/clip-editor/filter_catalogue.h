#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sonvelle {

// What the clip editor reads of the effect and filter catalogue: whether the database's filter
// list has arrived, each category's filter count (row 0 included, in category order), and the
// base address of the downloadable filter images. The catalogue itself registers its adapter
// with setShared; until then a plain one answers "not loaded" and the link's base address.
class FilterCatalogue {
public:
  virtual ~FilterCatalogue() = default;
  virtual bool isfirebaseDataLoaded() const = 0;
  virtual std::vector<int64_t> filterCounts() const = 0;
  virtual std::optional<std::string> filterURL() const = 0;
  // Told (on the main thread) each time the filter list has been rebuilt; one listener.
  virtual void setLoadFilterDataListener(std::function<void()> listener) = 0;

  static std::shared_ptr<FilterCatalogue> shared();
  static void setShared(std::shared_ptr<FilterCatalogue> catalogue);  // null restores the plain one
};

// A catalogue the test sets up by hand; deliver() plays the arrival of the database's lists.
class FakeFilterCatalogue : public FilterCatalogue {
public:
  bool isfirebaseDataLoaded() const override { return loaded; }
  std::vector<int64_t> filterCounts() const override { return counts; }
  std::optional<std::string> filterURL() const override { return url; }
  void setLoadFilterDataListener(std::function<void()> l) override { listener = std::move(l); }
  void deliver(std::vector<int64_t> newCounts, std::optional<std::string> newURL);

  bool loaded = false;
  std::vector<int64_t> counts;
  std::optional<std::string> url;
  std::function<void()> listener;
};

}  // namespace sonvelle
