// The sidebar's coordinator interface over the coordinator's sidebar model
// host and its preferences: stored rows and item stubs converted to the
// sidebar's records, edits turned into the host's edit values. UI thread;
// owned by whoever builds the shell window's view; without preferences the
// defaults answer (balanced layout, nothing kept loaded, roots expanded).
#pragma once

#include "ixo_preferences.h"
#include "ixo_sidebar_actions.h"
#include "ixo_sidebar_model_host.h"

#include <optional>

namespace ixo_client {

class IxoSidebarActionsAdapter final : public IxoSidebarActions {
 public:
  // host: not owned; outlives this. preferences: not owned; may be null.
  IxoSidebarActionsAdapter(SidebarModelHost& host, IxoPreferencesInterface* preferences);
  IxoSidebarActionsAdapter(const IxoSidebarActionsAdapter&) = delete;
  IxoSidebarActionsAdapter& operator=(const IxoSidebarActionsAdapter&) = delete;

  bool ApplySidebarAction(ixo_framework::WindowId window, const SidebarActionRequest& action,
                          const SidebarModel& model) override;
  void NoteItemOpened(const std::string& guid) override;
  bool ApplySidebarEdit(ixo_framework::WindowId window, const SidebarEdit& edit,
                        const SidebarModel& model) override;
  void BeginSidebarUndo(ixo_framework::WindowId window, const std::string& labelKey) override;
  void EndSidebarUndo(ixo_framework::WindowId window) override;
  std::vector<SidebarItemStub> SidebarItemStubs(ixo_framework::WindowId window) override;
  std::vector<SidebarStoredRow> PinnedSidebarRows(ixo_framework::WindowId window) override;
  std::vector<SidebarStoredRow> BookmarkFolderRows(ixo_framework::WindowId window,
                                                   const std::string& parentGuid) override;
  std::map<int, int> SurfaceKindsOfWindow(ixo_framework::WindowId window) override;
  bool KeepPinnedTabsLoaded() override;
  bool ShowOpenTabIndicators() override;
  bool DimUnloadedTabIcons() override;
  int LayoutMode() override;
  bool IsBookmarkRootCollapsed(const std::string& spaceId) override;
  void SetBookmarkRootCollapsed(const std::string& spaceId, bool collapsed) override;
  void ReplaceSplitPaneTab(ixo_framework::WindowId engineWindow, ixo_framework::TabId boundTab,
                           ixo_framework::TabId newTab) override;

 private:
  SidebarModelHost& host_;                  // Not owned; outlives this.
  IxoPreferencesInterface* preferences_;    // Not owned; may be null.
};

// The host's edit for a sidebar action; none for kinds it has no edit for.
std::optional<SidebarEdit> SidebarEditFor(const SidebarActionRequest& action);
// A stored row in the sidebar's form; favicons whose bytes do not match
// their size are dropped.
SidebarStoredRow SidebarStoredRowFrom(const SidebarRow& row);

}  // namespace ixo_client
