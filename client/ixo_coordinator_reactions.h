// IxoCoordinatorReactions: keeps the shell windows, the engine, the sync and
// the coordinator's listeners in step with the preferences and the Spaces.
// It is the preferences' and the Space manager's observer and the Space
// manager's host; everything runs synchronously, inside the setter or Space
// operation that caused it. Owned by the coordinator, which answers
// IxoCoordinatorReactionsHost; UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ixo_preferences.h"
#include "ixo_space_manager_service.h"

namespace ixo_client {

class IxoSessionRestore;
class IxoSyncKeyServiceAccess;
class IxoWindowsController;
struct IxoCoordinatorContext;

// What the reactions ask of the rest of the client; answered over the
// coordinator's public side (ixo_coordinator.cc).
class IxoCoordinatorReactionsHost {
 public:
  // The sync key service hears of synced changes first; null while none runs.
  virtual IxoSyncKeyServiceAccess* SyncKeys() = 0;
  virtual void NotifyListeners(uint32_t event) = 0;
  // Asks for the agents' auto-view once the current callback is over.
  virtual void PostAutoView() = 0;
  virtual void UpdateStartupProfile() = 0;
  virtual void PublishSpacesAndRules() = 0;
  // Null before the ready sequence.
  virtual IxoSessionRestore* session_restore() = 0;
  // Every window's undo and redo lose the entries of the deleted Space.
  virtual void ForgetSpaceUndo(const std::string& space_id) = 0;

 protected:
  ~IxoCoordinatorReactionsHost() = default;
};

class IxoCoordinatorReactions final : public IxoPreferencesObserver,
                                      public SpacesObserver,
                                      public SpaceManagerHost {
 public:
  IxoCoordinatorReactions(IxoCoordinatorContext& context, IxoCoordinatorReactionsHost& host,
                          IxoWindowsController& windows)
      : context_(context), host_(host), windows_(windows) {}
  IxoCoordinatorReactions(const IxoCoordinatorReactions&) = delete;
  IxoCoordinatorReactions& operator=(const IxoCoordinatorReactions&) = delete;

  // --- IxoPreferencesObserver
  void OnPreferencesChanged(IxoPreferencesChange change) override;
  // --- SpacesObserver
  void OnSpacesChanged(unsigned event) override;
  // --- SpaceManagerHost
  void ShowSpaceInWindow(int64_t shell_window_id, const std::string& space_id,
                         const WindowRequest* request) override;
  void SpaceDeleted(const std::string& space_id) override;
  void SpaceProfileChanged(const std::string& space_id, const std::string& profile_id) override;

  // Every loaded engine profile learns `restoreLastSession`.
  void PushRestoreFlagToProfiles();
  // The engine and every shell window's media card follow the media player
  // preferences.
  void ApplyMediaPlayerPreferences();
  // The engine's display language follows the user's locale.
  void ApplyDisplayLanguage();
  // Set only while the coordinator itself copies the registry's usage consent
  // into the preferences, so that value is not sent back to the engine.
  void set_consent_guard(bool on) { consent_guard_ = on; }
  bool consent_guard() const { return consent_guard_; }

 private:
  IxoCoordinatorContext& context_;
  IxoCoordinatorReactionsHost& host_;
  IxoWindowsController& windows_;
  bool consent_guard_ = false;
};

}  // namespace ixo_client
