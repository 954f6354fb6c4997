// IxoSyncPinAccess: how the pinned-tab kind reads and changes the local
// pinned tabs of the current pinned-tab scope. Sync worker thread; database
// work runs in closures on the user-interface thread through `runOnUi`. The
// key-service worker owns it. A batch planned under a scope that has changed
// since is refused whole; a closure that did not run answers `Failed`.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_sync_bookmark_access.h"
#include "ixo_sync_local_rows.h"

namespace ixo_client {

struct PinSnapshot {
  bool valid = false;
  std::string scope = "profile";
  uint64_t scopeGeneration = 0;
  std::vector<LocalPinTab> inScopeRows;  // in PinSnapshotLess order
  std::vector<LocalPinTab> allRows;      // every pinned tab not dormant, guid order
  std::set<std::string> inScopeKeys;     // PinPresenceKey of every in-scope row
};

enum class PinApplyOpKind : int32_t {
  CreateRow = 0,
  SetLineage = 1,
  Reorder = 2,
  EditRow = 3,
  DeleteRow = 4,
};

struct PinApplyOp {
  PinApplyOpKind kind = PinApplyOpKind::CreateRow;
  std::string localGuid;     // SetLineage, Reorder, EditRow, DeleteRow
  LocalPinTab pin;           // CreateRow
  std::string newLineageId;  // SetLineage
  int32_t newIdx = 0;        // Reorder
  std::optional<std::string> editTitle;  // EditRow
  std::optional<std::string> editUrl;    // EditRow; empty ignored
  // EditRow: outer present links to the partner of that lineage id, inner
  // absent unlinks.
  std::optional<std::optional<std::string>> editSplitPartner;
};

enum class PinApplyResult : int32_t {
  Applied = 0,
  Rejected = 1,
  Failed = 2,
};

// Whether a row belongs to the scope named `scope` by its owner columns.
bool PinRowInScope(const LocalPinTab& row, const std::string& scope);
// Lower-cased lineage id, ":", then the Space, else the profile, else "app".
std::string PinPresenceKey(const LocalPinTab& row);
// Orders by (profileId NUL spaceId, idx, guid).
bool PinSnapshotLess(const LocalPinTab& a, const LocalPinTab& b);
// User-interface thread.
PinSnapshot BuildPinSnapshot(const LocalStore& store);

class IxoSyncPinAccess {
 public:
  IxoSyncPinAccess(SyncRunOnUi runOnUi, LocalStoreSyncHooks hooks);
  virtual ~IxoSyncPinAccess();
  IxoSyncPinAccess(const IxoSyncPinAccess&) = delete;
  IxoSyncPinAccess& operator=(const IxoSyncPinAccess&) = delete;

  // Read from the database; the cached value when that fails. The cache
  // does not change.
  virtual std::string CurrentScope();
  virtual uint64_t ScopeGeneration();
  // Nothing further qualifies this device's scope.
  virtual std::optional<std::string> ScopeQualifier();
  // Reads the database into the cache; on true `out` holds the in-scope rows.
  [[nodiscard]] virtual bool ReadAll(std::vector<LocalPinTab>* out);
  // From the cache: false (and `out` untouched) while it is invalid.
  [[nodiscard]] virtual bool AllRows(std::vector<LocalPinTab>* out);
  [[nodiscard]] virtual bool CachedRows(std::vector<LocalPinTab>* out);
  // False without an owner; lineage ids compare ignoring ASCII case.
  virtual bool HasPin(const std::string& lineageId, const std::optional<std::string>& owner);
  // The whole batch in one write, or none of it.
  [[nodiscard]] virtual PinApplyResult Apply(const std::vector<PinApplyOp>& ops);

 private:
  bool Rebuild();

  SyncRunOnUi runOnUi_;
  LocalStoreSyncHooks hooks_;
  PinSnapshot cache_;
};

}  // namespace ixo_client
