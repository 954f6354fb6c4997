// A sign-out that comes while one of a shell window's menus is open, in a
// window the coordinator made over the stand-in engine: the application menu
// (from its button or F10, or F10 in a window opened incognito) and the
// sidebar's menus (a tab row, the Space area, a pinned tile, a bookmark row,
// the Space menu, a multi-selection), each opened with real input. The sign-out runs inside the menu's own loop, as a
// session that ends there does; the menu must go with the window behind the
// gate, nothing chosen, rather than stay over the gate where a pick would act
// on the signed-out session's window and rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ixo_app_menu.h"
#include "ixo_i18n.h"
#include "ixo_import_window.h"
#include "ixo_kiosk_window.h"
#include "ixo_settings_window_service.h"
#include "ixo_shell_layout.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_sign_out_inside_menu.h"
#include "ixo_spaces_strip.h"
#include "ixo_url_rules_list.h"
#include "ixo_url_rules_window.h"
#include "settings_window/ixo_settings_item_click.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;

POINT Middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

enum class Opened { kAppMenuButton, kAppMenuKey, kPrivateWindowAppMenu, kTabRow, kSpaceArea,
                    kPinned, kBookmark, kSpaceMenu, kMultiSelection };

struct MenuCase {
  const char* name;
  Opened how;
  // An item of the menu the input opens; none for the application menu.
  const char* item;
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class CoordinatorSignOutMenusTest : public ::testing::TestWithParam<MenuCase> {
 protected:
  void SetUp() override {
    OpenPlacedShell(built_, &window_, &shell_);
    if (HasFatalFailure()) return;
    hwnd_ = shell_->window_handle();
    first_ = engine_->FindWindow(window_)->tabs.front().id;
    engine_->OpenTab(&second_, window_, "https://second.example/");
    ASSERT_GT(second_, 0);
    ASSERT_TRUE(engine_->ActivateTab(window_, first_));
  }
  void TearDown() override {
    DisarmSignOutInsideMenu();
    ixo_test::RunXdotool(L"mousemove 1 1");
  }

  IxoSidebarViewAccess* View() { return shell_->hosts()->sidebar_view(); }
  std::wstring At(POINT client) const {
    ClientToScreen(hwnd_, &client);
    return std::to_wstring(client.x) + L" " + std::to_wstring(client.y);
  }
  RECT RowOf(TabId tab) {
    RECT found{};
    EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] {
      shell_->InvalidateModel();
      for (const SidebarTabRow& row : View()->TabRows()) {
        if (!row.panes.empty() && row.panes[0].tabId == tab && row.rect.left < row.rect.right) {
          found = row.rect;
          return true;
        }
      }
      return false;
    }, 5000)) << "no row shows tab " << tab;
    return found;
  }
  RECT SavedRow(bool pinned) {
    RECT found{};
    EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] {
      shell_->InvalidateModel();
      const auto& rows = pinned ? View()->PinnedTiles() : View()->BookmarkRows();
      if (rows.empty() || rows[0].rect.left >= rows[0].rect.right) return false;
      found = rows[0].rect;
      return true;
    }, 5000)) << "no saved row shows";
    return found;
  }
  std::vector<TabId> EngineTabs() const {
    std::vector<TabId> ids;
    for (const auto& t : engine_->FindWindow(window_)->tabs) ids.push_back(t.id);
    return ids;
  }

  // The real input that opens the case's menu; the sign-out timer is armed
  // just before the input that opens it.
  void Open(Opened how) {
    const auto arm = [&] { ArmSignOutInsideMenu(coordinator_); };
    const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
    switch (how) {
      case Opened::kAppMenuButton:
        ASSERT_LT(layout.appMenu.left, layout.appMenu.right);
        arm();
        ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(Middle(layout.appMenu)) + L" click 1"));
        return;
      case Opened::kAppMenuKey:
        arm();
        ASSERT_TRUE(ixo_test::RunXdotool(L"key F10"));
        return;
      case Opened::kPrivateWindowAppMenu: {
        // A window of its own for a private session, in front of the first.
        const std::vector<ixo_framework::WindowId> before = engine_->window_ids();
        ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+shift+n"));
        ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] {
          for (ixo_framework::WindowId id : engine_->window_ids()) {
            if (std::find(before.begin(), before.end(), id) != before.end()) continue;
            auto* shell = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(id));
            if (shell && shell->window_handle() && shell->IsIncognito() && shell->ActiveBrowserId() > 0) {
              private_ = shell;
              private_browser_ = id;
            }
          }
          return private_ != nullptr;
        }, 10000)) << "Ctrl+Shift+N made no incognito window";
        private_hwnd_ = private_->window_handle();
        ASSERT_TRUE(ixo_test::WaitForForeground(private_hwnd_));
        private_menu_ = private_->menus()->app_menu().root();
        arm();
        ASSERT_TRUE(ixo_test::RunXdotool(L"key F10"));
        return;
      }
      case Opened::kTabRow: {
        const RECT row = RowOf(second_);
        arm();
        ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(Middle(row)) + L" click 3"));
        return;
      }
      case Opened::kSpaceArea:
        RowOf(second_);
        arm();
        ASSERT_TRUE(ixo_test::RunXdotool(
            L"mousemove " + At(POINT{layout.sidebar.left + 60, layout.sidebar.bottom - 120}) +
            L" click 3"));
        return;
      case Opened::kPinned:
      case Opened::kBookmark: {
        const bool pinned = how == Opened::kPinned;
        const std::string id =
            pinned ? coordinator_->saved_rows().AddPinnedToSpace(shell_->CurrentSpaceId(), "Mail",
                                                                 "https://mail.example/")
                   : coordinator_->saved_rows().AddBookmarkToWindow(shell_->shell_id(), "", "Docs",
                                                                    "https://docs.example/");
        ASSERT_FALSE(id.empty());
        const RECT row = SavedRow(pinned);
        arm();
        ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(Middle(row)) + L" click 3"));
        return;
      }
      case Opened::kSpaceMenu: {
        // A second Space, which the window then shows, gives the title band its pips.
        const std::string first = shell_->CurrentSpaceId();
        coordinator_->windows().CreateNumberedSpace(shell_->shell_id(), false);
        ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] {
          return shell_->CurrentSpaceId() != first && shell_->ActiveBrowserId() > 0;
        }, 5000)) << "no second Space";
        coordinator_->SetLayoutMode(kIxoShellLayoutComfortable);
        IxoSpacesStrip* strip = shell_->hosts()->strip();
        ASSERT_NE(strip, nullptr);
        RECT pip{};
        ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] {
          strip->Rebuild();
          pip = strip->pips().empty() ? RECT{} : strip->pips().front().rect;
          return pip.left < pip.right;
        }, 5000)) << "the strip shows no pip";
        arm();
        ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(Middle(pip)) + L" click 1"));
        return;
      }
      case Opened::kMultiSelection: {
        const RECT one = RowOf(first_), two = RowOf(second_);
        ASSERT_TRUE(ixo_test::RunXdotool(L"keydown ctrl"));
        const bool clicked =
            ixo_test::RunXdotool(L"mousemove " + At(Middle(two)) + L" click 1");
        ASSERT_TRUE(ixo_test::RunXdotool(L"keyup ctrl"));
        ASSERT_TRUE(clicked);
        ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] {
          std::vector<SidebarTabRow> tabs;
          std::vector<SidebarItemRow> saved;
          View()->SelectedRows(&tabs, &saved);
          return tabs.size() == 2;
        }, 5000)) << "the Ctrl click selected no second row";
        arm();
        ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(Middle(one)) + L" click 3"));
        return;
      }
    }
  }

  BuiltInCoordinator built_;
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  ixo_framework::WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
  TabId first_ = 0, second_ = 0;
  // The window opened incognito, when the case makes one.
  IxoShellWindow* private_ = nullptr;
  HWND private_hwnd_ = nullptr;
  HMENU private_menu_ = nullptr;
  ixo_framework::WindowId private_browser_ = 0;
};

