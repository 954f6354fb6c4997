// The coordinator with this build's own neighbours over the stand-in engine,
// keeping what the engine and the stores hold in step: URL rules landed by
// sync reach the engine's routing document and outlive a save of the rules
// editor that was open when they landed, engine profile names reach the
// local store at a profile load, tabs bound to either pane of a pinned split
// are repaired, the account's sync phase is the service's, and the sidebar
// host's reader slots answer and ask the companion's reader, whose offer
// alone shows a window's reader button, which follows the tab a click on
// its row activates; an account
// change refreshes every window's extension shelf.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_account_and_feedback.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_wait_for_shell.h"
#include "ixo_reader_bridge.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_space_manager_service.h"
#include "ixo_split_member_id.h"
#include "ixo_sync_url_rule_access.h"
#include "ixo_url_rules_list.h"
#include "ixo_url_rules_window.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

// The test's thread is the coordinator's: closures run where they are handed.
SyncRunOnUi RunHere() {
  return [](const std::function<void()>& closure) {
    closure();
    return true;
  };
}

TEST(IxoCoordinatorBuiltInDataTest, UrlRulesLandedBySyncReachTheEnginesRoutingDocument) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // The rule sends its pages into a Space other than the one a new window
  // shows: a page for the window's own Space stays in the window.
  SpaceRestoreRecord record;
  record.name = "Docs";
  record.profileId = "Default";
  const std::string space = built.coordinator().services().space_manager().CreateSpaceFrom(record);
  ASSERT_FALSE(space.empty());
  ASSERT_NE(space, built.coordinator().services().space_manager().DefaultSpaceId());
  ASSERT_EQ(built.engine().url_rules_json().find("docs.example"), std::string::npos);

  sync::UrlRuleSyncOp arrival;
  arrival.kind = sync::UrlRuleSyncOpKind::UpsertRenumberTarget;
  arrival.syncId = "rule-1";
  arrival.fields = sync::UrlRuleSyncFields{"rule-1", space, "Docs.Example", "/guide", false, 0, 5,
                                           6, 7};
  bool not_applied = true;
  IxoSyncUrlRuleAccess access(RunHere(), built.coordinator().sync().MakeLocalStoreHooks());
  sync::UrlRuleBatchOutcome outcome;
  EXPECT_EQ(access.Apply({arrival}, {}, &not_applied, &outcome), sync::UrlRuleApplyError::None);
  EXPECT_FALSE(not_applied);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());

  const std::string& routing = built.engine().url_rules_json();
  EXPECT_NE(routing.find("docs.example"), std::string::npos) << routing;
  EXPECT_NE(routing.find(space), std::string::npos) << routing;
  // The engine now routes a page of that host into the rule's Space.
  WindowId window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                                        "https://page.test/");
  IxoShellWindow* shell = nullptr;
  ASSERT_TRUE(WaitForShellOf(built.coordinator(), window, &shell));
  EXPECT_EQ(built.engine().NavigateForTesting(window, "https://docs.example/guide/start"), space);
}

// Clicks the middle of a control with the real pointer.
bool ClickControl(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  return ixo_test::RunXdotool(L"mousemove " + std::to_wstring((r.left + r.right) / 2) + L" " +
                              std::to_wstring((r.top + r.bottom) / 2) + L" click 1");
}

std::wstring ControlText(HWND control) {
  wchar_t text[128] = {};
  GetWindowTextW(control, text, 128);
  return text;
}

