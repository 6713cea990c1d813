/*
 * Flattens database values into lists, with the root argument used only to label log lines. A
 * keyed record loses its keys and keeps its values in the dictionary's iteration order. Null
 * entries are dropped by getCleanModelsFrom but kept by getModelsFrom, and no state is held
 * between calls.
 */
#include "app/music/mrw_fir_data_fetcher.h"

#include <algorithm>
#include <cstdio>

namespace sonvelle {

namespace {

core::Value valuesOf(const core::Value& record) {
  core::Value list = core::Value::array();
  for (const auto& [key, value] : record.dictionaryValue()) list.push_back(value);
  return list;
}

}  // namespace

core::Value MRWFIRDataFetcher::getCleanModelsFrom(core::Value& value, const std::string& root) {
  if (value.isNull()) return core::Value::array();
  core::Value fromRecord;
  // The pointer decides what gets cleaned. For [a, null, b] it is the caller's own list, which
  // becomes [a, b]. For a record {x: null, y: 1} it moves to the separate list, so the answer is
  // [1] and the record keeps both keys.
  core::Value* list = &value;
  if (value.isDictionary()) {
    std::fprintf(stderr, "MRWFIRDataFetcher cleanNull Dictonary Models %ld => (%s)\n", static_cast<long>(value.size()),
                 root.c_str());
    fromRecord = valuesOf(value);
    list = &fromRecord;
  }
  core::Array* items = list->mutableArray();
  // A value that is neither list nor record has no array to clean, so it goes back unchanged.
  if (!items) return value;
  std::fprintf(stderr, "MRWFIRDataFetcher cleanNull Arrary Models %ld => (%s)\n", static_cast<long>(items->size()),
               root.c_str());
  std::erase_if(*items, [](const core::Value& v) { return v.isNull(); });
  return *list;
}

bool MRWFIRDataFetcher::isModelValid(const core::Value& value, const std::string& root) {
  if (value.isNull()) {
    std::fprintf(stderr, "MRWFIRDataFetcher Model NULL => (%s)\n", root.c_str());
    return false;
  }
  if (value.isDictionary()) {
    std::fprintf(stderr, "MRWFIRDataFetcher Model Valid => (%s)\n", root.c_str());
    return true;
  }
  std::fprintf(stderr, "MRWFIRDataFetcher Model Not Dictionary => (%s)\n", root.c_str());
  return false;
}

core::Value MRWFIRDataFetcher::getModelsFrom(const cloud::DataSnapshot& snapshot, const std::string& root) {
  const core::Value& value = snapshot.value();
  if (value.isDictionary()) {
    std::fprintf(stderr, "MRWFIRDataFetcher Dictonary Models %ld => (%s)\n", static_cast<long>(value.size()),
                 root.c_str());
    return valuesOf(value);
  }
  std::fprintf(stderr, "MRWFIRDataFetcher Arrary Models %ld => (%s)\n", static_cast<long>(value.size()), root.c_str());
  return value;
}

}  // namespace sonvelle
