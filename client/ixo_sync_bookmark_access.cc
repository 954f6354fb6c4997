#include "ixo_sync_bookmark_access.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "ixo_local_store.h"

namespace ixo_client {
namespace {

// What a row without a Space or profile reads as, one block for all.
const SharedString& DefaultSpaceIdText() {
  static const SharedString* const id = new SharedString(kDefaultSpaceId);
  return *id;
}

const SharedString& DefaultProfileIdText() {
  static const SharedString* const id = new SharedString("Default");
  return *id;
}

LocalBookmark BookmarkFromRow(const LocalStoreItem& row, const OptionalSharedString& parent) {
  LocalBookmark out;
  out.syncId = row.syncId;
  out.guid = row.guid;
  out.spaceId = row.spaceId ? row.spaceId.Text() : DefaultSpaceIdText();
  out.profileId = row.profileId ? row.profileId.Text() : DefaultProfileIdText();
  out.parentGuid = parent;
  out.idx = row.idx;
  out.isFolder = row.type == kItemFolder;
  out.title = row.title;
  out.url = row.url;
  out.secondaryUrl = row.secondaryUrl;
  out.secondaryTitle = row.secondaryTitle;
  out.source = row.source;
  out.createdDate = row.createdDate;
  out.contentUpdatedDate = row.contentUpdatedDate;
  out.locationUpdatedDate = row.locationUpdatedDate;
  return out;
}

// The op's texts move over: a slice's batch is thousands of ops, each
// text of which would otherwise be copied once more.
sync::LocalBookmarkOp ToStoreOp(BookmarkApplyOp&& op) {
  using sync::LocalBookmarkOpKind;
  sync::LocalBookmarkOp out;
  switch (op.kind) {
    case BookmarkApplyOpKind::BindSyncId:
      out.kind = LocalBookmarkOpKind::bindSyncId;
      out.guid = std::move(op.localGuid);
      out.syncId = std::move(op.syncId);
      break;
    case BookmarkApplyOpKind::CreateRow:
      out.kind = LocalBookmarkOpKind::create;
      out.guid = std::move(op.newGuid);
      out.syncId = std::move(op.newSyncId);
      out.parentGuid = std::move(op.parentGuid);
      out.spaceId = std::move(op.spaceId);
      out.profileId = std::move(op.profileId);
      out.index = op.idx;
      out.isFolder = op.isFolder;
      out.title = std::move(op.title);
      out.url = std::move(op.url);
      out.secondaryUrl = std::move(op.secondaryUrl);
      out.secondaryTitle = std::move(op.secondaryTitle);
      out.source = op.source;
      out.createdDate = op.createdDate;
      out.contentUpdatedDate = op.contentUpdatedDate;
      break;
    case BookmarkApplyOpKind::MoveRow:
      out.kind = LocalBookmarkOpKind::move;
      out.guid = std::move(op.localGuid);
      out.parentGuid = std::move(op.newParentGuid);
      out.spaceId = std::move(op.newSpaceId);
      out.index = op.newIdx;
      out.locationChanged = op.locationChanged;
      break;
    case BookmarkApplyOpKind::EditRow:
      out.kind = LocalBookmarkOpKind::update;
      out.guid = std::move(op.localGuid);
      out.newTitle = std::move(op.editTitle);
      out.newUrl = std::move(op.editUrl);
      out.hasNewSecondaryUrl = op.editSecondaryUrl.has_value();
      if (op.editSecondaryUrl) out.newSecondaryUrl = std::move(*op.editSecondaryUrl);
      out.hasNewSecondaryTitle = op.editSecondaryTitle.has_value();
      if (op.editSecondaryTitle) out.newSecondaryTitle = std::move(*op.editSecondaryTitle);
      break;
    case BookmarkApplyOpKind::DeleteRow:
      out.kind = LocalBookmarkOpKind::remove;
      out.guid = std::move(op.localGuid);
      break;
  }
  // Any other kind stays a bind of an empty guid, which names no row: the
  // batch fails whole.
  return out;
}

BookmarkApplyResult MapStoreCode(sync::LocalBookmarkOpResult code) {
  switch (code) {
    case sync::LocalBookmarkOpResult::ok:
      return BookmarkApplyResult::Applied;
    case sync::LocalBookmarkOpResult::folderNotEmpty:
      return BookmarkApplyResult::FolderNotEmpty;
    case sync::LocalBookmarkOpResult::alreadyExists:
      return BookmarkApplyResult::RowConflict;
    default:
      return BookmarkApplyResult::Failed;
  }
}

}  // namespace

bool BookmarkSnapshotLess(const LocalBookmark& a, const LocalBookmark& b) {
  static const std::string kNone;
  // std::string compares by unsigned bytes, a prefix first.
  return std::forward_as_tuple(a.spaceId, a.parentGuid ? *a.parentGuid : kNone, a.idx, a.guid) <
         std::forward_as_tuple(b.spaceId, b.parentGuid ? *b.parentGuid : kNone, b.idx, b.guid);
}

namespace {

bool IsTreeType(const LocalStoreItem& row) {
  return row.type == kItemBookmark || row.type == kItemFolder;
}

std::set<std::string> BookmarkRoots(const LocalStore& store) {
  std::set<std::string> roots;
  for (const LocalStoreSpace& space : store.Spaces()) {
    const std::string root = store.BookmarkRootGuidForSpace(space.profileId, space.spaceId);
    if (!root.empty()) roots.insert(root);
  }
  return roots;
}

uint64_t LeadOf(std::string_view id) {
  uint64_t lead = 0;
  for (size_t i = 0; i < 8; ++i) {
    lead = (lead << 8) | (i < id.size() ? static_cast<unsigned char>(id[i]) : 0);
  }
  return lead;
}

// Byte order, as std::string compares: the leads first, the texts only
// when those tie.
bool SyncIdLess(const BookmarkSyncIds::Entry& a, const BookmarkSyncIds::Entry& b) {
  if (a.lead != b.lead) return a.lead < b.lead;
  return !a.id.SharesWith(b.id) && *a.id < *b.id;
}

bool SameSyncId(const BookmarkSyncIds::Entry& a, const BookmarkSyncIds::Entry& b) {
  return a.lead == b.lead && (a.id.SharesWith(b.id) || *a.id == *b.id);
}

// The slot of a guid's position: the high half of its hash as a tag.
uint64_t GuidHash(std::string_view guid) { return std::hash<std::string_view>{}(guid); }

// FNV-1a (eight bytes a step where a text has them) over every field the
// snapshot or the tree walk reads; never 0.
class RowHash {
 public:
  void Text(std::string_view text) {
    // Eight bytes a step: every sibling of every place a landing slice adds
    // to is hashed twice.
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
      uint64_t word;
      std::memcpy(&word, text.data() + at, 8);
      Word(word);
    }
    for (; at < text.size(); ++at) Byte(static_cast<unsigned char>(text[at]));
    Byte(0xff);  // ends the field: "ab"+"c" is not "a"+"bc"
  }
  void Text(const OptionalSharedString& text) {
    Byte(text ? 1 : 0);
    if (text) Text(std::string_view(*text));
  }
  void Number(int64_t value) { Word(static_cast<uint64_t>(value)); }
  void Number(const std::optional<int64_t>& value) {
    Byte(value ? 1 : 0);
    if (value) Number(*value);
  }
  uint64_t value() const { return hash_ ? hash_ : 1; }