TEST_P(CoordinatorSignOutMenusTest, TheMenuClosesWithTheWindowBehindTheGate) {
  const MenuCase& c = GetParam();
  const std::vector<TabId> before = EngineTabs();
  Open(c.how);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(&SignedOutAndMenuGone, 20000)) << "the menu did not open and close";
  EXPECT_FALSE(g_sign_out_run.stayedOpen) << "the menu stayed open over the gate";
  EXPECT_EQ(coordinator_->access_mode(), 0);
  EXPECT_FALSE(IsWindowVisible(hwnd_));
  // The menu that opened is the case's own, and nothing was chosen in it.
  if (c.how == Opened::kPrivateWindowAppMenu) {
    // Nothing of the private session outlives it: its window leaves the
    // screen with the sign-out, and its browser closes.
    EXPECT_EQ(g_sign_out_run.menu, private_menu_) << "the input opened another menu";
    EXPECT_FALSE(IsWindowVisible(private_hwnd_)) << "the private window stayed over the gate";
    EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] { return engine_->FindWindow(private_browser_) == nullptr; }, 5000))
        << "the private window's browser outlived the session";
    EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] { return !IsWindow(private_hwnd_); }, 5000))
        << "the private window stayed";
  } else if (c.item) {
    bool found = false;
    for (const IxoMenuItem& item : shell_->menus()->last_items()) found |= item.id == c.item;
    EXPECT_TRUE(found) << "the input opened another menu";
    EXPECT_TRUE(shell_->menus()->last_pick().id.empty()) << shell_->menus()->last_pick().id;
  } else {
    EXPECT_EQ(g_sign_out_run.menu, shell_->menus()->app_menu().root()) << "the input opened another menu";
  }
  EXPECT_EQ(EngineTabs(), before);
}

