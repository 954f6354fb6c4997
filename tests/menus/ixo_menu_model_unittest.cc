/*
 * Covers the path from a list of IxoMenuItem to a pick: building items, turning them into an
 * owner-drawn popup, and answering with the chosen item's id and values. The first tests build
 * popups and read rows back through the records and Win32 calls, without showing them. Others
 * check the sources of items, namely bookmark bar overflow and bookmark folder choices, with their
 * limits, label escaping and cutting. The last group shows real popups and types into them with
 * xdotool, so it needs a display and a window in front, and it depends on timing.
 */
#include "ixo_menu_model.h"

#include <gtest/gtest.h>

#include "common/ixo_test_util.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_menu_bookmark_source.h"
#include "ixo_menus_fakes.h"
#include "ixo_menus_test_window.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

IxoMenuItem Command(const char* id, const wchar_t* label, const char* value = "") {
  IxoMenuItem item(id, label);
  item.value = value;
  return item;
}

// A popup filled by BuildOwnerDrawnMenu, its records and command list.
struct BuiltMenu {
  // The command list holds pointers, not copies, so a test that reads it must keep its item vector
  // alive, as the numbering test does. Tests that pass a temporary list look only at the rows.
  explicit BuiltMenu(const std::vector<IxoMenuItem>& items) : menu(CreatePopupMenu()) {
    ok = BuildOwnerDrawnMenu(menu, items, &commands, &records);
  }
  // The destructor body runs before the members go, so the menu is destroyed while its records
  // still exist.
  ~BuiltMenu() { DestroyMenu(menu); }
  UINT StateAt(int position) const {
    // The flag TRUE below makes the lookup go by position, which also works for rows whose id is 0
    // and for submenus.
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STATE;
    GetMenuItemInfoW(menu, position, TRUE, &info);
    return info.fState;
  }
  // For a row that opens a submenu, GetMenuItemID answers -1 instead of an id, so ask only about
  // command rows.
  UINT IdAt(HMENU popup, int position) const { return GetMenuItemID(popup, position); }
  HMENU menu;
  OwnerDrawMenu records;
  std::vector<const IxoMenuItem*> commands;
  bool ok = false;
};

TEST(IxoMenuModelTest, ConstructorsGiveTheDocumentedDefaults) {
  const IxoMenuItem separator = IxoMenuItem::InitSeparator();
  EXPECT_TRUE(separator.separator);
  EXPECT_TRUE(separator.id.empty());
  const IxoMenuItem command("tab.pin", L"Pin");
  EXPECT_EQ(command.id, "tab.pin");
  EXPECT_TRUE(command.enabled);
  EXPECT_FALSE(command.checked || command.submenu || command.separator || command.isDefault);
  // A label with a list of children makes a submenu. It has no id, as choosing it runs nothing.
  const IxoMenuItem submenu(L"More", {command, separator});
  EXPECT_TRUE(submenu.submenu);
  EXPECT_TRUE(submenu.id.empty());
  ASSERT_EQ(submenu.children.size(), 2u);
  EXPECT_EQ(submenu.children[0].id, "tab.pin");
}

TEST(IxoMenuModelTest, CommandsAreNumberedDepthFirstAcrossSubmenus) {
  std::vector<IxoMenuItem> items;
  items.push_back(Command("a", L"A"));
  // Ids start at 1 and follow reading order: A is 1, B is 2, C is 3 and D is 4. The row without an
  // id gets 0 and no place in the command list, so C directly follows B. A command's id minus one
  // is its index, which makes D commands[3].
  items.push_back(
      IxoMenuItem(L"Sub", {Command("b", L"B"), Command("", L"No id"), Command("c", L"C")}));
  items.push_back(IxoMenuItem::InitSeparator());
  items.push_back(Command("d", L"D"));
  BuiltMenu built(items);
  ASSERT_TRUE(built.ok);
  ASSERT_EQ(built.commands.size(), 4u);
  EXPECT_EQ(built.commands[3]->id, "d");
  EXPECT_EQ(built.IdAt(built.menu, 0), 1u);
  HMENU sub = GetSubMenu(built.menu, 1);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(built.IdAt(sub, 0), 2u);
  EXPECT_EQ(built.IdAt(sub, 1), 0u);
  EXPECT_EQ(built.IdAt(sub, 2), 3u);
  EXPECT_EQ(built.IdAt(built.menu, 3), 4u);
  EXPECT_TRUE(MenuItemDataAt(built.menu, 2)->isSeparator);
  EXPECT_TRUE(MenuItemDataAt(built.menu, 1)->hasSubmenu);
}

