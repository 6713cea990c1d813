/*
 * Cuts a byte stream into lines and folds them into events: feed() buffers the input and passes
 * complete lines to takeLine(), which gathers fields until a blank line releases the event. The
 * unfinished line and the half-built event both survive between calls, so a chunk may end
 * anywhere.
 */
#include "platform/cloud/event_stream_parser.h"

namespace cloud {

std::vector<ServerEvent> EventStreamParser::feed(std::string_view chunk) {
  std::vector<ServerEvent> events;
  pending_.append(chunk);
  size_t start = 0;
  for (size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string_view line(pending_.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    takeLine(line, events);
  }
  // Erased only after the loop, because the line views point into pending_. Feeding "ab\ncd"
  // leaves "cd" waiting.
  pending_.erase(0, start);
  return events;
}

void EventStreamParser::takeLine(std::string_view line, std::vector<ServerEvent>& out) {
  if (line.empty()) {
    // A name without data still makes an event; a blank line after a comment has neither and gives
    // nothing.
    if (hasData_ || !current_.name.empty()) out.push_back(std::move(current_));
    current_ = {};
    hasData_ = false;
    return;
  }
  if (line.front() == ':') return;
  size_t colon = line.find(':');
  std::string_view field = line.substr(0, colon);
  std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  if (field == "event") {
    current_.name = value;
  } else if (field == "data") {
    if (hasData_) current_.data += '\n';
    current_.data += value;
    hasData_ = true;
  }
}

}  // namespace cloud
