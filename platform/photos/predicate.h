#pragma once

#include <string>
#include <vector>

#include "platform/photos/asset.h"

namespace photos {

// A typed filter: comparisons joined by AND inside a group, groups joined by OR. It stands for
// the predicate formats the picker uses ("mediaType = %d AND duration >= %f", ...). Keys are a
// fixed set, so the SQL made from it names only known columns and binds every value.
class Predicate {
public:
  enum class Key { MediaType, Duration, PixelWidth, PixelHeight, CreationDate, EstimatedAssetCount };
  enum class Op { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };
  struct Comparison {
    Key key;
    Op op;
    double value;
  };

  Predicate() = default;  // matches everything
  static Predicate where(Key key, Op op, double value);
  Predicate& andWhere(Key key, Op op, double value);  // adds to the last group
  Predicate& orWhere(Key key, Op op, double value);   // starts a new group

  bool isEmpty() const { return groups_.empty(); }
  const std::vector<std::vector<Comparison>>& groups() const { return groups_; }

  // For assets: a SQL condition over the assets table (alias `a`), values appended to `binds`.
  std::string sql(std::vector<double>& binds) const;
  bool matches(const Asset& asset) const;
  // For collections (only EstimatedAssetCount is meaningful).
  bool matchesCount(int64_t estimatedAssetCount) const;
  std::string describe() const;  // "mediaType = 2 AND duration >= 1" (logs, tests)

  friend bool operator==(const Predicate& a, const Predicate& b);

private:
  std::vector<std::vector<Comparison>> groups_;
};

}  // namespace photos
