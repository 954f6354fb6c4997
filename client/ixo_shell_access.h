// The shell window as the pane chrome of its split panes sees it; slots in
// this order. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <string>
#include <vector>

namespace ixo_client {

class IxoShellWindow;

struct SplitPaneInfo {
  int tabId = 0;
  std::string url;
  RECT rect{};  // shell client coordinates; empty when the engine gave none
};

class IxoShellAccess {
 public:
  virtual HWND Hwnd() = 0;
  virtual IxoShellWindow* Shell() = 0;
  virtual bool IsIncognito() = 0;
  virtual bool IsAgentWindow() = 0;
  virtual bool IsContentFullscreen() = 0;
  virtual bool IsBusy() = 0;
  virtual bool NewTabOpensAddressField() = 0;
  virtual bool IsSpaceSlidePending() = 0;
  virtual const std::string* SidebarUrl() = 0;
  virtual int SidebarActiveTabId() = 0;
  virtual std::vector<SplitPaneInfo> SplitPanes() = 0;
  virtual int Restack() = 0;
  virtual int FocusPresentedContents() = 0;
  // No named caller: a pane page hiding reads the shell's focus itself.
  virtual bool HoldsParkedFocus() = 0;
  virtual HWND PresentedWindow() = 0;
  virtual bool ActiveTabFieldFlag() = 0;
  virtual int SidebarExtensionState(int tabId) = 0;

 protected:
  ~IxoShellAccess() = default;
};

}  // namespace ixo_client
