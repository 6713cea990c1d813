/*
 * Drives the database tree through one running sequence of puts and patches, and the event stream
 * parser through the same bytes cut at several sizes. The tree steps share a single tree, so an
 * expected document is the outcome of that step and all those before it, and their order matters.
 * Both sides are compared as serialized JSON, with withSparseLists() applied to the tree first so
 * that expectations can be written as lists.
 */
#include "platform/cloud/database_tree.h"

#include <gtest/gtest.h>

#include "platform/cloud/event_stream_parser.h"
#include "platform/core/json.h"

namespace cloud {
namespace {

// Dereferences the parse result unchecked, so the text must be valid JSON.
core::Value json(std::string_view text) { return *core::parseJSON(text); }

TEST(DatabaseTree, PutsAndPatchesChangeTheTreeAsTheServerDoes) {
  struct Step {
    const char* event;
    const char* path;
    const char* data;
    const char* expected;
  };
  // The patch deletes "b" through its null and follows "d/e" as a path. Once "/list/0" is gone,
  // indices 1 and 3 fill 2 of 4 places, exactly half, so it still reads as a list; without 1 only
  // 1 of 4 is left and the object shows.
  const Step steps[] = {
      {"put", "/", R"({"a": {"b": 1}, "list": ["x", "y"]})", R"({"a": {"b": 1}, "list": ["x", "y"]})"},
      {"put", "/a/c", "2", R"({"a": {"b": 1, "c": 2}, "list": ["x", "y"]})"},
      {"patch", "/a", R"({"b": null, "d/e": 3})", R"({"a": {"c": 2, "d": {"e": 3}}, "list": ["x", "y"]})"},
      {"put", "/list/3", R"("z")", R"({"a": {"c": 2, "d": {"e": 3}}, "list": ["x", "y", null, "z"]})"},
      {"put", "/a", "null", R"({"list": ["x", "y", null, "z"]})"},
      {"put", "/list/0", "null", R"({"list": [null, "y", null, "z"]})"},
      {"put", "/list/1", "null", R"({"list": {"3": "z"}})"},  // too sparse for a list
  };
  core::Value tree;
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.event) + " " + step.path);
    if (std::string_view(step.event) == "put")
      applyPut(tree, splitDatabasePath(step.path), json(step.data));
    else
      applyPatch(tree, splitDatabasePath(step.path), json(step.data));
    EXPECT_EQ(core::serializeJSON(withSparseLists(tree)), core::serializeJSON(json(step.expected)));
  }
  EXPECT_EQ(valueAt(tree, {"list", "3"}), core::Value("z"));
}

TEST(EventStreamParser, EventsSplitAcrossChunksAndKeepAlivesIgnored) {
  std::string stream =
      ": keep-alive\n\nevent: put\ndata: {\"path\":\"/\",\"data\":1}\n\r\nevent: patch\ndata: {\"path\":\"/a\",\n"
      "data: \"data\":{}}\n\n";
  // One-byte pieces cut inside field names and between '\r' and '\n'; the last size delivers both
  // events in a single feed.
  for (size_t piece : {size_t(1), size_t(7), stream.size()}) {
    SCOPED_TRACE(piece);
    EventStreamParser parser;
    std::vector<ServerEvent> events;
    for (size_t at = 0; at < stream.size(); at += piece)
      for (auto& event : parser.feed(std::string_view(stream).substr(at, piece))) events.push_back(event);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "put");
    EXPECT_EQ(events[0].data, R"({"path":"/","data":1})");
    EXPECT_EQ(events[1].name, "patch");
    EXPECT_EQ(events[1].data, "{\"path\":\"/a\",\n\"data\":{}}");
  }
}

}  // namespace
}  // namespace cloud
