#include "ixo_sidebar_area_menu.h"

#include <gtest/gtest.h>

#include "ixo_menus_fakes.h"

namespace ixo_client {
namespace {

SidebarAreaMenuContext Normal() {
  SidebarAreaMenuContext c;
  c.canReopen = true;
  c.layoutMode = 1;
  c.canDeleteSpace = true;
  c.canChangeProfile = true;
  c.spaceProfileId = "P2";
  c.profiles = {{"P1", L"Home", L"", L"", L""}, {"P2", L"Work", L"", L"", L""}};
  c.buttonsSubmenu = true;
  c.showDownloads = true;
  return c;
}

constexpr char kHead[] =
    "area.newTab area.reopen --- area.newRootFolder area.bookmarkAll --- "
    "{*area.layout=balanced area.layout=performance area.layout=comfortable}";

TEST(IxoSidebarAreaMenuTest, FormsByContext) {
  SidebarAreaMenuContext incognitoWindow = Normal();
  incognitoWindow.incognito = true;
  incognitoWindow.layoutMode = 0;
  incognitoWindow.chatInBottomBar = false;
  SidebarAreaMenuContext incognitoSpace = Normal();
  incognitoSpace.incognito = true;
  incognitoSpace.incognitoSpace = true;
  incognitoSpace.buttonsSubmenu = false;
  SidebarAreaMenuContext comfortable = Normal();
  comfortable.layoutMode = 2;
  comfortable.chatInTopBar = true;
  comfortable.topBarChat = true;
  comfortable.profiles.clear();
  SidebarAreaMenuContext space = Normal();
  space.spaceForm = true;
  SidebarAreaMenuContext compact = Normal();
  compact.compactForm = true;
  SidebarAreaMenuContext emptySpaceForm = incognitoWindow;
  emptySpaceForm.spaceForm = true;
  const struct {
    const char* name;
    SidebarAreaMenuContext context;
    std::string expected;
  } cases[] = {
      {"plain", Normal(),
       std::string(kHead) +
           " --- area.newSpace area.renameSpace area.changeIcon area.setTheme "
           "{area.profile=P1 *area.profile=P2} area.deleteSpace --- "
           "{area.bottomButton=profile "
           "*area.bottomButton=downloads area.bottomButton=archive area.bottomButton=feedback}"},
      {"incognito window", incognitoWindow,
       "area.newTab !area.reopen --- !area.newRootFolder !area.bookmarkAll --- "
       "{area.layout=balanced *area.layout=performance area.layout=comfortable} --- "
       "{area.bottomButton=profile *area.bottomButton=downloads area.bottomButton=archive "
       "area.bottomButton=feedback}"},
      {"incognito Space", incognitoSpace,
       "area.newTab !area.reopen --- !area.newRootFolder !area.bookmarkAll --- "
       "{*area.layout=balanced area.layout=performance area.layout=comfortable} --- "
       "area.newSpace !area.renameSpace area.changeIcon !area.setTheme "
       "{area.profile=P1 *area.profile=P2} area.deleteSpace --- area.closeIncognitoSpace"},
      {"comfortable with chat", comfortable,
       "area.newTab area.reopen --- area.newRootFolder area.bookmarkAll --- "
       "{area.layout=balanced area.layout=performance *area.layout=comfortable} --- "
       "area.newSpace area.renameSpace area.changeIcon area.setTheme {!} area.deleteSpace "
       "--- "
       "{*area.toolbarButton=chat}"},
      {"Space form", space,
       "area.renameSpace area.changeIcon area.setTheme {area.profile=P1 *area.profile=P2} "
       "area.deleteSpace"},
      {"compact form", compact,
       "area.newTab area.newRootFolder --- area.newSpace area.renameSpace area.changeIcon "
       "{area.profile=P1 *area.profile=P2} area.deleteSpace"},
      {"Space form in an incognito window", emptySpaceForm, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DescribeMenu(BuildSidebarAreaMenu(c.context)), c.expected);
  }
  SidebarAreaMenuContext chat = Normal();
  chat.chatInBottomBar = true;
  chat.showChat = true;
  const std::vector<IxoMenuItem> items = BuildSidebarAreaMenu(chat);
  EXPECT_EQ(items.back().children.back().value, "chat");
  EXPECT_TRUE(items.back().children.back().checked);
  const std::vector<IxoMenuItem> plain = BuildSidebarAreaMenu(Normal());
  ASSERT_GT(plain.size(), 12u);
  ASSERT_EQ(plain[12].children.size(), 2u);
  EXPECT_EQ(plain[12].children[1].wideValue, L"Work");
}

TEST(IxoSidebarAreaMenuTest, EditAndFinishTaskMenus) {
  EXPECT_EQ(DescribeMenu(BuildAddressEditMenu(false, false, false, false)),
            "!edit.undo --- !edit.cut !edit.copy !edit.paste !edit.delete --- !edit.selectAll");
  EXPECT_EQ(DescribeMenu(BuildAddressEditMenu(true, true, true, true)),
            "edit.pasteAndGo --- edit.undo --- edit.cut edit.copy edit.paste edit.delete --- "
            "edit.selectAll");
  EXPECT_EQ(DescribeMenu(BuildFinishTaskMenu()), "agent.finish");
}

TEST(IxoSidebarAreaMenuTest, BarEntriesStopAtSixLevelsAndAtCycles) {
  FakeBookmarkSource source;
  source.Add("", FolderRow("f", "Folder"));
  source.Add("", LinkRow("b", "", "https://b.example/"));
  source.Add("f", FolderRow("f", "itself"));
  std::string parent = "f";
  for (int i = 0; i < 8; ++i) {
    const std::string id = "d" + std::to_string(i);
    source.Add(parent, FolderRow(id, id));
    parent = id;
  }
  const std::vector<BookmarkMenuEntry> entries = BookmarkBarEntries(&source, 5, "", 0);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].title, L"https://b.example/");
  ASSERT_EQ(entries[0].children.size(), 2u);
  EXPECT_TRUE(entries[0].children[0].children.empty());  // The cycle ends here.
  int depth = 0;
  for (const BookmarkMenuEntry* at = &entries[0]; at; ++depth) {
    const BookmarkMenuEntry* next = nullptr;
    for (const BookmarkMenuEntry& child : at->children) {
      if (child.id != at->id && child.isFolder && child.id.rfind("d", 0) == 0) next = &child;
    }
    at = next;
  }
  EXPECT_EQ(depth, 6);
  EXPECT_TRUE(BookmarkBarEntries(nullptr, 5, "", 0).empty());
  EXPECT_TRUE(BookmarkBarEntries(&source, 5, "", 6).empty());
}

}  // namespace
}  // namespace ixo_client
