// The content-blocking verbs as the test rig calls them on the coordinator's
// own dispatcher over the stand-in engine: the state Settings shows, one
// change at a time carried to the engine's blocking, and the site menu's data
// of a window's page with its blocking row flipped, then the site menu itself
// opened with a real click; an agent is refused all three.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/ixo_state_waits.h"
#include "common/ixo_popup_watch.h"
#include "ixo_content_blocking.h"
#include "ixo_shell_layout.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_site_menu.h"
#include "ixo_verbs_history_test_util.h"

namespace ixo_client {
namespace {

// Takes a dotted path such as "needsDownload.ads". A missing or non-boolean value gives nullopt,
// which the tests can tell apart from a real false.
std::optional<bool> BoolAt(const base::DictValue& dict, const char* path) {
  const base::Value* value = dict.FindByDottedPath(path);
  return value ? value->GetIfBool() : std::nullopt;
}

// Finds a list by its id in the state a verb returned, or null. The pointer reaches into `state`,
// so the answer it came from must be kept while it is used.
const base::DictValue* ListOf(const base::DictValue& state, const std::string& id) {
  const base::ListValue* lists = state.FindList("lists");
  if (!lists) return nullptr;
  for (const base::Value& l : *lists) {
    if (l.GetIfDict() && StringAt(*l.GetIfDict(), "id") == id) return l.GetIfDict();
  }
  return nullptr;
}

class ContentBlockingVerbsTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests use `service_` without
  // checking it again.
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    service_ = coordinator().services().content_blocking().Service();
    ASSERT_NE(service_, nullptr);
  }
  IxoCoordinator& coordinator() { return built_.coordinator(); }
  ixo_engine::IxoStandInFramework& engine() { return built_.engine(); }
  // The verb's answer once the profile's state has arrived.
  base::DictValue ReadyState(const std::string& profile) {
    // Polls with `refresh` off, so the polling itself asks for no read; the caller has to have
    // started one. On a timeout the last answer is returned as it stands, so callers check it.
    base::DictValue answer;
    PumpUntil(
        [&] {
          answer = RigVerb(coordinator(), "agentSpace.contentBlocking.get",
                           R"({"profileId":")" + profile + R"(","refresh":false})");
          // Being ready isn't enough: requests still under way could change the state just after
          // it was returned.
          return answer.FindBool("ready") == true && service_->pending_requests_for_testing() == 0;
        },
        5000);
    return answer;
  }
  const ixo_engine::IxoStandInFramework::BlockListModel* EngineList(const std::string& id) {
    // Looks only in the Default profile, and searches afresh on each call, so polling sees lists
    // being added and removed. The pointer belongs to the engine and shouldn't be kept across a
    // change.
    for (const auto& l : engine().Blocking("Default")->lists) {
      if (l.id == id) return &l;
    }
    return nullptr;
  }
  base::DictValue Set(const std::string& members) {
    // `members` is raw JSON without braces, placed after the profile.
    // `"category":"ads","enabled":true` becomes
    // `{"profileId":"Default","category":"ads","enabled":true}`.
    return RigVerb(coordinator(), "agentSpace.contentBlocking.set",
                   R"({"profileId":"Default",)" + members + "}");
  }

  // Owns the coordinator and the engine. `service_` below is only borrowed from it.
  BuiltInCoordinator built_;
  IxoContentBlocking* service_ = nullptr;
};

