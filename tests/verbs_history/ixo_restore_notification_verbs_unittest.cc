// The lazy-restore verbs over the stand-in engine's parked windows and the
// session restore that follows them, as the test rig calls them; and
// notification.show from a real agent on the channel: the card the user sees,
// a real click on its button and the timed-out card, each decision coming
// back to the asking agent as an event.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_state_waits.h"
#include "ixo_notification_cards.h"
#include "ixo_session_restore.h"
#include "ixo_verbs_history_test_util.h"

namespace ixo_client {
namespace {

void Control(ixo_engine::IxoStandInFramework& engine, const std::string& line) {
  std::string error;
  ASSERT_TRUE(engine.RunControlCommand(line, &error)) << line << ": " << error;
}

// The parked window ids the answer lists for `profile`.
std::vector<int> ParkedIds(const base::DictValue& ghosts, const std::string& profile) {
  std::vector<int> ids;
  // An answer without a "parked" list gives an empty result, because the loop condition tests the
  // pointer first; the comparison in the test then fails with a readable difference.
  const base::ListValue* parked = ghosts.FindList("parked");
  for (size_t i = 0; parked && i < parked->size(); ++i) {
    const base::DictValue* entry = (*parked)[i].GetIfDict();
    if (!entry || StringAt(*entry, "profile") != profile) continue;
    // A matching entry has to carry "windowIds" as a list of whole numbers, since it is
    // dereferenced without a test. Several entries for one profile would be joined in the order of
    // the answer.
    for (const base::Value& id : *entry->FindList("windowIds")) ids.push_back(id.GetInt());
  }
  return ids;
}

// The shell window of the engine window rebuilt from parked window `parked`.
IxoHostedShell* ShellRebuiltFrom(BuiltInCoordinator& built, int32_t parked) {
  // The link to the parked id is read from the engine's window records, and the engine id found
  // there is the key into the shell table. Null therefore stands for two states, no rebuilt window
  // yet or a rebuilt window whose shell is not there yet, which is why callers poll it.
  for (ixo_framework::WindowId id : built.engine().window_ids()) {
    const auto* window = built.engine().FindWindow(id);
    if (window && window->restored_from == parked) {
      return built.coordinator().shell_table().FindByKey(id);
    }
  }
  return nullptr;
}

TEST(LazyRestoreVerbsTest, ParkedWindowsAreReportedBuiltDroppedAndRestoredThroughTheEngine) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ixo_engine::IxoStandInFramework& engine = built.engine();
  const ixo_framework::WindowId open = engine.OpenWindowForTesting(
      ixo_framework::kUser, "Default", "Page", "https://page.test/");
  // The shell window may appear later than the engine's window, so messages are run for up to five
  // seconds. PumpUntil asks its condition once more after the time is up, so a shell that arrives
  // in the last slice still counts.
  ASSERT_TRUE(PumpUntil([&] { return coordinator.shell_table().FindByKey(open); }, 5000));
  ASSERT_NO_FATAL_FAILURE(Control(engine, R"({"cmd":"parkWindow","id":41,"profile":"Default"})"));
  // With "refuse":1 the engine turns down the first attempt to build 42 and accepts the second.
  // The two materialize calls further down rely on this, so no earlier step may try to build 42.
  ASSERT_NO_FATAL_FAILURE(Control(
      engine, R"({"cmd":"parkWindow","id":42,"profile":"Default","title":"Later","refuse":1})"));
  ASSERT_NO_FATAL_FAILURE(Control(engine, R"({"cmd":"parkWindow","id":43,"profile":"Default"})"));

