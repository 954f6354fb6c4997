// A sidebar model host for shell windows under test, standing where the
// coordinator stands.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ixo_sidebar_model_host.h"

namespace ixo_client {

// The coordinator's side as the sidebar reads it: the pinned rows and the
// top-level bookmarks the test sets and nothing else; each edit counted and handed to `on_edit`, refused
// without one.
class TestSidebarModelHost final : public SidebarModelHost {
 public:
  // The calls a test cannot script do nothing, or answer false, 0, null or an empty value, so the
  // sidebar finds no reader, surface or split here.
  void OnDistillable(ixo_framework::WindowId, ixo_framework::TabId, bool) override {}
  bool ReaderOfferable(ixo_framework::TabId, const std::string&) override { return false; }
  bool IsReaderTab(ixo_framework::TabId, const std::string&) override { return false; }
  void ToggleReader(ixo_framework::TabId, const std::string&, const char*) override {}
  void ToggleSidecar(ixo_framework::WindowId, ixo_framework::TabId) override {}
  bool CanSaveForLater(ixo_framework::WindowId, ixo_framework::TabId) override { return false; }
  void SaveForLater(ixo_framework::WindowId, ixo_framework::TabId) override {}
  void OpenFolioLibrary(int64_t) override {}
  void CloseSurfacesOfTab(ixo_framework::TabId) override {}
  bool ClosePeekOnPaneNavigation(ixo_framework::WindowId, ixo_framework::TabId) override { return false; }
  // The out parameters stay untouched, so a caller has to check the result before reading them.
  bool SurfaceFaviconPixels(ixo_framework::TabId, std::vector<uint8_t>*, int32_t*, int32_t*) override {
    return false;
  }
  void NoteContentLayoutChanged(int64_t) override {}
  void RaiseReaderPanels(int64_t) override {}
  void NoteRowOpened(const std::string&) override {}
  // Notes the asking shell on each call, repeats included, and returns a copy, so a caller cannot
  // change the test's rows through it.
  std::vector<SidebarRow> PinnedRowsOfWindow(int64_t shell) override {
    asked_shells.push_back(shell);
    return pinned;
  }
  // Lists the pinned rows first and the bookmarks after them, whichever shell asks; the shell is
  // not noted in `asked_shells`.
  std::vector<SavedItemEntry> SavedItemsOfWindow(int64_t) override {
    std::vector<SavedItemEntry> entries;
    // A pinned entry gets only its id; its other fields keep the defaults of SavedItemEntry.
    for (const SidebarRow& row : pinned) {
      SavedItemEntry entry;
      entry.id = row.id;
      entries.push_back(entry);
    }
    // The index counts within the bookmarks alone: with two pinned rows, the first bookmark is the
    // third entry but has index 0.
    for (size_t i = 0; i < bookmarks.size(); ++i) {
      SavedItemEntry entry;
      entry.id = bookmarks[i].id;
      // A folder is kind 2 and a plain bookmark kind 1.
      entry.kind = bookmarks[i].isFolder ? 2 : 1;
      entry.index = static_cast<int32_t>(i);
      entries.push_back(entry);
    }
    return entries;
  }
  bool ApplySidebarEdit(int64_t shell, const SidebarEdit& edit, SidebarModel& model) override {
    // Counted before `on_edit` is asked, so a refused edit counts too. The test for an empty
    // function comes first because calling an empty std::function throws.
    ++edits;
    return on_edit && on_edit(shell, edit, model);
  }
  void BeginSpaceUndo(int64_t, const std::string&, const std::vector<std::string>&) override {}
  void EndSpaceUndo(int64_t) override {}
  std::map<ixo_framework::TabId, int32_t> SurfaceKindsByTab(ixo_framework::WindowId) override { return {}; }
  int64_t ActiveSurfaceId(ixo_framework::WindowId) override { return 0; }
  void* ActiveSurfaceContent(ixo_framework::WindowId) override { return nullptr; }
  int64_t VisibleSurfaceId(ixo_framework::WindowId) override { return 0; }
  HWND VisibleSurfaceHwnd(ixo_framework::WindowId) override { return nullptr; }
  std::vector<int64_t> SurfacesOfWindow(ixo_framework::WindowId) override { return {}; }
  // Only the empty parent, the top level, has rows; a folder among `bookmarks` reads as empty when
  // its own id is asked for.
  std::vector<SidebarRow> FolderRowsOfWindow(int64_t, const std::string& parent) override {
    return parent.empty() ? bookmarks : std::vector<SidebarRow>();
  }
  void OpenUrlInShellWindow(int64_t, const std::string&) override {}
  // The empty id reports that nothing was added, and `bookmarks` stays as it was; a test that
  // wants the row puts it there itself.
  std::string AddBookmarkToWindow(int64_t, const std::string&, const std::string&,
                                  const std::string&) override {
    return {};
  }
  void RequestBookmarkActiveTab(int64_t, ixo_framework::WindowId) override {}
  std::string AddFolderToWindow(int64_t, const std::string&, const std::string&) override {
    return {};
  }
  void RemoveSavedRow(const std::string&) override {}
  bool SetSavedRowIcon(const std::string&, const std::string&) override { return false; }
  bool SetSavedRowUrl(const std::string&, const std::string&) override { return false; }
  std::vector<SplitPaneText> SplitRowPanes(const std::string&) override { return {}; }
  bool SetSplitRowPanes(const std::string&, const std::vector<SplitPaneText>&) override {
    return false;
  }
  void UnbindSplitTabs(ixo_framework::WindowId, ixo_framework::TabId) override {}
  bool CloseSplitTabs(ixo_framework::WindowId, ixo_framework::TabId) override { return false; }
  void ReplaceSplitPaneTab(ixo_framework::WindowId, ixo_framework::TabId, ixo_framework::TabId) override {}
  bool SetSavedRowLayout(const std::string&, const std::string&) override { return false; }
  bool SetSavedRowTitle(const std::string&, const std::string&) override { return false; }
  std::string DuplicateSavedRow(const std::string&) override { return {}; }
  // Reads by Space stay empty even when `pinned` and `bookmarks` are filled; only the reads by
  // window use those lists.
  std::vector<SidebarRow> PinnedRowsOfSpace(const std::string&) override { return {}; }
  std::vector<SidebarRow> FolderRowsOfSpace(const std::string&, const std::string&) override {
    return {};
  }
  std::string AddPinnedToSpace(const std::string&, const std::string&,
                               const std::string&) override {
    return {};
  }
  std::string AddBookmarkToSpace(const std::string&, const std::string&, const std::string&,
                                 const std::string&, bool) override {
    return {};
  }
  // Copies and moves between Spaces are refused, and neither list changes.
  bool CopyOrMoveRowToSpace(const std::string&, const std::string&, bool) override {
    return false;
  }
  bool MovePinnedRowToSpace(const std::string&, const std::string&) override { return false; }

  // Read afresh at each call, so a change made by the test shows at the sidebar's next read;
  // nothing here announces it.
  std::vector<SidebarRow> pinned;
  std::vector<SidebarRow> bookmarks;
  // Gets the model by reference and may change it; its result becomes the answer to the edit.
  std::function<bool(int64_t, const SidebarEdit&, SidebarModel&)> on_edit;
  // One entry for each PinnedRowsOfWindow call, in call order.
  std::vector<int64_t> asked_shells;
  int edits = 0;
};

}  // namespace ixo_client
