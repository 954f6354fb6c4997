// PinOwnedKind: the pinned tabs of the current pinned-tab scope as one owned
// kind of the sync engine. It keeps a snapshot of the scope's pins taken at
// the start of each round and stops committing, marking deletions and
// landing once the scope moves under that snapshot. Sync worker thread; the
// local model is reached only through IxoSyncPinAccess.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_sync_owned_kind.h"
#include "ixo_sync_owned_projection.h"
#include "ixo_sync_pin_access.h"

namespace ixo_client::sync {

// Where a new pin of an owner goes in the current scope; both absent for the
// application scope.
struct PinPlacement {
  std::optional<std::string> spaceId;
  std::optional<std::string> profileId;
};

// Of pins sharing a lineage in one place: exact duplicates are removed, the
// other variants get a lineage of their own derived from the shared one.
std::vector<PinApplyOp> SeparatePinVariants(const std::vector<LocalPinTab>& rows);
// Creations, new lineages and moves first, field edits next, removals last;
// stable inside each class.
std::vector<PinApplyOp> SortPinApplyOps(std::vector<PinApplyOp> ops);
// Keys whose local title, url, partner or owner differ from the agreed ones.
std::set<std::string> LocallyChangedPins(const std::map<std::string, std::string>& local_payloads,
                                         const OwnedTable& table);

// The per-kind steps of the shared local projection.
struct PinProjectionKind {
  using Item = LocalPinTab;
  using Entity = PinTabEntity;
  static std::optional<std::string> RowKey(const LocalPinTab& pin, const OwnerResolver& resolver);
  static std::optional<std::string> OwnerKey(const LocalPinTab& pin,
                                             const OwnerResolver& resolver);
  static std::optional<PinTabEntity> Project(const LocalPinTab& pin,
                                             const OwnerResolver& resolver);
  static std::string GroupKey(const PinTabEntity& entity);
  static std::optional<PinTabEntity> Stored(const EntityPayload& payload);
  static const OptionalSyncFieldValue& RankField(const PinTabEntity& entity);
  static PinTabEntity Stamp(const PinTabEntity& projected,
                            const std::optional<PinTabEntity>& stored, const LocalPinTab& pin,
                            const std::string& rank, int64_t stamp, int64_t hlc_max,
                            int64_t wall_clock_offset_ms);
};

class PinOwnedKind final : public OwnedKindAdapter {
 public:
  using NewId = std::function<std::string()>;
  // The access object and the table file belong to the caller and outlive
  // the kind; `new_id` names pins that landing creates.
  PinOwnedKind(IxoSyncPinAccess* pin_access, OwnedTableFile* table_file, NewId new_id);
  ~PinOwnedKind() override;

  const char* Name() const override { return "pins"; }
  const char* EntityTag() const override { return "ixo-pin"; }
  int32_t KindIndex() const override { return 1; }  // Bookmarks are kind 0, pins 1, URL rules 2.
  OwnedTableFile& TableFile() override { return *table_file_; }
  std::optional<std::string> TableKeyOf(const EntityPayload& payload) const override;
  std::string EntityKey(const std::string& table_key) const override;
  std::vector<std::string> OwnerCandidates(const std::string& payload) const override;
  // An undone partner link is cleared from the agreed state (RewriteReconciled).
  bool RewritesReconciled() const override { return true; }
  std::map<std::string, std::string> RewriteReconciled(
      const std::map<std::string, std::string>& reconciled, int64_t stamp,
      const OwnedOwnerMaps& owners) override;
  bool RefreshLocal() override;
  // Empty: the orphan pass lands no pin.
  std::set<std::string> KnownIds() override { return {}; }
  OwnedActionGroups ScanLocal(const OwnedTable& table, const OwnedOwnerMaps& owners,
                              int64_t hlc_now, int64_t hlc_max_seen,
                              int64_t wall_clock_offset_ms) override;
  bool ReconcileLocal(const OwnedTable& table, const OwnedOwnerMaps& owners, int64_t stamp,
                      OwnedRowSet& rows) override;
  OwnedPlanOutput Plan(const OwnedPlanInput& input) override;
  OwnedLandingOutcome Land(const OwnedLandingInput& input) override;
  bool ReassignOwners(const std::set<std::string>& keys, const OwnedOwnerMaps& owners,
                      OwnedOwnerReassignment& result) override;
  bool CanCommit() override;

  // Sets `stale_` once the live scope moved from the snapshot; never clears it.
  void RefreshStale();
  void SetSnapshot(std::vector<LocalPinTab> rows, std::string scope_name,
                   std::optional<std::string> scope_key, uint64_t generation);
  std::optional<PinPlacement> PlacementFor(const OwnerResolver& resolver,
                                           const std::string& owner) const;
  std::map<std::string, std::string> LocalPayloadsFor(const std::set<std::string>& keys,
                                                      const OwnedTable& table,
                                                      const OwnerResolver& resolver,
                                                      int64_t stamp,
                                                      int64_t wall_clock_offset_ms) const;
  const std::vector<LocalPinTab>& rows() const { return rows_; }
  bool stale() const { return stale_; }

 private:
  // The snapshot may be used for commits, deletions and landing.
  bool SnapshotCurrent();
  bool HasPartneredRowWithKey(const std::string& key, const OwnerResolver& resolver) const;
  void SetCachedPartners(const std::map<std::string, std::string>& partners,
                         const std::set<std::string>& cleared);
  void RemoveCachedPins(const std::set<std::string>& guids);

  IxoSyncPinAccess* pin_access_;
  OwnedTableFile* table_file_;
  NewId new_id_;
  std::vector<LocalPinTab> rows_;
  std::string scope_name_ = "profile";
  std::optional<std::string> scope_key_;
  uint64_t scope_generation_ = 0;
  bool stale_ = false;
};

// Marks table rows whose item is gone locally for deletion; shared by the
// pinned-tab and URL-rule kinds. Rows whose owner does not resolve here stay
// unmarked unless bypassed.
std::map<std::string, OwnedTableRow> MarkMissingRows(const OwnedTable& table,
                                                     const std::set<std::string>& live_keys,
                                                     const std::set<std::string>& exempt,
                                                     const std::set<std::string>& excluded,
                                                     const std::set<std::string>& bypass,
                                                     const OwnerResolver& resolver,
                                                     int64_t stamp);

}  // namespace ixo_client::sync
