// What a shell window's sidebar view, its menus and its tab drag ask of the
// coordinator: saved-row lists for the sidebar, sidebar edits as one value,
// saved-row and split-pane edits, and forwards to the side surfaces. The
// coordinator implements it; UI thread only. Refusals answer empty lists, ""
// or false and change nothing.
#pragma once

#include "ixo_windows.h"

#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ixo_framework.h"
#include "ixo_sidebar_drop_targets.h"
#include "ixo_sidebar_item_key.h"
#include "ixo_sidebar_model.h"

namespace ixo_client {

// The item keys, the sidebar model and drop targets are the sidebar's own
// (ixo_sidebar_item_key.h, ixo_sidebar_model.h, ixo_sidebar_drop_targets.h).

// The 17 sidebar edits, in this order (the variant's index).
struct SidebarMoveItem { SidebarItemKey item; SidebarDropTarget target; };
struct SidebarActivateItem { SidebarItemKey item; int32_t pane = 0; };
struct SidebarCloseItem { SidebarItemKey item; int32_t pane = -1; };  // negative: all panes
struct SidebarRemoveSaved { SidebarItemKey item; };
struct SidebarCombineIntoSplit { SidebarItemKey item; SidebarItemKey other; std::string layout; };
struct SidebarUnsplit { SidebarItemKey item; };
struct SidebarSwapPanes { SidebarItemKey item; bool keepFractions = false; };
struct SidebarDetachPane { SidebarItemKey item; int32_t pane = 0; };
struct SidebarMovePane {
  SidebarItemKey item;
  int32_t fromPane = 0;
  int32_t toPane = 0;
  bool keepFractions = false;
};
struct SidebarSetSplitLayout { SidebarItemKey item; std::string layout; };
struct SidebarGroupItem { SidebarItemKey item; std::string groupToken; };  // "" a new group
struct SidebarUngroupItem { SidebarItemKey item; };
struct SidebarCollapseGroup { SidebarItemKey item; bool collapsed = false; };
struct SidebarBookmarkItem { SidebarItemKey item; };
struct SidebarCloseItemSurfaces { SidebarItemKey item; };
struct SidebarMoveItemToSpace { SidebarItemKey item; std::string spaceId; bool copy = false; };
struct SidebarMoveItemsToSpace {
  std::vector<SidebarItemKey> items;
  std::string spaceId;
  bool copy = false;
};
using SidebarEdit =
    std::variant<SidebarMoveItem, SidebarActivateItem, SidebarCloseItem, SidebarRemoveSaved,
                 SidebarCombineIntoSplit, SidebarUnsplit, SidebarSwapPanes, SidebarDetachPane,
                 SidebarMovePane, SidebarSetSplitLayout, SidebarGroupItem, SidebarUngroupItem,
                 SidebarCollapseGroup, SidebarBookmarkItem, SidebarCloseItemSurfaces,
                 SidebarMoveItemToSpace, SidebarMoveItemsToSpace>;

// The undo label key of an edit ("" : the edit makes no undo step); target
// Spaces of moves to other Spaces are added to `space_ids`.
std::string SpaceUndoLabelForEdit(const SidebarEdit& edit, const SidebarModel& model,
                                  std::vector<std::string>* space_ids);

// One pane of a saved row for the sidebar; pixels are 32-bit, width x height.
struct SidebarRowPane {
  std::string url;
  std::string title;
  std::vector<uint8_t> favicon;
  int32_t faviconWidth = 0;
  int32_t faviconHeight = 0;
};

struct SidebarRow {
  std::string id;
  std::string title;
  std::string url;
  bool isFolder = false;
  std::vector<uint8_t> favicon;
  int32_t faviconWidth = 0;
  int32_t faviconHeight = 0;
  std::string secondaryUrl;
  std::string secondaryTitle;
  std::vector<uint8_t> secondaryFavicon;
  int32_t secondaryFaviconWidth = 0;
  int32_t secondaryFaviconHeight = 0;
  std::vector<SidebarRowPane> extraPanes;
  std::string icon;
  std::string layout;
  int64_t lastOpened = 0;  // ms since 1970; 0 none
};

struct SavedItemEntry {
  std::string id;
  int32_t kind = 0;  // 0 pinned tab, 1 bookmark, 2 folder
  std::string parentId;
  int32_t index = 0;
  bool isSplit = false;
  int32_t extraPaneCount = 0;
};

struct SplitPaneText {
  std::string title;
  std::string url;
  bool operator==(const SplitPaneText&) const = default;
};

struct LocalStoreTabRow;
struct BookmarkManagerRow;
// A stored row for the sidebar: its favicons only when their bytes match
// their size.
SidebarRow SidebarRowFromStoreRow(const LocalStoreTabRow& stored);
// The same, taking the stored row's texts and pixels over.
SidebarRow SidebarRowFromStoreRow(LocalStoreTabRow&& stored);

// Slots in their fixed order (slot 0 is the destructor's place).
class SidebarModelHost {
 public:
  using WindowId = ixo_framework::WindowId;
  using TabId = ixo_framework::TabId;

