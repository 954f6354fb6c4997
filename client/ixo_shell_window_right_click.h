// The shell window's right clicks: the region under the point picks exactly
// one menu, and the row menus get copies of the sidebar view's rows taken at
// the click. Beside it, its pure parts: which pane of a split row a point is
// in, the live tabs of a saved row, and the row copies the row menus receive
// (taken before a menu opens, because the sidebar may rebuild its lists
// while the menu runs); those run on any thread, the dispatch on the UI
// thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_menu_model.h"
#include "ixo_shell_window_menus.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_spaces_strip.h"
#include "ixo_tab_selection_entry.h"

namespace ixo_client {

// 0 for a plain row or a point in the first pane; 1 in the second pane;
// 2 + i in the i-th of the further panes.
int SplitRowPaneAt(const SidebarTabRow& row, POINT p);

// Empty unless the row has live tabs; else its tab, its second pane's tab and
// its further panes' tabs, each only when positive, in pane order.
std::vector<int32_t> SavedRowTabIds(const SidebarItemRow& row);

// A tab row as the tab and multi-selection menus take it; the group token
// comes from the engine's snapshot of the window (null: none).
TabSelectionEntry TabRowEntry(const SidebarTabRow& row,
                              const ixo_framework::WindowSnapshot* snapshot);
// A pinned tile or a bookmark or folder row as the saved-row menus take it.
TabSelectionEntry SavedRowEntry(const SidebarItemRow& row);

// The colour of the window's group, as the group menu compares it; grey for a
// group the snapshot does not hold.
COLORREF GroupColorIn(const ixo_framework::WindowSnapshot* snapshot, const std::string& token);

// What a right click on a Space pip does: an agent task's pip offers to
// finish the task; another Space's pip switches to it first; then, outside
// incognito windows, the area menu opens in its Space form.
struct PipRightClick {
  bool finishTaskMenu = false;
  bool switchSpace = false;
  bool areaMenu = false;
};
PipRightClick PipRightClickOf(const SpacePip& pip, const std::string& currentSpaceId,
                              bool incognitoWindow);

// The right button's dispatch over one shell window; owned by its menus.
class IxoShellWindowRightClick final {
 public:
  explicit IxoShellWindowRightClick(IxoShellWindowMenus& menus);
  ~IxoShellWindowRightClick();
  IxoShellWindowRightClick(const IxoShellWindowRightClick&) = delete;
  IxoShellWindowRightClick& operator=(const IxoShellWindowRightClick&) = delete;

  void OnChromeRightClick(int x, int y);
  // The context-menu key: the menu of the sidebar's keyboard-focused row;
  // false when no row has the focus.
  bool OnContextMenuKey();
  // A right button released over the caption at a screen point: true when the
  // point is in the strip (or the title band with horizontal tabs) and the
  // chrome's menu ran.
  bool OnCaptionRightClick(POINT screen);
  // Whether a caption point at `screen` is one whose release opens a menu;
  // `client` gets it in client coordinates.
  bool TakesCaptionPoint(POINT screen, POINT* client);
  // The tab menu of a row; the pick runs on the window's active engine window.
  void ShowTabMenu(const TabSelectionEntry& row, POINT client);
  // An agent task's menu: finish the task.
  void ShowFinishTaskMenu(POINT client, const std::string& taskId);
  // The Spaces a row may move to: the others, never an incognito one.
  std::vector<IxoMenuChoice> OtherSpaceChoices(bool includeIncognito);

 private:
  struct Rows;

  Rows RowsNow();
  void DismissBeforeRightClick();
  void ShowSidebarToggleMenu(POINT client);
  void ShowSidebarAreaMenu(POINT client);
  bool OnBookmarksBarRightClick(POINT client);
  void OnSpacePipRightClick(const SpacePip& pip, POINT client);
  void ShowGroupMenu(POINT client, const std::string& token, const std::wstring& title,
                     COLORREF color);
  void ShowMultiSelectionMenu(const Rows& now, POINT client);
  void ShowTabMenu(const Rows& now, const TabSelectionEntry& row, POINT client);
  void ShowPinnedMenu(const TabSelectionEntry& row, POINT client);
  void ShowBookmarkMenu(const TabSelectionEntry& row, POINT client);

  IxoShellWindowMenus& menus_;
  IxoShellWindow& shell_;
};

}  // namespace ixo_client
