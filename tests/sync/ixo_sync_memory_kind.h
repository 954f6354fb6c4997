// An owned kind over a small in-memory tree of items (id, parent, title),
// carried as bookmark payloads under one Space. It plans, lands, scans and
// reconciles honestly over its own model so the engine's owned-kind passes
// can be driven through the real engine and the tests' sync server. Read
// failures and landing failures can be switched on; every landing is logged.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ixo_sync_engine.h"
#include "ixo_sync_test_space_access.h"

namespace ixo_client::sync {

struct MemoryItem {
  std::string parent;  // empty at the top level
  std::string title;
  bool operator==(const MemoryItem&) const = default;
};

inline constexpr char kMemoryKindSpace[] = "space-1";

// A device's Spaces: the default Space and the memory kind's Space, whose
// local id is its global uuid.
class MemoryKindSpaces final : public ixo_sync_test::TableSpaceAccess {
 public:
  MemoryKindSpaces() {
    LocalSpace space;
    space.id = kMemoryKindSpace;
    space.profileId = "Default";
    space.name = "Items";
    visible.push_back(space);
    uuids[kMemoryKindSpace] = kMemoryKindSpace;
    profile_uuids["Default"] = "profile-default";
  }
};

class MemoryKind final : public OwnedKindAdapter {
 public:
  explicit MemoryKind(std::wstring table_path) : file_(std::move(table_path), this) {}

  // The local model, changed by the tests between rounds.
  std::map<std::string, MemoryItem> items;
  bool refresh_fails = false;  // RefreshLocal answers false
  bool reads_fail = false;     // scans and reconciles cannot read the model
  bool land_fails = false;     // every landing is refused and rolled back
  bool always_plan = false;    // plans and lands even when nothing arrived
  int plan_calls = 0;
  // Ids in the order the landings applied them.
  std::vector<std::string> landed_order;
  int land_calls = 0;
  // Called at the start of every Land and every CanCommit (a test may stop
  // the engine there).
  std::function<void()> on_land;
  std::function<void()> on_can_commit;
  // Handed each table the engine saves, before it is written.
  std::function<void(const OwnedTable&)> on_save;

  const char* Name() const override { return "bookmarks"; }
  const char* EntityTag() const override { return "ixo-bookmark"; }
  int32_t KindIndex() const override { return 0; }
  OwnedTableFile& TableFile() override { return file_; }
  std::optional<std::string> TableKeyOf(const EntityPayload& payload) const override;
  std::string EntityKey(const std::string& key) const override { return "ixo-bookmark:" + key; }
  std::vector<std::string> OwnerCandidates(const std::string& payload) const override;
  bool AlwaysPlan() const override { return always_plan; }
  bool RefreshLocal() override { return !refresh_fails; }
  std::set<std::string> KnownIds() override;
  OwnedActionGroups ScanLocal(const OwnedTable& table, const OwnedOwnerMaps& owners,
                              int64_t hlc_now, int64_t hlc_max_seen,
                              int64_t wall_clock_offset_ms) override;
  bool ReconcileLocal(const OwnedTable& table, const OwnedOwnerMaps& owners, int64_t stamp,
                      OwnedRowSet& rows) override;
  OwnedPlanOutput Plan(const OwnedPlanInput& input) override;
  OwnedLandingOutcome Land(const OwnedLandingInput& input) override;
  bool CanCommit() override {
    if (on_can_commit) on_can_commit();
    return true;
  }
  // Items of a purged Space that still exist move to the default Space;
  // the others leave the table.
  bool ReassignOwners(const std::set<std::string>& keys, const OwnedOwnerMaps&,
                      OwnedOwnerReassignment& result) override {
    for (const std::string& key : keys) {
      if (!items.count(key)) continue;
      result.kept.insert(key);
      result.newOwner[key] = kSyncDefaultSpaceId;
    }
    return true;
  }

  // The item as a payload, stamped against `base` (a reconciled payload):
  // unchanged fields keep base's stamps, changed ones get `stamp`.
  static std::string Encode(const std::string& id, const MemoryItem& item,
                            const std::optional<std::string>& base, int64_t stamp);
  static std::optional<MemoryItem> Decode(const std::string& payload);

 private:
  class File final : public OwnedTableFile {
   public:
    File(std::wstring path, MemoryKind* kind) : OwnedTableFile(std::move(path)), kind_(kind) {}
    bool Save(const OwnedTable& table) override {
      if (kind_->on_save) kind_->on_save(table);
      return OwnedTableFile::Save(table);
    }

   private:
    MemoryKind* const kind_;
  };

  File file_;
};

}  // namespace ixo_client::sync
