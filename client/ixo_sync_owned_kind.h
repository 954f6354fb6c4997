// The owned kinds (bookmarks, pinned tabs, URL rules) as the sync engine
// drives them: one abstract adapter per kind, the plain records that cross
// it on the pull side (plan, land) and the local side (scan, reconcile), and
// the small routines every planner and pass shares. All of it runs on the
// sync worker thread; an adapter reaches its local model through its access
// object, which does the model work on the user-interface thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ixo_shared_bytes.h"
#include "ixo_sync_owned_table.h"
#include "ixo_sync_owners.h"
#include "ixo_sync_payload.h"

namespace ixo_client::sync {

// A server version of one item handed to a kind's planner.
struct PlannedArrival {
  std::string payload;  // encoded EntityPayload
  std::string serverId;
  int64_t version = 0;
  // The bookmark `payload` encodes, as the router decoded it, so the
  // planner need not decode it again; null when the bytes hold another
  // case or fields of their own around it. The planner may take it apart:
  // nothing reads it after the plan.
  std::shared_ptr<BookmarkEntity> bookmark;
};

// A payload held back for a later round, with the owner it names.
struct ParkedOwnedItem {
  std::string payload;
  std::optional<std::string> ownerUuid;
};

// The decoded arrival a kind's planner gives the shared planning template.
template <typename Entity>
struct OwnedArrival {
  std::string key;  // table key
  Entity entity;
  std::string serverId;
  int64_t version = 0;
  // Bytes that encode `entity` exactly, when the planner knows them (they
  // outlive the plan); a plan step that leaves the entity as it is then
  // copies them rather than encoding it again.
  const std::string* encoded = nullptr;
};

// Local facts a kind's plan step gathers for the shared planning template.
struct PlacementEntry {
  std::string anchor;
  std::optional<std::string> rank;
  std::string localRef;
};

struct OwnedPlanContext {
  std::map<std::string, std::string> adoptedPairs;
  std::map<std::string, std::string> adoptedPayloads;
  std::set<std::string> adoptedLocalRewrites;
  std::set<std::string> tombstoneIds;
  std::map<std::string, std::string> localRewrites;
  std::set<std::string> tombstonedDescendants;
  std::set<std::string> localFolderIds;
  std::optional<std::string> expectedScope;
  std::optional<std::string> currentScope;
  bool suspended = false;
  std::set<std::string> locallyChangedIds;
  std::set<std::string> serverChangedIds;
  std::map<std::string, std::string> localRefs;
  std::set<std::string> parkOnDeleteIds;
  std::map<std::string, PlacementEntry> placementEntries;
};

struct OwnedPlanInput {
  std::vector<PlannedArrival> arrivals;
  std::map<std::string, ParkedOwnedItem> parked;
  OwnedTable table;
  OwnedOwnerMaps owners;
  std::set<std::string> tombstonedKeys;
  int64_t hlcNow = 0;
  int64_t hlcMaxSeen = 0;
  int64_t wallClockOffsetMs = 0;
};

// Step kinds 0 to 4 belong to the kind's own planner and landing; the
// engine itself only ever asks for kRemoveOrphan.
enum OwnedActionKind : int32_t {
  kOwnedBind = 0,
  kOwnedCreate = 1,
  kOwnedMove = 2,
  kOwnedUpdate = 3,
  kOwnedRestore = 4,
  kOwnedRemoveOrphan = 5,
};

// One half of a record a kind's planner carries to its own landing.
struct OwnedEntityHalf {
  std::string text;
  std::optional<std::string> optionalText;
  int64_t first = 0;
  int64_t second = 0;
  int64_t third = 0;
  bool operator==(const OwnedEntityHalf&) const = default;
};

struct OwnedEntityRecord {
  OwnedEntityHalf before;
  OwnedEntityHalf after;
  bool operator==(const OwnedEntityRecord&) const = default;
};

struct OwnedAction {
  std::string id;  // table key
  int32_t kind = 0;
  std::optional<std::string> parentOverride;
  std::optional<std::string> rank;
  std::optional<std::string> payload;  // the payload to apply
  // The bookmark `payload` encodes, as the planner had it, so the landing
  // need not decode it again; null when only the bytes are known.
  std::shared_ptr<const BookmarkEntity> bookmark;
  std::optional<std::string> extra;
  std::optional<OwnedEntityRecord> record;
  std::string localRef;
};

struct OwnedServerInfo {
  std::string serverId;
  int64_t version = 0;
};

// What a planner hands back; the engine applies it to the kind's table.
struct OwnedPlan {
  OwnedPlan() = default;
  OwnedPlan(const OwnedPlan&) = default;
  OwnedPlan& operator=(const OwnedPlan&) = default;
  // Moves leave the source empty, so a moved-from plan is never applied twice.
  OwnedPlan(OwnedPlan&& other) noexcept { *this = std::move(other); }
  OwnedPlan& operator=(OwnedPlan&& other) noexcept;
  ~OwnedPlan() = default;