// The state as Settings shows it, and each change carried to the engine: only
// the first change of a call is made, a malformed one changes nothing.
TEST_F(ContentBlockingVerbsTest, GetReadsTheProfilesStateAndSetMakesOneChangeInTheEngine) {
  ExpectRefusals(coordinator(), "agentSpace.contentBlocking.get",
                 {
                     {R"({})", "invalid_payload", "missing required field `profileId`"},
                     {R"({"profileId":""})", "invalid_payload",
                      "field `profileId` must not be empty"},
                     {R"({"profileId":"Default","refresh":"yes"})", "invalid_payload",
                      "field `refresh` must be a boolean"},
                 });
  // Without a refresh a profile never read stays unread.
  std::string error;
  // Adds the profile on the engine's side only, so the engine knows "Work" while the blocking
  // service hasn't read it yet.
  ASSERT_TRUE(engine().RunControlCommand(R"({"cmd":"addProfile","id":"Work","name":"Work"})",
                                         &error))
      << error;
  base::DictValue unread = RigVerb(coordinator(), "agentSpace.contentBlocking.get",
                                   R"({"profileId":"Work","refresh":false})");
  EXPECT_EQ(unread.FindBool("ok"), std::optional<bool>(true)) << Text(unread);
  EXPECT_EQ(unread.FindBool("ready"), std::optional<bool>(false));
  // An unread profile has no `state` member at all, so a caller can't mistake default values for
  // the real ones.
  EXPECT_EQ(unread.Find("state"), nullptr);
  EXPECT_EQ(unread.FindBool("chooserOpen"), std::optional<bool>(false));
  EXPECT_EQ(unread.FindDouble("chooserHwnd"), std::optional<double>(0));
  // What it would have done was posted before this.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(service_->FindProfile("Work"), nullptr) << "a read without refresh attached it";
  // A change to an unread profile starts its read and waits for it.
  base::DictValue early = RigVerb(coordinator(), "agentSpace.contentBlocking.set",
                                  R"({"profileId":"Work","category":"ads","enabled":true})");
  // The change is refused and not queued: only the read it started goes on, and the caller has to
  // send the change again once the profile is ready.
  EXPECT_EQ(StringAt(early, "error"), "not_ready") << Text(early);
  EXPECT_TRUE(PumpUntil([&] { return service_->FindProfile("Work") != nullptr; }, 5000));
  // `modes[0]` is the ads category; the accepted change further down flips this same entry in the
  // Default profile.
  EXPECT_FALSE(engine().Blocking("Work")->modes[0]) << "the refused change was made";

  // Leaves `refresh` out so that the profile is read, since the polling in `ReadyState` after it
  // turns refreshing off.
  RigVerb(coordinator(), "agentSpace.contentBlocking.get", R"({"profileId":"Default"})");
  base::DictValue got = ReadyState("Default");
  // The full state can be long, so only the first 600 characters go into a failure's trace.
  SCOPED_TRACE(Text(got).substr(0, 600));
  ASSERT_EQ(got.FindBool("ready"), std::optional<bool>(true));
  EXPECT_EQ(got.FindBool("unavailable"), std::optional<bool>(false));
  const base::DictValue* state = got.FindDict("state");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->FindBool("blockAds"), std::optional<bool>(false));
  const base::DictValue* ads = ListOf(*state, "stand-in-ads");
  ASSERT_NE(ads, nullptr);
  EXPECT_EQ(StringAt(*ads, "name"), "Stand-in ads");
  // `checked` is the user's choice and `available` says whether the list can be used. The two are
  // independent, and here the list is chosen but not there.
  EXPECT_EQ(ads->FindBool("checked"), std::optional<bool>(true));
  EXPECT_EQ(ads->FindBool("available"), std::optional<bool>(false));
  // Checked but never downloaded: no category has a ready list.
  EXPECT_EQ(BoolAt(*state, "needsDownload.ads"), std::optional<bool>(true));
  const IxoContentBlockingState* kept = service_->FindProfile("Default");
  ASSERT_NE(kept, nullptr);
  // The expected text is built from the service's own state by the same function, so rewording the
  // summary doesn't break the test, while a summary made from other state does.
  EXPECT_EQ(StringAt(*state->FindDict("summaries"), "trackers"),
            WideToUtf8(ContentBlockingSummaryText(IxoContentBlockingCategory::kTrackers, *kept)));
  EXPECT_FALSE(StringAt(*state->FindDict("summaries"), "ads").empty());

  // A change needs both its target and its value: a category without `enabled` or a list without
  // `checked` is refused. Names are case-sensitive, so "Ads" is unknown, and `refreshLists` set to
  // false asks for nothing and counts as no change.
  ExpectRefusals(coordinator(), "agentSpace.contentBlocking.set",
                 {
                     {R"({"category":"ads","enabled":true})", "invalid_payload",
                      "missing required field `profileId`"},
                     {R"({"profileId":"Default"})", "invalid_payload", ""},
                     {R"({"profileId":"Default","category":"Ads","enabled":true})",
                      "invalid_payload", ""},
                     {R"({"profileId":"Default","category":"ads"})", "invalid_payload", ""},
                     {R"({"profileId":"Default","list":"stand-in-ads"})", "invalid_payload", ""},
                     {R"({"profileId":"Default","refreshLists":false})", "invalid_payload", ""},
                     {R"({"profileId":"Default","category":"ads","enabled":"on"})",
                      "invalid_payload", "field `enabled` must be a boolean"},
                     {R"({"profileId":"Default","download":"stand-in-ads"})", "invalid_payload",
                      "field `download` must be a list"},
                     {R"({"profileId":"Default","addCustomList":"Mine"})", "invalid_payload",
                      "field `addCustomList` must be an object"},
                 });
  // What it would have done was posted before this.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(engine().Blocking("Default")->modes[0]) << "a refused change reached the engine";

  // The category goes first; the list change beside it is left alone.
  base::DictValue set = Set(R"("category":"ads","enabled":true,"list":"stand-in-ads","checked":false)");
  EXPECT_EQ(set.FindBool("ok"), std::optional<bool>(true)) << Text(set);
  // The verb's ok only says the change was accepted. The engine gets it through messages, so the
  // test waits for the engine's own flag.
  ASSERT_TRUE(PumpUntil([&] { return engine().Blocking("Default")->modes[0]; }, 5000));
  // Looked at only after the category change has arrived. The list started out checked, so a
  // second change from the same call would have shown here as false.
  EXPECT_TRUE(EngineList("stand-in-ads")->checked) << "a second change of the call was made";

  set = Set(R"("list":"stand-in-trackers","checked":false)");
  EXPECT_EQ(set.FindBool("ok"), std::optional<bool>(true)) << Text(set);
  ASSERT_TRUE(PumpUntil([&] { return !EngineList("stand-in-trackers")->checked; }, 5000));

  // A `url` that isn't a string doesn't get the call refused: the list is still made from its name
  // and rules.
  set = Set(R"("addCustomList":{"name":"Mine","rules":"||ads.example^","url":7})");
  EXPECT_EQ(set.FindBool("ok"), std::optional<bool>(true)) << Text(set);
  std::string custom_id;
  // The verb's answer isn't used for the new list's id. It is found in the engine by the list's
  // name and custom flag, then used to look the list up in the state and to remove it.
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (const auto& l : engine().Blocking("Default")->lists) {
          if (l.custom && l.name == "Mine") custom_id = l.id;
        }
        return !custom_id.empty();
      },
      5000));
  base::DictValue after = ReadyState("Default");
  // The engine having the list doesn't mean the service has read it back, and `ReadyState` may
  // still return the state from before. So it is asked again until the list's id turns up.
  PumpUntil(
      [&] {
        after = ReadyState("Default");
        return after.FindDict("state") && ListOf(*after.FindDict("state"), custom_id);
      },
      5000);
  const base::DictValue* mine = ListOf(*after.FindDict("state"), custom_id);
  ASSERT_NE(mine, nullptr) << Text(after);
  EXPECT_EQ(mine->FindBool("custom"), std::optional<bool>(true));
  // The two earlier changes must still stand, which shows that adding a list didn't reset the
  // category or the other list's choice.
  EXPECT_EQ(after.FindDict("state")->FindBool("blockAds"), std::optional<bool>(true));
  EXPECT_EQ(ListOf(*after.FindDict("state"), "stand-in-trackers")->FindBool("checked"),
            std::optional<bool>(false));

  set = Set(R"("removeCustomList":")" + custom_id + "\"");
  EXPECT_EQ(set.FindBool("ok"), std::optional<bool>(true)) << Text(set);
  EXPECT_TRUE(PumpUntil([&] { return EngineList(custom_id) == nullptr; }, 5000));
}

