// The URL rules editor a real shell window's application menu opens through
// the coordinator, over the coordinator's own Space manager and rule router:
// every rule is a row with its own text field and buttons, in view or not,
// so Tab walks from one rule to the next and what is typed there is saved;
// and a rule's target names its Space as it is now, however it changed.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_app_menu.h"
#include "ixo_i18n.h"
#include "ixo_local_store.h"
#include "ixo_shell_window_menus.h"
#include "ixo_sign_out_inside_menu.h"
#include "ixo_space_manager.h"
#include "ixo_space_manager_service.h"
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

// The editor opened by the command the Spaces submenu's item runs, once it is
// in front; null when it does not come.
IxoUrlRulesWindow* OpenEditorFromMenu(IxoShellWindow* shell) {
  if (!shell->menus() || !shell->menus()->app_menu().ExecuteCommand(kUrlRulesCommand, false)) {
    return nullptr;
  }
  if (!ixo_test::WaitForState([] { return LiveUrlRulesWindow() != nullptr; },
                              "the URL rules editor to open")) {
    return nullptr;
  }
  IxoUrlRulesWindow* editor = LiveUrlRulesWindow();
  return ixo_test::WaitForForeground(editor->Hwnd()) ? editor : nullptr;
}

// A coordinator's window over the stand-in engine, on its first Space.
class CoordinatorUrlRulesEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenPlacedShell(built_, &window_, &shell_));
    space_ = shell_->CurrentSpaceId();
    ASSERT_FALSE(space_.empty());
  }

  BuiltInCoordinator built_;
  ixo_framework::WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  std::string space_;
};

TEST_F(CoordinatorUrlRulesEditorTest, EveryRuleHasItsFieldAndButtonsAndTabReachesTheRulesOutOfView) {
  IxoShellWindow* shell = shell_;
  IxoCoordinator& coordinator = built_.coordinator();
  IxoUrlRuleRouterService& router = coordinator.services().url_rule_router();
  const std::string& space = space_;
  constexpr int kRules = 12;
  for (int i = 0; i < kRules; ++i) {
    router.AddRule(space, "site" + std::to_string(i) + ".example", "", false);
  }
  ASSERT_EQ(router.RuleEntries().size(), static_cast<size_t>(kRules));

  IxoUrlRulesWindow* editor = OpenEditorFromMenu(shell);
  ASSERT_NE(editor, nullptr);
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

// While the editor is open, the Space a rule sends pages to is renamed or
// deleted elsewhere (another window, sync): the rule's target field says so
// at once, on the screen and to assistive technology, with the pointer far
// from it.
struct SpaceChange {
  const char* name;
  const wchar_t* name_on_file;
  bool (*apply)(IxoSpaceManager& manager, const std::string& space);
  // The catalogue key of the target field's text afterwards; null for the
  // new name.
  const char* label_key;
};

void PrintTo(const SpaceChange& change, std::ostream* os) { *os << change.name; }

// The field shows the Space's name, then its profile's.
bool NamesFirst(const HitRect* field, const std::wstring& text) {
  return field && field->name.compare(0, text.size(), text) == 0;
}

class CoordinatorUrlRulesEditorSpaceChangeTest : public ::testing::TestWithParam<SpaceChange> {};

TEST_P(CoordinatorUrlRulesEditorSpaceChangeTest, TheRuleTargetNamesTheSpaceAsItIsNow) {
  BuiltInCoordinator built;
  ixo_framework::WindowId window = 0;
  IxoShellWindow* shell = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenPlacedShell(built, &window, &shell));
  IxoCoordinator& coordinator = built.coordinator();
  IxoSpaceManager* manager = coordinator.services().space_manager().manager();
  ASSERT_NE(manager, nullptr);
  SpaceRestoreRecord record;
  record.name = "Reading";
  record.profileId = "Default";
  const std::string space = coordinator.services().space_manager().CreateSpaceFrom(record);
  ASSERT_FALSE(space.empty());
  coordinator.services().url_rule_router().AddRule(space, "news.example", "", false);

  IxoUrlRulesWindow* editor = OpenEditorFromMenu(shell);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 1 1"));
  ASSERT_TRUE(ixo_test::WaitForPainted(editor->Hwnd()));
  IxoUrlRulesList* list = editor->list();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(editor->rows().size(), 1u);
  constexpr int kTargetField = 4 * 1 + 2;
  ASSERT_TRUE(NamesFirst(list->FindHitRect(kTargetField), L"Reading"));
  RECT field = list->RowLayout(0).targetField;
  MapWindowPoints(list->Hwnd(), nullptr, reinterpret_cast<POINT*>(&field), 2);
  const std::vector<COLORREF> before = ixo_test::XScreenAreaPixels(field);
  ASSERT_FALSE(before.empty());

  ASSERT_TRUE(GetParam().apply(*manager, space)) << GetParam().name;
  const std::wstring label =
      GetParam().label_key ? std::wstring(I18nString(GetParam().label_key)) : L"Read later";
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return NamesFirst(list->FindHitRect(kTargetField), label); },
      "the target field to name the Space as it is now", 15000));
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] {
        const std::vector<COLORREF> now = ixo_test::XScreenAreaPixels(field);
        return !now.empty() && now != before;
      },
      "the new target label on the screen", 15000));
  RECT area{};
  GetWindowRect(editor->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      area, nullptr, ixo_test::ExeDir() + L"\\url_rules_space_" + GetParam().name_on_file + L".png"));
  DestroyWindow(editor->Hwnd());
  ASSERT_TRUE(ixo_test::WaitForState([] { return LiveUrlRulesWindow() == nullptr; },
                                     "the editor to close"));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CoordinatorUrlRulesEditorSpaceChangeTest,
    ::testing::Values(
        SpaceChange{"renamed", L"renamed",
                    [](IxoSpaceManager& m, const std::string& id) {
                      return m.RenameSpace(id, "Read later");
                    },
                    nullptr},
        SpaceChange{"deleted", L"deleted",
                    [](IxoSpaceManager& m, const std::string& id) { return m.DeleteSpace(id); },
                    "sidebar.urlRulesEditor.target.unavailablePlaceholder"}),
    [](const ::testing::TestParamInfo<SpaceChange>& info) { return std::string(info.param.name); });

bool StoreHoldsHost(IxoCoordinator& coordinator, const std::string& host) {
  // The store's rows are the file's after every save, failed or not.
  for (const LocalStoreUrlRule& row : coordinator.local_store().UrlRules(false)) {
    if (row.host == host) return true;
  }
  return false;
}

TEST_F(CoordinatorUrlRulesEditorTest, ARuleSavedWhileAnotherProcessHoldsTheFileIsWrittenOnceItIsFree) {
  IxoShellWindow* shell = shell_;
  IxoCoordinator& coordinator = built_.coordinator();
  IxoUrlRuleRouterService& router = coordinator.services().url_rule_router();
  const std::string& space = space_;
  router.AddRule(space, "first.example", "", false);
  coordinator.FlushDeferredSaves();
  ASSERT_TRUE(StoreHoldsHost(coordinator, "first.example"));

  IxoUrlRulesWindow* editor = OpenEditorFromMenu(shell);
  ASSERT_NE(editor, nullptr);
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
