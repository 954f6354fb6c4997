/*
 * Works out what a guest import will do before any row is inserted. BuildGuestMigrationPlan checks
 * the guest store and copies its rows into sorted lists without their sync state;
 * BuildGuestMigrationMappings then compares that plan with the target store and picks a target ID
 * for each profile, Space, bookmark, pin and rule. The plan has to come first, because the mapping
 * step dereferences fields the plan fills in and builds new IDs from positions in its sorted
 * lists. GuestItemGuidRemap and GuestInsertedItemGuids derive lookups from the finished mappings.
 */
#include "ixo_guest_migration_steps.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "ixo_rule_text.h"
#include "ixo_string_util.h"

namespace ixo_client {
namespace {

// Returns a reference, so the empty string is static and outlives the call. The comparators below
// keep these references in tuples, which would dangle if a local were returned.
const std::string& OrEmpty(const std::optional<std::string>& value) {
  static const std::string kEmpty;
  return value ? *value : kEmpty;
}

// Returns a copy, so the result stays valid whatever happens to the map or the fallback.
template <typename Map>
std::string MappedOr(const Map& map, const std::string& key, const std::string& fallback) {
  auto it = map.find(key);
  return it == map.end() ? fallback : it->second;
}

// The scope's shape of a pinned row, as both stores tell their lists apart.
bool InPinnedScope(const LocalStoreItem& row, PinnedScope scope) {
  switch (scope) {
    case PinnedScope::kSpace:
      // A pin with a profile but no Space belongs to this scope only when dormant.
      // MapGuestPinnedTabs produces that same shape when a profile has no Space to put the pin in.
      return row.spaceId || (row.profileId && row.isPinnedTabDormant);
    case PinnedScope::kProfile:
      return !row.spaceId && row.profileId;
    default:
      return !row.spaceId && !row.profileId;
  }
}

// ---- Pinned-tab mapping.

std::string PinOwnerKey(const std::optional<std::string>& profile,
                        const std::optional<std::string>& space) {
  // The NUL between the parts keeps ("ab", "c") apart from ("a", "bc"). A missing part and an
  // empty one give the same key.
  std::string key = OrEmpty(profile);
  key.push_back('\0');
  key += OrEmpty(space);
  return key;
}

// Where a pin is placed: neither field set for the app scope, the profile alone for the profile
// scope or a dormant pin, and both for a pin in a Space.
struct PinOwner {
  std::optional<std::string> profile;
  std::optional<std::string> space;
};

using PinContent = std::tuple<std::string, std::string, std::string, std::string>;
using PinFingerprint = std::tuple<PinContent, bool, PinContent>;

// A row without a lineage stands in with its own GUID, the same fallback the plan applies to guest
// pins, so both sides are compared on equal terms.
PinContent ContentOf(const LocalStoreItem& row) {
  return {row.pinLineageId ? *row.pinLineageId : row.guid.str(), row.title, row.url, row.favicon};
}

// Two pins are the same when their content and their split partner's content agree. The partner is
// compared by content because its GUID may differ between the stores. The flag separates a pin
// with no partner from one with a partner, and a partner GUID that is not in by_guid counts as no
// partner. by_guid must index the store the row comes from.
PinFingerprint FingerprintOf(const LocalStoreItem& row,
                             const std::map<std::string, const LocalStoreItem*>& by_guid) {
  PinFingerprint print{ContentOf(row), false, PinContent()};
  if (row.splitPartnerGuid) {
    auto it = by_guid.find(*row.splitPartnerGuid);
    if (it != by_guid.end()) {
      std::get<1>(print) = true;
      std::get<2>(print) = ContentOf(*it->second);
    }
  }
  return print;
}

}  // namespace

// ---- Plan.

SpaceThemePrefs FilterSpaceThemePrefs(const SpaceThemePrefs& prefs,
                                      const std::set<std::string>& space_ids) {
  // The three maps are filtered separately, since a Space may have an entry in one and not in the
  // others.
  SpaceThemePrefs out;
  for (const auto& [id, value] : prefs.spaceThemeIds) {
    if (space_ids.count(id)) out.spaceThemeIds[id] = value;
  }
  for (const auto& [id, value] : prefs.spaceOverlayOpacities) {
    if (space_ids.count(id)) out.spaceOverlayOpacities[id] = value;
  }
  for (const auto& [id, value] : prefs.winSpaceSaturations) {
    if (space_ids.count(id)) out.winSpaceSaturations[id] = value;
  }
  return out;
}

// The GUID as last key settles ties between pins with the same owner and index, so the order, and
// with it the numbering of generated IDs, is repeatable.
bool GuestPinnedTabOrder(const LocalStoreItem& a, const LocalStoreItem& b) {
  return std::forward_as_tuple(OrEmpty(a.profileId), OrEmpty(a.spaceId), a.idx, a.guid) <
         std::forward_as_tuple(OrEmpty(b.profileId), OrEmpty(b.spaceId), b.idx, b.guid);
}

std::map<std::string, std::string> GuestItemGuidRemap(const GuestMigrationMappings& mappings) {
  std::map<std::string, std::string> out = mappings.bookmarkGUIDs;
  for (const GuestPinnedTarget& pin : mappings.pinnedTargets) {
    // emplace keeps the entry that is already there. A pin spread over several owners appears
    // several times in pinnedTargets, so its GUID maps to the first of those targets, and a
    // bookmark entry wins over a pin.
    out.emplace(pin.sourceGUID, pin.targetGUID);
  }
  return out;
}

std::set<std::string> GuestInsertedItemGuids(const GuestMigrationMappings& mappings) {
  std::set<std::string> out;
  for (const auto& [guest, target] : mappings.bookmarkGUIDs) out.insert(target);
  if (mappings.defaultImportFolderGUID) out.insert(*mappings.defaultImportFolderGUID);
  for (const GuestPinnedTarget& pin : mappings.pinnedTargets) {
    // Pins matched to an existing target row are left out, as they were there before the import.
    // Bookmarks need no such test, because their mapping never reuses a GUID found in the target.
    if (pin.shouldInsert) out.insert(pin.targetGUID);
  }
  return out;
}

bool BuildGuestMigrationPlan(const LocalStore& guest, const std::string& source_user,
                             const SpaceThemePrefs& themes, const std::string& snapshot_id,
                             int64_t now_ms, GuestMigrationPlan* out, std::string* error) {
  // The first passes only collect IDs, so a dangling Space reference is found before anything is
  // copied. On failure only error is written; out is replaced at the very end.
  const std::vector<LocalStoreSpace> spaces = guest.Spaces();
  std::set<std::string> profiles_in_use;
  std::set<std::string> roots;
  std::set<std::string> referenced;
  std::set<std::string> guest_spaces;
  for (const auto& [id, profile] : guest.profiles()) {
    profiles_in_use.insert(profile.profileId);
    if (profile.bookmarkRootGuid) roots.insert(*profile.bookmarkRootGuid);
  }
  for (const LocalStoreSpace& space : spaces) {
    referenced.insert(space.spaceId);
    guest_spaces.insert(space.spaceId);
    if (space.bookmarkRootGuid) roots.insert(*space.bookmarkRootGuid);
  }
  for (const auto& [guid, row] : guest.items()) {
    // Rows of other types are not imported, so their Spaces and profiles must not count as used.
    if (row.type != kItemPinnedTab && row.type != kItemBookmark && row.type != kItemFolder) {
      continue;
    }
    if (row.profileId) profiles_in_use.insert(*row.profileId);
    if (row.spaceId) {
      referenced.insert(*row.spaceId);
    } else if (row.type != kItemPinnedTab) {
      // A bookmark or folder without a Space is filed under the default Space when copied below,
      // so that Space counts as referenced here. A pin without one may simply belong to a profile
      // or the whole app.
      referenced.insert(kDefaultSpaceId);
    }
  }
  const std::vector<LocalStoreUrlRule> rules = guest.UrlRules(/*includeDeleted=*/false);
  for (const LocalStoreUrlRule& rule : rules) {
    // The kiosk ID is exempt from the Space check; BuildGuestMigrationMappings carries it over
    // unchanged.
    if (rule.spaceId != kGuestKioskRuleSpaceId) referenced.insert(rule.spaceId);
  }
  std::string missing;
  for (const std::string& id : referenced) {
    // The default Space may lack a record, because the mapping step adds it when needed. Another
    // unknown ID stops the whole plan: a bookmark in "s9" with no such Space gives an error ending
    // in "s9". The set lists each missing ID once.
    if (guest_spaces.count(id) || id == kDefaultSpaceId) continue;
    if (!missing.empty()) missing += ", ";
    missing += id;
  }
  if (!missing.empty()) {
    *error = "Guest data references missing Spaces: " + missing;
    return false;
  }

  GuestMigrationPlan plan;
  plan.snapshotID = snapshot_id;
  plan.sourceUserID = source_user;
  plan.plannedAtMs = now_ms;
  plan.sourcePinnedTabScope = guest.pinnedTabScope();
  for (const std::string& id : profiles_in_use) {
    LocalStoreProfile record;
    record.profileId = id;
    auto it = guest.profiles().find(id);
    if (it != guest.profiles().end()) {
      record.guid = it->second.guid;
      record.displayName = it->second.displayName;
    } else {
      // A profile known only from a row has no record to copy, so its ID doubles as its GUID.
      record.guid = id;
    }
    plan.profiles.push_back(std::move(record));
  }
  std::sort(plan.profiles.begin(), plan.profiles.end(),
            [](const LocalStoreProfile& a, const LocalStoreProfile& b) {
              return std::tie(a.profileId, a.guid) < std::tie(b.profileId, b.guid);
            });
  for (LocalStoreSpace space : spaces) {
    // Root folders are left out of the plan's bookmarks, so a kept root GUID would point to a row
    // that is not imported.
    space.bookmarkRootGuid.reset();
    plan.spaces.push_back(std::move(space));
  }
  for (const auto& [guid, row] : guest.items()) {
    if (row.type == kItemBookmark || row.type == kItemFolder) {
      if (roots.count(guid)) continue;
      LocalStoreItem copy = row;
      // Children of a dropped root become top-level rows without a parent. With root R, folder F
      // in R and bookmark B in F, R is left out, F loses its parent and B still points to F.
      if (copy.parentGuid && roots.count(*copy.parentGuid)) copy.parentGuid.reset();
      // Both fields must be set from here on, since the sort below dereferences them without a
      // check.
      if (!copy.profileId) copy.profileId = kGuestDefaultProfileId;
      if (!copy.spaceId) copy.spaceId = kDefaultSpaceId;
      copy.syncId.reset();
      copy.contentUpdatedDate.reset();
      copy.locationUpdatedDate.reset();
      plan.bookmarks.push_back(std::move(copy));
    } else if (row.type == kItemPinnedTab && InPinnedScope(row, plan.sourcePinnedTabScope)) {
      // Pins that do not fit the guest's current scope are not copied. The lineage is filled in
      // because BuildGuestMigrationMappings dereferences it for each planned pin.
      LocalStoreItem copy = row;
      if (!copy.pinLineageId) copy.pinLineageId = copy.guid;
      plan.pinnedTabs.push_back(std::move(copy));
    }
  }
  // The position in this order becomes part of a generated bookmark ID, so the GUID is the final
  // key to make it repeatable. Rows without a parent come first within their Space and profile.
  std::sort(plan.bookmarks.begin(), plan.bookmarks.end(),
            [](const LocalStoreItem& a, const LocalStoreItem& b) {
              return std::forward_as_tuple(*a.spaceId, *a.profileId, OrEmpty(a.parentGuid), a.idx,
                                           a.guid) <
                     std::forward_as_tuple(*b.spaceId, *b.profileId, OrEmpty(b.parentGuid), b.idx,
                                           b.guid);
            });
  std::sort(plan.pinnedTabs.begin(), plan.pinnedTabs.end(), GuestPinnedTabOrder);
  for (LocalStoreUrlRule rule : rules) {
    // Host and prefix are brought to one form here, so that the identity keys compared with the
    // target's rules do not differ by letter case in the host alone.
    rule.host = ToLowerAscii(rule.host);
    rule.pathPrefix = NormalizeRulePathPrefix(rule.pathPrefix);
    rule.contentUpdatedDate.reset();
    rule.targetUpdatedDate.reset();
    rule.deletedDate.reset();
    rule.mergePartnerSyncId.reset();
    rule.pendingLocalEdit = false;
    plan.urlRules.push_back(std::move(rule));
  }
  std::sort(plan.urlRules.begin(), plan.urlRules.end(),
            [](const LocalStoreUrlRule& a, const LocalStoreUrlRule& b) {
              return std::tie(a.spaceId, a.sortOrder, a.createdDate, a.id) <
                     std::tie(b.spaceId, b.sortOrder, b.createdDate, b.id);
            });
  // Preferences for Spaces that neither exist in the guest store nor are used by its rows or rules
  // are dropped.
  SpaceThemePrefs kept = FilterSpaceThemePrefs(themes, referenced);
  plan.spaceThemeIds = std::move(kept.spaceThemeIds);
  plan.spaceOverlayOpacities = std::move(kept.spaceOverlayOpacities);
  plan.winSpaceSaturations = std::move(kept.winSpaceSaturations);
  *out = std::move(plan);
  return true;
}

// ---- Pinned-tab mapping.

std::vector<GuestPinnedTarget> MapGuestPinnedTabs(
    const std::vector<LocalStoreItem>& guest_pins, PinnedScope source_scope,
    const std::vector<const LocalStoreItem*>& target_pins, PinnedScope target_scope,
    const std::map<std::string, std::string>& profile_ids,
    const std::map<std::string, std::string>& space_ids,
    const std::set<std::string>& target_profiles,
    const std::map<std::string, std::string>& target_space_profile_ids,
    const std::string& operation_id, std::set<std::string>* taken_ids) {
  // These maps hold pointers into the two pin lists, which stay unchanged during the call. Target
  // pins of every scope are indexed, so a split partner is found even when it lies outside the
  // current scope.
  std::map<std::string, const LocalStoreItem*> guest_by_guid;
  for (const LocalStoreItem& pin : guest_pins) guest_by_guid[pin.guid] = &pin;
  std::map<std::string, const LocalStoreItem*> target_by_guid;
  for (const LocalStoreItem* pin : target_pins) target_by_guid[pin->guid] = pin;

  // Only pins in the target's current scope can be matched, and only against guest pins given the
  // same owner.
  std::map<std::string, std::vector<const LocalStoreItem*>> target_by_owner;
  for (const LocalStoreItem* pin : target_pins) {
    if (!InPinnedScope(*pin, target_scope)) continue;
    target_by_owner[PinOwnerKey(pin->profileId, pin->spaceId)].push_back(pin);
  }

  struct OwnerPins {
    PinOwner owner;
    std::vector<const LocalStoreItem*> pins;
  };
  std::map<std::string, OwnerPins> guest_by_owner;
  const bool known_scope = target_scope == PinnedScope::kSpace ||
                           target_scope == PinnedScope::kProfile ||
                           target_scope == PinnedScope::kApp;
  for (const LocalStoreItem& pin : guest_pins) {
    const std::string profile = pin.profileId ? *pin.profileId : kGuestDefaultProfileId;
    const std::string tp = MappedOr(profile_ids, profile, profile);
    std::optional<std::string> ts;
    std::string p;
    // A target Space counts only if both its mapping and its owning profile are known. Otherwise
    // ts stays empty and the pin is placed by its profile.
    if (pin.spaceId) {
      auto space = space_ids.find(*pin.spaceId);
      if (space != space_ids.end()) {
        auto owner = target_space_profile_ids.find(space->second);
        if (owner != target_space_profile_ids.end()) {
          ts = space->second;
          p = owner->second;
        }
      }
    }
    // An app-wide pin has no owner, so under a narrower scope it is copied to each profile or
    // Space: two such pins and three target profiles give six entries. A dormant pin is not
    // spread.
    const bool spreads = source_scope == PinnedScope::kApp && !pin.isPinnedTabDormant;
    std::vector<PinOwner> owners;
    // An unrecognized target scope leaves the owner list empty, so the pins get no target at all.
    if (!known_scope) {
    } else if (target_scope == PinnedScope::kApp) {
      owners.push_back({});
    } else if (target_scope == PinnedScope::kProfile) {
      if (spreads) {
        for (const std::string& id : target_profiles) owners.push_back({id, std::nullopt});
      } else if (ts) {
        // The owner is the profile of the target Space, which can differ from the pin's own when
        // the Space already existed in the target.
        owners.push_back({p, std::nullopt});
      } else {
        owners.push_back({tp, std::nullopt});
      }
    } else if (spreads) {
      for (const auto& [space, owner] : target_space_profile_ids) owners.push_back({owner, space});
    } else if (ts) {
      owners.push_back({p, ts});
    } else {
      // A profile-wide pin goes into each Space of its profile. If the profile has none, the pin
      // is kept with the profile alone and marked dormant below.
      for (const auto& [space, owner] : target_space_profile_ids) {
        if (owner == tp) owners.push_back({owner, space});
      }
      if (owners.empty()) owners.push_back({tp, std::nullopt});
    }
    for (PinOwner& owner : owners) {
      OwnerPins& entry = guest_by_owner[PinOwnerKey(owner.profile, owner.space)];
      entry.owner = owner;
      entry.pins.push_back(&pin);
    }
  }

  std::vector<GuestPinnedTarget> result;
  // Maps a guest GUID and owner key to an index in result. The GUID alone is not enough, since a
  // pin may have one result per owner.
  std::map<std::pair<std::string, std::string>, size_t> placement;
  int32_t new_pins = 0;
  for (auto& [key, entry] : guest_by_owner) {
    std::vector<const LocalStoreItem*> targets = target_by_owner[key];
    std::sort(targets.begin(), targets.end(), PinnedRowLess);
    // emplace keeps the first of several identical target pins in PinnedRowLess order. New pins
    // start one past the highest index, so existing pins at 0 and 4 put the first new one at 5 and
    // the gap is not filled.
    std::map<PinFingerprint, std::pair<std::string, int32_t>> prints;
    int32_t next_index = 0;
    for (const LocalStoreItem* pin : targets) {
      prints.emplace(FingerprintOf(*pin, target_by_guid), std::make_pair(pin->guid, pin->idx));
      next_index = std::max(next_index, pin->idx + 1);
    }
    std::sort(entry.pins.begin(), entry.pins.end(),
              [](const LocalStoreItem* a, const LocalStoreItem* b) {
                return GuestPinnedTabOrder(*a, *b);
              });
    for (const LocalStoreItem* pin : entry.pins) {
      GuestPinnedTarget target;
      target.sourceGUID = pin->guid;
      target.targetProfileID = entry.owner.profile;
      target.targetSpaceID = entry.owner.space;
      target.isDormant = target_scope == PinnedScope::kSpace && !entry.owner.space;
      const PinFingerprint print = FingerprintOf(*pin, guest_by_guid);
      auto found = prints.find(print);
      // A match reuses the row's GUID and index and inserts nothing. New pins are added to prints
      // too, so a second guest pin with the same fingerprint under this owner shares the first
      // one's GUID.
      if (found != prints.end()) {
        target.targetGUID = found->second.first;
        target.targetIndex = found->second.second;
        target.shouldInsert = false;
      } else {
        // The guest GUID is kept while it is free. When pin "g1" is the first new pin of operation
        // "x" and goes to two owners, the first entry keeps "g1" and the second becomes
        // "guest-import-x-pin-1", as new_pins is 1 by then.
        std::string candidate = pin->guid;
        if (taken_ids->count(candidate)) {
          candidate = GuestImportId(operation_id, "pin", new_pins, *taken_ids);
        }
        taken_ids->insert(candidate);
        prints.emplace(print, std::make_pair(candidate, next_index));
        target.targetGUID = candidate;
        target.targetIndex = next_index;
        target.shouldInsert = true;
        ++new_pins;
        ++next_index;
      }
      placement[{pin->guid, key}] = result.size();
      result.push_back(std::move(target));
    }
  }
  // Partners are linked in a second pass, because the partner's target GUID may not have been
  // chosen when its half was placed. The lookup uses the same owner, so two halves that landed
  // under different owners stay unlinked.
  for (GuestPinnedTarget& target : result) {
    const LocalStoreItem* pin = guest_by_guid[target.sourceGUID];
    if (!pin->splitPartnerGuid) continue;
    auto it = placement.find(
        {*pin->splitPartnerGuid, PinOwnerKey(target.targetProfileID, target.targetSpaceID)});
    if (it != placement.end()) target.targetSplitPartnerGUID = result[it->second].targetGUID;
  }
  return result;
}

// ---- Space mapping.

bool BuildGuestMigrationMappings(const GuestMigrationPlan& plan, LocalStore& target,
                                 const GuestMigrationJournal& journal,
                                 GuestMigrationMappings* out, std::string* error) {
  // The order of the steps matters: Space owners need the profile and Space maps, pins need those
  // owners and the GUIDs taken by bookmarks, and rules need the Space map. As in the plan, out is
  // replaced only on success.
  const std::string& op = journal.operationID;
  GuestMigrationMappings m;
  const std::vector<LocalStoreUrlRule> live_rules = target.UrlRules(/*includeDeleted=*/false);
  m.targetPinnedTabScope = target.pinnedTabScope();

  std::set<std::string> in_use;
  for (const LocalStoreProfile& profile : plan.profiles) in_use.insert(profile.profileId);
  for (const LocalStoreSpace& space : plan.spaces) in_use.insert(space.profileId);
  for (const LocalStoreItem& row : plan.bookmarks) in_use.insert(OrEmpty(row.profileId));
  for (const LocalStoreItem& pin : plan.pinnedTabs) {
    if (pin.profileId) in_use.insert(*pin.profileId);
  }
  // App-wide pins may name no profile. If nothing else names one either, the default profile is
  // used so that the pins have one to belong to.
  if (in_use.empty() && !plan.pinnedTabs.empty()) in_use.insert(kGuestDefaultProfileId);
  std::set<std::string> profiles_to_insert;
  for (const std::string& id : in_use) {
    // Profiles keep their ID in the target, so one that exists on both sides is shared and only
    // the absent ones are listed for insertion.
    m.profileIDs[id] = id;
    if (!target.FindProfile(id)) profiles_to_insert.insert(id);
  }

  std::set<std::string> taken_spaces;
  for (const auto& [id, space] : target.spaces()) taken_spaces.insert(id);
  std::vector<std::string> new_spaces;
  for (size_t i = 0; i < plan.spaces.size(); ++i) {
    const std::string& id = plan.spaces[i].spaceId;
    if (id == kDefaultSpaceId) {
      // The default Space is shared rather than duplicated. insert reports true only if the target
      // lacks it, and only then is it listed as new.
      m.spaceIDs[id] = id;
      if (taken_spaces.insert(id).second) new_spaces.push_back(id);
      continue;
    }
    // Another Space whose ID is taken is imported beside the existing one, not merged into it:
    // "s1" at position 2 of operation "x" becomes "guest-import-x-space-2". Adding the result to
    // taken_spaces keeps later Spaces from getting it.
    const std::string target_id =
        taken_spaces.count(id) ? GuestImportId(op, "space", static_cast<int32_t>(i), taken_spaces)
                               : id;
    m.spaceIDs[id] = target_id;
    taken_spaces.insert(target_id);
    new_spaces.push_back(target_id);
  }

  bool default_needed = plan.spaceThemeIds.count(kDefaultSpaceId) ||
                        plan.spaceOverlayOpacities.count(kDefaultSpaceId) ||
                        plan.winSpaceSaturations.count(kDefaultSpaceId);
  bool guest_has_default = false;
  for (const LocalStoreSpace& space : plan.spaces) {
    if (space.spaceId == kDefaultSpaceId) guest_has_default = true;
  }
  // Space-scoped pins need a Space to live in, so a target without any gets the default one.
  if (m.targetPinnedTabScope == PinnedScope::kSpace && !plan.pinnedTabs.empty() &&
      target.spaces().empty() && !guest_has_default) {
    default_needed = true;
  }
  for (const LocalStoreItem& row : plan.bookmarks) {
    if (row.spaceId == kDefaultSpaceId) default_needed = true;
  }
  for (const LocalStoreUrlRule& rule : plan.urlRules) {
    if (rule.spaceId == kDefaultSpaceId) default_needed = true;
  }
  if (default_needed) {
    if (!m.spaceIDs.count(kDefaultSpaceId)) {
      m.spaceIDs[kDefaultSpaceId] = kDefaultSpaceId;
      if (taken_spaces.insert(kDefaultSpaceId).second) new_spaces.push_back(kDefaultSpaceId);
    }
    // The default profile is added only along with a new default Space; one already in the target
    // has its own profile.
    if (!m.profileIDs.count(kGuestDefaultProfileId) && !target.FindSpace(kDefaultSpaceId)) {
      m.profileIDs[kGuestDefaultProfileId] = kGuestDefaultProfileId;
      if (!target.FindProfile(kGuestDefaultProfileId)) {
        profiles_to_insert.insert(kGuestDefaultProfileId);
      }
    }
  }
  m.insertedProfileIDs.assign(profiles_to_insert.begin(), profiles_to_insert.end());
  std::set<std::string> seen;
  for (const std::string& id : new_spaces) {
    if (seen.insert(id).second) m.insertedSpaceIDs.push_back(id);
  }

  // Existing Spaces are entered first and skipped in the loop below, so a guest Space merged into
  // one takes over the target's owner, not the guest's.
  for (const auto& [id, space] : target.spaces()) m.targetSpaceProfileIDs[id] = space.profileId;
  for (const auto& [guest_id, target_id] : m.spaceIDs) {
    if (m.targetSpaceProfileIDs.count(target_id)) continue;
    const LocalStoreSpace* source = nullptr;
    for (const LocalStoreSpace& space : plan.spaces) {
      if (space.spaceId == guest_id) source = &space;
    }
    // A Space without a guest record, such as a default Space added above, falls to the default
    // profile.
    const std::string owner = source ? source->profileId : kGuestDefaultProfileId;
    m.targetSpaceProfileIDs[target_id] = MappedOr(m.profileIDs, owner, owner);
  }

  // Bookmarks, the import folder and pins draw from this one set, because they share the target's
  // item GUIDs. Each chosen GUID is added at once, so no later step can pick it again.
  std::set<std::string> taken_items;
  for (const auto& [guid, row] : target.items()) taken_items.insert(guid);
  for (size_t k = 0; k < plan.bookmarks.size(); ++k) {
    const std::string& guid = plan.bookmarks[k].guid;
    const std::string target_guid =
        taken_items.count(guid)
            ? GuestImportId(op, "bookmark", static_cast<int32_t>(k), taken_items)
            : guid;
    m.bookmarkGUIDs[guid] = target_guid;
    taken_items.insert(target_guid);
  }
  bool default_bookmarks = false;
  for (const LocalStoreItem& row : plan.bookmarks) {
    if (row.spaceId == kDefaultSpaceId) default_bookmarks = true;
  }
  // Bookmarks of the default Space get an import folder of their own, whose GUID is reserved here
  // before the pins are mapped.
  if (default_bookmarks) {
    m.defaultImportFolderGUID = GuestImportId(op, "default-bookmarks", 0, taken_items);
    taken_items.insert(*m.defaultImportFolderGUID);
  }

  // The pointers refer to rows inside the target store, which must not change until the pins are
  // mapped.
  std::vector<const LocalStoreItem*> target_pins;
  for (const auto& [guid, row] : target.items()) {
    if (row.type == kItemPinnedTab) target_pins.push_back(&row);
  }
  std::set<std::string> target_profiles;
  for (const auto& [id, profile] : target.profiles()) target_profiles.insert(id);
  // Profiles about to be inserted are included, so app-wide pins are spread to them as well as to
  // the existing ones.
  for (const auto& [guest_id, target_id] : m.profileIDs) target_profiles.insert(target_id);
  m.pinnedTargets = MapGuestPinnedTabs(plan.pinnedTabs, plan.sourcePinnedTabScope, target_pins,
                                       m.targetPinnedTabScope, m.profileIDs, m.spaceIDs,
                                       target_profiles, m.targetSpaceProfileIDs, op, &taken_items);
  std::sort(m.pinnedTargets.begin(), m.pinnedTargets.end(),
            [](const GuestPinnedTarget& a, const GuestPinnedTarget& b) {
              return std::forward_as_tuple(OrEmpty(a.targetProfileID), OrEmpty(a.targetSpaceID),
                                           a.targetIndex, a.sourceGUID, a.targetGUID) <
                     std::forward_as_tuple(OrEmpty(b.targetProfileID), OrEmpty(b.targetSpaceID),
                                           b.targetIndex, b.sourceGUID, b.targetGUID);
            });
  for (const LocalStoreItem& pin : plan.pinnedTabs) {
    m.pinLineageIDs.emplace(*pin.pinLineageId, *pin.pinLineageId);
  }

  // Only live rules count as duplicates and set the next sort order. A Space without live rules
  // starts at 0.
  std::set<std::string> target_keys;
  std::map<std::string, int32_t> next_order;
  for (const LocalStoreUrlRule& rule : live_rules) {
    target_keys.insert(UrlRuleIdentityKey(rule.spaceId, rule.host, rule.pathPrefix));
    int32_t& next = next_order[rule.spaceId];
    next = std::max(next, rule.sortOrder + 1);
  }
  // Deleted rules are still in the store under their IDs, so those IDs are off limits for new
  // rules.
  std::set<std::string> taken_rules;
  for (const LocalStoreUrlRule& rule : target.UrlRules(/*includeDeleted=*/true)) {
    taken_rules.insert(rule.id);
  }
  for (size_t l = 0; l < plan.urlRules.size(); ++l) {
    const LocalStoreUrlRule& rule = plan.urlRules[l];
    std::string space;
    if (rule.spaceId == kGuestKioskRuleSpaceId) {
      space = kGuestKioskRuleSpaceId;
    } else {
      auto it = m.spaceIDs.find(rule.spaceId);
      if (it == m.spaceIDs.end()) {
        *error = "URL rule " + rule.id + " has no target Space mapping";
        return false;
      }
      space = it->second;
    }
    // A live target rule for the same Space, host and prefix stays as it is, and the guest's rule
    // is recorded as skipped. It uses up no sort order.
    if (target_keys.count(UrlRuleIdentityKey(space, rule.host, rule.pathPrefix))) {
      m.skippedURLRules.push_back(
          {rule.id, space, ToLowerAscii(rule.host), NormalizeRulePathPrefix(rule.pathPrefix)});
      continue;
    }
    const std::string id =
        taken_rules.count(rule.id)
            ? GuestImportId(op, "url-rule", static_cast<int32_t>(l), taken_rules)
            : rule.id;
    // Imported rules go after the Space's existing ones: with live sort orders 0 and 3, the next
    // two rules get 4 and 5.
    int32_t& next = next_order[space];
    m.urlRuleTargets.push_back({rule.id, id, space, next});
    ++next;
    taken_rules.insert(id);
  }
  *out = std::move(m);
  return true;
}

}  // namespace ixo_client
