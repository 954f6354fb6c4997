// The menus of a shell window the coordinator made list the Spaces its strip
// shows, in the strip's order, while Spaces come, move and go with a second
// window open on another Space: a Space created, one created and deleted,
// one moved to the front, and an incognito Space real Ctrl+Alt+N opened in
// the second window. Read through real clicks and keys in the first window:
// the application menu's Spaces submenu (names, Ctrl+digits, the tick), a
// tab row's and a bookmark row's Move to Space submenus, Ctrl+digit and the
// Space chip's menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/ixo_popup_watch.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_i18n.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_row_commands.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_space_kinds.h"
#include "ixo_space_manager_service.h"
#include "ixo_spaces_strip.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

class CoordinatorSpaceListMenusTest : public CoordinatorWorkShellTest {
 protected:
  void TearDown() override {
    (void)ixo_test::RunXdotool(L"mousemove 1 1");
    CoordinatorWorkShellTest::TearDown();
  }
  // The Spaces the window's strip shows, in order, agent pips left out.
  static std::vector<SpacePip> StripSpaces(IxoShellWindow* shell) {
    IxoSpacesStrip* strip = shell->hosts()->strip();
    strip->Rebuild();
    std::vector<SpacePip> out;
    for (const SpacePip& pip : strip->pips()) {
      if (!pip.isAgent) out.push_back(pip);
    }
    return out;
  }
  static std::string Ids(const std::vector<SpacePip>& pips) {
    std::string out;
    for (const SpacePip& pip : pips) out += pip.id + " ";
    return out;
  }
  POINT OnScreen(const RECT& r) const {
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(hwnd_, &p);
    return p;
  }
  static std::wstring Args(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }
  void BringToFront(HWND hwnd) {
    SetForegroundWindow(hwnd);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));
  }
  // The comfortable layout's Space chip clicked with the real pointer; its
  // menu is closed as it opens, its items kept in the menus' last items.
  void OpenTheSpaceChipMenuInTheComfortableLayout() {
    coordinator_->SetLayoutMode(kIxoShellLayoutComfortable);
    IxoSpacesStrip* chips = shell_->hosts()->strip();
    RECT chip{};
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          chips->Rebuild();
          chip = chips->pips().empty() ? RECT{} : chips->pips().front().rect;
          return shell_->hosts()->ComputeLayout(false).horizontalTabs && chip.left < chip.right &&
                 chips->swapStart() == 0;
        },
        "the title band to show the Space chip"));
    {
      ixo_test::PopupWatch watch(5000);
      watch.onOpen = [](HWND) { EndMenu(); };
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + Args(OnScreen(chip)) + L" click 1"));
      ASSERT_TRUE(ixo_test::WaitForState([&] { return watch.openings() >= 1 && !watch.open(); },
                                         "the chip to open its menu"));
    }
  }
};

