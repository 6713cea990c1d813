/*
 * Starts the Python test server as a child process and talks to its control URLs. ChildServer owns
 * the process and knows its port; url() builds addresses for the client under test, while
 * control() opens its own socket. hits() and lastQuery() are control calls whose JSON answers are
 * unpacked here.
 */
#include "testsupport/test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

namespace testsupport {

std::optional<TestServer> TestServer::start(const std::string& root, const std::string& database,
                                            const std::string& tlsPem) {
  // The system interpreter: a version manager's shim on PATH can take seconds to start.
  std::error_code ec;
  std::string python = std::filesystem::exists("/usr/bin/python3", ec) ? "/usr/bin/python3" : "python3";
  std::vector<std::string> args{python, SONVELLE_SOURCE_DIR "/tools/test-server/serve.py", "--root", root};
  if (!database.empty()) {
    args.push_back("--database");
    args.push_back(database);
  }
  if (!tlsPem.empty()) {
    args.push_back("--tls");
    args.push_back(tlsPem);
  }
  auto child = ChildServer::start(args);
  if (!child) return std::nullopt;
  return TestServer(std::move(*child), !tlsPem.empty());
}

std::string TestServer::url(const std::string& path) const {
  std::string base = child_.baseUrl();
  if (tls_) base.replace(0, base.find(':'), "https");
  return base + path;
}

// A plain HTTP/1.0 GET over a socket: the control calls must not depend on the client under test.
std::string TestServer::control(const std::string& pathAndQuery) const {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "";
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(child_.port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    std::string request = "GET " + pathAndQuery + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (::write(fd, request.data(), request.size()) == ssize_t(request.size())) {
      char buffer[4096];
      // With HTTP/1.0 the server closes the connection after its answer, so reading until 0
      // collects all of it without a length.
      for (ssize_t n; (n = ::read(fd, buffer, sizeof(buffer))) > 0;) answer.append(buffer, size_t(n));
    }
  }
  ::close(fd);
  size_t body = answer.find("\r\n\r\n");
  return body == std::string::npos ? "" : answer.substr(body + 4);
}

int TestServer::hits(const std::string& path) const {
  auto answer = nlohmann::json::parse(control("/_control/hits?path=" + path), nullptr, false);
  // -1 means no JSON object came back or it has no "hits", which keeps it apart from a true count
  // of 0.
  return answer.is_object() ? answer.value("hits", -1) : -1;
}

std::map<std::string, std::vector<std::string>> TestServer::lastQuery(const std::string& path) const {
  std::map<std::string, std::vector<std::string>> params;
  auto answer = nlohmann::json::parse(control("/_control/query?path=" + path), nullptr, false);
  // On an object without "params", [] adds a null member, so the second test fails and the map
  // stays empty.
  if (!answer.is_object() || !answer["params"].is_object()) return params;
  // Values that are not strings are skipped; a key with no string value does not appear at all.
  for (const auto& [key, values] : answer["params"].items())
    for (const auto& value : values)
      if (value.is_string()) params[key].push_back(value.get<std::string>());
  return params;
}

}  // namespace testsupport
