/*
 * Feeds the reader bridge messages as the companion extension would send them, calls its entry
 * points directly, and compares what reaches a recording host. The bridge remembers reader state
 * and pending opens by tab, and extraction requests by a number it gives out itself. A message
 * from the extension settles such an open or request, or the test clock runs past its limit. Each
 * test gets a new bridge and host, so request numbers start again at 1 and the recorded lists
 * start empty.
 */
#include "ixo_reader_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;

struct BridgeHost : IxoReaderBridge::Host {
  // The message is recorded before the outcome is returned, so an entry in the list means an
  // attempt, not a delivery. Setting deliver to false plays a transport that fails.
  bool SendToCompanion(const std::string& type, const std::string& json) override {
    sent.push_back(type + " " + json);
    return deliver;
  }
  void ReplyToCompanion(int64_t reply, const std::string& json) override {
    replies.push_back(std::to_string(reply) + " " + json);
  }
  ixo_framework::WindowId PresentedWindowOfTab(TabId) override { return window; }
  void RefreshShellOfTab(TabId tab) override { refreshed.push_back(tab); }
  void PanelReaderSurface(TabId tab) override { panelled.push_back(tab); }
  void CloseReaderSurfaces(TabId tab) override { closed.push_back(tab); }
  void SaveReaderStyle(const ReaderSettings& style) override { saved.push_back(style); }
  void ShowReaderToast(TabId, const char* key) override { toasts.push_back(key); }
  // Event name and properties are joined into one string, so a test can compare both at once.
  void Track(const char*, const char* event, base::DictValue props) override {
    std::string json;
    (void)WriteJson(props, &json);
    events.push_back(std::string(event) + " " + json);
  }
  void DeliverReaderResult(int request, const std::string& json) override {
    results.push_back(std::to_string(request) + " " + json);
  }
  bool deliver = true;
  ixo_framework::WindowId window = 0;
  std::vector<std::string> sent, replies, toasts, events, results;
  std::vector<TabId> refreshed, panelled, closed;
  std::vector<ReaderSettings> saved;
};

class ReaderBridgeTest : public ::testing::Test {
 protected:
  // The reply number is fixed at 5, which is why recorded replies begin with "5 ". Unless a test
  // names another sender, the message comes from the companion.
  bool Message(const char* type, const std::string& payload,
               std::string_view sender = kCompanionExtensionId) {
    return bridge_.HandleMessage(5, sender, type, payload);
  }
  uint64_t now_ = 100000;
  BridgeHost host_;
  // Declared after the clock and the host because it uses both, and so destroyed before them.
  IxoReaderBridge bridge_{host_, [this] { return now_; }};
};

TEST_F(ReaderBridgeTest, MessagesFromOtherSendersOrWithBadPayloadsChangeNothing) {
  struct Case {
    const char* type;
    std::string payload;
    std::string sender;
  } cases[] = {
      {"reader.state", R"({"tabId":4,"active":true})", "aaaabbbbccccddddeeeeffffgggghhhh"},
      {"reader.offerable", R"({"tabId":4,"offerable":true})", ""},
      {"reader.setStyle", R"({"fontSize":30})", "mhjfbmdgcfjbbpaeojofohoefgiehjai"},
      {"reader.state", "{not json", std::string(kCompanionExtensionId)},
  };
  // A true result means that the type belongs to the bridge, not that the message was accepted.
  // Refused messages still get an empty reply, while a type the bridge does not know returns false
  // and is left to others.
  for (const Case& c : cases) EXPECT_TRUE(Message(c.type, c.payload, c.sender));
  EXPECT_EQ(host_.replies.size(), std::size(cases));
  for (const auto& reply : host_.replies) EXPECT_EQ(reply, "5 {}");
  EXPECT_FALSE(bridge_.IsActive(4));
  EXPECT_FALSE(bridge_.IsOfferable(4, ""));
  EXPECT_TRUE(host_.saved.empty());
  EXPECT_TRUE(host_.panelled.empty());
  EXPECT_FALSE(Message("toggleChatSidebar", "{}"));
}

