// The shell window as the pane chrome of its split panes sees it: the
// presented browser, the sidebar's active tab and URL, the split's panes and
// where the keyboard focus may go. One part of IxoShellWindowHosts. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <string>
#include <vector>

#include "ixo_shell_access.h"

namespace ixo_client {

class IxoShellWindow;
class IxoShellWindowHosts;

class IxoShellAccessHost final : public IxoShellAccess {
 public:
  IxoShellAccessHost(IxoShellWindowHosts& hosts, IxoShellWindow& shell)
      : hosts_(hosts), shell_(shell) {}
  IxoShellAccessHost(const IxoShellAccessHost&) = delete;
  IxoShellAccessHost& operator=(const IxoShellAccessHost&) = delete;

  HWND Hwnd() override;
  IxoShellWindow* Shell() override { return &shell_; }
  bool IsIncognito() override;
  bool IsAgentWindow() override;
  bool IsContentFullscreen() override;
  bool IsBusy() override;
  bool NewTabOpensAddressField() override;
  bool IsSpaceSlidePending() override;
  const std::string* SidebarUrl() override;
  int SidebarActiveTabId() override;
  std::vector<SplitPaneInfo> SplitPanes() override;
  int Restack() override;
  int FocusPresentedContents() override;
  bool HoldsParkedFocus() override;
  HWND PresentedWindow() override;
  // The omnibox session reports the active tab loading.
  bool ActiveTabFieldFlag() override;
  int SidebarExtensionState(int tabId) override;
  // Set when a menu parks the keyboard focus on the shell from a pane's field.
  void set_parked_focus(bool parked) { parkedFocus_ = parked; }

 private:
  IxoShellWindowHosts& hosts_;
  IxoShellWindow& shell_;
  std::string sidebarUrl_;
  bool parkedFocus_ = false;
};

}  // namespace ixo_client
