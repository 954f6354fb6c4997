// The stand-in engine's window, tab and profile model as the client sees it
// through IxoFramework, and what it reports through the delegate.
#include "ixo_stand_in_framework.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ixo_engine_test_delegate.h"

namespace ixo_engine {
namespace {

using ixo_engine_test::RecordingEngineDelegate;
using ixo_framework::WindowSnapshot;
using ixo_framework::WindowSnapshotFromEngine;

// Dispatches this thread's messages until `done` holds or `timeout_ms` passes.
bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms = 3000) {
  DWORD start = GetTickCount();
  while (true) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (GetTickCount() - start > timeout_ms) return false;
    Sleep(2);
  }
}

// Dispatches whatever is queued now, without waiting for more.
void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[128] = {};
  GetClassNameW(hwnd, name, 128);
  return name;
}

bool HasEvent(const IxoStandInFramework& fw, const std::string& needle) {
  for (const std::string& e : fw.events())
    if (e.find(needle) != std::string::npos) return true;
  return false;
}

class IxoStandInFrameworkTest : public ::testing::Test {
 protected:
  IxoStandInFrameworkTest() : fw_(MakeOptions(), &delegate_) {}
  static IxoStandInFramework::Options MakeOptions() {
    IxoStandInFramework::Options o;
    o.show_windows = false;
    return o;
  }
  void SetUp() override { ASSERT_TRUE(fw_.Start()); }

  // Opens a user window through the client's path and waits for its arrival.
  WindowId OpenArrived(const char* profile = "Default") {
    ixo_framework::WindowRequestRecord req = {};
    req.kind = ixo_framework::kUser;
    req.profile_id = profile;
    uint64_t token = 0;
    fw_.OpenBrowserWindow(&token, &req);
    size_t before = delegate_.arrivals.size();
    EXPECT_TRUE(PumpUntil([&] { return delegate_.arrivals.size() > before; }));
    return delegate_.arrivals.empty() ? 0 : delegate_.arrivals.back().window;
  }

  WindowSnapshot Snapshot(WindowId id) {
    const auto* record = fw_.GetWindowSnapshot(id, true);
    return record ? WindowSnapshotFromEngine(*record) : WindowSnapshot{};
  }

  std::vector<std::string> GroupsOf(WindowId id) {
    std::vector<std::string> tokens;
    for (const auto& group : Snapshot(id).groups) tokens.push_back(group.group_token);
    return tokens;
  }
  std::string GroupOfTab(WindowId id, TabId tab) {
    for (const auto& t : Snapshot(id).tabs) {
      if (t.tab_id == tab) return t.group_token;
    }
    return "(no such tab)";
  }

  RecordingEngineDelegate delegate_;
  IxoStandInFramework fw_;
};

TEST_F(IxoStandInFrameworkTest, RequestedWindowArrivesAfterTheCallWithItsTokenAndKind) {
  ixo_framework::WindowRequestRecord req = {};
  req.kind = ixo_framework::kSpaceBrowser;
  req.profile_id = "Default";
  req.incognito = 1;
  uint64_t token = 0;
  uint64_t answer = fw_.OpenBrowserWindow(&token, &req);
  ASSERT_NE(token, 0u);
  EXPECT_EQ(answer, token);
  // Posted: nothing reaches the client inside the call.
  EXPECT_TRUE(delegate_.arrivals.empty());
  ASSERT_TRUE(PumpUntil([&] { return !delegate_.arrivals.empty(); }));
  const auto& a = delegate_.arrivals[0];
  EXPECT_EQ(a.token, token);
  EXPECT_EQ(a.kind, ixo_framework::kSpaceBrowser);
  EXPECT_EQ(a.profile, "Default");
  EXPECT_TRUE(a.incognito);
  EXPECT_GT(a.window, 0);
  // The arrival comes before the first snapshot of the window.
  ASSERT_GE(delegate_.order.size(), 2u);
  EXPECT_EQ(delegate_.order[0], "created:" + std::to_string(a.window));
  EXPECT_EQ(delegate_.order[1], "changed:" + std::to_string(a.window));
}

