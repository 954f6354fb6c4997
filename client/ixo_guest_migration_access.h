// The guest data migration as the coordinator runs it at sign-in: the guest's
// Spaces, saved rows and URL rules move into the signed-in account's
// database. Runs synchronously on the UI thread.
#pragma once

#include <map>
#include <string>

#include "ixo_guest_migration_journal.h"

namespace ixo_client {

struct GuestMigrationResult {
  // 0 nothing to move, 1 moved, anything else failed (2 nothing kept,
  // 3 blocked until the cause is gone).
  int status = 0;
  // Guest row id -> the id the row received in the account's database.
  std::map<std::string, std::string> id_mapping;
  // With status 1: the mappings of the import now in the account.
  GuestMigrationMappings mappings;
  std::string error;
};

class IxoGuestMigrationAccess {
 public:
  virtual ~IxoGuestMigrationAccess() = default;
  // Refuses the guest account as target. `folder_title` names the folder
  // that receives the guest's bookmarks.
  virtual GuestMigrationResult Run(const std::wstring& user_data_dir,
                                   const std::string& account_id,
                                   const std::string& folder_title) = 0;
  // Removes the emptied guest directory; false with `error` when it cannot
  // finish now.
  virtual bool CleanUpGuestDirectory(const std::wstring& user_data_dir,
                                     const std::string& account_id, std::string* error) = 0;
  // Before the account's stores open at start-up: finishes or drops a
  // migration that an exit or a crash interrupted.
  virtual void ResumeAtStartup(const std::wstring& user_data_dir, const std::string& account_id,
                               const std::string& folder_title) = 0;
};

}  // namespace ixo_client