TEST_F(CoordinatorSpaceListMenusTest, TheMenusFollowTheStripAsSpacesComeMoveAndGo) {
  ixo_framework::WindowId second = 0;
  IxoShellWindow* other = OpenDefaultProfileWindow(&second);
  ASSERT_NE(other, nullptr);
  const HWND otherHwnd = other->window_handle();
  SetWindowPos(otherHwnd, HWND_TOP, 300, 120, 900, 600, SWP_SHOWWINDOW);
  ASSERT_NO_FATAL_FAILURE(BringToFront(otherHwnd));
  const std::string otherSpace = other->CurrentSpaceId();
  ASSERT_FALSE(otherSpace.empty());
  ASSERT_NE(otherSpace, space_);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+n"));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return IsIncognitoSpaceId(other->CurrentSpaceId()) && other->ActiveBrowserId() > 0; },
      "the chord to show an incognito Space in the second window"));
  const std::string incognito = other->CurrentSpaceId();

  // Spaces come, move and go while both windows are open.
  SpaceRestoreRecord record;
  record.profileId = "Default";
  record.name = "Trip";
  const std::string trip = coordinator_->services().space_manager().CreateSpaceFrom(record);
  record.name = "Errands";
  const std::string errands = coordinator_->services().space_manager().CreateSpaceFrom(record);
  ASSERT_FALSE(trip.empty());
  ASSERT_FALSE(errands.empty());
  SpaceOperationsHost* operations = shell_->params().services.operations;
  ASSERT_NE(operations, nullptr);
  operations->MoveSpace(trip, 0);
  ASSERT_TRUE(operations->DeleteSpace(errands));

  ASSERT_NO_FATAL_FAILURE(BringToFront(hwnd_));
  std::vector<SpacePip> strip;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        strip = StripSpaces(shell_);
        return strip.size() == 4 && strip.front().id == trip && strip.back().id == incognito &&
               !shell_->hosts()->strip()->overflow();
      },
      "the first window's strip to show the moved Space first and the incognito one last"))
      << Ids(strip);
  std::vector<std::wstring> names;
  for (const SpacePip& pip : strip) names.push_back(pip.label);
  const std::vector<std::wstring> gone{L"Errands"};

  // The application menu's Spaces submenu: the strip's Spaces in its order,
  // each with the Ctrl+digit of its place, the window's own ticked.
  const POINT menuButton = OnScreen(shell_->hosts()->ComputeLayout(false).appMenu);
  std::vector<MenuEntryShown> entries;
  ASSERT_EQ(MenuEntriesOnPath(menuButton, 1, {I18nString("appMenu.spaces")}, names.front(),
                              &entries),
            "");
  std::vector<MenuEntryShown> listed;
  for (const MenuEntryShown& entry : entries) {
    for (const std::wstring& name : names) {
      if (entry.label == name) listed.push_back(entry);
    }
    EXPECT_NE(entry.label, gone.front()) << "the deleted Space is listed";
  }
  ASSERT_EQ(listed.size(), strip.size());
  for (size_t i = 0; i < strip.size(); ++i) {
    SCOPED_TRACE(WideToUtf8(names[i]));
    EXPECT_EQ(listed[i].label, names[i]);
    EXPECT_EQ(listed[i].shortcut, L"Ctrl+" + std::to_wstring(i + 1));
    EXPECT_EQ((listed[i].state & MF_CHECKED) != 0, strip[i].id == space_);
  }

  // A tab row's Move to Space submenu: the strip's other Spaces in its order.
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_TRUE(ixo_test::WaitForState([&] { return view && !view->TabRows().empty(); },
                                     "the first window's tab rows"));
  std::vector<std::wstring> others;
  for (const SpacePip& pip : strip) {
    if (pip.id != space_) others.push_back(pip.label);
  }
  ASSERT_EQ(MenuEntriesOnPath(OnScreen(view->TabRows().front().rect), 3,
                              {I18nString("contextMenu.moveToSpace")}, others.front(), &entries),
            "");
  std::vector<std::wstring> offered;
  for (const MenuEntryShown& entry : entries) offered.push_back(entry.label);
  EXPECT_EQ(offered, others);

  // A bookmark row's Move to Space submenu: the same, but for the incognito
  // Space, where nothing is stored.
  ASSERT_FALSE(
      shell_->menus()->row_commands().AddBookmark("", "Saved", "https://saved.example/").empty());
  RECT saved{};
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        for (const SidebarItemRow& row : view->BookmarkRows()) {
          if (row.title == L"Saved") saved = row.rect;
        }
        return saved.left < saved.right;
      },
      "the bookmark's row in the first window"));
  std::vector<std::wstring> stored;
  for (const SpacePip& pip : strip) {
    if (pip.id != space_ && pip.id != incognito) stored.push_back(pip.label);
  }
  ASSERT_EQ(MenuEntriesOnPath(OnScreen(saved), 3, {I18nString("contextMenu.moveToSpace")},
                              stored.front(), &entries),
            "");
  offered.clear();
  for (const MenuEntryShown& entry : entries) offered.push_back(entry.label);
  EXPECT_EQ(offered, stored);

  // Ctrl+digit goes to the Space at that place in the strip: the moved one
  // first, the window's own Space third.
  size_t own = 0;
  for (size_t i = 0; i < strip.size(); ++i) {
    if (strip[i].id == space_) own = i;
  }
  ASSERT_NO_FATAL_FAILURE(BringToFront(hwnd_));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+1"));
  EXPECT_TRUE(ixo_test::WaitForState([&] { return shell_->CurrentSpaceId() == trip; },
                                     "Ctrl+1 to show the Space moved to the front"))
      << shell_->CurrentSpaceId();
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+" + std::to_wstring(own + 1)));
  EXPECT_TRUE(ixo_test::WaitForState([&] { return shell_->CurrentSpaceId() == space_; },
                                     "Ctrl+digit to bring the window's own Space back"))
      << shell_->CurrentSpaceId();

  // The Space chip's menu in the comfortable layout: the strip's Spaces in
  // its order, none deleted, the incognito one under the incognito name.
  ASSERT_NO_FATAL_FAILURE(OpenTheSpaceChipMenuInTheComfortableLayout());
  std::vector<std::string> switches;
  std::wstring incognitoLine;
  for (const IxoMenuItem& item : shell_->menus()->last_items()) {
    if (item.id != "space.switch") continue;
    switches.push_back(item.value);
    if (item.value == incognito) incognitoLine = item.subtitle;
  }
  std::vector<std::string> ids;
  for (const SpacePip& pip : strip) ids.push_back(pip.id);
  EXPECT_EQ(switches, ids);
  EXPECT_EQ(incognitoLine.rfind(I18nString("spaces.builtIn.incognito.singleSpaceName"), 0), 0u)
      << WideToUtf8(incognitoLine);
}

