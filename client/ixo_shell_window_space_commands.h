// The Space commands of one shell window: the Space and profile menus and
// what their picks run (IxoSpaceMenuCommands), the Space-area picks that go
// through the application menu or ask for an icon or a folder name, and the
// services the window's Space-area menu and incognito close use over the
// coordinator's Space operations and preferences. Owned by the window's
// menus. UI thread.
#pragma once

#include "ixo_windows.h"

#include <memory>
#include <string>

#include "ixo_shell_window_menus.h"
#include "ixo_space_menus.h"

namespace ixo_client {

class IxoShellWindowSpaceCommands final : public IxoSpaceMenuCommands {
 public:
  explicit IxoShellWindowSpaceCommands(IxoShellWindowMenus& menus);
  ~IxoShellWindowSpaceCommands();
  IxoShellWindowSpaceCommands(const IxoShellWindowSpaceCommands&) = delete;
  IxoShellWindowSpaceCommands& operator=(const IxoShellWindowSpaceCommands&) = delete;

  // Gives the window's Space-area menu its services, with the operations.
  void Attach();

  // At a client point: a pip's press point or the Spaces button's bottom-left.
  void ShowSpaceMenu(POINT client, bool fromSpacesButton);
  void ShowProfileMenu();
  // The Space-area picks that run through the application menu (reopen, new,
  // rename and delete Space, bookmark all) or ask for an icon or a folder
  // name; false for any other pick.
  // `screen` is where the menu opened.
  bool RunAreaMenuCommand(const SpaceAreaMenuItem& pick, const std::string& spaceId,
                          POINT screen);
  // The icon picker for a Space at `anchor` (screen); `fromPip` when that is
  // the Space's pip.
  void PickSpaceIcon(const std::string& spaceId, const RECT& anchor, bool fromPip);
  bool SpacePipScreenRect(const std::string& spaceId, RECT* out);
  // The create-Space form and the theme panel of the window's Space.
  void NewSpace();
  void EditSpaceTheme();

  // --- IxoSpaceMenuCommands
  void OpenCreateSpaceFlyout() override;
  void WatchAgentTask(const std::string& taskId) override;
  void SwitchSpace(const std::string& spaceId) override;
  void NewSpaceWithNewProfile() override;
  void RequestSignIn() override;
  void ShowLibraryDownloads() override;
  bool RunAppCommand(int command) override;

 private:
  class AreaServices;

  void NewRootFolder();

  IxoShellWindowMenus& menus_;
  IxoShellWindow& shell_;
  std::unique_ptr<AreaServices> area_services_;
};

}  // namespace ixo_client
