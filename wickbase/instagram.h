#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/sys/url_opener.h"

namespace ui {
class ViewController;
}

namespace wickbase {

// The framework's photo-sharing object: hands a saved movie to the photo-sharing app through
// its library link "instagram://library?AssetPath=<path>" (the path percent-encoded, letters and
// digits only left as they are) and answers whether it was handed over.
class Instagram {
public:
  explicit Instagram(std::shared_ptr<sys::URLOpener> opener = nullptr);
  void addUrl(const std::string& movieURL);
  const std::string& url() const { return url_; }
  // The library link for the movie.
  std::string libraryLink() const;
  // Opens the link; the completion gets YES when the app took it. The presenter is where a
  // message would show (nothing is presented on this platform).
  void presentOn(ui::ViewController* presenter, std::function<void(bool)> completion);

  static std::string percentEncodeAlphanumerics(const std::string& text);

private:
  std::shared_ptr<sys::URLOpener> opener_;
  std::string url_;
};

}  // namespace wickbase