// Every Space a menu lists shows its icon as the strip does, read through
// real clicks: the application menu's Spaces submenu, a tab row's Move to
// Space submenu (each row's icon text and the ink in its icon square on the
// X server's picture) and the Space chip's menu in the comfortable layout.
TEST_F(CoordinatorSpaceListMenusTest, TheSpaceMenusShowEachSpacesIcon) {
  IxoSpace party;
  party.name = "Party";
  party.profileId = "Profile 2";
  party.iconName = "ixo:ixo-icon-cake";
  const std::string partyId = manager_->AddRestoredSpace(party);
  ASSERT_FALSE(partyId.empty());
  std::vector<SpacePip> strip;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        strip = StripSpaces(shell_);
        return std::any_of(strip.begin(), strip.end(),
                           [&](const SpacePip& pip) { return pip.id == partyId; });
      },
      "the strip to show the new Space"))
      << Ids(strip);
  std::map<std::wstring, std::wstring> icons;
  for (const SpacePip& pip : strip) {
    ASSERT_FALSE(pip.iconText.empty()) << WideToUtf8(pip.label);
    icons[pip.label] = pip.iconText;
  }
  ASSERT_EQ(icons[L"Party"], L"\xE728");
  ASSERT_NO_FATAL_FAILURE(BringToFront(hwnd_));

  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_TRUE(ixo_test::WaitForState([&] { return view && !view->TabRows().empty(); },
                                     "the window's tab rows"));
  struct Case {
    const char* menu;
    POINT at;
    int button;
    std::wstring submenu;
    std::wstring sibling;
  };
  const Case cases[] = {
      {"the Spaces submenu", OnScreen(shell_->hosts()->ComputeLayout(false).appMenu), 1,
       I18nString("appMenu.spaces"), L"Party"},
      {"Move to Space", OnScreen(view->TabRows().front().rect), 3,
       I18nString("contextMenu.moveToSpace"), L"Party"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    std::vector<MenuEntryShown> entries;
    ASSERT_EQ(MenuEntriesOnPath(c.at, c.button, {c.submenu}, c.sibling, &entries), "");
    for (const MenuEntryShown& entry : entries) {
      const auto it = icons.find(entry.label.substr(0, entry.label.find(L'\t')));
      if (it == icons.end()) continue;
      SCOPED_TRACE(WideToUtf8(it->first));
      EXPECT_EQ(entry.icon, it->second);
      EXPECT_TRUE(entry.iconShows);
    }
  }

  ASSERT_NO_FATAL_FAILURE(OpenTheSpaceChipMenuInTheComfortableLayout());
  std::map<std::string, std::wstring> byId;
  for (const SpacePip& pip : strip) byId[pip.id] = pip.iconText;
  std::set<std::string> listed;
  for (const IxoMenuItem& item : shell_->menus()->last_items()) {
    if (item.id != "space.switch" || !byId.count(item.value)) continue;
    listed.insert(item.value);
    EXPECT_EQ(item.iconText, byId[item.value]) << item.value;
  }
  EXPECT_TRUE(listed.count(partyId));
}

