// The steps of a guest data migration that touch no file of their own: the
// plan (a normalised snapshot of the Guest store), the mapping of every Guest
// identity onto the signed-in account's store, the apply that lands it in one
// transaction and the verification that reads it back. UI thread, inside the
// run; each step answers false with one plain message naming what failed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_guest_migration_journal.h"
#include "ixo_local_store.h"

namespace ixo_client {

// The three per-Space theme maps of an account's defaults.
struct SpaceThemePrefs {
  std::map<std::string, std::string> spaceThemeIds;
  std::map<std::string, std::map<std::string, double>> spaceOverlayOpacities;
  std::map<std::string, int32_t> winSpaceSaturations;
  bool operator==(const SpaceThemePrefs&) const = default;
};

struct GuestMigrationPlan {
  std::string snapshotID;
  std::string sourceUserID;
  int64_t plannedAtMs = 0;
  PinnedScope sourcePinnedTabScope = PinnedScope::kProfile;
  std::vector<LocalStoreProfile> profiles;
  std::vector<LocalStoreSpace> spaces;
  std::vector<LocalStoreItem> bookmarks;
  std::vector<LocalStoreItem> pinnedTabs;
  std::vector<LocalStoreUrlRule> urlRules;
  std::map<std::string, std::string> spaceThemeIds;
  std::map<std::string, std::map<std::string, double>> spaceOverlayOpacities;
  std::map<std::string, int32_t> winSpaceSaturations;
};

// The pseudo Space of rules that route to the kiosk window.
inline constexpr char kGuestKioskRuleSpaceId[] = "__ixo_kiosk__";
inline constexpr char kGuestDefaultProfileId[] = "Default";

[[nodiscard]] bool BuildGuestMigrationPlan(const LocalStore& guest, const std::string& source_user,
                                           const SpaceThemePrefs& themes,
                                           const std::string& snapshot_id, int64_t now_ms,
                                           GuestMigrationPlan* out, std::string* error);
SpaceThemePrefs FilterSpaceThemePrefs(const SpaceThemePrefs& prefs,
                                      const std::set<std::string>& space_ids);
bool GuestPinnedTabOrder(const LocalStoreItem& a, const LocalStoreItem& b);
// Guest item guid -> target guid, bookmarks first, for re-binding open tabs.
std::map<std::string, std::string> GuestItemGuidRemap(const GuestMigrationMappings& mappings);
std::set<std::string> GuestInsertedItemGuids(const GuestMigrationMappings& mappings);

[[nodiscard]] bool BuildGuestMigrationMappings(const GuestMigrationPlan& plan, LocalStore& target,
                                               const GuestMigrationJournal& journal,
                                               GuestMigrationMappings* out, std::string* error);

std::vector<GuestPinnedTarget> MapGuestPinnedTabs(
    const std::vector<LocalStoreItem>& guest_pins, PinnedScope source_scope,
    const std::vector<const LocalStoreItem*>& target_pins, PinnedScope target_scope,
    const std::map<std::string, std::string>& profile_ids,
    const std::map<std::string, std::string>& space_ids,
    const std::set<std::string>& target_profiles,
    const std::map<std::string, std::string>& target_space_profile_ids,
    const std::string& operation_id, std::set<std::string>* taken_ids);

enum class PriorGuestImportState : int { kNone = 0, kComplete = 1, kPartial = 2 };

// `error` (may be null) is written only for kPartial.
PriorGuestImportState InspectPriorGuestImport(LocalStore& target,
                                              const GuestMigrationMappings& mappings,
                                              std::string* error);
std::map<std::string, int32_t> TargetBookmarkIndexes(const GuestMigrationPlan& plan,
                                                     const GuestMigrationMappings& mappings);
// Creates the root folder in memory when the Space has none; "" when the
// Space has no owner in the mappings.
std::string TargetBookmarkRootForSpace(const GuestMigrationMappings& mappings, LocalStore& target,
                                       const std::string& space_id);
std::string UrlRuleIdentityKey(const std::string& space_id, const std::string& host,
                               const std::optional<std::string>& path_prefix);

// True when the import is in the target, now or from an earlier run; every
// failure leaves the target as it was.
[[nodiscard]] bool ApplyGuestMigration(LocalStore& target, const GuestMigrationPlan& plan,
                                       const GuestMigrationMappings& mappings,
                                       const std::string& folder_title, std::string* error);
// Reads only; false names the first object that does not match.
[[nodiscard]] bool VerifyGuestMigration(LocalStore& target, const GuestMigrationPlan& plan,
                                        const GuestMigrationMappings& mappings,
                                        std::string* error);

}  // namespace ixo_client