// The site menu's data for a window's page, its blocking row flipped as a
// click does, then the menu itself opened by a click on the site button.
TEST_F(ContentBlockingVerbsTest, SiteMenuReadsThePageAndFlipsItsBlockingRow) {
  // No window is open yet. Wrongly typed members are still reported as such, so the payload is
  // checked before a window is looked for; the empty payload passes that check and fails on the
  // window.
  ExpectRefusals(coordinator(), "agentSpace.contentBlocking.siteMenu",
                 {
                     {R"({})", "window_not_open", ""},
                     {R"({"windowId":"x"})", "invalid_payload",
                      "field `windowId` must be an integer"},
                     {R"({"blocking":"off"})", "invalid_payload",
                      "field `blocking` must be a boolean"},
                 });
  // The address matters to later checks: https gives the "secure" state, and its host,
  // `shop.example`, is what the exception list stores.
  const ixo_framework::WindowId window = engine().OpenWindowForTesting(
      ixo_framework::kUser, "Default", "Shop", "https://shop.example/cart");
  ASSERT_TRUE(PumpUntil([&] { return coordinator().shell_table().FindByKey(window); }, 5000));
  auto* shell = dynamic_cast<IxoShellWindow*>(coordinator().shell_table().FindByKey(window));
  ASSERT_NE(shell, nullptr);
  HWND hwnd = shell->window_handle();
  // The window is shown on top at a fixed place and size because a real mouse click has to reach
  // it later. Calls without a `windowId` are also expected to answer for this window.
  SetWindowPos(hwnd, HWND_TOP, 30, 30, 1000, 640, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  EXPECT_TRUE(ixo_test::WaitForForeground(hwnd));
  // Sent while a window is open, to show that an unknown id is refused and doesn't fall back to
  // the open one.
  ExpectRefusals(coordinator(), "agentSpace.contentBlocking.siteMenu",
                 {{R"({"windowId":987654})", "window_not_open", ""}});
  RigVerb(coordinator(), "agentSpace.contentBlocking.get", R"({"profileId":"Default"})");
  ASSERT_EQ(ReadyState("Default").FindBool("ready"), std::optional<bool>(true));
  // Needs the ready state just checked, as a change to an unread profile is refused. Trackers
  // blocking, `modes[2]`, is on first so that the site menu has something to switch off.
  EXPECT_EQ(Set(R"("category":"trackers","enabled":true)").FindBool("ok"), std::optional<bool>(true));
  ASSERT_TRUE(PumpUntil([&] { return engine().Blocking("Default")->modes[2]; }, 5000));

  base::DictValue plain = RigVerb(coordinator(), "agentSpace.contentBlocking.siteMenu");
  SCOPED_TRACE(Text(plain));
  EXPECT_EQ(plain.FindBool("ok"), std::optional<bool>(true));
  EXPECT_EQ(plain.Find("applied"), nullptr) << "nothing was asked to change";
  ASSERT_NE(plain.FindDict("menu"), nullptr);
  EXPECT_EQ(StringAt(*plain.FindDict("menu"), "url"), "https://shop.example/cart");
  EXPECT_EQ(StringAt(*plain.FindDict("menu"), "security"), "secure");
  EXPECT_EQ(BoolAt(*plain.FindDict("menu"), "contentBlocking.blocking"),
            std::optional<bool>(true));

  base::DictValue off = RigVerb(coordinator(), "agentSpace.contentBlocking.siteMenu",
                                "{\"windowId\":" + std::to_string(window) + ",\"blocking\":false}");
  // The engine's own answer (whether the page reloads to take the change).
  EXPECT_TRUE(off.FindBool("applied").has_value()) << Text(off);
  EXPECT_EQ(BoolAt(*off.FindDict("menu"), "contentBlocking.blocking"),
            std::optional<bool>(false))
      << Text(off);
  // A reference to the engine's live list, not a copy. The last check of this test reads it again
  // to see the exception gone.
  const std::vector<std::string>& exceptions = engine().Blocking("Default")->exceptions;
  EXPECT_NE(std::find(exceptions.begin(), exceptions.end(), "shop.example"), exceptions.end());
  // Settings' view follows: the site is among the exceptions.
  bool listed = false;
  // Reads with `refresh` off, so the exception has to reach the service's state without this call
  // asking for it.
  PumpUntil(
      [&] {
        base::DictValue got = RigVerb(coordinator(), "agentSpace.contentBlocking.get",
                                      R"({"profileId":"Default","refresh":false})");
        const base::ListValue* sites =
            got.FindDict("state") ? got.FindDict("state")->FindList("siteExceptions") : nullptr;
        // Reset on each round so that the result describes the latest answer and not an earlier
        // one.
        listed = false;
        for (size_t i = 0; sites && i < sites->size(); ++i) {
          listed = listed || (*sites)[i].GetString() == "shop.example";
        }
        return listed;
      },
      5000);
  EXPECT_TRUE(listed) << "the exception never reached the profile's state";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());

  // The menu a person opens now shows the site unblocked.
  IxoShellLayout layout;
  shell->ComputeLayout(&layout, false);
  // An empty rectangle would mean the button isn't laid out, and the click below would land on
  // something else.
  ASSERT_LT(layout.siteInfo.left, layout.siteInfo.right);
  // The middle of the button, in client coordinates: edges at 10 and 40 would give 25. The mouse
  // tool takes screen coordinates, hence the conversion that follows.
  POINT site{(layout.siteInfo.left + layout.siteInfo.right) / 2,
             (layout.siteInfo.top + layout.siteInfo.bottom) / 2};
  ClientToScreen(hwnd, &site);
  RECT area{};
  // Starts as the window's rectangle and is widened by the menu's when it opens, so the picture
  // holds both even where the menu reaches past the window.
  GetWindowRect(hwnd, &area);
  bool shot = false;
  {
    ixo_test::PopupWatch watch(6000);
    // Set before the click, so that the opening can't be missed. A failed ASSERT in here leaves
    // only the callback, not the test; `shot` then stays false and the check after the block
    // reports it.
    watch.onOpen = [&](HWND popup) {
      ASSERT_TRUE(ixo_test::WaitForPainted(popup));
      RECT menu{};
      GetWindowRect(popup, &menu);
      UnionRect(&area, &area, &menu);
      shot = ixo_test::SaveXScreenAreaPng(area, ixo_test::ExeDir() + L"\\verbs_site_menu.png");
      // Closes the menu again, which the wait below depends on.
      EndMenu();
    };
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(site.x) + L" " +
                                     std::to_wstring(site.y) + L" click 1"));
    // Both conditions are needed: before the click takes effect the menu isn't open either, so
    // that alone would end the wait too early.
    PumpUntil([&] { return watch.openings() >= 1 && !shell->menus()->site_menu().open(); }, 6000);
  }
  EXPECT_TRUE(shot) << "the site menu did not open";

  // Switching the row back on takes the site's exception out again, which brings the page back
  // under the profile's blocking.
  base::DictValue on = RigVerb(coordinator(), "agentSpace.contentBlocking.siteMenu",
                               R"({"blocking":true})");
  EXPECT_TRUE(on.FindBool("applied").has_value()) << Text(on);
  EXPECT_EQ(BoolAt(*on.FindDict("menu"), "contentBlocking.blocking"), std::optional<bool>(true));
  EXPECT_EQ(std::find(exceptions.begin(), exceptions.end(), "shop.example"), exceptions.end());
}

