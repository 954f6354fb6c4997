// The guest data migration as the coordinator runs it: at sign-in from Guest
// the Guest account's data moves into the signed-in account's database, a
// journal lets an interrupted run finish (or be dropped) at the next start,
// and clean-up stages and removes the Guest directory. UI thread, synchronous;
// nothing is shown, failures reach the log and the result only.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "ixo_account_storage.h"
#include "ixo_guest_migration_access.h"
#include "ixo_guest_migration_journal.h"
#include "ixo_guest_migration_steps.h"

namespace ixo_client {

enum class GuestMigrationStatus : int {
  kNothingToMigrate = 0,
  kImported = 1,
  kNotMoved = 2,
  kBlocked = 3,
};

// base + "\Ixo\users\.default-account-id.guest-migration-<op>.pending-delete".
std::wstring GuestMigrationStagingDirectory(const std::wstring& base,
                                            const std::string& operation_id);

GuestMigrationResult RunGuestMigration(const std::wstring& base, const std::string& target_id,
                                       const std::string& folder_title,
                                       bool resuming_for_other_account);
GuestMigrationResult MigrateGuestDataOnSignIn(const std::wstring& base,
                                              const std::string& target_id,
                                              const std::string& folder_title);
void ResumeGuestMigrationAtStartup(const std::wstring& base, const std::string& opening_id,
                                   const std::string& folder_title);
[[nodiscard]] bool CleanUpGuestMigration(const std::wstring& base, const std::string& target_id,
                                         std::string* message);

SpaceThemePrefs ReadSpaceThemePrefs(const IxoAccountStorage& storage);
// The target's own entries win; among Guest Spaces mapped onto one target
// Space the first in key order wins.
SpaceThemePrefs MergeSpaceThemePrefs(const SpaceThemePrefs& target, const SpaceThemePrefs& guest,
                                     const GuestMigrationMappings& mappings);
// Stores the merge in the target account's defaults; answers the migrated
// Spaces' part of it.
SpaceThemePrefs CarryOverSpaceThemes(const std::wstring& account_dir,
                                     const SpaceThemePrefs& guest,
                                     const GuestMigrationMappings& mappings);

// Called with the name of each journaled step as it completes, so tests can
// end the run there as a crash would. Null restores the plain run.
void SetGuestMigrationStepHookForTesting(std::function<void(const char* step)> hook);

class IxoGuestMigration final : public IxoGuestMigrationAccess {
 public:
  GuestMigrationResult Run(const std::wstring& user_data_dir, const std::string& account_id,
                           const std::string& folder_title) override;
  bool CleanUpGuestDirectory(const std::wstring& user_data_dir, const std::string& account_id,
                             std::string* error) override;
  void ResumeAtStartup(const std::wstring& user_data_dir, const std::string& account_id,
                       const std::string& folder_title) override;
};

}  // namespace ixo_client