// The item goes in, and the other fields are what its row must show. The state field covers just
// the disabled, checked and default bits.
struct RowCase {
  const char* name;
  IxoMenuItem item;
  std::wstring label;
  std::wstring shortcut;
  std::wstring fallbackGlyph;
  bool danger;
  int32_t height;
  int32_t minWidth;
  UINT state;
};

std::vector<RowCase> RowCases() {
  std::vector<RowCase> cases;
  {
    // A tab in a label cuts the text but does not supply a shortcut; that has to be set in its own
    // field, as in the next case.
    IxoMenuItem item("x.plain", L"Word\tCtrl+K");
    cases.push_back({"tab ends the text, no shortcut", item, L"Word", L"", L"", false, 32, 0, 0});
  }
  {
    IxoMenuItem item("x.plain", L"Word");
    item.shortcut = L"Ctrl+K";
    cases.push_back({"explicit shortcut", item, L"Word", L"Ctrl+K", L"", false, 32, 0, 0});
  }
  {
    // Nothing but the id is given here: the shortcut and the glyph both come from the decoration
    // table.
    IxoMenuItem item("tab.close", L"Close");
    cases.push_back({"decoration shortcut", item, L"Close", L"Ctrl+W", L"\xE711", false, 32, 0, 0});
  }
  {
    IxoMenuItem item("tab.close", L"Close");
    // Only the shortcut is overridden. The table's glyph stays, so the two are filled in
    // independently.
    item.shortcut = L"Del";
    cases.push_back(
        {"explicit wins over table", item, L"Close", L"Del", L"\xE711", false, 32, 0, 0});
  }
  {
    // Being destructive depends on the id alone, so the row keeps its danger mark while greyed.
    IxoMenuItem item("bm.remove", L"Remove");
    item.enabled = false;
    cases.push_back({"destructive, disabled", item, L"Remove", L"", L"\xE74D", true, 32, 0,
                     static_cast<UINT>(MFS_DISABLED | MFS_GRAYED)});
  }
  {
    // This id gets neither a glyph nor the danger mark, whatever its name suggests, and checked
    // and default can be set together.
    IxoMenuItem item("edit.delete", L"Delete");
    item.checked = true;
    item.isDefault = true;
    cases.push_back({"row without glyph, checked default", item, L"Delete", L"", L"", false, 32, 0,
                     static_cast<UINT>(MFS_CHECKED | MFS_DEFAULT)});
  }
  {
    // A subtitle raises the row from 32 to 40 and sets a minimum width of 300, where other rows
    // leave it at 0.
    IxoMenuItem item("x.sub", L"Two lines");
    item.subtitle = L"second line";
    cases.push_back({"subtitle row", item, L"Two lines", L"", L"", false, 40, 300, 0});
  }
  return cases;
}

TEST(IxoMenuModelTest, RowsCarryLabelShortcutDecorationSizeAndState) {
  for (const RowCase& c : RowCases()) {
    SCOPED_TRACE(c.name);
    BuiltMenu built({c.item});
    ASSERT_TRUE(built.ok);
    const MenuItemData* row = MenuItemDataAt(built.menu, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->label, c.label);
    EXPECT_EQ(row->shortcut, c.shortcut);
    // A glyph from the decoration table lands in iconText, while an icon set on the item itself
    // lands in iconRef, as the next test shows.
    EXPECT_EQ(row->iconText, c.fallbackGlyph);
    EXPECT_EQ(row->isDanger, c.danger);
    EXPECT_EQ(row->height, c.height);
    EXPECT_EQ(row->minWidth, c.minWidth);
    // The mask keeps other state bits, such as highlighting, out of the comparison.
    EXPECT_EQ(built.StateAt(0) & (MFS_DISABLED | MFS_GRAYED | MFS_CHECKED | MFS_DEFAULT), c.state);
  }
}

