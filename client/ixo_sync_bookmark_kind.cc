// The local side of the bookmark kind: the row cache, the projection of
// local rows into ranked entities, local deletions, adoption and binding of
// new sync ids.
#include "ixo_sync_bookmark_kind.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string_view>
#include <tuple>

#include "ixo_sync_bookmark_ops.h"
#include "ixo_sync_entity_text.h"
#include "ixo_sync_payload.h"
#include "ixo_sync_ranks.h"
#include "ixo_sync_wire.h"

namespace ixo_client::sync {

namespace {

uint64_t HashOfBytes(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

// Read in place: the table's block is not copied out first, nor the
// decoded entity out of its payload.
std::optional<BookmarkEntity> DecodeSharedPayload(const SharedBytes& bytes) {
  if (!bytes) return std::nullopt;
  EntityPayload payload;
  if (!DecodeEntityPayload(*bytes, payload) || payload.payloadCase != kPayloadBookmark) {
    return std::nullopt;
  }
  std::optional<BookmarkEntity> entity(std::move(payload.bookmark));
  entity->payloadUnrecognised = std::move(payload.unrecognised);
  return entity;
}

// The cache serial, the rank's hash and the owner's as one hash; never 0,
// which a memo made by no pass holds.
uint64_t InputsParts(uint64_t serial, uint64_t rank, uint64_t owner) {
  uint64_t h = 14695981039346656037ull;
  for (uint64_t part : {serial, rank, owner}) {
    h = (h ^ part) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  return h ? h : 1;
}

// What a row's projection reads besides the clocks, by hash.
uint64_t ProjectionInputs(std::string& buffer, const LocalBookmark& row,
                          const OptionalSharedString& parent_sync_id,
                          const std::optional<std::string>& owner, std::string_view rank,
                          uint64_t reconciled) {
  buffer.clear();
  auto text = [&buffer](std::string_view value) {
    buffer.append(std::to_string(value.size()));
    buffer.push_back(':');
    buffer.append(value);
  };
  auto optional_text = [&](const auto& value) {
    buffer.push_back(value ? '+' : '-');
    if (value) text(*value);
  };
  auto number = [&](int64_t value) { text(std::to_string(value)); };
  optional_text(row.syncId);
  text(row.guid);
  text(row.spaceId);
  text(row.profileId);
  optional_text(parent_sync_id);
  optional_text(owner);
  text(rank);
  number(row.isFolder);
  text(row.title);
  text(row.url);
  optional_text(row.secondaryUrl);
  optional_text(row.secondaryTitle);
  number(row.source);
  number(row.createdDate);
  number(row.contentUpdatedDate.value_or(-1));
  number(row.contentUpdatedDate.has_value());
  number(row.locationUpdatedDate.value_or(-1));
  number(row.locationUpdatedDate.has_value());
  number(static_cast<int64_t>(reconciled));
  return HashOfBytes(buffer);
}

}  // namespace

bool BookmarkOwnedKind::ProjectionMemo::KeepRank(const std::string& bytes, std::string_view rank) {
  // Read beside the memo's other parts, a short key costs no trip to the
  // block.
  if (rank.size() <= sizeof(rankText)) {
    std::copy(rank.begin(), rank.end(), rankText);
    rankSize = static_cast<uint8_t>(rank.size());
    return true;
  }
  // The payload carries the key's bytes as they are; any place holding
  // them reads the same.
  const size_t at = bytes.find(rank);
  if (at == std::string::npos || at > UINT32_MAX || rank.size() > UINT8_MAX) return false;
  const uint32_t at32 = static_cast<uint32_t>(at);
  std::memcpy(rankText, &at32, sizeof(at32));
  rankSize = static_cast<uint8_t>(rank.size());
  return true;
}

std::string_view BookmarkOwnedKind::ProjectionMemo::Rank() const {
  if (rankSize <= sizeof(rankText)) return std::string_view(rankText, rankSize);
  uint32_t at = 0;
  std::memcpy(&at, rankText, sizeof(at));
  if (!block || size_t{at} + rankSize > block->size()) return {};
  return std::string_view(*block).substr(at, rankSize);
}

BookmarkOwnedKind::ProjectionMemo& BookmarkOwnedKind::ProjectionMemos::emplace_back() {
  resize(size_ + 1);
  return (*this)[size_ - 1];
}

void BookmarkOwnedKind::ProjectionMemos::resize(size_t size) {
  for (size_t i = size; i < size_; ++i) (*this)[i] = ProjectionMemo();
  size_ = size;
  const size_t blocks = (size + kBlock - 1) / kBlock;
  if (blocks < blocks_.size()) blocks_.resize(blocks);
  while (blocks_.size() < blocks) blocks_.push_back(std::make_unique<ProjectionMemo[]>(kBlock));
}

void BookmarkOwnedKind::ProjectionMemos::swap(ProjectionMemos& other) noexcept {
  blocks_.swap(other.blocks_);
  std::swap(size_, other.size_);
}

std::optional<BookmarkEntity> DecodeBookmarkPayload(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  EntityPayload payload;
  if (!DecodeEntityPayload(*bytes, payload)) return std::nullopt;
  return ExtractBookmarkEntity(payload);
}

// What EncodeEntityPayload writes for the entity's payload, without first
// copying the entity into one: the bookmark case, then the payload's own
// unknown fields.
std::string EncodeBookmarkPayload(const BookmarkEntity& entity) {
  std::string out;
  WriteBytesField(out, kPayloadBookmark, BookmarkEntityEncode(entity));
  out += entity.payloadUnrecognised;
  return out;
}

std::map<std::string, std::string> RankLocalSiblings(
    const std::vector<const LocalBookmark*>& rows_in_order,
    const std::map<std::string, std::string>& reconciled_ranks) {
  std::vector<RankedItem> items;
  items.reserve(rows_in_order.size());
  for (const LocalBookmark* row : rows_in_order) {
    RankedItem item;
    item.id = *row->syncId;
    auto rank = reconciled_ranks.find(item.id);
    if (rank != reconciled_ranks.end() && IsValidRankKey(rank->second)) item.rank = rank->second;
    items.push_back(std::move(item));
  }
  std::map<std::string, std::string> ranks = RerankToOrder(items);
  for (const RankedItem& item : items) {
    if (item.rank && !ranks.count(item.id)) ranks[item.id] = *item.rank;
  }
  return ranks;
}

BookmarkAdoption AdoptBookmarks(const std::vector<BookmarkEntity>& server,
                                const std::vector<LocalBookmark>& local,
                                const OwnerResolver& resolver, int64_t wallClockOffsetMs) {
  BookmarkAdoption result;
  // Nothing to pair: the local rows are not walked.
  if (server.empty()) return result;
  std::map<std::string, const LocalBookmark*> guid_of_sync_id;
  for (const LocalBookmark& row : local) {
    if (row.syncId) guid_of_sync_id[*row.syncId] = &row;
  }
  std::map<std::string, std::vector<const BookmarkEntity*>> children;
  for (const BookmarkEntity& entity : server) children[RegisterText(entity.parentId)].push_back(&entity);

  struct Group {
    std::string serverParent;
    std::optional<std::string> localParent;
    std::string spaceId;
  };
  std::deque<Group> queue;
  std::set<std::string> queued;
  auto enqueue = [&](const std::string& server_parent, const std::optional<std::string>& local_parent,
                     const std::string& space) {
    std::string key = server_parent;
    key.push_back('\0');
    key += local_parent.value_or(std::string());
    key.push_back('\0');
    key += space;
    if (queued.insert(key).second) queue.push_back({server_parent, local_parent, space});
  };
  auto local_space_of = [&](const BookmarkEntity& entity) -> std::optional<std::string> {
    return resolver.localSpaceOf ? resolver.localSpaceOf(RegisterText(entity.spaceUuid))
                                 : std::nullopt;
  };
  for (const BookmarkEntity& entity : server) {
    if (RegisterText(entity.parentId).empty()) {
      if (std::optional<std::string> space = local_space_of(entity)) enqueue("", std::nullopt, *space);
    }
  }
  for (const BookmarkEntity& entity : server) {
    const std::string& parent = RegisterText(entity.parentId);
    auto bound = parent.empty() ? guid_of_sync_id.end() : guid_of_sync_id.find(parent);
    if (bound != guid_of_sync_id.end()) enqueue(parent, bound->second->guid, bound->second->spaceId);
  }

  auto adopt_pair = [&](const BookmarkEntity& remote, const LocalBookmark& row) {
    const std::optional<std::string> parent =
        HasNonEmptyText(remote.parentId) ? std::optional<std::string>(RegisterText(remote.parentId))
                                         : std::nullopt;
    std::optional<BookmarkEntity> mine = BookmarkEntityFromLocal(row, resolver.globalSpaceOf, parent);
    if (!mine) return false;
    const BookmarkEntity stamped =
        StampLocalBookmark(*mine, std::nullopt, row, "", 0, 0, wallClockOffsetMs);
    BookmarkEntity merged = MergeBookmarkEntity(stamped, remote);
    merged.id = remote.id;
    result.mergedPayloads[remote.id] = EncodeBookmarkPayload(merged);
    if (!merged.Equals(remote)) result.uploadIds.insert(remote.id);
    if (BookmarkContentSignature(merged) != BookmarkContentSignature(stamped)) {
      result.localRewriteIds.insert(remote.id);
    }
    result.pairs[remote.id] = row.guid;
    return true;
  };

  // Same keys pair in server rank order against local index order.
  auto match = [&](const std::vector<const BookmarkEntity*>& remote,
                   const std::vector<const LocalBookmark*>& mine, bool folders) {
    std::map<std::string, std::vector<const BookmarkEntity*>> remote_by_key;
    std::map<std::string, std::vector<const LocalBookmark*>> mine_by_key;
    for (const BookmarkEntity* e : remote) {
      remote_by_key[folders ? RegisterText(e->title) : RegisterText(e->url)].push_back(e);
    }
    for (const LocalBookmark* r : mine) mine_by_key[folders ? r->title : r->url].push_back(r);
    int32_t unmatched = 0;
    for (auto& [key, list] : remote_by_key) {
      std::stable_sort(list.begin(), list.end(), [](const BookmarkEntity* a, const BookmarkEntity* b) {
        return std::tie(RegisterText(a->rank), a->id) < std::tie(RegisterText(b->rank), b->id);
      });
      std::vector<const LocalBookmark*> partners;
      if (auto it = mine_by_key.find(key); it != mine_by_key.end()) partners = it->second;
      std::stable_sort(partners.begin(), partners.end(),
                       [](const LocalBookmark* a, const LocalBookmark* b) {
                         return std::tie(a->idx, a->guid) < std::tie(b->idx, b->guid);
                       });
      for (size_t i = 0; i < list.size(); ++i) {
        if (i >= partners.size()) {
          ++unmatched;
          continue;
        }
        if (!adopt_pair(*list[i], *partners[i])) {
          ++result.failureCount;
          continue;
        }
        if (folders) enqueue(list[i]->id, partners[i]->guid, partners[i]->spaceId);
      }
    }
    return unmatched;
  };

  std::set<std::string> taken;  // local guids paired earlier in this call
  while (!queue.empty()) {
    const Group group = queue.front();
    queue.pop_front();
    std::vector<const BookmarkEntity*> folders, bookmarks;
    if (auto it = children.find(group.serverParent); it != children.end()) {
      for (const BookmarkEntity* child : it->second) {
        if (group.serverParent.empty() && local_space_of(*child) != group.spaceId) continue;
        if (auto bound = guid_of_sync_id.find(child->id); bound != guid_of_sync_id.end()) {
          if (child->isFolder) enqueue(child->id, bound->second->guid, bound->second->spaceId);
          continue;
        }
        (child->isFolder ? folders : bookmarks).push_back(child);
      }
    }
    std::vector<const LocalBookmark*> local_folders, local_bookmarks;
    for (const LocalBookmark& row : local) {
      if (row.syncId || row.spaceId != group.spaceId || row.parentGuid != group.localParent ||
          taken.count(row.guid)) {
        continue;
      }
      (row.isFolder ? local_folders : local_bookmarks).push_back(&row);
    }
    result.unmatchedServerFolderCount += match(folders, local_folders, true);
    match(bookmarks, local_bookmarks, false);
    for (const auto& [id, guid] : result.pairs) taken.insert(guid);
  }
  return result;
}

BookmarkOwnedKind::BookmarkOwnedKind(IxoSyncBookmarkAccess* access, OwnedTableFile* table_file,
                                     std::function<std::string()> mint_sync_id,
                                     std::function<std::string()> new_local_guid)
    : access_(access),
      table_file_(table_file),
      mint_sync_id_(std::move(mint_sync_id)),
      new_local_guid_(std::move(new_local_guid)) {}

BookmarkOwnedKind::~BookmarkOwnedKind() = default;

std::optional<std::string> BookmarkOwnedKind::TableKeyOf(const EntityPayload& payload) const {
  if (payload.payloadCase != kPayloadBookmark || payload.bookmark.id.empty()) return std::nullopt;
  return payload.bookmark.id;
}

std::vector<std::string> BookmarkOwnedKind::OwnerCandidates(const std::string& payload) const {
  const std::optional<BookmarkEntity> entity = DecodeBookmarkPayload(payload);
  return entity ? BookmarkOwnerRefs(*entity) : std::vector<std::string>{};
}

std::string BookmarkPlaceKey(const std::string& space, const std::optional<std::string>& parent) {
  std::string key = space;
  key.push_back('\0');
  if (parent) key += *parent;
  return key;
}

void BookmarkRowLookup::Build(const std::vector<LocalBookmark>& rows, By by) {
  rows_ = &rows;
  by_ = by;
  shared_key_ = false;
  // Every key's hash first, in one pass along the rows: the reads of the
  // keys then do not wait on each other, as they would on each insert's
  // probes. A slot's tag tells most other keys apart without reading them.
  std::vector<uint64_t> hashes(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    if (HasKey(i)) hashes[i] = std::hash<std::string_view>{}(KeyOf(i));
  }
  slots_.clear();
  held_ = taken_ = 0;
  Resize(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    if (HasKey(i)) Insert(hashes[i], i);
  }
}

bool BookmarkRowLookup::Follow(const std::vector<LocalBookmark>& rows,
                               const std::vector<uint32_t>& now_at,
                               const std::vector<size_t>& came) {
  // A key of several rows keeps the last one only: when it leaves, the
  // others are not known.
  if (shared_key_ || slots_.empty()) return false;
  rows_ = &rows;
  for (uint64_t& slot : slots_) {
    if (!Holds(slot)) continue;
    const uint32_t to = now_at[PositionOf(slot)];
    if (to == kGone) {
      slot = kLeft;
      --held_;
    } else {
      slot = TagOf(slot) | (uint64_t{to} + 1);
    }
  }
  if ((taken_ + came.size()) * 5 > slots_.size() * 4) Resize(held_ + came.size());
  for (size_t i : came) {
    if (HasKey(i)) Insert(std::hash<std::string_view>{}(KeyOf(i)), i);
  }
  return true;
}

void BookmarkRowLookup::Resize(size_t keys) {
  // Filled up to four fifths: the tags keep the longer probes cheap, and
  // 64-bit slots then take about the room of half-filled 32-bit ones.
  size_t capacity = 16;
  while (capacity < keys + keys / 4) capacity *= 2;
  std::vector<uint64_t> old(capacity, 0);
  old.swap(slots_);
  const size_t mask = capacity - 1;
  for (uint64_t slot : old) {
    if (!Holds(slot)) continue;
    size_t at = StartOf(TagOf(slot));
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
  taken_ = held_;
}

void BookmarkRowLookup::Insert(uint64_t hash, size_t i) {
  const uint64_t tag = TagOf(hash);
  const size_t mask = slots_.size() - 1;
  size_t left_at = npos;  // the first slot a row left, taken when the key is new
  for (size_t at = StartOf(tag);; at = (at + 1) & mask) {
    uint64_t& slot = slots_[at];
    if (slot == 0) {
      if (left_at == npos) {
        left_at = at;
        ++taken_;
      }
      slots_[left_at] = tag | (i + 1);
      ++held_;
      return;
    }
    if (slot == kLeft) {
      if (left_at == npos) left_at = at;
      continue;
    }
    if (TagOf(slot) == tag && KeyOf(PositionOf(slot)) == KeyOf(i)) {
      shared_key_ = true;
      slot = tag | (std::max(PositionOf(slot), i) + 1);
      return;
    }
  }
}

void BookmarkRowLookup::Clear() {
  rows_ = nullptr;
  slots_.clear();
  slots_.shrink_to_fit();
  held_ = taken_ = 0;
}

size_t BookmarkRowLookup::Find(std::string_view key) const {
  if (slots_.empty()) return npos;
  const size_t mask = slots_.size() - 1;
  const uint64_t tag = TagOf(std::hash<std::string_view>{}(key));
  for (size_t at = StartOf(tag);; at = (at + 1) & mask) {
    const uint64_t slot = slots_[at];
    if (slot == 0) return npos;
    if (slot != kLeft && TagOf(slot) == tag && KeyOf(PositionOf(slot)) == key) {
      return PositionOf(slot);
    }
  }
}

std::string_view BookmarkRowLookup::KeyOf(size_t i) const {
  const LocalBookmark& row = (*rows_)[i];
  return by_ == By::kGuid ? std::string_view(row.guid) : std::string_view(*row.syncId);
}

namespace {

// Where each of `before` rows is after `moves` (BookmarkRowLookup::kGone:
// it left); none when the moves do not fit the counts.
std::optional<std::vector<uint32_t>> PositionsAfter(size_t before, size_t after,
                                                    const BookmarkRowMoves& moves) {
  if (before + moves.in.size() != after + moves.out.size() || after >= BookmarkRowLookup::kGone) {
    return std::nullopt;
  }
  std::vector<uint32_t> now_at(before);
  // The rows that stay keep their order, in the positions no row came in at.
  size_t out = 0, in = 0, to = 0;
  for (size_t at = 0; at < before; ++at) {
    if (out < moves.out.size() && moves.out[out] == at) {
      ++out;
      now_at[at] = BookmarkRowLookup::kGone;
      continue;
    }
    while (in < moves.in.size() && moves.in[in] == to) ++in, ++to;
    now_at[at] = static_cast<uint32_t>(to++);
  }
  if (out != moves.out.size()) return std::nullopt;
  return now_at;
}

}  // namespace

std::vector<LocalBookmark>& BookmarkOwnedKind::Rows() {
  if (access_->cache_serial() != rows_serial_) {
    // A batch folded in moves a few rows among many: the lookups follow
    // it rather than hash every key again.
    const BookmarkRowMoves* moves = rows_ ? access_->RowMovesSince(rows_serial_) : nullptr;
    rows_serial_ = access_->cache_serial();
    rows_ = access_->LentRows();
    any_unsynced_.reset();
    id_order_.clear();
    if (rows_) {
      std::optional<std::vector<uint32_t>> now_at;
      if (moves) now_at = PositionsAfter(looked_up_rows_, rows_->size(), *moves);
      const bool followed = now_at && by_guid_.Follow(*rows_, *now_at, moves->in) &&
                            by_sync_id_.Follow(*rows_, *now_at, moves->in);
      if (!followed) {
        by_guid_.Build(*rows_, BookmarkRowLookup::By::kGuid);
        by_sync_id_.Build(*rows_, BookmarkRowLookup::By::kSyncId);
        ++row_walks_;
      }
      looked_up_rows_ = rows_->size();
    } else {
      by_guid_.Clear();
      by_sync_id_.Clear();
      looked_up_rows_ = 0;
    }
  }
  if (!rows_) {
    no_rows_.clear();
    return no_rows_;
  }
  return *rows_;
}

bool BookmarkOwnedKind::HaveRows() {
  Rows();
  return rows_ != nullptr;
}

bool BookmarkOwnedKind::AnyUnsynced() {
  const std::vector<LocalBookmark>& rows = Rows();
  if (!any_unsynced_) {
    any_unsynced_ = std::any_of(rows.begin(), rows.end(),
                                [](const LocalBookmark& row) { return !row.syncId; });
  }
  return *any_unsynced_;
}

std::pair<size_t, size_t> BookmarkOwnedKind::PlaceRange(const std::string& space,
                                                        const std::string& parent) {
  const std::vector<LocalBookmark>& rows = Rows();
  static const std::string kNone;
  auto place_less = [](const LocalBookmark& row, const auto& place) {
    return std::forward_as_tuple(row.spaceId, row.parentGuid ? *row.parentGuid : kNone) < place;
  };
  auto place_greater = [](const auto& place, const LocalBookmark& row) {
    return place < std::forward_as_tuple(row.spaceId, row.parentGuid ? *row.parentGuid : kNone);
  };
  const auto place = std::tie(space, parent);
  auto first = std::lower_bound(rows.begin(), rows.end(), place, place_less);
  auto last = std::upper_bound(first, rows.end(), place, place_greater);
  return {static_cast<size_t>(first - rows.begin()), static_cast<size_t>(last - rows.begin())};
}

const LocalBookmark* BookmarkOwnedKind::RowOfSyncId(const std::string& sync_id) {
  const std::vector<LocalBookmark>& rows = Rows();
  const size_t at = by_sync_id_.Find(sync_id);
  return at == BookmarkRowLookup::npos ? nullptr : &rows[at];
}

const LocalBookmark* BookmarkOwnedKind::RowOfGuid(const std::string& guid) {
  const std::vector<LocalBookmark>& rows = Rows();
  const size_t at = by_guid_.Find(guid);
  return at == BookmarkRowLookup::npos ? nullptr : &rows[at];
}

bool BookmarkOwnedKind::RefreshLocal() {
  adopted_pairs_.clear();
  // The read keeps the cache when the database did not change.
  const bool ok = access_->ReadAll(nullptr);
  return HaveRows() && ok;
}

// The access's cache is made again, or folded, whenever the store changed.
uint64_t BookmarkOwnedKind::LocalRevision() const { return access_->cache_serial(); }

std::set<std::string> BookmarkOwnedKind::KnownIds() {
  std::set<std::string> ids;
  if (access_->LocalSyncIds(&ids)) return ids;
  for (const LocalBookmark& row : Rows()) {
    if (row.syncId) ids.insert(*row.syncId);
  }
  return ids;
}

std::optional<BookmarkEntity> BookmarkOwnedKind::LocalEntity(
    const LocalBookmark& row, const OwnedTable& table, const OwnerResolver& resolver,
    const std::string& rank, int64_t hlc_now, int64_t hlc_max_seen, int64_t offset) {
  auto known = table.rows.find(row.syncId ? *row.syncId : std::string());
  return LocalEntity(row, known != table.rows.end() ? &known->second : nullptr, resolver, rank,
                     hlc_now, hlc_max_seen, offset);
}

std::optional<BookmarkEntity> BookmarkOwnedKind::LocalEntity(
    const LocalBookmark& row, const OwnedTableRow* known, const OwnerResolver& resolver,
    const std::string& rank, int64_t hlc_now, int64_t hlc_max_seen, int64_t offset) {
  std::optional<BookmarkEntity> reconciled;
  if (known) reconciled = DecodeSharedPayload(known->reconciled);
  return LocalEntity(row, reconciled, resolver, rank, hlc_now, hlc_max_seen, offset);
}

std::optional<BookmarkEntity> BookmarkOwnedKind::LocalEntity(
    const LocalBookmark& row, const std::optional<BookmarkEntity>& reconciled,
    const OwnerResolver& resolver, const std::string& rank, int64_t hlc_now,
    int64_t hlc_max_seen, int64_t offset) {
  std::optional<std::string> parent_sync_id;
  if (row.parentGuid) {
    const LocalBookmark* parent = RowOfGuid(*row.parentGuid);
    if (!parent || !parent->syncId) return std::nullopt;
    parent_sync_id = parent->syncId;
  }
  std::optional<BookmarkEntity> entity =
      BookmarkEntityFromLocal(row, resolver.globalSpaceOf, parent_sync_id);
  if (!entity) return std::nullopt;
  BookmarkEntity stamped =
      StampLocalBookmark(std::move(*entity), reconciled, row, rank, hlc_now, hlc_max_seen, offset);
  if (reconciled) {
    stamped.unrecognised = reconciled->unrecognised;
    stamped.payloadUnrecognised = reconciled->payloadUnrecognised;
  }
  return stamped;
}

OwnedActionGroups BookmarkOwnedKind::ScanLocal(const OwnedTable& table, const OwnedOwnerMaps& owners,
                                               int64_t hlc_now, int64_t hlc_max_seen,
                                               int64_t wall_clock_offset_ms) {
  return Project(table, owners, hlc_now, hlc_max_seen, wall_clock_offset_ms, true);
}

OwnedActionGroups BookmarkOwnedKind::Project(const OwnedTable& table, const OwnedOwnerMaps& owners,
                                             int64_t hlc_now, int64_t hlc_max_seen,
                                             int64_t wall_clock_offset_ms, bool mint,
                                             const std::set<std::string>* only) {
  OwnedActionGroups groups;
  const OwnerResolver resolver = owners.Resolver();
  std::set<std::string> adopted_guids;
  for (const auto& [id, guid] : adopted_pairs_) adopted_guids.insert(guid);

  // Ids minted here are lent to the cached rows for the projection and
  // taken back at the end: they live on only once the server accepts them.
  // The cache is not copied: at many thousands of rows the copies and their
  // indexes cost more than the projection.
  std::map<std::string, std::string> minted;
  std::vector<size_t> lent;
  std::vector<LocalBookmark>& lent_rows = Rows();
  for (size_t i = 0; i < lent_rows.size(); ++i) {
    LocalBookmark& row = lent_rows[i];
    if (!mint || row.syncId || adopted_guids.count(row.guid)) continue;
    row.syncId = mint_sync_id_();
    minted[*row.syncId] = row.guid;
    lent.push_back(i);
  }
  struct TakeBack {
    std::vector<LocalBookmark>& rows;
    const std::vector<size_t>& lent;
    ~TakeBack() {
      for (size_t i : lent) rows[i].syncId.reset();
    }
  } take_back{lent_rows, lent};
  const std::vector<LocalBookmark>& rows = lent_rows;
  const size_t row_count = rows.size();

  // The resolver's answers for each Space, asked once per Space: a few
  // Spaces hold every row.
  struct SpaceOwner {
    std::optional<std::string> owner;
    SharedString ownerText;  // the block each of the Space's ids takes
    uint64_t ownerHash = 0;
    bool eligible = false;
  };
  std::unordered_map<std::string, SpaceOwner> space_owners;
  auto owner_of_space = [&](const std::string& space) -> const SpaceOwner& {
    if (auto known = space_owners.find(space); known != space_owners.end()) return known->second;
    SpaceOwner answer;
    answer.owner = resolver.globalSpaceOf ? resolver.globalSpaceOf(space) : std::nullopt;
    answer.ownerHash = answer.owner ? HashOfBytes(*answer.owner) : 0x9E3779B97F4A7C15ull;
    if (answer.owner) answer.ownerText = SharedString(*answer.owner);
    answer.eligible = answer.owner && !(resolver.localSpaceOf && resolver.localSpaceOf(*answer.owner) &&
                                        resolver.isLiveOwner && !resolver.isLiveOwner(*answer.owner));
    return space_owners.emplace(space, std::move(answer)).first->second;
  };

  // The positions of the rows with an id, each id's first row first: every
  // row then finds its table row along the table's own order, without a
  // search of its own. Positions alone, the ids read from the rows: a list
  // holding each id beside its position took six times the room. The order
  // is kept while the cache stays: a sort of every id costs a good part of
  // an idle projection.
  auto id_at = [&rows](uint32_t i) { return std::string_view(*rows[i].syncId); };
  // Taken only while it still holds: every row with an id, in order (the
  // rows can change under the same serial while a landing folds them).
  bool kept_order = lent.empty() && !id_order_.empty();
  if (kept_order) {
    size_t with_id = 0;
    for (const LocalBookmark& row : rows) with_id += row.syncId.has_value();
    kept_order = with_id == id_order_.size();
    for (size_t k = 0; kept_order && k < id_order_.size(); ++k) {
      const uint32_t i = id_order_[k];
      kept_order = i < row_count && rows[i].syncId.has_value();
      if (kept_order && k > 0) {
        const uint32_t before = id_order_[k - 1];
        kept_order = std::pair(id_at(before), before) < std::pair(id_at(i), i);
      }
    }
  }
  // While ids are lent the order is this projection's alone.
  std::vector<uint32_t> lent_order;
  std::vector<uint32_t>& order = lent.empty() ? id_order_ : lent_order;
  if (!kept_order) {
    id_order_.clear();
    // Sorted with the ids beside their positions, which the sort reads
    // without a trip to each row; gone before the projection's own lists.
    std::vector<std::pair<std::string_view, uint32_t>> sorted;
    for (size_t i = 0; i < row_count; ++i) {
      if (rows[i].syncId) sorted.emplace_back(*rows[i].syncId, static_cast<uint32_t>(i));
    }
    std::sort(sorted.begin(), sorted.end());
    order.reserve(sorted.size());
    for (const auto& [id, i] : sorted) order.push_back(i);
  }
  // The rows as the memo's inputs saw them: the cache unchanged (the ids
  // where they were) and no id lent.
  const bool same_rows = kept_order;
  std::vector<bool> first_of_id(row_count, false);
  std::vector<const OwnedTableRow*> table_row(row_count, nullptr);
  const bool walk_table = order.size() * 16 >= table.rows.size();
  auto table_at = table.rows.begin();
  std::string_view last_id;
  for (size_t k = 0; k < order.size(); ++k) {
    const uint32_t i = order[k];
    const std::string_view id = id_at(i);
    first_of_id[i] = k == 0 || last_id != id;
    last_id = id;
    if (walk_table) {
      while (table_at != table.rows.end() && std::string_view(table_at->first) < id) ++table_at;
      if (table_at != table.rows.end() && std::string_view(table_at->first) == id) {
        table_row[i] = &table_at->second;
      }
    } else if (auto found = table.rows.find(*rows[i].syncId); found != table.rows.end()) {
      table_row[i] = &found->second;
    }
  }

  // Exportable: synced-to-be, owned by a live Space, nothing pending in the
  // table, and every folder above it exportable too. The owner is asked
  // first, so a row held back for its table row still counts as unowned.
  enum class Mark : uint8_t { kUnknown, kVisiting, kYes, kNo };
  std::vector<Mark> marks(row_count, Mark::kUnknown);
  auto exportable_itself = [&](size_t i) -> bool {
    const LocalBookmark& row = rows[i];
    if (!row.syncId) return false;
    const SpaceOwner& space = owner_of_space(row.spaceId);
    if (!space.owner) {
      ++groups.unresolvedOwnerCount;
      return false;
    }
    if (!space.eligible) {
      ++groups.ineligibleOwnerCount;
      return false;
    }
    if (const OwnedTableRow* known = table_row[i];
        known && (known->pendingApply || known->pendingTombstone || known->pendingDelete)) {
      return false;
    }
    return true;
  };
  // Up the parent chain without recursion (a chain can be thousands of
  // folders deep); every row of the chain walked shares the answer.
  auto exportable = [&](size_t i) -> bool {
    std::vector<size_t> chain;
    bool ok = true;
    for (;;) {
      if (marks[i] == Mark::kVisiting) break;  // a loop counts as complete
      if (marks[i] != Mark::kUnknown) {
        ok = marks[i] == Mark::kYes;
        break;
      }
      marks[i] = Mark::kVisiting;
      chain.push_back(i);
      if (!exportable_itself(i)) {
        ok = false;
        break;
      }
      if (!rows[i].parentGuid) break;
      const size_t parent = by_guid_.Find(*rows[i].parentGuid);
      if (parent == BookmarkRowLookup::npos) {
        ok = false;
        break;
      }
      i = parent;
    }
    for (size_t walked : chain) marks[walked] = ok ? Mark::kYes : Mark::kNo;
    return ok;
  };

  // The first and the end of an id's rows in the order.
  auto rows_of_id = [&](std::string_view id) {
    const auto first = std::lower_bound(order.begin(), order.end(), id,
                                        [&](uint32_t i, std::string_view key) { return id_at(i) < key; });
    auto last = first;
    while (last != order.end() && id_at(*last) == id) ++last;
    return std::pair(first, last);
  };

  // With `only`, the rows of the places those items are in and nothing
  // else: ranks are made place by place, so the other places cannot change
  // the answer (a plan of a few arrivals then skips the other rows).
  std::vector<bool> considered;
  if (only) {
    auto place_of = [](const LocalBookmark& row) {
      return std::pair<std::string_view, std::string_view>(
          row.spaceId, row.parentGuid ? std::string_view(*row.parentGuid) : std::string_view());
    };
    std::set<std::pair<std::string_view, std::string_view>> places;
    for (const std::string& id : *only) {
      // Every row of the id: a row held twice is sent from its first.
      const auto [first, last] = rows_of_id(id);
      for (auto at = first; at != last; ++at) places.insert(place_of(rows[*at]));
    }
    // The rows come in any order: each is looked at, not a range of them.
    considered.assign(row_count, false);
    for (size_t i = 0; i < row_count; ++i) considered[i] = places.count(place_of(rows[i])) > 0;
  }

  for (size_t i = 0; i < row_count; ++i) {
    if (!considered.empty() && !considered[i]) continue;
    (void)exportable(i);
  }
  // An id is sent from the first row, in row order, whose chain is
  // exportable; a later row of the id adds nothing (a row of it in a place
  // `only` left out is still asked, so the choice is a whole projection's).
  std::vector<bool> chosen(row_count, false);
  for (size_t k = 0; k < order.size();) {
    size_t end = k + 1;
    while (end < order.size() && !first_of_id[order[end]]) ++end;
    bool wanted = considered.empty();
    for (size_t at = k; !wanted && at < end; ++at) wanted = considered[order[at]];
    for (size_t at = k; wanted && at < end; ++at) {
      if (exportable(order[at])) {
        chosen[order[at]] = true;
        break;
      }
    }
    k = end;
  }
  std::vector<uint32_t> exported;
  for (size_t i = 0; i < row_count; ++i) {
    if (chosen[i] && (considered.empty() || considered[i])) exported.push_back(static_cast<uint32_t>(i));
  }
  // A considered row that sends its id is one of them.
  auto is_exported = [&](size_t i) { return chosen[i] && (considered.empty() || considered[i]); };

  // Each exported row's memo, which tells its rank without decoding its
  // reconciled payload while the payload stays: its place among the kept
  // memos and then the fresh ones, plus one; 0 when the row has no payload
  // to go by. The memo and the rows' ids are both in id order: walked
  // together. An exported row is its id's first, so each id meets one
  // memo. Ids the memo lacks get theirs in a list of their own.
  static const OptionalSharedString kNoParent;
  std::string buffer;
  // The inputs of row `i`'s projection at `rank`, into `memo`.
  auto note_inputs = [&](ProjectionMemo& memo, size_t i, std::string_view rank,
                         const OptionalSharedString& parent_sync_id) {
    const SpaceOwner& space = owner_of_space(rows[i].spaceId);
    memo.inputsParts = InputsParts(rows_serial_, HashOfBytes(rank), space.ownerHash);
    const uint64_t made =
        ProjectionInputs(buffer, rows[i], parent_sync_id, space.owner, rank, memo.reconciled);
    if (made != memo.inputs) {
      memo.inputs = made;
      memo.inSync = false;
    }
  };
  // Rows whose memo took its inputs in this pass.
  std::vector<bool> noted(row_count, false);
  auto project_against = [&](ProjectionMemo& memo, size_t i,
                             const std::optional<BookmarkEntity>& decoded) {
    const LocalBookmark& row = rows[i];
    noted[i] = true;
    const OptionalSharedString* parent_sync_id = &kNoParent;
    if (row.parentGuid) {
      if (const size_t at = by_guid_.Find(*row.parentGuid); at != BookmarkRowLookup::npos) {
        parent_sync_id = &rows[at].syncId;
      }
    }
    const std::string_view rank = memo.Rank();
    note_inputs(memo, i, rank, *parent_sync_id);
    std::optional<BookmarkEntity> entity = LocalEntity(row, decoded, resolver, std::string(rank),
                                                       hlc_now, hlc_max_seen, wall_clock_offset_ms);
    memo.inSync = entity && EncodeBookmarkPayload(*entity) == *memo.block;
  };
  ProjectionMemos& memos = projection_memo_;
  const size_t kept_memos = memos.size();
  ProjectionMemos fresh;
  std::vector<bool> memo_seen(kept_memos, false);
  std::vector<uint32_t> memo_of(row_count, 0);
  std::map<size_t, std::string> unheld_ranks;  // rows whose memo cannot hold their key
  auto memo_at = [&](uint32_t slot) -> ProjectionMemo& {
    return slot <= kept_memos ? memos[slot - 1] : fresh[slot - 1 - kept_memos];
  };
  auto memo_before = [&rows](const ProjectionMemo& memo, size_t i) {
    return !memo.id.SharesWith(rows[i].syncId) && *memo.id < *rows[i].syncId;
  };
  auto memo_is = [&rows](const ProjectionMemo& memo, size_t i) {
    return memo.id.SharesWith(rows[i].syncId) || *memo.id == *rows[i].syncId;
  };
  for (size_t k = 0, m = 0; k < order.size(); ++k) {
    const uint32_t i = order[k];
    if (!is_exported(i) || !table_row[i] || !table_row[i]->reconciled) continue;
    while (m < kept_memos && memo_before(memos[m], i)) ++m;
    uint32_t slot = 0;
    if (m < kept_memos && memo_is(memos[m], i)) {
      memo_seen[m] = true;
      slot = static_cast<uint32_t>(m + 1);
    } else {
      fresh.emplace_back().id = rows[i].syncId;
      slot = static_cast<uint32_t>(kept_memos + fresh.size());
    }
    ProjectionMemo& memo = memo_at(slot);
    const SharedBytes& reconciled = table_row[i]->reconciled;
    if (!memo.block.SharesWith(reconciled)) {
      const uint64_t hash = HashOfBytes(*reconciled);
      if (memo.reconciled != hash || !memo.block) {
        ProjectionMemo cleared;
        cleared.id = std::move(memo.id);
        memo = std::move(cleared);
        std::optional<BookmarkEntity> decoded = DecodeSharedPayload(reconciled);
        if (!decoded) continue;
        if (!memo.KeepRank(*reconciled, RegisterText(decoded->rank))) {
          // A key too long for the memo still orders the row this pass.
          unheld_ranks.emplace(i, RegisterText(decoded->rank));
          continue;
        }
        memo.reconciled = hash;
        memo.block = reconciled;
        // Projected now against the snapshot just read, at the rank it
        // holds: most places keep their ranks, and the pass below then
        // finds the same inputs and neither decodes the snapshot again nor
        // projects the row. A row whose rank changes is projected there
        // anew.
        if (!only || only->count(*rows[i].syncId)) {
          project_against(memo, i, decoded);
        }
      }
      memo.block = reconciled;
    }
    memo_of[i] = slot;
  }
  auto reconciled_rank = [&](size_t i) -> std::optional<std::string_view> {
    if (!memo_of[i]) {
      if (auto unheld = unheld_ranks.find(i); unheld != unheld_ranks.end()) return unheld->second;
      return std::nullopt;
    }
    return memo_at(memo_of[i]).Rank();
  };

  // Sibling groups (a Space's top level or a folder), each in local order:
  // the cached rows are kept in that order, so a group is a run of them.
  auto row_less = [&rows](size_t a, size_t b) { return BookmarkSnapshotLess(rows[a], rows[b]); };
  if (!std::is_sorted(exported.begin(), exported.end(), row_less)) {
    std::stable_sort(exported.begin(), exported.end(), row_less);
  }
  auto parent_text = [](const LocalBookmark& row) {
    return row.parentGuid ? std::string_view(*row.parentGuid) : std::string_view();
  };
  auto same_place = [&](size_t a, size_t b) {
    return rows[a].spaceId == rows[b].spaceId && parent_text(rows[a]) == parent_text(rows[b]);
  };
  // The rows whose groups keep their reconciled keys; the others' keys are
  // in `new_ranks`.
  std::vector<bool> keeps_rank(row_count, false);
  std::map<std::string, std::string> new_ranks;  // of groups whose keys do not follow their order
  std::vector<const LocalBookmark*> group;
  for (size_t start = 0; start < exported.size();) {
    size_t end = start + 1;
    while (end < exported.size() && same_place(exported[start], exported[end])) ++end;
    // Keys already rising in local order stay as they are: no new key is
    // made, as RankLocalSiblings would make none.
    bool rising = true;
    std::optional<std::string_view> before;
    for (size_t k = start; k < end && rising; ++k) {
      const std::optional<std::string_view> rank = reconciled_rank(exported[k]);
      rising = rank && IsValidRankKey(*rank);
      if (rising && k > start) {
        rising = *before < *rank || (*before == *rank && *rows[exported[k - 1]].syncId <
                                                             *rows[exported[k]].syncId);
      }
      before = rank;
    }
    if (rising) {
      for (size_t k = start; k < end; ++k) keeps_rank[exported[k]] = true;
    } else {
      // The group's own reconciled ranks: a map of every row's would cost
      // more than the projection of a page of them.
      group.clear();
      std::map<std::string, std::string> reconciled_ranks;
      for (size_t k = start; k < end; ++k) {
        const size_t i = exported[k];
        group.push_back(&rows[i]);
        if (const std::optional<std::string_view> rank = reconciled_rank(i)) {
          reconciled_ranks.emplace(*rows[i].syncId, std::string(*rank));
        }
      }
      for (auto& [id, rank] : RankLocalSiblings(group, reconciled_ranks)) {
        new_ranks[id] = std::move(rank);
      }
    }
    start = end;
  }
  exported = {};
  // LocalEntity reads parent sync ids from the cache, which holds the lent
  // ids; siblings follow each other, so a parent is looked up once for them.
  // Each row's payload, put into the map in id order afterwards: inserts at
  // its end search nothing, where inserts in place order search every time.
  std::vector<SharedBytes> payload_of(row_count);
  const std::string* last_parent = nullptr;
  const OptionalSharedString* last_parent_sync_id = &kNoParent;
  for (size_t i = 0; i < row_count; ++i) {
    if (!chosen[i]) continue;
    const LocalBookmark& row = rows[i];
    if (only && !only->count(*row.syncId)) continue;
    std::string_view rank;
    if (keeps_rank[i]) {
      rank = *reconciled_rank(i);
    } else if (auto found = new_ranks.find(*row.syncId); found != new_ranks.end()) {
      rank = found->second;
    }
    ProjectionMemo* memo = memo_of[i] ? &memo_at(memo_of[i]) : nullptr;
    if (memo) {
      const SpaceOwner& space = owner_of_space(row.spaceId);
      const uint64_t parts = InputsParts(rows_serial_, HashOfBytes(rank), space.ownerHash);
      // An idle pass over unchanged rows makes no inputs again: the memo's
      // reconciled payload is this one, and the rest are compared by hash.
      // Nor does a row whose memo took them above.
      if ((!same_rows && !noted[i]) || memo->inputsParts != parts) {
        const OptionalSharedString* parent_sync_id = &kNoParent;
        if (row.parentGuid) {
          if (last_parent && *last_parent == *row.parentGuid) {
            parent_sync_id = last_parent_sync_id;
          } else if (const size_t at = by_guid_.Find(*row.parentGuid);
                     at != BookmarkRowLookup::npos) {
            parent_sync_id = &rows[at].syncId;
            last_parent = &*row.parentGuid;
            last_parent_sync_id = parent_sync_id;
          }
        }
        note_inputs(*memo, i, rank, *parent_sync_id);
      }
      if (memo->inSync) {
        payload_of[i] = table_row[i]->reconciled;
        continue;
      }
    }
    std::optional<BookmarkEntity> entity = LocalEntity(
        row, table_row[i], resolver, std::string(rank), hlc_now, hlc_max_seen, wall_clock_offset_ms);
    if (!entity) continue;
    std::string payload = EncodeBookmarkPayload(*entity);
    if (memo) {
      memo->inSync = payload == *table_row[i]->reconciled;
      // The table's own block, not a second copy of the same bytes.
      if (memo->inSync) {
        payload_of[i] = table_row[i]->reconciled;
        continue;
      }
    }
    payload_of[i] = std::move(payload);
  }
  // What only the walks above read goes before the maps of the answer are
  // made, which are the projection's largest part.
  memo_of = {};
  noted = {};
  keeps_rank = {};
  new_ranks = {};
  marks = {};
  chosen = {};
  considered = {};

  // Rows gone since leave the memo; a projection of some places saw only
  // their rows, and leaves the sweep to the next whole one.
  if (!only) {
    size_t to = 0;
    for (size_t m = 0; m < kept_memos; ++m) {
      if (!memo_seen[m]) continue;
      if (to != m) memos[to] = std::move(memos[m]);
      ++to;
    }
    memos.resize(to);
  }
  memo_seen = {};
  // The new ids came in id order: merged from the back into the memo's
  // own room, grown by their blocks alone (the memo is never moved whole).
  if (memos.empty()) {
    memos.swap(fresh);
  } else if (!fresh.empty()) {
    size_t from = memos.size();
    size_t take = fresh.size();
    memos.resize(memos.size() + fresh.size());
    for (size_t to = memos.size(); take > 0;) {
      if (from > 0 && *fresh[take - 1].id < *memos[from - 1].id) {
        memos[--to] = std::move(memos[--from]);
      } else {
        memos[--to] = std::move(fresh[--take]);
      }
    }
  }
  ProjectionMemos().swap(fresh);

  if (resolver.globalSpaceOf) {
    // The owner of each id's last row that has one, in id order; an id
    // whose table row names that owner already is left out, as the
    // engine would only let it go (a new id always names its own).
    auto add_owners = [&](std::vector<uint32_t>::const_iterator first,
                          std::vector<uint32_t>::const_iterator last) {
      if (first == last) return;
      const SharedString* owner = nullptr;
      for (auto at = first; at != last; ++at) {
        if (const SpaceOwner& space = owner_of_space(rows[*at].spaceId); space.owner) {
          owner = &space.ownerText;
        }
      }
      if (!owner) return;
      const LocalBookmark& row = rows[*first];
      if (const OwnedTableRow* known = table_row[*first];
          known && known->ownerUuid == *owner && (minted.empty() || !minted.count(*row.syncId))) {
        return;
      }
      groups.owners.emplace_hint(groups.owners.end(), row.syncId.Text(), *owner);
    };
    if (only) {
      for (const std::string& id : *only) {
        const auto [first, last] = rows_of_id(id);
        add_owners(first, last);
      }
    } else {
      for (auto first = order.cbegin(); first != order.cend();) {
        auto last = first + 1;
        while (last != order.cend() && !first_of_id[*last]) ++last;
        add_owners(first, last);
        first = last;
      }
    }
  }
  table_row = {};
  first_of_id = {};

  // Only an id's first row has a payload; sized first, so the run is made
  // once at its size.
  size_t payload_count = 0;
  for (const SharedBytes& payload : payload_of) payload_count += payload.has_value();
  groups.localPayloads.reserve(payload_count);
  for (const uint32_t i : order) {
    if (!payload_of[i]) continue;
    groups.localPayloads.emplace_hint(groups.localPayloads.end(), rows[i].syncId.Text(),
                                      std::move(payload_of[i]));
  }
  payload_of = {};
  for (const auto& [id, guid] : minted) {
    if (groups.localPayloads.count(id)) groups.assignedIds[id] = guid;
  }
  return groups;
}

bool BookmarkOwnedKind::ReconcileLocal(const OwnedTable& table, const OwnedOwnerMaps& owners,
                                       int64_t stamp, OwnedRowSet& rows) {
  const BookmarkSyncIds* ids = access_->CachedSyncIds();
  if (!ids) return false;
  const std::vector<BookmarkSyncIds::Entry>& present = ids->entries();
  const OwnerResolver resolver = owners.Resolver();
  std::map<std::string, std::string> parent_link;
  // The local ids and the table both in key order: walked together rather
  // than searched for every row.
  auto local = present.begin();
  for (const auto& [id, row] : table.rows) {
    while (local != present.end() && *local->id < id) ++local;
    const bool here = local != present.end() && *local->id == id;
    if (here || adopted_pairs_.count(id) || !row.reconciled || row.deletedAtMs || !row.ownerUuid) {
      continue;
    }
    const std::string& owner = *row.ownerUuid;
    bool mark = false;
    if (resolver.localSpaceOf && resolver.localSpaceOf(owner)) {
      mark = resolver.isLiveOwner && resolver.isLiveOwner(owner);
    } else {
      mark = resolver.localProfileOf && resolver.localProfileOf(owner).has_value();
    }
    if (!mark) continue;
    rows.ids.push_back(id);
    OwnedTableRow copy = row;
    copy.pendingApply.reset();
    copy.pendingOwnerUuid.reset();
    copy.parkedForScope = false;
    if (!row.pendingDelete) copy.deleteDecidedAtMs = stamp;
    copy.pendingDelete = true;
    if (!(copy == row)) rows.rows[id] = copy;
    if (std::optional<BookmarkEntity> entity = DecodeBookmarkPayload(row.reconciled)) {
      for (const std::string& anchor : BookmarkOwnerRefs(*entity)) {
        if (table.rows.count(anchor)) {
          parent_link[id] = anchor;
          break;
        }
      }
    }
  }
  // Children are deleted on the server before their folders.
  const std::map<std::string, int> depth = ParentDepths(rows.ids, parent_link);
  std::sort(rows.ids.begin(), rows.ids.end(), [&depth](const std::string& a, const std::string& b) {
    const int da = depth.at(a), db = depth.at(b);
    return da != db ? da > db : a < b;
  });
  return true;
}

std::set<std::string> BookmarkOwnedKind::BindAssignedIds(
    const std::map<std::string, std::string>& assigned) {
  // One batch per Space. A guid the cache no longer holds is still offered
  // to the database (under no Space): left out, its committed id would be
  // minted again.
  std::map<std::string, std::vector<BookmarkApplyOp>> ops_by_space;
  std::map<std::string, std::set<std::string>> ids_by_space;
  for (const auto& [sync_id, guid] : assigned) {
    const LocalBookmark* row = RowOfGuid(guid);
    const std::string space = row ? row->spaceId.str() : std::string();
    BookmarkApplyOp op;
    op.kind = BookmarkApplyOpKind::BindSyncId;
    op.localGuid = guid;
    op.syncId = sync_id;
    ops_by_space[space].push_back(op);
    ids_by_space[space].insert(sync_id);
  }
  std::set<std::string> bound;
  for (auto& [space, ops] : ops_by_space) {
    if (access_->Apply(std::move(ops)) != BookmarkApplyResult::Applied) continue;
    bound.insert(ids_by_space[space].begin(), ids_by_space[space].end());
  }
  return bound;
}

PendingRetryResult BookmarkOwnedKind::RetryPendingApplies(
    const std::map<std::string, ParkedOwnedItem>& pending, const OwnedOwnerMaps& owners,
    int64_t wall_clock_offset_ms) {
  PendingRetryResult result;
  std::vector<BookmarkEntity> entities;
  for (const auto& [id, item] : pending) {
    if (std::optional<BookmarkEntity> entity = DecodeBookmarkPayload(item.payload)) {
      entities.push_back(std::move(*entity));
    }
  }
  if (entities.empty()) return result;
  const BookmarkAdoption adoption =
      AdoptBookmarks(entities, Rows(), owners.Resolver(), wall_clock_offset_ms);
  for (const auto& [sync_id, guid] : adoption.pairs) {
    result.adoptedIds.insert(sync_id);
    adopted_pairs_[sync_id] = guid;
  }
  if (adoption.pairs.empty()) return result;
  result.boundIds = BindAssignedIds(adoption.pairs);
  return result;
}

OwnedParkedAdoption BookmarkOwnedKind::AdoptParked(
    const std::map<std::string, ParkedOwnedItem>& parked, const OwnedOwnerMaps& owners,
    int64_t wall_clock_offset_ms) {
  PendingRetryResult retry = RetryPendingApplies(parked, owners, wall_clock_offset_ms);
  OwnedParkedAdoption adoption;
  adoption.attachedKeys = std::move(retry.adoptedIds);
  adoption.handledKeys = std::move(retry.boundIds);
  return adoption;
}

bool BookmarkOwnedKind::ReassignOwners(const std::set<std::string>& keys,
                                       const OwnedOwnerMaps& owners,
                                       OwnedOwnerReassignment& result) {
  std::set<std::string> present;
  if (!access_->LocalSyncIds(&present)) return false;
  const OwnerResolver resolver = owners.Resolver();
  for (const std::string& key : keys) {
    if (present.count(key)) result.kept.insert(key);
  }
  if (result.kept.empty() || !resolver.globalSpaceOf) return true;
  // Every cached row of a kept id in order: a later row with an owner wins.
  for (const LocalBookmark& row : Rows()) {
    if (!row.syncId || !result.kept.count(*row.syncId)) continue;
    if (std::optional<std::string> owner = resolver.globalSpaceOf(row.spaceId)) {
      result.newOwner[*row.syncId] = *owner;
    }
  }
  return true;
}

}  // namespace ixo_client::sync
