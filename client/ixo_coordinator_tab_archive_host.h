// What the tab archive asks of the coordinator, answered from its window
// cache, shell table, Space manager and preferences (the shared context) and
// the windows controller. UI thread; a member of the coordinator.
#pragma once

#include "ixo_tab_archive_access.h"

namespace ixo_client {

class IxoWindowsController;
struct IxoCoordinatorContext;

class IxoCoordinatorTabArchiveHost final : public IxoTabArchiveHost {
 public:
  IxoCoordinatorTabArchiveHost(IxoCoordinatorContext& context, IxoWindowsController& windows)
      : context_(context), windows_(windows) {}

  ixo_framework::IxoFramework* ArchiveFramework() override;
  const ixo_framework::WindowSnapshot* FindEngineWindow(ixo_framework::WindowId window) override;
  std::vector<IxoArchiveSpace> ArchiveSpaces() override;
  ixo_framework::WindowId EngineWindowForSpace(const std::string& space_id) override;
  std::string TabKind(ixo_framework::WindowId window, ixo_framework::TabId tab) override;
  std::vector<IxoArchiveKiosk> KioskWindows() override;
  std::string CurrentSpaceId() override;
  bool TabHeldByAgent(ixo_framework::TabId tab) override;
  int32_t KioskIdleMinutes() override;
  int64_t KioskEnabledAt() override;
  void SetKioskIdleMinutes(int32_t minutes, int64_t now) override;
  int64_t ForegroundShellId() override;
  void SwitchWindowToSpace(int64_t shell_id, const std::string& space_id) override;
  std::optional<int64_t> ShellIdForEngineWindow(ixo_framework::WindowId window) override;
  std::vector<IxoArchiveShell> LiveShells() override;
  bool SpaceAndProfileOfWindow(int64_t shell_id, std::string* profile_id,
                               std::string* space_id) override;
  IxoPalette ShellPalette(int64_t shell_id) override;
  ixo_framework::WindowId EngineWindowOfShell(int64_t shell_id) override;

 private:
  // Not owned; both outlive this.
  IxoCoordinatorContext& context_;
  IxoWindowsController& windows_;
};

}  // namespace ixo_client
