/*
 * Builds sync entities from local bookmark rows, stamps their changes against the server's copy,
 * and merges, rebases, validates and orders them. A row goes through BookmarkEntityFromLocal,
 * which leaves the rank empty, and then StampLocalBookmark, which fills in the rank and the
 * stamps. Title, url and the secondary pair are stamped one by one, while space and parent form
 * one placement with a shared stamp. A non-empty parent decides that placement; the space counts
 * only without one. No state is kept between calls.
 */
#include "ixo_sync_bookmark_ops.h"

#include <algorithm>
#include <tuple>

#include "ixo_sync_entity_text.h"
#include "ixo_sync_merge.h"
#include "ixo_sync_ranks.h"

namespace ixo_client {

namespace {

// Ignores stamps. Under equal non-empty parents the spaces are not compared, so a differing space
// there does not count as a move.
bool SamePlacementText(const BookmarkEntity& a, const BookmarkEntity& b) {
  const std::string& parent_a = RegisterText(a.parentId);
  const std::string& parent_b = RegisterText(b.parentId);
  if (parent_a != parent_b) return false;
  return !parent_a.empty() || RegisterText(a.spaceUuid) == RegisterText(b.spaceUuid);
}

// Both registers must carry the same stamp, because BookmarkPlacementStamp reads only the one that
// decides the placement.
void SetPlacementStamp(BookmarkEntity& entity, int64_t stamp) {
  entity.spaceUuid.Mutable().updatedAtMs = stamp;
  entity.parentId.Mutable().updatedAtMs = stamp;
}

}  // namespace

EntityPayload MakeBookmarkPayload(const BookmarkEntity& entity) {
  EntityPayload payload;
  payload.payloadCase = kPayloadBookmark;
  payload.bookmark = entity;
  // Unrecognised payload fields travel on the payload alone; ExtractBookmarkEntity puts them back
  // on the entity, so a round trip keeps them.
  payload.bookmark.payloadUnrecognised.clear();
  payload.unrecognised = entity.payloadUnrecognised;
  return payload;
}

std::optional<BookmarkEntity> ExtractBookmarkEntity(const EntityPayload& payload) {
  if (payload.payloadCase != kPayloadBookmark) return std::nullopt;
  BookmarkEntity entity = payload.bookmark;
  entity.payloadUnrecognised = payload.unrecognised;
  return entity;
}

// Gives at most one owner: a parent hides the space, and the list is empty when neither has text.
std::vector<std::string> BookmarkOwnerRefs(const BookmarkEntity& entity) {
  if (HasNonEmptyText(entity.parentId)) return {RegisterText(entity.parentId)};
  if (HasNonEmptyText(entity.spaceUuid)) return {RegisterText(entity.spaceUuid)};
  return {};
}

SyncFieldValue BookmarkPlacement(const BookmarkEntity& entity) {
  const bool nested = HasNonEmptyText(entity.parentId);
  // The prefix and zero byte keep a parent and a space with the same id apart, so their placements
  // never compare as equal text.
  std::string text = nested ? "p" : "s";
  text.push_back('\0');
  text += nested ? RegisterText(entity.parentId) : RegisterText(entity.spaceUuid);
  return StampedText(std::move(text), BookmarkPlacementStamp(entity));
}

int64_t BookmarkPlacementStamp(const BookmarkEntity& entity) {
  return HasNonEmptyText(entity.parentId) ? entity.parentId->updatedAtMs
                                          : entity.spaceUuid.ValueOrDefault().updatedAtMs;
}

// Placement and rank stay out, so moving or reordering a bookmark leaves its signature unchanged.
std::string BookmarkContentSignature(const BookmarkEntity& entity) {
  std::string signature = StampFreeList(
      {&entity.title, &entity.url, &entity.secondaryUrl, &entity.secondaryTitle});
  signature.push_back(entity.isFolder ? '\1' : '\0');
  return signature;
}

int64_t BookmarkContentStamp(const BookmarkEntity& entity) {
  return std::max({entity.title.ValueOrDefault().updatedAtMs,
                   entity.url.ValueOrDefault().updatedAtMs,
                   entity.secondaryUrl.ValueOrDefault().updatedAtMs,
                   entity.secondaryTitle.ValueOrDefault().updatedAtMs});
}

std::optional<BookmarkEntity> BookmarkEntityFromLocal(
    const LocalBookmark& row, const OwnerResolver::Lookup& globalSpaceOf,
    const std::optional<std::string>& parent_sync_id) {
  // An empty lookup function is treated like a space that cannot be resolved.
  std::optional<std::string> space = globalSpaceOf ? globalSpaceOf(row.spaceId) : std::nullopt;
  if (!space) return std::nullopt;
  // Going on without the parent's sync id would leave parentId empty and turn a nested bookmark
  // into a top-level one.
  if (row.parentGuid && !parent_sync_id) return std::nullopt;
  BookmarkEntity entity;
  entity.id = row.syncId.value_or(std::string());
  entity.spaceUuid = SyncFieldValue::FromString(std::move(*space));
  entity.parentId = SyncFieldValue::FromString(parent_sync_id.value_or(std::string()));
  entity.rank = SyncFieldValue::FromString("");
  entity.isFolder = row.isFolder;
  entity.title = SyncFieldValue::FromString(row.title);
  entity.url = SyncFieldValue::FromString(row.url);
  entity.secondaryUrl = SyncFieldValue::FromString(row.secondaryUrl.value_or(std::string()));
  entity.secondaryTitle = SyncFieldValue::FromString(row.secondaryTitle.value_or(std::string()));
  entity.source = row.source;
  entity.createdAtMs = row.createdDate;
  return entity;
}

BookmarkEntity StampLocalBookmark(BookmarkEntity from_local,
                                  const std::optional<BookmarkEntity>& server,
                                  const LocalBookmark& row, const std::string& rank,
                                  int64_t hlcNow, int64_t hlcMaxSeen, int64_t wallClockOffsetMs) {
  BookmarkEntity stamped = std::move(from_local);
  stamped.rank = SyncFieldValue::FromString(rank);
  // Local dates are shifted by the wall clock offset before they are compared with stamps. A row
  // without a content date falls back to its creation date.
  const int64_t content_time =
      SaturatingAdd(wallClockOffsetMs, row.contentUpdatedDate.value_or(row.createdDate));
  std::optional<int64_t> location_time;
  if (row.locationUpdatedDate) {
    location_time = SaturatingAdd(wallClockOffsetMs, *row.locationUpdatedDate);
  }
  OptionalSyncFieldValue* content[] = {&stamped.title, &stamped.url, &stamped.secondaryUrl,
                                       &stamped.secondaryTitle};

  if (!server) {
    // A new entity's content is stamped no lower than after_seen. With after_seen 501 and offset
    // 20, a content date of 400 becomes 420 and yields 501, while 600 yields 620. Placement
    // follows the same rule only if the row has a location date; otherwise it gets 0, as rank
    // does.
    const int64_t after_seen = NextAfter(hlcMaxSeen);
    SetPlacementStamp(stamped, location_time ? std::max(after_seen, *location_time) : 0);
    stamped.rank.Mutable().updatedAtMs = 0;
    for (OptionalSyncFieldValue* field : content) {
      field->Mutable().updatedAtMs = std::max(after_seen, content_time);
    }
    return stamped;
  }

  stamped.createdAtMs = MinPositive(stamped.createdAtMs, server->createdAtMs);
  if (server->source != 0) stamped.source = server->source;
  // A nested bookmark lives in its parent's Space, which is the server's.
  if (HasNonEmptyText(stamped.parentId)) stamped.spaceUuid = server->spaceUuid;

  const int64_t server_placement = BookmarkPlacementStamp(*server);
  int64_t placement_stamp = server_placement;
  // An unchanged placement keeps the server's stamp, so it does not pass for a new move. A real
  // move is stamped from NextAfter(server_placement) or the location date, whichever is later, or
  // with hlcNow when there is no date.
  if (!SamePlacementText(stamped, *server)) {
    placement_stamp =
        location_time ? std::max(NextAfter(server_placement), *location_time) : hlcNow;
  }
  SetPlacementStamp(stamped, placement_stamp);

  stamped.rank.Mutable().updatedAtMs =
      BumpedStamp(stamped.rank.ValueOrDefault(), server->rank.ValueOrDefault(), hlcNow);
  const OptionalSyncFieldValue* base[] = {&server->title, &server->url, &server->secondaryUrl,
                                          &server->secondaryTitle};
  for (size_t i = 0; i < std::size(content); ++i) {
    // Another client may leave an empty field out: absent and empty are
    // the same text, so the server's form stays and nothing is sent back.
    if (!*base[i] && RegisterText(*content[i]).empty()) {
      content[i]->reset();
      continue;
    }
    // For two folders the url stamped here is replaced below, text and stamp together, so that
    // step has to stay after the loop.
    content[i]->Mutable().updatedAtMs =
        BumpedStamp(content[i]->ValueOrDefault(), base[i]->ValueOrDefault(), content_time);
  }
  // A folder's address is never edited here: the local database keeps a
  // placeholder of its own, which must not overwrite the server's.
  if (stamped.isFolder && server->isFolder) stamped.url = server->url;
  return stamped;
}

// Starts from b, so whatever is not merged below, such as isFolder, comes from b; a's id wins
// unless it is empty.
BookmarkEntity MergeBookmarkEntity(const BookmarkEntity& a, const BookmarkEntity& b) {
  BookmarkEntity merged = b;
  if (!a.id.empty()) merged.id = a.id;

  // Space, parent and rank move together with the newer placement.
  const SyncFieldValue placement_a = BookmarkPlacement(a);
  const SyncFieldValue placement_b = BookmarkPlacement(b);
  const BookmarkEntity& winner =
      PickNewer(placement_a, placement_b).Equals(placement_a) ? a : b;
  // Equal placements can still hide different spaces under one parent, so here each register is
  // merged by itself.
  if (placement_a.Equals(placement_b)) {
    merged.spaceUuid = MergeRegister(a.spaceUuid, b.spaceUuid);
    merged.parentId = MergeRegister(a.parentId, b.parentId);
  } else {
    merged.spaceUuid = winner.spaceUuid;
    merged.parentId = winner.parentId;
  }
  // Restores the shared stamp, since the registers may have arrived with different ones.
  SetPlacementStamp(merged, BookmarkPlacementStamp(winner));
  // A rank only has meaning among its siblings. If a is under parent X at stamp 10 with a rank
  // stamped 50, and b is under Y at stamp 20 with a rank stamped 5, b's place wins and its rank
  // comes along despite the older rank stamp.
  if (placement_a.string_value == placement_b.string_value) {
    merged.rank = MergeRegister(a.rank, b.rank);
  } else {
    merged.rank = winner.rank;
  }

  merged.title = MergeRegister(a.title, b.title);
  merged.url = MergeRegister(a.url, b.url);
  merged.secondaryUrl = MergeRegister(a.secondaryUrl, b.secondaryUrl);
  merged.secondaryTitle = MergeRegister(a.secondaryTitle, b.secondaryTitle);
  merged.source = MinNonZero(a.source, b.source);
  merged.createdAtMs = MinPositive(a.createdAtMs, b.createdAtMs);
  return merged;
}

// Gives up the local placement but keeps the local content. The given stamp goes on space and
// parent only; the rank keeps the stamp it came with.
BookmarkEntity RebaseToServerPlacement(const BookmarkEntity& entity,
                                       const std::optional<BookmarkEntity>& server,
                                       int64_t stamp) {
  BookmarkEntity rebased = entity;
  if (server) {
    rebased.spaceUuid = server->spaceUuid;
    rebased.parentId = server->parentId;
    // An invalid server rank is not taken over; the entity's own rank stays.
    if (IsValidRankKey(RegisterText(server->rank))) rebased.rank = server->rank;
  } else {
    // Without a server copy the bookmark falls back to the top level of its own space.
    rebased.parentId = SyncFieldValue::FromString("");
  }
  SetPlacementStamp(rebased, stamp);
  return rebased;
}

// Returns the first problem found, or nullopt if there is none. Folders may lack a url, and the
// kind is compared only when a previous entity is given.
std::optional<int> ValidateBookmarkEntity(const BookmarkEntity& entity,
                                          const std::optional<BookmarkEntity>& previous) {
  if (!IsAcceptableSyncId(entity.id, {})) return kEntityProblemBadId;
  if (!IsValidRankKey(RegisterText(entity.rank))) return kEntityProblemBadRank;
  if (RegisterText(entity.parentId) == entity.id) return kEntityProblemSelfParent;
  if (!entity.isFolder && !HasNonEmptyText(entity.url)) return kEntityProblemNoUrl;
  if (previous && previous->isFolder != entity.isFolder) return kEntityProblemKindChanged;
  return std::nullopt;
}

// Numbers all rows in one sequence, not per parent, so siblings can have gaps between their
// positions. The result is keyed by guid.
std::map<std::string, int> LocalBookmarkOrder(const std::vector<LocalBookmark>& rows,
                                              const std::map<std::string, std::string>& ranks) {
  struct Keyed {
    std::string rank;
    std::string identity;
    // Points into rows, which must outlive the sort.
    const LocalBookmark* row;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(rows.size());
  for (const LocalBookmark& row : rows) {
    // A row without a known rank keeps the empty string and sorts first. With ranks "m" and "c"
    // and one unranked row, the unranked row gets 0, "c" gets 1 and "m" gets 2.
    std::string rank;
    if (row.syncId) {
      auto it = ranks.find(*row.syncId);
      if (it != ranks.end()) rank = it->second;
    }
    // Equal ranks are ordered by sync id, or by guid for rows without one, so the input order
    // matters only when both keys tie.
    keyed.push_back({std::move(rank), row.syncId.value_or(row.guid), &row});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
    return std::tie(x.rank, x.identity) < std::tie(y.rank, y.identity);
  });
  std::map<std::string, int> order;
  for (size_t i = 0; i < keyed.size(); ++i) order[keyed[i].row->guid] = static_cast<int>(i);
  return order;
}

}  // namespace ixo_client