const MenuCase kMenus[] = {
    {"ApplicationMenuFromItsButton", Opened::kAppMenuButton, nullptr},
    {"ApplicationMenuFromF10", Opened::kAppMenuKey, nullptr},
    {"PrivateWindowsApplicationMenu", Opened::kPrivateWindowAppMenu, nullptr},
    {"TabRow", Opened::kTabRow, "tab.duplicate"},
    {"SpaceArea", Opened::kSpaceArea, "area.newTab"},
    {"PinnedTile", Opened::kPinned, "pin.unpin"},
    {"BookmarkRow", Opened::kBookmark, "bm.rename"},
    {"SpaceMenu", Opened::kSpaceMenu, "space.switch"},
    {"MultiSelection", Opened::kMultiSelection, "multi.close"},
};

INSTANTIATE_TEST_SUITE_P(Menus, CoordinatorSignOutMenusTest, ::testing::ValuesIn(kMenus),
                         [](const ::testing::TestParamInfo<MenuCase>& info) {
                           return std::string(info.param.name);
                         });

// The settings window, the rules editor and a kiosk window are windows of
// their own, owned by no shell window: a menu open in one at the sign-out (an
// agent's, which may come at any time) must not go on over the gate, where its
// pick would act on the session behind it (the display language, a rule's
// match, the kiosk page moved into a hidden Space). The rules editor's close
// destroys it, and its menu with it. The About window, opened from the
// shell's menu, is one of them too: open at the sign-out, its links would
// open in the hidden window. So is the save dialog of the bookmarks' export,
// which runs its own loop over the shell window: its Save would write the
// signed-out session's bookmarks to disk. The settings window only hides at
// the gate: the folder chooser, a question and a profile's content blocking
// chooser it owns would stay over the gate, acting on the ended session's
// settings; so would its shortcut recorder, listening, the next chord typed
// becoming a shortcut of the ended session; so would a Space's rename field
// and the New Space window its Spaces page opens, renaming or making a Space
// of the ended session. The import window's file chooser runs its own loop over that
// window, which the gate closes: a file chosen there would import into the
// signed-out session's Space.
enum class Unowned { kSettingsLanguage, kSettingsFolderChooser, kSettingsQuestion,
                     kSettingsShortcutRecorder, kSettingsSpaceNameField, kSettingsNewSpaceWindow,
                     kSettingsBlockingChooser, kRulesMatchType, kKioskSpaceMenu, kAboutWindow,
                     kBookmarkExportDialog, kImportFileChooser };

struct UnownedCase {
  const char* name;
  Unowned how;
};

void PrintTo(const UnownedCase& c, std::ostream* os) { *os << c.name; }

