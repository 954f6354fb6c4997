// IxoSavedRowsController: the saved rows of the Spaces (pinned tabs,
// bookmarks, folders and split rows) as the sidebar, the Library and the
// verbs use them. It saves live tabs and splits as rows, opens a row as tabs,
// converts, copies and moves rows, edits their fields and split panes, keeps
// the live tabs bound to their rows, lists a window's or a Space's rows with
// their favicons, applies the sidebar's edits, each one undo step, and runs
// the bookmark shortcut with its toast and address prompt. Rows
// live in the data account's LocalStore (reached through the context); a
// multi-step change that fails part way takes back its own steps. Owned by
// the coordinator, which answers IxoSavedRowsControllerHost; UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_space_rows_cache.h"

namespace ixo_client {

class IxoSpaceUndo;
class IxoTabClearingController;
class IxoWindowsController;
struct ExtraPane;
struct IxoCoordinatorContext;

// What the saved rows ask of the rest of the client; answered over the
// coordinator's public side (ixo_coordinator_shell_hosts.cc).
class IxoSavedRowsControllerHost {
 public:
  // Tells the coordinator's listeners (kEventSavedRows).
  virtual void NotifyListeners(uint32_t event) = 0;
  // The per-window undo of Space edits; a sidebar edit is one step of it.
  virtual IxoSpaceUndo& SpaceUndo() = 0;

 protected:
  ~IxoSavedRowsControllerHost() = default;
};

class IxoSavedRowsController {
 public:
  using WindowId = ixo_framework::WindowId;
  using TabId = ixo_framework::TabId;

  // A live tab bound to a saved row: window, tab, pane 0 to 3.
  struct BoundTab {
    WindowId window = 0;
    TabId tab = 0;
    int32_t pane = 0;
  };
  struct TabRowFieldsRecord {
    std::string title;
    std::string url;
    std::string favicon;  // base64 of 32-bit pixels; "" none
    int32_t faviconWidth = 0;
    int32_t faviconHeight = 0;
  };

  IxoSavedRowsController(IxoCoordinatorContext& context, IxoSavedRowsControllerHost& host,
                         IxoWindowsController& windows, IxoTabClearingController& clearing);
  IxoSavedRowsController(const IxoSavedRowsController&) = delete;
  IxoSavedRowsController& operator=(const IxoSavedRowsController&) = delete;

  IxoCoordinatorContext& context() { return context_; }
  IxoWindowsController& windows() { return windows_; }

  // --- Saved rows from live tabs (ixo_saved_rows_controller.cc).
  // One engine call, then a cache refresh of that window; "" unbinds.
  void BindTab(WindowId window, TabId tab, const std::string& item_id);
  // New row id, "" on failure.
  std::string SaveTabAsRow(int64_t shell_window_id, TabId tab, TabId second_tab, bool as_bookmark,
                           const std::string& folder_id, int32_t index, bool bind);
  void SaveSplitAsRow(int64_t shell_window_id, TabId tab_a, TabId tab_b, bool as_bookmark,
                      int32_t index, bool bind);
  void TabRowFields(WindowId window, TabId tab, TabRowFieldsRecord* out);
  std::vector<TabId> ExtraPanesOfSplit(WindowId window, TabId first, TabId second) const;
  // The first pane's tab, 0 on failure.
  TabId OpenRowTabs(WindowId window, const std::string& row_id);
  bool ConvertRow(int64_t shell_window_id, const std::string& row_id, bool to_bookmark,
                  const std::string& folder_id, int32_t index);
  std::vector<BoundTab> TabsBoundToRow(const std::string& row_id) const;
  void ClearStaleTabBindings();

  // --- Saved rows of a Space for the sidebar.
  std::vector<SidebarRow> PinnedRowsOfWindow(int64_t shell_window_id);
  std::vector<SidebarRow> FolderRowsOfWindow(int64_t shell_window_id, const std::string& folder_id);
  bool SearchBookmarksOfWindow(int64_t shell_window_id, const std::wstring& lowered_query,
                               std::vector<BookmarkManagerRow>* out);
  std::vector<SavedItemEntry> SavedItemsOfWindow(int64_t shell_window_id);
  std::vector<SidebarRow> PinnedRowsOfSpace(const std::string& space_id);
  std::vector<SidebarRow> FolderRowsOfSpace(const std::string& space_id,
                                            const std::string& folder_id);
  std::string AddPinnedToSpace(const std::string& space_id, const std::string& title,
                               const std::string& url);
  std::string AddBookmarkToSpace(const std::string& space_id, const std::string& parent_folder_id,
                                 const std::string& title, const std::string& url, bool is_folder);
  bool MovePinnedRowToSpace(const std::string& row_id, const std::string& space_id);
  void NoteRowOpened(const std::string& row_id);
  void FillRowFavicon(int64_t shell_window_id, const std::string& url, SidebarRow& row);
  // The rows for the sidebar, favicons filled through that shell window.
  std::vector<SidebarRow> RowsWithFavicons(int64_t shell_window_id,
                                           const std::vector<LocalStoreTabRow>& stored_rows);
  // The Space's rows with favicons filled through the window that shows it.
  std::vector<SidebarRow> WithSpaceFavicons(const std::string& space_id,
                                            std::vector<SidebarRow> rows);
  // The same with each row's last opening, as a folder's listing gives them.
  std::vector<SidebarRow> FolderSidebarRows(int64_t shell_window_id,
                                            const std::vector<LocalStoreTabRow>& stored_rows);

