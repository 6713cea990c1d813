/*
 * Evaluates one filter in two ways: as SQL text with bound values, and directly on an asset or an
 * album count in memory. Both walk the same groups, an OR of ANDs, so columnFor and assetValue
 * have to agree on what each key means. The builders keep every group non-empty, and a filter with
 * no groups lets everything through.
 */
#include "platform/photos/predicate.h"

#include <fmt/format.h>

namespace photos {

namespace {

// EstimatedAssetCount has no column on an asset, so it becomes the constant 0, the value
// assetValue gives too. The text goes into the statement as it stands, so only fixed strings
// belong here.
const char* columnFor(Predicate::Key key) {
  switch (key) {
    case Predicate::Key::MediaType:
      return "a.media_type";
    case Predicate::Key::Duration:
      return "a.duration";
    case Predicate::Key::PixelWidth:
      return "a.pixel_width";
    case Predicate::Key::PixelHeight:
      return "a.pixel_height";
    case Predicate::Key::CreationDate:
      return "a.creation_date";
    case Predicate::Key::EstimatedAssetCount:
      return "0";
  }
  return "0";
}

const char* nameFor(Predicate::Key key) {
  switch (key) {
    case Predicate::Key::MediaType:
      return "mediaType";
    case Predicate::Key::Duration:
      return "duration";
    case Predicate::Key::PixelWidth:
      return "pixelWidth";
    case Predicate::Key::PixelHeight:
      return "pixelHeight";
    case Predicate::Key::CreationDate:
      return "creationDate";
    case Predicate::Key::EstimatedAssetCount:
      return "estimatedAssetCount";
  }
  return "?";
}

// Serves both the SQL and the readable form, so each symbol must stay a valid SQL operator.
const char* symbolFor(Predicate::Op op) {
  switch (op) {
    case Predicate::Op::Equal:
      return "=";
    case Predicate::Op::NotEqual:
      return "!=";
    case Predicate::Op::Less:
      return "<";
    case Predicate::Op::LessOrEqual:
      return "<=";
    case Predicate::Op::Greater:
      return ">";
    case Predicate::Op::GreaterOrEqual:
      return ">=";
  }
  return "=";
}

// Equality is exact on doubles, with no tolerance, so a computed duration can miss an Equal by a
// rounding step.
bool compare(double lhs, Predicate::Op op, double rhs) {
  switch (op) {
    case Predicate::Op::Equal:
      return lhs == rhs;
    case Predicate::Op::NotEqual:
      return lhs != rhs;
    case Predicate::Op::Less:
      return lhs < rhs;
    case Predicate::Op::LessOrEqual:
      return lhs <= rhs;
    case Predicate::Op::Greater:
      return lhs > rhs;
    case Predicate::Op::GreaterOrEqual:
      return lhs >= rhs;
  }
  return false;
}

double assetValue(const Asset& asset, Predicate::Key key) {
  switch (key) {
    case Predicate::Key::MediaType:
      return static_cast<double>(asset.mediaType);
    case Predicate::Key::Duration:
      return asset.duration;
    case Predicate::Key::PixelWidth:
      return asset.pixelWidth;
    case Predicate::Key::PixelHeight:
      return asset.pixelHeight;
    case Predicate::Key::CreationDate:
      return asset.creationDate.timeIntervalSince1970;
    case Predicate::Key::EstimatedAssetCount:
      return 0;
  }
  return 0;
}

// True as soon as one group has all its comparisons met. With (mediaType = 2 AND duration >= 1) OR
// (duration <= 0), a photo of duration 0 fails the first group and passes by the second.
template <class ValueOf>
bool matchGroups(const std::vector<std::vector<Predicate::Comparison>>& groups, ValueOf valueOf) {
  if (groups.empty()) return true;
  for (const auto& group : groups) {
    bool all = true;
    for (const auto& c : group) {
      if (!compare(valueOf(c.key), c.op, c.value)) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}

}  // namespace

Predicate Predicate::where(Key key, Op op, double value) {
  Predicate p;
  p.groups_.push_back({{key, op, value}});
  return p;
}

// Extends the last group only: where(A).orWhere(B).andWhere(C) means A OR (B AND C). On an empty
// filter it opens the first group.
Predicate& Predicate::andWhere(Key key, Op op, double value) {
  if (groups_.empty()) groups_.emplace_back();
  groups_.back().push_back({key, op, value});
  return *this;
}

// On an empty filter this narrows: everything matched before, and only this comparison does
// afterwards.
Predicate& Predicate::orWhere(Key key, Op op, double value) {
  groups_.push_back({{key, op, value}});
  return *this;
}

// Writes, for example, (a.media_type = ? AND a.duration >= ?) OR (a.duration <= ?) and appends 2,
// 1 and 0 in the order of the question marks. No brackets go around the whole, so a caller that
// adds conditions with AND must supply them.
std::string Predicate::sql(std::vector<double>& binds) const {
  if (groups_.empty()) return "1";
  std::string out;
  for (size_t g = 0; g < groups_.size(); ++g) {
    out += g ? " OR (" : "(";
    for (size_t i = 0; i < groups_[g].size(); ++i) {
      const auto& c = groups_[g][i];
      if (i) out += " AND ";
      out += fmt::format("{} {} ?", columnFor(c.key), symbolFor(c.op));
      binds.push_back(c.value);
    }
    out += ")";
  }
  return out;
}

bool Predicate::matches(const Asset& asset) const {
  return matchGroups(groups_, [&](Key key) { return assetValue(asset, key); });
}

// Other keys count as 0 here, so duration <= 0 holds for every collection and duration >= 1 for
// none.
bool Predicate::matchesCount(int64_t estimatedAssetCount) const {
  return matchGroups(groups_, [&](Key key) {
    return key == Key::EstimatedAssetCount ? static_cast<double>(estimatedAssetCount) : 0.0;
  });
}

// Groups get no brackets, as AND binds tighter than OR. An empty filter gives an empty string.
std::string Predicate::describe() const {
  std::string out;
  for (size_t g = 0; g < groups_.size(); ++g) {
    if (g) out += " OR ";
    for (size_t i = 0; i < groups_[g].size(); ++i) {
      const auto& c = groups_[g][i];
      if (i) out += " AND ";
      out += fmt::format("{} {} {}", nameFor(c.key), symbolFor(c.op), c.value);
    }
  }
  return out;
}

// Compares structure and order, not meaning: A OR B differs from B OR A though both match the same
// assets.
bool operator==(const Predicate& a, const Predicate& b) {
  if (a.groups_.size() != b.groups_.size()) return false;
  for (size_t g = 0; g < a.groups_.size(); ++g) {
    if (a.groups_[g].size() != b.groups_[g].size()) return false;
    for (size_t i = 0; i < a.groups_[g].size(); ++i) {
      const auto& x = a.groups_[g][i];
      const auto& y = b.groups_[g][i];
      if (x.key != y.key || x.op != y.op || x.value != y.value) return false;
    }
  }
  return true;
}

}  // namespace photos