  std::vector<OwnedAction> actions;  // in action order
  std::map<std::string, ParkedOwnedItem> parked;
  int32_t rejections = 0;
  int32_t restamps = 0;
  int64_t maxStamp = 0;
  int32_t skips = 0;
  std::set<std::string> withdrawnDeletes;
  std::map<std::string, OwnedServerInfo> serverInfo;
  std::set<std::string> plannerKeys;  // the planner's own; not read by the engine
  std::set<std::string> deferredTombstones;
  std::set<std::string> appliedTombstones;
  std::map<std::string, std::string> reconciledSnapshots;
  std::map<std::string, PlacementEntry> entries;  // read only by the kind's Land
  // Server deletions the planner did not apply: the item changed since the
  // last agreement and its local state goes to the server instead.
  std::set<std::string> keptTombstones;
};

struct OwnedPlanOutput : OwnedPlan {
  int32_t matches = 0;
  std::set<std::string> recommitIds;
  std::set<std::string> heldOwners;
  std::map<std::string, std::string> serverSnapshots;
  std::map<std::string, std::string> matchMap;
  std::map<std::string, std::string> replacedKeys;  // landed key -> previous key
  std::set<std::string> landingIds;
  int32_t plannerCount = 0;
};

struct OwnedLandingInput {
  std::vector<OwnedAction> actions;
  OwnedTable table;
  OwnedOwnerMaps owners;
  std::map<std::string, std::string> matchMap;
  std::map<std::string, std::string> reconciledSnapshots;
  std::set<std::string> appliedTombstones;
  std::map<std::string, PlacementEntry> entries;
  std::set<std::string> landingIds;
  std::set<std::string> keptTombstones;  // the plan's
  bool hasDrainedFullReplay = false;
};

struct OwnedLandingOutcome {
  std::set<std::string> landedKeys;
  std::set<std::string> heldKeys;
  std::set<std::string> parkedKeys;  // held for another scope
  std::set<std::string> excludedKeys;
  std::map<std::string, std::string> reconciledSnapshots;
  std::set<std::string> deletedKeys;
  std::map<std::string, std::string> partnerLineage;
  std::set<std::string> keptTombstones;
  int32_t merges = 0;
  int32_t replays = 0;
  int32_t skips = 0;
};

// A scan's payloads by key, in key order: one sorted run of pairs, which
// takes a third of a tree's room at a hundred thousand items. Added in key
// order they are appended; in any other order each goes to its place.
class OwnedPayloads {
 public:
  using value_type = std::pair<SharedString, SharedBytes>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  OwnedPayloads() = default;
  OwnedPayloads(std::initializer_list<value_type> items) {
    for (const value_type& item : items) insert(item);
  }

  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void reserve(size_t count) { items_.reserve(count); }

  iterator find(std::string_view key) {
    const iterator at = LowerBound(key);
    return at != items_.end() && at->first.view() == key ? at : items_.end();
  }
  const_iterator find(std::string_view key) const {
    return const_cast<OwnedPayloads*>(this)->find(key);
  }
  size_t count(std::string_view key) const { return find(key) != end() ? 1 : 0; }
  // Throws std::out_of_range for a key not held, as a map does.
  const SharedBytes& at(std::string_view key) const {
    const const_iterator found = find(key);
    if (found == end()) throw std::out_of_range("OwnedPayloads::at");
    return found->second;
  }
  // An absent key is added with no payload.
  SharedBytes& operator[](std::string_view key) { return emplace(SharedString(key), {}).first->second; }
  // A key held already keeps its payload.
  std::pair<iterator, bool> emplace(SharedString key, SharedBytes payload) {
    if (items_.empty() || items_.back().first.view() < key.view()) {
      items_.emplace_back(std::move(key), std::move(payload));
      return {items_.end() - 1, true};
    }
    const iterator at = LowerBound(key.view());
    if (at != items_.end() && at->first.view() == key.view()) return {at, false};
    return {items_.emplace(at, std::move(key), std::move(payload)), true};
  }
  iterator emplace_hint(const_iterator /*hint*/, SharedString key, SharedBytes payload) {
    return emplace(std::move(key), std::move(payload)).first;
  }
  std::pair<iterator, bool> insert(const value_type& item) { return emplace(item.first, item.second); }