 private:
  void Byte(unsigned char c) {
    hash_ ^= c;
    hash_ *= 1099511628211ull;
  }
  void Word(uint64_t word) {
    hash_ ^= word;
    hash_ *= 1099511628211ull;
    hash_ ^= hash_ >> 29;  // a step takes in 64 bits: let the high ones reach the low
  }
  uint64_t hash_ = 14695981039346656037ull;
};

uint64_t HashOfRow(const LocalStoreItem& row) {
  RowHash h;
  h.Text(std::string_view(row.guid));
  h.Number(static_cast<int64_t>(row.type));
  h.Text(row.parentGuid);
  h.Text(row.syncId);
  h.Text(row.spaceId);
  h.Text(row.profileId);
  h.Number(static_cast<int64_t>(row.idx));
  h.Text(std::string_view(row.title));
  h.Text(std::string_view(row.url));
  h.Text(row.secondaryUrl);
  h.Text(row.secondaryTitle);
  h.Number(static_cast<int64_t>(row.source));
  h.Number(static_cast<int64_t>(row.createdDate));
  h.Number(row.contentUpdatedDate);
  h.Number(row.locationUpdatedDate);
  return h.value();
}

uint64_t HashOfRoots(const LocalStore& store) {
  RowHash h;
  for (const LocalStoreSpace& space : store.Spaces()) {
    h.Text(std::string_view(space.spaceId));
    h.Text(std::string_view(space.profileId));
    h.Text(std::string_view(store.BookmarkRootGuidForSpace(space.profileId, space.spaceId)));
  }
  return h.value();
}

// Rows add up: a batch takes its rows' old hashes out and puts the new in.
uint64_t HashOfRows(const LocalStore& store) {
  uint64_t sum = 0;
  for (const auto& [guid, row] : store.items()) sum += HashOfRow(row);
  return sum;
}

uint64_t Fingerprint(uint64_t rows, uint64_t roots) {
  const uint64_t combined = rows ^ (roots * 0x9E3779B97F4A7C15ull);
  return combined ? combined : 1;
}

// A store row coming into the snapshot: `top` when it sits right under a
// Space's root (the snapshot row then has no parent).
struct PlacedRow {
  const LocalStoreItem* row;
  bool top;
};

// The fields BookmarkSnapshotLess orders by, of a snapshot row or of a
// store row as the snapshot row it becomes.
using SnapshotKey = std::tuple<const std::string&, const std::string&, int32_t, const std::string&>;

const std::string& NoText() {
  static const std::string none;
  return none;
}

SnapshotKey SnapshotKeyOf(const LocalBookmark& row) {
  return {row.spaceId, row.parentGuid ? *row.parentGuid : NoText(), row.idx, row.guid};
}

SnapshotKey SnapshotKeyOf(const PlacedRow& placed) {
  static const std::string kDefaultSpace = kDefaultSpaceId;
  const LocalStoreItem& row = *placed.row;
  return {row.spaceId ? *row.spaceId : kDefaultSpace,
          placed.top || !row.parentGuid ? NoText() : *row.parentGuid, row.idx, row.guid};
}

}  // namespace

