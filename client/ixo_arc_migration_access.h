// The Arc migration as the coordinator reaches it: its message, its timers
// (11 to 17) and its journal writer.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>

namespace ixo_client {

class IxoArcMigrationAccess {
 public:
  virtual ~IxoArcMigrationAccess() = default;
  // The account-and-closing check (its message and timer 15).
  virtual void WatchAccount() = 0;
  // Timers 11, 12, 14, 16 and 17.
  virtual void OnTimer(UINT id) = 0;
  virtual bool HasJournalWriter() const = 0;
  // False when a journal write is still pending after `timeout_ms`.
  virtual bool WaitJournalIdle(uint32_t timeout_ms) = 0;
  // A window the migration asked for arrived for that Space.
  virtual void NoteArcMigrationWindow(int64_t window, const std::string& space_id) = 0;
  // The profile the migration asked for exists ("" when its creation failed).
  virtual void ProfileCreated(const std::string& name, const std::string& profile_id) = 0;
  // A migration exists and is active.
  virtual bool IsRunning() const { return false; }
  // Closes the migration's window when it is open (the data account changes).
  virtual void CloseMigrationWindow() = 0;
  // The browser-data import the migration asked for has ended.
  virtual void NoteArcMigrationImportDone(bool /*success*/, bool /*any_accepted*/,
                                          bool /*cookies_skipped*/) {}
};

class IxoStandInArcMigration final : public IxoArcMigrationAccess {
 public:
  // No migration runs: the coordinator binds its own in this one's place
  // (BindArcMigration), so these answer only before and after it.
  void WatchAccount() override {}
  void OnTimer(UINT) override {}
  bool HasJournalWriter() const override { return false; }
  bool WaitJournalIdle(uint32_t) override { return true; }
  void NoteArcMigrationWindow(int64_t, const std::string&) override {}
  void ProfileCreated(const std::string&, const std::string&) override {}
  void CloseMigrationWindow() override {}
};

}  // namespace ixo_client