TEST(IxoCoordinatorBuiltInDataTest, SavingTheUrlRulesEditorKeepsARuleSyncLandedWhileItWasOpen) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  std::string space;
  ASSERT_TRUE(PumpUntil([&] {
    space = coordinator.services().space_manager().DefaultSpaceId();
    return !space.empty();
  }, 10000));

  coordinator.OpenUrlRules(nullptr);
  IxoUrlRulesWindow* window = LiveUrlRulesWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == window->Hwnd(); }, 10000));
  ASSERT_TRUE(window->rows().empty());
  ASSERT_TRUE(ClickControl(window->button(kUrlRulesAddButton)));
  ASSERT_TRUE(PumpUntil([&] {
    return window->rows().size() == 1 &&
           GetFocus() == window->list()->EditOfRow(window->rows()[0].id);
  }, 10000));
  HWND edit = window->list()->EditOfRow(window->rows()[0].id);
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 20 mine.example"));
  ASSERT_TRUE(PumpUntil([&] { return ControlText(edit) == L"mine.example"; }, 10000));

  // A rule of another device lands while the editor is open.
  sync::UrlRuleSyncOp arrival;
  arrival.kind = sync::UrlRuleSyncOpKind::UpsertRenumberTarget;
  arrival.syncId = "rule-1";
  arrival.fields = sync::UrlRuleSyncFields{"rule-1", space, "Docs.Example", "/guide", false, 0, 5,
                                           6, 7};
  bool not_applied = true;
  IxoSyncUrlRuleAccess access(RunHere(), coordinator.sync().MakeLocalStoreHooks());
  sync::UrlRuleBatchOutcome outcome;
  ASSERT_EQ(access.Apply({arrival}, {}, &not_applied, &outcome), sync::UrlRuleApplyError::None);
  ASSERT_FALSE(not_applied);
  ASSERT_TRUE(PumpUntil([&] {
    for (const IxoUrlRuleEntry& entry : coordinator.services().url_rule_router().RuleEntries()) {
      if (entry.rule.host == "docs.example") return true;
    }
    return false;
  }, 10000));
  EXPECT_EQ(window->rows().size(), 1u) << "the open editor does not follow the landing";
  RECT area{};
  GetWindowRect(window->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(area, ixo_test::ExeDir() +
                                                    L"\\url_rules_editor_sync_landed.png"));

  ASSERT_TRUE(ClickControl(window->button(kUrlRulesSaveButton)));
  ASSERT_TRUE(PumpUntil([] { return LiveUrlRulesWindow() == nullptr; }, 10000));
  coordinator.FlushDeferredSaves();

  bool landed_kept = false;
  bool typed_saved = false;
  for (const LocalStoreUrlRule& rule : coordinator.local_store().UrlRules(false)) {
    if (rule.host == "docs.example") {
      landed_kept = true;
      EXPECT_EQ(rule.syncId.value_or(""), "rule-1");
      EXPECT_EQ(rule.pathPrefix.value_or(""), "/guide");
      EXPECT_EQ(rule.spaceId, space);
    }
    if (rule.host == "*.mine.example") typed_saved = true;
  }
  EXPECT_TRUE(landed_kept) << "the save deleted a rule the editor never showed";
  EXPECT_TRUE(typed_saved);
}

TEST(IxoCoordinatorBuiltInDataTest, EveryProfileLoadRefreshesTheStoredProfileNames) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ASSERT_TRUE(coordinator.local_store().is_open());
  // Renamed in the engine, outside the client: only a profile load tells it.
  built.engine().RenameProfile("Default", "  Work  ");
  coordinator.delegate()->OnProfileLoaded("Default");
  const auto& profiles = coordinator.local_store().profiles();
  auto it = profiles.find("Default");
  ASSERT_NE(it, profiles.end());
  ASSERT_TRUE(it->second.displayName);
  EXPECT_EQ(*it->second.displayName, "Work");

  built.engine().RenameProfile("Default", "Home");
  coordinator.delegate()->OnProfileLoaded("Default");
  EXPECT_EQ(coordinator.local_store().profiles().at("Default").displayName.value_or(""), "Home");
  // An unnamed load is not a load: nothing is read.
  built.engine().RenameProfile("Default", "Elsewhere");
  coordinator.delegate()->OnProfileLoaded("");
  EXPECT_EQ(coordinator.local_store().profiles().at("Default").displayName.value_or(""), "Home");
}

// A profile renamed from the settings window has its new name stored at once,
// without waiting for the engine to load it again.
TEST(IxoCoordinatorBuiltInDataTest, RenamingAProfileInTheSettingsStoresItsNewName) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ASSERT_TRUE(coordinator.local_store().is_open());
  IxoSettingsWindowHost& settings = coordinator.settings_controller();
  ASSERT_TRUE(settings.RenameProfile("Default", "Home base"));
  const auto& profiles = coordinator.local_store().profiles();
  auto it = profiles.find("Default");
  ASSERT_NE(it, profiles.end());
  EXPECT_EQ(it->second.displayName.value_or(""), "Home base");
  // A refused rename stores nothing.
  EXPECT_FALSE(settings.RenameProfile("Default", "Ixo Agent (reserved)"));
  EXPECT_EQ(coordinator.local_store().profiles().at("Default").displayName.value_or(""),
            "Home base");
}