BookmarkSyncIds::Entry BookmarkSyncIds::EntryOf(const OptionalSharedString& id) {
  return {LeadOf(*id), id};
}

void BookmarkSyncIds::Assign(std::vector<Entry> entries) {
  std::sort(entries.begin(), entries.end(), &SyncIdLess);
  entries_ = std::move(entries);
}

void BookmarkSyncIds::Change(std::vector<Entry> gone, std::vector<Entry> come) {
  // One pass along the list for the ids that went, one from its back for
  // those that came: a batch changes a few thousand of a list of any size.
  if (!gone.empty()) {
    std::sort(gone.begin(), gone.end(), &SyncIdLess);
    size_t next = 0;
    size_t kept = 0;
    for (size_t at = 0; at < entries_.size(); ++at) {
      while (next < gone.size() && SyncIdLess(gone[next], entries_[at])) ++next;
      if (next < gone.size() && SameSyncId(gone[next], entries_[at])) {
        ++next;
        continue;
      }
      if (kept != at) entries_[kept] = std::move(entries_[at]);
      ++kept;
    }
    entries_.resize(kept);
  }
  if (come.empty()) return;
  std::sort(come.begin(), come.end(), &SyncIdLess);
  size_t from = entries_.size();
  size_t take = come.size();
  entries_.resize(entries_.size() + come.size());
  for (size_t to = entries_.size(); take > 0;) {
    if (from > 0 && SyncIdLess(come[take - 1], entries_[from - 1])) {
      entries_[--to] = std::move(entries_[--from]);
    } else {
      entries_[--to] = std::move(come[--take]);
    }
  }
}

bool BookmarkSyncIds::contains(std::string_view id) const {
  const uint64_t lead = LeadOf(id);
  auto at = std::lower_bound(entries_.begin(), entries_.end(), id,
                             [lead](const Entry& entry, std::string_view wanted) {
                               if (entry.lead != lead) return entry.lead < lead;
                               return std::string_view(*entry.id) < wanted;
                             });
  return at != entries_.end() && *at->id == id;
}

std::set<std::string> BookmarkSyncIds::ToSet() const {
  std::set<std::string> out;
  for (const Entry& entry : entries_) out.emplace_hint(out.end(), *entry.id);
  return out;
}

bool operator==(const BookmarkSyncIds& a, const BookmarkSyncIds& b) {
  return std::equal(a.entries_.begin(), a.entries_.end(), b.entries_.begin(), b.entries_.end(),
                    &SameSyncId);
}

void BookmarkGuidIndex::Build(const std::vector<LocalBookmark>& rows) {
  // Every guid's hash first, in one pass along the rows: the reads of the
  // guids then do not wait on each other, as they would on each insert's
  // probes.
  std::vector<uint64_t> hashes(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) hashes[i] = GuidHash(rows[i].guid);
  // Filled up to four fifths: the tags keep the longer probes cheap.
  size_t capacity = 16;
  while (capacity < rows.size() + rows.size() / 4) capacity *= 2;
  slots_.assign(capacity, 0);
  used_ = 0;
  const size_t mask = capacity - 1;
  for (size_t i = 0; i < rows.size(); ++i) {
    const uint64_t tag = hashes[i] & kTagMask;
    for (size_t at = hashes[i] & mask;; at = (at + 1) & mask) {
      uint64_t& slot = slots_[at];
      if (slot == 0) ++used_;
      if (slot == 0 ||
          ((slot & kTagMask) == tag && rows[(slot & ~kTagMask) - 1].guid == rows[i].guid)) {
        slot = tag | (i + 1);
        break;
      }
    }
  }
}

void BookmarkGuidIndex::Remap(const std::vector<LocalBookmark>& rows,
                              const std::vector<uint32_t>& moved_to,
                              const std::vector<size_t>& added) {
  const size_t capacity = slots_.size();
  if (capacity == 0 || used_ + added.size() > capacity - capacity / 5) {
    Build(rows);
    return;
  }
  // The tags stay with their guids: a slot only takes its row's new place.
  for (uint64_t& slot : slots_) {
    if (slot == 0 || slot == kLeft) continue;
    const size_t from = static_cast<size_t>(slot & ~kTagMask) - 1;
    const uint32_t to = from < moved_to.size() ? moved_to[from] : kGone;
    slot = to == kGone ? kLeft : (slot & kTagMask) | (uint64_t{to} + 1);
  }
  // A row that came in had its slot left, if it had one: the guids of the
  // rows are distinct, so the first free or left slot of its probe is its.
  const size_t mask = capacity - 1;
  for (const size_t position : added) {
    const uint64_t hash = GuidHash(rows[position].guid);
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      uint64_t& slot = slots_[at];
      if (slot != 0 && slot != kLeft) continue;
      if (slot == 0) ++used_;
      slot = (hash & kTagMask) | (position + 1);
      break;
    }
  }
}

