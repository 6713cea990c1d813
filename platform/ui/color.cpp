/*
 * Builds colours from hex text, numbers, images and a process-wide table of names, and picks the
 * light or dark variant for a given style. A table entry holds a light value and perhaps a dark
 * one; looking it up yields a colour that carries both, and resolving reduces it to one. Table
 * files are parsed strictly, while the public text parser accepts whatever digits it finds.
 */
#include "platform/ui/color.h"

#include <cctype>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/core/json.h"
#include "platform/ui/image.h"

namespace ui {

namespace {
// Never Unspecified: the setter turns that into Light.
UserInterfaceStyle gStyle = UserInterfaceStyle::Light;

struct NamedEntry {
  Color light;
  std::optional<Color> dark;
};
// Created on first use, so names can be registered during static initialisation. The transparent
// comparator allows lookup by string_view without building a string.
std::map<std::string, NamedEntry, std::less<>>& namedTable() {
  static std::map<std::string, NamedEntry, std::less<>> table;
  return table;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "RRGGBB" or "RRGGBBAA" (with optional prefix) for the table file.
std::optional<Color> parseTableColor(const std::string& text) {
  std::string_view s = text;
  if (s.starts_with("#"))
    s.remove_prefix(1);
  else if (s.starts_with("0x") || s.starts_with("0X"))
    s.remove_prefix(2);
  // Eight digits fill 32 bits exactly, so the value cannot overflow. "FF000080" splits into
  // 0xFF0000 and alpha 0x80 / 255, about 0.5.
  if (s.size() != 6 && s.size() != 8) return std::nullopt;
  uint32_t v = 0;
  for (char c : s) {
    int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + uint32_t(d);
  }
  if (s.size() == 6) return Color::fromHex(v, 1.0);
  return Color::fromHex(v >> 8, (v & 0xff) / 255.0);
}
}  // namespace

UserInterfaceStyle currentUserInterfaceStyle() { return gStyle; }
void setCurrentUserInterfaceStyle(UserInterfaceStyle style) {
  gStyle = style == UserInterfaceStyle::Unspecified ? UserInterfaceStyle::Light : style;
}

// Text such as "#12G" stops at G and gives 0x12, a faint blue. With more than six digits only the
// last six before the stop count, because the other overload ignores the top byte.
Color Color::fromHex(std::string_view text, double alpha) {
  std::string_view s = text;
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  if (s.starts_with("#"))
    s.remove_prefix(1);
  else if (s.starts_with("0x") || s.starts_with("0X"))
    s.remove_prefix(2);
  uint64_t v = 0;
  for (char c : s) {
    int d = hexDigit(c);
    if (d < 0) break;
    v = (v * 16 + uint64_t(d)) & 0xffffffffull;  // wraps like a 32-bit scanner would
  }
  return fromHex(uint32_t(v), alpha);
}

Color Color::fromHex(uint32_t rgb, double alpha) {
  return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
}

// The result has its own copy of the dark variant, so later table changes do not affect it.
std::optional<Color> Color::named(std::string_view name) {
  auto& table = namedTable();
  auto it = table.find(name);
  if (it == table.end()) return std::nullopt;
  Color c = it->second.light;
  if (it->second.dark) c.dark_ = std::make_shared<Color>(*it->second.dark);
  return c;
}

void Color::registerNamed(std::string name, Color light, std::optional<Color> dark) {
  namedTable()[std::move(name)] = NamedEntry{light, dark};
}

// Bad entries are skipped and the rest still load, so false can mean a partly filled table. Names
// already present are replaced.
bool Color::loadNamedTable(const std::string& path) {
  auto doc = core::readJSONFile(path);
  if (!doc || !doc->isDictionary()) return false;
  bool ok = true;
  for (const auto& [name, entry] : doc->dictionaryValue()) {
    if (entry.isString()) {
      auto c = parseTableColor(entry.stringValue());
      if (c)
        registerNamed(name, *c);
      else
        ok = false;
      continue;
    }
    auto light = parseTableColor(entry["light"].stringValue());
    if (!light) {
      ok = false;
      continue;
    }
    std::optional<Color> dark;
    if (entry.contains("dark")) dark = parseTableColor(entry["dark"].stringValue());
    registerNamed(name, *light, dark);
  }
  return ok;
}

void Color::clearNamedTable() { namedTable().clear(); }

// A null image leaves plain opaque black.
Color Color::patternImage(std::shared_ptr<Image> image) {
  Color c(0, 0, 0, 1);
  c.pattern_ = std::move(image);
  return c;
}

Color Color::withAlpha(double a) const {
  Color c = *this;
  c.alpha = a;
  // Copies of a colour share the dark variant, so a new one is made instead of changing it in
  // place.
  if (dark_) c.dark_ = std::make_shared<Color>(dark_->withAlpha(a));
  return c;
}

// The result has no dark variant, but it keeps a pattern.
Color Color::resolved(UserInterfaceStyle style) const {
  if (style == UserInterfaceStyle::Dark && dark_) return dark_->resolved(style);
  Color c(red, green, blue, alpha);
  c.pattern_ = pattern_;
  return c;
}

// Patterns are equal only if they are the same image object. The tolerance absorbs rounding and is
// far below one 8-bit step, about 0.0039.
bool operator==(const Color& a, const Color& b) {
  auto same = [](double x, double y) { return std::abs(x - y) < 1e-9; };
  if (a.pattern_ != b.pattern_) return false;
  if (!same(a.red, b.red) || !same(a.green, b.green) || !same(a.blue, b.blue) || !same(a.alpha, b.alpha)) return false;
  if (bool(a.dark_) != bool(b.dark_)) return false;
  return !a.dark_ || *a.dark_ == *b.dark_;
}

}  // namespace ui
