// IxoSyncBookmarkAccess: how the bookmark kind reads and changes the local
// bookmarks. Called on the sync worker thread; every database step runs as a
// closure on the user-interface thread through `runOnUi` while the worker
// waits. The key-service worker owns it. A closure that did not run or found
// no open database leaves the cache invalid and the operation answers false
// or `Failed`; nothing is thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ixo_sync_local_rows.h"

namespace ixo_client {

class LocalStore;
struct LocalStoreItem;

// Runs a closure on the user-interface thread and waits for it; false when
// it did not run (worker stopping, user-interface side gone, not started in
// time). The closure is copied, so a withdrawn one can be dropped later.
using SyncRunOnUi = std::function<bool(const std::function<void()>&)>;

// The database hooks the coordinator hands to the three accesses. Called on
// the user-interface thread only.
struct LocalStoreSyncHooks {
  // The account's open database, or null (closed, or another account now).
  std::function<LocalStore*()> openStore;
  // Raised around sync's bulk writes: saves then schedule no sync round.
  std::function<void(bool)> setSyncWriting;
  // After a bookmark or pinned-tab batch was written.
  std::function<void()> itemsChanged;
  // Writes the user interface's deferred store changes now.
  std::function<void()> flushDeferredWrites;
  // Makes the Space manager reload its live URL rules.
  std::function<void()> urlRulesChanged;
};

// Sync ids in byte order, each sharing the block of the row that holds it;
// an id held by several rows is listed once for each of them. A flat list
// of one pointer and a leading word an id: a tree of copied strings took
// some ten times the room.
class BookmarkSyncIds {
 public:
  struct Entry {
    uint64_t lead = 0;  // the first eight bytes, big-endian: most compares end here
    OptionalSharedString id;
  };
  static Entry EntryOf(const OptionalSharedString& id);
  // Sorted in place; `entries` may hold repeats.
  void Assign(std::vector<Entry> entries);
  // Takes one listing of each of `gone` out (each must be listed) and
  // lists `come`; both in any order.
  void Change(std::vector<Entry> gone, std::vector<Entry> come);
  bool contains(std::string_view id) const;
  bool empty() const { return entries_.empty(); }
  // Listings, repeats included.
  size_t size() const { return entries_.size(); }
  const std::vector<Entry>& entries() const { return entries_; }
  std::set<std::string> ToSet() const;
  friend bool operator==(const BookmarkSyncIds& a, const BookmarkSyncIds& b);

 private:
  std::vector<Entry> entries_;
};

// Positions of the snapshot's rows by their guid: a slot holds the high
// half of the guid's hash over position + 1 (0: free), so most probes end
// without reading a row. Made again whenever the rows moved; the rows are
// passed to each lookup, never kept.
class BookmarkGuidIndex {
 public:
  void Build(const std::vector<LocalBookmark>& rows);
  // After the rows moved: the row at position p went to `moved_to[p]`
  // (kGone: left), and the rows at `added` came in. Only the rows that
  // came in are hashed; Build again when the slots would fill up.
  static constexpr uint32_t kGone = ~uint32_t{0};
  void Remap(const std::vector<LocalBookmark>& rows, const std::vector<uint32_t>& moved_to,
             const std::vector<size_t>& added);
  void Clear();
  // The position in `rows` (those given to Build), or npos.
  size_t Find(const std::vector<LocalBookmark>& rows, std::string_view guid) const;
  static constexpr size_t npos = static_cast<size_t>(-1);