void BookmarkGuidIndex::Clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  used_ = 0;
}

size_t BookmarkGuidIndex::Find(const std::vector<LocalBookmark>& rows,
                               std::string_view guid) const {
  if (slots_.empty()) return npos;
  const size_t mask = slots_.size() - 1;
  const uint64_t hash = GuidHash(guid);
  const uint64_t tag = hash & kTagMask;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const uint64_t slot = slots_[at];
    if (slot == 0) return npos;
    const size_t position = static_cast<size_t>(slot & ~kTagMask) - 1;
    if ((slot & kTagMask) == tag && position < rows.size() && rows[position].guid == guid) {
      return position;
    }
  }
}

uint64_t BookmarkStoreFingerprint(const LocalStore& store) {
  return Fingerprint(HashOfRows(store), HashOfRoots(store));
}

BookmarkSnapshot BuildBookmarkSnapshot(const LocalStore& store, size_t room) {
  BookmarkSnapshot snapshot;
  snapshot.store = &store;
  snapshot.fingerprint = BookmarkStoreFingerprint(store);
  snapshot.storeSerial = store.changeSerial();
  std::map<std::string, std::vector<const LocalStoreItem*>> children;
  size_t tree_rows = 0;
  std::vector<BookmarkSyncIds::Entry> ids;
  for (const auto& [guid, row] : store.items()) {
    if (!IsTreeType(row)) continue;
    ++tree_rows;
    if (row.syncId) ids.push_back(BookmarkSyncIds::EntryOf(row.syncId));
    if (row.parentGuid) children[*row.parentGuid].push_back(&row);
  }
  snapshot.syncIds.Assign(std::move(ids));

  struct Entry {
    const LocalStoreItem* row;
    OptionalSharedString parent;
  };
  std::vector<Entry> work;
  // Room for every row at once: grown by doubling, a large tree's rows
  // would keep up to as much room again unused.
  snapshot.rows.reserve(std::max(tree_rows, room));
  // Roots and walked rows: a damaged tree (a root filed under a folder, a
  // parent loop through a root) is walked once and never forever.
  std::set<std::string> seen;
  for (const LocalStoreSpace& space : store.Spaces()) {
    const std::string root = store.BookmarkRootGuidForSpace(space.profileId, space.spaceId);
    if (root.empty() || !seen.insert(root).second) continue;
    snapshot.roots.insert(root);
    auto it = children.find(root);
    if (it == children.end()) continue;
    for (const LocalStoreItem* child : it->second) work.push_back({child, std::nullopt});
  }
  for (size_t i = 0; i < work.size(); ++i) {
    const LocalStoreItem& row = *work[i].row;
    if (!seen.insert(row.guid).second) continue;
    snapshot.rows.push_back(BookmarkFromRow(row, work[i].parent));
    if (row.type != kItemFolder) continue;
    auto it = children.find(row.guid);
    if (it == children.end()) continue;
    for (const LocalStoreItem* child : it->second) work.push_back({child, child->parentGuid});
  }
  std::sort(snapshot.rows.begin(), snapshot.rows.end(), &BookmarkSnapshotLess);
  snapshot.byGuid.Build(snapshot.rows);
  snapshot.valid = true;
  return snapshot;
}

BookmarkBatchFold::BookmarkBatchFold(LocalStore& store,
                                     const std::vector<sync::LocalBookmarkOp>& ops)
    : store_(store), ops_(ops) {
  using sync::LocalBookmarkOpKind;
  // What the batch can write: its own rows, the rows of every place it puts
  // a row into or takes one out of (renumbered), a moved row's subtree
  // (its Space goes along).
  const std::set<std::string> roots = BookmarkRoots(store);
  std::set<std::string> places;  // each place's rows are noted once
  auto note_place = [&](const std::optional<std::string>& parent) {
    if (parent && places.insert(*parent).second) NoteParentAndSiblings(parent);
  };
  for (const sync::LocalBookmarkOp& op : ops) {
    Note(op.guid);
    if (const LocalStoreItem* row = store.FindItem(op.guid)) note_place(row->parentGuid);
    if (op.kind == LocalBookmarkOpKind::create || op.kind == LocalBookmarkOpKind::move) {
      const LocalStoreItem* parent = op.parentGuid ? store.FindItem(*op.parentGuid) : nullptr;
      if (parent && parent->type == kItemFolder) {
        note_place(op.parentGuid);
      } else {
        for (const std::string& root : roots) note_place(root);
      }
    }
    if (op.kind == LocalBookmarkOpKind::move && store.FindItem(op.guid)) {
      std::vector<std::string> subtree;
      store.CollectSubtree(op.guid, subtree);
      for (const std::string& guid : subtree) Note(guid);
    }
  }
}