  // The refusals run while 41, 42 and 43 are still parked, so the size check after them can show
  // that none was used up. A malformed payload gets a sentence naming the field. An unknown id, or
  // 41 under another profile, is well formed and answers "busy"; the empty message tells
  // ExpectRefusals to compare no sentence.
  ExpectRefusals(coordinator, "agentSpace.lazyRestore.materialize",
                 {
                     {R"({"windowId":41})", "invalid_payload", "missing required field `profile`"},
                     {R"({"profile":"Default"})", "invalid_payload",
                      "missing required field `windowId`"},
                     {R"({"profile":"","windowId":41})", "invalid_payload",
                      "field `profile` must not be empty"},
                     {R"({"profile":"Default","windowId":"41"})", "invalid_payload",
                      "field `windowId` must be an integer"},
                     {R"({"profile":"Default","windowId":999})", "busy", ""},
                     {R"({"profile":"Other","windowId":41})", "busy", ""},
                 });
  ExpectRefusals(coordinator, "agentSpace.lazyRestore.drop",
                 {{R"({"profile":7,"windowId":41})", "invalid_payload",
                   "field `profile` must be a string"}});
  ExpectRefusals(coordinator, "agentSpace.lazyRestore.restore",
                 {{R"({"eagerWindowIds":3})", "invalid_payload",
                   "field `eagerWindowIds` must be a list"},
                  {R"({"armed":"yes"})", "invalid_payload", "field `armed` must be a boolean"}});
  base::DictValue unknown = RigVerb(coordinator, "agentSpace.lazyRestore.materialize",
                                    R"({"profile":"Default","windowId":999})");
  // The "error" is "busy" both for an id that is not parked and for a window refused for the
  // moment, so "outcome" is what tells them apart: noSuchGhost for 999 here, refusedForNow for 42
  // below.
  EXPECT_EQ(StringAt(unknown, "outcome"), "noSuchGhost") << Text(unknown);
  EXPECT_EQ(engine.parked().size(), 3u) << "a refused call touched the parked windows";

  base::DictValue ghosts = RigVerb(coordinator, "agentSpace.lazyRestore.ghosts");
  SCOPED_TRACE(Text(ghosts));
  EXPECT_EQ(ghosts.FindBool("ok"), std::optional<bool>(true));
  EXPECT_EQ(ParkedIds(ghosts, "Default"), (std::vector<int>{41, 42, 43}));
  EXPECT_EQ(StringAt(ghosts, "receipt"), "");
  for (const char* key : {"awaitingRebuild", "groups", "rebuildFailures", "savedGroups"}) {
    EXPECT_NE(ghosts.FindList(key), nullptr) << key;
  }
  // The open window's group as the restore record keeps it.
  IxoSessionRestore* restore = coordinator.session_restore();
  ASSERT_NE(restore, nullptr);
  // The expected count comes from the live restore record, not from a fixed number. With no groups
  // on either side both sizes are zero and the detail check is skipped, as there is no first entry
  // to read.
  ASSERT_EQ(ghosts.FindList("groups")->size(), restore->record().groups.size());
  if (!restore->record().groups.empty()) {
    const base::DictValue& group = *(*ghosts.FindList("groups"))[0].GetIfDict();
    EXPECT_EQ(StringAt(group, "activeSpaceId"), restore->record().groups[0].active_space_id);
    EXPECT_EQ(group.FindList("windows")->size(), restore->record().groups[0].windows.size());
  }

  // Refused once for now, then built into a window of its own.
  base::DictValue first = RigVerb(coordinator, "agentSpace.lazyRestore.materialize",
                                  R"({"profile":"Default","windowId":42})");
  EXPECT_EQ(StringAt(first, "error"), "busy") << Text(first);
  EXPECT_EQ(StringAt(first, "outcome"), "refusedForNow");
  base::DictValue built_42 = RigVerb(coordinator, "agentSpace.lazyRestore.materialize",
                                     R"({"profile":"Default","windowId":42})");
  EXPECT_EQ(built_42.FindBool("ok"), std::optional<bool>(true)) << Text(built_42);
  EXPECT_EQ(StringAt(built_42, "outcome"), "materialized");
  // The answer "materialized" is not taken as proof of a shell window; messages are run until the
  // table has one for the window whose restored_from is 42.
  EXPECT_TRUE(PumpUntil([&] { return ShellRebuiltFrom(built, 42) != nullptr; }, 5000))
      << "the built window got no shell window";

