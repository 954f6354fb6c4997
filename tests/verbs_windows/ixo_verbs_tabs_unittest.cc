// The tab verbs through the coordinator's own control dispatcher over the
// stand-in engine: tabs named by strip index are opened, activated, moved,
// split, grouped, stored and closed in the engine's window and its real shell
// window, and every refused call leaves them alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_state_waits.h"
#include "ixo_local_store.h"
#include "ixo_split_member_id.h"
#include "ixo_tab_rows.h"
#include "ixo_verbs_windows_fixture.h"
#include "net/server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

class VerbsTabsTest : public VerbsWindowsTest {
 protected:
  // The engine window's tabs by URL, in strip order.
  std::vector<std::string> Urls() {
    std::vector<std::string> urls;
    for (const auto& tab : Model()->tabs) urls.push_back(tab.url);
    return urls;
  }
  std::string Payload(const std::string& members) {
    return R"({"windowId":)" + Id() + (members.empty() ? "" : "," + members) + "}";
  }
  VerbReply Tabs(const char* verb, const std::string& members) {
    Sync();
    return Call(std::string("agentSpace.tabs.") + verb, Payload(members));
  }
  std::string SplitText() {
    std::string text;
    for (const auto& split : Model()->splits) {
      text += "[";
      for (ixo_framework::TabId pane : split.panes) text += std::to_string(pane) + " ";
      text += "]";
    }
    return text;
  }
};

TEST_F(VerbsTabsTest, TabsAreOpenedListedActivatedMovedAndClosedByTheirIndex) {
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  ASSERT_TRUE(server.ok());
  const std::string a = server.HttpUrl("/a.html");
  const std::string b = server.HttpUrl("/b.html");
  const std::string c = server.HttpUrl("/c.html");
  OpenShell(a);

  const VerbReply opened_b = Tabs("new", R"("url":")" + b + "\"");
  ASSERT_TRUE(opened_b.ok) << opened_b.text;
  const VerbReply opened_c = Tabs("new", R"("url":")" + c + "\"");
  ASSERT_TRUE(opened_c.ok) << opened_c.text;
  ASSERT_EQ(Urls(), (std::vector<std::string>{a, b, c}));
  const int tab_c = opened_c.data.FindInt("tabId").value_or(0);
  EXPECT_EQ(tab_c, Model()->tabs[2].id);
  EXPECT_EQ(opened_c.data.FindInt("index"), 2);

  // The list is the engine's own, passed on.
  const VerbReply listed = Tabs("list", "");
  ASSERT_TRUE(listed.ok) << listed.text;
  base::DictValue engine_list;
  engine_list.Set("tabs", *ParseJson(engine().ListTabsJson(window_), 0, kJsonDepthLimit));
  engine_list.Set("ok", true);
  EXPECT_EQ(listed.text, JsonText(engine_list));
  EXPECT_NE(listed.text.find(c), std::string::npos);
  // No window named: the resolution's error by name.
  EXPECT_EQ(Call("agentSpace.tabs.list").text, R"({"error":"invalid_payload","ok":false})");

  ASSERT_TRUE(Tabs("activate", R"("index":2)").ok);
  EXPECT_EQ(Model()->tabs[Model()->active].url, c);
  ASSERT_TRUE(Tabs("activate", R"("index":0)").ok);
  EXPECT_EQ(Model()->tabs[Model()->active].url, a);

  // Toward the end and back toward the start: the tab ends at `to`.
  ASSERT_TRUE(Tabs("move", R"("from":0,"to":2)").ok);
  EXPECT_EQ(Urls(), (std::vector<std::string>{b, c, a}));
  ASSERT_TRUE(Tabs("move", R"("from":2,"to":1)").ok);
  EXPECT_EQ(Urls(), (std::vector<std::string>{b, a, c}));
  ASSERT_TRUE(Tabs("move", R"("from":1,"to":1)").ok);
  EXPECT_EQ(Urls(), (std::vector<std::string>{b, a, c}));
  Screenshot(L"verbs-tabs-moved.png");

  // Every refused call leaves the tabs as they are.
  const struct {
    const char* verb;
    std::string payload;  // the whole payload
    const char* error;
    const char* message;
  } refused[] = {
      {"activate", R"({"index":0})", "invalid_payload", ""},
      {"activate", Payload(R"("index":3)"), "invalid_payload", ""},
      {"activate", Payload(R"("index":-1)"), "invalid_payload", ""},
      {"activate", Payload(R"("index":"0")"), "invalid_payload", "field `index` must be an integer"},
      {"close", Payload(""), "invalid_payload", ""},
      {"close", R"({"windowId":4242,"index":0})", "window_not_open", ""},
      {"move", Payload(R"("from":0)"), "invalid_payload", ""},
      {"move", Payload(R"("from":0,"to":7)"), "invalid_payload", ""},
      {"move", Payload(R"("from":0,"to":true)"), "invalid_payload", "field `to` must be an integer"},
      {"new", R"({"url":"https://x.test/"})", "invalid_payload", ""},
      {"new", Payload(R"("url":["x"])"), "invalid_payload", "field `url` must be a string"},
      {"group", Payload(R"("index":9)"), "invalid_payload", ""},
      {"ungroup", R"({"index":0})", "invalid_payload", ""},
      {"unsplit", Payload(R"("index":5)"), "invalid_payload", ""},
      {"storeSplit", Payload(R"("indexA":0,"indexB":8)"), "invalid_payload", ""},
      {"storeSplit", R"({"indexA":0,"indexB":1})", "invalid_payload", ""},
      {"list", R"({"windowId":4242})", "window_not_open", ""},
      {"list", R"({"taskId":"no-task"})", "unknown_task", ""},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(std::string(r.verb) + " " + r.payload);
    Sync();
    const VerbReply reply = Call(std::string("agentSpace.tabs.") + r.verb, r.payload);
    EXPECT_FALSE(reply.ok) << reply.text;
    EXPECT_EQ(reply.error, r.error);
    EXPECT_EQ(reply.message, r.message);
    EXPECT_EQ(Urls(), (std::vector<std::string>{b, a, c}));
    EXPECT_EQ(Model()->tabs[Model()->active].url, a);
  }

  // An engine that opens no tab: the verb fails with what it has.
  engine().RefuseOperationForTesting("OpenTab", 1);
  const VerbReply refused_tab = Tabs("new", R"("url":"")");
  EXPECT_EQ(refused_tab.text, R"({"error":"invalid_payload","index":-1,"ok":false,"tabId":0})");
  EXPECT_EQ(Urls(), (std::vector<std::string>{b, a, c}));

  ASSERT_TRUE(Tabs("close", R"("index":0)").ok);
  EXPECT_EQ(Urls(), (std::vector<std::string>{a, c}));
  // The strip's rows follow the engine.
  Sync();
  const VerbReply layout = Call("agentSpace.window.layout", Payload(""));
  const base::ListValue* rows = layout.data.FindList("rows");
  ASSERT_NE(rows, nullptr);
  base::DictValue holder;
  holder.Set("rows", rows->Clone());
  EXPECT_EQ(JsonText(holder).find("/b.html"), std::string::npos) << JsonText(holder);
}