void BookmarkBatchFold::Note(std::string_view guid) {
  if (before_.find(guid) != before_.end()) return;
  // One copy of the guid, kept as the key and looked up by: a slice notes
  // every sibling of every place it adds to.
  const auto noted = before_.try_emplace(std::string(guid)).first;
  Before& before = noted->second;
  if (const LocalStoreItem* row = store_.FindItem(noted->first)) {
    before.hash = HashOfRow(*row);
    if (IsTreeType(*row)) before.syncId = row->syncId;
  }
}

void BookmarkBatchFold::NoteParentAndSiblings(const std::optional<std::string>& parent) {
  if (!parent) return;
  Note(*parent);
  // Every row filed under the parent, without sorting them: a guid the
  // index holds for no row of this parent is only noted needlessly.
  for (std::string_view child : store_.ChildGuidsOf(*parent)) Note(child);
}

bool BookmarkBatchFold::Into(BookmarkSnapshot& snapshot) {
  if (!snapshot.valid || snapshot.store != &store_) return false;
  if (BookmarkRoots(store_) != snapshot.roots) return false;
  if (snapshot.fingerprint == 0) return false;
  // A row the batch wrote that was not noted before it (its old sync id
  // and hash unknown): only a walk of every row tells the snapshot. The
  // noted rows are the changed ones.
  auto changed = [this](std::string_view guid) { return before_.find(guid) != before_.end(); };
  // Each parent's guids as the children index lists them: a guid listed for
  // no row of it fails the check, which only costs a walk.
  auto all_children_noted = [&](const std::string& parent) {
    for (std::string_view child : store_.ChildGuidsOf(parent)) {
      if (!changed(child)) return false;
    }
    return true;
  };
  std::unordered_set<std::string_view> parents;
  for (const sync::LocalBookmarkOp& op : ops_) {
    const LocalStoreItem* row = store_.FindItem(op.guid);
    if (!row || !row->parentGuid || !parents.insert(*row->parentGuid).second) continue;
    if (!changed(*row->parentGuid)) return false;
    if (!all_children_noted(*row->parentGuid)) return false;
  }

  // Whether the walk from the roots reaches the rows filed under a parent:
  // every row above them up to a root is a folder. Rows of one place share
  // the answer, so each chain is walked once; a chain that loops or ends
  // elsewhere is not reached.
  std::unordered_map<std::string_view, bool> reached_under;
  std::vector<std::string_view> chain;
  auto reached = [&](const std::string& parent) {
    chain.clear();
    bool result = false;
    const std::string* at = &parent;
    for (size_t steps = 0; steps <= store_.items().size(); ++steps) {
      if (auto known = reached_under.find(*at); known != reached_under.end()) {
        result = known->second;
        break;
      }
      chain.push_back(*at);
      if (snapshot.roots.count(*at)) {
        result = true;
        break;
      }
      const LocalStoreItem* up = store_.FindItem(*at);
      if (!up || up->type != kItemFolder || !up->parentGuid) break;
      at = &*up->parentGuid;
    }
    for (std::string_view guid : chain) reached_under[guid] = result;
    return result;
  };

  // The rows that come in, as the store's rows: made into snapshot rows
  // only where they go, so a large landing holds them once.
  std::vector<PlacedRow> placed;
  // A noted row the batch left as it was (same fields, still in the tree)
  // stays where the snapshot has it: a slice of a large landing notes every
  // row of each place it adds to, most of them unchanged.
  for (auto& [guid, noted] : before_) {
    const LocalStoreItem* row = store_.FindItem(guid);
    noted.now = row;
    const bool now_placed = row && IsTreeType(*row) && !snapshot.roots.count(row->guid) &&
                            row->parentGuid && reached(*row->parentGuid);
    noted.listedAt = snapshot.byGuid.Find(snapshot.rows, guid);
    noted.listed = noted.listedAt != BookmarkGuidIndex::npos;
    const bool was_folder = noted.listed && snapshot.rows[noted.listedAt].isFolder;
    const bool now_folder = now_placed && row->type == kItemFolder;
    // A folder that comes into the tree or leaves it takes the rows below
    // it along: fine when each of them is among the changed rows too.
    if (was_folder != now_folder && !all_children_noted(guid)) return false;
    if (now_placed && noted.listed && noted.hash == HashOfRow(*row)) {
      noted.kept = true;
      continue;
    }
    if (now_placed) placed.push_back({row, snapshot.roots.count(*row->parentGuid) > 0});
  }

  // Out go the changed rows as they were, in go the changed rows as they
  // are now; sync ids are counted over every bookmark and folder row. The
  // rows going out are found by position: a slice of a large landing
  // would otherwise look up every row of the snapshot here.
  std::vector<size_t> out;
  std::vector<BookmarkSyncIds::Entry> ids_gone;
  std::vector<BookmarkSyncIds::Entry> ids_come;
  for (const auto& [guid, noted] : before_) {
    if (noted.kept) continue;
    if (noted.listed) out.push_back(noted.listedAt);
    const OptionalSharedString* now_id =
        noted.now && IsTreeType(*noted.now) && noted.now->syncId ? &noted.now->syncId : nullptr;
    // A renumbered sibling keeps its id: nothing to count.
    if (noted.syncId && now_id && *noted.syncId == **now_id) continue;
    if (noted.syncId) ids_gone.push_back(BookmarkSyncIds::EntryOf(noted.syncId));
    if (now_id) ids_come.push_back(BookmarkSyncIds::EntryOf(*now_id));
  }
  snapshot.syncIds.Change(std::move(ids_gone), std::move(ids_come));
  // Where each row of before went, for the guid index: most rows only
  // shift, and hashing every guid again would cost more than the merge.
  std::vector<uint32_t> moved_to(snapshot.rows.size());
  for (size_t at = 0; at < moved_to.size(); ++at) moved_to[at] = static_cast<uint32_t>(at);
  if (!out.empty()) {
    std::sort(out.begin(), out.end());
    std::vector<LocalBookmark>& rows = snapshot.rows;
    size_t kept = out.front();
    for (size_t k = 0; k < out.size(); ++k) {
      moved_to[out[k]] = BookmarkGuidIndex::kGone;
      const size_t run_end = k + 1 < out.size() ? out[k + 1] : rows.size();
      for (size_t at = out[k] + 1; at < run_end; ++at) {
        moved_to[at] = static_cast<uint32_t>(kept);
        rows[kept++] = std::move(rows[at]);
      }
    }
    rows.resize(kept);
  }
  std::sort(placed.begin(), placed.end(), [](const PlacedRow& a, const PlacedRow& b) {
    return SnapshotKeyOf(a) < SnapshotKeyOf(b);
  });
  // Merged from the back into the rows' own room, as a stable merge would
  // order them: a merge through a buffer would take a second block the size
  // of every row for each batch of a large landing.
  std::vector<LocalBookmark>& rows = snapshot.rows;
  size_t from = rows.size();
  size_t take = placed.size();
  const size_t needed = rows.size() + placed.size();
  if (rows.empty()) {
    // The first landing of an empty tree: room for its rows alone.
    rows.reserve(needed);
  } else if (needed > rows.capacity()) {
    // Room grown by an eighth, not doubled: the rows of a large landing
    // arrive batch by batch, and doubled room would be held half unused,
    // with the old block beside the new one while the rows move.
    rows.reserve(needed + needed / 8);
  }
  rows.resize(needed);
  std::vector<size_t>& came = snapshot.moves.in;
  came.clear();
  came.reserve(placed.size());
  // Each row that comes in goes after the rows of equal key, found by a
  // search: the rows between two of them move as one run, uncompared (a
  // slice spread over every place moves nearly every row). Each run's
  // first place and how far it moved, last run first.
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t to = rows.size(); take > 0;) {
    const PlacedRow& next = placed[take - 1];
    const SnapshotKey key = SnapshotKeyOf(next);
    const auto first = rows.begin();
    const size_t at = static_cast<size_t>(
        std::upper_bound(first, first + static_cast<std::ptrdiff_t>(from), key,
                         [](const SnapshotKey& k, const LocalBookmark& row) {
                           return k < SnapshotKeyOf(row);
                         }) -
        first);
    std::move_backward(first + static_cast<std::ptrdiff_t>(at),
                       first + static_cast<std::ptrdiff_t>(from),
                       first + static_cast<std::ptrdiff_t>(to));
    runs.emplace_back(at, to - from);
    to -= from - at;
    from = at;
    rows[--to] = BookmarkFromRow(*next.row, next.top ? std::nullopt : next.row->parentGuid);
    came.push_back(to);
    --take;
  }
  std::reverse(came.begin(), came.end());
  // The rows kept are in order, so their runs are met in order too.
  auto run = runs.rbegin();
  size_t shift = 0;
  for (uint32_t& to : moved_to) {
    if (to == BookmarkGuidIndex::kGone) continue;
    while (run != runs.rend() && run->first <= to) shift = (run++)->second;
    to = static_cast<uint32_t>(to + shift);
  }
  snapshot.byGuid.Remap(rows, moved_to, came);
  snapshot.moves.out = std::move(out);

  // The fingerprint of before, its rows' part recovered (the roots did not
  // change, so their part is the same), the batch's rows taken out and put
  // in again as they are now.
  const uint64_t roots = HashOfRoots(store_);
  uint64_t rows_hash = snapshot.fingerprint ^ (roots * 0x9E3779B97F4A7C15ull);
  for (const auto& [guid, before] : before_) {
    if (before.kept) continue;  // its hash is as it was
    rows_hash -= before.hash;
    if (before.now) rows_hash += HashOfRow(*before.now);
  }
  snapshot.fingerprint = Fingerprint(rows_hash, roots);
  return true;
}

