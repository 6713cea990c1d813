#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cloud {

// One server-sent event: its "event:" name and its "data:" lines joined with newlines.
struct ServerEvent {
  std::string name;
  std::string data;
};

// Splits a text/event-stream body, fed in arbitrary chunks, into events. Comments (lines
// starting with ':') are keep-alives and give nothing.
class EventStreamParser {
public:
  std::vector<ServerEvent> feed(std::string_view chunk);

private:
  void takeLine(std::string_view line, std::vector<ServerEvent>& out);
  std::string pending_;
  ServerEvent current_;
  bool hasData_ = false;
};

}  // namespace cloud
