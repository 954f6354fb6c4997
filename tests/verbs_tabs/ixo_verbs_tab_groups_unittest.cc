// The tab group and split view verbs drive the engine's groups and splits of
// a user window that the coordinator shows in the product's own shell: the
// changes land in the engine's window, come back through the window cache to
// the lists, and are drawn in the shell's sidebar. A real agent reaches them
// through the relay, refused where its access does not reach.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "control_dispatch/ixo_control_dispatch_fixture.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_agent_space_manager.h"
#include "ixo_control_dispatcher_holder.h"
#include "ixo_control_server_holder.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_shell_window.h"
#include "ixo_window_request.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;
using Engine = ixo_engine::IxoStandInFramework;

// The serialised form serves two ends: it is printed when a check fails, and some checks compare
// it whole, so a list such as [12,13] must match in order, number form and length. A value the
// writer cannot produce becomes "?", which keeps a failure message from needing a check of its
// own.
std::string Text(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("?");
}
std::string Text(const base::ListValue& list) {
  return WriteJsonToString(list, kJsonDepthLimit).value_or("?");
}

// Each test starts with a user window of five tabs in a freshly started coordinator. Verbs go in
// as JSON text through Run, and the effect is read back from the engine's own model, so a reply
// that says ok is not enough to pass.
class TabGroupVerbsTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests may use window_, shell_
  // and the five entries of tabs_ without checking them again.
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    window_ = engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "First",
                                            "https://first.example/");
    ASSERT_GT(window_, 0);
    // The shell's entry for the window is not there as soon as the engine has opened it. Messages
    // have to be pumped until the table holds the key, or the lookup that follows would find
    // nothing.
    ASSERT_TRUE(ixo_test::PumpUntil([&] { return coordinator().shell_table().FindByKey(window_); }));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator().shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    // Screenshot copies an area of the screen, so the window needs a fixed size, must be visible
    // and should stand in front of others before a picture is taken.
    SetWindowPos(shell_->window_handle(), HWND_TOP, 30, 30, 1000, 640, SWP_SHOWWINDOW);
    SetForegroundWindow(shell_->window_handle());
    // The window comes with one tab, which becomes tabs_[0]; the loop appends the other four. From
    // here on a test's index i means the tab opened as number i + 1.
    tabs_.push_back(engine().FindWindow(window_)->tabs[0].id);
    for (const char* url : {"https://second.example/", "https://third.example/",
                            "https://fourth.example/", "https://fifth.example/"}) {
      TabId tab = 0;
      engine().OpenTab(&tab, window_, url);
      ASSERT_GT(tab, 0);
      tabs_.push_back(tab);
    }
    Sync();
  }

  IxoCoordinator& coordinator() { return built_.coordinator(); }
  Engine& engine() { return built_.engine(); }
  // The result refers to the engine's live model, not to a copy, and the window must still be
  // open, since the looked-up pointer is dereferenced unchecked.
  const Engine::WindowModel& Model() { return *engine().FindWindow(window_); }
  // The order matters: messages already posted are handled first, then the cache is refilled from
  // the engine, then the shell drops its old model, and the last wait lets it act on that. An
  // ASSERT in here ends Sync alone, not the test that called it.
  void Sync() {
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    coordinator().window_cache().Refresh(&engine(), window_);
    shell_->InvalidateModel();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  // The verb's flat reply, as the test rig gets it.
  base::DictValue Run(const std::string& verb, const std::string& payload) {
    // The verb is run directly on the dispatcher, with no relay between. That is why these replies
    // are flat, with "error" as a string at the top, while the agent test has to look under
    // "error.code" and "result".
    const std::string text =
        coordinator().services().control_dispatcher().RunVerbText(verb, payload, 0, 0);
    std::optional<base::DictValue> reply = ParseJsonDict(text, 0, kJsonDepthLimit);
    EXPECT_TRUE(reply) << verb << " " << text;
    // Syncing after each verb lets the next list verb, which reads the window cache, see what this
    // one changed.
    Sync();
    // Text that does not parse yields an empty dictionary. Its "ok" is then absent, which equals
    // neither true nor false, so both the success checks and the refusal checks fail on it.
    return reply ? std::move(*reply) : base::DictValue();
  }
  // A bare member without braces, so that callers can join it with further members by commas and
  // close the object themselves.
  std::string W() { return "\"windowId\":" + std::to_string(window_); }
  std::string Tab(size_t i) { return std::to_string(tabs_[i]); }
  // Null means that the window has no group with this token, which the tests use to prove that one
  // is gone. The pointer leads into the live model, so look the group up again after each verb and
  // do not keep it.
  const Engine::GroupModel* Group(const std::string& token) {
    for (const Engine::GroupModel& g : Model().groups)
      if (g.token == token) return &g;
    return nullptr;
  }
  // The ids come out in the order of the window's tabs, not in the order they joined the group, so
  // comparing with a vector also checks their place in the strip.
  std::vector<TabId> TabsIn(const std::string& token) {
    std::vector<TabId> ids;
    for (const Engine::TabModel& t : Model().tabs)
      if (t.group_token == token) ids.push_back(t.id);
    return ids;
  }
  const Engine::SplitModel* Split(const std::string& id) {
    for (const Engine::SplitModel& s : Model().splits)
      if (s.id == id) return &s;
    return nullptr;
  }
  // The repaint is forced and waited for before the capture, or the picture could show the state
  // before the last verb. The check is that the image was saved beside the executable; its content
  // is not compared with anything.
  void Screenshot(const std::wstring& name) {
    InvalidateRect(shell_->window_handle(), nullptr, TRUE);
    UpdateWindow(shell_->window_handle());
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
    RECT r{};
    GetWindowRect(shell_->window_handle(), &r);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(r, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  // Declared first and so destroyed last, after the members that refer to what it holds.
  BuiltInCoordinator built_{Engine::Options()};
  WindowId window_ = 0;
  // Not owned: the pointer comes from the coordinator's shell table and is good as long as the
  // window stays open there.
  IxoShellWindow* shell_ = nullptr;
  std::vector<TabId> tabs_;
};

// One call that must fail. The payload is a std::string because most are put together at run time
// from window, tab and group ids, while the other fields are literals.
struct Refusal {
  const char* verb;
  std::string payload;
  const char* error;    // the reply's reason
  const char* message;  // the validation sentence, "" for none
};

// The call is passed in as a function because Run is a protected member, which a free function
// cannot reach but a lambda written in the test body can.
void ExpectRefusals(TabGroupVerbsTest* test, const std::vector<Refusal>& cases,
                    const std::function<base::DictValue(const std::string&, const std::string&)>& run) {
  for (const Refusal& c : cases) {
    // Names the verb and payload in each failure of this round, as all cases share the same few
    // check lines.
    SCOPED_TRACE(std::string(c.verb) + " " + c.payload);
    const base::DictValue reply = run(c.verb, c.payload);
    // "ok" has to be present and false; a reply without it fails here too.
    EXPECT_EQ(reply.FindBool("ok"), false) << Text(reply);
    const std::string* error = reply.FindString("error");
    EXPECT_EQ(error ? *error : "(none)", c.error) << Text(reply);
    // An empty message in the table skips this check, so such a case fixes the error code and
    // leaves the wording free.
    if (*c.message) {
      const std::string* message = reply.FindString("message");
      EXPECT_EQ(message ? *message : "(none)", c.message) << Text(reply);
    }
  }
}

// A group made by token, changed by either family, read back from the
// engine's window and the cache, and dissolved; the shell draws it.
TEST_F(TabGroupVerbsTest, GroupsAreMadeChangedCollapsedAndClosedInTheEnginesWindow) {
  base::DictValue made = Run("agentSpace.tabGroups.create",
                             "{" + W() + ",\"tabIds\":[" + Tab(1) + "," + Tab(2) +
                                 "],\"title\":\"Research\",\"color\":\"green\"}");
  ASSERT_EQ(made.FindBool("ok"), true) << Text(made);
  // A reply without a token gives an empty string here, so that the next assertion can end the
  // test and print the whole reply.
  const std::string token = made.FindString("token") ? *made.FindString("token") : "";
  ASSERT_NE(Group(token), nullptr) << Text(made);
  EXPECT_EQ(Group(token)->title, "Research");
  // Verbs name colours and the engine's model numbers them. The pairs seen in these tests are grey
  // 0, red 2, green 4 and purple 6.
  EXPECT_EQ(Group(token)->color, 4);
  EXPECT_EQ(TabsIn(token), (std::vector<TabId>{tabs_[1], tabs_[2]}));

  // Listed from the cache, with the tabs in strip order.
  base::DictValue listed = Run("agentSpace.tabGroups.list", "{" + W() + "}");
  const base::ListValue* groups = listed.FindList("groups");
  ASSERT_TRUE(groups && groups->size() == 1) << Text(listed);
  const base::DictValue& group = (*groups)[0].GetDict();
  EXPECT_EQ(*group.FindString("token"), token);
  EXPECT_EQ(*group.FindString("title"), "Research");
  EXPECT_EQ(*group.FindString("color"), "green");
  EXPECT_EQ(group.FindBool("collapsed"), false);
  // Compared as text, so the ids must be written as plain integers and in this order.
  EXPECT_EQ(Text(*group.FindList("tabIds")), "[" + Tab(1) + "," + Tab(2) + "]");
  Screenshot(L"verbs-tab-group.png");

  // Only `collapsed`: that call alone decides; no change at all answers ok.
  EXPECT_EQ(Run("agentSpace.tabGroups.update",
                "{" + W() + ",\"token\":\"" + token + "\",\"collapsed\":true}").FindBool("ok"),
            true);
  EXPECT_TRUE(Group(token)->collapsed);
  // With just the window and the token there is nothing to change. The call must still succeed,
  // and it must not take the absent fields as false or empty: the group stays collapsed and keeps
  // its title.
  EXPECT_EQ(Run("agentSpace.tabGroups.update", "{" + W() + ",\"token\":\"" + token + "\"}")
                .FindBool("ok"),
            true);
  EXPECT_TRUE(Group(token)->collapsed);
  EXPECT_EQ(Group(token)->title, "Research");
  Screenshot(L"verbs-tab-group-collapsed.png");

  // A title of any length goes to the engine as written.
  const std::string long_title(70000, 'x');
  EXPECT_EQ(Run("agentSpace.tabGroups.update",
                "{" + W() + ",\"token\":\"" + token + "\",\"title\":\"" + long_title + "\"}")
                .FindBool("ok"),
            true);
  // 70,000 characters are more than a 16-bit length can count (65,535), so a cut or wrapped length
  // would show here.
  EXPECT_EQ(Group(token)->title, long_title);

  // The older family by the engine's id, its list as the engine writes it.
  const std::string id = "\"groupId\":\"" + token + "\"";
  EXPECT_EQ(Run("agentSpace.groups.rename", "{" + W() + "," + id + ",\"title\":\"Reading\"}")
                .FindBool("ok"),
            true);
  EXPECT_EQ(Run("agentSpace.groups.color", "{" + W() + "," + id + ",\"color\":\"purple\"}")
                .FindBool("ok"),
            true);
  EXPECT_EQ(Run("agentSpace.groups.collapse", "{" + W() + "," + id + ",\"collapsed\":false}")
                .FindBool("ok"),
            true);
  // The three results are read after all three calls, so a call that reset what an earlier one had
  // set would be caught as well.
  EXPECT_EQ(Group(token)->title, "Reading");
  EXPECT_EQ(Group(token)->color, 6);
  EXPECT_FALSE(Group(token)->collapsed);
  base::DictValue engine_list = Run("agentSpace.groups.list", "{" + W() + "}");
  const base::ListValue* engine_groups = engine_list.FindList("groups");
  ASSERT_TRUE(engine_groups && engine_groups->size() == 1) << Text(engine_list);
  EXPECT_EQ(*(*engine_groups)[0].GetDict().FindString("title"), "Reading");
  EXPECT_EQ(*(*engine_groups)[0].GetDict().FindString("color"), "purple");

  // Tabs join and leave; removeTabs needs no token.
  EXPECT_EQ(Run("agentSpace.tabGroups.addTabs",
                "{" + W() + ",\"token\":\"" + token + "\",\"tabIds\":[" + Tab(3) + "]}")
                .FindBool("ok"),
            true);
  // The tab alone says which group it leaves. The group held tabs 1 and 2, gained 3 and now loses
  // 1, so 2 and 3 remain.
  EXPECT_EQ(Run("agentSpace.tabGroups.removeTabs", "{" + W() + ",\"tabIds\":[" + Tab(1) + "]}")
                .FindBool("ok"),
            true);
  EXPECT_EQ(TabsIn(token), (std::vector<TabId>{tabs_[2], tabs_[3]}));

  // Ungrouping keeps the tabs; closing a group closes its tabs.
  EXPECT_EQ(Run("agentSpace.groups.ungroup", "{" + W() + "," + id + "}").FindBool("ok"), true);
  // The group is gone while all five tabs stay. Its token, still held in `token` and `id`, names
  // nothing from here on.
  EXPECT_EQ(Group(token), nullptr);
  EXPECT_EQ(Model().tabs.size(), 5u);
  // One tab is enough for a group. With no colour given the engine's model holds 0, and the list
  // verb must write that as "grey" and not leave it out.
  base::DictValue again = Run("agentSpace.tabGroups.create",
                              "{" + W() + ",\"tabIds\":[" + Tab(4) + "]}");
  const std::string second = again.FindString("token") ? *again.FindString("token") : "";
  ASSERT_NE(Group(second), nullptr) << Text(again);
  EXPECT_EQ(Group(second)->color, 0);
  base::DictValue grey = Run("agentSpace.tabGroups.list", "{" + W() + "}");
  ASSERT_TRUE(grey.FindList("groups") && grey.FindList("groups")->size() == 1) << Text(grey);
  EXPECT_EQ(*(*grey.FindList("groups"))[0].GetDict().FindString("color"), "grey");
  EXPECT_EQ(Run("agentSpace.tabGroups.close", "{" + W() + ",\"token\":\"" + second + "\"}")
                .FindBool("ok"),
            true);
  EXPECT_EQ(Group(second), nullptr);
  for (const Engine::TabModel& t : Model().tabs) EXPECT_NE(t.id, tabs_[4]) << "closed with its group";

  // This token was valid until the close above, so the cases that use it test a group that has
  // gone, not a badly formed token.
  const std::string gone = "\"token\":\"" + second + "\"";
  // The cases keep near neighbours apart: creating without `tabIds` is "create_failed", but with
  // `tabIds` of the wrong type it is "invalid_payload". A list with no window, space or task is
  // refused too. The collapse case names a group already dissolved and still gets the sentence
  // about `collapsed`, so the field's type is checked before the group is looked up.
  ExpectRefusals(this,
                 {
                     {"agentSpace.tabGroups.create", "{" + W() + "}", "create_failed", ""},
                     {"agentSpace.tabGroups.update", "{" + W() + "}", "invalid_payload",
                      "missing required field `token`"},
                     {"agentSpace.tabGroups.update", "{" + W() + ",\"token\":\"\"}",
                      "invalid_payload", "field `token` must not be empty"},
                     {"agentSpace.tabGroups.addTabs", "{" + W() + ",\"token\":7}",
                      "invalid_payload", "field `token` must be a string"},
                     {"agentSpace.tabGroups.create", "{" + W() + ",\"tabIds\":\"1,2\"}",
                      "invalid_payload", "field `tabIds` must be a list"},
                     {"agentSpace.tabGroups.update", "{" + W() + "," + gone + ",\"title\":\"x\"}",
                      "invalid_payload", ""},
                     {"agentSpace.tabGroups.close", "{" + W() + "," + gone + "}",
                      "invalid_payload", ""},
                     {"agentSpace.tabGroups.list", "{\"windowId\":987654}", "window_not_open", ""},
                     {"agentSpace.tabGroups.list", "{\"spaceId\":\"nowhere\"}", "space_not_open",
                      ""},
                     {"agentSpace.tabGroups.list", "{\"taskId\":\"no-task\"}", "unknown_task", ""},
                     {"agentSpace.tabGroups.list", "{}", "invalid_payload", ""},
                     {"agentSpace.groups.close", "{" + W() + ",\"groupId\":\"\"}",
                      "invalid_payload", ""},
                     {"agentSpace.groups.rename", "{\"groupId\":\"" + token + "\"}",
                      "invalid_payload", ""},
                     {"agentSpace.groups.list", "{\"windowId\":987654}", "window_not_open", ""},
                     {"agentSpace.groups.collapse",
                      "{" + W() + "," + id + ",\"collapsed\":\"yes\"}", "invalid_payload",
                      "field `collapsed` must be a boolean"},
                 },
                 [this](const std::string& v, const std::string& p) { return Run(v, p); });
}

// Splits of two to four tabs made, resized, swapped and removed; bad lists
// are refused before the engine is asked, a half-made split is taken back.
TEST_F(TabGroupVerbsTest, SplitsAreMadeResizedSwappedAndRemovedInTheEnginesWindow) {
  // Panes follow the order of `tabIds`. The model holds the layout as a number: "vertical" is 0
  // here and "horizontal" is 1 further down.
  base::DictValue pair = Run("agentSpace.splitView.create",
                             "{" + W() + ",\"tabIds\":[" + Tab(0) + "," + Tab(1) +
                                 "],\"layout\":\"vertical\"}");
  const std::string split = pair.FindString("splitId") ? *pair.FindString("splitId") : "";
  ASSERT_NE(Split(split), nullptr) << Text(pair);
  EXPECT_EQ(Split(split)->panes, (std::vector<TabId>{tabs_[0], tabs_[1]}));
  EXPECT_EQ(Split(split)->layout, 0);

  // Ratio and axis in one call, then the panes swap.
  const std::string sid = "\"splitId\":\"" + split + "\"";
  EXPECT_EQ(Run("agentSpace.splitView.update",
                "{" + W() + "," + sid + ",\"ratio\":0.3,\"layout\":\"horizontal\"}")
                .FindBool("ok"),
            true);
  EXPECT_DOUBLE_EQ(Split(split)->ratio, 0.3);
  EXPECT_EQ(Split(split)->layout, 1);
  EXPECT_EQ(Run("agentSpace.splitView.swap", "{" + W() + "," + sid + "}").FindBool("ok"), true);
  // The swap turns the pane order round, and the share goes with the panes: the ratio set to 0.3
  // above must be listed as 0.7 below.
  EXPECT_EQ(Split(split)->panes, (std::vector<TabId>{tabs_[1], tabs_[0]}));
  Screenshot(L"verbs-split-view.png");

  base::DictValue listed = Run("agentSpace.splitView.list", "{" + W() + "}");
  const base::ListValue* splits = listed.FindList("splits");
  ASSERT_TRUE(splits && splits->size() == 1) << Text(listed);
  const base::DictValue& entry = (*splits)[0].GetDict();
  EXPECT_EQ(*entry.FindString("splitId"), split);
  EXPECT_EQ(*entry.FindString("layout"), "horizontal");
  EXPECT_EQ(entry.FindInt("paneCount"), 2);
  EXPECT_EQ(Text(*entry.FindList("tabIds")), "[" + Tab(1) + "," + Tab(0) + "]");
  // A near match, because a ratio worked out as 1 - 0.3 need not equal the literal 0.7 to the last
  // bit.
  EXPECT_NEAR(entry.FindDouble("ratio").value_or(0), 0.7, 1e-9);

  // Three panes: fractions must match the pane count; a ratio needs a pair.
  base::DictValue three = Run("agentSpace.splitView.create",
                              "{" + W() + ",\"tabIds\":[" + Tab(2) + "," + Tab(3) + "," + Tab(4) +
                                  "]}");
  const std::string wide = three.FindString("splitId") ? *three.FindString("splitId") : "";
  ASSERT_NE(Split(wide), nullptr) << Text(three);
  // These are the three tabs that the first split left free; a tab already in a split cannot be
  // used for another.
  EXPECT_EQ(Split(wide)->panes, (std::vector<TabId>{tabs_[2], tabs_[3], tabs_[4]}));
  const std::string wid = "\"splitId\":\"" + wide + "\"";
  EXPECT_EQ(Run("agentSpace.splitView.update",
                "{" + W() + "," + wid + ",\"fractions\":[0.2,0.3,0.5],\"layout\":\"horizontal\"}")
                .FindBool("ok"),
            true);
  // Compared exactly: the three fractions must come through the JSON and the verb unchanged, not
  // rescaled or rounded.
  EXPECT_EQ(Split(wide)->fractions, (std::vector<double>{0.2, 0.3, 0.5}));
  EXPECT_EQ(Split(wide)->layout, 1);
  Screenshot(L"verbs-split-view-three.png");

  // Each bad list breaks one rule: [3,3] repeats a tab, 4.0 is not written as an integer, five
  // tabs are one too many and a single tab is one too few. The literal ids need not belong to real
  // tabs, as the list is refused before the engine sees it. Of the fraction cases, one has two
  // entries for three panes, the other has three entries of which one is not a number.
  ExpectRefusals(
      this,
      {
          {"agentSpace.splitView.update", "{" + W() + "," + wid + ",\"ratio\":0.4}",
           "ratio_requires_pair", ""},
          {"agentSpace.splitView.update", "{" + W() + "," + wid + ",\"fractions\":[0.5,0.5]}",
           "fraction_count_mismatch", ""},
          {"agentSpace.splitView.update", "{" + W() + "," + wid + ",\"fractions\":[0.5,\"a\",1]}",
           "invalid_payload", ""},
          {"agentSpace.splitView.update", "{" + W() + ",\"ratio\":0.4}", "invalid_payload",
           "missing required field `splitId`"},
          {"agentSpace.splitView.update", "{" + W() + "," + sid + ",\"ratio\":\"half\"}",
           "invalid_payload", "field `ratio` must be a number"},
          {"agentSpace.splitView.create", "{" + W() + ",\"tabIds\":[3,3]}", "invalid_payload", ""},
          {"agentSpace.splitView.create", "{" + W() + ",\"tabIds\":[3,4.0]}", "invalid_payload",
           ""},
          {"agentSpace.splitView.create", "{" + W() + ",\"tabIds\":[1,2,3,4,5]}",
           "invalid_payload", ""},
          {"agentSpace.splitView.create", "{" + W() + ",\"tabIds\":[" + Tab(0) + "]}",
           "invalid_payload", ""},
          // Both tabs already in splits: the engine makes none.
          {"agentSpace.splitView.create", "{" + W() + ",\"tabIds\":[" + Tab(0) + "," + Tab(2) + "]}",
           "create_failed", ""},
          {"agentSpace.splitView.create", "{" + W() + "}", "create_failed", ""},
          {"agentSpace.splitView.swap", "{" + W() + ",\"splitId\":\"split-none\"}",
           "invalid_payload", ""},
          {"agentSpace.splitView.list", "{\"windowId\":987654}", "window_not_open", ""},
          {"agentSpace.splitView.remove", "{\"spaceId\":\"nowhere\",\"splitId\":\"x\"}",
           "space_not_open", ""},
      },
      [this](const std::string& v, const std::string& p) { return Run(v, p); });
  // The pair and the split of three, both made above.
  EXPECT_EQ(Model().splits.size(), 2u) << "a refused call changed the splits";

  // Removing the splits frees their tabs; a further tab that cannot join
  // takes the new split back.
  EXPECT_EQ(Run("agentSpace.splitView.remove", "{" + W() + "," + wid + "}").FindBool("ok"), true);
  EXPECT_EQ(Split(wide), nullptr);
  // The split of three had to go first: with its tabs still taken, the create below would fail
  // with the same "create_failed" for another reason and never reach the refused step. Three tabs
  // are asked for so that one is left to join after the split exists.
  engine().RefuseOperationForTesting("AddTabToSplitWithLayout", 1);
  base::DictValue half = Run("agentSpace.splitView.create",
                             "{" + W() + ",\"tabIds\":[" + Tab(2) + "," + Tab(3) + "," + Tab(4) +
                                 "]}");
  EXPECT_EQ(half.FindString("error") ? *half.FindString("error") : "", "create_failed")
      << Text(half);
  // What remains is the first pair, so nothing of the failed split was left in the engine.
  EXPECT_EQ(Model().splits.size(), 1u) << "the half-made split stayed";
  EXPECT_EQ(Run("agentSpace.splitView.remove", "{" + W() + "," + sid + "}").FindBool("ok"), true);
  EXPECT_TRUE(Model().splits.empty());
  // With no splits the reply still carries the list, empty; a reply without it could not be read
  // here.
  EXPECT_EQ(Run("agentSpace.splitView.list", "{" + W() + "}").FindList("splits")->size(), 0u);
}

// A real agent through the relay: its own task's window is its to group and
// split; the client's own task is not, user windows only with the user's
// leave, and closing a group in a user window is the test rig's alone.
TEST_F(TabGroupVerbsTest, AnAgentGroupsAndSplitsItsOwnTasksWindowOnly) {
  IxoCoordinator& c = coordinator();
  // This opens agent access as such. Leave to work in the user's windows is a separate preference,
  // which stays off for the first channel and is switched on for the second.
  c.preferences().SetCdpAgentAccessEnabled(true);
  auto* manager = dynamic_cast<IxoAgentSpaceManager*>(&c.services().agent_spaces());
  ASSERT_NE(manager, nullptr);
  // The task started here is the one found as "rig-task" on the next line, and it stands for a
  // task that does not belong to the agent.
  ASSERT_NE(ixo_test::StartClientTask(c), nullptr);
  const WindowId rig_window = manager->FindTask("rig-task")->windowId;
  TabId rig_tab = 0;
  // A real tab in the rig's window, so that the agent's attempt to group it is refused for
  // ownership and not for naming a tab that does not exist.
  engine().OpenTab(&rig_tab, rig_window, "https://rig.example/");
  // Taken before the agent's calls, to prove afterwards that the refused create added nothing.
  const size_t rig_groups = engine().FindWindow(rig_window)->groups.size();

  IxoControlServer& server =
      static_cast<IxoControlServerHolder&>(c.services().control_server()).server();
  ixo_test::ControlRelay relay(server.pipe_name());
  // First channel: the agent makes its task; the others' windows are refused.
  std::optional<base::DictValue> first = ixo_test::RunAgentCalls(
      relay.port(), server.token_for_testing(),
      R"([{"type":"agentSpace.create","payload":{"taskId":"mine","agentName":"codex"}},)"
      R"({"type":"agentSpace.tabGroups.create","payload":{"taskId":"rig-task","tabIds":[)" +
          std::to_string(rig_tab) + R"(]}},)"
      R"({"type":"agentSpace.tabGroups.list","payload":{"windowId":)" + std::to_string(window_) +
          R"(}},)"
      R"({"type":"agentSpace.splitView.list","payload":{"windowId":)" + std::to_string(window_) +
          R"(}}])");
  ASSERT_TRUE(first);
  SCOPED_TRACE(Text(*first));
  const base::ListValue* replies = first->FindList("replies");
  ASSERT_TRUE(replies && replies->size() == 4u);
  EXPECT_EQ((*replies)[0].GetDict().FindBool("ok"), true);
  // Through the relay the reason sits at "error.code". A reply without one reads "(ok)", so a call
  // that wrongly succeeds shows up plainly in the failure text.
  const auto code = [](const base::ListValue& list, size_t i) {
    const std::string* text = list[i].GetDict().FindStringByDottedPath("error.code");
    return text ? *text : std::string("(ok)");
  };
  // Two different grounds: the rig's window belongs to another task, while the user's window is
  // closed to the agent as long as the preference is off, even for a list.
  EXPECT_EQ(code(*replies, 1), "not_owner");
  EXPECT_EQ(code(*replies, 2), "user_space_operations_disabled");
  EXPECT_EQ(code(*replies, 3), "user_space_operations_disabled");
  EXPECT_EQ(engine().FindWindow(rig_window)->groups.size(), rig_groups);
  ASSERT_NE(manager->FindTask("mine"), nullptr);
  const WindowId mine = manager->FindTask("mine")->windowId;
  std::vector<TabId> own;
  // The tabs are opened in the engine directly and not by a verb, so nothing has synced them yet.
  for (const char* url : {"https://a.example/", "https://b.example/", "https://c.example/"}) {
    TabId tab = 0;
    engine().OpenTab(&tab, mine, url);
    own.push_back(tab);
  }
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // The fixture's Sync refreshes the user's window and no other, so the cache for the agent's
  // window is refilled by hand before the verbs run.
  c.window_cache().Refresh(&engine(), mine);

  // Second channel, the user's leave given: the agent groups and splits its
  // own window and the user's; closing a group stays the rig's.
  c.preferences().SetAgentUserSpaceOperationsEnabled(true);
  const std::string task = R"("taskId":"mine")";
  // The pause sits between the creates and the lists so that the changes can reach the window
  // cache, from which the lists are read. Tab own[1] goes into both the group and the split, which
  // the engine has to allow.
  std::optional<base::DictValue> second = ixo_test::RunAgentCalls(
      relay.port(), server.token_for_testing(),
      R"([{"type":"agentSpace.tabGroups.create","payload":{)" + task + R"(,"tabIds":[)" +
          std::to_string(own[0]) + "," + std::to_string(own[1]) +
          R"(],"title":"Agent work","color":"red"}},)"
      R"({"type":"agentSpace.splitView.create","payload":{)" + task + R"(,"tabIds":[)" +
          std::to_string(own[1]) + "," + std::to_string(own[2]) + R"(]}},)"
      R"({"sleep":300},)"
      R"({"type":"agentSpace.tabGroups.list","payload":{)" + task + R"(}},)"
      R"({"type":"agentSpace.splitView.list","payload":{)" + task + R"(}},)"
      R"({"type":"agentSpace.tabGroups.create","payload":{"windowId":)" +
          std::to_string(window_) + R"(,"tabIds":[)" + Tab(0) + R"(]}},)"
      R"({"type":"agentSpace.tabGroups.close","payload":{"windowId":)" + std::to_string(window_) +
          R"(,"token":"x"}},)"
      R"({"type":"agentSpace.splitView.create","payload":{"taskId":"rig-task","tabIds":[1,2]}}])");
  ASSERT_TRUE(second);
  SCOPED_TRACE(Text(*second));
  const base::ListValue* out = second->FindList("replies");
  // The pause takes a reply slot as well: seven calls and one sleep make eight, so the lists are
  // at 3 and 4 and the calls on other windows at 5 to 7.
  ASSERT_TRUE(out && out->size() == 8u);
  const base::DictValue& grouped = (*out)[0].GetDict();
  ASSERT_EQ(grouped.FindBool("ok"), true);
  const std::string* token = grouped.FindStringByDottedPath("result.token");
  ASSERT_NE(token, nullptr);
  const Engine::WindowModel& w = *engine().FindWindow(mine);
  ASSERT_EQ(w.groups.size(), 1u);
  // The token the agent was given must be the engine's own, since the agent has no other way to
  // name the group later.
  EXPECT_EQ(w.groups[0].token, *token);
  EXPECT_EQ(w.groups[0].title, "Agent work");
  EXPECT_EQ(w.groups[0].color, 2);
  ASSERT_EQ(w.splits.size(), 1u);
  EXPECT_EQ(w.splits[0].panes, (std::vector<TabId>{own[1], own[2]}));
  EXPECT_EQ(*(*out)[1].GetDict().FindStringByDottedPath("result.splitId"), w.splits[0].id);
  const base::ListValue* listed = (*out)[3].GetDict().FindListByDottedPath("result.groups");
  ASSERT_TRUE(listed && listed->size() == 1u);
  EXPECT_EQ(*(*listed)[0].GetDict().FindString("token"), *token);
  EXPECT_EQ(*(*listed)[0].GetDict().FindString("color"), "red");
  const base::ListValue* split_list = (*out)[4].GetDict().FindListByDottedPath("result.splits");
  ASSERT_TRUE(split_list && split_list->size() == 1u);
  EXPECT_EQ((*out)[5].GetDict().FindBool("ok"), true) << "the user's window, with leave";
  // TabsIn searches the user's window, so finding tabs under this token proves that the group was
  // made there and not in the agent's own window.
  EXPECT_FALSE(TabsIn(*(*out)[5].GetDict().FindStringByDottedPath("result.token")).empty());
  // No group has the token "x", yet the answer is about who is calling: the caller is checked
  // before the token is looked up, and the user's leave does not change that.
  EXPECT_EQ(code(*out, 6), "test_rig_only");
  // Leave for the user's windows does not stretch to another task's window. The tab ids are
  // arbitrary, as ownership decides first.
  EXPECT_EQ(code(*out, 7), "not_owner");
  EXPECT_TRUE(engine().FindWindow(rig_window)->splits.empty());
}

}  // namespace
}  // namespace ixo_client