TEST_F(IxoStandInFrameworkTest, EngineWindowsAreChromeWidgetTopLevelsWithAChild) {
  WindowId id = OpenArrived();
  ASSERT_FALSE(delegate_.arrivals.empty());
  HWND top = static_cast<HWND>(delegate_.arrivals.back().hwnd);
  ASSERT_TRUE(IsWindow(top));
  EXPECT_EQ(ClassOf(top), L"Chrome_WidgetWin_1");
  EXPECT_EQ(GetParent(top), nullptr);
  HWND child = GetWindow(top, GW_CHILD);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(ClassOf(child).rfind(L"Chrome_WidgetWin_", 0), 0u);
  EXPECT_EQ(fw_.FindWindow(id)->top, top);
  wchar_t caption[64] = {};
  GetWindowTextW(top, caption, 64);
  EXPECT_STREQ(caption, L"Ixo - New Tab");
}

TEST_F(IxoStandInFrameworkTest, WindowRequestsThatCannotBeMetAreRefused) {
  uint64_t token = 99;
  EXPECT_EQ(fw_.OpenBrowserWindow(&token, nullptr), 0u);
  EXPECT_EQ(token, 0u);
  ixo_framework::WindowRequestRecord req = {};
  req.profile_id = "No Such Profile";
  token = 99;
  EXPECT_EQ(fw_.OpenBrowserWindow(&token, &req), 0u);
  EXPECT_EQ(token, 0u);
  PumpPending();
  EXPECT_TRUE(delegate_.arrivals.empty());
  EXPECT_TRUE(fw_.window_ids().empty());
}

TEST_F(IxoStandInFrameworkTest, CloseIsReportedAfterTheCallAndTheWindowGoes) {
  WindowId id = OpenArrived();
  HWND top = fw_.FindWindow(id)->top;
  fw_.CloseWindow(id);
  EXPECT_TRUE(delegate_.closings.empty());
  ASSERT_TRUE(PumpUntil([&] { return !delegate_.closings.empty(); }));
  EXPECT_EQ(delegate_.closings[0], id);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_EQ(fw_.GetWindowSnapshot(id, true), nullptr);
  EXPECT_EQ(fw_.WindowInfoJson(id), nullptr);
}

TEST_F(IxoStandInFrameworkTest, UserClosingTheTopLevelTakesTheSameRoute) {
  WindowId id = OpenArrived();
  SendMessageW(fw_.FindWindow(id)->top, WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !delegate_.closings.empty(); }));
  EXPECT_EQ(delegate_.closings[0], id);
}

TEST_F(IxoStandInFrameworkTest, ClientCallsDuringClosingDoNotBreakTheClose) {
  WindowId id = OpenArrived();
  const ixo_framework::EngineWindowRecord* seen = nullptr;
  delegate_.on_closing = [&](WindowId w) { seen = fw_.GetWindowSnapshot(w, true); };
  fw_.CloseWindow(id);
  ASSERT_TRUE(PumpUntil([&] { return !delegate_.closings.empty(); }));
  ASSERT_NE(seen, nullptr);  // still readable while it closes
  EXPECT_EQ(fw_.FindWindow(id), nullptr);
}

TEST_F(IxoStandInFrameworkTest, RefusedCloseKeepsTheWindowAndSaysSo) {
  WindowId id = OpenArrived();
  std::string error;
  ASSERT_TRUE(fw_.RunControlCommand(
      "{\"cmd\":\"setCloseBehaviour\",\"window\":" + std::to_string(id) + ",\"mode\":\"refuse\"}",
      &error)) << error;
  fw_.CloseWindow(id);
  PumpUntil([] { return false; }, 100);
  EXPECT_TRUE(delegate_.closings.empty());
  EXPECT_NE(fw_.FindWindow(id), nullptr);
  EXPECT_EQ(fw_.Op177(id), 2);
  EXPECT_TRUE(HasEvent(fw_, "\"closeRefused\""));
}