TEST(IxoMenuModelTest, IconTextAndImageReachTheRowAndSubmenusStayEnabled) {
  IxoMenuItem item("space.switch", L"Work");
  item.iconText = L"\xD83D\xDE80";
  // Four bytes per pixel make 2 * 2 * 4 = 16 bytes, the size checked on the row at the end.
  item.imagePixels.assign(2 * 2 * 4, 0xFF);
  item.imageWidth = 2;
  item.imageHeight = 2;
  IxoMenuItem sub(L"Spaces", {item});
  sub.iconText = L"\xE8A1";
  // The flag is ignored for a submenu, so its children stay reachable.
  sub.enabled = false;
  BuiltMenu built({sub});
  ASSERT_TRUE(built.ok);
  const MenuItemData* subRow = MenuItemDataAt(built.menu, 0);
  EXPECT_EQ(subRow->iconRef, L"\xE8A1");
  EXPECT_EQ(subRow->height, 32);
  EXPECT_EQ(built.StateAt(0) & MFS_DISABLED, 0u);
  const MenuItemData* row = MenuItemDataAt(GetSubMenu(built.menu, 0), 0);
  EXPECT_EQ(row->iconRef, L"\xD83D\xDE80");
  EXPECT_EQ(row->image.size(), 16u);
  EXPECT_EQ(row->imageWidth, 2);
}

// The lookup needs the whole id: "tab.clos" is a prefix of a known id and still finds nothing. A
// known command without a shortcut has a null pointer there, so test it before use.
TEST(IxoMenuModelTest, DecorationTableFindsKnownIdsOnly) {
  const MenuCommandDecoration* close = FindMenuCommandDecoration("group.close");
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->destructive);
  EXPECT_EQ(close->glyph, L'\xE711');
  EXPECT_EQ(close->shortcut, nullptr);
  const MenuCommandDecoration* open = FindMenuCommandDecoration("feedback.open");
  ASSERT_NE(open, nullptr);
  EXPECT_STREQ(open->shortcut, L"Enter");
  EXPECT_EQ(FindMenuCommandDecoration("tab.unknown"), nullptr);
  EXPECT_EQ(FindMenuCommandDecoration("tab.clos"), nullptr);
}

// Every row gets the same id, so the value alone tells which choice was picked.
TEST(IxoMenuModelTest, ChoicesBecomeItemsWithOneIdAndTheirValues) {
  std::vector<IxoMenuChoice> choices(2);
  choices[0] = {"space-1", L"Work", L"W", L"sub", L"Ctrl+1"};
  choices[1] = {"space-2", L"Home", L"", L"", L""};
  const std::vector<IxoMenuItem> items = MenuItemsFromChoices(choices, "tab.moveToSpace");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id, "tab.moveToSpace");
  EXPECT_EQ(items[1].id, "tab.moveToSpace");
  EXPECT_EQ(items[0].value, "space-1");
  EXPECT_EQ(items[0].label, L"Work");
  EXPECT_EQ(items[0].iconText, L"W");
  EXPECT_EQ(items[0].subtitle, L"sub");
  EXPECT_EQ(items[0].shortcut, L"Ctrl+1");
  EXPECT_EQ(items[1].value, "space-2");
}

