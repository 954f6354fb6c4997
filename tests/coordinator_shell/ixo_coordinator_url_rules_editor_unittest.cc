// The URL rules editor a real shell window's application menu opens through
// the coordinator, over the coordinator's own Space manager and rule router:
// every rule is a row with its own text field and buttons, in view or not,
// so Tab walks from one rule to the next and what is typed there is saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_app_menu.h"
#include "ixo_local_store.h"
#include "ixo_shell_window_menus.h"
#include "ixo_sign_out_inside_menu.h"
#include "ixo_sql.h"
#include "ixo_url_rule_router_service.h"
#include "ixo_url_rules_list.h"
#include "ixo_url_rules_window.h"

namespace ixo_client {
namespace {

constexpr int kUrlRulesCommand = 1068;

std::wstring TextOf(HWND edit) {
  wchar_t text[128] = {};
  GetWindowTextW(edit, text, 128);
  return text;
}

POINT CentreOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

::testing::AssertionResult ClickAt(POINT screen) {
  return ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(screen.x) + L" " +
                                    std::to_wstring(screen.y) + L" click 1");
}

TEST(CoordinatorUrlRulesEditorTest, EveryRuleHasItsFieldAndButtonsAndTabReachesTheRulesOutOfView) {
  BuiltInCoordinator built;
  ixo_framework::WindowId window = 0;
  IxoShellWindow* shell = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenPlacedShell(built, &window, &shell));
  IxoCoordinator& coordinator = built.coordinator();
  IxoUrlRuleRouterService& router = coordinator.services().url_rule_router();
  const std::string space = shell->CurrentSpaceId();
  ASSERT_FALSE(space.empty());
  constexpr int kRules = 12;
  for (int i = 0; i < kRules; ++i) {
    router.AddRule(space, "site" + std::to_string(i) + ".example", "", false);
  }
  ASSERT_EQ(router.RuleEntries().size(), static_cast<size_t>(kRules));

  // The Spaces submenu's item runs this command of the window's menus.
  ASSERT_NE(shell->menus(), nullptr);
  ASSERT_TRUE(shell->menus()->app_menu().ExecuteCommand(kUrlRulesCommand, false));
  ASSERT_TRUE(ixo_test::WaitForState([] { return LiveUrlRulesWindow() != nullptr; },
                                     "the URL rules editor to open"));
  IxoUrlRulesWindow* editor = LiveUrlRulesWindow();
  ASSERT_TRUE(ixo_test::WaitForForeground(editor->Hwnd()));
  ASSERT_TRUE(ixo_test::WaitForPainted(editor->Hwnd()));
  IxoUrlRulesList* list = editor->list();
  ASSERT_NE(list, nullptr);
  const std::vector<UrlRuleRow>& rows = editor->rows();
  ASSERT_EQ(rows.size(), static_cast<size_t>(kRules));

  // Each row, the ones below the view among them, has its field with its
  // rule's text and its match, target and remove buttons.
  RECT client{};
  GetClientRect(list->Hwnd(), &client);
  int lastTyped = -1;  // the last row whose field is wholly in view
  int firstHidden = -1;  // the first row wholly below the view
  for (int i = 0; i < kRules; ++i) {
    SCOPED_TRACE(i);
    HWND edit = list->EditOfRow(rows[static_cast<size_t>(i)].id);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(TextOf(edit), L"site" + std::to_wstring(i) + L".example");
    for (int action = 1; action <= 3; ++action) {
      EXPECT_NE(list->FindHitRect(4 * (i + 1) + action), nullptr) << action;
    }
    const UrlRuleRowRects r = list->RowLayout(i);
    if (r.patternEdit.bottom <= client.bottom) lastTyped = i;
    if (firstHidden < 0 && r.card.top >= client.bottom) firstHidden = i;
  }
  ASSERT_GE(lastTyped, 0);
  ASSERT_GT(firstHidden, lastTyped) << "the view shows every row";

