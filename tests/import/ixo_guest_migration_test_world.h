// A Guest account and a signed-in account under one user-data directory,
// filled through the local store's own operations, for the guest migration
// tests: the Guest has three Spaces (one whose id the account already uses),
// bookmarks in a folder and in its default Space, pinned tabs (one equal to a
// pin the account has) and URL rules (one the account already has).
#pragma once

#include <memory>
#include <string>

#include "ixo_local_store.h"

namespace ixo_guest_test {

inline constexpr char kTarget[] = "gwen";

std::wstring GuestDir(const std::wstring& base);
std::wstring TargetDir(const std::wstring& base);
// Opened on the account's (or Guest's) "localDB"; null when it fails.
std::unique_ptr<ixo_client::LocalStore> OpenStoreAt(const std::wstring& account_dir);

// Writes both stores; false when a store operation refused.
bool MakeGuestAndTarget(const std::wstring& base);

// Each object of the Guest as the account must end up holding it once.
struct GuestObject {
  const char* what;  // "space", "bookmark", "folder", "pin", "rule"
  const char* key;   // Space name, row url (folder title), rule host
};
extern const GuestObject kGuestObjects[];
extern const size_t kGuestObjectCount;
// How many rows of the store are that object.
int Occurrences(ixo_client::LocalStore& store, const GuestObject& object);

}  // namespace ixo_guest_test
