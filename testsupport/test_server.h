#pragma once
// tools/test-server/serve.py on 127.0.0.1 for the tests of net and cloud: files with ranges,
// error statuses, drops, stalls and throttling on request, a realtime database, hit counts.

#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/child_server.h"

namespace testsupport {

class TestServer {
public:
  // Serves the files below `root`; `database` (a JSON file) seeds the realtime database. With
  // `tlsPem` (a certificate and its key in one PEM file) it speaks HTTPS only, and the control
  // calls below do not reach it.
  static std::optional<TestServer> start(const std::string& root, const std::string& database = "",
                                         const std::string& tlsPem = "");

  std::string url(const std::string& path) const;  // "http(s)://127.0.0.1:<port>" + path
  // GET of a control URL, e.g. "/_control/set?path=/f&drop=1000"; the answer's body.
  std::string control(const std::string& pathAndQuery) const;
  int hits(const std::string& path) const;  // GET requests of the path so far
  // The parameters of the path's last GET as the server decoded them: key -> values in order.
  std::map<std::string, std::vector<std::string>> lastQuery(const std::string& path) const;
  void stop() { child_.stop(); }

private:
  TestServer(ChildServer child, bool tls) : child_(std::move(child)), tls_(tls) {}
  ChildServer child_;
  bool tls_ = false;
};

// Waits for a future that a callback fulfils (real transfers on loopback; nothing sleeps).
template <class T>
bool await(std::future<T>& future, std::chrono::seconds limit = std::chrono::seconds(20)) {
  return future.wait_for(limit) == std::future_status::ready;
}

}  // namespace testsupport
