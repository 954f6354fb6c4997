// The bookmark kind of sync: the engine's owned-kind adapter over the local
// bookmark model. It projects local rows into ranked, stamped bookmark
// entities, adopts existing local bookmarks that match server ones instead
// of duplicating them, plans arrivals parents first (parking items whose
// folder or Space is not here yet, repairing parent cycles) and lands a plan
// as one database batch per Space. Runs on the sync worker thread; the model
// is reached only through IxoSyncBookmarkAccess.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ixo_sync_bookmark_access.h"
#include "ixo_sync_entities.h"
#include "ixo_sync_local_rows.h"
#include "ixo_sync_owned_kind.h"
#include "ixo_sync_owners.h"

namespace ixo_client::sync {

// No value for bytes that are not a bookmark payload.
std::optional<BookmarkEntity> DecodeBookmarkPayload(const std::optional<std::string>& bytes);
std::string EncodeBookmarkPayload(const BookmarkEntity& entity);

// Result of pairing never-synced local bookmarks with server bookmarks.
struct BookmarkAdoption {
  std::map<std::string, std::string> pairs;           // server id -> local guid
  std::map<std::string, std::string> mergedPayloads;  // server id -> encoded payload
  std::set<std::string> uploadIds;        // the merge differs from the server's copy
  std::set<std::string> localRewriteIds;  // the merge differs from the local content
  int32_t unmatchedServerFolderCount = 0;
  int32_t failureCount = 0;
};

// What a retry of held-back server bookmarks did: the ids adoption paired
// with never-synced local bookmarks, and those whose sync id is now written
// into the local model.
struct PendingRetryResult {
  std::set<std::string> adoptedIds;
  std::set<std::string> boundIds;
};

// Walks the server tree place by place (a Space's top level, then each
// paired or bound folder) and pairs, within one place, folders by title and
// bookmarks by URL, equal keys in server rank order against local index
// order. Pure.
BookmarkAdoption AdoptBookmarks(const std::vector<BookmarkEntity>& server,
                                const std::vector<LocalBookmark>& local,
                                const OwnerResolver& resolver, int64_t wallClockOffsetMs);

// For each sibling group (Space top level or folder) of exportable rows, in
// local order: the sync id -> rank key to send. Existing keys that already
// agree with the local order are kept; only moved or new rows get new ones.
std::map<std::string, std::string> RankLocalSiblings(
    const std::vector<const LocalBookmark*>& rows_in_order,
    const std::map<std::string, std::string>& reconciled_ranks);

// The key of a place among local rows: the Space id, NUL, the parent guid
// (empty for the Space's top level).
std::string BookmarkPlaceKey(const std::string& space, const std::optional<std::string>& parent);

// Anchor cycles among planned entities (id -> entity): each cycle's member
// with the oldest placement goes back where it was last in sync (or to its
// Space's top level), stamped above every member. Returns the repaired ids.
// Positions of rows by their guid or their sync id in one flat table,
// made over the rows, then kept up to date as batches move them; a key
// held by several rows finds the last of them. The rows are read, never
// kept.
class BookmarkRowLookup {
 public:
  enum class By { kGuid, kSyncId };
  void Build(const std::vector<LocalBookmark>& rows, By by);
  // After the rows given last moved: `now_at` has each old position's new
  // one (kGone: the row left), `came` the positions of the rows that came
  // in. False, the lookup then unusable, when it cannot follow (a key was
  // held by several rows): Build again.
  [[nodiscard]] bool Follow(const std::vector<LocalBookmark>& rows,
                            const std::vector<uint32_t>& now_at, const std::vector<size_t>& came);
  void Clear();
  // The position in the rows given to Build, or npos.
  size_t Find(std::string_view key) const;
  static constexpr size_t npos = static_cast<size_t>(-1);
  static constexpr uint32_t kGone = static_cast<uint32_t>(-1);

 private:
  std::string_view KeyOf(size_t i) const;
  bool HasKey(size_t i) const { return by_ == By::kGuid || static_cast<bool>((*rows_)[i].syncId); }
  // A slot holds the high half of its key's hash over position + 1; 0 is
  // free, kLeft held a row that left. The high half also picks the slot
  // a probe starts at, so the slots can be placed again without a key.
  static constexpr uint64_t kTagMask = ~uint64_t{0} << 32;
  static constexpr uint64_t kLeft = kTagMask;
  static uint64_t TagOf(uint64_t hash) { return hash & kTagMask; }
  static size_t PositionOf(uint64_t slot) { return static_cast<size_t>(slot & ~kTagMask) - 1; }
  static bool Holds(uint64_t slot) { return (slot & ~kTagMask) != 0; }
  size_t StartOf(uint64_t tag) const { return static_cast<size_t>(tag >> 32) & (slots_.size() - 1); }
  // Room for `keys` keys at four fifths full, the held slots placed anew.
  void Resize(size_t keys);
  void Insert(uint64_t hash, size_t i);
  const std::vector<LocalBookmark>* rows_ = nullptr;
  By by_ = By::kGuid;
  std::vector<uint64_t> slots_;
  size_t held_ = 0;   // slots with a row
  size_t taken_ = 0;  // slots not free: held, or kLeft
  bool shared_key_ = false;
};

// Repairs parent cycles among the planned items and the local folders they
// pass through (`local`: local folders as this device would send them). A
// repaired local folder joins `planned`, and `joined` when given.
std::set<std::string> BreakBookmarkCycles(std::map<std::string, BookmarkEntity>& planned,
                                          const std::map<std::string, BookmarkEntity>& local,
                                          const OwnedTable& table, int64_t* stamp_out,
                                          std::vector<std::string>* joined = nullptr);

class BookmarkOwnedKind final : public OwnedKindAdapter {
 public:
  BookmarkOwnedKind(IxoSyncBookmarkAccess* access, OwnedTableFile* table_file,
                    std::function<std::string()> mint_sync_id,
                    std::function<std::string()> new_local_guid);
  ~BookmarkOwnedKind() override;

