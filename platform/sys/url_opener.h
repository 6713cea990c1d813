#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sys {

// Hands URLs to the desktop (the platform's "open URL"). Real: xdg-open, started directly
// (no shell). Tests use RecordingURLOpener.
class URLOpener {
public:
  virtual ~URLOpener() = default;
  virtual bool canOpen(const std::string& url) const;  // a well-formed absolute URL
  virtual bool open(const std::string& url) = 0;       // true when handed over
};

// A URL is accepted when it has a scheme (letter, then letters, digits, "+", "-", ".")
// followed by ":", no control characters, and does not start with "-" (so it can never be
// read as an option by the program it is handed to).
bool isOpenableURL(const std::string& url);

// The URL's scheme in lower case; nullopt when isOpenableURL refuses it.
std::optional<std::string> schemeOf(const std::string& url);

class XdgURLOpener : public URLOpener {
public:
  explicit XdgURLOpener(std::string program = "xdg-open", std::string mimeQuery = "xdg-mime")
      : program_(std::move(program)), mimeQuery_(std::move(mimeQuery)) {}
  // Well formed, the opener program exists, and the desktop names a handler for the scheme
  // (`xdg-mime query default x-scheme-handler/<scheme>`); a file: URL needs an existing file.
  // "app-settings:" stands for the app's own settings page, which the desktop has no handler
  // for: it opens the home folder's Preferences folder (made when missing).
  bool canOpen(const std::string& url) const override;
  bool open(const std::string& url) override;
  // What is handed to the opener program for the URL: the Preferences folder's file: URL for
  // "app-settings:", the URL itself otherwise.
  static std::string desktopURL(const std::string& url);
  // The desktop file that handles the scheme ("" when none); asked each time, since the user
  // may install a handler while the app runs.
  std::string handlerForScheme(const std::string& scheme) const;

private:
  std::string program_;
  std::string mimeQuery_;
};

class RecordingURLOpener : public URLOpener {
public:
  // Well formed and, when `schemes` is set, of one of those schemes.
  bool canOpen(const std::string& url) const override;
  bool open(const std::string& url) override;
  std::vector<std::string> opened;
  bool answer = true;                            // what open() reports for an acceptable URL
  std::optional<std::set<std::string>> schemes;  // the schemes with a handler (all when unset)
};

}  // namespace sys