TEST(IxoMenuModelTest, UnlessItemsAndMediaToggles) {
  // The last argument is the reason to disable, so true gives a greyed item.
  EXPECT_FALSE(MakeCommandItemUnless("tab.pin", L"Pin", true).enabled);
  EXPECT_TRUE(MakeCommandItemUnless("tab.pin", L"Pin", false).enabled);
  struct Case {
    int state;
    const char* id;
    const char* key;
  } cases[] = {{0, nullptr, nullptr},
               {1, "tab.mute", "sidebar.media.mute"},
               {2, "tab.unmute", "sidebar.media.unmute"},
               {3, "tab.mute", "sidebar.media.mute"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    std::vector<IxoMenuItem> items;
    AppendMediaToggleItem("tab", c.state, &items);
    if (!c.id) {
      EXPECT_TRUE(items.empty());
      continue;
    }
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, c.id);
    EXPECT_EQ(items[0].label, I18nString(c.key));
  }
}

// The id doubles as the title and the end of the URL, which lets a test recognise an entry from
// any of the three.
BookmarkMenuEntry Link(const std::string& id) {
  BookmarkMenuEntry e;
  e.id = id;
  e.url = "https://example.com/" + id;
  e.title = Utf8ToWide(id);
  return e;
}

TEST(IxoMenuModelTest, BarOverflowSkipsVisibleEntriesAndEmptyUrls) {
  std::vector<BookmarkMenuEntry> entries = {Link("a"), Link("b"), Link("c")};
  // The second argument is the number of entries already visible on the bar. With three of three
  // visible, nothing overflows.
  EXPECT_TRUE(BookmarkBarOverflowItems(entries, 3).empty());
  entries.push_back(Link("d"));
  entries.back().url.clear();
  entries.push_back(Link("e"));
  // Skipping two leaves c, d and e. Entry d has no URL and is dropped, so e follows c directly.
  const std::vector<IxoMenuItem> items = BookmarkBarOverflowItems(entries, 2);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id, "bar.open");
  EXPECT_EQ(items[0].value, "c");
  EXPECT_EQ(items[0].value2, "https://example.com/c");
  EXPECT_EQ(items[1].value, "e");
}

TEST(IxoMenuModelTest, BarOverflowShowsFourFolderLevelsAndAtMost200Bookmarks) {
  // Five nested folders: the fifth (depth 4) is left out.
  BookmarkMenuEntry chain;
  chain.isFolder = true;
  chain.title = L"level 4";
  // The chain grows from the inside out: each pass puts a copy of the chain so far into a new
  // parent, ending with "level 0" on the outside.
  for (int level = 3; level >= 0; --level) {
    BookmarkMenuEntry parent;
    parent.isFolder = true;
    parent.title = L"level " + std::to_wstring(level);
    parent.children.push_back(chain);
    chain = parent;
  }
  std::vector<IxoMenuItem> items = BookmarkBarOverflowItems({chain}, 0);
  int levels = 0;
  const std::vector<IxoMenuItem>* at = &items;
  // The walk passes levels 0 to 3 and then finds an empty list. The folder at the limit keeps its
  // row, but its child folder isn't listed.
  while (!at->empty() && (*at)[0].submenu) {
    ++levels;
    at = &(*at)[0].children;
  }
  EXPECT_EQ(levels, 4);
  EXPECT_TRUE(at->empty());

  // The limit counts bookmarks across all levels, not folders. The 150 links at the top leave 50
  // for the folder, so it ends at "in49", and "last" no longer fits. The top list is then 150
  // links plus the folder, 151 rows.
  std::vector<BookmarkMenuEntry> many;
  for (int i = 0; i < 150; ++i) many.push_back(Link("top" + std::to_string(i)));
  BookmarkMenuEntry folder;
  folder.isFolder = true;
  folder.title = L"more";
  for (int i = 0; i < 60; ++i) folder.children.push_back(Link("in" + std::to_string(i)));
  many.push_back(folder);
  many.push_back(Link("last"));
  items = BookmarkBarOverflowItems(many, 0);
  ASSERT_EQ(items.size(), 151u);
  EXPECT_TRUE(items[150].submenu);
  EXPECT_EQ(items[150].children.size(), 50u);
  EXPECT_EQ(items[150].children.back().value, "in49");
}