// The window whose dialog or question a case watches, and that window of
// class `kClass` when one shows.
HWND g_dialog_owner = nullptr;
template <const wchar_t* kClass>
HWND Owned() {
  HWND dialog = nullptr;
  while ((dialog = FindWindowExW(nullptr, dialog, kClass, nullptr)) != nullptr) {
    const HWND by = GetWindow(dialog, GW_OWNER);
    if (by && (by == g_dialog_owner || GetAncestor(by, GA_ROOTOWNER) == g_dialog_owner)) return dialog;
  }
  return nullptr;
}
constexpr wchar_t kCommonDialog[] = L"#32770";
constexpr wchar_t kQuestion[] = L"IxoPrompt";
HWND OwnedDialog() { return Owned<kCommonDialog>(); }
// The settings window's rename field, shown over a row.
HWND SettingsNameField() {
  const HWND field = g_dialog_owner ? FindWindowExW(g_dialog_owner, nullptr, L"Edit", nullptr) : nullptr;
  return field && IsWindowVisible(field) ? field : nullptr;
}

class CoordinatorSignOutUnownedMenuTest : public ::testing::TestWithParam<UnownedCase> {
 protected:
  void TearDown() override {
    DisarmSignOutInsideMenu();
    ixo_test::RunXdotool(L"mousemove 1 1");
  }

