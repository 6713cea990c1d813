#pragma once

#include <memory>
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

class XdgURLOpener : public URLOpener {
public:
  explicit XdgURLOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
  bool open(const std::string& url) override;

private:
  std::string program_;
};

class RecordingURLOpener : public URLOpener {
public:
  bool open(const std::string& url) override;
  std::vector<std::string> opened;
  bool answer = true;  // what open() reports for an acceptable URL
};

}  // namespace sys