  // --- Saved-row edits and split panes (ixo_saved_rows_controller_edits.cc).
  void RemoveSavedRow(const std::string& row_id);
  bool SetSavedRowIcon(const std::string& row_id, const std::string& icon);
  bool SetSavedRowUrl(const std::string& row_id, const std::string& url);
  std::vector<SplitPaneText> SplitRowPanes(const std::string& row_id);
  bool SetSplitRowPanes(const std::string& row_id, const std::vector<SplitPaneText>& panes);
  void UnbindSplitTabs(WindowId window, TabId tab);
  bool CloseSplitTabs(WindowId window, TabId tab);
  void ReplaceSplitPaneTab(WindowId window, TabId bound_tab, TabId new_tab);
  bool WriteSplitRowPanes(const std::string& row_id, const std::vector<ExtraPane>& panes);
  std::string AddBookmarkToWindow(int64_t shell_window_id, const std::string& parent_folder_id,
                                  const std::string& title, const std::string& url);
  std::string AddFolderToWindow(int64_t shell_window_id, const std::string& parent_folder_id,
                                const std::string& title);
  bool SetSavedRowLayout(const std::string& row_id, const std::string& layout);
  bool SetSavedRowTitle(const std::string& row_id, const std::string& title);
  std::string DuplicateSavedRow(const std::string& row_id);
  bool CopyOrMoveRowToSpace(const std::string& row_id, const std::string& space_id, bool copy);
  void RepairPaneBindings(WindowId window);

  // --- The bookmark shortcut (ixo_saved_rows_controller_bookmark.cc).
  // Bookmarks the active tab of the engine window (0: the shell window's own)
  // once per address and offers to edit it in a toast.
  void RequestBookmarkActiveTab(int64_t shell_window_id, WindowId engine_window);
  // The toast's edit action: asks for the address and stores it on the row.
  void EditBookmarkAddress(HWND owner, const std::string& row_id);

  // --- Sidebar edits, each one undo step (ixo_saved_rows_controller_sidebar.cc).
  bool ApplySidebarEdit(int64_t shell_window_id, const SidebarEdit& edit, SidebarModel& model);
  bool ApplySidebarEditNow(int64_t shell_window_id, const SidebarEdit& edit, SidebarModel& model);
  bool ApplyItemMove(int64_t shell_window_id, const SidebarMoveItem& move, SidebarModel& model);
  // null or "" group token: placed before the anchor, out of any group.
  bool PlaceTabInGroup(WindowId window, TabId tab, TabId anchor, const char* group_token);

 private:
  // A new pinned row, or a bookmark in `folder_id`, made from a live tab's
  // fields in the window's Space; "" on failure.
  std::string AddRowFromTab(const std::string& profile, const std::string& space,
                            bool as_bookmark, const std::string& folder_id,
                            const TabRowFieldsRecord& first);
  // Makes the row a split of its own page, `second` and the split's other
  // panes; `extra` gets the panes stored, in stored order. A row left without
  // its panes is taken back and false answered.
  bool StoreSplitPanes(WindowId window, const std::string& row_id, TabId first_tab,
                       TabId second_tab, const TabRowFieldsRecord& second,
                       std::vector<TabId>* extra);

  // Not owned; the coordinator outlives this.
  IxoCoordinatorContext& context_;
  IxoSavedRowsControllerHost& host_;
  IxoWindowsController& windows_;
  // Closing a row's live tabs records them as any close does (archived, undoable).
  IxoTabClearingController& clearing_;
  // What the Library reads of every Space at each of its rebuilds.
  IxoSpaceRowsCache space_rows_;
  // Gone with this: a toast's action and the prompt's message loop may
  // outlive the controller.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ixo_client