// A shell window over a user window of the engine with a split of two tabs
// saved as a pinned row; the row ids of the primary and the linked row.
struct PinnedSplit {
  WindowId window = 0;
  std::vector<TabId> tabs;
  std::string primary;
  std::string linked;
};

PinnedSplit MakePinnedSplit(BuiltInCoordinator& built) {
  PinnedSplit out;
  out.window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                                   "https://page.test/");
  IxoCoordinator& coordinator = built.coordinator();
  IxoShellWindow* shell = nullptr;
  EXPECT_TRUE(WaitForShellOf(coordinator, out.window, &shell));
  EXPECT_NE(shell, nullptr);
  if (!shell) return out;
  const auto* snapshot = coordinator.window_cache().Find(out.window);
  EXPECT_TRUE(snapshot && !snapshot->tabs.empty());
  if (!snapshot || snapshot->tabs.empty()) return out;
  out.tabs.push_back(snapshot->tabs.front().tab_id);
  TabId second = 0;
  built.engine().OpenTab(&second, out.window, "https://second.test/");
  EXPECT_NE(second, 0);
  out.tabs.push_back(second);
  EXPECT_NE(built.engine().CreateSplit(out.window, out.tabs[0], out.tabs[1], "horizontal"),
            nullptr);
  EXPECT_TRUE(ixo_test::WaitForPostedMessages());
  coordinator.window_cache().Refresh(&built.engine(), out.window);
  const std::string pinned = coordinator.saved_rows().SaveTabAsRow(shell->shell_id(), out.tabs[0], out.tabs[1],
                                                      false, "", -1, /*bind=*/true);
  EXPECT_FALSE(pinned.empty());
  const LocalStoreItem* a = coordinator.local_store().FindItem(pinned);
  EXPECT_TRUE(a && a->splitPartnerGuid) << "a pinned split keeps its second pane in a linked row";
  if (!a || !a->splitPartnerGuid) return out;
  const LocalStoreItem* b = coordinator.local_store().FindItem(*a->splitPartnerGuid);
  EXPECT_NE(b, nullptr);
  if (!b) return out;
  const bool a_first = a->idx < b->idx || (a->idx == b->idx && a->guid < b->guid);
  out.primary = a_first ? a->guid : b->guid;
  out.linked = a_first ? b->guid : a->guid;
  return out;
}

TEST(IxoCoordinatorBuiltInDataTest, AWindowReportRepairsTabsBoundToEitherPaneOfAPinnedSplit) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  const PinnedSplit split = MakePinnedSplit(built);
  ASSERT_FALSE(split.linked.empty());
  IxoCoordinator& coordinator = built.coordinator();
  auto binding = [&](TabId tab) {
    const auto* cached = coordinator.window_cache().FindTab(split.window, tab);
    return cached ? cached->tag : std::string("<not cached>");
  };
  // Which of the two rows names the other; a row synced from elsewhere may
  // arrive with one side only, and the sidebar still shows the pair as one.
  enum class Links { kBoth, kPrimaryOnly, kLinkedOnly };
  const struct {
    const char* name;
    Links links;
    std::string bound;
    std::string expected;
  } cases[] = {
      // The linked row's first pane is the primary row's second pane.
      {"linked row, first pane", Links::kBoth, SplitMemberIdAt(split.linked, 0),
       SplitMemberIdAt(split.primary, 1)},
      // The linked row's second pane is the primary row itself.
      {"linked row, second pane", Links::kBoth, SplitMemberIdAt(split.linked, 1),
       SplitMemberIdAt(split.primary, 0)},
      // Already the primary's names: left as they are.
      {"primary row, second pane", Links::kBoth, SplitMemberIdAt(split.primary, 1),
       SplitMemberIdAt(split.primary, 1)},
      {"primary row, first pane", Links::kBoth, SplitMemberIdAt(split.primary, 0),
       SplitMemberIdAt(split.primary, 0)},
      {"one-sided from the primary: its second pane stays", Links::kPrimaryOnly,
       SplitMemberIdAt(split.primary, 1), SplitMemberIdAt(split.primary, 1)},
      {"one-sided from the primary: the linked row's first pane", Links::kPrimaryOnly,
       SplitMemberIdAt(split.linked, 0), SplitMemberIdAt(split.primary, 1)},
      {"one-sided from the linked row: its first pane", Links::kLinkedOnly,
       SplitMemberIdAt(split.linked, 0), SplitMemberIdAt(split.primary, 1)},
      {"one-sided from the linked row: its second pane", Links::kLinkedOnly,
       SplitMemberIdAt(split.linked, 1), SplitMemberIdAt(split.primary, 0)},
  };
  LocalStoreItem* primary = coordinator.local_store().FindItem(split.primary);
  LocalStoreItem* linked = coordinator.local_store().FindItem(split.linked);
  ASSERT_TRUE(primary && linked);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    primary->splitPartnerGuid.reset();
    linked->splitPartnerGuid.reset();
    if (c.links != Links::kLinkedOnly) primary->splitPartnerGuid = split.linked;
    if (c.links != Links::kPrimaryOnly) linked->splitPartnerGuid = split.primary;
    built.engine().SetTabBinding(split.window, split.tabs[1], c.bound.c_str());
    ASSERT_TRUE(ixo_test::WaitForPostedMessages()) << "the engine's change notice";
    coordinator.window_cache().Refresh(&built.engine(), split.window);
    coordinator.saved_rows().RepairPaneBindings(split.window);
    EXPECT_EQ(binding(split.tabs[1]), c.expected);
    const auto* engine_window = built.engine().FindWindow(split.window);
    ASSERT_NE(engine_window, nullptr);
    for (const auto& tab : engine_window->tabs) {
      if (tab.id == split.tabs[1]) {
        EXPECT_EQ(tab.tag, c.expected) << "the engine keeps it too";
      }
    }
  }
}