  // Tab from the last field in view goes on, rule by rule, to the field of
  // the first rule wholly below the view.
  HWND typed = list->EditOfRow(rows[static_cast<size_t>(lastTyped)].id);
  ASSERT_TRUE(ClickAt(CentreOf(typed)));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return GetFocus() == typed; },
                                     "the clicked rule's field to take the focus"));
  for (int next = lastTyped + 1; next <= firstHidden; ++next) {
    HWND field = list->EditOfRow(rows[static_cast<size_t>(next)].id);
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Tab"));
    ASSERT_TRUE(ixo_test::WaitForState([&] { return GetFocus() == field; },
                                       "Tab to reach rule " + std::to_string(next) + "'s field"));
  }
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key End shift+Home"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 20 moved.example"));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return rows[static_cast<size_t>(firstHidden)].pattern == "moved.example"; },
      "the typed text to reach its row"));
  ASSERT_TRUE(ixo_test::WaitForPainted(editor->Hwnd()));
  RECT area{};
  GetWindowRect(editor->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\url_rules_tab_below.png"));

  // Saved with a real click: the rule typed out of view holds the new text.
  ASSERT_TRUE(ClickAt(CentreOf(editor->button(kUrlRulesSaveButton))));
  ASSERT_TRUE(ixo_test::WaitForState([] { return LiveUrlRulesWindow() == nullptr; },
                                     "the editor to close on save"));
  const std::vector<IxoUrlRuleEntry> saved = router.RuleEntries();
  ASSERT_EQ(saved.size(), static_cast<size_t>(kRules));
  for (int i = 0; i < kRules; ++i) {
    EXPECT_EQ(saved[static_cast<size_t>(i)].rule.host,
              i == firstHidden ? std::string("moved.example")
                                 : "site" + std::to_string(i) + ".example")
        << i;
  }
}

bool StoreHoldsHost(IxoCoordinator& coordinator, const std::string& host) {
  // The store's rows are the file's after every save, failed or not.
  for (const LocalStoreUrlRule& row : coordinator.local_store().UrlRules(false)) {
    if (row.host == host) return true;
  }
  return false;
}

TEST(CoordinatorUrlRulesEditorTest, ARuleSavedWhileAnotherProcessHoldsTheFileIsWrittenOnceItIsFree) {
  BuiltInCoordinator built;
  ixo_framework::WindowId window = 0;
  IxoShellWindow* shell = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenPlacedShell(built, &window, &shell));
  IxoCoordinator& coordinator = built.coordinator();
  IxoUrlRuleRouterService& router = coordinator.services().url_rule_router();
  const std::string space = shell->CurrentSpaceId();
  ASSERT_FALSE(space.empty());
  router.AddRule(space, "first.example", "", false);
  coordinator.FlushDeferredSaves();
  ASSERT_TRUE(StoreHoldsHost(coordinator, "first.example"));

  ASSERT_NE(shell->menus(), nullptr);
  ASSERT_TRUE(shell->menus()->app_menu().ExecuteCommand(kUrlRulesCommand, false));
  ASSERT_TRUE(ixo_test::WaitForState([] { return LiveUrlRulesWindow() != nullptr; },
                                     "the URL rules editor to open"));
  IxoUrlRulesWindow* editor = LiveUrlRulesWindow();
  ASSERT_TRUE(ixo_test::WaitForForeground(editor->Hwnd()));
  ASSERT_TRUE(ixo_test::WaitForPainted(editor->Hwnd()));
  const std::vector<UrlRuleRow>& rows = editor->rows();
  ASSERT_EQ(rows.size(), 1u);
  HWND field = editor->list()->EditOfRow(rows[0].id);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(ClickAt(CentreOf(field)));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return GetFocus() == field; },
                                     "the rule's field to take the focus", 15000));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key End shift+Home"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 20 held.example"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return rows[0].pattern == "held.example"; },
                                     "the typed text to reach its row", 15000));

  // Another process holds the write lock while the person saves.
  IxoSqlDatabase other;
  ASSERT_EQ(other.Open(coordinator.local_store().directory() + "/LocalStore.sqlite"), kSqlOk);
  ASSERT_EQ(other.Execute("BEGIN IMMEDIATE;"), kSqlOk);
  ASSERT_TRUE(ClickAt(CentreOf(editor->button(kUrlRulesSaveButton))));
  ASSERT_TRUE(ixo_test::WaitForState([] { return LiveUrlRulesWindow() == nullptr; },
                                     "the editor to close on save", 15000));
  // The save the editor asked for runs now and finds the file locked.
  coordinator.FlushDeferredSaves();
  ASSERT_FALSE(StoreHoldsHost(coordinator, "held.example"));
  ASSERT_EQ(router.RuleEntries().size(), 1u);
  EXPECT_EQ(router.RuleEntries()[0].rule.host, "held.example");

  ASSERT_EQ(other.Execute("ROLLBACK;"), kSqlOk);
  EXPECT_TRUE(ixo_test::WaitForState([&] { return StoreHoldsHost(coordinator, "held.example"); },
                                     "the saved rule to reach the file", 15000));
  EXPECT_FALSE(StoreHoldsHost(coordinator, "first.example"));
}

}  // namespace
}  // namespace ixo_client