TEST_F(IxoStandInFrameworkTest, DelayedCloseArrivesOnlyAfterItsDelay) {
  WindowId id = OpenArrived();
  std::string error;
  ASSERT_TRUE(fw_.RunControlCommand("{\"cmd\":\"setCloseBehaviour\",\"window\":" +
                                        std::to_string(id) + ",\"mode\":\"delay\",\"ms\":300}",
                                    &error)) << error;
  DWORD start = GetTickCount();
  fw_.CloseWindow(id);
  EXPECT_EQ(fw_.Op177(id), 1);
  ASSERT_TRUE(PumpUntil([&] { return !delegate_.closings.empty(); }));
  EXPECT_GE(GetTickCount() - start, 250u);
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(delegate_.closings.size(), 1u);
}

TEST_F(IxoStandInFrameworkTest, SecondCloseRequestWhilePendingReportsOnce) {
  WindowId id = OpenArrived();
  fw_.CloseWindow(id);
  fw_.CloseWindow(id);
  ASSERT_TRUE(PumpUntil([&] { return !delegate_.closings.empty(); }));
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(delegate_.closings.size(), 1u);
}

TEST_F(IxoStandInFrameworkTest, TabsAreListedInOrderWithTheActiveOneMarked) {
  WindowId id = OpenArrived();
  TabId second = 0, third = 0;
  fw_.OpenTab(&second, id, "https://example.com/a");
  fw_.OpenTab(&third, id, "");
  ASSERT_GT(second, 0);
  ASSERT_GT(third, second);
  WindowSnapshot snap = Snapshot(id);
  ASSERT_EQ(snap.tabs.size(), 3u);
  EXPECT_EQ(snap.tabs[1].tab_id, second);
  EXPECT_EQ(snap.tabs[1].url, "https://example.com/a");
  EXPECT_EQ(snap.tabs[1].index, 1);
  EXPECT_EQ(snap.tabs[2].url, "chrome://newtab/");
  EXPECT_TRUE(snap.tabs[2].active);
  EXPECT_FALSE(snap.tabs[1].active);
  EXPECT_EQ(snap.url, "chrome://newtab/");

  ASSERT_TRUE(fw_.ActivateTab(id, second));
  snap = Snapshot(id);
  EXPECT_TRUE(snap.tabs[1].active);
  EXPECT_EQ(snap.url, "https://example.com/a");
  EXPECT_FALSE(fw_.ActivateTab(id, 9999));
  EXPECT_FALSE(fw_.ActivateTab(9999, second));
}

// Tab id lists with a number that is no tab id (a lone "-", one past the id
// range) are refused as a whole, the groups untouched; a list of real ids
// groups and ungroups its tabs.
TEST_F(IxoStandInFrameworkTest, TabIdListsThatAreNoIdsAreRefusedAndChangeNoGroup) {
  WindowId id = OpenArrived();
  TabId second = 0;
  fw_.OpenTab(&second, id, "https://example.com/a");
  ASSERT_GT(second, 0);
  const std::string good = "[" + std::to_string(second) + "]";
  const char* made = fw_.CreateTabGroup(id, good.c_str());
  ASSERT_NE(made, nullptr);
  const std::string token = made;
  ASSERT_FALSE(token.empty());

  const std::string cases[] = {
      "[-]",
      "[" + std::to_string(second) + ",-]",
      "[99999999999999999999]",
      "[2147483648]",
      "[-2147483649]",
      "[" + std::to_string(second) + ",4294967296]",
  };
  for (const std::string& list : cases) {
    SCOPED_TRACE(list);
    const char* group = nullptr;
    bool added = true, removed = true;
    EXPECT_NO_THROW(group = fw_.CreateTabGroup(id, list.c_str()));
    EXPECT_EQ(group, nullptr);
    EXPECT_NO_THROW(added = fw_.AddTabsToGroup(id, token.c_str(), list.c_str()));
    EXPECT_FALSE(added);
    EXPECT_NO_THROW(removed = fw_.RemoveTabsFromGroup(id, list.c_str()));
    EXPECT_FALSE(removed);
    EXPECT_EQ(GroupsOf(id), (std::vector<std::string>{token})) << "no group made or dropped";
    EXPECT_EQ(GroupOfTab(id, second), token) << "the grouped tab stays in its group";
  }
  EXPECT_TRUE(fw_.RemoveTabsFromGroup(id, good.c_str()));
  EXPECT_EQ(GroupOfTab(id, second), "");
}

