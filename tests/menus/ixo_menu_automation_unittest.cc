/*
 * Exercises the two ways a menu is driven without a user: writing a popup tree as JSON, and
 * running a command by a path of titles. The fixture builds real Win32 popups, mostly through
 * OwnerDrawMenu records plus one plain string, so both sources of text are read. Clicks go to a
 * recording host, which notes the popups refreshed and the command ids executed and returns a
 * preset answer. No menu is shown on screen in these tests.
 */
#include "ixo_menu_automation.h"

#include <gtest/gtest.h>

#include "ixo_json_reader.h"
#include "ixo_menu.h"

namespace ixo_client {
namespace {

// Keeps refreshes and commands in the order they arrive. The answer field is what ExecuteCommand
// returns, so a test can play a command that was sent but refused.
class RecordingClickHost final : public IxoMenuClickHost {
 public:
  void OnInitMenuPopup(HMENU popup) override { refreshed.push_back(popup); }
  bool ExecuteCommand(UINT id) override {
    executed.push_back(id);
    return answer;
  }
  std::vector<HMENU> refreshed;
  std::vector<UINT> executed;
  bool answer = true;
};

// Root: "&New Tab\tCtrl+T" (1001), separator, "Spaces" > ["A&&B" (2000),
// "Work" (2001), "Work" (2002), "Profiles" > [placeholder (0, disabled)]],
// "Sidebar" (1050, checked), "Folio" (1102, disabled), "Plain" (1200, plain menu string).
class IxoMenuAutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = CreatePopupMenu();
    spaces_ = CreatePopupMenu();
    profiles_ = CreatePopupMenu();
    records_.AddItem(root_, 1001, L"&New Tab\tCtrl+T", nullptr, true);
    records_.AddSeparator(root_);
    // This shortcut is set on the record instead of after a tab in the text, so the JSON test
    // covers both ways of giving one.
    records_.AddItem(spaces_, 2000, L"A&&B", nullptr, true)->shortcut = L"Ctrl+1";
    records_.AddItem(spaces_, 2001, L"Work", nullptr, true);
    records_.AddItem(spaces_, 2002, L"Work", nullptr, true);
    records_.AddItem(profiles_, 0, L"No profiles", nullptr, false);
    // Attaching a popup hands it to its parent: DestroyMenu on root_ also destroys spaces_ and
    // profiles_, so TearDown must not destroy those again.
    records_.AddSubmenu(spaces_, profiles_, L"Profiles", nullptr, true);
    records_.AddSubmenu(root_, spaces_, L"Spaces", nullptr, true);
    records_.AddItem(root_, 1050, L"Sidebar", nullptr, true);
    // The check mark exists only as native menu state, so the JSON has to read it from the menu.
    CheckMenuItem(root_, 1050, MF_BYCOMMAND | MF_CHECKED);
    records_.AddItem(root_, 1102, L"Folio", nullptr, false);
    // This row has no record behind it. Its title and mnemonic have to come from the menu string
    // itself.
    AppendMenuW(root_, MF_STRING, 1200, L"P&lain\tCtrl+P");
  }
  void TearDown() override { DestroyMenu(root_); }

  HMENU root_ = nullptr;
  HMENU spaces_ = nullptr;
  HMENU profiles_ = nullptr;
  // TearDown runs before the fixture's members are destroyed, so the records outlive the menu
  // whose rows refer to them.
  OwnerDrawMenu records_;
  RecordingClickHost host_;
};

TEST_F(IxoMenuAutomationTest, MenuJsonListsEveryPositionInKeyOrder) {
  // Keys are in alphabetical order. A submenu has "items" in place of "id", a row without a
  // shortcut omits that key, and a separator carries nothing but its flag. Titles come out as a
  // user reads them, so "A&&B" is written as "A&B".
  EXPECT_EQ(MenuJsonText(root_),
            "[{\"checked\":false,\"enabled\":true,\"id\":1001,\"shortcut\":\"Ctrl+T\","
            "\"title\":\"New Tab\"},"
            "{\"separator\":true},"
            "{\"checked\":false,\"enabled\":true,\"items\":["
            "{\"checked\":false,\"enabled\":true,\"id\":2000,\"shortcut\":\"Ctrl+1\","
            "\"title\":\"A&B\"},"
            "{\"checked\":false,\"enabled\":true,\"id\":2001,\"title\":\"Work\"},"
            "{\"checked\":false,\"enabled\":true,\"id\":2002,\"title\":\"Work\"},"
            "{\"checked\":false,\"enabled\":true,\"items\":["
            "{\"checked\":false,\"enabled\":false,\"id\":0,\"title\":\"No profiles\"}],"
            "\"title\":\"Profiles\"}],\"title\":\"Spaces\"},"
            "{\"checked\":true,\"enabled\":true,\"id\":1050,\"title\":\"Sidebar\"},"
            "{\"checked\":false,\"enabled\":false,\"id\":1102,\"title\":\"Folio\"},"
            "{\"checked\":false,\"enabled\":true,\"id\":1200,\"title\":\"Plain\"}]");
  std::optional<base::Value> parsed = ParseJson(MenuJsonText(root_), 0, 200);
  ASSERT_TRUE(parsed.has_value());
  // A null menu still gives valid JSON, an empty list.
  EXPECT_EQ(MenuJsonText(nullptr), "[]");
}