  base::DictValue dropped = RigVerb(coordinator, "agentSpace.lazyRestore.drop",
                                    R"({"profile":"Default","windowId":41})");
  EXPECT_EQ(dropped.FindBool("dropped"), std::optional<bool>(true)) << Text(dropped);
  // The second drop separates the two flags: "ok" says the call was carried out, "dropped" says
  // whether a window was there to drop. Window 41 left with the first call, so the answer is true
  // and false.
  base::DictValue again = RigVerb(coordinator, "agentSpace.lazyRestore.drop",
                                  R"({"profile":"Default","windowId":41})");
  EXPECT_EQ(again.FindBool("ok"), std::optional<bool>(true)) << "a failed drop is no failure";
  EXPECT_EQ(again.FindBool("dropped"), std::optional<bool>(false));
  // From 41, 42 and 43 just 43 is left: 42 went when it was built and 41 when it was dropped.
  EXPECT_EQ(ParkedIds(RigVerb(coordinator, "agentSpace.lazyRestore.ghosts"), "Default"),
            (std::vector<int>{43}));

  // Only whole numbers go to the engine as windows to build at once.
  base::DictValue plain = RigVerb(coordinator, "agentSpace.lazyRestore.restore",
                                  R"({"eagerWindowIds":[3,"4",4.5]})");
  // The string "4" and the fraction 4.5 are left out without failing the call, unlike a value that
  // is no list at all, which was refused above. The 3 is handed on although no window with that id
  // was parked, and 43 stays parked for the armed call. Leaving out "profile" and "armed" gives
  // the engine an empty string and false.
  EXPECT_EQ(plain.FindBool("ok"), std::optional<bool>(true)) << Text(plain);
  EXPECT_TRUE(engine.lazy_restore().asked);
  EXPECT_FALSE(engine.lazy_restore().armed);
  EXPECT_EQ(engine.lazy_restore().profile, "");
  EXPECT_EQ(engine.lazy_restore().eager, (std::vector<int32_t>{3}));

  // A receipt of an earlier restore is cleared by the next one.
  ASSERT_NO_FATAL_FAILURE(
      Control(engine, R"({"cmd":"coldStartReceipt","json":"{\"restoredAny\":true}"})"));
  // Posted messages are run before the answer is read. The receipt then comes back as the same
  // JSON text the command carried, a string and not a nested object.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(StringAt(RigVerb(coordinator, "agentSpace.lazyRestore.ghosts"), "receipt"),
            R"({"restoredAny":true})");
  // This time the eager id is one that is still parked, so the call does more than hand over its
  // arguments: the engine has to rebuild 43, and that takes away the last parked window.
  base::DictValue armed = RigVerb(coordinator, "agentSpace.lazyRestore.restore",
                                  R"({"profile":"Default","armed":true,"eagerWindowIds":[43]})");
  EXPECT_EQ(armed.FindBool("ok"), std::optional<bool>(true)) << Text(armed);
  EXPECT_TRUE(engine.lazy_restore().armed);
  EXPECT_EQ(engine.lazy_restore().profile, "Default");
  EXPECT_EQ(engine.lazy_restore().eager, (std::vector<int32_t>{43}));
  EXPECT_EQ(StringAt(RigVerb(coordinator, "agentSpace.lazyRestore.ghosts"), "receipt"), "");
  EXPECT_TRUE(PumpUntil([&] { return ShellRebuiltFrom(built, 43) != nullptr; }, 5000))
      << "the eager window was not built";
  EXPECT_TRUE(engine.parked().empty());
}

// The card an agent asks for, decided by a real click, and one left to time
// out: each decision reaches the asking agent on its channel; bad requests
// queue nothing; the in-process caller has no agent session to answer.
TEST(NotificationVerbTest, AnAgentsCardIsShownAndItsDecisionsComeBackAsEvents) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  const ixo_framework::WindowId window = built.engine().OpenWindowForTesting(
      ixo_framework::kUser, "Default", "Page", "https://page.test/");
  ASSERT_TRUE(PumpUntil([&] { return coordinator.shell_table().FindByKey(window); }, 5000));
  HWND shell = coordinator.shell_table().FindByKey(window)->window_handle();
  // The picture and the click work on the real screen, so the shell is raised at a known place and
  // size. Missing the foreground fails the test but does not end it, and the later checks still
  // report.
  SetWindowPos(shell, HWND_TOP, 40, 40, 1000, 680, SWP_SHOWWINDOW);
  SetForegroundWindow(shell);
  EXPECT_TRUE(ixo_test::WaitForForeground(shell));