IxoSyncBookmarkAccess::IxoSyncBookmarkAccess(SyncRunOnUi runOnUi, LocalStoreSyncHooks hooks)
    : runOnUi_(std::move(runOnUi)), hooks_(std::move(hooks)) {}

IxoSyncBookmarkAccess::~IxoSyncBookmarkAccess() = default;

void IxoSyncBookmarkAccess::SetCache(BookmarkSnapshot snapshot) {
  cache_ = std::move(snapshot);
  ++cache_serial_;
  folded_from_ = static_cast<uint64_t>(-1);
}

bool IxoSyncBookmarkAccess::Rebuild() {
  // The closure owns copies and a shared record: withdrawn or run late, it
  // never touches this object or the worker's stack.
  struct Result {
    bool current = false;
    uint64_t serial = 0;
    bool walked = false;
    BookmarkSnapshot snapshot;
  };
  auto shared = std::make_shared<Result>();
  const LocalStore* known = cache_.valid ? cache_.store : nullptr;
  const uint64_t fingerprint = cache_.fingerprint;
  const uint64_t serial = cache_.storeSerial;
  // The cache goes with the closure: kept when the database is unchanged,
  // otherwise let go before the new one is made, so the two are never
  // held together.
  shared->snapshot = std::move(cache_);
  cache_ = BookmarkSnapshot{};
  std::function<void()> closure = [openStore = hooks_.openStore, shared, known, fingerprint,
                                   serial] {
    LocalStore* store = openStore();
    if (!store) {
      shared->snapshot = BookmarkSnapshot{};
      return;
    }
    // Nothing saved since the cache was made: an idle round reads no row.
    shared->serial = store->changeSerial();
    if (store == known && serial != 0 && shared->serial == serial) {
      shared->current = true;
      return;
    }
    // Saved, perhaps to the same rows: a sum over the rows tells it at a
    // small part of the cost of making the cache again.
    shared->walked = true;
    if (store == known && fingerprint != 0 && BookmarkStoreFingerprint(*store) == fingerprint) {
      shared->current = true;
      return;
    }
    shared->snapshot = BookmarkSnapshot{};
    shared->snapshot = BuildBookmarkSnapshot(*store);
  };
  if (!runOnUi_(closure)) {
    SetCache(BookmarkSnapshot{});
    return false;
  }
  row_walks_ += shared->walked;
  if (shared->current) {
    // The same rows in the same block: what was lent from them still holds.
    cache_ = std::move(shared->snapshot);
    cache_.storeSerial = shared->serial;
  } else {
    SetCache(std::move(shared->snapshot));
  }
  return cache_.valid;
}

