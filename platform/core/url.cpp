/*
 * Splits, checks and edits URLs that are stored as one percent-encoded string. The getters and
 * editing methods call parts() to cut the text into fields on each use, and the editors change the
 * path field and join everything again with build(). Since the query and fragment travel along in
 * those fields, path edits leave them intact. Text from outside enters through fromString, which
 * checks it, while fileURL encodes a plain path.
 */
#include "platform/core/url.h"

#include "platform/core/percent_encoding.h"

#include <cctype>
#include <filesystem>

namespace core {
namespace {

bool isUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(unsigned char c) {
  return c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '+' || c == ',' ||
         c == ';' || c == '=';
}

// Works byte by byte, so a two-byte UTF-8 letter becomes two escapes. A '%' is outside the
// character sets used in this code and becomes %25, so encoding "%20" again gives "%2520".
template <class Allowed>
std::string encode(std::string_view text, Allowed allowed) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // The range test comes first, so bytes above ASCII are escaped without asking the predicate,
    // whose isalnum depends on the locale.
    if (c < 0x80 && allowed(c)) {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Keeps '/' as a separator but escapes '?' and '#', which parts() would otherwise take for the end
// of the path.
std::string encodePath(std::string_view text) {
  return encode(text,
                [](unsigned char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/'; });
}

// Returns -1 for anything but a hex digit; callers test for a negative result.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

struct URL::Parts {
  std::string scheme;
  bool hasAuthority = false;
  std::string authority;
  std::string path;  // encoded
  // Optional so that "a?" with an empty query differs from "a" with none, and build() puts the '?'
  // back.
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

URL::Parts URL::parts() const {
  Parts p;
  std::string_view s = text_;
  size_t colon = s.find(':');
  p.scheme = std::string(s.substr(0, colon));
  s.remove_prefix(colon + 1);
  if (auto hash = s.find('#'); hash != std::string_view::npos) {
    p.fragment = std::string(s.substr(hash + 1));
    s = s.substr(0, hash);
  }
  if (auto q = s.find('?'); q != std::string_view::npos) {
    p.query = std::string(s.substr(q + 1));
    s = s.substr(0, q);
  }
  if (s.starts_with("//")) {
    p.hasAuthority = true;
    s.remove_prefix(2);
    size_t slash = s.find('/');
    p.authority = std::string(s.substr(0, slash));
    s = slash == std::string_view::npos ? std::string_view() : s.substr(slash);
  }
  p.path = std::string(s);
  return p;
}

// The inverse of parts(). It encodes nothing, so the caller must supply fields that are already
// encoded.
URL URL::build(const Parts& p) {
  URL u;
  u.text_ = p.scheme + ":";
  if (p.hasAuthority) u.text_ += "//" + p.authority;
  u.text_ += p.path;
  if (p.query) u.text_ += "?" + *p.query;
  if (p.fragment) u.text_ += "#" + *p.fragment;
  return u;
}

std::optional<URL> URL::fromString(std::string_view text) {
  if (text.empty() || !std::isalpha((unsigned char)text[0])) return std::nullopt;
  size_t i = 1;
  while (i < text.size() &&
         (std::isalnum((unsigned char)text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
    ++i;
  if (i >= text.size() || text[i] != ':') return std::nullopt;
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7F) return std::nullopt;  // blanks and controls must be encoded
  // A '%' must start a valid escape.
  for (size_t k = 0; k < text.size(); ++k)
    if (text[k] == '%' && (k + 2 >= text.size() || hexValue(text[k + 1]) < 0 || hexValue(text[k + 2]) < 0))
      return std::nullopt;
  URL u;
  u.text_ = std::string(text);
  Parts p = u.parts();
  for (char& c : p.scheme) c = char(std::tolower((unsigned char)c));
  URL out = build(p);
  // A file path that decodes to NUL or another control byte would name a different file (the
  // system stops at the NUL) or none that the user could see.
  if (out.isFileURL())
    for (unsigned char c : out.path())
      if (c < 0x20 || c == 0x7F) return std::nullopt;
  return out;
}

URL URL::fileURL(std::string_view path) {
  std::string abs(path);
  // A relative path is resolved against the current directory; if that fails, it is used as given.
  if (abs.empty() || abs[0] != '/') {
    std::error_code ec;
    auto a = std::filesystem::absolute(std::filesystem::path(abs), ec);
    if (!ec) abs = a.string();
  }
  Parts p;
  p.scheme = "file";
  p.hasAuthority = true;
  p.path = encodePath(abs);
  return build(p);
}

std::string URL::scheme() const { return parts().scheme; }

std::string URL::host() const {
  std::string a = parts().authority;
  // Drops user information up to the last '@'.
  if (auto at = a.rfind('@'); at != std::string::npos) a = a.substr(at + 1);
  // Brackets are handled before the port colon because an IPv6 address has colons of its own:
  // "[::1]:80" gives "::1".
  if (!a.empty() && a[0] == '[') {
    auto close = a.find(']');
    return close == std::string::npos ? a.substr(1) : a.substr(1, close - 1);
  }
  if (auto colon = a.rfind(':'); colon != std::string::npos) a = a.substr(0, colon);
  return percentDecode(a);
}

std::optional<int> URL::port() const {
  std::string a = parts().authority;
  if (auto at = a.rfind('@'); at != std::string::npos) a = a.substr(at + 1);
  // Skips a bracketed address so that its colons are not taken for the port separator.
  if (auto close = a.rfind(']'); close != std::string::npos) a = a.substr(close + 1);
  auto colon = a.rfind(':');
  // The distance from the colon to the end counts the colon itself, so at most five digits pass
  // and the int cannot overflow. 99999 gets through here and is refused by the final range check.
  if (colon == std::string::npos || colon + 1 >= a.size() || a.size() - colon > 6) return std::nullopt;
  int port = 0;
  for (size_t k = colon + 1; k < a.size(); ++k) {
    if (!std::isdigit((unsigned char)a[k])) return std::nullopt;
    port = port * 10 + (a[k] - '0');
  }
  return port <= 65535 ? std::optional<int>(port) : std::nullopt;
}

std::string URL::path() const {
  std::string p = percentDecode(parts().path);
  // "/a%20b/" gives "/a b", while the root "/" stays.
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string URL::query() const { return parts().query.value_or(""); }
std::string URL::fragment() const { return parts().fragment.value_or(""); }

std::string URL::lastPathComponent() const {
  std::string p = path();
  if (p.empty() || p == "/") return p;
  auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string URL::pathExtension() const {
  std::string last = lastPathComponent();
  auto dot = last.rfind('.');
  // A leading dot marks a name, not an extension: ".rc" and "a." give nothing, "a.tar.gz" gives
  // "gz".
  if (dot == std::string::npos || dot == 0 || dot + 1 == last.size()) return {};
  return last.substr(dot + 1);
}

URL URL::appendingPathComponent(std::string_view component) const {
  Parts p = parts();
  while (!component.empty() && component.front() == '/') component.remove_prefix(1);
  // Together with the stripped leading slashes this leaves one separator at the join: "/a/" plus
  // "/b" gives "/a/b", and an empty path gets its first slash.
  if (p.path.empty() || p.path.back() != '/') p.path += '/';
  p.path += encodePath(component);
  return build(p);
}

URL URL::appendingPathExtension(std::string_view ext) const {
  Parts p = parts();
  // A trailing slash is set aside and put back, so "/a/" with "txt" becomes "/a.txt/".
  bool slash = p.path.size() > 1 && p.path.back() == '/';
  if (slash) p.path.pop_back();
  // The root or an empty path has no name to extend, so the URL is returned unchanged.
  if (p.path.empty() || p.path.back() == '/') return *this;
  p.path += "." + encodePath(ext);
  if (slash) p.path += '/';
  return build(p);
}

// Keeps the slash before the removed name: both "/a/b" and "/a/b/" give "/a/", and "/" stays as it
// is.
URL URL::deletingLastPathComponent() const {
  Parts p = parts();
  std::string path = p.path;
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return *this;
  p.path = path.substr(0, slash + 1);
  return build(p);
}

URL URL::deletingPathExtension() const {
  Parts p = parts();
  bool slash = p.path.size() > 1 && p.path.back() == '/';
  if (slash) p.path.pop_back();
  auto lastSlash = p.path.rfind('/');
  auto dot = p.path.rfind('.');
  size_t nameStart = lastSlash == std::string::npos ? 0 : lastSlash + 1;
  // The dot must lie after the first character of the last name, so "/a.d/b" and "/x/.rc" are left
  // alone.
  if (dot != std::string::npos && dot > nameStart) p.path.erase(dot);
  if (slash) p.path += '/';
  return build(p);
}

std::string percentEncode(std::string_view text, const std::function<bool(unsigned char)>& keep) {
  return encode(text, keep);
}

std::string percentEncodeFragment(std::string_view text) {
  return encode(text, [](unsigned char c) {
    return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/' || c == '?';
  });
}

std::string percentEncodePathComponent(std::string_view text) {
  return encode(text, [](unsigned char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@'; });
}

// Makes a single pass and never looks at its own output again, so "%2541" decodes to "%41" and not
// to "A". A '+' stays a plus sign.
std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace core