  // Opens the settings window from the shell's application menu at its page
  // `section`, then clicks each row of `rows` (command, and the row's argument
  // or ""), the last with the sign-out armed (the language drop-down, the
  // Folio folder's chooser, the shortcuts' restore question, a profile's
  // content blocking chooser), watching
  // `find`'s window in place of a menu when there is one.
  void OpenSettingsRow(IxoShellWindow* shell, HWND* window, const char* section,
                       const std::vector<std::pair<const char*, const char*>>& rows,
                       HWND (*find)()) {
    const IxoShellLayout layout = shell->hosts()->ComputeLayout(false);
    POINT at = Middle(layout.appMenu);
    ClientToScreen(shell->window_handle(), &at);
    ASSERT_EQ(ClickAndPickMenuEntry(at, 1, I18nString("appMenu.settings")), "");
    auto* service =
        dynamic_cast<IxoSettingsWindowService*>(&coordinator_->services().settings_window());
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] {
      return service->window() && IsWindowVisible(service->window()->Hwnd()) &&
             service->window()->FindItem("section", section);
    }, 20000)) << "the settings window did not open";
    IxoSettingsWindow* settings = service->window();
    *window = settings->Hwnd();
    ASSERT_TRUE(ClickSettingsItem(settings, *settings->FindItem("section", section)));
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto& [command, arg] = rows[i];
      ASSERT_TRUE(ixo_test::PumpMessagesUntil(
          [&] { return settings->FindItem(command, arg) != nullptr; }, 5000))
          << "the " << section << " page shows no row " << command;
      if (i + 1 == rows.size()) {
        ArmSignOutInsideMenu(coordinator_);
        g_sign_out_run.find = find;
        g_dialog_owner = settings->Hwnd();
      }
      ASSERT_TRUE(ClickSettingsItem(settings, *settings->FindItem(command, arg)));
    }
  }

  // The rules editor, opened as the shell's menu opens it, with one row added
  // by a real click; the row's match field is clicked with the sign-out armed.
  void OpenRulesMatchMenu(IxoShellWindow* shell, HWND* window) {
    coordinator_->OpenUrlRules(shell->window_handle());
    IxoUrlRulesWindow* rules = LiveUrlRulesWindow();
    ASSERT_NE(rules, nullptr);
    *window = rules->Hwnd();
    ASSERT_TRUE(ixo_test::WaitForForeground(*window));
    HWND add = rules->button(kUrlRulesAddButton);
    RECT button{};
    GetClientRect(add, &button);
    POINT at = Middle(button);
    ClientToScreen(add, &at);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                     std::to_wstring(at.y) + L" click 1"));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return rules->rows().size() == 1; }, 5000))
        << "no row was added";
    IxoUrlRulesList* list = rules->list();
    ASSERT_NE(list, nullptr);
    const RECT field = list->RowLayout(0).matchField;
    ASSERT_LT(field.left, field.right);
    at = Middle(field);
    ClientToScreen(list->Hwnd(), &at);
    ArmSignOutInsideMenu(coordinator_);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                     std::to_wstring(at.y) + L" click 1"));
  }

  // A kiosk window of the engine, in front; its split button's arrow is
  // clicked with the sign-out armed.
  void OpenKioskSpaceMenu(HWND* window) {
    const ixo_framework::WindowId id = built_.engine().OpenWindowForTesting(
        ixo_framework::kKiosk, "Default", "Kiosk page", "https://kiosk.example/");
    ASSERT_GT(id, 0);
    IxoKioskShell* kiosk = nullptr;
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] {
      kiosk = dynamic_cast<IxoKioskShell*>(coordinator_->shell_table().FindKiosk(id));
      return kiosk && kiosk->window_handle() && !kiosk->spaces().empty();
    }, 5000)) << "no kiosk window offering Spaces";
    *window = kiosk->window_handle();
    SetWindowPos(*window, HWND_TOP, 60, 60, 900, 600, SWP_SHOWWINDOW);
    SetForegroundWindow(*window);
    ASSERT_TRUE(ixo_test::WaitForForeground(*window));
    const RECT arrow = kiosk->Layout().splitArrow;
    ASSERT_LT(arrow.left, arrow.right);
    POINT at = Middle(arrow);
    ClientToScreen(*window, &at);
    ArmSignOutInsideMenu(coordinator_);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                     std::to_wstring(at.y) + L" click 1"));
  }

  // The entry at the end of `path` in the application menu, clicked; the
  // sign-out comes once `find` finds the window it opens, from a timer as an
  // account event would (inside that window's own loop when it has one).
  void OpenFromAppMenu(IxoShellWindow* shell, const std::vector<const char*>& path,
                       HWND (*find)(), HWND* window) {
    const IxoShellLayout layout = shell->hosts()->ComputeLayout(false);
    POINT at = Middle(layout.appMenu);
    ClientToScreen(shell->window_handle(), &at);
    ArmSignOutInsideMenu(coordinator_);
    g_sign_out_run.find = find;
    std::vector<std::wstring> labels;
    for (const char* key : path) labels.push_back(I18nString(key));
    ASSERT_EQ(ClickAndPickMenuPath(at, 1, labels, nullptr, std::wstring()), "");
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([] { return g_sign_out_run.window != nullptr; }, 20000))
        << "the entry's window did not open";
    *window = g_sign_out_run.window;
  }

  // The About window from the application menu's Help entry.
  void OpenAboutWindow(IxoShellWindow* shell, HWND* window) {
    OpenFromAppMenu(shell, {"appMenu.help", "appMenu.about"},
                    [] { return FindWindowW(L"IxoAboutWindow", nullptr); }, window);
  }

  // Bookmarks > Export Bookmarks… from the application menu: its save dialog.
  void OpenBookmarkExportDialog(IxoShellWindow* shell, HWND* window) {
    g_dialog_owner = shell->window_handle();
    OpenFromAppMenu(shell, {"appMenu.bookmarks", "appMenu.exportBookmarks"}, &OwnedDialog, window);
  }

  // More tools > Import from browser… from the application menu, its file
  // row opened and its button clicked: the chooser, found by its title, as
  // its owner may be gone when the watch looks.
  void OpenImportFileChooser(IxoShellWindow* shell, HWND* window) {
    const IxoShellLayout layout = shell->hosts()->ComputeLayout(false);
    POINT at = Middle(layout.appMenu);
    ClientToScreen(shell->window_handle(), &at);
    ASSERT_EQ(ClickAndPickMenuPath(at, 1, {I18nString("appMenu.moreTools"),
                                           I18nString("appMenu.importFromBrowser")},
                                   nullptr, std::wstring()),
              "");
    IxoImportWindow* import = nullptr;
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] {
      import = IxoImportWindow::Current();
      return import && IsWindowVisible(import->Hwnd()) && !import->rows().empty();
    }, 10000)) << "the import window did not open";
    const int file = static_cast<int>(import->rows().size()) - 1;
    ASSERT_EQ(import->rows()[file].source, IxoImportKind::kFile);
    const auto click = [&](int id) {
      const HitRect* hit = import->FindHitRect(id);
      if (!hit) return false;
      POINT on = Middle(hit->bounds);
      ClientToScreen(import->Hwnd(), &on);
      return ixo_test::RunXdotool(L"mousemove " + std::to_wstring(on.x) + L" " +
                                  std::to_wstring(on.y) + L" click 1");
    };
    ASSERT_TRUE(click(1000 + file));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return import->FindHitRect(4000) != nullptr; }, 5000))
        << "the file row shows no button";
    ArmSignOutInsideMenu(coordinator_);
    g_sign_out_run.find = [] {
      return FindWindowW(kCommonDialog, I18nString("oobe.importBrowserData.importButton"));
    };
    ASSERT_TRUE(click(4000));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([] { return g_sign_out_run.window != nullptr; }, 20000))
        << "the file chooser did not open";
    *window = g_sign_out_run.window;
  }

  std::string SpaceNameOf(const std::string& id) {
    for (const SpaceEntry& entry : coordinator_->services().space_manager().manager()->SpaceEntries()) {
      if (entry.id == id) return entry.name;
    }
    return std::string();
  }

  BuiltInCoordinator built_;
  IxoCoordinator* coordinator_ = &built_.coordinator();
};

