/*
 * Keeps the process's one filter catalogue in a static slot and supplies a plain one when the slot
 * is empty.
 */
#include "app/clip-editor/filter_catalogue.h"

#include "app/services/clip_editor_link.h"

namespace sonvelle {

namespace {

class PlainFilterCatalogue : public FilterCatalogue {
public:
  bool isfirebaseDataLoaded() const override { return false; }
  std::vector<int64_t> filterCounts() const override { return {}; }
  std::optional<std::string> filterURL() const override { return ClipEditorLink::shared()->filterURL(); }
  // The listener is dropped: this catalogue has no list that could be rebuilt.
  void setLoadFilterDataListener(std::function<void()>) override {}
};

std::shared_ptr<FilterCatalogue>& current() {
  static std::shared_ptr<FilterCatalogue> catalogue;
  return catalogue;
}

}  // namespace

std::shared_ptr<FilterCatalogue> FilterCatalogue::shared() {
  // After setShared(nullptr) the plain catalogue is made here, on the next call.
  if (!current()) current() = std::make_shared<PlainFilterCatalogue>();
  return current();
}

void FilterCatalogue::setShared(std::shared_ptr<FilterCatalogue> catalogue) { current() = std::move(catalogue); }

void FakeFilterCatalogue::deliver(std::vector<int64_t> newCounts, std::optional<std::string> newURL) {
  // The fields are set before the listener runs, since it may read them at once.
  counts = std::move(newCounts);
  url = std::move(newURL);
  loaded = true;
  if (listener) listener();
}

}  // namespace sonvelle
