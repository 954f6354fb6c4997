/*
 * Moves the Guest account's store into a signed-in account and then removes the Guest directory,
 * with a journal on disk as the record of how far it got. RunGuestMigration plans, writes the
 * journal, applies, verifies, carries themes over, writes a receipt and marks the journal
 * imported. CleanUpGuestMigration runs only after that, renaming the Guest directory, recording
 * that and deleting it, with the journal removed last. A run that stopped partway is picked up
 * from the journal's phase, so each phase must reach disk in this order. The IxoGuestMigration
 * methods wrap these functions and turn exceptions into results.
 */
#include "ixo_guest_migration_win.h"

#include <exception>
#include <memory>
#include <set>
#include <utility>

#include "ixo_account_storage.h"
#include "ixo_feedback_files.h"
#include "ixo_logging.h"
#include "ixo_text_conversion.h"
#include "ixo_windows.h"

namespace ixo_client {
namespace {

// One hook shared by the whole process, built on first use. It starts empty, which makes Step do
// nothing.
std::function<void(const char*)>& StepHook() {
  static std::function<void(const char*)> hook;
  return hook;
}

// Each call sits right after the state it names was reached. A hook that throws therefore leaves
// the disk as a stop at that point would, and the IxoGuestMigration wrappers catch a
// std::exception.
void Step(const char* name) {
  if (StepHook()) StepHook()(name);
}

std::wstring GuestDirectory(const std::wstring& base) {
  return AccountDirectoryPath(base, kGuestMigrationSourceUserId);
}

std::wstring GuestStoreDirectory(const std::wstring& base) {
  return GuestDirectory(base) + L"\\localDB";
}

// Looks for the database file itself, so a Guest directory without a store counts as having
// nothing to import.
bool GuestStoreExists(const std::wstring& base) {
  const std::wstring path =
      GuestStoreDirectory(base) + L"\\" + Utf8ToWide(kLocalStoreDatabaseName);
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DirectoryExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // The first test is needed because INVALID_FILE_ATTRIBUTES has every bit set: 0xFFFFFFFF & 0x10
  // gives 0x10, and a missing path would pass as a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Null when Open reports anything but 0. Otherwise the caller owns the store, and it lives as long
// as the pointer.
std::unique_ptr<LocalStore> OpenStore(const std::wstring& directory) {
  auto store = std::make_unique<LocalStore>(LocalStoreDefaultHooks());
  if (store->Open(WideToUtf8(directory)) != 0) return nullptr;
  return store;
}

// Logs as well as returns, so callers need not log the message again. The mappings stay empty, as
// they are filled only for an import that is in the target.
GuestMigrationResult Fail(GuestMigrationStatus status, const std::string& message) {
  LOG(ERROR) << "[IxoClient] guest migration: " << message;
  GuestMigrationResult result;
  result.status = static_cast<int>(status);
  result.error = message;
  return result;
}

// Serves fresh and earlier imports alike: id_mapping is derived from the mappings, so a result
// rebuilt from a journal equals the one the first run would have given.
GuestMigrationResult Imported(const GuestMigrationMappings& mappings) {
  GuestMigrationResult result;
  result.status = static_cast<int>(GuestMigrationStatus::kImported);
  result.mappings = mappings;
  result.id_mapping = GuestItemGuidRemap(mappings);
  return result;
}

SpaceThemePrefs GuestThemePrefs(const std::wstring& base) {
  IxoAccountStorage storage;
  storage.Load(GuestDirectory(base));
  return ReadSpaceThemePrefs(storage);
}

// A prepared journal whose inserts are all in the target: an earlier run
// applied and stopped before recording it. Planned again and verified.
bool ConfirmPriorGuestImport(const std::wstring& base, LocalStore& target,
                             const GuestMigrationJournal& journal, SpaceThemePrefs* themes,
                             std::string* message) {
  std::unique_ptr<LocalStore> guest;
  // The target can only be checked against the Guest's own rows, so without the store the answer
  // is false and the caller blocks.
  if (GuestStoreExists(base)) guest = OpenStore(GuestStoreDirectory(base));
  if (!guest) {
    *message = "the Guest store is gone";
    return false;
  }
  *themes = GuestThemePrefs(base);
  GuestMigrationPlan plan;
  if (!BuildGuestMigrationPlan(*guest, kGuestMigrationSourceUserId, *themes, journal.snapshotID,
                               UnixTimeMs(), &plan, message)) {
    return false;
  }
  // Checks against the journal's mappings, not newly built ones, because those hold the target ids
  // the earlier run used.
  return VerifyGuestMigration(target, plan, journal.mappings, message);
}

// A "targetImported" journal whose clean-up never ran leaves the Guest usable
// again; what the Guest made or edited since is in no import and must keep its
// directory. False with a message when the Guest store holds a record the
// journal does not map or one changed since the import's receipt, or when
// either cannot be read to tell.
bool GuestStoreCoveredByJournal(const std::wstring& base, const GuestMigrationJournal& journal,
                                std::string* message) {
  // No Guest store means no record that the clean-up could lose.
  if (!GuestStoreExists(base)) return true;
  std::unique_ptr<LocalStore> guest = OpenStore(GuestStoreDirectory(base));
  if (!guest) {
    *message = "the Guest store could not be opened to check it against the journal";
    return false;
  }
  GuestMigrationPlan plan;
  if (!BuildGuestMigrationPlan(*guest, kGuestMigrationSourceUserId, GuestThemePrefs(base),
                               journal.snapshotID, UnixTimeMs(), &plan, message)) {
    return false;
  }
  const GuestMigrationMappings& m = journal.mappings;
  std::set<std::string> pins, rules;
  for (const GuestPinnedTarget& pin : m.pinnedTargets) pins.insert(pin.sourceGUID);
  for (const GuestUrlRuleTarget& rule : m.urlRuleTargets) rules.insert(rule.sourceID);
  // Skipped rules count as covered too: the import looked at them and chose not to insert them, so
  // finding one in the Guest store is no change.
  for (const GuestSkippedUrlRule& rule : m.skippedURLRules) rules.insert(rule.sourceID);
  std::string missing;
  // Keeps only the first record found, so the message names one object however many differ.
  auto note = [&](const std::string& what) {
    if (missing.empty()) missing = what;
  };
  for (const LocalStoreSpace& space : plan.spaces) {
    if (!m.spaceIDs.count(space.spaceId)) note("Space " + space.spaceId);
  }
  for (const LocalStoreItem& row : plan.bookmarks) {
    if (!m.bookmarkGUIDs.count(row.guid)) note("bookmark " + row.guid.str());
  }
  for (const LocalStoreItem& row : plan.pinnedTabs) {
    if (!pins.count(row.guid)) note("pinned tab " + row.guid.str());
  }
  for (const LocalStoreUrlRule& rule : plan.urlRules) {
    if (!rules.count(rule.id)) note("URL rule " + rule.id);
  }
  if (!missing.empty()) {
    *message = "the Guest store changed after its import was recorded (" + missing + ")";
    return false;
  }
  // An edit keeps its record's id: only its time tells it from what was moved.
  const std::optional<int64_t> imported = ReadGuestMigrationReceiptTime(
      AccountDirectoryPath(base, journal.targetUserID), journal.operationID);
  if (!imported) {
    *message = "the import's receipt could not be read to check the Guest store against it";
    return false;
  }
  // A time equal to the receipt's counts as edited. With a receipt at 5000, a row changed at 5000
  // blocks and one changed at 4999 does not; a tie keeps the Guest directory rather than risking
  // an edit.
  auto edited = [&](int64_t when) { return when >= *imported; };
  auto edited_at = [&](const std::optional<int64_t>& when) { return when && edited(*when); };
  // `missing` is still empty here, since a record without a mapping has already returned, so
  // note() can be reused for edits.
  for (const LocalStoreSpace& space : plan.spaces) {
    if (edited(space.updatedDate)) note("Space " + space.spaceId);
  }
  // The plan drops the rows' edit times; the store still has them.
  std::set<std::string> planned;
  for (const LocalStoreItem& row : plan.bookmarks) planned.insert(row.guid);
  for (const LocalStoreItem& row : plan.pinnedTabs) planned.insert(row.guid);
  for (const auto& [guid, row] : guest->items()) {
    // Rows the plan leaves out were not part of the import, so their times say nothing about it.
    if (!planned.count(guid)) continue;
    if (edited(row.updatedDate) || edited_at(row.contentUpdatedDate) ||
        edited_at(row.locationUpdatedDate)) {
      note((row.type == kItemPinnedTab ? "pinned tab " : "bookmark ") + guid.str());
    }
  }
  for (const LocalStoreUrlRule& rule : guest->UrlRules(/*includeDeleted=*/false)) {
    if (!rules.count(rule.id)) continue;
    if (edited(rule.createdDate) || edited_at(rule.contentUpdatedDate) ||
        edited_at(rule.targetUpdatedDate)) {
      note("URL rule " + rule.id);
    }
  }
  if (missing.empty()) return true;
  *message = "the Guest store was edited after its import was recorded (" + missing + ")";
  return false;
}

}  // namespace

void SetGuestMigrationStepHookForTesting(std::function<void(const char*)> hook) {
  StepHook() = std::move(hook);
}

std::wstring GuestMigrationStagingDirectory(const std::wstring& base,
                                            const std::string& operation_id) {
  // The operation id ties the directory to one import. For operation "ab12" the name ends in
  // ".guest-migration-ab12.pending-delete", so a later run can find its own leftover from the
  // journal alone.
  return base + L"\\Ixo\\users\\." +
         Utf8ToWide(SanitizePathComponent(kGuestMigrationSourceUserId)) + L".guest-migration-" +
         Utf8ToWide(operation_id) + L".pending-delete";
}

SpaceThemePrefs ReadSpaceThemePrefs(const IxoAccountStorage& storage) {
  SpaceThemePrefs prefs;
  prefs.spaceThemeIds = storage.GetStringMap("spaceThemeIds");
  for (const auto& [id, value] : storage.GetIntMap("winSpaceSaturations")) {
    prefs.winSpaceSaturations[id] = value;
  }
  if (const base::DictValue* opacities = storage.Find("spaceOverlayOpacities")) {
    for (const auto& [space, value] : *opacities) {
      const base::DictValue* inner = value.GetIfDict();
      // Entries of the wrong type are passed over one by one, so a damaged value costs only itself
      // and not the other Spaces' opacities.
      if (!inner) continue;
      for (const auto& [name, number] : *inner) {
        if (std::optional<double> d = number.GetIfDouble()) {
          prefs.spaceOverlayOpacities[space][name] = *d;
        }
      }
    }
  }
  return prefs;
}

SpaceThemePrefs MergeSpaceThemePrefs(const SpaceThemePrefs& target, const SpaceThemePrefs& guest,
                                     const GuestMigrationMappings& mappings) {
  // The target's own settings win, because emplace does nothing when the key exists. If Guest
  // Space G1 maps to T1, and T1 has theme "a" while G1 has "b", T1 keeps "a". Overlay opacities
  // are taken or left as a whole Space, not name by name.
  SpaceThemePrefs merged = target;
  for (const auto& [guest_id, target_id] : mappings.spaceIDs) {
    if (auto it = guest.spaceThemeIds.find(guest_id); it != guest.spaceThemeIds.end()) {
      merged.spaceThemeIds.emplace(target_id, it->second);
    }
    if (auto it = guest.spaceOverlayOpacities.find(guest_id);
        it != guest.spaceOverlayOpacities.end()) {
      merged.spaceOverlayOpacities.emplace(target_id, it->second);
    }
    if (auto it = guest.winSpaceSaturations.find(guest_id); it != guest.winSpaceSaturations.end()) {
      merged.winSpaceSaturations.emplace(target_id, it->second);
    }
  }
  return merged;
}

// Merges the Guest's themes into the account's stored defaults, then returns only the entries of
// Spaces the import mapped, which is what the receipt records. Repeating it is harmless to entries
// already there, since the merge does not replace them.
SpaceThemePrefs CarryOverSpaceThemes(const std::wstring& account_dir, const SpaceThemePrefs& guest,
                                     const GuestMigrationMappings& mappings) {
  IxoAccountStorage storage;
  storage.Load(account_dir);
  const SpaceThemePrefs merged =
      MergeSpaceThemePrefs(ReadSpaceThemePrefs(storage), guest, mappings);
  storage.SetStringMap("spaceThemeIds", merged.spaceThemeIds);
  std::map<std::string, int> saturations(merged.winSpaceSaturations.begin(),
                                         merged.winSpaceSaturations.end());
  storage.SetIntMap("winSpaceSaturations", saturations);
  base::DictValue opacities;
  for (const auto& [space, names] : merged.spaceOverlayOpacities) {
    base::DictValue inner;
    for (const auto& [name, value] : names) inner.Set(name, value);
    opacities.Set(space, std::move(inner));
  }
  storage.Set("spaceOverlayOpacities", std::move(opacities));
  std::set<std::string> migrated;
  for (const auto& [guest_id, target_id] : mappings.spaceIDs) migrated.insert(target_id);
  return FilterSpaceThemePrefs(merged, migrated);
}

// Decides from the journal whether to start, continue or refuse. Once past the target check,
// kNotMoved means the import did not land and may be tried again from the start, while kBlocked
// means a journal is in the way or the target's state needs settling first. An empty default
// result means there was nothing to do.
GuestMigrationResult RunGuestMigration(const std::wstring& base, const std::string& target_id,
                                       const std::string& folder_title,
                                       bool resuming_for_other_account) {
  const bool resuming = resuming_for_other_account;
  if (target_id.empty() || target_id == kGuestMigrationSourceUserId) {
    return Fail(GuestMigrationStatus::kBlocked, "the target cannot be Guest");
  }
  GuestMigrationJournal journal;
  const GuestJournalRead read = ReadGuestMigrationJournal(base, &journal);
  if (read == GuestJournalRead::kUnreadable) {
    return Fail(GuestMigrationStatus::kBlocked, "the journal is unreadable");
  }
  const bool have_journal = read == GuestJournalRead::kRead;
  // The journal's mappings point into one account's store, so a run for another account must
  // neither use nor replace them.
  if (have_journal && journal.targetUserID != target_id) {
    return Fail(GuestMigrationStatus::kBlocked, "a pending migration targets another account");
  }
  // Without a journal a resume has nothing to continue, and a sign-in without a Guest store has
  // nothing to move. Neither is a failure, so nothing is logged.
  if (!have_journal && (resuming || !GuestStoreExists(base))) return {};

  const std::wstring account_dir = EnsureAccountDirectory(base, target_id);
  std::unique_ptr<LocalStore> target;
  if (!account_dir.empty()) target = OpenStore(account_dir + L"\\localDB");
  if (!target) {
    // With a journal, this store may already hold the import, so failing to open it blocks.
    // Without one, nothing has begun.
    return Fail(have_journal ? GuestMigrationStatus::kBlocked : GuestMigrationStatus::kNotMoved,
                "the target store could not be opened");
  }

  if (have_journal) {
    std::string message;
    // Only this phase needs the check. In kPrepared the target itself is inspected below, and in
    // kSourceDirectoryStaged the Guest directory was already moved aside.
    if (journal.phase == GuestMigrationPhase::kTargetImported &&
        !GuestStoreCoveredByJournal(base, journal, &message)) {
      return Fail(GuestMigrationStatus::kBlocked, message);
    }
    // Past kPrepared the import is finished and only the clean-up is left, so the stored mappings
    // are returned and no store is written.
    if (journal.phase != GuestMigrationPhase::kPrepared) return Imported(journal.mappings);
    switch (InspectPriorGuestImport(*target, journal.mappings, &message)) {
      // The earlier run stopped before its apply landed. Its journal is dropped and, for the
      // account being opened, the code below plans afresh from the Guest store as it is now. For
      // another account it ends here, so start-up begins no new import into an account that is not
      // opening.
      case PriorGuestImportState::kNone:
        DeleteGuestMigrationJournal(base);
        if (resuming) {
          GuestMigrationResult result;
          result.status = static_cast<int>(GuestMigrationStatus::kNotMoved);
          return result;
        }
        if (!GuestStoreExists(base)) return {};
        break;
      case PriorGuestImportState::kComplete: {
        SpaceThemePrefs guest_themes;
        if (!ConfirmPriorGuestImport(base, *target, journal, &guest_themes, &message)) {
          return Fail(GuestMigrationStatus::kBlocked, message);
        }
        // Finishes what the earlier run did not get to. The phase changes only afterwards, because
        // a later run that reads kTargetImported returns before reaching this.
        const SpaceThemePrefs themes =
            CarryOverSpaceThemes(account_dir, guest_themes, journal.mappings);
        (void)WriteGuestMigrationReceipt(account_dir, journal, themes.spaceThemeIds);
        journal.phase = GuestMigrationPhase::kTargetImported;
        if (!WriteGuestMigrationJournal(base, journal)) {
          return Fail(GuestMigrationStatus::kBlocked, "the journal write failed");
        }
        Step("imported");
        return Imported(journal.mappings);
      }
      case PriorGuestImportState::kPartial:
        return Fail(GuestMigrationStatus::kBlocked, message);
    }
  }

  std::unique_ptr<LocalStore> guest = OpenStore(GuestStoreDirectory(base));
  if (!guest) return Fail(GuestMigrationStatus::kNotMoved, "the Guest store could not be opened");
  const SpaceThemePrefs guest_themes = GuestThemePrefs(base);
  GuestMigrationJournal fresh;
  fresh.operationID = NewLowerCaseUuid();
  fresh.sourceUserID = kGuestMigrationSourceUserId;
  fresh.targetUserID = target_id;
  fresh.snapshotID = NewLowerCaseUuid();
  GuestMigrationPlan plan;
  std::string message;
  if (!BuildGuestMigrationPlan(*guest, kGuestMigrationSourceUserId, guest_themes, fresh.snapshotID,
                               UnixTimeMs(), &plan, &message)) {
    return Fail(GuestMigrationStatus::kNotMoved, message);
  }
  if (!BuildGuestMigrationMappings(plan, *target, fresh, &fresh.mappings, &message)) {
    return Fail(GuestMigrationStatus::kNotMoved, message);
  }
  // The plan and mappings hold all that the steps below need from the Guest store.
  guest.reset();
  Step("planned");
  // Must be on disk before the target changes. If the process stops during or after the apply, the
  // next run finds these mappings and can tell whether the rows landed; without them it would plan
  // under new ids and could import a second time.
  if (!WriteGuestMigrationJournal(base, fresh)) {
    return Fail(GuestMigrationStatus::kNotMoved, "the journal write failed");
  }
  Step("prepared");
  if (!ApplyGuestMigration(*target, plan, fresh.mappings, folder_title, &message)) {
    // The target is asked rather than the error trusted. If none of the import is there, the
    // journal goes and a later sign-in can start over; otherwise it stays for the next run to
    // inspect. The null argument keeps the apply's own message.
    if (InspectPriorGuestImport(*target, fresh.mappings, nullptr) == PriorGuestImportState::kNone) {
      DeleteGuestMigrationJournal(base);
      return Fail(GuestMigrationStatus::kNotMoved, message);
    }
    return Fail(GuestMigrationStatus::kBlocked, message);
  }
  Step("applied");
  // On a mismatch the journal stays in kPrepared, so the next run inspects the target again and
  // the Guest directory is not cleaned up.
  if (!VerifyGuestMigration(*target, plan, fresh.mappings, &message)) {
    return Fail(GuestMigrationStatus::kBlocked, message);
  }
  const SpaceThemePrefs themes = CarryOverSpaceThemes(account_dir, guest_themes, fresh.mappings);
  // Not fatal, as the rows are already verified in the target. The receipt's time is still what
  // GuestStoreCoveredByJournal compares edits with if a later run finds this journal before the
  // clean-up.
  if (!WriteGuestMigrationReceipt(account_dir, fresh, themes.spaceThemeIds)) {
    LOG(ERROR) << "[IxoClient] guest migration: the receipt write failed";
  }
  Step("receipt");
  fresh.phase = GuestMigrationPhase::kTargetImported;
  // If this fails, the journal on disk still says kPrepared, and the next run goes through the
  // kComplete branch instead.
  if (!WriteGuestMigrationJournal(base, fresh)) {
    return Fail(GuestMigrationStatus::kBlocked, "the journal write failed");
  }
  Step("imported");
  const GuestMigrationMappings& m = fresh.mappings;
  LOG(INFO) << "[IxoClient] guest migration: imported " << m.insertedSpaceIDs.size()
            << " spaces, " << m.bookmarkGUIDs.size() << " bookmarks, " << m.pinnedTargets.size()
            << " pins, " << m.urlRuleTargets.size() << " rules (" << m.skippedURLRules.size()
            << " already present)";
  return Imported(m);
}

// May start a new import as well as finish an old one. The Guest directory stays until
// CleanUpGuestMigration is called separately.
GuestMigrationResult MigrateGuestDataOnSignIn(const std::wstring& base,
                                              const std::string& target_id,
                                              const std::string& folder_title) {
  return RunGuestMigration(base, target_id, folder_title, /*resuming_for_other_account=*/false);
}

void ResumeGuestMigrationAtStartup(const std::wstring& base, const std::string& opening_id,
                                   const std::string& folder_title) {
  GuestMigrationJournal journal;
  if (ReadGuestMigrationJournal(base, &journal) != GuestJournalRead::kRead) return;
  LOG(INFO) << "[IxoClient] guest migration: resuming a " << GuestMigrationPhaseText(journal.phase)
            << " journal";
  // The target is the journal's account, not the one opening. With a journal for A while B opens,
  // the last argument is true: A's landed import is completed, but one that had not landed is
  // dropped.
  const GuestMigrationResult result = RunGuestMigration(
      base, journal.targetUserID, folder_title, opening_id != journal.targetUserID);
  if (result.status != static_cast<int>(GuestMigrationStatus::kImported)) return;
  std::string message;
  if (!CleanUpGuestMigration(base, journal.targetUserID, &message)) {
    LOG(ERROR) << "[IxoClient] guest migration cleanup: " << message;
  }
}

// Can be repeated after a stop at any step. If the rename was done but not recorded, the Guest
// directory is absent, so the move is skipped and the phase written now. If it was recorded but
// the delete did not finish, only the delete is left. A journal still in kPrepared is refused,
// since the Guest store may be the only copy.
bool CleanUpGuestMigration(const std::wstring& base, const std::string& target_id,
                           std::string* message) {
  GuestMigrationJournal journal;
  if (ReadGuestMigrationJournal(base, &journal) != GuestJournalRead::kRead ||
      journal.targetUserID != target_id || journal.phase == GuestMigrationPhase::kPrepared) {
    *message = "no finished import to clean up after";
    return false;
  }
  const std::wstring guest = GuestDirectory(base);
  const std::wstring staged = GuestMigrationStagingDirectory(base, journal.operationID);
  if (journal.phase == GuestMigrationPhase::kSourceDirectoryStaged && DirectoryExists(guest)) {
    // A new Guest directory was made after staging: it is not this import's.
    DeleteDirectoryTree(staged);
    DeleteGuestMigrationJournal(base);
    return true;
  }
  if (DirectoryExists(guest)) {
    // The move below does not replace an existing directory, so a leftover under the same name
    // would make it fail.
    if (DirectoryExists(staged)) DeleteDirectoryTree(staged);
    // With no flags this is a plain rename, without copying to another volume, so a failure leaves
    // the Guest directory in place under its own name.
    if (!MoveFileExW(guest.c_str(), staged.c_str(), 0)) {
      *message = "the Guest directory could not be staged (" + std::to_string(GetLastError()) + ")";
      return false;
    }
    Step("staged");
  }
  if (journal.phase != GuestMigrationPhase::kSourceDirectoryStaged) {
    // Recorded before deleting, so that a Guest directory seen by a later clean-up is known to be
    // a new one and is kept.
    journal.phase = GuestMigrationPhase::kSourceDirectoryStaged;
    if (!WriteGuestMigrationJournal(base, journal)) {
      *message = "the journal write failed";
      return false;
    }
    Step("stagedJournal");
  }
  DeleteDirectoryTree(staged);
  // Looks at the disk for the outcome. When something remains, the journal is left in its staged
  // phase, and the next start tries the delete again.
  if (DirectoryExists(staged)) {
    *message = "the staged Guest directory could not be deleted";
    return false;
  }
  Step("deleted");
  // Comes last because the journal is the only pointer to the staged directory; removed earlier, a
  // stop would leave that directory behind for good.
  DeleteGuestMigrationJournal(base);
  LOG(INFO) << "[IxoClient] guest migration: Guest directory removed";
  return true;
}

GuestMigrationResult IxoGuestMigration::Run(const std::wstring& user_data_dir,
                                            const std::string& account_id,
                                            const std::string& folder_title) {
  try {
    return MigrateGuestDataOnSignIn(user_data_dir, account_id, folder_title);
  } catch (const std::exception& e) {
    // An exception may come before or after the apply, so the answer is kBlocked, not kNotMoved.
    // Whatever journal is on disk tells the next run where to continue.
    return Fail(GuestMigrationStatus::kBlocked, std::string("the run stopped: ") + e.what());
  }
}

bool IxoGuestMigration::CleanUpGuestDirectory(const std::wstring& user_data_dir,
                                              const std::string& account_id, std::string* error) {
  try {
    return CleanUpGuestMigration(user_data_dir, account_id, error);
  } catch (const std::exception& e) {
    *error = std::string("the clean-up stopped: ") + e.what();
    return false;
  }
}

// Has no result to hand back: a failure is only logged, and start-up goes on.
void IxoGuestMigration::ResumeAtStartup(const std::wstring& user_data_dir,
                                        const std::string& account_id,
                                        const std::string& folder_title) {
  try {
    ResumeGuestMigrationAtStartup(user_data_dir, account_id, folder_title);
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoClient] guest migration: the resume stopped: " << e.what();
  }
}

}  // namespace ixo_client