 private:
  static constexpr uint64_t kTagMask = ~uint64_t{0} << 32;
  // A slot whose row left: probes go on past it, as past a row of
  // another guid.
  static constexpr uint64_t kLeft = ~kTagMask;
  std::vector<uint64_t> slots_;
  size_t used_ = 0;  // slots that are not free, left ones included
};

// How a folded batch moved a snapshot's rows: the positions rows left, as
// they were before, and the positions rows came in at, as they are after;
// both ascending. The rows between keep their order.
struct BookmarkRowMoves {
  std::vector<size_t> out;
  std::vector<size_t> in;
};

// The bookmark trees of all Spaces as sync sees them.
struct BookmarkSnapshot {
  bool valid = false;
  std::vector<LocalBookmark> rows;  // in BookmarkSnapshotLess order
  BookmarkSyncIds syncIds;          // of every bookmark and folder row
  BookmarkGuidIndex byGuid;         // of every row in `rows`
  // What tells an unchanged database and lets a batch be folded in
  // without a walk of every row: the store and the fingerprint of its rows
  // and roots the snapshot shows (0: not known), the store's change serial
  // it shows (0: not known; the fingerprint then tells) and the Spaces'
  // roots.
  const LocalStore* store = nullptr;  // compared, never followed
  uint64_t fingerprint = 0;
  uint64_t storeSerial = 0;
  std::set<std::string> roots;
  // Of the fold that made it from the snapshot before; empty after a walk.
  BookmarkRowMoves moves;
  // The row of `guid`, or null.
  const LocalBookmark* RowOf(std::string_view guid) const {
    const size_t at = byGuid.Find(rows, guid);
    return at == BookmarkGuidIndex::npos ? nullptr : &rows[at];
  }
};

namespace sync {
struct LocalBookmarkOp;
}

enum class BookmarkApplyOpKind : int32_t {
  BindSyncId = 0,
  CreateRow = 1,
  MoveRow = 2,
  EditRow = 3,
  DeleteRow = 4,
};

// One local change; each kind reads only its own fields.
struct BookmarkApplyOp {
  BookmarkApplyOpKind kind = BookmarkApplyOpKind::BindSyncId;
  std::string localGuid;                    // BindSyncId, MoveRow, EditRow, DeleteRow
  std::string syncId;                       // BindSyncId
  std::optional<std::string> newSyncId;     // CreateRow
  std::string newGuid;                      // CreateRow
  std::string spaceId;                      // CreateRow
  std::string profileId;                    // CreateRow
  std::optional<std::string> parentGuid;    // CreateRow; absent: the Space's root
  int32_t idx = 0;                          // CreateRow
  bool isFolder = false;                    // CreateRow
  std::string title;                        // CreateRow
  std::string url;                          // CreateRow; ignored for a folder
  std::optional<std::string> secondaryUrl;  // CreateRow
  std::optional<std::string> secondaryTitle;  // CreateRow
  int32_t source = 0;                       // CreateRow
  int64_t createdDate = 0;                  // CreateRow; 0 or less: the time of the apply
  std::optional<int64_t> contentUpdatedDate;  // CreateRow
  std::optional<int64_t> locationUpdatedDate;  // CreateRow; the kind's own, not stored
  std::optional<std::string> newParentGuid;  // MoveRow; absent: the root of newSpaceId
  std::string newSpaceId;                   // MoveRow
  int32_t newIdx = 0;                       // MoveRow
  bool locationChanged = false;             // MoveRow: stamp locationUpdatedDate
  std::optional<std::string> editTitle;     // EditRow
  std::optional<std::string> editUrl;       // EditRow; bookmarks only, empty ignored
  // EditRow: outer present sets the value, inner absent clears it.
  std::optional<std::optional<std::string>> editSecondaryUrl;
  std::optional<std::optional<std::string>> editSecondaryTitle;
};

enum class BookmarkApplyResult : int32_t {
  Applied = 0,
  FolderNotEmpty = 1,
  RowConflict = 2,
  Failed = 3,
};

// Orders by (spaceId, parentGuid or "", idx, guid), strings byte-wise.
bool BookmarkSnapshotLess(const LocalBookmark& a, const LocalBookmark& b);
// User-interface thread: every bookmark and folder reachable from a Space's
// bookmark root, breadth first, then sorted; with room for `room` rows
// when there are fewer.
BookmarkSnapshot BuildBookmarkSnapshot(const LocalStore& store, size_t room = 0);
// User-interface thread: the fingerprint BuildBookmarkSnapshot records,
// from every row, Space and profile of `store`.
uint64_t BookmarkStoreFingerprint(const LocalStore& store);

// User-interface thread: one batch of store ops folded into a snapshot of
// the store made before it, without a walk of every row. Made right before
// the batch is written (it notes the rows the batch can reach as they
// were), then `Into` once it was written.
class BookmarkBatchFold {
 public:
  BookmarkBatchFold(LocalStore& store, const std::vector<sync::LocalBookmarkOp>& ops);
  // False, `snapshot` then unusable, when the batch reached further than a
  // fold can follow (a Space's root changed, a folder with rows the batch
  // did not write came into the tree or left it): the caller builds the
  // snapshot anew.
  [[nodiscard]] bool Into(BookmarkSnapshot& snapshot);

 private:
  struct Before {
    OptionalSharedString syncId;  // of a bookmark or folder row
    uint64_t hash = 0;                  // 0: no row
    // Set by Into: the row now (null: gone), whether the snapshot lists it
    // and whether it stays there as it is.
    const LocalStoreItem* now = nullptr;
    bool listed = false;
    size_t listedAt = 0;  // its position in the snapshot's rows, when listed
    bool kept = false;
  };
  struct GuidHash {
    using is_transparent = void;
    size_t operator()(std::string_view guid) const { return std::hash<std::string_view>{}(guid); }
  };
  void Note(std::string_view guid);
  void NoteParentAndSiblings(const std::optional<std::string>& parent);