TEST_F(IxoMenuAutomationTest, PopupsBelowTheEighthLevelAreWrittenEmpty) {
  HMENU deepest = CreatePopupMenu();
  records_.AddItem(deepest, 9, L"Bottom", nullptr, true);
  HMENU child = deepest;
  // Nine parents are wrapped around the deepest popup, from the inside out, so L1 ends up in the
  // outermost one and L9 in the popup at depth 8.
  for (int level = 9; level >= 1; --level) {
    HMENU parent = CreatePopupMenu();
    records_.AddSubmenu(parent, child, L"L" + std::to_wstring(level), nullptr, true);
    child = parent;
  }
  // child is now depth 0 of a chain of ten popups (depths 0 to 9).
  base::ListValue json = MenuToJson(child, 0);
  const base::ListValue* level = &json;
  int depth = 0;
  // Each popup holds one row, so following the first item walks the whole chain. The walk should
  // stop at depth 8 on an empty list, although that popup really holds L9. Were the limit gone, it
  // would reach "Bottom", which has no "items", and the break would leave a list that isn't empty.
  while (!level->empty()) {
    const base::DictValue* item = base::GetIfDict(&(*level)[0]);
    ASSERT_NE(item, nullptr);
    const base::ListValue* items = item->FindList("items");
    if (!items) break;
    level = items;
    ++depth;
  }
  EXPECT_EQ(depth, 8);
  EXPECT_TRUE(level->empty());
  DestroyMenu(child);
}

struct ClickCase {
  const char* name;
  std::vector<std::string> path;
  bool result;
  std::vector<UINT> executed;
};

// Matching uses the displayed title: no mnemonic, no shortcut, and the first row wins among
// equals. In the false cases nothing may be executed, not even a command met halfway, as with "New
// Tab" followed by "More".
TEST_F(IxoMenuAutomationTest, ClickByPathRunsOnlyEnabledCommandsAtThePathsEnd) {
  const ClickCase cases[] = {
      {"top-level command without mnemonic or shortcut", {"New Tab"}, true, {1001}},
      {"plain menu string", {"Plain"}, true, {1200}},
      {"ampersand in a name", {"Spaces", "A&B"}, true, {2000}},
      {"first of two equal titles", {"Spaces", "Work"}, true, {2001}},
      {"path ends on a submenu", {"Spaces"}, false, {}},
      {"path goes past a command", {"New Tab", "More"}, false, {}},
      {"disabled command", {"Folio"}, false, {}},
      {"disabled placeholder", {"Spaces", "Profiles", "No profiles"}, false, {}},
      {"no such title", {"Spaces", "Home"}, false, {}},
      {"title with its shortcut", {"New Tab\tCtrl+T"}, false, {}},
      {"empty path", {}, false, {}},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host for each case keeps the executed list to that case's command.
    RecordingClickHost host;
    EXPECT_EQ(ClickMenuByPath(root_, c.path, host), c.result);
    EXPECT_EQ(host.executed, c.executed);
  }
}

TEST_F(IxoMenuAutomationTest, ClickRefreshesEachPopupOnItsWayAndAnswersTheCommand) {
  // The click fails on the disabled last row, yet all three popups were refreshed before that,
  // outermost first. Each popup is refreshed as the path enters it, so its rows can be brought up
  // to date before they are searched.
  EXPECT_TRUE(ClickMenuByPath(root_, {"Spaces", "Profiles", "No profiles"}, host_) == false);
  EXPECT_EQ(host_.refreshed, (std::vector<HMENU>{root_, spaces_, profiles_}));
  RecordingClickHost refusing;
  refusing.answer = false;
  // The result is the host's own answer, so false can also mean that the command was sent and
  // refused.
  EXPECT_FALSE(ClickMenuByPath(root_, {"Sidebar"}, refusing));
  EXPECT_EQ(refusing.executed, std::vector<UINT>{1050});
  EXPECT_EQ(refusing.refreshed, std::vector<HMENU>{root_});
  EXPECT_FALSE(ClickMenuByPath(nullptr, {"Sidebar"}, host_));
}

}  // namespace
}  // namespace ixo_client