  // The payload is valid, so the refusal comes from the caller having no agent session and not
  // from its fields.
  base::DictValue inside = RigVerb(coordinator, "notification.show",
                                   R"({"title":"Deploy?","message":"To staging"})");
  EXPECT_EQ(StringAt(inside, "error"), "agent_session_required") << Text(inside);
  IxoNotificationCards* cards = IxoNotificationCards::Current();
  ASSERT_NE(cards, nullptr);
  EXPECT_TRUE(cards->cards().empty()) << "a refused call queued a card";

  // The user: waits for the agent's card, looks at it and clicks its button.
  std::atomic<bool> stop{false};
  std::atomic<bool> clicked{false};
  // A plain bool is enough because the user thread writes it and the test thread reads it after
  // join(). The stop flag is atomic because it is set while the other thread may be polling it.
  bool shot = false;
  // The thread uses the test's locals by reference and has to be joined before the body returns.
  // An ASSERT between here and the join could return early, and destroying a joinable std::thread
  // ends the whole process.
  std::thread user([&] {
    HWND card = nullptr;
    // The comma expression stores the handle first and then judges it, so a card window that
    // exists but is still hidden keeps the loop waiting. Testing stop on each round lets the join
    // finish even if no card appears.
    while (!stop && !(card = FindWindowW(L"IxoNotificationCard", nullptr), card && IsWindowVisible(card))) {
      Sleep(50);
    }
    if (stop) return;
    // Faded in whole and painted, as a person sees it before clicking.
    while (!stop && !(ixo_test::IsShownWhole(card) && !ixo_test::HasPendingPaint(card))) Sleep(20);
    if (stop) return;
    RECT area{};
    GetWindowRect(shell, &area);
    shot = ixo_test::SaveXScreenAreaPng(area, ixo_test::ExeDir() + L"\\verbs_notification_card.png");
    IxoNotificationCardWindow* view = IxoNotificationCards::Current()->window();
    const RECT r = view->ButtonRect(IxoNotificationCardWindow::kAccept);
    // The button's rectangle is in the card's client coordinates while the mouse moves in screen
    // coordinates, hence the conversion. The middle is the average of the edges: left 200 and
    // right 280 would give x 240 before it.
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(card, &p);
    clicked = ixo_test::RunXdotool(L"mousemove " + std::to_wstring(p.x) + L" " +
                                   std::to_wstring(p.y) + L" click 1");
  });

