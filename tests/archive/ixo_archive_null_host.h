// An archive host with no windows, Spaces or shells; fakes override what
// they answer.
#pragma once

#include "ixo_tab_archive_access.h"

namespace ixo_client {

// Keeps no state: lookups answer null, zero, empty or false, and the setters do nothing, so a
// setting written here is not read back. KioskIdleMinutes stays 0 after SetKioskIdleMinutes(5, 0).
class IxoNullArchiveHost : public IxoTabArchiveHost {
 public:
  using WindowId = ixo_framework::WindowId;
  using TabId = ixo_framework::TabId;

  ixo_framework::IxoFramework* ArchiveFramework() override { return nullptr; }
  const ixo_framework::WindowSnapshot* FindEngineWindow(WindowId) override { return nullptr; }
  std::vector<IxoArchiveSpace> ArchiveSpaces() override { return {}; }
  WindowId EngineWindowForSpace(const std::string&) override { return 0; }
  // The one answer that is not blank: any tab counts as "normal", even one in an unknown window.
  std::string TabKind(WindowId, TabId) override { return "normal"; }
  std::vector<IxoArchiveKiosk> KioskWindows() override { return {}; }
  std::string CurrentSpaceId() override { return std::string(); }
  bool TabHeldByAgent(TabId) override { return false; }
  int32_t KioskIdleMinutes() override { return 0; }
  int64_t KioskEnabledAt() override { return 0; }
  void SetKioskIdleMinutes(int32_t, int64_t) override {}
  int64_t ForegroundShellId() override { return 0; }
  void SwitchWindowToSpace(int64_t, const std::string&) override {}
  std::optional<int64_t> ShellIdForEngineWindow(WindowId) override { return std::nullopt; }
  std::vector<IxoArchiveShell> LiveShells() override { return {}; }
  // Returns false without touching the two output strings, so a caller finds in them whatever it
  // put there.
  bool SpaceAndProfileOfWindow(int64_t, std::string*, std::string*) override { return false; }
  IxoPalette ShellPalette(int64_t) override { return IxoPalette{}; }
  WindowId EngineWindowOfShell(int64_t) override { return 0; }

 protected:
  // Protected, so only a derived fake can be created as a variable, and nobody can delete one
  // through a pointer to this class.
  ~IxoNullArchiveHost() = default;
};

}  // namespace ixo_client