TEST_F(IxoStandInFrameworkTest, EveryChangeReachesTheClientWithANewPageStamp) {
  WindowId id = OpenArrived();
  size_t before = delegate_.changes.size();
  uint64_t stamp = delegate_.changes.back().snapshot.page_stamp;
  TabId tab = 0;
  fw_.OpenTab(&tab, id, "https://example.com/");
  ASSERT_EQ(delegate_.changes.size(), before + 1);
  EXPECT_EQ(delegate_.changes.back().snapshot.window_id, id);
  EXPECT_EQ(delegate_.changes.back().snapshot.tabs.size(), 2u);
  EXPECT_NE(delegate_.changes.back().snapshot.page_stamp, stamp);
}

TEST_F(IxoStandInFrameworkTest, TabBindingShowsAsTheTagAndClears) {
  WindowId id = OpenArrived();
  TabId tab = Snapshot(id).tabs.at(0).tab_id;
  fw_.SetTabBinding(id, tab, "row-7#b");
  EXPECT_EQ(Snapshot(id).tabs.at(0).tag, "row-7#b");
  fw_.SetTabBinding(id, tab, "");
  EXPECT_EQ(Snapshot(id).tabs.at(0).tag, "");
}

TEST_F(IxoStandInFrameworkTest, ClosingTheLastTabClosesTheWindow) {
  WindowId id = OpenArrived();
  TabId first = Snapshot(id).tabs.at(0).tab_id;
  TabId second = 0;
  fw_.OpenTab(&second, id, "https://example.com/");
  ASSERT_TRUE(fw_.CloseTab(id, second));
  EXPECT_EQ(Snapshot(id).tabs.size(), 1u);
  EXPECT_TRUE(Snapshot(id).tabs[0].active);
  EXPECT_FALSE(fw_.CloseTab(id, second));
  ASSERT_TRUE(fw_.CloseTab(id, first));
  ASSERT_TRUE(PumpUntil([&] { return !delegate_.closings.empty(); }));
  EXPECT_EQ(delegate_.closings[0], id);
}

TEST_F(IxoStandInFrameworkTest, OpenTabInAMissingWindowAnswersNoTab) {
  TabId tab = 55;
  fw_.OpenTab(&tab, 12345, "https://example.com/");
  EXPECT_EQ(tab, 0);
}

TEST_F(IxoStandInFrameworkTest, NavigationChangesTheActiveTabOnly) {
  WindowId id = OpenArrived();
  TabId second = 0;
  fw_.OpenTab(&second, id, "https://one.example/");
  fw_.NavigateWindow(id, "https://two.example/");
  WindowSnapshot snap = Snapshot(id);
  EXPECT_EQ(snap.tabs[1].url, "https://two.example/");
  EXPECT_EQ(snap.tabs[0].url, "chrome://newtab/");
}

TEST_F(IxoStandInFrameworkTest, WindowInfoNamesTheWindowsProfile) {
  std::string error;
  ASSERT_TRUE(fw_.RunControlCommand("{\"cmd\":\"addProfile\",\"id\":\"Profile 3\",\"name\":\"Work \\\"A\\\"\"}", &error));
  WindowId id = OpenArrived("Profile 3");
  const char* info = fw_.WindowInfoJson(id);
  ASSERT_NE(info, nullptr);
  EXPECT_NE(std::string(info).find("\"id\":\"Profile 3\""), std::string::npos) << info;
  std::string profiles = fw_.ListProfilesJson();
  EXPECT_NE(profiles.find("{\"id\":\"Default\",\"name\":\"Person 1\",\"loaded\":true}"),
            std::string::npos) << profiles;
  EXPECT_NE(profiles.find("\"name\":\"Work \\\"A\\\"\""), std::string::npos) << profiles;
}