TEST(IxoCoordinatorBuiltInDataTest, TheAccountsSyncPhaseIsTheSyncServicesPhase) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  auto* account = dynamic_cast<IxoAccountAndFeedback*>(&built.coordinator().services().account());
  ASSERT_NE(account, nullptr);
  // Signed out, the sync key service does not run: nothing has started.
  EXPECT_EQ(account->SyncPhaseName(), "notStarted");
}

TEST(IxoCoordinatorBuiltInDataTest, AnAccountChangeRefreshesTheExtensionShelves) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  const WindowId window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default",
                                                              "Page", "https://page.test/");
  IxoShellWindow* shell = nullptr;
  ASSERT_TRUE(WaitForShellOf(built.coordinator(), window, &shell));
  ASSERT_NE(shell, nullptr);
  ASSERT_EQ(shell->ShelfShownCount(), 0);
  // The account's extensions arrive with it; nothing else tells the shelf.
  built.engine().SetExtensionsJsonForTesting(
      R"([{"id":"aaaabbbbccccddddeeeeffffgggghhhh","name":"Notes","pinned":true}])");
  auto* account = dynamic_cast<IxoAccountAndFeedback*>(&built.coordinator().services().account());
  ASSERT_NE(account, nullptr);
  account->SignOut();
  ASSERT_TRUE(PumpUntil([&] { return shell->ShelfShownCount() > 0; }, 10000));
  // A second showing would have been posted before this.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(shell->ShelfShownCount(), 1);
}

TEST(IxoCoordinatorBuiltInDataTest, TheSidebarHostsReaderSlotsFollowTheCompanionsReader) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  built.engine().SetExtensionMessagesDeliveredForTesting(true);
  const WindowId window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default",
                                                              "Article", "https://article.test/");
  IxoShellWindow* shell = nullptr;
  ASSERT_TRUE(WaitForShellOf(built.coordinator(), window, &shell));
  IxoCoordinator& coordinator = built.coordinator();
  const auto* snapshot = coordinator.window_cache().Find(window);
  ASSERT_TRUE(snapshot && !snapshot->tabs.empty());
  const TabId tab = snapshot->tabs.front().tab_id;
  const std::string url = snapshot->tabs.front().url;
  SidebarModelHost& host = coordinator.sidebar_model_host();
  EXPECT_FALSE(host.ReaderOfferable(tab, url)) << "nothing offered yet";
  EXPECT_FALSE(host.IsReaderTab(tab, url)) << "the page is no reader view";

  const std::string offer = "{\"tabId\":" + std::to_string(tab) +
                            ",\"offerable\":true,\"url\":\"" + url + "\"}";
  coordinator.delegate()->OnExtensionMessage(7, std::string(kCompanionExtensionId).c_str(),
                                             "reader.offerable", offer.c_str());
  EXPECT_TRUE(host.ReaderOfferable(tab, url));
  EXPECT_FALSE(host.ReaderOfferable(tab + 1000, url)) << "only the offered tab";

  host.ToggleReader(tab, url, "sidebar");
  bool asked = false;
  for (const std::string& e : built.engine().events()) {
    if (e.find("\"extension-message\"") != std::string::npos &&
        e.find("reader.open") != std::string::npos &&
        e.find("tabId\\\":" + std::to_string(tab)) != std::string::npos) {
      asked = true;
    }
  }
  EXPECT_TRUE(asked) << "the companion is asked to open the tab's reader view";
}

