// Record-level operations of the bookmark kind: a local row as a synced
// record, stamps that let local edits win over the server version they
// replace, the merge of two versions (a bookmark's Space, parent and rank
// move together), validation of arrivals and the order of local rows by
// server rank. Pure functions on the sync worker thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ixo_sync_entities.h"
#include "ixo_sync_local_rows.h"
#include "ixo_sync_owners.h"
#include "ixo_sync_payload.h"

namespace ixo_client {

EntityPayload MakeBookmarkPayload(const BookmarkEntity& entity);
std::optional<BookmarkEntity> ExtractBookmarkEntity(const EntityPayload& payload);
// The parent folder, else the Space: the first is what a parked arrival
// waits for.
std::vector<std::string> BookmarkOwnerRefs(const BookmarkEntity& entity);

// "p" NUL parent, or "s" NUL Space uuid for a child of the Space's root,
// stamped with BookmarkPlacementStamp.
SyncFieldValue BookmarkPlacement(const BookmarkEntity& entity);
int64_t BookmarkPlacementStamp(const BookmarkEntity& entity);
std::string BookmarkContentSignature(const BookmarkEntity& entity);
int64_t BookmarkContentStamp(const BookmarkEntity& entity);

// No value while the Space has no global uuid or a nested row's parent has
// not been synced yet.
std::optional<BookmarkEntity> BookmarkEntityFromLocal(
    const LocalBookmark& row, const OwnerResolver::Lookup& globalSpaceOf,
    const std::optional<std::string>& parent_sync_id);
BookmarkEntity StampLocalBookmark(BookmarkEntity from_local,
                                  const std::optional<BookmarkEntity>& server,
                                  const LocalBookmark& row, const std::string& rank,
                                  int64_t hlcNow, int64_t hlcMaxSeen, int64_t wallClockOffsetMs);
BookmarkEntity MergeBookmarkEntity(const BookmarkEntity& a, const BookmarkEntity& b);
// Puts the entity where the server has it, or at its Space's root when the
// server has no version.
BookmarkEntity RebaseToServerPlacement(const BookmarkEntity& entity,
                                       const std::optional<BookmarkEntity>& server,
                                       int64_t stamp);
std::optional<int> ValidateBookmarkEntity(const BookmarkEntity& entity,
                                          const std::optional<BookmarkEntity>& previous);
// Local guid -> 0-based position, ordered by (rank, sync id or guid); rows
// without a rank come first.
std::map<std::string, int> LocalBookmarkOrder(const std::vector<LocalBookmark>& rows,
                                              const std::map<std::string, std::string>& ranks);

}  // namespace ixo_client
