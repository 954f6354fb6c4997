// A real agent naming its own task reaches the rows and windows of that task
// only: never the user's bookmarks through a Space named beside the task, the
// user's pins through a scope shared with the user's windows, nor the
// feedback form over the user's window. The user's rows and another owner's
// task are there all along.
#include <string>
#include <vector>

#include "ixo_preferences.h"
#include "ixo_text_conversion.h"
#include "verbs_rows/ixo_verbs_rows_test_util.h"

namespace ixo_client {
namespace {

class VerbsTaskRowsTest : public VerbsRowsTest {
 protected:
  // The codes of the replies (the reason of one that has it), "ok" for a
  // success, in the calls' order.
  static std::vector<std::string> Codes(const base::DictValue& out) {
    std::vector<std::string> codes;
    const base::ListValue* replies = out.FindList("replies");
    if (!replies) return codes;
    for (const base::Value& reply : *replies) {
      const base::DictValue* dict = reply.GetIfDict();
      if (dict && dict->FindBool("ok") == true) {
        codes.push_back("ok");
      } else if (dict && dict->FindStringByDottedPath("error.details.reason")) {
        codes.push_back(Str(*dict, "error.details.reason"));
      } else {
        codes.push_back(dict ? Str(*dict, "error.code") : "(no reply)");
      }
    }
    return codes;
  }
  const base::DictValue& Reply(const base::DictValue& out, size_t i) {
    static const base::DictValue kNone;
    const base::ListValue* replies = out.FindList("replies");
    return replies && i < replies->size() && (*replies)[i].GetIfDict() ? (*replies)[i].GetDict()
                                                                       : kNone;
  }
  // The titles of a list reply's entries, "/" after each.
  static std::string Titles(const base::DictValue& reply, const char* list) {
    std::string titles;
    if (const base::ListValue* entries = reply.FindList(list)) {
      for (const base::Value& entry : *entries) titles += Str(entry.GetDict(), "title") + "/";
    }
    return titles;
  }
  // The pins the user's window lists.
  std::string UserPins() {
    return Titles(
        Call("agentSpace.pinned.list", R"({"windowId":)" + std::to_string(ShellId()) + "}"),
        "pinned");
  }
  // The top rows of the user's Space.
  std::string UserBookmarks() {
    return Titles(Call("agentSpace.bookmarks.list", R"({"spaceId":")" + space_ + R"("})"),
                  "bookmarks");
  }
};

TEST_F(VerbsTaskRowsTest, AnAgentsOwnTaskReachesNoneOfTheUsersRowsNorTheUsersWindow) {
  ASSERT_NO_FATAL_FAILURE(Start());
  coordinator().preferences().SetCdpAgentAccessEnabled(true);
  ASSERT_NE(ixo_test::StartClientTask(coordinator(), "other-task", "other"), nullptr);
  // The user's own rows: a bookmark and a pin shared across the profile.
  ASSERT_EQ(Str(Call("agentSpace.pinned.scope.set", R"({"scope":"profile"})"), "scope"), "profile");
  const std::string user_mark = Str(
      Call("agentSpace.bookmarks.add", R"({"url":"https://user-secret.test/","title":"User Secret"})"),
      "guid");
  ASSERT_TRUE(Row(user_mark).found);
  const std::string user_pin =
      Str(Call("agentSpace.pinned.add", R"({"windowId":)" + std::to_string(ShellId()) +
                                            R"(,"url":"https://user-pin.test/","title":"User Pin"})"),
          "guid");
  ASSERT_TRUE(Row(user_pin).found);
  ASSERT_EQ(UserPins(), "User Pin/");
  const std::string user_bookmarks = UserBookmarks();
  ASSERT_NE(user_bookmarks.find("User Secret/"), std::string::npos) << user_bookmarks;
  ASSERT_EQ(coordinator().services().feedback_window().Handle(), nullptr);
  // Another agent's row, in its own task's Space.
  const base::DictValue other = AgentCalls(
      R"([{"type":"agentSpace.create","payload":{"taskId":"b-task","profileId":"Default"}},)"
      R"({"type":"agentSpace.bookmarks.add","payload":{"taskId":"b-task",)"
      R"("url":"https://other-agent.test/","title":"Other Agent Mark"}}])");
  ASSERT_EQ(Codes(other), (std::vector<std::string>{"ok", "ok"})) << Json(other);

  const std::string user_space = R"("spaceId":")" + space_ + R"(")";
  const std::string user_window = R"("windowId":)" + std::to_string(ShellId());
  const struct {
    std::string type;
    std::string payload;
    const char* code;
  } kCases[] = {
      {"agentSpace.create", R"({"taskId":"own","profileId":"Default"})", "ok"},
      {"agentSpace.bookmarks.list", R"({"taskId":"own",)" + user_space + "}", "scope_not_allowed"},
      {"agentSpace.bookmarks.list", R"({"taskId":"own"})", "ok"},
      {"agentSpace.bookmarks.add",
       R"({"taskId":"own",)" + user_space + R"(,"url":"https://agent-into-user.test/"})",
       "scope_not_allowed"},
      {"agentSpace.bookmarks.add", R"({"taskId":"own","url":"https://agent-own.test/"})", "ok"},
      {"agentSpace.bookmarks.list", R"({"taskId":"other-task"})", "not_owner"},
      {"agentSpace.spaces.listTabs", R"({"taskId":"own",)" + user_space + "}", "scope_not_allowed"},
      {"agentSpace.spaces.openTab",
       R"({"taskId":"own",)" + user_space + R"(,"url":"https://agent-tab-in-user-space.test/"})",
       "scope_not_allowed"},
      {"agentSpace.pinned.list", R"({"taskId":"own"})", "user_space_operations_disabled"},
      {"agentSpace.pinned.add", R"({"taskId":"own","url":"https://agent-pin.test/","title":"Agent Pin"})",
       "user_space_operations_disabled"},
      {"agentSpace.feedback.open", R"({"taskId":"own",)" + user_window + "}", "capability_required"},
      {"agentSpace.feedback.open", R"({"taskId":"own"})", "capability_required"},
      {"agentSpace.bookmarks.add",
       R"({"taskId":"ended",)" + user_window + R"(,"url":"https://agent-into-user-window.test/"})",
       "unknown_task"},
  };
  std::string calls = "[";
  std::vector<std::string> expected;
  for (const auto& c : kCases) {
    if (calls.size() > 1) calls += ",";
    calls += R"({"type":")" + c.type + R"(","payload":)" + c.payload + "}";
    expected.push_back(c.code);
  }
  const base::DictValue out = AgentCalls(calls + "]");
  SCOPED_TRACE(Json(out));
  EXPECT_EQ(Codes(out), expected);

  // The task's list is its own Space's: the agent's bookmark, not the user's.
  const std::string own_space = Str(Reply(out, 2), "result.spaceId");
  EXPECT_NE(own_space, space_);
  EXPECT_EQ(Json(out).find("User Secret"), std::string::npos) << "the agent read the user's rows";
  EXPECT_EQ(Json(out).find("User Pin"), std::string::npos) << "the agent read the user's pins";
  EXPECT_EQ(Json(out).find("page.test"), std::string::npos) << "the agent read the user's tabs";
  EXPECT_EQ(Json(out).find("Other Agent Mark"), std::string::npos)
      << "the task's list showed another agent's row";
  const DbRow own_mark = Row(Str(Reply(out, 4), "result.guid"));
  EXPECT_TRUE(own_mark.found);
  EXPECT_EQ(own_mark.space, own_space);
  // The user's Space, pins and window are as the user left them.
  EXPECT_EQ(UserBookmarks(), user_bookmarks);
  EXPECT_EQ(UserPins(), "User Pin/");
  const base::DictValue user_tabs =
      Call("agentSpace.spaces.listTabs", R"({"spaceId":")" + space_ + R"("})");
  ASSERT_NE(Json(user_tabs).find("page.test"), std::string::npos) << Json(user_tabs);
  EXPECT_EQ(Json(user_tabs).find("agent-tab-in-user-space"), std::string::npos)
      << "a tab opened in the user's Space";
  EXPECT_EQ(coordinator().services().feedback_window().Handle(), nullptr)
      << "the form opened without developer mode";

  // Pins scoped per Space are the task's own: its pin stays out of the user's
  // window, and the user's pin does not open in the task's.
  ASSERT_EQ(Str(Call("agentSpace.pinned.scope.set", R"({"scope":"space"})"), "scope"), "space");
  const std::string user_pins_per_space = UserPins();
  const base::DictValue own = AgentCalls(
      R"([{"type":"agentSpace.pinned.add","payload":{"taskId":"own","url":"https://agent-pin.test/","title":"Agent Pin"}},)"
      R"({"type":"agentSpace.pinned.add","payload":{"taskId":"ended",)" + user_window +
      R"(,"url":"https://agent-pin-into-user.test/","title":"Agent Pin In User Window"}},)"
      R"({"type":"agentSpace.pinned.open","payload":{"taskId":"own","guid":")" + user_pin +
      R"("}}])");
  SCOPED_TRACE(Json(own));
  ASSERT_EQ(Codes(own), (std::vector<std::string>{"ok", "unknown_task", "unknown_pin"}));
  EXPECT_EQ(Row(Str(Reply(own, 0), "result.guid")).space, own_space);
  EXPECT_EQ(UserPins(), user_pins_per_space);
}

// Without the user-space setting an agent's orientation call names the
// user's Space but not the page they look at, and its window capture reads
// no image path it names (a share's address or a local file); with the
// setting the page is there.
TEST_F(VerbsTaskRowsTest, AnAgentSeesNoPageOfTheUsersNorReadsAPathItNames) {
  ASSERT_NO_FATAL_FAILURE(Start());
  coordinator().preferences().SetCdpAgentAccessEnabled(true);
  ASSERT_NE(ixo_test::StartClientTask(coordinator(), "other-task", "other"), nullptr);
  ASSERT_EQ(Str(Call("agentSpace.spaces.focus", "{}"), "tab.url"), "https://page.test/");
  const std::string local = WideToUtf8(ixo_test::ExeDir()) + "\\verbs-task-local.png";
  RECT area{0, 0, 40, 40};
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, Utf8ToWide(local)));
  std::string local_json = local;
  for (size_t at = 0; (at = local_json.find('\\', at)) != std::string::npos; at += 2) {
    local_json.insert(at, "\\");
  }

