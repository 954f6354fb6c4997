// The guest data migration as the coordinator runs it at sign-in: the guest's
// Spaces, saved rows and URL rules move into the signed-in account's
// database. Runs synchronously on the UI thread.
#pragma once

#include <map>
#include <string>

namespace ixo_client {

struct GuestMigrationResult {
  // 0 nothing to move, 1 moved, anything else failed.
  int status = 0;
  // Guest row id -> the id the row received in the account's database.
  std::map<std::string, std::string> id_mapping;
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
};

// The migration is not in this build: there is never anything to move.
class IxoStandInGuestMigration final : public IxoGuestMigrationAccess {
 public:
  GuestMigrationResult Run(const std::wstring&, const std::string&,
                           const std::string&) override {
    return {};
  }
  bool CleanUpGuestDirectory(const std::wstring&, const std::string&, std::string*) override {
    return true;
  }
};

}  // namespace ixo_client
