#include "ixo_sync_bookmark_access.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>

#include "ixo_local_store.h"

namespace ixo_client {
namespace {

LocalBookmark BookmarkFromRow(const LocalStoreItem& row, const std::optional<std::string>& parent) {
  LocalBookmark out;
  out.syncId = row.syncId;
  out.guid = row.guid;
  out.spaceId = row.spaceId.value_or(kDefaultSpaceId);
  out.profileId = row.profileId.value_or("Default");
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

sync::LocalBookmarkOp ToStoreOp(const BookmarkApplyOp& op) {
  using sync::LocalBookmarkOpKind;
  sync::LocalBookmarkOp out;
  switch (op.kind) {
    case BookmarkApplyOpKind::BindSyncId:
      out.kind = LocalBookmarkOpKind::bindSyncId;
      out.guid = op.localGuid;
      out.syncId = op.syncId;
      break;
    case BookmarkApplyOpKind::CreateRow:
      out.kind = LocalBookmarkOpKind::create;
      out.guid = op.newGuid;
      out.syncId = op.newSyncId;
      out.parentGuid = op.parentGuid;
      out.spaceId = op.spaceId;
      out.profileId = op.profileId;
      out.index = op.idx;
      out.isFolder = op.isFolder;
      out.title = op.title;
      out.url = op.url;
      out.secondaryUrl = op.secondaryUrl;
      out.secondaryTitle = op.secondaryTitle;
      out.source = op.source;
      out.createdDate = op.createdDate;
      out.contentUpdatedDate = op.contentUpdatedDate;
      break;
    case BookmarkApplyOpKind::MoveRow:
      out.kind = LocalBookmarkOpKind::move;
      out.guid = op.localGuid;
      out.parentGuid = op.newParentGuid;
      out.spaceId = op.newSpaceId;
      out.index = op.newIdx;
      out.locationChanged = op.locationChanged;
      break;
    case BookmarkApplyOpKind::EditRow:
      out.kind = LocalBookmarkOpKind::update;
      out.guid = op.localGuid;
      out.newTitle = op.editTitle;
      out.newUrl = op.editUrl;
      out.hasNewSecondaryUrl = op.editSecondaryUrl.has_value();
      if (op.editSecondaryUrl) out.newSecondaryUrl = *op.editSecondaryUrl;
      out.hasNewSecondaryTitle = op.editSecondaryTitle.has_value();
      if (op.editSecondaryTitle) out.newSecondaryTitle = *op.editSecondaryTitle;
      break;
    case BookmarkApplyOpKind::DeleteRow:
      out.kind = LocalBookmarkOpKind::remove;
      out.guid = op.localGuid;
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

BookmarkSnapshot BuildBookmarkSnapshot(const LocalStore& store) {
  BookmarkSnapshot snapshot;
  std::map<std::string, std::vector<const LocalStoreItem*>> children;
  for (const auto& [guid, row] : store.items()) {
    if (row.type != kItemBookmark && row.type != kItemFolder) continue;
    if (row.syncId) snapshot.syncIds.insert(*row.syncId);
    if (row.parentGuid) children[*row.parentGuid].push_back(&row);
  }

  struct Entry {
    const LocalStoreItem* row;
    std::optional<std::string> parent;
  };
  std::vector<Entry> work;
  // Roots and walked rows: a damaged tree (a root filed under a folder, a
  // parent loop through a root) is walked once and never forever.
  std::set<std::string> seen;
  for (const LocalStoreSpace& space : store.Spaces()) {
    const std::string root = store.BookmarkRootGuidForSpace(space.profileId, space.spaceId);
    if (root.empty() || !seen.insert(root).second) continue;
    auto it = children.find(root);
    if (it == children.end()) continue;
    for (const LocalStoreItem* child : it->second) work.push_back({child, std::nullopt});
  }
  for (size_t i = 0; i < work.size(); ++i) {
    const LocalStoreItem& row = *work[i].row;
    if (!seen.insert(row.guid).second) continue;
    snapshot.rows.push_back(BookmarkFromRow(row, work[i].parent));
    snapshot.isFolderByGuid[row.guid] = row.type == kItemFolder;
    if (row.type != kItemFolder) continue;
    auto it = children.find(row.guid);
    if (it == children.end()) continue;
    for (const LocalStoreItem* child : it->second) work.push_back({child, row.guid});
  }
  std::sort(snapshot.rows.begin(), snapshot.rows.end(), &BookmarkSnapshotLess);
  snapshot.valid = true;
  return snapshot;
}

IxoSyncBookmarkAccess::IxoSyncBookmarkAccess(SyncRunOnUi runOnUi, LocalStoreSyncHooks hooks)
    : runOnUi_(std::move(runOnUi)), hooks_(std::move(hooks)) {}

IxoSyncBookmarkAccess::~IxoSyncBookmarkAccess() = default;

bool IxoSyncBookmarkAccess::Rebuild() {
  cache_ = BookmarkSnapshot{};
  // The closure owns copies and a shared record: withdrawn or run late, it
  // never touches this object or the worker's stack.
  auto shared = std::make_shared<BookmarkSnapshot>();
  std::function<void()> closure = [openStore = hooks_.openStore, shared] {
    if (LocalStore* store = openStore()) *shared = BuildBookmarkSnapshot(*store);
  };
  if (runOnUi_(closure)) cache_ = *shared;
  return cache_.valid;
}

bool IxoSyncBookmarkAccess::ReadAll(std::vector<LocalBookmark>* out) {
  if (!Rebuild()) return false;
  if (out != &cache_.rows) *out = cache_.rows;
  return true;
}

bool IxoSyncBookmarkAccess::LocalSyncIds(std::set<std::string>* out) {
  if (cache_.valid) *out = cache_.syncIds;
  return cache_.valid;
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

bool IxoSyncBookmarkAccess::Contains(const std::string& guid) {
  return cache_.isFolderByGuid.count(guid) != 0;
}

std::optional<bool> IxoSyncBookmarkAccess::IsFolder(const std::string& guid) {
  auto it = cache_.isFolderByGuid.find(guid);
  if (it == cache_.isFolderByGuid.end()) return std::nullopt;
  return it->second;
}

BookmarkApplyResult IxoSyncBookmarkAccess::Apply(const std::vector<BookmarkApplyOp>& ops) {
  std::vector<sync::LocalBookmarkOp> converted;
  converted.reserve(ops.size());
  for (const BookmarkApplyOp& op : ops) converted.push_back(ToStoreOp(op));

  struct Result {
    bool ran = false;
    sync::LocalBookmarkOpResult code = sync::LocalBookmarkOpResult::storeClosed;
    BookmarkSnapshot snapshot;
  };
  auto shared = std::make_shared<Result>();
  std::function<void()> closure = [hooks = hooks_, converted = std::move(converted), shared] {
    LocalStore* store = hooks.openStore();
    if (!store) return;
    shared->ran = true;
    hooks.setSyncWriting(true);
    shared->code = store->ApplyBookmarkOps(converted);
    hooks.setSyncWriting(false);
    if (shared->code == sync::LocalBookmarkOpResult::ok) hooks.itemsChanged();
    // Also after a failed batch: the cache shows the database as it is now.
    shared->snapshot = BuildBookmarkSnapshot(*store);
  };
  if (runOnUi_(closure) && shared->ran) {
    cache_ = std::move(shared->snapshot);
    return MapStoreCode(shared->code);
  }
  cache_ = BookmarkSnapshot{};
  return BookmarkApplyResult::Failed;
}

}  // namespace ixo_client
