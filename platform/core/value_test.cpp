/*
 * Tests the value tree together with the JSON and property list code that reads and writes it.
 * Round trips build a Value, serialize it, parse the result and compare the trees, which also
 * checks that types survive. Malformed, cyclic and very deep input must come back as an error, not
 * as a throw or a stack overflow. Two helpers build nested arrays of a chosen depth, as XML and as
 * binary.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/json.h"
#include "platform/core/plist.h"
#include "platform/core/value.h"

namespace core {
namespace {

TEST(Value, WrongTypeReadsAsZeroOrEmpty) {
  Value s("text");
  EXPECT_EQ(s.intValue(), 0);
  EXPECT_EQ(s.doubleValue(), 0);
  EXPECT_TRUE(s.arrayValue().empty());
  EXPECT_TRUE(s["key"].isNull());
  Value n(42);
  EXPECT_EQ(n.stringValue(), "");
  EXPECT_EQ(n.doubleValue(), 42);
  EXPECT_TRUE(n.boolValue());
  EXPECT_EQ(Value(2.9).intValue(), 2);
  EXPECT_EQ(Value(NAN).intValue(), 0);
  EXPECT_EQ(Value(1e300).intValue(), INT64_MAX);
  Value a = Value::array();
  a.push_back(1);
  EXPECT_TRUE(a[5].isNull());
  EXPECT_EQ(a[0].intValue(), 1);
  Value d;
  d["x"]["y"] = 3;  // null turns into dictionaries on write
  EXPECT_EQ(d["x"]["y"].intValue(), 3);
  s["k"] = 1;  // writing into a string is a no-op
  EXPECT_EQ(s.stringValue(), "text");
}

TEST(Json, RoundTripsIncludingDatesAndData) {
  Value v;
  // This is -(2^53 + 1), which a double cannot hold, so a number parsed through double would come
  // back changed.
  v["int"] = int64_t(-9007199254740993);
  v["real"] = 0.1;
  v["text"] = "h\xC3\xA9llo \"q\"";
  v["list"] = Value(Array{true, nullptr, 3});
  v["when"] = Date{1700000000.25};
  v["bytes"] = Data{0, 1, 2, 250, 251};
  auto back = parseJSON(serializeJSON(v));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, v);
  EXPECT_EQ(serializeJSON(parseJSON(R"({"b":1,"a":[1,2.5]})").value()), R"({"a":[1,2.5],"b":1})");
}

TEST(Json, MalformedInputIsAnErrorNotAThrow) {
  // The 100000 open brackets could exhaust the stack of a parser that recurses without a depth
  // limit.
  for (const std::string& bad : {std::string("{"), std::string("[1,]"), std::string("nul"), std::string(""),
                                 std::string("{\"a\":1} x"), std::string(100000, '[')}) {
    Error error;
    EXPECT_FALSE(parseJSON(bad, &error)) << bad.substr(0, 20);
    EXPECT_EQ(error.domain, "JSON");
    EXPECT_FALSE(error.message.empty());
  }
  EXPECT_EQ(serializeJSON(Value(NAN)), "null");
  EXPECT_EQ(serializeJSON(Value(std::string("\xFF"))), "\"\xEF\xBF\xBD\"");  // bad UTF-8 replaced
}

TEST(Plist, XmlAndBinaryReadIntoOneValueTree) {
  Value v;
  v["name"] = "Sonvelle";
  v["count"] = -3;
  v["ratio"] = 1.5;
  v["on"] = true;
  v["data"] = Data{1, 2, 3};
  v["when"] = Date{978307200.0 + 86400};
  v["items"] = Value(Array{1, "two", Value(Dictionary{{"k", Value("v")}})});
  std::string xml = serializePlistXML(v);
  ASSERT_NE(xml.find("<plist"), std::string::npos);
  auto back = parsePlist(xml);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, v);

  // A small binary plist: {"a": 1} as written by a binary plist writer.
  const unsigned char bin[] = {'b',  'p',  'l',  'i',  's',  't', '0', '0', 0xD1, 0x01, 0x02, 0x51, 'a',
                               0x10, 0x01, 0x08, 0x0B, 0x0D, 0,   0,   0,   0,    0,    0,    1,    1,
                               0,    0,    0,    0,    0,    0,   0,   3,   0,    0,    0,    0,    0,
                               0,    0,    0,    0,    0,    0,   0,   0,   0,    0,    0x0F};
  auto b = parsePlist(std::string_view(reinterpret_cast<const char*>(bin), sizeof bin));
  ASSERT_TRUE(b);
  EXPECT_EQ((*b)["a"].intValue(), 1);

  Error error;
  EXPECT_FALSE(parsePlist("<plist><dict><key>a</key>", &error));
  EXPECT_FALSE(parsePlist("", &error));
  EXPECT_EQ(serializePlistXML(Value()), "");
}

// `levels` arrays, each holding the next; the innermost is empty.
std::string nestedXML(int levels) {
  // For levels = 3 this gives two opening tags, one self-closing tag and two closing tags.
  std::string s = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">";
  for (int i = 1; i < levels; ++i) s += "<array>";
  s += "<array/>";
  for (int i = 1; i < levels; ++i) s += "</array>";
  return s + "</plist>";
}

// Writes one array object per level, each referring to the next by index; with cycle set, the last
// refers back to object 0. Four-byte references leave room for 200000 levels.
std::string nestedBinary(int levels, bool cycle = false) {
  std::string s = "bplist00";
  std::vector<uint32_t> offsets;
  // Appends the low n bytes of v, most significant first, as binary plists need.
  auto be = [&](uint64_t v, int n) {
    for (int k = n - 1; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  for (int i = 0; i < levels; ++i) {
    offsets.push_back(static_cast<uint32_t>(s.size()));
    bool last = i + 1 == levels;
    if (last && !cycle) {
      // The high nibble A marks an array, the low one its count: A0 is empty, A1 has one reference
      // after it.
      s += '\xA0';
    } else {
      s += '\xA1';
      be(last ? 0 : i + 1, 4);  // the last one of a cycle holds the first
    }
  }
  uint64_t table = s.size();
  for (uint32_t o : offsets) be(o, 4);
  // These six bytes start the 32-byte trailer: 6 + 1 + 1 + 3 * 8.
  s += std::string(6, '\0');
  s += '\x04';  // offset size
  s += '\x04';  // reference size
  be(levels, 8);
  be(0, 8);  // top object
  be(table, 8);
  return s;
}

TEST(Plist, NestingIsCheckedBeforeTheParserDescends) {
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "XML");
    auto make = [&](int levels) { return binary ? nestedBinary(levels) : nestedXML(levels); };
    auto ok = parsePlist(make(512));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->isArray());
    // 513 is one past the accepted depth; 200000 could overflow the stack if the check came after
    // the descent.
    for (int levels : {513, 200000}) {
      Error error;
      EXPECT_FALSE(parsePlist(make(levels), &error)) << levels;
      EXPECT_NE(error.message.find("nested too deeply"), std::string::npos) << error.message;
    }
  }
  Error error;
  // Three arrays in a ring, 0 to 1 to 2 to 0; the error must name the cycle, not the depth.
  EXPECT_FALSE(parsePlist(nestedBinary(3, true), &error));
  EXPECT_NE(error.message.find("cycle"), std::string::npos) << error.message;
  // Closing tags inside comments and CDATA close nothing.
  std::string hidden = "<plist>";
  // A scanner that counted the two hidden closing tags would see the depth fall on each pass and
  // miss the 513 real levels.
  for (int i = 0; i < 513; ++i) hidden += "<array><!-- </array> --><![CDATA[</array>]]>";
  for (int i = 0; i < 513; ++i) hidden += "</array>";
  EXPECT_FALSE(parsePlist(hidden + "</plist>", &error));
  EXPECT_NE(error.message.find("nested too deeply"), std::string::npos) << error.message;
}

}  // namespace
}  // namespace core
