/*
 * Builds two stores on disk and counts what a store holds, so that migration tests can compare the
 * account before and after a run. MakeGuestAndTarget writes and closes the Guest's store first,
 * then the account's, through small builders that turn a refused operation into false or an empty
 * guid. Tests then reopen either store by directory with OpenStoreAt. Occurrences finds the listed
 * objects by name, title, url or host rather than by id, because an import may give a row a new
 * id. The object table and the calls in MakeGuestAndTarget therefore have to change together.
 */
#include "ixo_guest_migration_test_world.h"

#include "ixo_account_storage.h"
#include "ixo_text_conversion.h"

namespace ixo_guest_test {

using namespace ixo_client;

// The Guest's default Space is left out, since the account has its own and nothing new arrives for
// it. Hosts are in lower case because Occurrences compares them exactly.
const GuestObject kGuestObjects[] = {
    {"space", "Work"},
    {"space", "Play"},
    {"bookmark", "https://news.test/"},
    {"folder", "Reading"},
    {"bookmark", "https://paper.test/"},
    {"bookmark", "https://game.test/"},
    {"pin", "https://mail.test/"},
    {"pin", "https://music.test/"},
    {"rule", "docs.test"},
    {"rule", "shared.test"},
};
// Counted here because the header declares the array without a bound, so sizeof would not compile
// in the tests.
const size_t kGuestObjectCount = sizeof(kGuestObjects) / sizeof(kGuestObjects[0]);

std::wstring GuestDir(const std::wstring& base) {
  return AccountDirectoryPath(base, "default-account-id");
}

std::wstring TargetDir(const std::wstring& base) { return AccountDirectoryPath(base, kTarget); }

std::unique_ptr<LocalStore> OpenStoreAt(const std::wstring& account_dir) {
  auto store = std::make_unique<LocalStore>(LocalStoreDefaultHooks());
  // Open reports success as 0; any other result drops the half-opened store.
  if (store->Open(WideToUtf8(account_dir + L"\\localDB")) != 0) return nullptr;
  return store;
}

namespace {

bool AddRule(LocalStore& store, const std::string& id, const std::string& space,
             const std::string& host) {
  UrlRuleChange change;
  change.id = id;
  change.spaceId = space;
  change.target = UrlRuleTarget{host, std::nullopt, false};
  change.createdDate = 1000;
  return store.ApplyUrlRuleChanges({change}, {}) == UrlRuleChangeResult::Ok;
}

std::string AddBookmark(LocalStore& store, const std::string& space, const std::string& title,
                        const std::string& url, const std::optional<std::string>& parent) {
  BookmarkAddRequest request;
  request.profileId = "Default";
  request.spaceId = space;
  request.parentGuid = parent;
  request.title = title;
  request.url = url;
  return store.AddBookmark(request);
}

std::string AddPin(LocalStore& store, const std::string& title, const std::string& url,
                   const std::string& lineage) {
  NewPinnedRow pin;
  pin.profileId = "Default";
  pin.title = title;
  pin.url = url;
  pin.pinLineageId = lineage;
  return store.CreatePinnedRow(pin);
}

}  // namespace

bool MakeGuestAndTarget(const std::wstring& base) {
  {
    if (EnsureAccountDirectory(base, "default-account-id").empty()) return false;
    // The enclosing block destroys this store before the account's is opened, so tests that reopen
    // the Guest directory do not meet a second live instance.
    std::unique_ptr<LocalStore> guest = OpenStoreAt(GuestDir(base));
    if (!guest) return false;
    bool ok = guest->EnsureDefaultSpace("Default");
    ok = ok && guest->AddSpace("work", "Default", "Work", "#22AA44", "ixo:briefcase", 100);
    ok = ok && guest->AddSpace("play", "Default", "Play", "#AA2244", "ixo:gamepad", 200);
    ok = ok && !AddBookmark(*guest, kDefaultSpaceId, "News", "https://news.test/", std::nullopt)
                    .empty();
    const std::string folder =
        guest->AddFolder("Default", "work", std::nullopt, std::nullopt, "Reading", "", 0);
    ok = ok && !folder.empty();
    ok = ok && !AddBookmark(*guest, "work", "Paper", "https://paper.test/", folder).empty();
    ok = ok && !AddBookmark(*guest, "play", "Game", "https://game.test/", std::nullopt).empty();
    ok = ok && !AddPin(*guest, "Mail", "https://mail.test/", "lineage-mail").empty();
    ok = ok && !AddPin(*guest, "Music", "https://music.test/", "lineage-music").empty();
    // The mixed case is deliberate: the object is looked up as "docs.test", so it is counted only
    // if the host is lowered on its way to the account.
    ok = ok && AddRule(*guest, "rule-docs", "work", "Docs.Test");
    ok = ok && AddRule(*guest, "rule-shared", kDefaultSpaceId, "shared.test");
    if (!ok) return false;
  }
  if (EnsureAccountDirectory(base, kTarget).empty()) return false;
  std::unique_ptr<LocalStore> target = OpenStoreAt(TargetDir(base));
  if (!target) return false;
  bool ok = target->EnsureDefaultSpace("Default");
  // The account has its own Space under the Guest's id, its own copy of the
  // Guest's mail pin and the Guest's default-Space rule.
  ok = ok && target->AddSpace("work", "Default", "Office", "#4444AA", "ixo:office", 50);
  // The same lineage id as the Guest's mail pin lets the mapping land on this row, so the account
  // ends with one mail pin instead of two.
  ok = ok && !AddPin(*target, "Mail", "https://mail.test/", "lineage-mail").empty();
  ok = ok && AddRule(*target, "own-shared", kDefaultSpaceId, "SHARED.test");
  return ok;
}

int Occurrences(LocalStore& store, const GuestObject& object) {
  const std::string what = object.what;
  int n = 0;
  if (what == "space") {
    for (const auto& [id, space] : store.spaces()) n += space.name == object.key;
  } else if (what == "rule") {
    for (const LocalStoreUrlRule& rule : store.UrlRules(/*includeDeleted=*/false)) {
      n += rule.host == object.key;
    }
  } else {
    // Any kind that is not a space, rule, pin or folder is counted as a bookmark, so a misspelled
    // kind is not reported.
    const int type = what == "pin" ? kItemPinnedTab : what == "folder" ? kItemFolder : kItemBookmark;
    for (const auto& [guid, row] : store.items()) {
      if (row.type != type) continue;
      n += (type == kItemFolder ? row.title : row.url) == object.key;
    }
  }
  return n;
}

}  // namespace ixo_guest_test