// An agent reads the window straight after changing it: the sidebar's rows it
// is answered are those of the change, not the ones the window still waits to
// refresh.
TEST_F(VerbsTabsTest, LayoutRightAfterAChangeAnswersTheChangedRows) {
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  ASSERT_TRUE(server.ok());
  OpenShell(server.HttpUrl("/a.html"));
  const auto rowsHold = [](const VerbReply& layout, int tab) {
    const base::ListValue* rows = layout.data.FindList("rows");
    if (!rows) return false;
    base::DictValue holder;
    holder.Set("rows", rows->Clone());
    return JsonText(holder).find(R"("tabId":)" + std::to_string(tab) + ",") != std::string::npos;
  };
  const VerbReply opened = Tabs("new", R"("url":")" + server.HttpUrl("/b.html") + "\"");
  ASSERT_TRUE(opened.ok) << opened.text;
  const int tab = opened.data.FindInt("tabId").value_or(0);
  ASSERT_GT(tab, 0);
  // No message is handled between the two calls.
  const VerbReply layout = Call("agentSpace.window.layout", Payload(""));
  ASSERT_TRUE(layout.ok) << layout.text;
  EXPECT_TRUE(rowsHold(layout, tab)) << layout.text;
}

TEST_F(VerbsTabsTest, TabsAreSplitStoredGroupedAndUnsplitInTheShellWindow) {
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  ASSERT_TRUE(server.ok());
  const std::string a = server.HttpUrl("/a.html");
  const std::string b = server.HttpUrl("/b.html");
  const std::string c = server.HttpUrl("/c.html");
  OpenShell(a);
  ASSERT_TRUE(Tabs("new", R"("url":")" + b + "\"").ok);
  ASSERT_TRUE(Tabs("new", R"("url":")" + c + "\"").ok);
  ASSERT_TRUE(Tabs("activate", R"("index":0)").ok);
  const ixo_framework::TabId tab_a = Model()->tabs[0].id;
  const ixo_framework::TabId tab_b = Model()->tabs[1].id;

  // The active tab cannot split with itself; nothing reaches the engine.
  const VerbReply self = Tabs("split", R"("index":0)");
  EXPECT_FALSE(self.ok);
  EXPECT_EQ(self.error, "invalid_payload");
  EXPECT_EQ(SplitText(), "");

  const VerbReply split = Tabs("split", R"("index":1)");
  ASSERT_TRUE(split.ok) << split.text;
  EXPECT_EQ(SplitText(), std::string("[") + std::to_string(tab_a) + " " + std::to_string(tab_b) + " ]");
  Sync();
  Screenshot(L"verbs-tabs-split.png");
  // A split member does not move alone.
  const VerbReply moved = Tabs("move", R"("from":1,"to":2)");
  EXPECT_FALSE(moved.ok);
  EXPECT_EQ(moved.error, "invalid_payload");
  EXPECT_EQ(Model()->tabs[1].id, tab_b);

  // The live split is stored as a pinned pair of the window's Space.
  std::string profile, space;
  ASSERT_TRUE(co().windows().SpaceAndProfileOfWindow(shell_->shell_id(), &profile, &space));
  ASSERT_TRUE(Tabs("storeSplit", R"("indexA":0,"indexB":1)").ok);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  bool stored = false;
  for (const LocalStoreTabRow& row :
       ListPinnedRows(co().local_store(), profile, space, RowFaviconForm::kNone)) {
    stored = stored || (row.url == a && row.secondaryUrl == b);
  }
  EXPECT_TRUE(stored) << "no pinned pair of " << a << " and " << b;

  ASSERT_TRUE(Tabs("unsplit", R"("index":0)").ok);
  EXPECT_EQ(SplitText(), "");

  ASSERT_TRUE(Tabs("group", R"("index":2)").ok);
  const std::string token = Model()->tabs[2].group_token;
  EXPECT_FALSE(token.empty()) << "the tab joined no group";
  EXPECT_TRUE(Model()->tabs[0].group_token.empty());
  ASSERT_TRUE(Tabs("ungroup", R"("index":2)").ok);
  EXPECT_TRUE(Model()->tabs[2].group_token.empty());
}

