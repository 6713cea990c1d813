/*
 * Turns a stored movie URL into a library link and asks a URL opener to open it.
 */
#include "wickbase/instagram.h"

#include <cctype>

#include <fmt/format.h>

namespace wickbase {

Instagram::Instagram(std::shared_ptr<sys::URLOpener> opener)
    : opener_(opener ? std::move(opener) : std::make_shared<sys::XdgURLOpener>()) {}

void Instagram::addUrl(const std::string& movieURL) { url_ = movieURL; }

std::string Instagram::percentEncodeAlphanumerics(const std::string& text) {
  std::string out;
  // Works on bytes, not characters, and unsigned ones because isalnum is undefined for most
  // negative values: "/a b" becomes "%2Fa%20b".
  for (unsigned char c : text) {
    if (std::isalnum(c))
      out += static_cast<char>(c);
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

std::string Instagram::libraryLink() const {
  return "instagram://library?AssetPath=" + percentEncodeAlphanumerics(url_);
}

void Instagram::presentOn(ui::ViewController*, std::function<void(bool)> completion) {
  // With no movie set the opener is not called and the completion gets false.
  bool handedOver = !url_.empty() && opener_->open(libraryLink());
  if (completion) completion(handedOver);
}

}  // namespace wickbase
