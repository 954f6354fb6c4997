/*
 * Feeds event-stream text to EventStreamParser and checks which events come out and when the
 * stream is refused. FeedAll drives the parser whole or in pieces, and Invalidate wraps JSON into
 * a complete event. An event that is merely incomplete or unknown is skipped while Feed still
 * returns true; malformed invalidation data or a broken size limit makes it return false. The last
 * tests call the JSON reader and the namespace helper directly.
 */
#include "ixo_invalidation_events.h"

#include <gtest/gtest.h>

namespace ixo_client {
namespace {

using Events = std::vector<InvalidationEvent>;

// Feeds the whole text, split into chunks of `chunk` bytes.
bool FeedAll(const std::string& text, Events* events, size_t chunk = 0) {
  // One parser sees all the pieces, so it has to carry unfinished lines from call to call. A chunk
  // of 0 means a single call; otherwise the last piece may be shorter, because substr stops at the
  // end of the text.
  EventStreamParser parser;
  if (chunk == 0) return parser.Feed(text, events);
  for (size_t i = 0; i < text.size(); i += chunk) {
    if (!parser.Feed(std::string_view(text).substr(i, chunk), events)) return false;
  }
  return true;
}

// The blank line at the end is what completes the event. The JSON has to stay on one line, since a
// line break would end the data field early.
std::string Invalidate(const std::string& json) {
  return "event: invalidate\ndata: " + json + "\n\n";
}

TEST(IxoInvalidationEventsTest, ReadyArrivesWithAnyLineEndAndAnyChunking) {
  for (const char* end : {"\n", "\r\n", "\r"}) {
    const std::string text =
        std::string("event: ready") + end + "data: {}" + end + end;
    // With one byte per call, "\r" and "\n" of one line end arrive separately. Taking them as two
    // ends would produce a blank line after "event: ready" and finish the event before its data.
    for (size_t chunk : {0u, 1u, 2u, 3u, 5u}) {
      Events events;
      ASSERT_TRUE(FeedAll(text, &events, chunk));
      ASSERT_EQ(events.size(), 1u) << chunk;
      EXPECT_EQ(events[0].kind, InvalidationEventKind::kReady);
    }
  }
  Events bom;
  // The literal is split after the mark because the "e" of "event" is a hex digit and would
  // otherwise become part of the escape.
  ASSERT_TRUE(FeedAll("\xEF\xBB\xBF" "event: ready\ndata: {}\n\n", &bom));
  EXPECT_EQ(bom.size(), 1u);
  Events later_bom;
  ASSERT_TRUE(FeedAll(": hi\n\xEF\xBB\xBF" "event: ready\ndata: {}\n\n", &later_bom));
  // The one event comes from the ": hi" line. The mark changes the second line's field name, so
  // the data that follows has no event type and yields nothing.
  ASSERT_EQ(later_bom.size(), 1u) << "a mark on a later line is part of that line";
  EXPECT_EQ(later_bom[0].kind, InvalidationEventKind::kComment);
}

TEST(IxoInvalidationEventsTest, FieldsAndDispatchRules) {
  // Each text is paired with the number of events it must yield. A comment counts as an event as
  // soon as its line ends, without a blank line; the other kinds need one.
  struct Case {
    const char* text;
    size_t events;
  } cases[] = {
      {"data: {}\n\n", 0},                  // no event type
      {"event: ready\n\n", 0},              // no data
      {"event: other\ndata: {}\n\n", 0},
      {": comment\n", 1},
      {"event: ready\nid: 7\nretry: 100\ndata: {}\n\n", 1},
      {"event:ready\ndata:{}\n\n", 1},     // no space after the colon
      {"Event: ready\ndata: {}\n\n", 0},    // names compare exactly
      {"event: ready\ndata: {\"a\":\ndata: 1}\n\n", 1},  // joined with a line feed
  };
  for (const Case& c : cases) {
    Events events;
    ASSERT_TRUE(FeedAll(c.text, &events)) << c.text;
    EXPECT_EQ(events.size(), c.events) << c.text;
  }
  // With two spaces one stays in the value, so the type is not "ready".
  Events two_spaces;
  ASSERT_TRUE(FeedAll("event:  ready\ndata: {}\n\n", &two_spaces));
  EXPECT_TRUE(two_spaces.empty());
}

TEST(IxoInvalidationEventsTest, InvalidationsAreReadAndChecked) {
  Events events;
  ASSERT_TRUE(FeedAll(Invalidate(R"({"namespace":"chromium:ixo","source_client_id":"x",)"
                                 R"("data_types":[2000],"extra":{"a":[1,{"b":null}],"c":true}})"),
                      &events));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, InvalidationEventKind::kInvalidate);
  // The unknown member "extra", with nested values in it, is skipped without disturbing the
  // others.
  EXPECT_EQ(events[0].ns, "chromium:ixo");
  EXPECT_EQ(events[0].sourceClientId, "x");
  EXPECT_EQ(events[0].dataTypes, std::vector<int32_t>{2000});

