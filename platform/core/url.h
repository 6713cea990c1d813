#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

// file and http(s) URLs. The path is kept percent-encoded inside; path() decodes it.
class URL {
public:
  // Needs a scheme. A file URL whose path decodes to a control byte (NUL included) is refused.
  static std::optional<URL> fromString(std::string_view text);
  static URL fileURL(std::string_view path);

  const std::string& absoluteString() const { return text_; }
  std::string scheme() const;  // lower case
  std::string host() const;
  std::optional<int> port() const;
  std::string path() const;               // decoded
  std::string query() const;              // as written, without '?'
  std::string fragment() const;           // as written, without '#'
  std::string lastPathComponent() const;  // decoded
  std::string pathExtension() const;
  bool isFileURL() const { return scheme() == "file"; }

  URL appendingPathComponent(std::string_view component) const;  // encodes it; a '/' inside stays a separator
  URL appendingPathExtension(std::string_view ext) const;
  URL deletingLastPathComponent() const;
  URL deletingPathExtension() const;

  friend bool operator==(const URL&, const URL&) = default;

private:
  struct Parts;
  Parts parts() const;
  static URL build(const Parts& p);
  std::string text_;
};

// Percent-encodes everything outside the URL-fragment allowed set (letters, digits and
// -._~!$&'()*+,;=:@/?); a blank becomes %20.
std::string percentEncodeFragment(std::string_view text);
// Percent-encodes for one path component (also encodes '/', '?' and '#').
std::string percentEncodePathComponent(std::string_view text);
// Decodes %XX sequences; a malformed sequence is kept as written.
std::string percentDecode(std::string_view text);

}  // namespace core
