// IxoDataAccountController: whose data the stores hold. It owns the local
// store and the account-scoped defaults, knows which account they belong to,
// and switches them (with the tab archive, the Spaces and the windows to
// restore) when the sign-in or the access mode names another account. A
// store that cannot be opened stays closed and the switch still completes.
// UI thread only; a plain member of the coordinator, which is its host.
#pragma once

#include <cstdint>
#include <string>

#include "ixo_account_storage.h"
#include "ixo_local_store.h"

namespace ixo_framework {
class IxoFramework;
}

namespace ixo_client {

class IxoNeighbourServices;
class IxoPreferences;
class IxoSessionRestore;

// What a switch reads and tells; answered over the coordinator's public side
// (ixo_coordinator_account.cc).
class IxoDataAccountHost {
 public:
  // Null before the engine is ready.
  virtual ixo_framework::IxoFramework* framework() const = 0;
  virtual IxoNeighbourServices& services() = 0;
  virtual IxoPreferences& preferences() = 0;
  virtual const std::wstring& user_data_dir() const = 0;
  // Null before the ready sequence.
  virtual IxoSessionRestore* session_restore() = 0;
  // Who is signed in, and 0 behind the onboarding gate, 1 guest, 2 account.
  virtual std::string AccountSubject() = 0;
  virtual int32_t access_mode() const = 0;

  // Before a switch: pending saves written, the migration window closed.
  virtual void FlushDeferredSaves() = 0;
  virtual void CloseMigrationWindow() = 0;
  // Another account's data is about to open: the windows' undo and redo
  // histories, which name the old account's rows, Spaces and tabs, go.
  virtual void ForgetUndoHistories() = 0;
  // After a switch.
  virtual void UpdateStartupProfile() = 0;
  virtual void PublishSpacesAndRules() = 0;
  virtual void PublishRules() = 0;
  virtual void NotifyAllShells() = 0;
  virtual void NotifyListeners(uint32_t event) = 0;

 protected:
  ~IxoDataAccountHost() = default;
};

class IxoDataAccountController {
 public:
  explicit IxoDataAccountController(IxoDataAccountHost& host);
  IxoDataAccountController(const IxoDataAccountController&) = delete;
  IxoDataAccountController& operator=(const IxoDataAccountController&) = delete;

  // The data account's database; closed while no account's data is open.
  LocalStore& local_store() { return local_store_; }
  const LocalStore& local_store() const { return local_store_; }
  IxoAccountStorage& account_defaults() { return account_defaults_; }
  // The account whose data the stores hold now; empty before the first switch.
  const std::string& account_id() const { return account_id_; }

  // The account the sign-in state and access mode name now.
  std::string AccountIdNow() const;
  // Every account-scoped store follows the account; `notify` tells the
  // shells and listeners. Nothing when that account's store is open already.
  void Switch(const std::string& account_id, bool notify);
  // Switches to AccountIdNow().
  void Refresh();
  // The engine's profile names into the local store's profile rows.
  void RefreshProfileNames();
  // Whether the account's directory holds sync state.
  bool HasSyncState() const;

 private:
  IxoDataAccountHost& host_;  // Not owned; owns this.
  LocalStore local_store_;
  IxoAccountStorage account_defaults_;
  std::string account_id_;
};

}  // namespace ixo_client