  const char* Name() const override { return "bookmarks"; }
  const char* EntityTag() const override { return "ixo-bookmark"; }
  int32_t KindIndex() const override { return 0; }  // Bookmarks are kind 0, pins 1, URL rules 2.
  OwnedTableFile& TableFile() override { return *table_file_; }
  std::optional<std::string> TableKeyOf(const EntityPayload& payload) const override;
  std::string EntityKey(const std::string& sync_id) const override {
    return "ixo-bookmark:" + sync_id;
  }
  std::vector<std::string> OwnerCandidates(const std::string& payload) const override;
  bool RefreshLocal() override;
  uint64_t LocalRevision() const override;
  std::set<std::string> KnownIds() override;
  OwnedActionGroups ScanLocal(const OwnedTable& table, const OwnedOwnerMaps& owners,
                              int64_t hlc_now, int64_t hlc_max_seen,
                              int64_t wall_clock_offset_ms) override;
  bool ReconcileLocal(const OwnedTable& table, const OwnedOwnerMaps& owners, int64_t stamp,
                      OwnedRowSet& rows) override;
  // Held-back payloads (rows' pending applies) adopt matching local
  // bookmarks before the next scan would mint fresh ids for them.
  PendingRetryResult RetryPendingApplies(const std::map<std::string, ParkedOwnedItem>& pending,
                                         const OwnedOwnerMaps& owners,
                                         int64_t wall_clock_offset_ms);
  OwnedParkedAdoption AdoptParked(const std::map<std::string, ParkedOwnedItem>& parked,
                                  const OwnedOwnerMaps& owners,
                                  int64_t wall_clock_offset_ms) override;
  OwnedPlanOutput Plan(const OwnedPlanInput& input) override;
  OwnedLandingOutcome Land(const OwnedLandingInput& input) override;
  std::set<std::string> BindAssignedIds(
      const std::map<std::string, std::string>& assigned) override;
  bool ReassignOwners(const std::set<std::string>& keys, const OwnedOwnerMaps& owners,
                      OwnedOwnerReassignment& result) override;
  void ExpectArrivals(size_t count) override { access_->ExpectRows(count); }
  void HoldLocalWrites(bool hold) override { access_->HoldWrites(hold); }
  bool CommitLocalWrites() override { return access_->CommitHeldWrites(); }

  // The access's cached rows the kind works on (it keeps no copy).
  const std::vector<LocalBookmark>& local_rows() { return Rows(); }
  // The rows the lookups find (null: none).
  const LocalBookmark* RowOfGuidForTesting(const std::string& guid) { return RowOfGuid(guid); }
  const LocalBookmark* RowOfSyncIdForTesting(const std::string& id) { return RowOfSyncId(id); }
  // How often the lookups were made over every row: a batch folded into
  // the cache is followed instead.
  uint64_t row_walks() const { return row_walks_; }
  // The projection a plan makes of the rows of `only` (no ids minted).
  OwnedActionGroups ProjectSomeForTesting(const OwnedTable& table, const OwnedOwnerMaps& owners,
                                          int64_t hlc_now, const std::set<std::string>& only) {
    return Project(table, owners, hlc_now, 0, 0, /*mint=*/false, &only);
  }

