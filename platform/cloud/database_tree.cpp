/*
 * Reads and edits JSON-like values by slash-separated paths. While changes are applied, lists are
 * held as objects with index keys, so a path part works the same for both; withSparseLists turns
 * them back into lists for readers. applyPatch is a series of applyPut calls, and both change the
 * root in place. Putting a null deletes, and parents emptied by a deletion go with it.
 */
#include "platform/cloud/database_tree.h"

#include <charconv>

namespace cloud {
namespace {

// Accepts plain decimal numbers: "0" and "12" are indices, while "", "01", "-1", "1a" and numbers
// too large for size_t are not. Refusing "01" keeps it from sharing a list slot with "1".
std::optional<size_t> indexOf(std::string_view key) {
  size_t index = 0;
  if (key.empty() || (key.size() > 1 && key[0] == '0')) return std::nullopt;
  auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
  if (ec != std::errc() || end != key.data() + key.size()) return std::nullopt;
  return index;
}

// Lists are kept as objects keyed by index inside the tree, so paths work alike for both.
core::Value keyed(const core::Value& value) {
  // Skipped nulls leave gaps, so later items keep their index: ["a", null, "c"] becomes an object
  // with the keys "0" and "2".
  if (value.isArray()) {
    core::Value object = core::Value::dictionary();
    const auto& items = value.arrayValue();
    for (size_t i = 0; i < items.size(); ++i)
      if (!items[i].isNull()) object[std::to_string(i)] = keyed(items[i]);
    return object.size() ? object : core::Value();
  }
  if (value.isDictionary()) {
    core::Value object = core::Value::dictionary();
    for (const auto& [key, child] : value.dictionaryValue())
      if (!child.isNull()) object[key] = keyed(child);
    return object.size() ? object : core::Value();
  }
  return value;
}

}  // namespace

// Empty parts are dropped, so "/a//b/" gives a and b, while "" and "/" both give the root.
std::vector<std::string> splitDatabasePath(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string joinDatabasePath(const std::vector<std::string>& parts) {
  std::string path;
  for (const auto& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

core::Value valueAt(const core::Value& root, const std::vector<std::string>& parts) {
  const core::Value* node = &root;
  for (const auto& part : parts) {
    if (node->isArray()) {
      auto index = indexOf(part);
      if (!index || *index >= node->size()) return {};
      node = &(*node)[*index];
    } else {
      node = node->find(part);
      if (!node) return {};
    }
  }
  return *node;
}

void applyPut(core::Value& root, const std::vector<std::string>& parts, core::Value data) {
  data = keyed(data);
  if (parts.empty()) {
    root = std::move(data);
    return;
  }
  root = keyed(root);
  if (!root.isDictionary()) root = core::Value::dictionary();
  // trail[i] is the container stored under parts[i - 1], which lets the clean-up below walk
  // upwards: deleting a/b/c when b held nothing else removes b from a, and then a from the root if
  // that emptied it.
  std::vector<core::Value*> trail{&root};
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    core::Value& child = (*trail.back())[parts[i]];
    if (!child.isDictionary()) child = core::Value::dictionary();
    trail.push_back(&child);
  }
  if (data.isNull())
    trail.back()->erase(parts.back());
  else
    (*trail.back())[parts.back()] = std::move(data);
  // A deletion that empties a parent removes the parent too, as the server does.
  for (size_t i = trail.size() - 1; i > 0 && trail[i]->size() == 0; --i) trail[i - 1]->erase(parts[i - 1]);
  if (root.size() == 0) root = core::Value();
}

// Each key may be a path of its own: below a, the key "b/c" puts at a/b/c. Members the patch
// doesn't name stay as they are, and a null one is deleted.
void applyPatch(core::Value& root, const std::vector<std::string>& parts, const core::Value& data) {
  for (const auto& [key, child] : data.dictionaryValue()) {
    auto target = parts;
    for (auto& part : splitDatabasePath(key)) target.push_back(std::move(part));
    applyPut(root, target, child);
  }
}

core::Value withSparseLists(const core::Value& value) {
  if (value.isArray()) {
    core::Value list = core::Value::array();
    for (const auto& item : value.arrayValue()) list.push_back(withSparseLists(item));
    return list;
  }
  if (!value.isDictionary()) return value;
  const auto& members = value.dictionaryValue();
  size_t highest = 0;
  bool allIndices = !members.empty();
  for (const auto& [key, child] : members) {
    auto index = indexOf(key);
    if (!index) {
      allIndices = false;
      break;
    }
    highest = std::max(highest, *index);
  }
  // Some gaps are allowed: keys 0, 1 and 4 give 6 > 4 and become a list of five with nulls at 2
  // and 3, while for keys 0 and 9 the test 4 > 9 fails and they stay an object. The rule also
  // limits the list to twice the number of members, so one huge index can't force a huge
  // allocation.
  if (allIndices && members.size() * 2 > highest) {
    core::Array list(highest + 1);
    for (const auto& [key, child] : members) list[*indexOf(key)] = withSparseLists(child);
    return core::Value(std::move(list));
  }
  core::Value object = core::Value::dictionary();
  for (const auto& [key, child] : members) object[key] = withSparseLists(child);
  return object;
}

}  // namespace cloud
