// The numbered commands of one shell window: whether each may run now and
// running it. The application menu (its grey states and its picks), the
// shortcuts, the chrome buttons, the right-click menus and automation all
// come here, so a command's availability and effect are written once. Every
// service the host lacks makes a command answer disabled or do nothing.
// Owned by the window's menus and outlives the application menu; UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_app_menu_host.h"
#include "ixo_command_ids.h"

namespace ixo_client {

// A command the engine runs for the window, with the engine's own number.
struct EngineCommandRow {
  IxoCommand appCommand;
  int32_t engineCommand;
  bool focusedPane;  // On the split pane with the focus, not the Space's window.
};
// The row of an application command the engine runs, else null.
const EngineCommandRow* EngineCommandFor(int id);

struct AppMenuSpaceEntry {
  std::string id;
  std::wstring name;
  std::wstring iconText;
  bool agent = false;
};

class IxoWindowCommands {
 public:
  explicit IxoWindowCommands(IxoAppMenuHost* host) : host_(host) {}
  IxoWindowCommands(const IxoWindowCommands&) = delete;
  IxoWindowCommands& operator=(const IxoWindowCommands&) = delete;

  // Whether the command can do anything now; the menu greys what answers
  // false. Reads what the window knows; the caller refreshes the engine
  // state first when it needs it fresh (IxoAppMenuHost::SyncTabs).
  bool IsEnabled(IxoCommand command) const;
  // Runs a command of the fixed range (kFirstFixedCommand..kLastFixedCommand):
  // true for every such id, whether or not anything happened; false for any
  // other id. `fromAccelerator` tells a shortcut from a pick.
  bool Execute(int id, bool fromAccelerator = false);
  bool Execute(IxoCommand command, bool fromAccelerator = false) {
    return Execute(ToInt(command), fromAccelerator);
  }

  // The window's Spaces in menu order, the agent Spaces after the user's.
  std::vector<AppMenuSpaceEntry> ListSpaceEntries() const;
  // The prompts behind renaming and deleting a Space; nothing for an empty id.
  void RenameSpaceDialog(const std::string& spaceId);
  void ConfirmDeleteSpace(const std::string& spaceId);

 private:
  bool RunEngineCommand(const EngineCommandRow& row);
  // The address the engine window shows, else the window's own.
  std::string PageUrl(ixo_framework::WindowId window);
  bool RunWindowCommand(IxoCommand command, bool fromAccelerator);
  void CloseActiveTab();
  void CopyUrls();
  void BookmarkAllTabs();
  void ExportBookmarks();
  void StepSpace(bool forward);
  void OpenHistoryPage(bool archived);
  // The engine still holds the tab in the window.
  bool EngineHasTab(ixo_framework::WindowId window, ixo_framework::TabId tab);
  void OpenPage(const char* url, bool present);
  void EditAddressField(IxoCommand command);
  std::wstring SpaceName(const std::string& spaceId) const;

  IxoAppMenuHost* host_;  // Not owned; the shell window outlives this.
};

}  // namespace ixo_client