 private:
  // The exportable local rows as entities, ranked and stamped; `mint` gives
  // rows without a sync id a new one (only in the result). With `only`, the
  // payloads and owners of those ids alone (ranked among all their siblings).
  OwnedActionGroups Project(const OwnedTable& table, const OwnedOwnerMaps& owners, int64_t hlc_now,
                            int64_t hlc_max_seen, int64_t wall_clock_offset_ms, bool mint,
                            const std::set<std::string>* only = nullptr);
  // Sync id -> rank key as the local order of the given places would send
  // it (places as (Space id, parent guid or "")).
  std::map<std::string, std::string> LocalRanksIn(
      const OwnedTable& table, const std::set<std::pair<std::string, std::string>>& places);
  // A server deletion that must not be applied: the item changed here or
  // on the server since the last agreement.
  bool TombstoneKept(const std::string& id, const OwnedTable& table, const OwnerResolver& resolver,
                     int64_t hlc_now, int64_t wall_clock_offset_ms);
  // The access's cached rows, the lookups made again when the cache
  // changed since; empty while the cache is invalid. A reference into them
  // lasts until the next call that changes the cache (a read or a batch).
  std::vector<LocalBookmark>& Rows();
  // False while the cache is invalid.
  bool HaveRows();
  const LocalBookmark* RowOfSyncId(const std::string& sync_id);
  const LocalBookmark* RowOfGuid(const std::string& guid);
  // The rows of one place: a run of the cache, which is sorted by Space
  // and parent first.
  std::pair<size_t, size_t> PlaceRange(const std::string& space, const std::string& parent);
  // The local row as the entity this device would send, stamped against the
  // reconciled snapshot; no value when the row cannot be exported.
  std::optional<BookmarkEntity> LocalEntity(const LocalBookmark& row, const OwnedTable& table,
                                            const OwnerResolver& resolver,
                                            const std::string& rank, int64_t hlc_now,
                                            int64_t hlc_max_seen, int64_t offset);
  // The same, `known` being the table's row of the row's sync id (null:
  // none), already found.
  std::optional<BookmarkEntity> LocalEntity(const LocalBookmark& row, const OwnedTableRow* known,
                                            const OwnerResolver& resolver,
                                            const std::string& rank, int64_t hlc_now,
                                            int64_t hlc_max_seen, int64_t offset);
  // The same against `reconciled`, the known row's snapshot already read.
  std::optional<BookmarkEntity> LocalEntity(const LocalBookmark& row,
                                            const std::optional<BookmarkEntity>& reconciled,
                                            const OwnerResolver& resolver,
                                            const std::string& rank, int64_t hlc_now,
                                            int64_t hlc_max_seen, int64_t offset);

  IxoSyncBookmarkAccess* access_;
  OwnedTableFile* table_file_;
  std::function<std::string()> mint_sync_id_;
  std::function<std::string()> new_local_guid_;
  // The access's cache serial the lookups below were made at; none at first.
  uint64_t rows_serial_ = static_cast<uint64_t>(-1);
  std::vector<LocalBookmark>* rows_ = nullptr;  // the access's; null: invalid
  // What Rows() hands out while the cache is invalid. A member, not a
  // thread_local: this runtime runs a thread_local's destructor after the
  // thread's storage is freed, and sync threads end while others allocate.
  std::vector<LocalBookmark> no_rows_;
  BookmarkRowLookup by_guid_;
  BookmarkRowLookup by_sync_id_;
  size_t looked_up_rows_ = 0;  // how many rows the lookups were made over
  uint64_t row_walks_ = 0;
  // The positions of the rows with a sync id, in id order (a tie in
  // position order), made by the first projection after the cache changed
  // that lent no ids.
  std::vector<uint32_t> id_order_;
  // Whether a row has no sync id yet, found on first use after the cache
  // changed.
  bool AnyUnsynced();
  std::optional<bool> any_unsynced_;
  // Pairs adoption made since the last reload, not yet written locally.
  std::map<std::string, std::string> adopted_pairs_;
  // By sync id, what the last projection learnt of a row: the rank its
  // reconciled payload (by hash) holds, and whether the row as it was
  // then (its inputs by hash) came out as that payload. Such a row comes
  // out the same whatever the clocks say, so an idle pass neither decodes
  // nor encodes it.
  // The reconciled block it was last told by is kept: the very same block
  // holds the same bytes, so they are not hashed again.
  struct ProjectionMemo {
    OptionalSharedString id;  // the row's own block
    SharedBytes block;
    uint64_t reconciled = 0;
    uint64_t inputs = 0;
    // What `inputs` was made of besides the row and its parent's id, which
    // stay while the cache serial does (no id lent): the serial, the rank
    // and the owner, by one hash of theirs. Equal parts make equal inputs.
    uint64_t inputsParts = 0;
    // The rank: a short one here, a longer one as where `block` holds its
    // bytes (a string in every memo took its room twice over).
    char rankText[6] = {};
    uint8_t rankSize = 0;
    bool inSync = false;
    // False when the rank cannot be kept: too long, or not held as it is
    // in `bytes` (the block to be).
    bool KeepRank(const std::string& bytes, std::string_view rank);
    std::string_view Rank() const;
  };
  // Memos in blocks of thousands: new ids grow it without a second copy of
  // the whole, and a landing's many memos take few allocations (a block of
  // a few memos each cost a good part of the first pass). Slots past the
  // size hold no block.
  class ProjectionMemos {
   public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    ProjectionMemo& operator[](size_t i) { return blocks_[i / kBlock][i % kBlock]; }
    ProjectionMemo& emplace_back();
    void resize(size_t size);
    void swap(ProjectionMemos& other) noexcept;

   private:
    static constexpr size_t kBlock = 4096;
    std::vector<std::unique_ptr<ProjectionMemo[]>> blocks_;
    size_t size_ = 0;
  };
  // In id order, walked beside the rows' ids: a hashed map of copied ids
  // took about twice the room.
  ProjectionMemos projection_memo_;
};

}  // namespace ixo_client::sync