TEST(IxoMenuModelTest, BarOverflowTitlesShowAsTyped) {
  struct Case {
    const wchar_t* title;
    const wchar_t* label;
  };
  const Case cases[] = {
      {L"AT&T", L"AT&&T"},
      {L"a\tb", L"a b"},
      {L"&&", L"&&&&"},
      {L"plain", L"plain"},
  };
  // Each title is used for both a link and a folder, and for the link inside that folder, so the
  // same escaping must hold on all three paths.
  for (const Case& c : cases) {
    BookmarkMenuEntry link = Link("x");
    link.title = c.title;
    BookmarkMenuEntry folder;
    folder.isFolder = true;
    folder.title = c.title;
    folder.children.push_back(link);
    const std::vector<IxoMenuItem> items = BookmarkBarOverflowItems({link, folder}, 0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].label, c.label);
    EXPECT_EQ(items[1].label, c.label);
    ASSERT_EQ(items[1].children.size(), 1u);
    EXPECT_EQ(items[1].children[0].label, c.label);
    // What the menu shows once mnemonics are read back is the title itself.
    if (std::wstring(c.title).find(L'\t') == std::wstring::npos) {
      EXPECT_EQ(StripMnemonics(items[0].label), c.title);
    }
  }
}

// Lengths count UTF-16 units, and the ellipsis is added beyond the limit, so a cut label can have
// 71 units. A text of exactly 70 is left alone.
TEST(IxoMenuModelTest, LabelsAreCutOnCodePointBoundaries) {
  EXPECT_EQ(CutMenuLabel(L"short", 70), L"short");
  const std::wstring exact(70, L'x');
  EXPECT_EQ(CutMenuLabel(exact, 70), exact);
  EXPECT_EQ(CutMenuLabel(exact + L"y", 70), exact + L"\x2026");
  // A pair straddling the limit is dropped whole instead of leaving half of it.
  const std::wstring straddle = std::wstring(69, L'x') + L"\xD83D\xDE80" + L"tail";
  EXPECT_EQ(CutMenuLabel(straddle, 70), std::wstring(69, L'x') + L"\x2026");
  // Here 68 units plus the pair make exactly 70, so the pair is kept whole and only "tail" is cut.
  const std::wstring inside = std::wstring(68, L'x') + L"\xD83D\xDE80" + L"tail";
  EXPECT_EQ(CutMenuLabel(inside, 70), inside.substr(0, 70) + L"\x2026");
}

// ---- Folder choices over a recording source.

TEST(IxoBookmarkFolderChoicesTest, DepthFirstIndentedEscapedAndUntitled) {
  // The empty parent id is the root. Inner folders are added after f2 on purpose of the order
  // check: the result must still be f1, f11, f111, f2, f3, with the bookmark left out and two
  // spaces of indent per level.
  FakeBookmarkSource source;
  source.Add("", FolderRow("f1", "Work & Play"));
  source.Add("", LinkRow("b1", "A bookmark", "https://a.example/"));
  source.Add("", FolderRow("f2", ""));
  source.Add("f1", FolderRow("f11", "Inner"));
  source.Add("f11", FolderRow("f111", "Deep"));
  source.Add("", FolderRow("f3", "Left\tRight"));
  const std::vector<IxoMenuChoice> choices = BookmarkFolderChoices(source, 42);
  ASSERT_EQ(choices.size(), 5u);
  EXPECT_EQ(choices[0].value, "f1");
  EXPECT_EQ(choices[0].label, L"Work && Play");
  EXPECT_EQ(choices[1].label, L"  Inner");
  EXPECT_EQ(choices[2].label, L"    Deep");
  EXPECT_EQ(choices[3].value, "f2");
  EXPECT_EQ(choices[3].label, L"Untitled");
  // Only ampersands are escaped; a tab stays in the label.
  EXPECT_EQ(choices[4].label, L"Left\tRight");
  // The number given to BookmarkFolderChoices must be passed on to the source with its queries.
  ASSERT_FALSE(source.shells.empty());
  EXPECT_EQ(source.shells.back(), 42);
}