bool IxoSyncBookmarkAccess::ReadAll(std::vector<LocalBookmark>* out) {
  if (!Rebuild()) return false;
  if (out && out != &cache_.rows) *out = cache_.rows;
  return true;
}

bool IxoSyncBookmarkAccess::LocalSyncIds(std::set<std::string>* out) {
  if (cache_.valid) *out = cache_.syncIds.ToSet();
  return cache_.valid;
}

const BookmarkSyncIds* IxoSyncBookmarkAccess::CachedSyncIds() const {
  return cache_.valid ? &cache_.syncIds : nullptr;
}

bool IxoSyncBookmarkAccess::CachedRows(std::vector<LocalBookmark>* out) {
  if (cache_.valid && out != &cache_.rows) *out = cache_.rows;
  return cache_.valid;
}

std::vector<LocalBookmark> IxoSyncBookmarkAccess::ChildrenOf(
    const std::optional<std::string>& parentGuid, const std::string& spaceId) {
  std::vector<LocalBookmark> out;
  for (const LocalBookmark& row : cache_.rows) {
    if (row.spaceId == spaceId && row.parentGuid == parentGuid) out.push_back(row);
  }
  return out;
}

std::vector<LocalBookmark> IxoSyncBookmarkAccess::RowsOfPlaces(
    const std::set<std::pair<std::string, std::string>>& places) {
  std::vector<LocalBookmark> out;
  // The cache is sorted by Space and parent first: each place is one run.
  static const std::string kNone;
  for (const auto& [space, parent] : places) {
    auto first = std::lower_bound(cache_.rows.begin(), cache_.rows.end(), std::tie(space, parent),
                                  [](const LocalBookmark& row, const auto& place) {
                                    const std::string& of = row.parentGuid ? *row.parentGuid : kNone;
                                    return std::forward_as_tuple(row.spaceId, of) < place;
                                  });
    for (auto at = first; at != cache_.rows.end() && at->spaceId == space &&
                          (at->parentGuid ? *at->parentGuid : kNone) == parent;
         ++at) {
      out.push_back(*at);
    }
  }
  return out;
}