// A profile whose only Space sync hid on this device stays in use in the
// Spaces submenu's Delete Profile submenu, read through real clicks: grey
// under the in-use label, as for a Space the menus list; the coordinator
// would not delete it. A profile no Space holds stays deletable beside it.
TEST_F(CoordinatorSpaceListMenusTest, AProfileOfASpaceSyncHidStaysInUse) {
  // The engine numbers its profiles as its folders; the window's own Space
  // holds one of them.
  for (const char* name : {"Away", "Spare", "Extra"}) engine_->CreateProfile(name);
  std::vector<std::pair<std::string, std::string>> lines;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        lines.clear();
        for (const std::string& line : coordinator_->space_operations_host().ProfileLines()) {
          const size_t tab = line.find('\t');
          if (tab != std::string::npos) lines.push_back({line.substr(0, tab), line.substr(tab + 1)});
        }
        return lines.size() == 4;
      },
      "the engine's new profiles"));
  std::string away;
  for (const auto& [id, label] : lines) {
    if (label == "Away") away = id;
  }
  ASSERT_FALSE(away.empty());
  SpaceRestoreRecord record;
  record.profileId = away;
  record.name = "Abroad";
  const std::string abroad = coordinator_->services().space_manager().CreateSpaceFrom(record);
  ASSERT_FALSE(abroad.empty());
  ASSERT_TRUE(manager_->ApplySyncHide(abroad));
  std::set<std::string> held{away};
  for (const IxoSpace& space : manager_->spaces) held.insert(space.profileId);
  std::wstring free;
  for (const auto& [id, label] : lines) {
    if (id != "Default" && !held.count(id)) free = Utf8ToWide(label);
  }
  ASSERT_FALSE(free.empty());

  const POINT menuButton = OnScreen(shell_->hosts()->ComputeLayout(false).appMenu);
  std::vector<MenuEntryShown> entries;
  ASSERT_EQ(MenuEntriesOnPath(menuButton, 1,
                              {I18nString("appMenu.spaces"), I18nString("appMenu.deleteProfile")},
                              free, &entries),
            "");
  const MenuEntryShown* inUse = nullptr;
  const MenuEntryShown* deletable = nullptr;
  std::wstring seen;
  for (const MenuEntryShown& entry : entries) {
    seen += entry.label + L"|";
    if (entry.label == I18nFormat("menuBar.profileInUse", {L"Away"})) inUse = &entry;
    if (entry.label == free) deletable = &entry;
  }
  ASSERT_NE(inUse, nullptr) << WideToUtf8(seen);
  EXPECT_NE(inUse->state & MF_GRAYED, 0u);
  ASSERT_NE(deletable, nullptr);
  EXPECT_EQ(deletable->state & MF_GRAYED, 0u);
}

}  // namespace
}  // namespace ixo_client