TEST_F(IxoStandInFrameworkTest, CreatedProfileIsAnsweredLaterUnderTheRequestedName) {
  fw_.CreateProfile("Travel");
  EXPECT_TRUE(delegate_.created_profiles.empty());
  ASSERT_TRUE(PumpUntil([&] { return !delegate_.created_profiles.empty(); }));
  const std::string id = delegate_.created_profiles[0];
  ASSERT_FALSE(id.empty());
  std::string list = fw_.ListProfilesJson();
  EXPECT_NE(list.find("{\"id\":\"" + id + "\",\"name\":\"Travel\""), std::string::npos) << list;

  fw_.CreateProfile("");
  ASSERT_TRUE(PumpUntil([&] { return delegate_.created_profiles.size() == 2; }));
  EXPECT_EQ(delegate_.created_profiles[1], "");
}

// Listed late, a created profile appears only with its report.
TEST_F(IxoStandInFrameworkTest, ACreatedProfileListedLateAppearsWithItsReport) {
  fw_.SetListCreatedProfilesLateForTesting(true);
  fw_.CreateProfile("Travel");
  EXPECT_EQ(std::string(fw_.ListProfilesJson()).find("Travel"), std::string::npos);
  ASSERT_TRUE(PumpUntil([&] { return !delegate_.created_profiles.empty(); }));
  const std::string id = delegate_.created_profiles[0];
  std::string list = fw_.ListProfilesJson();
  EXPECT_NE(list.find("{\"id\":\"" + id + "\",\"name\":\"Travel\""), std::string::npos) << list;
}

TEST_F(IxoStandInFrameworkTest, ModalLoopsNestAndAnUnpairedEndIsIgnored) {
  fw_.BeginModal();
  fw_.BeginModal();
  EXPECT_EQ(fw_.modal_depth(), 2);
  fw_.EndModal();
  fw_.EndModal();
  EXPECT_EQ(fw_.modal_depth(), 0);
  fw_.EndModal();
  EXPECT_EQ(fw_.modal_depth(), 0);
  EXPECT_EQ(fw_.modal_unbalanced_ends(), 1);
  EXPECT_EQ(fw_.modal_begin_count(), 2);
}

TEST_F(IxoStandInFrameworkTest, UnmodelledOperationsAnswerAsRefusedAndSaySo) {
  WindowId id = OpenArrived();
  EXPECT_EQ(fw_.InterfaceVersion(), 19);
  EXPECT_FALSE(fw_.UngroupTabGroup(id, "group-1"));
  EXPECT_TRUE(HasEvent(fw_, "\"op\":\"UngroupTabGroup\""));
  int32_t w = 7, h = 7;
  EXPECT_EQ(fw_.GetFaviconPixels(id, "https://example.com/", &w, &h), nullptr);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  bool handled = true;
  EXPECT_FALSE(fw_.HandleJavaScriptDialog("t", true, nullptr, &handled));
  EXPECT_FALSE(handled);
  // Callers rely on these two never being null.
  ASSERT_NE(fw_.ImportBookmarksJson(id), nullptr);
  EXPECT_NE(std::string(fw_.ImportBookmarksJson(id)).find("\"children\""), std::string::npos);
  EXPECT_NE(fw_.DescribeLoginForm("t"), nullptr);
}

TEST_F(IxoStandInFrameworkTest, SpacesAndRulesPublishedByTheClientAreKept) {
  fw_.SetSpacesJson("[{\"id\":\"s1\",\"name\":\"Home\",\"windowId\":1}]");
  fw_.SetUrlRoutingRules("{\"rules\":[]}");
  EXPECT_EQ(fw_.spaces_json(), "[{\"id\":\"s1\",\"name\":\"Home\",\"windowId\":1}]");
  EXPECT_EQ(fw_.url_rules_json(), "{\"rules\":[]}");
  fw_.SetSpacesJson(nullptr);
  EXPECT_EQ(fw_.spaces_json(), "");
}