  friend bool operator==(const OwnedPayloads& a, const OwnedPayloads& b) {
    return a.items_ == b.items_;
  }

 private:
  iterator LowerBound(std::string_view key) {
    return std::lower_bound(items_.begin(), items_.end(), key,
                            [](const value_type& item, std::string_view k) { return item.first.view() < k; });
  }

  std::vector<value_type> items_;
};

// The local items of a kind as a scan found them.
struct OwnedActionGroups {
  // Stamps assigned. A payload the table already holds shares its block.
  // Keyed by the rows' own id blocks, so a scan of many items copies no id;
  // a few owners name every key, and each value shares its owner's block.
  OwnedPayloads localPayloads;
  // An item whose table row names the same owner may be left out: the
  // engine only takes an owner a row lacks, or one that names another.
  std::map<SharedString, SharedString, std::less<>> owners;
  std::map<std::string, std::string> assignedIds;    // key -> local key
  int32_t unresolvedOwnerCount = 0;
  int32_t ineligibleOwnerCount = 0;
  uint8_t localUnavailable = 0;
};

// Rows a reconcile wants stored.
struct OwnedRowSet {
  std::vector<std::string> ids;
  std::map<std::string, OwnedTableRow> rows;
  std::set<std::string> protectedIds;  // never taken for local deletions
};

struct OwnedAdoptionResult {
  std::map<std::string, std::string> attached;  // key -> local guid
};

struct OwnedParkedAdoption {
  std::set<std::string> attachedKeys;
  std::set<std::string> handledKeys;  // their parked payload is dealt with
};

struct OwnedOwnerReassignment {
  std::set<std::string> kept;
  std::map<std::string, std::string> newOwner;
};

// One owned kind. Operations are in the order the engine's vtable relies
// on; the defaults are the answers of kinds that do not need the step.
class OwnedKindAdapter {
 public:
  virtual ~OwnedKindAdapter() = default;
  // "bookmarks", "pins", "urlrules": the key of every per-kind map.
  virtual const char* Name() const = 0;
  // The commit items' name.
  virtual const char* EntityTag() const = 0;
  // 0 bookmarks, 1 pinned tabs, 2 (and above) URL rules: which Space
  // sync table flags belong to the kind.
  virtual int32_t KindIndex() const = 0;
  virtual OwnedTableFile& TableFile() = 0;
  virtual bool ReapsOrphans() const { return true; }
  virtual bool AlwaysPlan() const { return false; }
  // No value for a payload of another case or with an empty key.
  virtual std::optional<std::string> TableKeyOf(const EntityPayload& payload) const = 0;
  virtual std::string EntityKey(const std::string& table_key) const = 0;
  // The ids an encoded payload's item hangs under, direct owner first;
  // empty when the bytes are not this kind's entity.
  virtual std::vector<std::string> OwnerCandidates(const std::string& payload) const = 0;
  virtual bool RewritesReconciled() const { return false; }
  virtual std::map<std::string, std::string> RewriteReconciled(
      const std::map<std::string, std::string>& /*reconciled*/, int64_t /*stamp*/,
      const OwnedOwnerMaps& /*owners*/) {
    return {};
  }
  // False holds the kind for the round.
  virtual bool RefreshLocal() = 0;
  // A count that moves whenever the local data RefreshLocal read changes;
  // 0 for a kind that keeps none, whose local pass then always runs.
  virtual uint64_t LocalRevision() const { return 0; }
  virtual std::set<std::string> KnownIds() = 0;
  virtual OwnedActionGroups ScanLocal(const OwnedTable& table, const OwnedOwnerMaps& owners,
                                      int64_t hlc_now, int64_t hlc_max_seen,
                                      int64_t wall_clock_offset_ms) = 0;
  // False when the local data cannot be read.
  virtual bool ReconcileLocal(const OwnedTable& table, const OwnedOwnerMaps& owners,
                              int64_t stamp, OwnedRowSet& rows) = 0;
  virtual OwnedParkedAdoption AdoptParked(const std::map<std::string, ParkedOwnedItem>& /*parked*/,
                                          const OwnedOwnerMaps& /*owners*/,
                                          int64_t /*wall_clock_offset_ms*/) {
    return {};
  }
  virtual OwnedPlanOutput Plan(const OwnedPlanInput& input) = 0;
  virtual OwnedLandingOutcome Land(const OwnedLandingInput& input) = 0;
  // The keys whose new id the kind stored on its local item.
  virtual std::set<std::string> BindAssignedIds(
      const std::map<std::string, std::string>& /*assigned*/) {
    return {};
  }
  // Moves items out of a purged owner. False: no change; true: keys not in
  // `kept` leave the table, kept keys take `newOwner`.
  virtual bool ReassignOwners(const std::set<std::string>& keys, const OwnedOwnerMaps& owners,
                              OwnedOwnerReassignment& result) = 0;
  // Asked before every commit batch; false ends the pass's commits quietly.
  virtual bool CanCommit() { return true; }
  virtual void ClearPendingEdits(const std::set<std::string>& /*keys*/) {}
  // Whether NoteInSync reads its keys: at a hundred thousand items their
  // set is made only for a kind that does.
  virtual bool NotesInSync() const { return false; }
  virtual void NoteInSync(const std::set<std::string>& /*keys*/) {}
  // After the table recording the committed deletions was written.
  virtual void HardDelete(const std::set<std::string>& /*keys*/) {}
  virtual int32_t PurgeSoftDeleted(int64_t /*cutoff_ms*/) { return 0; }
  // Before a page that lands slice by slice: about how many of its items
  // are this kind's; 0 once the page has landed. A kind may make room for
  // them at once rather than grow with every slice.
  virtual void ExpectArrivals(size_t /*count*/) {}
  // While a pull lands page after page: local writes may reach the local
  // file only at CommitLocalWrites, which the engine calls before it writes
  // the kind's table or the marker, so neither claims what a kill would
  // take back.
  virtual void HoldLocalWrites(bool /*hold*/) {}
  // False when held writes did not reach the file: the local data is then
  // as it was before them.
  [[nodiscard]] virtual bool CommitLocalWrites() { return true; }
};

// Steps of kinds 0-2 first, then 3, then 4, then every other value.
int OwnedActionSortClass(uint32_t kind);
// Stable: each class keeps the order the planner made its steps in.
void SortOwnedActions(std::vector<OwnedAction>& actions);
// Parent links above each id, bounded by the map's size so a cycle ends.
std::map<std::string, int> ParentDepths(const std::vector<std::string>& ids,
                                        const std::map<std::string, std::string>& parent);
// Keys whose row holds both snapshots and they differ.
std::set<std::string> CollectServerChangedIds(const std::set<std::string>& keys,
                                              const OwnedTable& table);
std::set<std::string> CollectServerChangedIds(const std::map<std::string, std::string>& keyed,
                                              const OwnedTable& table);
// Removes rows deleted more than 30 days before `now_ms` (exactly 30 stay);
// true when a row went.
bool ExpireTombstoneRows(std::map<std::string, OwnedTableRow>& rows, int64_t now_ms);
inline constexpr int64_t kOwnedTombstoneRetentionMs = 2592000000;

// The shared planning template. `Kind` supplies
//   static OwnedPlan PlanSteps(arrivals, parked, table, resolver, context)
// with its own merge, validation and parking rules; the template fixes
// what every kind's plan shares: the order of its actions.
// The arrivals are handed over: a kind's steps may move their entities.
template <typename Kind>
OwnedPlan OwnedPlanFor(std::vector<OwnedArrival<typename Kind::Entity>> arrivals,
                       const std::map<std::string, ParkedOwnedItem>& parked,
                       const OwnedTable& table, const OwnerResolver& resolver,
                       const OwnedPlanContext& context) {
  OwnedPlan plan = Kind::PlanSteps(std::move(arrivals), parked, table, resolver, context);
  SortOwnedActions(plan.actions);
  return plan;
}

}  // namespace ixo_client::sync