  const base::DictValue out = AgentCalls(
      R"([{"type":"agentSpace.spaces.focus"},)"
      R"({"type":"agentSpace.create","payload":{"taskId":"own","profileId":"Default"}},)"
      R"({"type":"agentSpace.captureWindow","payload":{"taskId":"own","webPath":"\\\\127.0.0.1\\share\\x.png"}},)"
      R"({"type":"agentSpace.captureWindow","payload":{"taskId":"own","webPath":")" + local_json +
      R"("}},)"
      R"({"type":"agentSpace.captureWindow","payload":{"taskId":"own"}}])");
  SCOPED_TRACE(Json(out));
  EXPECT_EQ(Codes(out),
            (std::vector<std::string>{"ok", "ok", "test_rig_only", "test_rig_only", "ok"}));
  EXPECT_EQ(Str(Reply(out, 0), "result.spaceId"), space_);
  EXPECT_EQ(Reply(out, 0).FindByDottedPath("result.tab"), nullptr);
  EXPECT_EQ(Json(out).find("page.test"), std::string::npos) << "the agent read the user's page";

  coordinator().preferences().SetAgentUserSpaceOperationsEnabled(true);
  const base::DictValue allowed = AgentCalls(R"([{"type":"agentSpace.spaces.focus"}])");
  EXPECT_EQ(Str(Reply(allowed, 0), "result.tab.url"), "https://page.test/") << Json(allowed);
}

}  // namespace
}  // namespace ixo_client
