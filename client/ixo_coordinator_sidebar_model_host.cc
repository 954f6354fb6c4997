// The coordinator's sidebar model host: each slot reaches the controller or
// service that owns what it asks for.
#include "ixo_coordinator_sidebar_model_host.h"

#include "ixo_coordinator.h"
#include "ixo_engine_pixels.h"
#include "ixo_shell_surface_services.h"

namespace ixo_client {

// Carries the sidebar model's calls to the coordinator's parts: a slot picks the owner through c_,
// passes its arguments on and, where it has a result, hands back the owner's answer. For the plain
// forwards, failure values and side effects are therefore the owner's. A few slots do work of
// their own: the reader slots cope with absent shell surface services, the favicon slot turns a
// tab into its surface's page and copies the pixels, and the Space undo pair keeps a stack per
// shell window in undo_opened_. That stack is the one state changed here, and it needs begins and
// ends to nest.
void IxoCoordinatorSidebarModelHost::OnDistillable(WindowId window, TabId tab, bool distillable) {
  c_.engine_events().OnDistillable(window, tab, distillable);
}

// No named caller for slots 2 to 4: the shell reaches the reader through its
// surface services.
bool IxoCoordinatorSidebarModelHost::ReaderOfferable(TabId tab, const std::string& url) {
  // The pointer can be null, so it is looked up on each call and tested; the && then answers
  // false, and the sidebar offers no reader.
  ShellSurfaceServices* reader = c_.services().surfaces().shell_surfaces();
  return reader && reader->IsReaderOfferable(tab, url);
}

bool IxoCoordinatorSidebarModelHost::IsReaderTab(TabId tab, const std::string& url) {
  // Without shell surface services the tab counts as an ordinary one.
  ShellSurfaceServices* reader = c_.services().surfaces().shell_surfaces();
  return reader && reader->IsReaderTab(tab, url);
}

void IxoCoordinatorSidebarModelHost::ToggleReader(TabId tab, const std::string& url,
                                                  const char* source) {
  ShellSurfaceServices* reader = c_.services().surfaces().shell_surfaces();
  // A null source goes on as an empty string, so the reader is not handed a null pointer. With no
  // services the toggle does nothing and reports nothing.
  if (reader) reader->ToggleReaderView(tab, url, source ? source : "");
}

// The window is ignored: the tab alone tells the surface coordinator which pane to toggle.
void IxoCoordinatorSidebarModelHost::ToggleSidecar(WindowId, TabId tab) {
  c_.services().surfaces().ToggleSidecarPane(tab);
}

bool IxoCoordinatorSidebarModelHost::CanSaveForLater(WindowId, TabId tab) {
  return c_.services().folio().CanSave(tab);
}

// Goes straight to SaveTab without asking CanSave, and returns nothing. A caller that needs to
// know whether the tab can be saved asks CanSaveForLater first.
void IxoCoordinatorSidebarModelHost::SaveForLater(WindowId, TabId tab) {
  c_.services().folio().SaveTab(tab);
}

// The shell window id is dropped; Folio is told to open its library without being told from where.
void IxoCoordinatorSidebarModelHost::OpenFolioLibrary(int64_t) {
  c_.services().folio().OpenLibrary();
}

void IxoCoordinatorSidebarModelHost::BeginSpaceUndo(int64_t shell_window_id,
                                                    const std::string& label_key,
                                                    const std::vector<std::string>& space_ids) {
  // An empty label short-circuits, so BeginGroup is not called and the begin counts as one that
  // opened nothing.
  const bool opened = !label_key.empty() &&
                      c_.space_undo().BeginGroup(shell_window_id, label_key.c_str(), space_ids);
  // The result is pushed even when false, so that the matching end has an entry to pop. Take an
  // outer begin that opens a group and an inner one with an empty label: the stack is [true,
  // false]. The first end pops false and leaves the group open, the second pops true and ends it.
  // Without the false entry the first end would close the outer group too early.
  undo_opened_[shell_window_id].push_back(opened);
}

void IxoCoordinatorSidebarModelHost::EndSpaceUndo(int64_t shell_window_id) {
  auto it = undo_opened_.find(shell_window_id);
  // An end with no begin recorded for this window is ignored.
  if (it == undo_opened_.end() || it->second.empty()) return;
  // Copied into a plain bool on purpose: back() on a vector<bool> gives a proxy into the vector,
  // which the pop and the erase below would leave dangling.
  const bool opened = it->second.back();
  it->second.pop_back();
  // Dropping the emptied stack keeps the map from collecting ids of windows long gone. The
  // iterator is invalid after this, so nothing below may use it.
  if (it->second.empty()) undo_opened_.erase(it);
  if (opened) c_.space_undo().EndGroup(shell_window_id);
}

// No named caller: the shell closes a tab's surfaces through its surface services.
void IxoCoordinatorSidebarModelHost::CloseSurfacesOfTab(TabId tab) {
  // The tab is passed as the origin whose surfaces close; the other arguments are fixed here, so a
  // caller cannot vary them.
  c_.services().surfaces().CloseSurfacesForOrigin(tab, 0, "closed", true);
}

bool IxoCoordinatorSidebarModelHost::ClosePeekOnPaneNavigation(WindowId window, TabId pane_tab) {
  return c_.services().surfaces().ClosePeekOnPaneNavigation(window, pane_tab);
}

// No named caller: the sidebar reads surface favicons through the shell's surface services.
bool IxoCoordinatorSidebarModelHost::SurfaceFaviconPixels(TabId tab, std::vector<uint8_t>* pixels,
                                                          int32_t* width, int32_t* height) {
  // Tested before the first write: with one output missing, the others are left untouched.
  if (!pixels || !width || !height) return false;
  // Reset ahead of the lookups, so that an early return cannot leave the pixels or size of a
  // previous icon behind.
  pixels->clear();
  *width = 0;
  *height = 0;
  // The icon wanted is that of the page inside the surface, not the tab's own: SurfacePage turns
  // tab into the window and page_tab that the engine is then asked about.
  ixo_framework::WindowId window = 0;
  ixo_framework::TabId page_tab = 0;
  // The framework is tested first because it is dereferenced below. A page_tab still at 0 means
  // there is no page to ask about, and the answer is false with a 0 by 0 size.
  if (!c_.framework() || !c_.services().surfaces().SurfacePage(tab, &window, &page_tab) ||
      page_tab < 1) {
    return false;
  }
  // Local sizes keep *width and *height at 0 until the copy has succeeded.
  int32_t w = 0;
  int32_t h = 0;
  const uint32_t* data = c_.framework()->GetTabFaviconPixels(window, page_tab, &w, &h);
  // Sizes are checked (positive, capped, in size_t) before anything is copied.
  if (!CopyEnginePixels(data, w, h, pixels)) return false;
  *width = w;
  *height = h;
  return true;
}

void IxoCoordinatorSidebarModelHost::NoteContentLayoutChanged(int64_t slot_id) {
  c_.services().surfaces().NoteContentLayoutChanged(slot_id);
}

void IxoCoordinatorSidebarModelHost::RaiseReaderPanels(int64_t slot_id) {
  c_.services().surfaces().RaiseReaderPanels(slot_id);
}

std::map<ixo_framework::TabId, int32_t> IxoCoordinatorSidebarModelHost::SurfaceKindsByTab(
    WindowId window) {
  return c_.services().surfaces().SurfaceKindsByTab(window);
}

// Active and visible surfaces are separate questions to the surface coordinator, so do not use one
// id in place of the other.
int64_t IxoCoordinatorSidebarModelHost::ActiveSurfaceId(WindowId window) {
  return c_.services().surfaces().ActiveSurfaceId(window);
}

void* IxoCoordinatorSidebarModelHost::ActiveSurfaceContent(WindowId window) {
  return c_.services().surfaces().ActiveSurfaceContent(window);
}

int64_t IxoCoordinatorSidebarModelHost::VisibleSurfaceId(WindowId window) {
  return c_.services().surfaces().VisibleSurfaceId(window);
}

// A window handle goes stale when its window is destroyed; ask again rather than keep it.
HWND IxoCoordinatorSidebarModelHost::VisibleSurfaceHwnd(WindowId window) {
  return c_.services().surfaces().VisibleSurfaceHwnd(window);
}

// The list is returned by value, so a caller may close surfaces while looping over it.
std::vector<int64_t> IxoCoordinatorSidebarModelHost::SurfacesOfWindow(WindowId window) {
  return c_.services().surfaces().SurfacesOfWindow(window);
}

void IxoCoordinatorSidebarModelHost::OpenUrlInShellWindow(int64_t id, const std::string& url) {
  c_.windows().OpenUrlInShellWindow(id, url);
}

// Takes both kinds of id: the shell window's and the engine window's. Both are passed on, and they
// are not interchangeable.
void IxoCoordinatorSidebarModelHost::RequestBookmarkActiveTab(int64_t shell_window_id,
                                                              WindowId window) {
  c_.saved_rows().RequestBookmarkActiveTab(shell_window_id, window);
}

// --- The saved rows ---------------------------------------------------------------

void IxoCoordinatorSidebarModelHost::NoteRowOpened(const std::string& row_id) {
  c_.saved_rows().NoteRowOpened(row_id);
}

std::vector<SidebarRow> IxoCoordinatorSidebarModelHost::PinnedRowsOfWindow(
    int64_t shell_window_id) {
  return c_.saved_rows().PinnedRowsOfWindow(shell_window_id);
}

std::vector<SavedItemEntry> IxoCoordinatorSidebarModelHost::SavedItemsOfWindow(
    int64_t shell_window_id) {
  return c_.saved_rows().SavedItemsOfWindow(shell_window_id);
}

bool IxoCoordinatorSidebarModelHost::ApplySidebarEdit(int64_t shell_window_id,
                                                      const SidebarEdit& edit,
                                                      SidebarModel& model) {
  return c_.saved_rows().ApplySidebarEdit(shell_window_id, edit, model);
}

std::vector<SidebarRow> IxoCoordinatorSidebarModelHost::FolderRowsOfWindow(
    int64_t shell_window_id, const std::string& folder_id) {
  return c_.saved_rows().FolderRowsOfWindow(shell_window_id, folder_id);
}

std::string IxoCoordinatorSidebarModelHost::AddBookmarkToWindow(int64_t shell_window_id,
                                                                const std::string& parent_folder_id,
                                                                const std::string& title,
                                                                const std::string& url) {
  return c_.saved_rows().AddBookmarkToWindow(shell_window_id, parent_folder_id, title, url);
}

std::string IxoCoordinatorSidebarModelHost::AddFolderToWindow(int64_t shell_window_id,
                                                              const std::string& parent_folder_id,
                                                              const std::string& title) {
  return c_.saved_rows().AddFolderToWindow(shell_window_id, parent_folder_id, title);
}

void IxoCoordinatorSidebarModelHost::RemoveSavedRow(const std::string& row_id) {
  c_.saved_rows().RemoveSavedRow(row_id);
}

bool IxoCoordinatorSidebarModelHost::SetSavedRowIcon(const std::string& row_id,
                                                     const std::string& icon) {
  return c_.saved_rows().SetSavedRowIcon(row_id, icon);
}

bool IxoCoordinatorSidebarModelHost::SetSavedRowUrl(const std::string& row_id,
                                                    const std::string& url) {
  return c_.saved_rows().SetSavedRowUrl(row_id, url);
}

std::vector<SplitPaneText> IxoCoordinatorSidebarModelHost::SplitRowPanes(
    const std::string& row_id) {
  return c_.saved_rows().SplitRowPanes(row_id);
}

// Takes the same list type that SplitRowPanes returns, so an editor can read the panes, change
// them and write the list back.
bool IxoCoordinatorSidebarModelHost::SetSplitRowPanes(const std::string& row_id,
                                                      const std::vector<SplitPaneText>& panes) {
  return c_.saved_rows().SetSplitRowPanes(row_id, panes);
}

// The split calls on live tabs go by engine window and tab, while the pane texts above go by saved
// row id.
void IxoCoordinatorSidebarModelHost::UnbindSplitTabs(WindowId window, TabId tab) {
  c_.saved_rows().UnbindSplitTabs(window, tab);
}

bool IxoCoordinatorSidebarModelHost::CloseSplitTabs(WindowId window, TabId tab) {
  return c_.saved_rows().CloseSplitTabs(window, tab);
}

// Both tabs have the same type, so swapped arguments would still compile: the tab now bound comes
// first, its replacement second.
void IxoCoordinatorSidebarModelHost::ReplaceSplitPaneTab(WindowId window, TabId bound_tab,
                                                         TabId new_tab) {
  c_.saved_rows().ReplaceSplitPaneTab(window, bound_tab, new_tab);
}

bool IxoCoordinatorSidebarModelHost::SetSavedRowLayout(const std::string& row_id,
                                                       const std::string& layout) {
  return c_.saved_rows().SetSavedRowLayout(row_id, layout);
}

bool IxoCoordinatorSidebarModelHost::SetSavedRowTitle(const std::string& row_id,
                                                      const std::string& title) {
  return c_.saved_rows().SetSavedRowTitle(row_id, title);
}

std::string IxoCoordinatorSidebarModelHost::DuplicateSavedRow(const std::string& row_id) {
  return c_.saved_rows().DuplicateSavedRow(row_id);
}

// The Space variants name the Space directly and so need no shell window showing it.
std::vector<SidebarRow> IxoCoordinatorSidebarModelHost::PinnedRowsOfSpace(
    const std::string& space_id) {
  return c_.saved_rows().PinnedRowsOfSpace(space_id);
}

std::vector<SidebarRow> IxoCoordinatorSidebarModelHost::FolderRowsOfSpace(
    const std::string& space_id, const std::string& folder_id) {
  return c_.saved_rows().FolderRowsOfSpace(space_id, folder_id);
}

std::string IxoCoordinatorSidebarModelHost::AddPinnedToSpace(const std::string& space_id,
                                                             const std::string& title,
                                                             const std::string& url) {
  return c_.saved_rows().AddPinnedToSpace(space_id, title, url);
}

// One slot adds both kinds of row, chosen by is_folder, where the window variants have separate
// calls for bookmarks and folders.
std::string IxoCoordinatorSidebarModelHost::AddBookmarkToSpace(const std::string& space_id,
                                                               const std::string& parent_folder_id,
                                                               const std::string& title,
                                                               const std::string& url,
                                                               bool is_folder) {
  return c_.saved_rows().AddBookmarkToSpace(space_id, parent_folder_id, title, url, is_folder);
}

bool IxoCoordinatorSidebarModelHost::CopyOrMoveRowToSpace(const std::string& row_id,
                                                          const std::string& space_id, bool copy) {
  return c_.saved_rows().CopyOrMoveRowToSpace(row_id, space_id, copy);
}

bool IxoCoordinatorSidebarModelHost::MovePinnedRowToSpace(const std::string& row_id,
                                                          const std::string& space_id) {
  return c_.saved_rows().MovePinnedRowToSpace(row_id, space_id);
}

// The query goes on as it comes, with no lowercasing here, so the caller must have lowered it
// already.
bool IxoCoordinatorSidebarModelHost::SearchBookmarksOfWindow(int64_t shell_window_id,
                                                             const std::wstring& lowered_query,
                                                             std::vector<BookmarkManagerRow>* out) {
  return c_.saved_rows().SearchBookmarksOfWindow(shell_window_id, lowered_query, out);
}

}  // namespace ixo_client
