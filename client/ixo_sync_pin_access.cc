/*
 * Reads the pinned-tab rows of the local store into a cached snapshot and writes batches of
 * changes back. Store access is wrapped in a closure given to runOnUi_, and results come back
 * through a shared pointer, so a closure holds valid memory even if it outlives the call. Rebuild
 * and Apply replace cache_, while AllRows, CachedRows and HasPin only read it, so they need an
 * earlier successful ReadAll or Apply snapshot. Apply compares the scope and generation in cache_
 * with the store before it writes, so a batch should be planned from the rows of that same cache.
 */
#include "ixo_sync_pin_access.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "ixo_local_store.h"
#include "ixo_sync_pin_ops.h"

namespace ixo_client {
namespace {

PinSnapshot EmptyPinSnapshot() { return PinSnapshot{}; }

// A row without a lineage id stands for itself through its guid. Keys and partner links both go
// through this fallback, so they agree on the id.
std::string LineageOfRow(const LocalStoreItem& row) {
  return row.pinLineageId ? *row.pinLineageId : row.guid.str();
}

sync::LocalPinOp ToStoreOp(const PinApplyOp& op) {
  sync::LocalPinOp out;
  switch (op.kind) {
    case PinApplyOpKind::CreateRow:
      // The pin's splitPartnerLineage is not copied here; a partner link reaches the store only
      // through an EditRow operation.
      out.kind = sync::LocalPinOp::create;
      out.guid = op.pin.guid;
      out.lineageId = op.pin.lineageId;
      out.spaceId = op.pin.spaceId;
      out.profileId = op.pin.profileId;
      out.idx = op.pin.idx;
      out.title = op.pin.title;
      out.url = op.pin.url;
      out.source = op.pin.source;
      out.createdDate = op.pin.createdDate;
      out.contentUpdatedDate = op.pin.contentUpdatedDate;
      break;
    case PinApplyOpKind::SetLineage:
      out.kind = sync::LocalPinOp::setLineage;
      out.guid = op.localGuid;
      out.lineageId = op.newLineageId;
      break;
    case PinApplyOpKind::Reorder:
      out.kind = sync::LocalPinOp::setIndex;
      out.guid = op.localGuid;
      out.idx = op.newIdx;
      break;
    case PinApplyOpKind::EditRow:
      out.kind = sync::LocalPinOp::update;
      out.guid = op.localGuid;
      out.newTitle = op.editTitle;
      out.newUrl = op.editUrl;
      out.newPartnerLineage = op.editSplitPartner;
      break;
    case PinApplyOpKind::DeleteRow:
      out.kind = sync::LocalPinOp::remove;
      out.guid = op.localGuid;
      break;
  }
  return out;
}

// The four listed codes become Rejected. Every other code, including the storeClosed that Apply
// starts with, becomes Failed.
PinApplyResult MapStoreCode(sync::LocalPinOpResult code) {
  switch (code) {
    case sync::LocalPinOpResult::ok:
      return PinApplyResult::Applied;
    case sync::LocalPinOpResult::notFound:
    case sync::LocalPinOpResult::alreadyExists:
    case sync::LocalPinOpResult::scopeMismatch:
    case sync::LocalPinOpResult::nothingToApply:
      return PinApplyResult::Rejected;
    default:
      return PinApplyResult::Failed;
  }
}

}  // namespace

// The Space column takes precedence: a row with both a Space and a profile is in scope for "space"
// and not for "profile". Any name other than "space" and "app" is handled as the profile scope.
bool PinRowInScope(const LocalPinTab& row, const std::string& scope) {
  if (scope == "space") return row.spaceId.has_value();
  if (scope == "app") return !row.spaceId && !row.profileId;
  return !row.spaceId && row.profileId;
}

std::string PinPresenceKey(const LocalPinTab& row) {
  const std::string owner = row.spaceId ? *row.spaceId : row.profileId ? *row.profileId : "app";
  // Only the lineage part is lower-cased, so lineage "AB-1" in Space "S1" gives "ab-1:S1". HasPin
  // builds the same form by hand and must change together with this.
  return ToLowerAsciiB(row.lineageId) + ":" + owner;
}

bool PinSnapshotLess(const LocalPinTab& a, const LocalPinTab& b) {
  auto owner = [](const LocalPinTab& row) {
    std::string key = row.profileId.value_or("");
    // The NUL keeps the two ids apart; without it profile "ab" with Space "c" would equal profile
    // "a" with Space "bc".
    key.push_back('\0');
    key += row.spaceId.value_or("");
    return key;
  };
  return std::make_tuple(owner(a), a.idx, std::cref(a.guid)) <
         std::make_tuple(owner(b), b.idx, std::cref(b.guid));
}

PinSnapshot BuildPinSnapshot(const LocalStore& store) {
  PinSnapshot snapshot;
  snapshot.scope = PinnedTabScopeName(store.pinnedTabScope());
  snapshot.scopeGeneration = store.pinnedScopeGeneration();
  auto live_pin = [](const LocalStoreItem& row) {
    return row.type == kItemPinnedTab && !row.isPinnedTabDormant;
  };
  // Lineages are collected in a pass of their own, because a row can name a partner that comes
  // later in the iteration.
  std::map<std::string, std::string> lineage_by_guid;
  for (const auto& [guid, row] : store.items()) {
    if (live_pin(row)) lineage_by_guid[guid] = LineageOfRow(row);
  }
  for (const auto& [guid, row] : store.items()) {
    if (!live_pin(row)) continue;
    LocalPinTab pin;
    pin.lineageId = LineageOfRow(row);
    pin.guid = row.guid;
    pin.spaceId = row.spaceId;
    pin.profileId = row.profileId;
    pin.idx = row.idx;
    pin.title = row.title;
    pin.url = row.url;
    if (row.splitPartnerGuid) {
      auto partner = lineage_by_guid.find(*row.splitPartnerGuid);
      // A partner that is dormant, not a pinned tab or gone is not in the map, so the pin reads as
      // having no partner.
      if (partner != lineage_by_guid.end()) pin.splitPartnerLineage = partner->second;
    }
    pin.source = row.source;
    pin.createdDate = row.createdDate;
    pin.contentUpdatedDate = row.contentUpdatedDate;
    pin.isPinnedTabDormant = false;
    if (PinRowInScope(pin, snapshot.scope)) {
      snapshot.inScopeKeys.insert(PinPresenceKey(pin));
      // This has to be a copy, since the same pin is moved into allRows below.
      snapshot.inScopeRows.push_back(pin);
    }
    snapshot.allRows.push_back(std::move(pin));
  }
  std::sort(snapshot.inScopeRows.begin(), snapshot.inScopeRows.end(), &PinSnapshotLess);
  snapshot.valid = true;
  return snapshot;
}

IxoSyncPinAccess::IxoSyncPinAccess(SyncRunOnUi runOnUi, LocalStoreSyncHooks hooks)
    : runOnUi_(std::move(runOnUi)), hooks_(std::move(hooks)) {}

IxoSyncPinAccess::~IxoSyncPinAccess() = default;

std::string IxoSyncPinAccess::CurrentScope() {
  // Starts as the cached value and is overwritten only if the store opens, which gives the
  // fallback without a separate branch.
  auto shared = std::make_shared<std::string>(cache_.scope);
  std::function<void()> closure = [openStore = hooks_.openStore, shared] {
    if (LocalStore* store = openStore()) *shared = PinnedTabScopeName(store->pinnedTabScope());
  };
  (void)runOnUi_(closure);
  return *shared;
}

uint64_t IxoSyncPinAccess::ScopeGeneration() {
  auto shared = std::make_shared<uint64_t>(cache_.scopeGeneration);
  std::function<void()> closure = [openStore = hooks_.openStore, shared] {
    if (LocalStore* store = openStore()) *shared = store->pinnedScopeGeneration();
  };
  (void)runOnUi_(closure);
  return *shared;
}

std::optional<std::string> IxoSyncPinAccess::ScopeQualifier() { return std::nullopt; }

bool IxoSyncPinAccess::Rebuild() {
  // Cleared before the read, so a failed read leaves an invalid cache and not the rows of an
  // earlier one.
  cache_ = EmptyPinSnapshot();
  auto shared = std::make_shared<PinSnapshot>();
  std::function<void()> closure = [openStore = hooks_.openStore, shared] {
    if (LocalStore* store = openStore()) *shared = BuildPinSnapshot(*store);
  };
  // The closure may run and still find no store; the shared snapshot is then the default one,
  // whose valid flag is false.
  if (runOnUi_(closure)) cache_ = *shared;
  return cache_.valid;
}

bool IxoSyncPinAccess::ReadAll(std::vector<LocalPinTab>* out) {
  if (!Rebuild()) return false;
  if (out != &cache_.inScopeRows) *out = cache_.inScopeRows;
  return true;
}

bool IxoSyncPinAccess::AllRows(std::vector<LocalPinTab>* out) {
  if (cache_.valid && out != &cache_.allRows) *out = cache_.allRows;
  return cache_.valid;
}

bool IxoSyncPinAccess::CachedRows(std::vector<LocalPinTab>* out) {
  if (cache_.valid && out != &cache_.inScopeRows) *out = cache_.inScopeRows;
  return cache_.valid;
}

bool IxoSyncPinAccess::HasPin(const std::string& lineageId,
                              const std::optional<std::string>& owner) {
  if (!owner) return false;
  // The owner is compared exactly, and an invalid cache has no keys, so the answer is then false.
  // Pins without Space or profile are found under the owner "app".
  return cache_.inScopeKeys.count(ToLowerAsciiB(lineageId) + ":" + *owner) != 0;
}

PinApplyResult IxoSyncPinAccess::Apply(const std::vector<PinApplyOp>& ops) {
  std::vector<sync::LocalPinOp> converted;
  converted.reserve(ops.size());
  for (const PinApplyOp& op : ops) converted.push_back(ToStoreOp(op));

  struct Result {
    bool ran = false;
    bool stale = false;
    sync::LocalPinOpResult code = sync::LocalPinOpResult::storeClosed;
    PinSnapshot snapshot;
  };
  auto shared = std::make_shared<Result>();
  // The scope check and the write share one user-interface task, so no
  // scope change can slip between them.
  std::function<void()> closure = [hooks = hooks_, converted = std::move(converted),
                                   planned_scope = cache_.scope,
                                   planned_generation = cache_.scopeGeneration, shared] {
    LocalStore* store = hooks.openStore();
    if (!store) return;
    shared->ran = true;
    // A difference in either value refuses the batch: the same scope name with generation 4 in the
    // store and 3 in the cache counts as stale.
    if (store->pinnedScopeGeneration() != planned_generation ||
        PinnedTabScopeName(store->pinnedTabScope()) != planned_scope) {
      shared->stale = true;
    } else {
      // The flag is raised only around the write itself, and is down again before itemsChanged is
      // called.
      hooks.setSyncWriting(true);
      shared->code = store->ApplyPinOps(converted);
      hooks.setSyncWriting(false);
      if (shared->code == sync::LocalPinOpResult::ok) hooks.itemsChanged();
    }
    // Taken after a refusal as well as after a write, so the cache always follows what the store
    // holds once the closure has run.
    shared->snapshot = BuildPinSnapshot(*store);
  };
  // The ran flag tells a closure that found no store from one that did its work; in both failing
  // cases the cache is dropped and must be read again.
  if (!runOnUi_(closure) || !shared->ran) {
    cache_ = EmptyPinSnapshot();
    return PinApplyResult::Failed;
  }
  cache_ = std::move(shared->snapshot);
  // The cache already holds the rows of the new scope here, so the caller can plan again from
  // CachedRows.
  if (shared->stale) return PinApplyResult::Failed;
  return MapStoreCode(shared->code);
}

}  // namespace ixo_client
