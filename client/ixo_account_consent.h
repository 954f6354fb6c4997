// IxoAccountConsent: the user's consents. It keeps the credential audit the
// agents' credential grants write (the consent store, read with the other
// stores and written when the coordinator saves its dirty stores) and is the
// credential service's host; and it follows the usage-statistics consent the
// registry stores, at launch and whenever its watcher fires. Owned by the
// account controller; UI thread only. An unreadable consent store leaves the
// audit empty (standing grants dropped until granted again).
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_credential_access.h"
#include "ixo_store.h"

namespace ixo_client {

class IxoCoordinatorReactions;
class IxoUsageStatsWatcherAccess;
class IxoWindowsController;
struct IxoCoordinatorContext;

// What the consents ask of the rest of the client; answered over the
// coordinator's public side (ixo_coordinator_onboarding.cc, as part of the
// account controller's host).
class IxoAccountConsentHost {
 public:
  // Where the consent watcher posts its change; null before it exists.
  virtual HWND control_window() const = 0;
  virtual void MarkStoreDirty(int bit) = 0;
  virtual void NotifyListeners(uint32_t event) = 0;
  // Their consent guard is set while a value copied from the registry goes
  // into the preferences, so the engine is not told it again.
  virtual IxoCoordinatorReactions& reactions() = 0;

 protected:
  ~IxoAccountConsentHost() = default;
};

class IxoAccountConsent final : public CredentialServiceHost {
 public:
  IxoAccountConsent(IxoCoordinatorContext& context, IxoAccountConsentHost& host,
                    IxoWindowsController& windows)
      : context_(context), host_(host), windows_(windows) {}
  IxoAccountConsent(const IxoAccountConsent&) = delete;
  IxoAccountConsent& operator=(const IxoAccountConsent&) = delete;

  // --- The consent store, in the user-data directory.
  void SetStoreDirectory(const std::wstring& dir) { store_.SetPath(dir); }
  void LoadStore();
  // False when the file could not be written (logged).
  bool SaveStore();

  // --- CredentialServiceHost
  HWND AnyShellWindowHandle() const override;
  void NotifyCredentialAccess() override;
  std::vector<std::string>* CredentialAuditLines() override { return &audit_; }
  void SaveCredentialAuditSoon() override;

  // --- The usage-statistics consent.
  // The preference takes the registry's value; the engine is not told again.
  void FollowUsageStatsConsent(bool value);
  // Reads the registry's consent and follows it; at launch also starts the
  // watcher and tells telemetry (and, when unset, the engine) the choice.
  void FollowStoredUsageConsent(bool at_launch);
  // The consent watcher fired (WM_APP+0x12); nothing once it is let go.
  void OnUsageStatsConsentChanged();
  // The session ends: a change posted before the watcher stops is not followed.
  void LetGoOfUsageWatcher() { usage_watcher_ = nullptr; }

 private:
  // Not owned; the coordinator outlives this.
  IxoCoordinatorContext& context_;
  IxoAccountConsentHost& host_;
  IxoWindowsController& windows_;
  IxoConsentStore store_;
  IxoCredentialAudit audit_;
  // Owned by the services; null until the stores are read at launch.
  IxoUsageStatsWatcherAccess* usage_watcher_ = nullptr;
};

}  // namespace ixo_client