TEST_F(ReaderBridgeTest, OpenWaitsThirtySecondsBeforeAskingAgainAndReportsTheOutcome) {
  host_.window = 77;
  bridge_.OpenReaderView(4, "shortcut");
  // The second open falls within the waiting time and sends nothing. It does not replace the first
  // entry point either, as the event below still says "shortcut".
  bridge_.OpenReaderView(4, "view_menu");
  ASSERT_EQ(host_.sent, (std::vector<std::string>{"reader.open {\"tabId\":4,\"windowId\":77}"}));
  EXPECT_TRUE(bridge_.OpenPending(4));
  // Exactly at the limit the open no longer counts as pending, yet its entry point is kept, so a
  // state message arriving this late is still reported as an opened view.
  now_ += IxoReaderBridge::kOpenDebounceMs;
  EXPECT_FALSE(bridge_.OpenPending(4));
  Message("reader.state", R"({"tabId":4,"active":true})");
  EXPECT_TRUE(bridge_.IsActive(4));
  EXPECT_EQ(host_.panelled, (std::vector<TabId>{4}));
  EXPECT_EQ(host_.events, (std::vector<std::string>{R"(reader_view_opened {"entry_point":"shortcut"})"}));

  // A state message with an error settles the open as a failure: the user gets a toast, the event
  // carries the reason, and the surfaces of the tab are closed.
  bridge_.OpenReaderView(6, "address_bar");
  Message("reader.state", R"({"tabId":6,"active":false,"error":"below_coverage_floor"})");
  EXPECT_EQ(host_.toasts, (std::vector<std::string>{"browser.readerView.noArticleFound"}));
  EXPECT_EQ(host_.events.back(),
            R"(reader_view_open_failed {"entry_point":"address_bar","reason":"below_coverage_floor"})");
  EXPECT_EQ(host_.closed, (std::vector<TabId>{6}));

  // When the message cannot be sent, the failure is reported at once and nothing stays pending, so
  // a new try need not wait. A null entry point is recorded as "unknown".
  host_.deliver = false;
  bridge_.OpenReaderView(8, nullptr);
  EXPECT_FALSE(bridge_.OpenPending(8));
  EXPECT_EQ(host_.events.back(),
            R"(reader_view_open_failed {"entry_point":"unknown","reason":"transport_unavailable"})");
}

