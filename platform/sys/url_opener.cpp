#include "platform/sys/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <thread>

extern char** environ;

namespace sys {

bool isOpenableURL(const std::string& url) {
  if (url.empty() || url.front() == '-') return false;
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7f) return false;
  size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    unsigned char c = url[i];
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

bool URLOpener::canOpen(const std::string& url) const { return isOpenableURL(url); }

bool XdgURLOpener::open(const std::string& url) {
  if (!isOpenableURL(url)) return false;
  std::vector<char*> argv{program_.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return false;
  // Reap the child without blocking the caller.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

bool RecordingURLOpener::open(const std::string& url) {
  if (!isOpenableURL(url)) return false;
  opened.push_back(url);
  return answer;
}

}  // namespace sys