  coordinator.preferences().SetCdpAgentAccessEnabled(true);
  IxoControlServer& server = ServerOf(coordinator);
  ixo_test::ControlRelay relay(server.pipe_name());
  // A sleep takes a place among the replies too, so the indexes below count it: 0 is the clicked
  // card, 1 the first sleep, 2 to 8 the refusals, 9 the one-second card, 10 the second sleep, 11
  // and 12 the last cards. The five seconds give the user thread time to click, and the three
  // seconds let "Quick?" run out before "Day" and "Two" arrive.
  std::optional<base::DictValue> out = ixo_test::RunAgentCalls(
      relay.port(), server.token_for_testing(),
      R"([{"type":"notification.show","payload":{"title":"Deploy to staging?",)"
      R"("message":"The build passed.","buttonTitle":"Deploy"}},)"
      R"({"sleep":5000},)"
      R"({"type":"notification.show","payload":{"title":"   ","message":"m"}},)"
      R"({"type":"notification.show","payload":{"title":"t","message":"\t"}},)"
      R"({"type":"notification.show","payload":{"title":"t"}},)"
      R"({"type":"notification.show","payload":{"title":"t","message":"m","expiresInSeconds":0.5}},)"
      R"({"type":"notification.show","payload":{"title":"t","message":"m","expiresInSeconds":0}},)"
      R"({"type":"notification.show","payload":{"title":"t","message":"m","expiresInSeconds":86401}},)"
      R"({"type":"notification.show","payload":{"title":"t","message":"m","expiresInSeconds":"9"}},)"
      R"({"type":"notification.show","payload":{"title":"Quick?","message":"m","expiresInSeconds":1}},)"
      R"({"sleep":3000},)"
      R"({"type":"notification.show","payload":{"title":"Day","message":"m","expiresInSeconds":86400}},)"
      R"({"type":"notification.show","payload":{"title":"Two","message":"m","expiresInSeconds":2.0}}])");
  // Setting stop before the join releases a user thread that is still waiting for a card; after a
  // finished click it changes nothing.
  stop = true;
  user.join();
  ASSERT_TRUE(out);
  SCOPED_TRACE(Text(*out));
  EXPECT_TRUE(shot) << "the card never showed";
  EXPECT_TRUE(clicked);
  const base::ListValue* replies = out->FindList("replies");
  ASSERT_TRUE(replies && replies->size() == 13u);
  auto reply = [&](size_t i) { return (*replies)[i].GetIfDict(); };
  auto id_of = [&](size_t i) {
    const std::string* id = reply(i) ? reply(i)->FindStringByDottedPath("result.notificationId")
                                     : nullptr;
    return id ? *id : std::string();
  };
  const std::string accepted = id_of(0);
  // Searching backwards from position 0 can match at the very start alone, so this is a prefix
  // test. A missing id is an empty string here and fails it.
  EXPECT_EQ(accepted.rfind("agent-notification:", 0), 0u);
  // In order these are a blank title, a message of one tab, no message, and the lifetimes 0.5, 0
  // and 86401. Together with the accepted 1, 86400 and 2.0 they pin the rule: a whole number of
  // seconds from 1 to 86400, where the value counts and not its spelling.
  for (size_t i = 2; i <= 7; ++i) {
    ASSERT_NE(reply(i), nullptr) << i;
    EXPECT_EQ(reply(i)->FindBool("ok"), std::optional<bool>(false)) << i;
    const std::string* code = reply(i)->FindStringByDottedPath("error.code");
    EXPECT_EQ(code ? *code : "", "invalid_payload") << i;
    const std::string* reason = reply(i)->FindStringByDottedPath("error.details.reason");
    EXPECT_EQ(reason ? *reason : "", "invalid_params") << i;
  }
  const std::string* typed = reply(8)->FindStringByDottedPath("error.message");
  EXPECT_EQ(typed ? *typed : "", "field `expiresInSeconds` must be a number");
  const std::string timed_out = id_of(9);
  EXPECT_FALSE(timed_out.empty());
  EXPECT_FALSE(id_of(11).empty()) << "a day is allowed";
  EXPECT_FALSE(id_of(12).empty()) << "2.0 is whole";

  // Both decisions came back on the agent's channel, nothing else.
  std::vector<std::string> decisions;
  const base::ListValue* events = out->FindList("events");
  ASSERT_NE(events, nullptr);
  for (const base::Value& e : *events) {
    const base::DictValue* event = e.GetIfDict();
    // Events with other names are passed over, so the comparison below covers decisions alone. It
    // also fixes their order, the click during the first sleep and the timeout during the second,
    // and a decision for "Day" or "Two" would break it.
    if (!event || StringAt(*event, "event") != "notification.response") continue;
    const base::DictValue* payload = event->FindDict("payload");
    ASSERT_NE(payload, nullptr);
    decisions.push_back(StringAt(*payload, "notificationId") + " " + StringAt(*payload, "decision"));
  }
  EXPECT_EQ(decisions, (std::vector<std::string>{accepted + " accept", timed_out + " timeout"}));
  // The last two stay queued; the card shows the newest with the cards' own button.
  ASSERT_EQ(cards->cards().size(), 2u);
  EXPECT_EQ(cards->window()->title(), L"Two");
  EXPECT_EQ(cards->window()->button_title(), L"Run");
}

}  // namespace
}  // namespace ixo_client