// Named twice, one tab is stored as a split row of its page in both panes;
// a pinned row binds the tab (the second pane's binding is the last one set),
// a bookmark asked for no binding leaves it unbound.
TEST_F(VerbsTabsTest, OneTabNamedTwiceIsStoredAsASplitRowOfItsPage) {
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  ASSERT_TRUE(server.ok());
  const std::string a = server.HttpUrl("/a.html");
  OpenShell(a);
  std::string profile, space;
  ASSERT_TRUE(co().windows().SpaceAndProfileOfWindow(shell_->shell_id(), &profile, &space));
  const ixo_framework::TabId tab = Model()->tabs[0].id;

  struct Case {
    bool as_bookmark;
    bool bound;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.as_bookmark ? "bookmark" : "pinned");
    ASSERT_TRUE(Tabs("storeSplit", std::string(R"("indexA":0,"indexB":0,"asBookmark":)") +
                                       (c.as_bookmark ? "true" : "false"))
                    .ok);
    const std::vector<LocalStoreTabRow> rows =
        c.as_bookmark
            ? ListSpaceBookmarkRows(co().local_store(), profile, space, RowFaviconForm::kNone)
            : ListPinnedRows(co().local_store(), profile, space, RowFaviconForm::kNone);
    std::string row_id;
    for (const LocalStoreTabRow& row : rows) {
      if (row.url != a) continue;
      row_id = row.id;
      EXPECT_EQ(row.secondaryUrl, a) << "the row is no split of its page";
    }
    ASSERT_FALSE(row_id.empty()) << "no row of " << a;
    const ixo_engine::IxoStandInFramework::TabModel* live = nullptr;
    for (const auto& t : Model()->tabs) {
      if (t.id == tab) live = &t;
    }
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->tag, c.bound ? SplitMemberIdAt(row_id, 1) : std::string());
  }
}

}  // namespace
}  // namespace ixo_client