  std::string many_types = "[";
  // Builds "[1,2,...,65]", a list that is refused for its length alone, since each number in it is
  // valid.
  for (int i = 1; i <= 65; ++i) many_types += std::to_string(i) + (i < 65 ? "," : "]");
  // Each text breaks one rule. 2000.0 and 2e3 are whole numbers but not written as plain integers,
  // and 2147483648 is one more than an int32_t can hold.
  const char* malformed[] = {
      R"({"namespace":"chromium:ixo","data_types":[]})",
      R"({"namespace":"chromium:ixo","data_types":[0]})",
      R"({"namespace":"chromium:ixo","data_types":[2000.0]})",
      R"({"namespace":"chromium:ixo","data_types":[2e3]})",
      R"({"namespace":"chromium:ixo","data_types":[2147483648]})",
      R"({"namespace":"chromium:a/b","data_types":[1]})",
      R"({"namespace":"chromium:a b","data_types":[1]})",
      R"({"namespace":"other:ixo","data_types":[1]})",
      R"({"namespace":"chromium:","data_types":[1]})",
      R"({"namespace":"chromium:ixo","data_types":[1]} trailing)",
      R"(not json)",
  };
  for (const char* json : malformed) {
    Events none;
    EXPECT_FALSE(FeedAll(Invalidate(json), &none)) << json;
  }
  Events e1, e2, e3;
  EXPECT_FALSE(FeedAll(Invalidate(R"({"namespace":"chromium:ixo","data_types":)" + many_types + "}"), &e1));
  EXPECT_FALSE(FeedAll(Invalidate(R"({"namespace":"chromium:)" + std::string(65, 'a') +
                                  R"(","data_types":[1]})"),
                       &e2));
  EXPECT_FALSE(FeedAll(Invalidate(R"({"namespace":"chromium:ixo","data_types":[1],)"
                                  R"("source_client_id":")" + std::string(257, 'c') + "\"}"),
                       &e3));
  Events ok_id;
  // 256 characters pass where 257 were refused above, which fixes the limit for the client id.
  EXPECT_TRUE(FeedAll(Invalidate(R"({"namespace":"chromium:ixo","data_types":[1],)"
                                 R"("source_client_id":")" + std::string(256, 'c') + "\"}"),
                      &ok_id));
}

TEST(IxoInvalidationEventsTest, LinesAndEventsAreBounded) {
  Events events;
  // "data: " takes 6 bytes, so the line is exactly 16384 bytes long without its line end. One byte
  // more is refused at once, without waiting for the blank line.
  EXPECT_TRUE(FeedAll("data: " + std::string(16384 - 6, 'x') + "\n\n", &events));
  EXPECT_FALSE(FeedAll("data: " + std::string(16385 - 6, 'x') + "\n", &events));
  // Field lines of one event add up; comments do not count.
  const std::string half = "data: " + std::string(8186, 'x') + "\n";  // 8192 bytes each
  // Two lines of 8192 bytes reach exactly 16384, so line ends are not counted, and neither is the
  // 9002-byte comment between them. The single "x" in the next check makes it 16385 and fails
  // although it is no known field.
  EXPECT_TRUE(FeedAll(half + ": " + std::string(9000, 'c') + "\n" + half + "\n", &events));
  EXPECT_FALSE(FeedAll(half + half + "x\n", &events));
}

TEST(IxoInvalidationEventsTest, FlatJsonNestingAndEscapes) {
  std::map<std::string, std::string> s;
  std::map<std::string, std::vector<int64_t>> a;
  // The member's own array is read as integers, so nesting starts inside it.
  EXPECT_TRUE(FlatJsonReader("{\"x\":{\"deep\":" + std::string(31, '[') + std::string(31, ']') +
                             "}}")
                  .ReadObject(&s, &a));
  // The inner object and 32 arrays make 33 levels, one more than the 32 accepted above.
  EXPECT_FALSE(FlatJsonReader("{\"x\":{\"deep\":" + std::string(32, '[') + std::string(32, ']') +
                              "}}")
                   .ReadObject(&s, &a));
  std::string out;
  EXPECT_TRUE(FlatJsonReader(R"("a\u00e9b\n\"")").ReadString(&out));
  EXPECT_EQ(out, "a?b\n\"");
  EXPECT_FALSE(FlatJsonReader(R"("bad\x")").ReadString(&out));
  EXPECT_FALSE(FlatJsonReader(R"("open)").ReadString(&out));
  EXPECT_TRUE(FlatJsonReader(R"({"n":-12,"t":true,"f":false,"z":null,"arr":[-1,2]})")
                  .ReadObject(&s, &a));
  EXPECT_EQ(a["arr"], (std::vector<int64_t>{-1, 2}));
  // This number is the largest int64_t and is still refused, while the 18-digit one in the next
  // check, just under a tenth of it, passes. Values near the top of the range cannot be relied on.
  EXPECT_FALSE(FlatJsonReader(R"({"n":9223372036854775807})").ReadObject(&s, &a));
  EXPECT_TRUE(FlatJsonReader(R"({"n":922337203685477579})").ReadObject(&s, &a));
}

TEST(IxoInvalidationEventsTest, NamespaceSuffix) {
  EXPECT_EQ(ChromiumNamespaceSuffix("chromium:bookmarks"), std::optional<std::string>("bookmarks"));
  // An empty suffix is still a value here, although an invalidation with the namespace "chromium:"
  // is refused. Callers have to tell an empty suffix from nullopt, which "chromium:ixo" gives as
  // well as foreign prefixes.
  EXPECT_EQ(ChromiumNamespaceSuffix("chromium:"), std::optional<std::string>(""));
  EXPECT_EQ(ChromiumNamespaceSuffix("chromium:ixo"), std::nullopt);
  EXPECT_EQ(ChromiumNamespaceSuffix("other:x"), std::nullopt);
  EXPECT_EQ(ChromiumNamespaceSuffix("chromium"), std::nullopt);
}

}  // namespace
}  // namespace ixo_client
