// What the sidebar view asks of the coordinator: its stored rows and item
// stubs for a window, the preferences it reads, and the edits it hands over
// (each applied inside one undo group by the coordinator). Implemented by an
// adapter over the coordinator's sidebar host; UI thread only. A missing
// interface (null) makes every caller fall back to empty rows and no edits.
#pragma once

#include "ixo_framework.h"
#include "ixo_sidebar_model.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_sidebar_records.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ixo_client {

// Index of the edit, as the coordinator numbers its sidebar actions.
enum class SidebarActionKind : int32_t {
  kActivate = 1,
  kClose = 2,
  kSplit = 4,
  kUnsplit = 5,
  kSwapPanes = 6,
  kUnsplitPane = 7,
  kMovePane = 8,
  kSetSplitLayout = 9,
  kCloseSurfaces = 14,
};

struct SidebarActionRequest {
  SidebarActionKind kind = SidebarActionKind::kActivate;
  SidebarItemKey key;
  // -1: every pane.
  int32_t pane = -1;
  SidebarItemKey secondKey;
  std::string layout;
  // kMovePane: where `pane` goes.
  int32_t toPane = 0;
};

// One stored pane beyond the second.
struct SidebarStoredPane {
  std::string url;
  std::string title;
  SidebarPixels favicon;
};

// One stored pinned item, bookmark or folder as the coordinator lists it.
struct SidebarStoredRow {
  std::string guid;
  std::string url;
  std::string title;
  bool folder = false;
  SidebarPixels favicon;
  std::string urlB;
  std::string titleB;
  SidebarPixels faviconB;
  std::string icon;
  std::string splitLayout;
  std::vector<SidebarStoredPane> panes;
};

class IxoSidebarActions {
 public:
  virtual bool ApplySidebarAction(ixo_framework::WindowId window,
                                  const SidebarActionRequest& action,
                                  const SidebarModel& model) = 0;
  virtual void NoteItemOpened(const std::string& guid) = 0;
  // A drop's edit, as the coordinator applies it; true when something changed.
  virtual bool ApplySidebarEdit(ixo_framework::WindowId window, const SidebarEdit& edit,
                                const SidebarModel& model) = 0;
  // Edits between the two make one undo step.
  virtual void BeginSidebarUndo(ixo_framework::WindowId window, const std::string& labelKey) = 0;
  virtual void EndSidebarUndo(ixo_framework::WindowId window) = 0;
  virtual std::vector<SidebarItemStub> SidebarItemStubs(ixo_framework::WindowId window) = 0;
  virtual std::vector<SidebarStoredRow> PinnedSidebarRows(ixo_framework::WindowId window) = 0;
  // "" : the top level of the Space's bookmarks.
  virtual std::vector<SidebarStoredRow> BookmarkFolderRows(ixo_framework::WindowId window,
                                                           const std::string& parentGuid) = 0;
  virtual std::map<int, int> SurfaceKindsOfWindow(ixo_framework::WindowId window) = 0;
  virtual bool KeepPinnedTabsLoaded() = 0;
  // Open items carry a bar under their icon.
  virtual bool ShowOpenTabIndicators() = 0;
  // Icons of unloaded tabs paint faded.
  virtual bool DimUnloadedTabIcons() = 0;
  // 0 performance, 1 balanced, 2 comfortable.
  virtual int LayoutMode() = 0;
  virtual bool IsBookmarkRootCollapsed(const std::string& spaceId) = 0;
  virtual void SetBookmarkRootCollapsed(const std::string& spaceId, bool collapsed) = 0;
  // A pane of a saved split given a new tab: the pane's binding moves to the
  // new tab and the row keeps the new tab's page.
  virtual void ReplaceSplitPaneTab(ixo_framework::WindowId engineWindow,
                                   ixo_framework::TabId boundTab, ixo_framework::TabId newTab) = 0;

 protected:
  ~IxoSidebarActions() = default;
};

}  // namespace ixo_client
