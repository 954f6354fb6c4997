// The pinned tab and row verbs over the coordinator's own store and its real
// shell window: a profile's pins listed, added, edited and removed, rows
// reordered, each effect read back from the database file and the window's
// sidebar, and the same verbs made by a real agent through the relay.
#include <algorithm>

#include "common/ixo_state_waits.h"
#include "ixo_preferences.h"
#include "ixo_tab_rows.h"
#include "verbs_rows/ixo_verbs_rows_test_util.h"

namespace ixo_client {
namespace {

// "title@index" of every entry of the reply's list, in order.
std::string Pins(const base::DictValue& reply, const char* path = "pinnedTabs") {
  // The dotted path lets one helper read both shapes: "pinnedTabs" in a flat in-process reply and
  // "result.pinnedTabs" in an agent's.
  const base::ListValue* list = reply.FindListByDottedPath(path);
  if (!list) return "(no list)";
  std::string out;
  for (const base::Value& v : *list) {
    const base::DictValue& d = v.GetDict();
    const std::string* title = d.FindString("title");
    // Missing fields show as "?" and -9 instead of being skipped. Two pins give "P0@0/P1@1/",
    // while an empty list gives an empty string, which stays distinct from "(no list)".
    out += (title ? *title : "?") + "@" + std::to_string(d.FindInt("index").value_or(-9)) + "/";
  }
  return out;
}

TEST_F(VerbsRowsTest, PinnedTabVerbsChangeTheProfilesPinsAndTheSidebar) {
  // Boot() alone is used here, because Start() would also open a window and the no-window answers
  // could not be seen.
  ASSERT_NO_FATAL_FAILURE(Boot());
  // No window: a call without a profile has nothing to go by.
  base::DictValue lonely = Call("agentSpace.pinnedTabs.list", "{}");
  EXPECT_EQ(Str(lonely, "error"), "no_window") << Json(lonely);
  EXPECT_EQ(Str(Call("agentSpace.pinnedTabs.add", R"({"url":"https://x.test/"})"), "error"),
            "no_window");
  // A named profile no window shows still answers.
  EXPECT_EQ(Call("agentSpace.pinnedTabs.list", R"({"profileId":"Nobody"})").FindBool("ok"), true);
  ASSERT_NO_FATAL_FAILURE(OpenWindow());

  const base::DictValue p1 =
      Call("agentSpace.pinnedTabs.add", R"({"url":"https://p1.test/","title":"P1"})");
  ASSERT_EQ(p1.FindBool("ok"), true) << Json(p1);
  // The call named no profile, so it was taken from the window opened just before.
  EXPECT_EQ(Str(p1, "profileId"), "Default");
  const std::string one = Str(p1, "guid");
  const std::string two =
      Str(Call("agentSpace.pinnedTabs.add", R"({"url":"https://p2.test/","title":"P2"})"), "guid");
  // P1 and P2 were appended in turn; index 0 now puts P0 before them, which moves P1 to 1 and P2
  // to 2.
  const std::string zero = Str(
      Call("agentSpace.pinnedTabs.add", R"({"url":"https://p0.test/","title":"P0","index":0})"),
      "guid");
  // Row() opens its own read-only connection, so it sees only what the store had committed by the
  // time the verb returned.
  const DbRow stored = Row(one);
  EXPECT_TRUE(stored.found);
  EXPECT_EQ(stored.type, kItemPinnedTab);
  EXPECT_EQ(stored.url, "https://p1.test/");
  EXPECT_EQ(stored.profile, "Default");
  const base::DictValue listed = Call("agentSpace.pinnedTabs.list", "{}");
  EXPECT_EQ(Pins(listed), "P0@0/P1@1/P2@2/") << "index 0 did not place the pin first";
  EXPECT_EQ(Pins(Call("agentSpace.pinnedTabs.list", R"({"profileId":"Default"})")),
            "P0@0/P1@1/P2@2/");
  EXPECT_EQ(Str((*listed.FindList("pinnedTabs"))[1].GetDict(), "profileId"), "Default");
  // Entry 1 is P1 after the insertion at the front, and its guid is the one the add call answered
  // with.
  EXPECT_EQ(Str((*listed.FindList("pinnedTabs"))[1].GetDict(), "guid"), one);

  // Two bookmarks are added so that later steps can show how the reorder and remove verbs treat a
  // guid that is not a pin's.
  const std::string mark = Str(
      Call("agentSpace.bookmarks.add", R"({"url":"https://mark.test/","title":"M"})"), "guid");
  const std::string mark2 = Str(
      Call("agentSpace.bookmarks.add", R"({"url":"https://mark2.test/","title":"M2"})"), "guid");
  ASSERT_TRUE(Row(mark).found);

  // The payloads are strings because many are built from guids known only at run time. A null
  // `message` means that the wording is not checked. The last two entries must succeed yet change
  // nothing, so the pins can be compared with the starting list after the loop.
  const struct {
    const char* verb;
    std::string payload;
    const char* error;  // nullptr: success
    const char* message;
  } cases[] = {
      {"agentSpace.pinnedTabs.add", "{}", "invalid_payload", "missing required field `url`"},
      {"agentSpace.pinnedTabs.add", R"({"url":""})", "invalid_payload",
       "field `url` must not be empty"},
      {"agentSpace.pinnedTabs.add", R"({"url":"https://x.test/","index":"top"})",
       "invalid_payload", "field `index` must be an integer"},
      {"agentSpace.pinnedTabs.list", R"({"profileId":3})", "invalid_payload",
       "field `profileId` must be a string"},
      {"agentSpace.pinnedTabs.update", R"({"title":"x"})", "invalid_payload",
       "missing required field `guid`"},
      {"agentSpace.pinnedTabs.update", R"({"guid":"no-such-pin","title":"x"})", "unknown_pin",
       nullptr},
      {"agentSpace.pinnedTabs.update", R"({"guid":")" + one + R"(","url":""})",
       "invalid_payload", nullptr},
      {"agentSpace.pinnedTabs.update", R"({"guid":")" + one + R"(","title":5})",
       "invalid_payload", "field `title` must be a string"},
      {"agentSpace.pinnedTabs.remove", R"({"guid":"no-such-pin"})", "unknown_pin", nullptr},
      {"agentSpace.pinnedTabs.remove", "{}", "invalid_payload",
       "missing required field `guid`"},
      {"agentSpace.rows.reorder", R"({"guid":")" + two + R"(","index":-1})", "invalid_payload",
       nullptr},
      {"agentSpace.rows.reorder", R"({"guid":")" + two + R"("})", "invalid_payload", nullptr},
      {"agentSpace.rows.reorder", R"({"index":0})", "invalid_payload", nullptr},
      {"agentSpace.rows.reorder", R"({"guid":"no-such-row","index":0})", "invalid_payload",
       nullptr},
      {"agentSpace.rows.reorder", R"({"guid":")" + two + R"(","index":"0"})", "invalid_payload",
       "field `index` must be an integer"},
      // Edits that succeed: nothing to change, a row already first.
      {"agentSpace.pinnedTabs.update", R"({"guid":")" + one + R"("})", nullptr, nullptr},
      {"agentSpace.rows.reorder", R"({"guid":")" + zero + R"(","index":0})", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.verb) + " " + c.payload);
    const base::DictValue reply = Call(c.verb, c.payload);
    // FindBool gives an optional, so a reply without `ok` fails this for success and refusal
    // entries alike.
    EXPECT_EQ(reply.FindBool("ok"), c.error == nullptr) << Json(reply);
    if (c.error) {
      EXPECT_EQ(Str(reply, "error"), c.error) << Json(reply);
    }
    if (c.message) {
      EXPECT_EQ(Str(reply, "message"), c.message);
    }
  }
  // Checked once after the whole table; the address read from the database below also covers the
  // refused update with an empty `url`.
  EXPECT_EQ(Pins(Call("agentSpace.pinnedTabs.list", "{}")), "P0@0/P1@1/P2@2/")
      << "a refused call changed the pins";
  EXPECT_EQ(Row(one).url, "https://p1.test/");

  // Edits, reorders and removals, as the database holds them afterwards.
  EXPECT_EQ(Call("agentSpace.pinnedTabs.update",
                 R"({"guid":")" + one + R"(","title":"P1b","url":"https://p1b.test/"})")
                .FindBool("ok"),
            true);
  // One update changed both fields, and each is read back from the file rather than from the
  // verb's answer.
  EXPECT_EQ(Row(one).title, "P1b");
  EXPECT_EQ(Row(one).url, "https://p1b.test/");
  EXPECT_EQ(Call("agentSpace.rows.reorder", R"({"guid":")" + two + R"(","index":0})")
                .FindBool("ok"),
            true);
  // From P0, P1b, P2, moving P2 to index 0 pushes the other two down by one.
  EXPECT_EQ(Pins(Call("agentSpace.pinnedTabs.list", "{}")), "P2@0/P0@1/P1b@2/");
  EXPECT_EQ(Call("agentSpace.rows.reorder", R"({"guid":")" + mark2 + R"(","index":0})")
                .FindBool("ok"),
            true);
  // The index counts within the row's own siblings, so both this bookmark and the pin P2 can stand
  // at 0.
  EXPECT_EQ(Row(mark2).index, 0) << "a bookmark moves among its siblings";
  EXPECT_EQ(Row(mark).index, 1);
  EXPECT_EQ(Call("agentSpace.pinnedTabs.remove", R"({"guid":")" + mark + R"("})").FindBool("ok"),
            true);
  EXPECT_FALSE(Row(mark).found) << "a bookmark's guid is a row like any other";
  EXPECT_EQ(Call("agentSpace.pinnedTabs.remove", R"({"guid":")" + zero + R"("})").FindBool("ok"),
            true);
  EXPECT_FALSE(Row(zero).found);
  // Removing P0 from the middle closes the gap: P1b goes from index 2 to 1.
  EXPECT_EQ(Pins(Call("agentSpace.pinnedTabs.list", "{}")), "P2@0/P1b@1/");

  // The sidebar shows the pins the store holds, in its order.
  shell_->InvalidateModel();
  // Invalidating the model does not promise that the rows are rebuilt on return, so posted
  // messages are worked off before the sidebar is read.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const std::vector<std::string> shown = SidebarGuids();
  // Gives the guid's position in the sidebar, or the number of rows when it is absent.
  const auto at = [&](const std::string& guid) {
    return std::find(shown.begin(), shown.end(), guid) - shown.begin();
  };
  // Both pins must be found before their order is compared. A missing P1b would have the position
  // `shown.size()`, and the order check would then pass by mistake.
  ASSERT_LT(at(two), static_cast<long>(shown.size())) << "the pin is not in the sidebar";
  ASSERT_LT(at(one), static_cast<long>(shown.size()));
  EXPECT_LT(at(two), at(one)) << "the sidebar kept the old order";
  EXPECT_EQ(at(zero), static_cast<long>(shown.size())) << "a removed pin is still shown";
  Screenshot(L"verbs-pinned-tabs-sidebar.png");
}

// A real agent: refused while the user-space setting is off, then its pins
// and reorders land in the user's store.
TEST_F(VerbsRowsTest, AnAgentsPinnedTabCallsNeedTheUserSpaceSetting) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Agent access and user-space operations are separate settings. Only the first is turned on
  // here, so the agent gets through but its calls on pins are refused.
  coordinator().preferences().SetCdpAgentAccessEnabled(true);
  // Made in-process, which the agent settings do not hinder, so that the agent has an existing
  // guid to work on.
  const std::string first =
      Str(Call("agentSpace.pinnedTabs.add", R"({"url":"https://first.test/","title":"F"})"),
          "guid");
  base::DictValue off = AgentCalls(
      R"([{"type":"agentSpace.pinnedTabs.list"},)"
      R"({"type":"agentSpace.rows.reorder","payload":{"guid":")" + first + R"(","index":0}}])");
  const base::ListValue* off_replies = off.FindList("replies");
  ASSERT_TRUE(off_replies && off_replies->size() == 2) << Json(off);
  for (const base::Value& r : *off_replies) {
    // The plain list is refused as well as the reorder: reading the user's pins needs the setting
    // too.
    EXPECT_EQ(Str(r.GetDict(), "error.code"), "user_space_operations_disabled") << Json(off);
  }

  coordinator().preferences().SetAgentUserSpaceOperationsEnabled(true);
  // The calls take effect in the order given. Adding A at index 0 gives A, F, which the list then
  // reports; F is renamed to F2 and moved to the front, giving F2, A; the last removal finds
  // nothing.
  base::DictValue on = AgentCalls(
      R"([{"type":"agentSpace.pinnedTabs.add","payload":{"url":"https://agent.test/","title":"A","index":0}},)"
      R"({"type":"agentSpace.pinnedTabs.list"},)"
      R"({"type":"agentSpace.pinnedTabs.update","payload":{"guid":")" + first +
      R"(","title":"F2"}},)"
      R"({"type":"agentSpace.rows.reorder","payload":{"guid":")" + first + R"(","index":0}},)"
      R"({"type":"agentSpace.pinnedTabs.remove","payload":{"guid":"no-such-pin"}}])");
  SCOPED_TRACE(Json(on));
  const base::ListValue* replies = on.FindList("replies");
  ASSERT_TRUE(replies && replies->size() == 5);
  // Returns a reference into `on`, which stays alive to the end of the test.
  const auto reply = [&](size_t i) -> const base::DictValue& { return (*replies)[i].GetDict(); };
  EXPECT_EQ(reply(0).FindBool("ok"), true);
  const std::string added = Str(reply(0), "result.guid");
  EXPECT_EQ(Row(added).url, "https://agent.test/");
  EXPECT_EQ(Row(added).profile, "Default");
  // The list ran before the rename and the reorder, so it still shows the old title and order.
  EXPECT_EQ(Pins(reply(1), "result.pinnedTabs"), "A@0/F@1/");
  EXPECT_EQ(reply(2).FindBool("ok"), true);
  EXPECT_EQ(Row(first).title, "F2");
  EXPECT_EQ(reply(3).FindBool("ok"), true);
  // Asked in-process, this shows that the agent's changes reached the same store the user's own
  // verbs read.
  EXPECT_EQ(Pins(Call("agentSpace.pinnedTabs.list", "{}")), "F2@0/A@1/");
  // In-process, `unknown_pin` is the error itself; through the relay it becomes the reason inside
  // the details of a general `invalid_payload`.
  EXPECT_EQ(Str(reply(4), "error.code"), "invalid_payload");
  EXPECT_EQ(Str(reply(4), "error.details.reason"), "unknown_pin");
}

}  // namespace
}  // namespace ixo_client
