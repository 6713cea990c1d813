#include "platform/core/plist_depth.h"

#include <cstdint>
#include <vector>

namespace core::detail {
namespace {

Error tooDeep() { return Error{"Plist", 3, "property list nested too deeply"}; }
Error malformed(const char* what) { return Error{"Plist", 2, std::string("malformed property list: ") + what}; }

// XML: arrays and dictionaries are the levels (an empty one written <array/> too); any other
// element opened and not yet closed counts against a looser bound, so unknown tags cannot nest
// without end either. Comments, CDATA, processing instructions and the doctype are skipped;
// element text cannot hold a raw '<'.
std::optional<Error> checkXML(std::string_view b, int maxDepth) {
  int containers = 0, elements = 0;
  size_t i = 0;
  auto skipPast = [&](std::string_view end) {
    size_t j = b.find(end, i);
    i = j == std::string_view::npos ? b.size() : j + end.size();
  };
  auto isContainer = [](std::string_view tag) {
    for (std::string_view name : {"array", "dict"})
      if (tag.starts_with(name) &&
          (tag.size() == name.size() || std::string_view(" \t\r\n/>").find(tag[name.size()]) != std::string_view::npos))
        return true;
    return false;
  };
  while ((i = b.find('<', i)) != std::string_view::npos) {
    std::string_view rest = b.substr(i);
    if (rest.starts_with("<!--")) {
      skipPast("-->");
    } else if (rest.starts_with("<![CDATA[")) {
      skipPast("]]>");
    } else if (rest.starts_with("<?")) {
      skipPast("?>");
    } else if (rest.starts_with("<!")) {
      skipPast(">");
    } else if (rest.starts_with("</")) {
      if (isContainer(rest.substr(2)) && containers > 0) --containers;
      if (elements > 0) --elements;
      skipPast(">");
    } else {
      size_t close = b.find('>', i);
      if (close == std::string_view::npos) return std::nullopt;  // the parser rejects it
      bool selfClosing = b[close - 1] == '/';
      if (isContainer(rest.substr(1))) {
        if (containers + 1 > maxDepth) return tooDeep();
        if (!selfClosing) ++containers;
      }
      // <plist> and a leaf inside the innermost container come on top of the containers.
      if (!selfClosing && ++elements > maxDepth + 2) return tooDeep();
      i = close + 1;
    }
  }
  return std::nullopt;
}

uint64_t readBE(std::string_view b, size_t at, size_t n) {
  uint64_t v = 0;
  for (size_t k = 0; k < n; ++k) v = (v << 8) | static_cast<uint8_t>(b[at + k]);
  return v;
}

// Binary: the trailer names the offset table and the top object; arrays, sets and dictionaries
// refer to their members by index. Depth is counted over the object graph with an explicit stack,
// each object measured once.
class BinaryNesting {
public:
  BinaryNesting(std::string_view b, int maxDepth) : b_(b), maxDepth_(maxDepth) {}

  std::optional<Error> check() {
    if (b_.size() < 8 + 32) return malformed("too short");
    size_t t = b_.size() - 32;
    offsetSize_ = static_cast<uint8_t>(b_[t + 6]);
    refSize_ = static_cast<uint8_t>(b_[t + 7]);
    uint64_t count = readBE(b_, t + 8, 8);
    uint64_t top = readBE(b_, t + 16, 8);
    tableAt_ = readBE(b_, t + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return malformed("integer sizes");
    if (count == 0 || top >= count || count > b_.size()) return malformed("object count");
    if (tableAt_ > t || (t - tableAt_) / offsetSize_ < count) return malformed("offset table");
    count_ = count;
    return walk(top);
  }

private:
  struct Frame {
    uint64_t object;
    uint64_t refsAt;  // first member reference
    uint64_t refs;    // number of references
    uint64_t next = 0;
    int deepest = 0;  // of the members measured so far
  };

  // Members of a container: where their references start and how many; nullopt for a leaf.
  std::optional<std::pair<uint64_t, uint64_t>> members(uint64_t object, std::optional<Error>& error) {
    uint64_t at = readBE(b_, tableAt_ + object * offsetSize_, offsetSize_);
    if (at >= tableAt_) {
      error = malformed("object offset");
      return std::nullopt;
    }
    uint8_t marker = static_cast<uint8_t>(b_[at]);
    int type = marker >> 4;
    bool isDict = type == 0xD;
    if (type != 0xA && type != 0xB && type != 0xC && !isDict) return std::nullopt;
    uint64_t n = marker & 0x0F;
    uint64_t refsAt = at + 1;
    if (n == 0x0F) {  // the count follows as an integer object
      if (refsAt >= tableAt_ || (static_cast<uint8_t>(b_[refsAt]) >> 4) != 0x1) {
        error = malformed("container length");
        return std::nullopt;
      }
      size_t width = size_t{1} << (static_cast<uint8_t>(b_[refsAt]) & 0x0F);
      if (width > 8 || refsAt + 1 + width > tableAt_) {
        error = malformed("container length");
        return std::nullopt;
      }
      n = readBE(b_, refsAt + 1, width);
      refsAt += 1 + width;
    }
    uint64_t refs = isDict ? 2 * n : n;
    if (n > b_.size() || refsAt > tableAt_ || (tableAt_ - refsAt) / refSize_ < refs) {
      error = malformed("container members");
      return std::nullopt;
    }
    return std::pair{refsAt, refs};
  }

  std::optional<Error> walk(uint64_t top) {
    std::vector<int> depth(count_, -1);      // measured containers (0 for leaves)
    std::vector<uint8_t> onPath(count_, 0);  // a member that is its own ancestor is a cycle
    std::vector<Frame> stack;
    // Pushes a container, or measures a leaf at once; false with `error` on a fault.
    std::optional<Error> error;
    auto enter = [&](uint64_t object) -> bool {
      auto m = members(object, error);
      if (error) return false;
      if (!m) {
        depth[object] = 0;
        return true;
      }
      if (static_cast<int>(stack.size()) >= maxDepth_) {
        error = tooDeep();
        return false;
      }
      onPath[object] = 1;
      stack.push_back(Frame{object, m->first, m->second});
      return true;
    };
    if (!enter(top)) return error;
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next < f.refs) {
        uint64_t member = readBE(b_, f.refsAt + f.next * refSize_, refSize_);
        ++f.next;
        if (member >= count_) return malformed("object reference");
        if (onPath[member]) return malformed("reference cycle");
        if (depth[member] < 0 && !enter(member)) return error;
        if (depth[member] >= 0) stack.back().deepest = std::max(stack.back().deepest, depth[member]);
        continue;
      }
      int d = f.deepest + 1;
      if (d + static_cast<int>(stack.size()) - 1 > maxDepth_) return tooDeep();
      depth[f.object] = d;
      onPath[f.object] = 0;
      stack.pop_back();
      if (!stack.empty()) stack.back().deepest = std::max(stack.back().deepest, d);
    }
    return std::nullopt;
  }

  std::string_view b_;
  int maxDepth_;
  uint8_t offsetSize_ = 0, refSize_ = 0;
  uint64_t tableAt_ = 0, count_ = 0;
};

}  // namespace

std::optional<Error> checkPlistNesting(std::string_view bytes, int maxDepth) {
  if (bytes.starts_with("bplist00")) return BinaryNesting(bytes, maxDepth).check();
  return checkXML(bytes, maxDepth);
}

}  // namespace core::detail