// An agent never reaches the blocking verbs, whatever it is allowed.
TEST_F(ContentBlockingVerbsTest, AnAgentIsRefusedTheBlockingVerbs) {
  // Both permissions are granted so that neither can be the cause of a refusal; what remains is
  // the rule that keeps these verbs to the test rig.
  coordinator().preferences().SetCdpAgentAccessEnabled(true);
  coordinator().preferences().SetAgentUserSpaceOperationsEnabled(true);
  IxoControlServer& server = ServerOf(coordinator());
  ixo_test::ControlRelay relay(server.pipe_name());
  // The payloads are well formed, and the `set` call would turn ads blocking on if it were let
  // through, which the last check looks for.
  std::optional<base::DictValue> out = ixo_test::RunAgentCalls(
      relay.port(), server.token_for_testing(),
      R"([{"type":"agentSpace.contentBlocking.get","payload":{"profileId":"Default"}},)"
      R"({"type":"agentSpace.contentBlocking.set","payload":{"profileId":"Default",)"
      R"("category":"ads","enabled":true}},)"
      R"({"type":"agentSpace.contentBlocking.siteMenu","payload":{"blocking":false}}])");
  ASSERT_TRUE(out);
  SCOPED_TRACE(Text(*out));
  const base::ListValue* replies = out->FindList("replies");
  // The count is settled before the loop indexes the replies, one for each call in the order sent.
  ASSERT_TRUE(replies && replies->size() == 3u);
  for (size_t i = 0; i < 3; ++i) {
    const base::DictValue* reply = (*replies)[i].GetIfDict();
    ASSERT_NE(reply, nullptr) << i;
    const std::string* code = reply->FindStringByDottedPath("error.code");
    EXPECT_EQ(code ? *code : "", "test_rig_only") << i;
  }
  // What it would have done was posted before this.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // The fixture is new for this test and nothing else here turns ads on, so a true value could
  // only come from the agent's call.
  EXPECT_FALSE(engine().Blocking("Default")->modes[0]) << "a refused agent changed blocking";
}

}  // namespace
}  // namespace ixo_client
