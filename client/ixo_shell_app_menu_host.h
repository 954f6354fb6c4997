// The shell window as its application menu reaches it (IxoAppMenuHost), in
// the interface's slot order. A class of its own beside the window because
// the window's SwitchSpace answers an int where the menu's answers a bool.
// The services the window is not given answer null and the operations over
// them do nothing. Owned with the window's menus; UI thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_app_menu_host.h"

namespace ixo_client {

class IxoShellWindow;

class IxoShellAppMenuHost final : public IxoAppMenuHost {
 public:
  explicit IxoShellAppMenuHost(IxoShellWindow& shell) : shell_(shell) {}
  IxoShellAppMenuHost(const IxoShellAppMenuHost&) = delete;
  IxoShellAppMenuHost& operator=(const IxoShellAppMenuHost&) = delete;

  HWND Hwnd() override;
  void WindowId(int64_t* out) override;
  bool IsIncognito() override;
  ShellSurfaceServices* SurfaceServices() override;
  ShellSpaceServices* SpaceServices() override;
  // The coordinator's preferences, which the menu's preference items set.
  ShellPreferencesHost* PreferenceServices() override;
  ShellAppServices* AppServices() override;
  ixo_framework::IxoFramework* Framework() override;
  EngineWindowCache* WindowCache() override;
  void ActiveBrowserId(int64_t* out) override;
  void SidebarActiveTabId(int* out) override;
  void FocusedWindowId(int64_t* out) override;
  void ActiveTabId(int* out) override;
  void SpaceId(std::string* out) override;
  void Palette(IxoPalette* out) override;
  int Scale(int px) override;
  HWND AddressFieldWindow() override;
  void FocusPage() override;
  void FocusOmnibox() override;
  void SyncAddressField() override;
  void AddressState(struct AddressState* out) override;
  void SidebarTabs(std::vector<SidebarTabEntry>* out) override;
  bool IsReaderTab() override;
  bool IsReadablePage() override;
  bool DismissActiveTabSurface() override;
  bool NavigateSurface(bool forward) override;
  bool IsAgentDriven() override;
  void AgentTasks(std::vector<AgentSpaceSummary>* out) override;
  bool SwitchSpace(const std::string& spaceId) override;
  void NewTab() override;
  bool CanAddToSplit() override;
  bool CanClearTabs() override;
  bool CanUndo() override;
  void PlaceTabById(ixo_framework::WindowId window, ixo_framework::TabId tab) override;
  bool CanRedo() override;
  void UndoMenuText(std::wstring* out, bool redo) override;
  bool CaptureFullPage() override;
  void CaptureArea(bool mode) override;
  void SplitWithNewTab() override;
  void SelectAdjacentTab(int direction) override;
  void ToggleSidebar(bool revealFloating) override;
  void ToggleReader(bool fromAccelerator) override;
  void ToggleSidecar() override;
  void ToggleDownloads() override;
  void ToggleSearchTabs() override;
  void ToggleLibrary() override;
  void OpenFeedback() override;
  bool CloseLastIncognitoTab() override;
  bool CloseSelectedTabs() override;
  bool CopySelectedLinks() override;
  void CloseCurrentIncognitoSpace() override;
  void OpenCreateSpace() override;
  void ShowSpaceTheme() override;
  void PickSpaceIcon() override;
  void RunEngineMenuAction(const std::string& action) override;
  bool IsSidebarShown() override;

  // The sidebar's active tab, else the presented browser's active tab.
  int SidebarActiveTab();

 private:
  IxoShellWindow& shell_;
};

}  // namespace ixo_client
