// The shell windows' sidebar model host: the saved-row slots are the saved
// rows controller's, the surface slots the surface coordinator's, the reader
// and Folio slots their services'; it pairs the sidebar's Space undo begins
// and ends per shell window. A sub-object of the coordinator
// (ixo_coordinator_sidebar_model_host.cc); UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ixo_sidebar_model_host.h"

namespace ixo_client {

// Declares the object through which the shell windows' sidebar calls back into the coordinator.
// The sidebar holds it as a SidebarModelHost, and a call goes through the coordinator reference to
// the part that owns the data or the surface. Rows and surfaces are not cached here, so an answer
// is as fresh as its owner's. Methods take one of several kinds of id: a shell window id
// (int64_t), an engine WindowId or TabId, a surface slot id, or the string id of a row, folder or
// Space. Several of these are plain numbers, so check which one a method expects.
class IxoCoordinator;

// Final and without rows of its own; what it keeps besides the reference is the bookkeeping of
// open Space undo begins.
class IxoCoordinatorSidebarModelHost final : public SidebarModelHost {
 public:
  // Binds the reference and calls nothing on it, so it can be built while the coordinator is
  // itself still under construction.
  explicit IxoCoordinatorSidebarModelHost(IxoCoordinator& c) : c_(c) {}
  // Not copyable: a copy would carry its own undo stacks, and a begin on one object would not be
  // matched by an end on the other.
  IxoCoordinatorSidebarModelHost(const IxoCoordinatorSidebarModelHost&) = delete;
  IxoCoordinatorSidebarModelHost& operator=(const IxoCoordinatorSidebarModelHost&) = delete;

  void OnDistillable(WindowId window, TabId tab, bool distillable) override;
  // Also false while there are no shell surface services to ask.
  bool ReaderOfferable(TabId tab, const std::string& url) override;
  bool IsReaderTab(TabId tab, const std::string& url) override;
  // The source may be null.
  void ToggleReader(TabId tab, const std::string& url, const char* source) override;
  // Works from the tab; the window argument has no effect.
  void ToggleSidecar(WindowId window, TabId tab) override;
  bool CanSaveForLater(WindowId window, TabId tab) override;
  void SaveForLater(WindowId window, TabId tab) override;
  // The id has no effect on where the library opens.
  void OpenFolioLibrary(int64_t shell_window_id) override;
  void CloseSurfacesOfTab(TabId tab) override;
  bool ClosePeekOnPaneNavigation(WindowId window, TabId pane_tab) override;
  // False (outputs cleared) when no surface page of the tab has pixels.
  bool SurfaceFaviconPixels(TabId tab, std::vector<uint8_t>* pixels, int32_t* width,
                            int32_t* height) override;
  void NoteContentLayoutChanged(int64_t slot_id) override;
  void RaiseReaderPanels(int64_t slot_id) override;
  void NoteRowOpened(const std::string& row_id) override;
  std::vector<SidebarRow> PinnedRowsOfWindow(int64_t shell_window_id) override;
  std::vector<SavedItemEntry> SavedItemsOfWindow(int64_t shell_window_id) override;
  // The model is passed by non-const reference, so an edit may change the caller's model; the edit
  // itself is read-only.
  bool ApplySidebarEdit(int64_t shell_window_id, const SidebarEdit& edit,
                        SidebarModel& model) override;
  // Begin and end pair up per shell window; an end whose begin opened no
  // group ends nothing.
  void BeginSpaceUndo(int64_t shell_window_id, const std::string& label_key,
                      const std::vector<std::string>& space_ids) override;
  // Closes the most recent begin of this shell window. Call it once for each begin, also when the
  // begin had an empty label; a surplus call does nothing.
  void EndSpaceUndo(int64_t shell_window_id) override;
  std::map<TabId, int32_t> SurfaceKindsByTab(WindowId window) override;
  int64_t ActiveSurfaceId(WindowId window) override;
  // An untyped pointer handed on as the surface coordinator gives it; this class neither casts nor
  // frees it.
  void* ActiveSurfaceContent(WindowId window) override;
  int64_t VisibleSurfaceId(WindowId window) override;
  HWND VisibleSurfaceHwnd(WindowId window) override;
  std::vector<int64_t> SurfacesOfWindow(WindowId window) override;
  std::vector<SidebarRow> FolderRowsOfWindow(int64_t shell_window_id,
                                             const std::string& folder_id) override;
  void OpenUrlInShellWindow(int64_t id, const std::string& url) override;
  std::string AddBookmarkToWindow(int64_t shell_window_id, const std::string& parent_folder_id,
                                  const std::string& title, const std::string& url) override;
  void RequestBookmarkActiveTab(int64_t shell_window_id, WindowId window) override;
  std::string AddFolderToWindow(int64_t shell_window_id, const std::string& parent_folder_id,
                                const std::string& title) override;
  void RemoveSavedRow(const std::string& row_id) override;
  bool SetSavedRowIcon(const std::string& row_id, const std::string& icon) override;
  bool SetSavedRowUrl(const std::string& row_id, const std::string& url) override;
  std::vector<SplitPaneText> SplitRowPanes(const std::string& row_id) override;
  // Replaces by row id, with the panes given as a whole list and not one at a time.
  bool SetSplitRowPanes(const std::string& row_id,
                        const std::vector<SplitPaneText>& panes) override;
  void UnbindSplitTabs(WindowId window, TabId tab) override;
  bool CloseSplitTabs(WindowId window, TabId tab) override;
  void ReplaceSplitPaneTab(WindowId window, TabId bound_tab, TabId new_tab) override;
  bool SetSavedRowLayout(const std::string& row_id, const std::string& layout) override;
  bool SetSavedRowTitle(const std::string& row_id, const std::string& title) override;
  std::string DuplicateSavedRow(const std::string& row_id) override;
  std::vector<SidebarRow> PinnedRowsOfSpace(const std::string& space_id) override;
  std::vector<SidebarRow> FolderRowsOfSpace(const std::string& space_id,
                                            const std::string& folder_id) override;
  std::string AddPinnedToSpace(const std::string& space_id, const std::string& title,
                               const std::string& url) override;
  std::string AddBookmarkToSpace(const std::string& space_id, const std::string& parent_folder_id,
                                 const std::string& title, const std::string& url,
                                 bool is_folder) override;
  // The flag decides between two outcomes for the source row, a copy or a move, so pass it
  // deliberately; pinned rows have their own move below.
  bool CopyOrMoveRowToSpace(const std::string& row_id, const std::string& space_id,
                            bool copy) override;
  bool MovePinnedRowToSpace(const std::string& row_id, const std::string& space_id) override;
  // Matches are delivered through the out list, separately from the bool result.
  bool SearchBookmarksOfWindow(int64_t shell_window_id, const std::wstring& lowered_query,
                               std::vector<BookmarkManagerRow>* out) override;

 private:
  // Not owned; the coordinator this is a member of.
  IxoCoordinator& c_;
  // Per shell window, whether each open BeginSpaceUndo opened a group.
  std::map<int64_t, std::vector<bool>> undo_opened_;
};

}  // namespace ixo_client