TEST_P(CoordinatorSignOutUnownedMenuTest, TheMenuClosesWithItsWindowAtTheGate) {
  ixo_framework::WindowId window = 0;
  IxoShellWindow* shell = nullptr;
  OpenPlacedShell(built_, &window, &shell);
  if (HasFatalFailure()) return;
  const auto tabs = [&] {
    std::vector<TabId> ids;
    for (const auto& t : built_.engine().FindWindow(window)->tabs) ids.push_back(t.id);
    return ids;
  };
  const std::vector<TabId> before = tabs();
  const std::string locale = I18nUserLocale();
  HWND opened = nullptr;
  std::string spaceId;
  std::string spaceName;
  if (GetParam().how == Unowned::kSettingsLanguage) {
    OpenSettingsRow(shell, &opened, "general", {{"language", ""}}, nullptr);
  } else if (GetParam().how == Unowned::kSettingsFolderChooser) {
    OpenSettingsRow(shell, &opened, "general", {{"foliofolder", ""}}, &OwnedDialog);
  } else if (GetParam().how == Unowned::kSettingsQuestion) {
    // A shortcut of the user's own, so that there is something to restore.
    coordinator_->settings_controller().SetShortcut("newWindow", 'J', true, true, false);
    ASSERT_TRUE(coordinator_->preferences().HasCustomShortcuts());
    OpenSettingsRow(shell, &opened, "shortcuts", {{"restoreshortcuts", ""}}, &Owned<kQuestion>);
  } else if (GetParam().how == Unowned::kSettingsShortcutRecorder) {
    ASSERT_FALSE(coordinator_->preferences().HasCustomShortcuts());
    OpenSettingsRow(shell, &opened, "shortcuts", {{"shortcut", "newWindow"}}, &Owned<kQuestion>);
  } else if (GetParam().how == Unowned::kSettingsSpaceNameField) {
    spaceId = coordinator_->services().space_manager().manager()->DefaultSpaceId();
    spaceName = SpaceNameOf(spaceId);
    ASSERT_FALSE(spaceName.empty());
    OpenSettingsRow(shell, &opened, "spaces", {{"pickspace", spaceId.c_str()}, {"renspace", ""}},
                    &SettingsNameField);
  } else if (GetParam().how == Unowned::kSettingsNewSpaceWindow) {
    OpenSettingsRow(shell, &opened, "spaces", {{"newspace", ""}}, [] {
      const HWND form = FindWindowW(L"IxoCreateSpaceWindow", nullptr);
      return form && IsWindowVisible(form) ? form : nullptr;
    });
  } else if (GetParam().how == Unowned::kSettingsBlockingChooser) {
    OpenSettingsRow(shell, &opened, "profiles", {{"selectprofile", "Default"}, {"cbchooser", "Default"}},
                    [] { return FindWindowW(L"IxoContentBlockingWindow", nullptr); });
  } else if (GetParam().how == Unowned::kRulesMatchType) {
    OpenRulesMatchMenu(shell, &opened);
  } else if (GetParam().how == Unowned::kKioskSpaceMenu) {
    OpenKioskSpaceMenu(&opened);
  } else if (GetParam().how == Unowned::kAboutWindow) {
    OpenAboutWindow(shell, &opened);
  } else if (GetParam().how == Unowned::kImportFileChooser) {
    OpenImportFileChooser(shell, &opened);
  } else {
    OpenBookmarkExportDialog(shell, &opened);
  }
  if (HasFatalFailure()) return;
  // A window watched in place of a menu is judged when its watch ends.
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [] { return SignedOutAndMenuGone() && (!g_sign_out_run.find || g_sign_out_run.timer == 0); },
      20000))
      << "the menu did not open and close";
  EXPECT_FALSE(g_sign_out_run.stayedOpen) << "the menu, or the window watched, stayed open over the gate";
  EXPECT_EQ(coordinator_->access_mode(), 0);
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return !IsWindow(opened) || !IsWindowVisible(opened); }, 5000))
      << "the menu's window stayed beside the gate";
  EXPECT_EQ(I18nUserLocale(), locale) << "the drop-down chose a language";
  if (GetParam().how == Unowned::kSettingsQuestion) {
    EXPECT_TRUE(coordinator_->preferences().HasCustomShortcuts()) << "the question restored the shortcuts";
  }
  if (GetParam().how == Unowned::kSettingsSpaceNameField) {
    // The field ends unsaved; typed into at the gate, it renames nothing.
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"type Gate"));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Return"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(FindWindowExW(opened, nullptr, L"Edit", nullptr), nullptr) << "the rename field stayed open";
    EXPECT_EQ(SpaceNameOf(spaceId), spaceName) << "the Space was renamed at the gate";
  }
  if (GetParam().how == Unowned::kSettingsNewSpaceWindow) {
    // The form goes; a name typed and Enter at the gate make no Space.
    EXPECT_TRUE(ixo_test::PumpMessagesUntil([] { return FindWindowW(L"IxoCreateSpaceWindow", nullptr) == nullptr; }, 5000))
        << "the New Space window stayed";
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"type Gate"));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Return"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    for (const SpaceEntry& entry : coordinator_->services().space_manager().manager()->SpaceEntries()) {
      EXPECT_NE(entry.name, "Gate") << "a Space was made at the gate";
    }
  }
  if (GetParam().how == Unowned::kSettingsShortcutRecorder) {
    // A chord typed at the gate records nothing.
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+shift+y"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_FALSE(coordinator_->preferences().HasCustomShortcuts()) << "the recorder took a chord at the gate";
  }
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(tabs(), before) << "the kiosk page moved into the hidden window";
  if (GetParam().how == Unowned::kImportFileChooser) {
    EXPECT_TRUE(ixo_test::PumpMessagesUntil([] { return IxoImportWindow::Current() == nullptr; }, 5000))
        << "the import window stayed";
  }
  if (GetParam().how == Unowned::kBookmarkExportDialog) {
    // The dialog's end gave its owner back: granted again, the window takes input.
    coordinator_->GrantAccess(2);
    EXPECT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return IsWindowVisible(shell->window_handle()) != FALSE; }, 5000))
        << "the window did not come back";
    EXPECT_TRUE(IsWindowEnabled(shell->window_handle())) << "the window came back disabled";
    EXPECT_FALSE(IsWindow(opened) && IsWindowVisible(opened)) << "the dialog came back";
  }
}

const UnownedCase kUnowned[] = {
    {"SettingsLanguageDropDown", Unowned::kSettingsLanguage},
    {"SettingsFolioFolderChooser", Unowned::kSettingsFolderChooser},
    {"SettingsRestoreShortcutsQuestion", Unowned::kSettingsQuestion},
    {"SettingsShortcutRecorder", Unowned::kSettingsShortcutRecorder},
    {"SettingsSpaceNameField", Unowned::kSettingsSpaceNameField},
    {"SettingsNewSpaceWindow", Unowned::kSettingsNewSpaceWindow},
    {"SettingsContentBlockingChooser", Unowned::kSettingsBlockingChooser},
    {"RulesEditorMatchMenu", Unowned::kRulesMatchType},
    {"KioskSpaceMenu", Unowned::kKioskSpaceMenu},
    {"AboutWindow", Unowned::kAboutWindow},
    {"BookmarkExportDialog", Unowned::kBookmarkExportDialog},
    {"ImportFileChooser", Unowned::kImportFileChooser},
};

INSTANTIATE_TEST_SUITE_P(Unowned, CoordinatorSignOutUnownedMenuTest, ::testing::ValuesIn(kUnowned),
                         [](const ::testing::TestParamInfo<UnownedCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace ixo_client
