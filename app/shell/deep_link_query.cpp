/*
 * Splits a link's query into pairs and decodes the values into a map. Each value passes through
 * percentDecodeUTF8, which undoes the escapes and then checks the resulting bytes as UTF-8. The
 * splitting works on views into the caller's text; keys and values are copied before they are
 * changed or stored.
 */
#include "app/shell/deep_link_query.h"

#include <cstdint>
#include <vector>

namespace sonvelle {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The lead byte tells how many bytes follow and holds the top bits; each following byte adds six.
// E2 82 AC gives 2, then 0x82, then 0x20AC.
bool isValidUTF8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra = 0;
    uint32_t code = 0;
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    // The text ends in the middle of a character.
    if (i + extra >= s.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Rejects characters written with more bytes than they need, then surrogates and values past
    // the Unicode range.
    bool overlong = (extra == 1 && code < 0x80) || (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000);
    bool outside = (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF;
    if (overlong || outside) return false;
    i += extra + 1;
  }
  return true;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    // Empty parts are kept, so empty text gives one empty part.
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::optional<std::string> percentDecodeUTF8(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Two digits must follow the percent sign; "%4" at the end fails.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hexValue(text[i + 1]);
    int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += char(high * 16 + low);
    i += 2;
  }
  // Checked after all escapes are undone, since one character may be spread over several of them.
  if (!isValidUTF8(out)) return std::nullopt;
  return out;
}

std::map<std::string, std::string> parseDeepLinkQuery(std::string_view query) {
  std::map<std::string, std::string> result;
  for (std::string_view pair : split(query, '&')) {
    auto fields = split(pair, '=');
    if (fields.size() < 2) continue;
    std::string key(fields[0]);
    std::string value(fields[1]);
    // Done before decoding, so an escaped plus, "%2B", stays a plus.
    for (char& c : value)
      if (c == '+') c = ' ';
    // A value that fails to decode also removes what an earlier pair stored under the same key.
    if (auto decoded = percentDecodeUTF8(value))
      result[key] = *decoded;
    else
      result.erase(key);
  }
  return result;
}

}  // namespace sonvelle