  LocalStore& store_;
  const std::vector<sync::LocalBookmarkOp>& ops_;
  // Looked up for every sibling of every place a slice adds to: hashed.
  std::unordered_map<std::string, Before, GuidHash, std::equal_to<>> before_;
};

class IxoSyncBookmarkAccess {
 public:
  IxoSyncBookmarkAccess(SyncRunOnUi runOnUi, LocalStoreSyncHooks hooks);
  virtual ~IxoSyncBookmarkAccess();
  IxoSyncBookmarkAccess(const IxoSyncBookmarkAccess&) = delete;
  IxoSyncBookmarkAccess& operator=(const IxoSyncBookmarkAccess&) = delete;

  // Reads the database into the cache; on true `out` (when given) holds the
  // rows. A database unchanged since the cache was made is not read again.
  [[nodiscard]] virtual bool ReadAll(std::vector<LocalBookmark>* out);
  // From the cache only: false (and `out` untouched) while it is invalid.
  [[nodiscard]] virtual bool LocalSyncIds(std::set<std::string>* out);
  // The cache's own ids, or null while the cache is invalid; valid until
  // the next call that changes the cache.
  virtual const BookmarkSyncIds* CachedSyncIds() const;
  [[nodiscard]] virtual bool CachedRows(std::vector<LocalBookmark>* out);
  // Cached rows of one parent (absent: the Space's root), by idx then guid.
  virtual std::vector<LocalBookmark> ChildrenOf(const std::optional<std::string>& parentGuid,
                                                const std::string& spaceId);
  // Cached rows of several places, each a Space and a parent (empty: the
  // Space's root), place after place in the cache's order; each place is one
  // run of the cache, found by a binary search (the cache is sorted by Space
  // and parent first).
  virtual std::vector<LocalBookmark> RowsOfPlaces(
      const std::set<std::pair<std::string, std::string>>& places);
  virtual bool Contains(const std::string& guid);
  virtual std::optional<bool> IsFolder(const std::string& guid);
  // The whole batch in one database write, or none of it; the cache then
  // shows the database after the attempt. The ops are taken: a caller done
  // with them moves them in.
  [[nodiscard]] virtual BookmarkApplyResult Apply(std::vector<BookmarkApplyOp> ops);
  // About how many rows the coming batches bring (a large page landing
  // slice by slice): an empty cache makes room for all of them at the next
  // batch instead of growing, and keeping its old block, batch by batch.
  // 0 once they came: room they left unused is given back.
  virtual void ExpectRows(size_t count);
  // While held, each batch Apply writes is committed when it lands but not
  // waited for on the disk: a killed program keeps every batch landed
  // before, and a landing of many batches waits for the disk once, at
  // CommitHeldWrites or at the database's next save of its own.
  virtual void HoldWrites(bool hold) { hold_writes_ = hold; }
  // False when the landed batches could not be made sure on the disk: the
  // cache is read again before anything relies on them.
  [[nodiscard]] virtual bool CommitHeldWrites();
  // The cache's own rows (in BookmarkSnapshotLess order), or null while the
  // cache is invalid; valid until the next call that changes the cache (the
  // serial then moves). A caller may change a row for a computation that
  // makes no call on this object meanwhile, and puts it back before the next.
  virtual std::vector<LocalBookmark>* LentRows() {
    return cache_.valid ? &cache_.rows : nullptr;
  }
  // Changes whenever the cache does: rows copied at one value are current
  // while it stays.
  uint64_t cache_serial() const { return cache_serial_; }
  // How the rows moved since the cache had `serial`, when the one change
  // since was a batch folded in; null otherwise (made again or invalid).
  const BookmarkRowMoves* RowMovesSince(uint64_t serial) const {
    return cache_.valid && folded_from_ == serial ? &cache_.moves : nullptr;
  }
  // How many reads and batches went over every row of the database (a sum
  // or a walk): the rounds that change nothing add none.
  uint64_t row_walks() const { return row_walks_; }

 private:
  bool Rebuild();
  void SetCache(BookmarkSnapshot snapshot);

  SyncRunOnUi runOnUi_;
  LocalStoreSyncHooks hooks_;
  BookmarkSnapshot cache_;
  uint64_t cache_serial_ = 0;
  // The serial the cache had before the batch folded into it; none after
  // any other change.
  uint64_t folded_from_ = static_cast<uint64_t>(-1);
  uint64_t row_walks_ = 0;
  size_t expected_rows_ = 0;
  bool hold_writes_ = false;
  bool writes_held_ = false;  // a held batch ran since the last wait
};

}  // namespace ixo_client
