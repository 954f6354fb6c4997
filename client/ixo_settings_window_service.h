// The settings window behind the coordinator's IxoSettingsWindowAccess.
// User-interface thread.
#pragma once

#include <memory>
#include <string>

#include "ixo_app_windows_access.h"

namespace ixo_client {

class IxoSettingsWindow;

// The settings window as the coordinator reaches it: at most one window,
// made on the first Open over the bound host, hidden (not destroyed) when the
// user closes it.
class IxoSettingsWindowService final : public IxoSettingsWindowAccess {
 public:
  IxoSettingsWindowService();
  ~IxoSettingsWindowService() override;
  IxoSettingsWindowService(const IxoSettingsWindowService&) = delete;
  IxoSettingsWindowService& operator=(const IxoSettingsWindowService&) = delete;

  void BindHost(IxoSettingsWindowHost* host) override;
  void Open(HWND owner) override;
  void ShowSection(const std::string& section) override;
  void ShowSpace(const std::string& space_id) override;

  // Null when no window object exists or its window was destroyed.
  IxoSettingsWindow* window() const;
  HWND Handle() const override;

 private:
  IxoSettingsWindowHost* host_ = nullptr;  // Not owned; outlives its binding.
  std::unique_ptr<IxoSettingsWindow> window_;
};

}  // namespace ixo_client
