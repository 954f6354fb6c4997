// Landing a mapped guest migration in the account's store, and reading it
// back. Everything goes into the store's memory first and one save writes it.
#include <algorithm>
#include <tuple>

#include "ixo_guest_migration_steps.h"
#include "ixo_rule_text.h"
#include "ixo_string_util.h"

namespace ixo_client {
namespace {

// Writes a planned guest migration into the account's store and checks the result. The plan holds
// the guest's rows, and the mappings hold the target ids, owners and positions chosen beforehand,
// so a repeated run looks for the same ids. ApplyGuestMigration first asks InspectPriorGuestImport
// whether the import is already there, then puts Profiles, Spaces, bookmark parents, bookmarks,
// pinned tabs and URL rules in that order and saves once. VerifyGuestMigration derives its
// expectations from the same plan, mappings and helpers, so a change to how a field is written
// needs the matching change there.
constexpr char kDefaultSpaceColor[] = "#3A6FF8";
constexpr char kDefaultSpaceIcon[] = "ixo:ixo-icon-view-grid-add";
// Used in grouping keys only, for rows that fall back to their Space's root; it is not stored.
constexpr char kRootMarker[] = "<root>";

// Returns a pointer into the map, or null when the key is absent, without inserting an entry as
// operator[] would. When the map holds pointers, the result is a pointer to a pointer.
template <typename Map>
const typename Map::mapped_type* Lookup(const Map& map, const typename Map::key_type& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// Drops what has been put into the store's memory so far, so a half-built import is not left
// there. It returns false so that callers can leave in one statement; `error` must not be null.
bool Fail(LocalStore& target, std::string* error, std::string message) {
  target.DiscardChanges();
  *error = std::move(message);
  return false;
}

std::string LowerUuid(const LocalStoreHooks& hooks) {
  return ToLowerAscii(hooks.newUuid ? hooks.newUuid() : NewUuidString());
}

}  // namespace

// Two rules with the same key route the same addresses of a Space. The NUL separators keep
// neighbouring fields apart, so "ab" with "c" differs from "a" with "bc". Letter case in the host
// does not count, and a prefix that normalizes to nothing leaves the last part empty.
std::string UrlRuleIdentityKey(const std::string& space_id, const std::string& host,
                               const std::optional<std::string>& path_prefix) {
  std::string key = space_id;
  key.push_back('\0');
  key += ToLowerAscii(host);
  key.push_back('\0');
  if (std::optional<std::string> prefix = NormalizeRulePathPrefix(path_prefix)) key += *prefix;
  return key;
}

// Numbers the bookmarks from 0 under each target parent. Rows from different guest parents can end
// up under one target parent, so they are sorted by the old parent's index, then their own index,
// then guid. For example (0,0), (0,1) and (1,0) become 0, 1 and 2. The result is keyed by guest
// guid.
std::map<std::string, int32_t> TargetBookmarkIndexes(const GuestMigrationPlan& plan,
                                                     const GuestMigrationMappings& m) {
  std::map<std::string, const LocalStoreItem*> by_guid;
  for (const LocalStoreItem& row : plan.bookmarks) by_guid[row.guid] = &row;
  using Entry = std::tuple<int32_t, int32_t, std::string>;
  std::map<std::string, std::vector<Entry>> groups;
  for (const LocalStoreItem& row : plan.bookmarks) {
    // Read without a check, here and in the functions below: a planned bookmark must carry a Space
    // id.
    const std::string& space = *row.spaceId;
    const std::string* mapped_space = Lookup(m.spaceIDs, space);
    std::string parent = kRootMarker;
    const std::string* mapped_parent =
        row.parentGuid ? Lookup(m.bookmarkGUIDs, *row.parentGuid) : nullptr;
    // Mirrors how ApplyGuestMigration picks a parent: the mapped one, else the import folder for
    // the default Space, else the Space's root. If the two drift apart, siblings get clashing or
    // gapped indexes.
    if (mapped_parent) {
      parent = *mapped_parent;
    } else if (space == kDefaultSpaceId && m.defaultImportFolderGUID) {
      parent = *m.defaultImportFolderGUID;
    }
    std::string key = mapped_space ? *mapped_space : space;
    key.push_back('\0');
    key += parent;
    // Stays 0 for a row without a parent, or whose parent is not in the plan.
    int32_t parent_index = 0;
    if (row.parentGuid) {
      if (const LocalStoreItem* const* p = Lookup(by_guid, *row.parentGuid)) {
        parent_index = (*p)->idx;
      }
    }
    groups[key].emplace_back(parent_index, row.idx, row.guid);
  }
  std::map<std::string, int32_t> out;
  for (auto& [key, entries] : groups) {
    // The guid breaks ties, so applying and verifying arrive at the same numbers.
    std::sort(entries.begin(), entries.end());
    for (size_t i = 0; i < entries.size(); ++i) {
      out[std::get<2>(entries[i])] = static_cast<int32_t>(i);
    }
  }
  return out;
}

// May add a root to the store, so it belongs in the applying path and not in verification. Empty
// means that the Space has no planned owner or that no root could be made.
std::string TargetBookmarkRootForSpace(const GuestMigrationMappings& m, LocalStore& target,
                                       const std::string& space_id) {
  const std::string* profile = Lookup(m.targetSpaceProfileIDs, space_id);
  if (!profile) return std::string();
  std::string root = target.BookmarkRootGuidForSpace(*profile, space_id);
  if (!root.empty()) return root;
  return target.EnsureBookmarkRoot(*profile, space_id, /*create=*/true);
}

// Looks up the ids the import would insert and tells whether none, some or all exist. With five
// ids of which three are found, the state is partial and `error`, which may be null, names the
// other two. Reused rows of the account are not counted, as they exist with or without an import.
PriorGuestImportState InspectPriorGuestImport(LocalStore& target, const GuestMigrationMappings& m,
                                              std::string* error) {
  std::vector<std::pair<std::string, bool>> records;
  for (const std::string& id : m.insertedProfileIDs) {
    records.emplace_back("profile:" + id, target.FindProfile(id) != nullptr);
  }
  for (const std::string& id : m.insertedSpaceIDs) {
    records.emplace_back("space:" + id, target.FindSpace(id) != nullptr);
  }
  for (const std::string& guid : GuestInsertedItemGuids(m)) {
    records.emplace_back("model:" + guid, target.FindItem(guid) != nullptr);
  }
  std::set<std::string> rule_ids;
  // Deleted rules count too: an imported rule that was deleted later still shows that the import
  // took place.
  for (const LocalStoreUrlRule& rule : target.UrlRules(/*includeDeleted=*/true)) {
    rule_ids.insert(rule.id);
  }
  for (const GuestUrlRuleTarget& rule : m.urlRuleTargets) {
    records.emplace_back("rule:" + rule.targetID, rule_ids.count(rule.targetID) > 0);
  }
  size_t present = 0;
  std::set<std::string> missing;
  for (const auto& [label, found] : records) {
    if (found) {
      ++present;
    } else {
      missing.insert(label);
    }
  }
  // Tested before the complete case, so mappings that insert nothing count as no prior import.
  if (present == 0) return PriorGuestImportState::kNone;
  if (missing.empty()) return PriorGuestImportState::kComplete;
  if (error) {
    *error = "only part of a prior import exists; missing";
    for (const std::string& label : missing) *error += " " + label;
  }
  return PriorGuestImportState::kPartial;
}

// Can be repeated after an interruption: a complete import returns true without writing, and a
// partial one is refused with the missing ids in `error`. Otherwise all rows go in or the call
// fails. `error` must not be null.
bool ApplyGuestMigration(LocalStore& target, const GuestMigrationPlan& plan,
                         const GuestMigrationMappings& m, const std::string& folder_title,
                         std::string* error) {
  if (!target.is_open()) {
    *error = "the target store is not open";
    return false;
  }
  switch (InspectPriorGuestImport(target, m, error)) {
    case PriorGuestImportState::kComplete:
      return true;
    case PriorGuestImportState::kPartial:
      return false;
    case PriorGuestImportState::kNone:
      break;
  }
  // Every operation below defers its save to the one at the end.
  LocalStore::Batch batch(target);
  // These maps point into the plan's own rows, so the plan must stay unchanged while they are in
  // use.
  std::map<std::string, const LocalStoreProfile*> plan_profiles;
  for (const LocalStoreProfile& p : plan.profiles) plan_profiles[p.profileId] = &p;
  std::map<std::string, const LocalStoreSpace*> plan_spaces;
  for (const LocalStoreSpace& s : plan.spaces) plan_spaces[s.spaceId] = &s;
  std::map<std::string, const LocalStoreItem*> plan_pins;
  for (const LocalStoreItem& p : plan.pinnedTabs) plan_pins[p.guid] = &p;
  std::map<std::string, const LocalStoreUrlRule*> plan_rules;
  for (const LocalStoreUrlRule& r : plan.urlRules) plan_rules[r.id] = &r;

  for (const std::string& id : m.insertedProfileIDs) {
    if (target.FindProfile(id)) {
      return Fail(target, error, "Profile " + id + " appeared after the migration was planned");
    }
    const LocalStoreProfile* source = nullptr;
    // The mapping runs from guest to target, so the source is found by searching its values.
    // Several guest Profiles may share a target; the first in key order with a planned row
    // supplies the details. With none, the id doubles as guid.
    for (const auto& [guest, mapped] : m.profileIDs) {
      if (mapped != id) continue;
      if (const LocalStoreProfile* const* p = Lookup(plan_profiles, guest)) {
        source = *p;
        break;
      }
    }
    LocalStoreProfile row;
    row.profileId = id;
    row.guid = source ? source->guid : id;
    if (source) row.displayName = source->displayName;
    target.PutProfile(row);
  }

  // New Spaces go after the account's own: orders 0 and 2 give a base of 3, and two new Spaces get
  // 3 and 4. The first Space is taken without max so that negative orders work: -5 and -3 give -2,
  // not 0. An empty store starts at 0.
  int32_t base_order = 0;
  bool any_space = false;
  for (const auto& [id, space] : target.spaces()) {
    base_order = any_space ? std::max(base_order, space.sortOrder + 1) : space.sortOrder + 1;
    any_space = true;
  }
  for (size_t i = 0; i < m.insertedSpaceIDs.size(); ++i) {
    const std::string& id = m.insertedSpaceIDs[i];
    if (target.FindSpace(id)) {
      return Fail(target, error, "Space " + id + " appeared after the migration was planned");
    }
    const LocalStoreSpace* source = nullptr;
    for (const auto& [guest, mapped] : m.spaceIDs) {
      if (mapped != id) continue;
      if (const LocalStoreSpace* const* s = Lookup(plan_spaces, guest)) {
        source = *s;
        break;
      }
    }
    // The planned owner wins, then the guest Space's own Profile, then the guest default.
    std::string profile = kGuestDefaultProfileId;
    if (const std::string* owner = Lookup(m.targetSpaceProfileIDs, id)) {
      profile = *owner;
    } else if (source) {
      profile = source->profileId;
    }
    // Comes before the Space is put, because the Space's row refers to this Profile.
    target.EnsureProfile(profile);
    LocalStoreSpace row;
    row.spaceId = id;
    row.profileId = profile;
    // An inserted Space with no guest row behind it gets the default name, colour and icon, and
    // the planning time as its dates.
    row.name = source ? source->name : "Default";
    row.colorHex = source ? source->colorHex : kDefaultSpaceColor;
    row.iconName = source ? source->iconName : kDefaultSpaceIcon;
    row.sortOrder = base_order + static_cast<int32_t>(i);
    row.createdDate = source ? source->createdDate : plan.plannedAtMs;
    row.updatedDate = source ? source->updatedDate : plan.plannedAtMs;
    target.PutSpace(row);
  }

  // Checked before the first imported item is put; later, a match could be a row this very run
  // added.
  for (const std::string& guid : GuestInsertedItemGuids(m)) {
    if (target.FindItem(guid)) {
      return Fail(target, error, "model identifier " + guid + " appeared after planning");
    }
  }

  // Target Space id to the item that takes bookmarks whose guest parent was not mapped: the import
  // folder for the default Space, the bookmark root for others.
  std::map<std::string, std::string> folder_by_space;
  if (m.defaultImportFolderGUID) {
    const std::string root = TargetBookmarkRootForSpace(m, target, kDefaultSpaceId);
    if (root.empty()) return Fail(target, error, "the target default bookmark root is unavailable");
    // Optional, to tell a root without children from one whose last child has index 0. Children at
    // 0, 1 and 4 put the folder at 5; no children put it at 0.
    std::optional<int32_t> last;
    for (const auto& [guid, row] : target.items()) {
      if (row.parentGuid == root) last = last ? std::max(*last, row.idx) : row.idx;
    }
    const int32_t index = last ? *last + 1 : 0;
    LocalStoreItem folder;
    folder.guid = *m.defaultImportFolderGUID;
    folder.type = kItemFolder;
    folder.title = folder_title;
    folder.idx = index;
    folder.url = BookmarkFolderUrlText();
    folder.createdDate = folder.updatedDate = plan.plannedAtMs;
    folder.spaceId = kDefaultSpaceId;
    if (const std::string* owner = Lookup(m.targetSpaceProfileIDs, std::string(kDefaultSpaceId))) {
      folder.profileId = *owner;
    }
    folder.parentGuid = root;
    folder.icon = DefaultItemIconText();
    target.PutItem(folder);
    folder_by_space[kDefaultSpaceId] = folder.guid;
  }
  // Inserted Spaces get a bookmark root even when no bookmark lands in them.
  for (const std::string& id : m.insertedSpaceIDs) {
    if (TargetBookmarkRootForSpace(m, target, id).empty()) {
      return Fail(target, error, "bookmark root is unavailable for Space " + id);
    }
  }
  for (const LocalStoreItem& row : plan.bookmarks) {
    if (*row.spaceId == kDefaultSpaceId) continue;
    const std::string* space = Lookup(m.spaceIDs, *row.spaceId);
    // A Space without a mapping is passed over here; the loop that copies the bookmarks reports
    // it.
    if (!space || folder_by_space.count(*space)) continue;
    const std::string root = TargetBookmarkRootForSpace(m, target, *space);
    if (root.empty()) return Fail(target, error, "bookmark root is unavailable for Space " + *space);
    folder_by_space[*space] = root;
  }

  const std::map<std::string, int32_t> indexes = TargetBookmarkIndexes(plan, m);
  for (const LocalStoreItem& row : plan.bookmarks) {
    const std::string* guid = Lookup(m.bookmarkGUIDs, row.guid);
    const std::string* space = Lookup(m.spaceIDs, *row.spaceId);
    const std::string* owner = space ? Lookup(m.targetSpaceProfileIDs, *space) : nullptr;
    // One bookmark without a full set of mappings stops the whole migration, so none is silently
    // left behind.
    if (!guid || !space || !owner) {
      return Fail(target, error, "bookmark " + row.guid.str() + " has incomplete identifier mappings");
    }
    // Starts from the whole guest row, so title, address, favicon and dates carry over. Identity,
    // position, owner and parent are replaced below.
    LocalStoreItem copy = row;
    copy.guid = *guid;
    const int32_t* index = Lookup(indexes, row.guid);
    copy.idx = index ? *index : row.idx;
    copy.spaceId = *space;
    copy.profileId = *owner;
    const std::string* parent = row.parentGuid ? Lookup(m.bookmarkGUIDs, *row.parentGuid) : nullptr;
    if (parent) {
      copy.parentGuid = *parent;
    } else if (const std::string* folder = Lookup(folder_by_space, *space)) {
      copy.parentGuid = *folder;
    } else {
      copy.parentGuid.reset();
    }
    target.PutItem(std::move(copy));
  }

  for (const GuestPinnedTarget& pin : m.pinnedTargets) {
    // Such a pin is represented by a row the account already has. It is left as it is here, but
    // VerifyGuestMigration still checks that row.
    if (!pin.shouldInsert) continue;
    const LocalStoreItem* const* source = Lookup(plan_pins, pin.sourceGUID);
    if (!source) return Fail(target, error, "pinned source " + pin.sourceGUID + " is missing");
    LocalStoreItem copy = **source;
    copy.guid = pin.targetGUID;
    copy.idx = pin.targetIndex;
    copy.profileId = pin.targetProfileID;
    copy.spaceId = pin.targetSpaceID;
    copy.splitPartnerGuid = pin.targetSplitPartnerGUID;
    if (copy.pinLineageId) {
      // A lineage without a mapping keeps the guest's id.
      if (const std::string* lineage = Lookup(m.pinLineageIDs, *copy.pinLineageId)) {
        copy.pinLineageId = *lineage;
      }
    }
    copy.isPinnedTabDormant = pin.isDormant;
    target.PutItem(std::move(copy));
  }

  // Sync ids must stay unique among the account's rules, deleted ones included. Ids handed out
  // below join the set, so if two guest rules share an id, the first can keep it and the second
  // gets a new one.
  std::set<std::string> used_sync_ids;
  for (const LocalStoreUrlRule& rule : target.UrlRules(/*includeDeleted=*/true)) {
    if (rule.syncId) used_sync_ids.insert(*rule.syncId);
  }
  const LocalStoreHooks hooks = LocalStoreDefaultHooks();
  for (const GuestUrlRuleTarget& entry : m.urlRuleTargets) {
    const LocalStoreUrlRule* const* source = Lookup(plan_rules, entry.sourceID);
    if (!source) return Fail(target, error, "URL rule source " + entry.sourceID + " is missing");
    const LocalStoreUrlRule& rule = **source;
    std::string sync_id;
    if (rule.syncId && !rule.syncId->empty() && !used_sync_ids.count(*rule.syncId)) {
      sync_id = *rule.syncId;
    } else {
      sync_id = LowerUuid(hooks);
    }
    used_sync_ids.insert(sync_id);
    // Built field by field instead of copied, so other state of the guest's rule does not come
    // along. Host and prefix are stored in the normalized form that UrlRuleIdentityKey and the
    // verification use.
    LocalStoreUrlRule row;
    row.id = entry.targetID;
    row.spaceId = entry.targetSpaceID;
    row.host = ToLowerAscii(rule.host);
    row.pathPrefix = NormalizeRulePathPrefix(rule.pathPrefix);
    row.askBeforeRouting = rule.askBeforeRouting;
    row.createdDate = rule.createdDate;
    row.sortOrder = entry.targetSortOrder;
    row.syncId = sync_id;
    row.pendingLocalEdit = true;
    target.PutUrlRule(row);
  }

  // The save happens here, so true means that the rows were written, not merely held in memory.
  if (!batch.End()) {
    *error = "the target store could not be written";
    return false;
  }
  return true;
}

// Changes nothing in the store and stops at the first mismatch, with the reason in `error`. It
// compares stored rows with the plan, so it does not depend on anything ApplyGuestMigration kept
// in memory.
bool VerifyGuestMigration(LocalStore& target, const GuestMigrationPlan& plan,
                          const GuestMigrationMappings& m, std::string* error) {
  auto fail = [&](std::string message) {
    *error = std::move(message);
    return false;
  };
  // Goes through all mapped Profiles, those the account already had as well as the inserted ones.
  for (const auto& [guest, id] : m.profileIDs) {
    if (!target.FindProfile(id)) return fail("missing Profile " + id);
  }
  for (const auto& [guest, id] : m.spaceIDs) {
    const LocalStoreSpace* row = target.FindSpace(id);
    const std::string* owner = Lookup(m.targetSpaceProfileIDs, id);
    if (!row || !owner || row->profileId != *owner) {
      return fail("Space " + id + " is missing or belongs to another Profile");
    }
  }
  std::map<std::string, const LocalStoreItem*> plan_bookmarks;
  for (const LocalStoreItem& row : plan.bookmarks) plan_bookmarks[row.guid] = &row;
  const std::map<std::string, int32_t> indexes = TargetBookmarkIndexes(plan, m);
  // The key is the guest's guid and the value the guid in the account.
  for (const auto& [g, G] : m.bookmarkGUIDs) {
    const LocalStoreItem* const* found = Lookup(plan_bookmarks, g);
    const LocalStoreItem* row = target.FindItem(G);
    if (!found || !row) return fail("bookmark " + g + " is missing");
    const LocalStoreItem& source = **found;
    const int32_t* index = Lookup(indexes, g);
    const std::string* space = Lookup(m.spaceIDs, *source.spaceId);
    const std::string* owner = space ? Lookup(m.targetSpaceProfileIDs, *space) : nullptr;
    if (row->type != source.type || row->title != source.title || row->url != source.url ||
        row->favicon != source.favicon || !index || row->idx != *index || !space ||
        row->spaceId != *space || !owner || row->profileId != *owner) {
      return fail("bookmark " + g + " does not match its imported record");
    }
    // A parent that is not among the Guest's rows left apply its fallback
    // folder, as a row without a parent has.
    std::optional<std::string> expected;
    const std::string* mapped_parent =
        source.parentGuid ? Lookup(m.bookmarkGUIDs, *source.parentGuid) : nullptr;
    if (mapped_parent) {
      expected = *mapped_parent;
    } else if (*source.spaceId == kDefaultSpaceId) {
      expected = m.defaultImportFolderGUID;
    } else if (const LocalStoreSpace* target_space = target.FindSpace(*space)) {
      // Reads the root recorded on the Space instead of calling TargetBookmarkRootForSpace, which
      // could create one.
      expected = target_space->bookmarkRootGuid;
    }
    // Having no expected parent is a failure too, so an imported bookmark that passes sits under a
    // known parent.
    if (!expected || !row->parentGuid || *row->parentGuid != *expected) {
      return fail("bookmark " + g + " has the wrong parent");
    }
  }
  if (m.defaultImportFolderGUID) {
    const LocalStoreItem* folder = target.FindItem(*m.defaultImportFolderGUID);
    const LocalStoreSpace* space = target.FindSpace(kDefaultSpaceId);
    if (!folder || folder->type != kItemFolder || folder->spaceId != kDefaultSpaceId || !space ||
        !folder->parentGuid ||
        *folder->parentGuid != target.BookmarkRootGuidForSpace(space->profileId, kDefaultSpaceId)) {
      return fail("the default-Space import folder is missing");
    }
  }
  std::map<std::string, const LocalStoreItem*> plan_pins;
  for (const LocalStoreItem& row : plan.pinnedTabs) plan_pins[row.guid] = &row;
  for (const GuestPinnedTarget& pin : m.pinnedTargets) {
    const LocalStoreItem* const* found = Lookup(plan_pins, pin.sourceGUID);
    const LocalStoreItem* row = target.FindItem(pin.targetGUID);
    if (!found || !row) return fail("pinned tab " + pin.sourceGUID + " is missing");
    const LocalStoreItem& source = **found;
    // A stored pin without a lineage id counts as the start of its own lineage, named by its guid.
    const std::string lineage = row->pinLineageId ? *row->pinLineageId : row->guid.str();
    std::string expected_lineage = source.pinLineageId ? *source.pinLineageId : std::string();
    if (const std::string* mapped = Lookup(m.pinLineageIDs, expected_lineage)) {
      expected_lineage = *mapped;
    }
    if (row->type != kItemPinnedTab || row->title != source.title || row->url != source.url ||
        row->favicon != source.favicon || row->profileId != pin.targetProfileID ||
        row->spaceId != pin.targetSpaceID || lineage != expected_lineage ||
        row->splitPartnerGuid != pin.targetSplitPartnerGUID) {
      return fail("pinned tab " + pin.sourceGUID + " does not match its target owner");
    }
    // Position, overrides, layout and dormancy are compared for inserted pins only. A pin the
    // account already had keeps its own values there, so they may rightly differ from the guest's.
    if (pin.shouldInsert &&
        (row->idx != pin.targetIndex || row->overrideTitle != source.overrideTitle ||
         row->secondaryUrl != source.secondaryUrl || row->secondaryTitle != source.secondaryTitle ||
         row->layout != source.layout || row->isPinnedTabDormant != pin.isDormant)) {
      return fail("pinned tab " + pin.targetGUID + " lost persisted fields");
    }
  }
  std::map<std::string, const LocalStoreUrlRule*> plan_rules;
  for (const LocalStoreUrlRule& rule : plan.urlRules) plan_rules[rule.id] = &rule;
  // Kept in a local because target_rules points into it.
  const std::vector<LocalStoreUrlRule> rules = target.UrlRules(/*includeDeleted=*/true);
  std::map<std::string, const LocalStoreUrlRule*> target_rules;
  std::set<std::string> live_keys;
  for (const LocalStoreUrlRule& rule : rules) {
    target_rules[rule.id] = &rule;
    // Deleted rules can still be found by id, but they do not count as live holders of their
    // address.
    if (!rule.deletedDate) live_keys.insert(UrlRuleIdentityKey(rule.spaceId, rule.host, rule.pathPrefix));
  }
  for (const GuestUrlRuleTarget& entry : m.urlRuleTargets) {
    const LocalStoreUrlRule* const* source = Lookup(plan_rules, entry.sourceID);
    const LocalStoreUrlRule* const* row = Lookup(target_rules, entry.targetID);
    // The sync id is not compared, because a clash may have given the imported rule a new one.
    if (!source || !row || (*row)->spaceId != entry.targetSpaceID ||
        (*row)->host != ToLowerAscii((*source)->host) ||
        (*row)->pathPrefix != NormalizeRulePathPrefix((*source)->pathPrefix) ||
        (*row)->askBeforeRouting != (*source)->askBeforeRouting ||
        (*row)->sortOrder != entry.targetSortOrder) {
      return fail("URL rule " + entry.sourceID + " does not match its imported record");
    }
  }
  // These guest rules were left out because the account's rule for the same Space, host and prefix
  // won. That holds only while a live rule with this key exists; otherwise the guest's rule would
  // be lost with nothing in its place.
  for (const GuestSkippedUrlRule& skipped : m.skippedURLRules) {
    if (!live_keys.count(UrlRuleIdentityKey(skipped.targetSpaceID, skipped.host, skipped.pathPrefix))) {
      return fail("the target-winning URL rule for " + skipped.sourceID + " disappeared");
    }
  }
  return true;
}

}  // namespace ixo_client