  /*  1 */ virtual void OnDistillable(WindowId window, TabId tab, bool distillable) = 0;
  /*  2 */ virtual bool ReaderOfferable(TabId tab, const std::string& url) = 0;
  /*  3 */ virtual bool IsReaderTab(TabId tab, const std::string& url) = 0;
  /*  4 */ virtual void ToggleReader(TabId tab, const std::string& url, const char* source) = 0;
  /*  5 */ virtual void ToggleSidecar(WindowId window, TabId tab) = 0;
  /*  6 */ virtual bool CanSaveForLater(WindowId window, TabId tab) = 0;
  /*  7 */ virtual void SaveForLater(WindowId window, TabId tab) = 0;
  /*  8 */ virtual void OpenFolioLibrary(int64_t shell_window_id) = 0;
  /*  9 */ virtual void CloseSurfacesOfTab(TabId tab) = 0;
  /* 10 */ virtual bool ClosePeekOnPaneNavigation(WindowId window, TabId pane_tab) = 0;
  /* 11 */ virtual bool SurfaceFaviconPixels(TabId tab, std::vector<uint8_t>* pixels,
                                             int32_t* width, int32_t* height) = 0;
  /* 12 */ virtual void NoteContentLayoutChanged(int64_t slot_id) = 0;
  /* 13 */ virtual void RaiseReaderPanels(int64_t slot_id) = 0;
  /* 14 */ virtual void NoteRowOpened(const std::string& row_id) = 0;
  /* 15 */ virtual std::vector<SidebarRow> PinnedRowsOfWindow(int64_t shell_window_id) = 0;
  /* 16 */ virtual std::vector<SavedItemEntry> SavedItemsOfWindow(int64_t shell_window_id) = 0;
  /* 17 */ virtual bool ApplySidebarEdit(int64_t shell_window_id, const SidebarEdit& edit,
                                         SidebarModel& model) = 0;
  /* 18 */ virtual void BeginSpaceUndo(int64_t shell_window_id, const std::string& label_key,
                                       const std::vector<std::string>& space_ids) = 0;
  /* 19 */ virtual void EndSpaceUndo(int64_t shell_window_id) = 0;
  /* 20 */ virtual std::map<TabId, int32_t> SurfaceKindsByTab(WindowId window) = 0;
  /* 21 */ virtual int64_t ActiveSurfaceId(WindowId window) = 0;
  /* 22 */ virtual void* ActiveSurfaceContent(WindowId window) = 0;
  /* 23 */ virtual int64_t VisibleSurfaceId(WindowId window) = 0;
  /* 24 */ virtual HWND VisibleSurfaceHwnd(WindowId window) = 0;
  /* 25 */ virtual std::vector<int64_t> SurfacesOfWindow(WindowId window) = 0;
  /* 26 */ virtual std::vector<SidebarRow> FolderRowsOfWindow(int64_t shell_window_id,
                                                              const std::string& folder_id) = 0;
  /* 27 */ virtual void OpenUrlInShellWindow(int64_t id, const std::string& url) = 0;
  /* 28 */ virtual std::string AddBookmarkToWindow(int64_t shell_window_id,
                                                   const std::string& parent_folder_id,
                                                   const std::string& title,
                                                   const std::string& url) = 0;
  /* 29 */ virtual void RequestBookmarkActiveTab(int64_t shell_window_id, WindowId window) = 0;
  /* 30 */ virtual std::string AddFolderToWindow(int64_t shell_window_id,
                                                 const std::string& parent_folder_id,
                                                 const std::string& title) = 0;
  /* 31 */ virtual void RemoveSavedRow(const std::string& row_id) = 0;
  /* 32 */ virtual bool SetSavedRowIcon(const std::string& row_id, const std::string& icon) = 0;
  /* 33 */ virtual bool SetSavedRowUrl(const std::string& row_id, const std::string& url) = 0;
  /* 34 */ virtual std::vector<SplitPaneText> SplitRowPanes(const std::string& row_id) = 0;
  /* 35 */ virtual bool SetSplitRowPanes(const std::string& row_id,
                                         const std::vector<SplitPaneText>& panes) = 0;
  /* 36 */ virtual void UnbindSplitTabs(WindowId window, TabId tab) = 0;
  /* 37 */ virtual bool CloseSplitTabs(WindowId window, TabId tab) = 0;
  /* 38 */ virtual void ReplaceSplitPaneTab(WindowId window, TabId bound_tab, TabId new_tab) = 0;
  /* 39 */ virtual bool SetSavedRowLayout(const std::string& row_id, const std::string& layout) = 0;
  /* 40 */ virtual bool SetSavedRowTitle(const std::string& row_id, const std::string& title) = 0;
  /* 41 */ virtual std::string DuplicateSavedRow(const std::string& row_id) = 0;
  /* 42 */ virtual std::vector<SidebarRow> PinnedRowsOfSpace(const std::string& space_id) = 0;
  /* 43 */ virtual std::vector<SidebarRow> FolderRowsOfSpace(const std::string& space_id,
                                                             const std::string& folder_id) = 0;
  /* 44 */ virtual std::string AddPinnedToSpace(const std::string& space_id,
                                                const std::string& title,
                                                const std::string& url) = 0;
  /* 45 */ virtual std::string AddBookmarkToSpace(const std::string& space_id,
                                                  const std::string& parent_folder_id,
                                                  const std::string& title,
                                                  const std::string& url, bool is_folder) = 0;
  /* 46 */ virtual bool CopyOrMoveRowToSpace(const std::string& row_id,
                                             const std::string& space_id, bool copy) = 0;
  /* 47 */ virtual bool MovePinnedRowToSpace(const std::string& row_id,
                                             const std::string& space_id) = 0;
  // The bookmark manager's search over the window's Space, appended to *out
  // as AppendBookmarkSearchMatches answers it over FolderRowsOfWindow, read
  // in one pass; false where the host only lists one folder at a time.
  virtual bool SearchBookmarksOfWindow(int64_t shell_window_id,
                                       const std::wstring& lowered_query,
                                       std::vector<BookmarkManagerRow>* out) {
    (void)shell_window_id;
    (void)lowered_query;
    (void)out;
    return false;
  }

 protected:
  ~SidebarModelHost() = default;
};

}  // namespace ixo_client