bool IxoSyncBookmarkAccess::Contains(const std::string& guid) {
  return cache_.RowOf(guid) != nullptr;
}

std::optional<bool> IxoSyncBookmarkAccess::IsFolder(const std::string& guid) {
  const LocalBookmark* row = cache_.RowOf(guid);
  if (!row) return std::nullopt;
  return row->isFolder;
}

void IxoSyncBookmarkAccess::ExpectRows(size_t count) {
  expected_rows_ = count;
  if (count != 0 || !cache_.valid) return;
  std::vector<LocalBookmark>& rows = cache_.rows;
  if (rows.capacity() - rows.size() <= rows.size() / 8) return;
  rows.shrink_to_fit();
  ++cache_serial_;  // the rows moved
  folded_from_ = static_cast<uint64_t>(-1);
}

BookmarkApplyResult IxoSyncBookmarkAccess::Apply(std::vector<BookmarkApplyOp> ops) {
  struct Result {
    bool ran = false;
    bool walked = false;
    sync::LocalBookmarkOpResult code = sync::LocalBookmarkOpResult::storeClosed;
    BookmarkSnapshot snapshot;
    // Here rather than in the closure, which a hop to the user-interface
    // thread may copy.
    std::vector<sync::LocalBookmarkOp> ops;
  };
  auto shared = std::make_shared<Result>();
  shared->ops.reserve(ops.size());
  for (BookmarkApplyOp& op : ops) shared->ops.push_back(ToStoreOp(std::move(op)));
  // The emptied ops go before the batch runs: they are not held with it.
  std::vector<BookmarkApplyOp>().swap(ops);
  // The cache is lent to the closure, which folds the batch's rows into it.
  const uint64_t before = cache_serial_;
  shared->snapshot = std::move(cache_);
  SetCache(BookmarkSnapshot{});
  // Only an empty tree: rows already here would be held twice while they
  // moved, and the rows that come may be theirs again.
  size_t room = 0;
  if (expected_rows_ > 0 && shared->snapshot.valid && shared->snapshot.rows.empty()) {
    room = expected_rows_;
    expected_rows_ = 0;
    shared->snapshot.rows.reserve(room);
  }
  const bool hold = hold_writes_;
  writes_held_ = writes_held_ || hold;
  std::function<void()> closure = [hooks = hooks_, shared, room, hold] {
    LocalStore* store = hooks.openStore();
    if (!store) return;
    shared->ran = true;
    BookmarkSnapshot& snapshot = shared->snapshot;
    // The cache is taken for the database as it was last read or written;
    // a change of the user's in between shows in the fingerprint, and the
    // next read makes the cache again.
    const std::vector<sync::LocalBookmarkOp>& converted = shared->ops;
    BookmarkBatchFold fold(*store, converted);
    // Only a cache of the rows as they are now takes the serial the batch
    // leaves; after a change of the user's the fingerprint must tell.
    const bool unchanged =
        snapshot.storeSerial != 0 && store->changeSerial() == snapshot.storeSerial;
    hooks.setSyncWriting(true);
    shared->code = store->ApplyBookmarkOps(converted, hold);
    // Read before the notice, whose listeners may change rows of their own.
    const uint64_t written = unchanged ? store->changeSerial() : 0;
    hooks.setSyncWriting(false);
    if (shared->code == sync::LocalBookmarkOpResult::ok) hooks.itemsChanged();
    // Also after a failed batch: the cache shows the database as it is now.
    const bool folded = shared->code == sync::LocalBookmarkOpResult::ok && fold.Into(snapshot);
    if (folded) snapshot.storeSerial = written;
    if (!folded) {
      // Let go before the walk, so the old and the new are not held together.
      snapshot = BookmarkSnapshot{};
      snapshot = BuildBookmarkSnapshot(*store, room);
      shared->walked = true;
    }
  };
  if (runOnUi_(closure) && shared->ran) {
    row_walks_ += shared->walked;
    SetCache(std::move(shared->snapshot));
    if (!shared->walked) folded_from_ = before;
    return MapStoreCode(shared->code);
  }
  return BookmarkApplyResult::Failed;
}

bool IxoSyncBookmarkAccess::CommitHeldWrites() {
  if (!writes_held_) return true;
  writes_held_ = false;
  auto committed = std::make_shared<bool>(false);
  std::function<void()> closure = [hooks = hooks_, committed] {
    LocalStore* store = hooks.openStore();
    // A database closed since waited for the disk on closing.
    if (!store) {
      *committed = true;
      return;
    }
    hooks.setSyncWriting(true);
    *committed = store->CommitHeldWrites();
    hooks.setSyncWriting(false);
  };
  if (runOnUi_(closure) && *committed) return true;
  // Read again before anything relies on the rows the batches folded in.
  SetCache(BookmarkSnapshot{});
  return false;
}

}  // namespace ixo_client
