/*
 * Exercises the shortcut half of IxoPreferences: the ShortcutCommands table, the lookup from chord
 * to command, custom overrides with their notifications, and the rows that list them. Several
 * tests write an override by command name and read it back by chord, by numeric id or by row, so
 * those views have to agree. One override can also change a second command, since a chord belongs
 * to one command at a time.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ixo_preferences.h"

namespace ixo_client {
namespace {

constexpr int kPlus = 0xBB;

// observer_ is declared before prefs_, so it is built first and destroyed last; the pointer
// registered in the constructor stays valid for as long as prefs_ exists.
class IxoShortcutsTest : public testing::Test {
 protected:
  IxoShortcutsTest() : prefs_(nullptr) { prefs_.AddObserver(&observer_); }

  struct Observer : IxoPreferencesObserver {
    void OnPreferencesChanged(IxoPreferencesChange change) override {
      ids.push_back(static_cast<int>(change));
    }
    std::vector<int> ids;
  } observer_;
  IxoPreferences prefs_;
};

TEST_F(IxoShortcutsTest, TableHasUniqueNamesIdsAndDefaultChords) {
  std::set<std::string> names;
  std::set<int> ids;
  // A chord is the key plus its three modifiers, so one key may serve several commands: 0x54 with
  // Ctrl is 1007, with Ctrl+Shift it is 1011.
  std::set<std::tuple<int, bool, bool, bool>> chords;
  for (const IxoShortcutCommand& c : ShortcutCommands) {
    EXPECT_TRUE(names.insert(c.name).second) << c.name;
    EXPECT_TRUE(ids.insert(c.command_id).second) << c.name;
    EXPECT_NE(c.default_chord.vk, 0) << c.name;
    EXPECT_TRUE(chords.insert({c.default_chord.vk, c.default_chord.ctrl,
                               c.default_chord.shift, c.default_chord.alt})
                    .second)
        << c.name;
  }
}

TEST_F(IxoShortcutsTest, DefaultChordsResolveToTheirCommands) {
  struct Case {
    int vk;
    bool ctrl, shift, alt;
    int command;
  };
  // Command 0 means nothing is bound. Ctrl+Shift with 0x51 gives 0 although ShortcutRows lists
  // Ctrl+Shift+Q: that row has no command name and the lookup does not know it.
  const Case cases[] = {
      {0x54, true, false, false, 1007},  {0x22, true, false, false, 1081},
      {0x21, true, false, false, 1082},  {0x54, true, true, false, 1011},
      {0x51, true, true, false, 0},      {0xBC, true, false, false, 1002},
      {0x4E, true, false, true, 1010},   {0x24, false, false, true, 1070},
      {0x27, true, false, true, 1057},   {0x09, true, true, false, 1111},
      {0x53, true, false, false, 1049},  {0x53, true, true, false, 1050},
      {0x53, true, false, true, 1102},   {0x54, false, false, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prefs_.CommandForChord(c.vk, c.ctrl, c.shift, c.alt), c.command)
        << std::hex << c.vk << c.ctrl << c.shift << c.alt;
  }
  EXPECT_FALSE(prefs_.IsDefaultChordReassigned(0x54, true, false, false));
}

TEST_F(IxoShortcutsTest, TakingAnotherCommandsChordClearsThatCommand) {
  // Ctrl with 0x4E belongs to 1008 until this call, which leaves 1008 without a chord. The default
  // newTab gives up, Ctrl with 0x54, passes to nobody, yet both defaults count as reassigned.
  prefs_.SetCustomShortcut("newTab", 0x4E, true, false, false);
  EXPECT_EQ(prefs_.CommandForChord(0x4E, true, false, false), 1007);
  EXPECT_EQ(prefs_.ShortcutTextForCommand(1008), std::wstring());
  EXPECT_EQ(prefs_.CommandForChord(0x54, true, false, false), 0);
  EXPECT_TRUE(prefs_.IsDefaultChordReassigned(0x54, true, false, false));
  EXPECT_TRUE(prefs_.IsDefaultChordReassigned(0x4E, true, false, false));

  bool found = false;
  for (const IxoShortcutRow& row : prefs_.ShortcutRows()) {
    if (row.command_name != "newWindow") continue;
    found = true;
    // A cleared command shows a dash in its row, but an empty string from ShortcutTextForCommand.
    // It counts as customised although only newTab was set.
    EXPECT_EQ(row.shortcut_text, "\xE2\x80\x94");
    EXPECT_TRUE(row.customised);
  }
  EXPECT_TRUE(found);
  // Two commands changed, but the observer hears of it once.
  EXPECT_EQ(observer_.ids, (std::vector<int>{26}));
}

TEST_F(IxoShortcutsTest, AlternateChordWorksOnlyWhileTheDefaultIsKept) {
  // 0x22 is a second chord of this command that depends on the default being kept, so an override
  // elsewhere switches it off. 0x21 belongs to 1082 and is unaffected.
  prefs_.SetCustomShortcut("selectNextTab", 0x58, true, false, true);
  EXPECT_EQ(prefs_.CommandForChord(0x22, true, false, false), 0);
  EXPECT_TRUE(prefs_.IsDefaultChordReassigned(0x22, true, false, false));
  EXPECT_EQ(prefs_.CommandForChord(0x58, true, false, true), 1081);
  EXPECT_EQ(prefs_.CommandForChord(0x21, true, false, false), 1082);
}

TEST_F(IxoShortcutsTest, MovingZoomInReassignsBothPlusChords) {
  prefs_.SetCustomShortcut("zoomIn", 0x5A, true, false, true);
  EXPECT_TRUE(prefs_.IsDefaultChordReassigned(kPlus, true, false, false));
  EXPECT_TRUE(prefs_.IsDefaultChordReassigned(kPlus, true, true, false));
  EXPECT_FALSE(prefs_.IsDefaultChordReassigned(0xBD, true, true, false));
}

TEST_F(IxoShortcutsTest, SettingTheDefaultChordRemovesTheOverride) {
  prefs_.SetCustomShortcut("print", 0x50, true, true, false);
  EXPECT_TRUE(prefs_.HasCustomShortcuts());
  // Choosing the default again erases the stored override instead of saving an equal one, which is
  // why HasCustomShortcuts turns false.
  prefs_.SetCustomShortcut("print", 0x50, true, false, false);
  EXPECT_FALSE(prefs_.HasCustomShortcuts());
  EXPECT_EQ(prefs_.CommandForChord(0x50, true, false, false), 1018);
}

TEST_F(IxoShortcutsTest, NoKeyDropsModifiersAndClearsNoOtherCommand) {
  prefs_.SetCustomShortcut("find", 0, true, true, true);
  // The entry stays in the map with an empty chord. That is how "no shortcut" differs from a
  // missing entry, which means the default applies.
  EXPECT_EQ(prefs_.data().custom_shortcuts.at("find"), IxoShortcutChord{});
  EXPECT_EQ(prefs_.CommandForChord(0x46, true, false, false), 0);
  EXPECT_EQ(prefs_.data().custom_shortcuts.size(), 1u);
  EXPECT_EQ(prefs_.ShortcutTextForCommand(1029), std::wstring());
}

TEST_F(IxoShortcutsTest, UnknownNamesAreIgnoredAndKnownOnesAlwaysNotify) {
  prefs_.SetCustomShortcut("noSuchCommand", 0x41, true, false, false);
  EXPECT_TRUE(observer_.ids.empty());
  EXPECT_FALSE(prefs_.HasCustomShortcuts());
  // Setting a known command notifies even when nothing ends up stored, whereas a reset notifies
  // only if it removed something.
  prefs_.SetCustomShortcut("reload", 0x52, true, false, false);  // its default
  EXPECT_EQ(observer_.ids, (std::vector<int>{26}));
  prefs_.ResetCustomShortcut("reload");  // nothing to reset
  EXPECT_EQ(observer_.ids.size(), 1u);
  prefs_.SetCustomShortcut("reload", 0x52, true, true, true);
  prefs_.ResetAllCustomShortcuts();
  prefs_.ResetAllCustomShortcuts();
  // One notice each from the two SetCustomShortcut calls on "reload" and one from the first reset
  // of all; the second reset finds nothing.
  EXPECT_EQ(observer_.ids, (std::vector<int>{26, 26, 26}));
  // nullopt is for a command without an entry in the table; a cleared command gives an empty
  // string.
  EXPECT_EQ(prefs_.ShortcutTextForCommand(1001), std::nullopt);
}

TEST_F(IxoShortcutsTest, ShortcutTextFormatsTheEffectiveChord) {
  EXPECT_EQ(prefs_.ShortcutTextForCommand(1011), L"Ctrl+Shift+T");
  EXPECT_EQ(prefs_.ShortcutTextForCommand(1057), L"Ctrl+Alt+Right");
  EXPECT_EQ(prefs_.ShortcutTextForCommand(1037), L"Ctrl++");
  EXPECT_EQ(prefs_.ShortcutTextForCommand(1071), L"Alt+Left");
  prefs_.SetCustomShortcut("print", VK_F5, false, true, false);
  EXPECT_EQ(prefs_.ShortcutTextForCommand(1018), L"Shift+F5");
}

TEST_F(IxoShortcutsTest, RowsListOpenSettingsThenQuitThenTheGroupsInOrder) {
  std::vector<IxoShortcutRow> rows = prefs_.ShortcutRows();
  ASSERT_EQ(rows.size(), 47u);
  EXPECT_EQ(rows[0].command_name, "openSettings");
  EXPECT_EQ(rows[1].group, "App");
  EXPECT_EQ(rows[1].command_name, "");
  EXPECT_EQ(rows[1].shortcut_text, "Ctrl+Shift+Q");
  EXPECT_FALSE(rows[1].customised);
  const std::vector<std::string> order = {"App", "File", "Edit", "View", "History",
                                          "Bookmarks", "Window", "Tab", "Spaces"};
  size_t group = 0;
  // group only moves forward, so a row that returns to an earlier group runs it to the end of
  // order and fails. After a View row (3), a File row (1) would push it to 9.
  for (const IxoShortcutRow& row : rows) {
    while (group < order.size() && order[group] != row.group) ++group;
    ASSERT_LT(group, order.size()) << row.command_name << " out of group order";
  }
  EXPECT_EQ(rows.back().command_name, "previousSpace");
  // Within a group, table order: "library" (View) comes after "toggleBookmarkBar".
  auto pos = [&](const char* name) {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].command_name == name) return i;
    }
    // A name that is not found sorts after every real row.
    return rows.size();
  };
  EXPECT_LT(pos("toggleBookmarkBar"), pos("library"));
  EXPECT_LT(pos("library"), pos("home"));
  EXPECT_LT(pos("closeWindow"), pos("print"));
  EXPECT_LT(pos("searchTabs"), pos("tabSwitcher"));
}

}  // namespace
}  // namespace ixo_client