// The companion's offer of the reader for the active tab shows the reader
// button, with no distillable report from the engine.
TEST(IxoCoordinatorBuiltInDataTest, TheCompanionsReaderOfferShowsTheReaderButton) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  const WindowId window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default",
                                                              "Story", "https://story.test/");
  IxoCoordinator& coordinator = built.coordinator();
  IxoShellWindow* shell = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] {
        shell = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(window));
        return shell && coordinator.window_cache().ActiveTab(window);
      },
      5000));
  const TabId tab = coordinator.window_cache().ActiveTab(window)->tab_id;
  auto readerButton = [&] {
    ShellLayoutInput in;
    shell->FillLayoutInput(&in, false);
    return in.readerButton;
  };
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_FALSE(readerButton()) << "nothing offers the reader yet";
  ASSERT_FALSE(shell->IsTabDistillable(tab));

  const std::string offer = "{\"tabId\":" + std::to_string(tab) +
                            ",\"offerable\":true,\"url\":\"https://story.test/\"}";
  coordinator.delegate()->OnExtensionMessage(7, std::string(kCompanionExtensionId).c_str(),
                                             "reader.offerable", offer.c_str());
  EXPECT_TRUE(PumpUntil(readerButton, 5000)) << "the offer shows the button";
  EXPECT_FALSE(shell->IsTabDistillable(tab)) << "without the engine's report";
}

// Two tabs of one address, the engine finding only the first one's page
// distillable: the reader button goes when a click on the other tab's row
// makes it the active one.
TEST(IxoCoordinatorBuiltInDataTest, TheReaderButtonFollowsTheTabAClickOnItsRowActivates) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  const std::string url = "https://story.test/";
  const WindowId window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default",
                                                              "Story", url);
  IxoCoordinator& coordinator = built.coordinator();
  IxoShellWindow* shell = nullptr;
  ASSERT_TRUE(WaitForShellOf(coordinator, window, &shell));
  ASSERT_TRUE(PumpUntil([&] { return coordinator.window_cache().ActiveTab(window) != nullptr; },
                        5000));
  const TabId first = coordinator.window_cache().ActiveTab(window)->tab_id;
  TabId second = 0;
  built.engine().OpenTab(&second, window, url.c_str());
  ASSERT_GT(second, 0);
  built.engine().ActivateTab(window, first);
  IxoSidebarViewAccess* view = shell->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  auto rowOf = [&](TabId tab) -> const SidebarTabRow* {
    for (const SidebarTabRow& row : view->TabRows()) {
      if (!row.panes.empty() && row.panes.front().tabId == tab) return &row;
    }
    return nullptr;
  };
  ASSERT_TRUE(PumpUntil([&] { return rowOf(second) && view->ActiveTabId() == first; }, 5000));
  coordinator.engine_events().OnDistillable(window, first, true);
  auto readerButton = [&] {
    ShellLayoutInput in;
    shell->FillLayoutInput(&in, false);
    return in.readerButton;
  };
  ASSERT_TRUE(PumpUntil(readerButton, 5000)) << "the first tab's page is distillable";

  const HWND hwnd = shell->window_handle();
  SetForegroundWindow(hwnd);
  RECT r = rowOf(second)->rect;
  ASSERT_FALSE(IsRectEmpty(&r));
  POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(hwnd, &at);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                   std::to_wstring(at.y) + L" click 1"));
  ASSERT_TRUE(PumpUntil([&] { return view->ActiveTabId() == second; }, 5000));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(readerButton()) << "the second tab's page was never found distillable";
  EXPECT_FALSE(shell->IsTabDistillable(second));
}

}  // namespace
}  // namespace ixo_client
