// The shell window as its application menu sees it; slots in this order.
// Operations that act on the window refuse while an agent drives it.
// UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_shell_host_services.h"
#include "ixo_theme.h"

namespace ixo_client {

struct SidebarTabEntry {
  int tabId = 0;
  std::wstring title;
  bool active = false;
};

struct AddressState {
  std::wstring pageUrl;
  bool flags[3] = {false, false, false};
};

class IxoAppMenuHost {
 public:
  virtual HWND Hwnd() = 0;
  virtual void WindowId(int64_t* out) = 0;
  virtual bool IsIncognito() = 0;
  virtual ShellSurfaceServices* SurfaceServices() = 0;
  virtual ShellSpaceServices* SpaceServices() = 0;
  virtual ShellPreferencesHost* PreferenceServices() = 0;
  virtual ShellAppServices* AppServices() = 0;
  virtual ixo_framework::IxoFramework* Framework() = 0;
  virtual EngineWindowCache* WindowCache() = 0;
  virtual void ActiveBrowserId(int64_t* out) = 0;
  virtual void SidebarActiveTabId(int* out) = 0;
  virtual void FocusedWindowId(int64_t* out) = 0;
  virtual void ActiveTabId(int* out) = 0;
  virtual void SpaceId(std::string* out) = 0;
  virtual void Palette(IxoPalette* out) = 0;
  virtual int Scale(int px) = 0;
  virtual HWND AddressFieldWindow() = 0;
  virtual void FocusPage() = 0;
  virtual void FocusOmnibox() = 0;
  virtual void SyncAddressField() = 0;
  // The operation shares the record's name; callers write `struct AddressState`.
  virtual void AddressState(struct AddressState* out) = 0;
  virtual void SidebarTabs(std::vector<SidebarTabEntry>* out) = 0;
  virtual bool IsReaderTab() = 0;
  virtual bool IsReadablePage() = 0;
  virtual bool DismissActiveTabSurface() = 0;
  virtual bool NavigateSurface(bool forward) = 0;
  virtual bool IsAgentDriven() = 0;
  virtual void AgentTasks(std::vector<AgentSpaceSummary>* out) = 0;
  virtual bool SwitchSpace(const std::string& spaceId) = 0;
  virtual void NewTab() = 0;
  virtual bool CanAddToSplit() = 0;
  virtual bool CanClearTabs() = 0;
  virtual bool CanUndo() = 0;
  virtual void PlaceTabById(ixo_framework::WindowId window, ixo_framework::TabId tab) = 0;
  virtual bool CanRedo() = 0;
  virtual void UndoMenuText(std::wstring* out, bool redo) = 0;
  virtual bool CaptureFullPage() = 0;
  virtual void CaptureArea(bool mode) = 0;
  virtual void SplitWithNewTab() = 0;
  virtual void SelectAdjacentTab(int direction) = 0;
  virtual void ToggleSidebar(bool revealFloating) = 0;
  virtual void ToggleReader(bool fromShortcut) = 0;
  virtual void ToggleSidecar() = 0;
  virtual void ToggleDownloads() = 0;
  virtual void ToggleSearchTabs() = 0;
  virtual void ToggleLibrary() = 0;
  virtual void OpenFeedback() = 0;
  virtual bool CloseLastIncognitoTab() = 0;
  virtual bool CloseSelectedTabs() = 0;
  virtual bool CopySelectedLinks() = 0;
  virtual void CloseCurrentIncognitoSpace() = 0;
  virtual void OpenCreateSpace() = 0;
  virtual void ShowSpaceTheme() = 0;
  virtual void PickSpaceIcon() = 0;
  virtual void RunEngineMenuAction(const std::string& action) = 0;
  virtual bool IsSidebarShown() = 0;

 protected:
  ~IxoAppMenuHost() = default;
};

inline constexpr int kMaxSplitPanes = 4;

// Panes of the split holding `tab` in `window`: 0 when there is none, at
// least 2 for a split entry.
int SplitPaneCount(const EngineWindowCache* cache, int64_t window, int tab);

// Another pane fits beside the active tab: refused while an agent drives the
// window or without an active tab, and once the split has four panes.
bool CanAddToSplit(bool agentDriven, const EngineWindowCache* cache, int64_t activeBrowser,
                   int sidebarActiveTab);

}  // namespace ixo_client