TEST_F(IxoStandInFrameworkTest, ChangeRecordIsNotReusedByASnapshotAskedDuringIt) {
  WindowId id = OpenArrived();
  const ixo_framework::EngineWindowRecord* asked = nullptr;
  const ixo_framework::EngineWindowRecord* given = nullptr;
  std::string url_after_ask;
  delegate_.on_changed = [&](const ixo_framework::EngineWindowRecord* record) {
    given = record;
    asked = fw_.GetWindowSnapshot(record->window_id, true);
    url_after_ask = record->url;
  };
  TabId tab = 0;
  fw_.OpenTab(&tab, id, "https://example.com/keep");
  ASSERT_NE(given, nullptr);
  ASSERT_NE(asked, nullptr);
  EXPECT_NE(asked, given);
  EXPECT_EQ(url_after_ask, "https://example.com/keep");
}

TEST_F(IxoStandInFrameworkTest, ParkedWindowIsRebuiltWithItsIdAfterScriptedRefusals) {
  std::string error;
  ASSERT_TRUE(fw_.RunControlCommand("{\"cmd\":\"parkWindow\",\"id\":40,\"profile\":\"Default\","
                                    "\"kind\":1,\"url\":\"https://parked.example/\",\"refuse\":1}",
                                    &error)) << error;
  EXPECT_EQ(fw_.MaterializeParkedWindow("Profile 9", 40), 2);  // another profile's id
  EXPECT_EQ(fw_.MaterializeParkedWindow("Default", 41), 2);
  EXPECT_EQ(fw_.MaterializeParkedWindow("Default", 40), 1);
  EXPECT_TRUE(delegate_.arrivals.empty());
  EXPECT_EQ(fw_.MaterializeParkedWindow("Default", 40), 0);
  EXPECT_TRUE(delegate_.arrivals.empty());  // arrives later
  ASSERT_TRUE(PumpUntil([&] { return !delegate_.arrivals.empty(); }));
  EXPECT_EQ(delegate_.arrivals[0].restored_from, 40);
  EXPECT_EQ(delegate_.arrivals[0].kind, 1);
  EXPECT_EQ(Snapshot(delegate_.arrivals[0].window).url, "https://parked.example/");
  // Rebuilt once: the parked window is gone.
  EXPECT_EQ(fw_.MaterializeParkedWindow("Default", 40), 2);
}

TEST_F(IxoStandInFrameworkTest, EndOfSessionReachingAWindowIsRecorded) {
  WindowId id = OpenArrived();
  SendMessageW(fw_.FindWindow(id)->top, WM_ENDSESSION, TRUE, 0);
  EXPECT_TRUE(HasEvent(fw_, "{\"event\":\"endSession\",\"window\":" + std::to_string(id) +
                                ",\"ending\":true}"));
  SendMessageW(fw_.FindWindow(id)->page, WM_ENDSESSION, FALSE, 0);
  EXPECT_TRUE(HasEvent(fw_, "{\"event\":\"endSession\",\"window\":" + std::to_string(id) +
                                ",\"page\":true,\"ending\":false}"));
}

TEST_F(IxoStandInFrameworkTest, PreferencePushesAreKeptAndTheLocaleFallsBack) {
  fw_.SetPeekViewEnabled(true, false);
  fw_.SetProfileRestoreSession("Default", true);
  fw_.SetAppearanceChoice(2);
  fw_.SetAppearanceChoice(1);
  EXPECT_EQ(fw_.preferences().at("peekView"), "true,false");
  EXPECT_EQ(fw_.preferences().at("restoreLastSession:Default"), "true");
  EXPECT_EQ(fw_.preferences().at("appearance"), "1");
  EXPECT_STREQ(fw_.SetDisplayLanguage("fr-FR"), "en-US");
  EXPECT_EQ(fw_.preferences().at("displayLanguage"), "fr-FR");
  EXPECT_FALSE(HasEvent(fw_, "\"refused\""));
}

TEST_F(IxoStandInFrameworkTest, WindowDestroyedFromOutsideIsReportedClosedOnce) {
  WindowId id = OpenArrived();
  ASSERT_TRUE(DestroyWindow(fw_.FindWindow(id)->top));
  ASSERT_TRUE(PumpUntil([&] { return !delegate_.closings.empty(); }));
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(delegate_.closings, (std::vector<WindowId>{id}));
  EXPECT_EQ(fw_.FindWindow(id), nullptr);
}

}  // namespace
}  // namespace ixo_engine