TEST(IxoBookmarkFolderChoicesTest, AtMost99FoldersInDepthFirstOrder) {
  FakeBookmarkSource source;
  // This makes 150 folders in groups of three. The cut at 99 keeps 33 whole groups, so index 98 =
  // 32 * 3 + 2 is the second child of top32.
  for (int i = 0; i < 50; ++i) {
    const std::string id = "top" + std::to_string(i);
    source.Add("", FolderRow(id, id));
    source.Add(id, FolderRow(id + ".child", id + " child"));
    source.Add(id, FolderRow(id + ".second", id + " second"));
  }
  const std::vector<IxoMenuChoice> choices = BookmarkFolderChoices(source, 1);
  ASSERT_EQ(choices.size(), 99u);
  EXPECT_EQ(choices[0].value, "top0");
  EXPECT_EQ(choices[1].value, "top0.child");
  EXPECT_EQ(choices[2].value, "top0.second");
  EXPECT_EQ(choices[98].value, "top32.second");
}

TEST(IxoBookmarkFolderChoicesTest, AChainOfNestedFoldersIsListedToTheChoiceLimit) {
  FakeBookmarkSource source;
  std::string parent;
  // Each folder becomes the parent of the next, and the first goes to the root because parent
  // starts empty. Depth has no limit of its own: the list stops at 99 choices, where level98 is
  // indented by 2 * 98 = 196 spaces.
  for (int i = 0; i < 120; ++i) {
    const std::string id = "level" + std::to_string(i);
    source.Add(parent, FolderRow(id, id));
    parent = id;
  }
  const std::vector<IxoMenuChoice> choices = BookmarkFolderChoices(source, 1);
  ASSERT_EQ(choices.size(), 99u);
  EXPECT_EQ(choices[98].value, "level98");
  EXPECT_EQ(choices[98].label, std::wstring(2 * 98, L' ') + L"level98");
}

// Folder a contains b, which contains a again. If folders already listed weren't skipped, the walk
// would repeat the pair instead of ending after two.
TEST(IxoBookmarkFolderChoicesTest, AFolderCycleListsEachFolderOnce) {
  FakeBookmarkSource source;
  source.Add("", FolderRow("a", "A"));
  source.Add("a", FolderRow("b", "B"));
  source.Add("b", FolderRow("a", "A"));
  const std::vector<IxoMenuChoice> choices = BookmarkFolderChoices(source, 1);
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].value, "a");
  EXPECT_EQ(choices[1].value, "b");
}

// ---- The popup itself, tracked for real and answered by keys.

class IxoShowMenuModelTest : public ::testing::Test {
 protected:
  // Typed keys go to whatever window has the focus, so the test window has to be in front, with
  // its pending messages handled, before a popup opens.
  void SetUp() override {
    window_.ShowInFront();
    PumpPending();
  }
  // Shows the model; `keys` are typed (X input) once the popup is up.
  IxoMenuPick ShowAndType(const std::vector<IxoMenuItem>& items, const std::wstring& keys,
                          HWND owner = nullptr) {
    // The popup flies in first (a card flight of about 220 ms).
    window_.After(700, [keys] { ixo_test::RunXdotool(L"key --delay 40 " + keys); });
    IxoMenuAnchor anchor;
    anchor.owner = owner ? owner : window_.hwnd();
    anchor.x = 120;
    anchor.y = 120;
    anchor.palette = &window_.palette;
    return ShowMenuModel(items, anchor);
  }
  MenusTestWindow window_;
};

// The default anchor has no owner, and the call must return at once: no keys are scheduled here
// that could close a popup.
TEST_F(IxoShowMenuModelTest, NullOwnerShowsNothing) {
  IxoMenuAnchor anchor;
  const IxoMenuPick pick = ShowMenuModel({Command("a", L"A")}, anchor);
  EXPECT_TRUE(pick.id.empty());
}

