// IxoImportController: browser data coming into Ixo. It owns the browser-data
// import and its window, the Arc migration, and the guest data hand-over at
// sign-in. It finds and switches windows through the windows controller, asks
// the window hosting controller for Space browsers, binds tabs to rows through
// the saved rows controller, and reaches the rest of the client through
// IxoImportControllerHost. UI thread only; a plain member of the coordinator,
// which is its host and outlives it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ixo_coordinator_arc_migration.h"
#include "ixo_coordinator_import.h"
#include "ixo_framework.h"
#include "ixo_json_value.h"

namespace ixo_client {

class EngineWindowCache;
class IxoHostedShell;
class IxoSavedRowsController;
class IxoWindowHostingController;
class IxoWindowsController;
class IxoNeighbourServices;
class IxoPreferences;
class LocalStore;
class ShellTable;
struct PendingProfileCreation;
struct SpaceSummary;
struct WindowRequest;

// What the import, the migrations and the hand-over ask of the rest of the
// client; answered over the coordinator's public side
// (ixo_coordinator_account.cc).
class IxoImportControllerHost {
 public:
  // --- What the client holds. The framework is null before the engine is ready.
  virtual ixo_framework::IxoFramework* framework() const = 0;
  virtual IxoNeighbourServices& services() = 0;
  virtual LocalStore& local_store() = 0;
  virtual ShellTable& shell_table() = 0;
  virtual EngineWindowCache& window_cache() = 0;
  virtual IxoPreferences& preferences() = 0;
  virtual const std::wstring& user_data_dir() const = 0;
  virtual const std::string& data_account_id() const = 0;
  // 0 behind the onboarding gate, 1 guest, 2 account.
  virtual int32_t access_mode() const = 0;
  virtual int32_t lifecycle() const = 0;
  // The control window's timers come back through OnControlTimer's caller.
  virtual HWND control_window() const = 0;
  virtual bool ArmControlTimer(UINT id, UINT milliseconds) = 0;
  virtual void KillControlTimer(UINT id) = 0;

  // --- Windows and profiles.
  virtual int64_t ShellIdOf(const IxoHostedShell* shell) = 0;
  virtual void QueueProfileCreation(PendingProfileCreation&& request) = 0;

  // --- Saves, notices and telemetry.
  virtual void SaveStoreNow(int bit) = 0;
  virtual void FlushDeferredSaves() = 0;
  virtual void NotifyAllShells() = 0;
  virtual void NotifyListeners(uint32_t event) = 0;
  virtual void TrackDict(const std::string& module, const std::string& event,
                         base::DictValue properties) = 0;
  virtual void NoteFirstTimeAction(const std::string& action) = 0;

 protected:
  ~IxoImportControllerHost() = default;
};

class IxoImportController {
 public:
  IxoImportController(IxoImportControllerHost& host, IxoWindowsController& windows,
                     IxoWindowHostingController& window_hosting,
                     IxoSavedRowsController& saved_rows);
  IxoImportController(const IxoImportController&) = delete;
  IxoImportController& operator=(const IxoImportController&) = delete;
  ~IxoImportController();

  IxoImportControllerHost& host() const { return host_; }
  IxoWindowsController& windows() const { return windows_; }
  IxoWindowHostingController& window_hosting() const { return window_hosting_; }
  IxoSavedRowsController& saved_rows() const { return saved_rows_; }

  // The neighbour set answers the controller's own migration from here on.
  void BindMigration();
  // Unbinds and ends the own migration (its window and journal writer) before
  // the client's services stop.
  void ShutDownMigration();

  // The browser-data import and the host of its window.
  IxoCoordinatorImport& import() { return import_; }
  // The migration the neighbour set answers: the own one or the set's.
  IxoArcMigrationAccess& migration();
  // The own migration where the neighbour set took it in place of the
  // built-in one (a test's recording set keeps its own), or null.
  IxoCoordinatorArcMigration* attached_migration() const;
  // Null after ShutDownMigration.
  IxoCoordinatorArcMigration* own_migration() const { return own_migration_.get(); }

  // Quit: the import window goes; an import under way is dropped with the process.
  void CloseForQuit();
  // Sign-out and the onboarding gate: the import and migration windows go,
  // and what an import under way brings is dropped.
  void EndWithSession();

  // Guest data hand-over around the data-account switch at sign-in: Begin
  // moves the guest database into the account's (the store closed), End
  // rebinds open tabs to the moved rows' new ids and removes the guest
  // directory.
  void BeginGuestHandOver(const std::string& account_id);
  void EndGuestHandOver(const std::string& account_id);

 private:
  IxoImportControllerHost& host_;  // Not owned; owns this.
  // Not owned; the coordinator owns them and this.
  IxoWindowsController& windows_;
  IxoWindowHostingController& window_hosting_;
  IxoSavedRowsController& saved_rows_;
  IxoCoordinatorImport import_{*this};
  std::unique_ptr<IxoCoordinatorArcMigration> own_migration_;
  // Guest row id -> account row id, between a hand-over's begin and end.
  std::map<std::string, std::string> guest_id_mapping_;
  bool guest_cleanup_pending_ = false;
};

}  // namespace ixo_client