TEST_F(ReaderBridgeTest, ToggleClosesFromTheReaderPageOrTheActiveTab) {
  const std::string page = "chrome-extension://" + std::string(kCompanionExtensionId) + "/reader.html";
  // The toggle comes from tab 9, which shows the reader page itself. The close must name the tab
  // in the fragment, 4, because that is where the article came from.
  bridge_.ToggleReaderView(9, page + "#x=1&tab=4", "shortcut");
  EXPECT_EQ(host_.sent.back(), "reader.close {\"tabId\":4}");
  // The tab number is read from the fragment of the companion's exact reader page. A leading plus
  // sign is accepted, but trailing letters, a query in place of the fragment, a longer path or
  // another origin give no tab.
  struct Case {
    std::string url;
    std::optional<TabId> origin;
  } cases[] = {{page + "#tab=12", 12}, {page + "#tab=+3&x", 3}, {page + "#tab=1x", std::nullopt},
               {page + "?a#b", std::nullopt}, {page + "x#tab=2", std::nullopt},
               {"https://example.com/reader.html#tab=2", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ReaderOriginTabFromUrl(c.url), c.origin) << c.url;
}

TEST_F(ReaderBridgeTest, StyleQuestionsAreAnsweredAndChangesStoredAndBroadcast) {
  Message("reader.getStyle", "{}");
  // Skips the "5 " that the host puts before the JSON.
  auto style = ParseJsonDict(host_.replies.back().substr(2), 0, 10);
  ASSERT_TRUE(style.has_value());
  EXPECT_EQ(style->FindInt("fontSize"), 19);
  // Each field is checked by itself: a size of 80 is lowered to 39, the known theme is kept, and
  // the unknown width becomes "normal" without the rest being refused.
  Message("reader.setStyle", R"({"fontSize":80,"theme":"sepia","width":"huge"})");
  ASSERT_EQ(host_.saved.size(), 1u);
  EXPECT_EQ(host_.saved[0].font_size, 39);
  EXPECT_EQ(host_.saved[0].theme, "sepia");
  EXPECT_EQ(host_.saved[0].width, "normal");
  // A result of 0 from rfind starting at position 0 means that the text begins with this prefix.
  EXPECT_EQ(host_.sent.back().rfind("reader.styleChanged ", 0), 0u);
  EXPECT_TRUE(bridge_.companion_seen());
}

TEST_F(ReaderBridgeTest, ExtractionResultsReachTheirRequestAndUnansweredOnesExpire) {
  // The caller's number, 31, stays on this side while the extension sees "ixo-extract-1". The
  // answer is matched by that text and handed on under 31.
  ASSERT_TRUE(bridge_.RequestExtract(4, 31, true));
  EXPECT_EQ(host_.sent.back(),
            R"(reader.extract {"tabId":4,"requestId":"ixo-extract-1","settle":true})");
  Message("reader.extractResult",
          R"({"requestId":"ixo-extract-1","ok":true,"ruleHost":"e.x",)"
          R"("article":{"title":"T","sourceUrl":"https://e.x/","contentHtml":"<p>a</p>","codeBlocks":[1,2]}})");
  ASSERT_EQ(host_.results.size(), 1u);
  auto result = ParseJsonDict(host_.results[0].substr(3), 0, 10);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result->FindString("sourceURL"), "https://e.x/");
  // The result carries the number of code blocks rather than the list, and the HTML length in
  // bytes: 3 for the opening tag, 1 for the letter and 4 for the closing tag make 8.
  EXPECT_EQ(result->FindInt("codeBlockCount"), 2);
  EXPECT_EQ(result->FindInt("htmlLength"), 8);
  EXPECT_EQ(*result->FindString("rule"), "e.x");

  // A request the extension never answers is failed after the time-out and
  // its late answer finds nothing.
  ASSERT_TRUE(bridge_.RequestExtract(4, 32, true));
  // One tick before the limit the request is still waiting. On the limit it expires, here through
  // the incoming message itself: old requests are failed before the answer is looked up, so the
  // host hears of a time-out and not of a success.
  now_ += IxoReaderBridge::kExtractTimeoutMs - 1;
  bridge_.ExpireExtracts();
  EXPECT_EQ(bridge_.pending_extracts(), 1u);
  now_ += 1;
  Message("reader.extractResult", R"({"requestId":"ixo-extract-2","ok":true,"article":{}})");
  EXPECT_EQ(bridge_.pending_extracts(), 0u);
  ASSERT_EQ(host_.results.size(), 2u);
  EXPECT_EQ(host_.results[1], R"(32 {"ok":false,"error":"extract_timeout"})");

  // A request that could not be sent returns false and leaves no entry behind to expire later.
  host_.deliver = false;
  EXPECT_FALSE(bridge_.RequestExtract(4, 33, true));
  EXPECT_EQ(bridge_.pending_extracts(), 0u);
}

TEST_F(ReaderBridgeTest, AClosedTabIsForgotten) {
  Message("reader.offerable", R"({"tabId":4,"offerable":true,"url":"https://e.x/a"})");
  EXPECT_TRUE(bridge_.IsOfferable(4, "https://e.x/a"));
  // An offer holds for the address it was made for, so a tab that has moved on to another page no
  // longer has it.
  EXPECT_FALSE(bridge_.IsOfferable(4, "https://e.x/b"));
  Message("reader.state", R"({"tabId":4,"active":true})");
  ASSERT_TRUE(bridge_.RequestExtract(4, 41, true));
  ASSERT_TRUE(bridge_.RequestExtract(5, 51, true));
  // The three requests get the numbers 1, 2 and 3 in this order, for callers 41, 51 and 42, which
  // the answers below rely on.
  ASSERT_TRUE(bridge_.RequestExtract(4, 42, false));
  bridge_.ForgetTab(4);
  EXPECT_FALSE(bridge_.IsOfferable(4, "https://e.x/a"));
  EXPECT_FALSE(bridge_.IsActive(4));
  // Extraction requests wait for the extension's answer, the closed tab's
  // as well as the other tab's.
  EXPECT_TRUE(host_.results.empty());
  EXPECT_EQ(bridge_.pending_extracts(), 3u);
  // An answer that fails without giving a reason is passed on with "no_article_detected".
  Message("reader.extractResult", R"({"requestId":"ixo-extract-1","ok":false})");
  ASSERT_EQ(host_.results.size(), 1u);
  EXPECT_EQ(host_.results[0], R"(41 {"error":"no_article_detected","ok":false})");
  Message("reader.extractResult",
          R"({"requestId":"ixo-extract-2","ok":true,"article":{"title":"Five"}})");
  ASSERT_EQ(host_.results.size(), 2u);
  EXPECT_EQ(host_.results[1].rfind("51 ", 0), 0u);
}

}  // namespace
}  // namespace ixo_client