TEST_F(IxoShowMenuModelTest, ItemsSharingAnIdAnswerTheChosenValue) {
  std::vector<IxoMenuItem> items = {Command("group.color", L"Grey", "grey"),
                                    Command("group.color", L"Blue", "blue"),
                                    Command("group.color", L"Red", "red")};
  items[1].value2 = "second";
  items[1].wideValue = L"wide";
  // The first Down selects the first row, so two of them reach Blue. All of its values must come
  // back, not those of another row with the same id.
  const IxoMenuPick pick = ShowAndType(items, L"Down Down Return");
  EXPECT_EQ(pick.id, "group.color");
  EXPECT_EQ(pick.value, "blue");
  EXPECT_EQ(pick.value2, "second");
  EXPECT_EQ(pick.wideValue, L"wide");
}

// B and C take numbers 2 and 3 inside the submenu, so D is command 4 although it is the third row.
// Picking by row position would answer the wrong item.
TEST_F(IxoShowMenuModelTest, ACommandAfterASubmenuAnswersItsOwnValues) {
  std::vector<IxoMenuItem> items = {
      Command("a", L"A", "va"),
      IxoMenuItem(L"Sub", {Command("b", L"B", "vb"), Command("c", L"C", "vc")}),
      Command("d", L"&D", "vd")};
  const IxoMenuPick pick = ShowAndType(items, L"d");
  EXPECT_EQ(pick.id, "d");
  EXPECT_EQ(pick.value, "vd");
}

// A chosen row without an id, Escape and an empty list look the same to the caller: an empty id.
TEST_F(IxoShowMenuModelTest, EscapeAndIdlessItemsAnswerNothing) {
  EXPECT_TRUE(ShowAndType({Command("a", L"A")}, L"Escape").id.empty());
  EXPECT_TRUE(
      ShowAndType({Command("", L"Nothing"), Command("", L"Neither")}, L"Down Return").id.empty());
  EXPECT_TRUE(ShowAndType({}, L"Escape").id.empty());
}

TEST_F(IxoShowMenuModelTest, ARealRightClickOpensTheMenuAndKeysChoose) {
  IxoMenuPick pick;
  POINT clicked{-1, -1};
  // The handler captures locals by reference and runs the whole menu inside the message pump
  // below, so pick is filled by the time that pump returns.
  window_.rightClick = [&](POINT client) {
    clicked = client;
    POINT screen = client;
    ClientToScreen(window_.hwnd(), &screen);
    std::vector<IxoMenuItem> items = {Command("tab.pin", L"Pin"),
                                      Command("tab.duplicate", L"Duplicate"),
                                      IxoMenuItem::InitSeparator(), Command("tab.close", L"Close")};
    // In a newly opened popup, Up wraps round to the last row, which is Close.
    window_.After(700, [] { ixo_test::RunXdotool(L"key --delay 40 Up Return"); });
    // The click arrives in client coordinates, while the anchor takes screen coordinates, hence
    // the converted point.
    IxoMenuAnchor anchor{window_.hwnd(), screen.x, screen.y, TPM_RIGHTBUTTON, &window_.palette};
    pick = ShowMenuModel(items, anchor);
  };
  POINT target{150, 100};
  ClientToScreen(window_.hwnd(), &target);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(target.x) + L" " +
                                   std::to_wstring(target.y) + L" click 3"));
  // The click reaches the window asynchronously, so messages are pumped in waits of up to 20 ms
  // until a pick arrives. The 4 second limit ends the loop if none does, and the checks below then
  // fail instead of hanging.
  const ULONGLONG until = GetTickCount64() + 4000;
  while (pick.id.empty() && GetTickCount64() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    PumpPending();
  }
  EXPECT_EQ(clicked.x, 150);
  EXPECT_EQ(clicked.y, 100);
  EXPECT_EQ(pick.id, "tab.close");
}

}  // namespace
}  // namespace ixo_client
