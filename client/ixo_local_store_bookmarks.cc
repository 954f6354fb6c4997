// Bookmark tree of LocalStore: roots, sibling order, insertion, moves,
// deletion, row edits and the sync bulk writes. Every walk over the tree is
// iterative with a visited set, so a cycle that came from disk or sync ends
// the walk instead of the stack.
#include <algorithm>
#include <utility>

#include "ixo_local_store.h"

namespace ixo_client {

namespace {

// Upper bound for the climb in HasAncestorIn. Hitting it means the answer is unknown, not that no
// ancestor matched, so moves treat it as a refusal.
constexpr int kMaxAncestorSteps = 10000;

// Turns a requested position into a valid insertion point from 0 to size, where size itself means
// append. With size 3, a wanted 7 gives 3 and a wanted -2 gives 0. The upper bound goes first, so
// the result can't end up negative.
int32_t ClampIndex(int64_t wanted, size_t size) {
  const int64_t p = std::min<int64_t>(wanted, static_cast<int64_t>(size));
  return static_cast<int32_t>(std::max<int64_t>(p, 0));
}

// Gate for the tree operations: pinned tabs share items_ with bookmarks and folders, and moving,
// deleting or editing them through this file would bypass the pinned-list code.
bool IsTreeRow(const LocalStoreItem& row) {
  return row.type == kItemBookmark || row.type == kItemFolder;
}

// A move below `target` could make a loop: one of `moving` is above it, or
// the chain above it is longer than the walk can tell.
bool MoveCouldLoop(const LocalStore& store, const LocalStoreItem* target,
                   const std::set<std::string>& moving) {
  // The climb starts above `target`, so a target that is itself being moved is not noticed here.
  // Callers compare target and moved guids before they ask.
  if (!target) return false;
  bool cut = false;
  // `cut` is filled by the call on the left, so the two operands must stay in this order.
  return store.HasAncestorIn(*target, moving, &cut) || cut;
}

}  // namespace

// --- Roots.

std::string LocalStore::BookmarkRootGuidForSpace(const std::string& profileId,
                                                 const std::string& spaceId) const {
  auto space = spaces_.find(spaceId);
  // A recorded root counts only while the Space belongs to the asked profile and the root row is
  // still stored. This look-up is const and repairs nothing; EnsureBookmarkRoot is the one that
  // adopts or creates a root.
  if (space != spaces_.end() && space->second.profileId == profileId &&
      space->second.bookmarkRootGuid && items_.count(*space->second.bookmarkRootGuid)) {
    return *space->second.bookmarkRootGuid;
  }
  // The default Space may have its root recorded on the profile instead. Other Spaces get no such
  // fallback and answer an empty string.
  if (spaceId == kDefaultSpaceId) {
    auto profile = profiles_.find(profileId);
    if (profile != profiles_.end() && profile->second.bookmarkRootGuid &&
        items_.count(*profile->second.bookmarkRootGuid)) {
      return *profile->second.bookmarkRootGuid;
    }
  }
  return "";
}

// A root may be recorded on a profile, on a Space or on both, so both tables are searched. An
// absent bookmarkRootGuid compares unequal to a string, even to an empty one. Moves, deletes and
// sync ops ask this to keep roots in place.
bool LocalStore::IsBookmarkRoot(const std::string& guid) const {
  for (const auto& [id, profile] : profiles_) {
    if (profile.bookmarkRootGuid == guid) return true;
  }
  for (const auto& [id, space] : spaces_) {
    if (space.bookmarkRootGuid == guid) return true;
  }
  return false;
}

// Looks for the root in order of trust: the one the Space records, for the default Space the one
// the profile records, then a parentless folder of the same Space and profile, and last a new
// folder if `create` is set. It can call Save itself, so callers should look up their row pointers
// again afterwards.
std::string LocalStore::EnsureBookmarkRoot(const std::string& profileId,
                                           const std::string& spaceId, bool create) {
  const Operation operation(*this);
  if (!is_open() || profileId.empty() || spaceId.empty()) return "";
  if (!create && !profiles_.count(profileId)) return "";
  LocalStoreSpace* space = FindSpace(spaceId);
  // A Space bound to another profile is treated as absent, so its recorded root is neither used
  // nor overwritten for this profile.
  if (space && space->profileId != profileId) space = nullptr;
  if (space && space->bookmarkRootGuid && items_.count(*space->bookmarkRootGuid)) {
    return *space->bookmarkRootGuid;
  }
  if (spaceId == kDefaultSpaceId) {
    const LocalStoreProfile* profile = FindProfile(profileId);
    if (profile && profile->bookmarkRootGuid && items_.count(*profile->bookmarkRootGuid)) {
      // Copied out before the save, because a failing Save can rewrite the maps that `profile`
      // points into.
      const std::string root = *profile->bookmarkRootGuid;
      if (space) {
        // The profile's root is written to the Space too, so the next call is answered by the
        // first check. The root already exists, so it is returned whether or not this save
        // succeeds.
        space->bookmarkRootGuid = root;
        PutSpace(*space);
        (void)Save();
      }
      return root;
    }
  }
  std::vector<const LocalStoreItem*> candidates;
  for (const auto& [guid, row] : items_) {
    // Without a recorded root, a folder with no parent in this Space and profile can serve as one.
    // Folders marked isCreatedByChromium are left out.
    if (row.type == kItemFolder && !row.parentGuid && !row.isCreatedByChromium &&
        row.spaceId == spaceId && row.profileId == profileId) {
      candidates.push_back(&row);
    }
  }
  // Oldest first, with the guid as tie-breaker, so the same rows give the same choice on each run.
  // With folders B and A created at 100 and C at 90, C becomes the root and A, then B, are merged
  // into it.
  std::sort(candidates.begin(), candidates.end(),
            [](const LocalStoreItem* a, const LocalStoreItem* b) {
              if (a->createdDate != b->createdDate) return a->createdDate < b->createdDate;
              return a->guid < b->guid;
            });
  if (candidates.empty()) {
    if (!create) return "";
    const std::string root = CreateBookmarkRoot(profileId, spaceId);
    return Save() ? root : "";
  }
  // Guids are copied out here because the loop below erases the rows that the candidate pointers
  // refer to.
  const std::string chosen = candidates.front()->guid;
  std::vector<std::string> duplicates;
  for (size_t i = 1; i < candidates.size(); ++i) duplicates.push_back(candidates[i]->guid);
  if (space) {
    space->bookmarkRootGuid = chosen;
    PutSpace(*space);
  }
  // The map key's own text block, so the children taken over share it instead of holding copies.
  const SharedString chosen_block = items_.find(chosen)->first;
  for (const std::string& duplicate : duplicates) {
    // SetItemParent changes the children index and the row but not the set of rows in items_, so
    // this iteration stays valid. Children keep their idx, and where two then share a number the
    // guid decides their order.
    for (auto& [guid, row] : items_) {
      if (row.parentGuid == duplicate) {
        SetItemParent(row, chosen_block);
        dirty_.itemUpserts.insert(guid);
        // A guid must not wait as both an upsert and a delete, so adding it to one set goes with
        // removing it from the other.
        dirty_.itemDeletes.erase(guid);
      }
    }
    // The duplicate goes only after its children have a new parent; erased earlier, it would leave
    // them naming a missing row.
    EraseItem(duplicate);
  }
  (void)Save();
  return chosen;
}

// Builds the root row and records it on the Space and, where needed, on the profile. It does not
// save: EnsureBookmarkRoot does that and gives out the guid only if the save worked.
std::string LocalStore::CreateBookmarkRoot(const std::string& profileId,
                                           const std::string& spaceId) {
  LocalStoreItem root;
  root.guid = hooks_.newUuid();
  root.type = kItemFolder;
  root.title = "Bookmarks";
  root.url = BookmarkFolderUrlText();
  root.createdDate = root.updatedDate = hooks_.clock();
  root.spaceId = spaceId;
  root.profileId = profileId;
  // Taken before the row is moved into the store, since the moved-from row can no longer be relied
  // on for its guid.
  const std::string guid = root.guid;
  PutItem(std::move(root));
  LocalStoreProfile& profile = EnsureProfile(profileId);
  if (LocalStoreSpace* space = FindSpace(spaceId); space && space->profileId == profileId) {
    space->bookmarkRootGuid = guid;
    PutSpace(*space);
  }
  // A root the profile already records is not replaced. The field is written through the
  // reference, so the profile has to be marked dirty by hand.
  if (spaceId == kDefaultSpaceId && !profile.bookmarkRootGuid) {
    profile.bookmarkRootGuid = guid;
    dirty_.profileUpserts.insert(profileId);
  }
  return guid;
}

std::string LocalStore::ResolveParentFolder(const std::optional<std::string>& parentGuid,
                                            const std::string& profileId,
                                            const std::string& spaceId) {
  // A parent that is missing or is not a folder falls back to the Space's root instead of failing.
  // The folder's own Space and profile are not checked, which is why MoveItem compares scopes
  // after the move. The result is empty only when no root could be had.
  if (parentGuid && !parentGuid->empty()) {
    const LocalStoreItem* parent = FindItem(*parentGuid);
    if (parent && parent->type == kItemFolder) return *parentGuid;
  }
  return EnsureBookmarkRoot(profileId, spaceId, /*create=*/true);
}

// --- Sibling order and insertion.

std::vector<LocalStoreItem*> LocalStore::ChildrenOf(const std::string& parentGuid) {
  // The pointers lead into items_, so they hold only while those rows stay stored. An unknown
  // parent and an empty folder both give an empty list.
  std::vector<LocalStoreItem*> children;
  EnsureChildrenIndex();
  auto listed = childrenIndex_.find(parentGuid);
  if (listed == childrenIndex_.end()) return children;
  children.reserve(listed->second.size());
  for (const ChildRow& child : listed->second) {
    // The row's own parentGuid has the last word; the index only narrows down which rows to look
    // at.
    if (child.row->parentGuid == parentGuid) children.push_back(child.row);
  }
  // Sorted by idx, then guid, so the order is fixed even where sync or a merge left equal idx
  // values.
  std::sort(children.begin(), children.end(), PinnedRowLess);
  return children;
}

const LocalStore::ChildGuids& LocalStore::ChildGuidsOf(const std::string& parentGuid) {
  // The function returns a reference, so the empty answer needs an object that outlives the call.
  static const ChildGuids kNone;
  EnsureChildrenIndex();
  auto listed = childrenIndex_.find(parentGuid);
  return listed == childrenIndex_.end() ? kNone : listed->second;
}

// The order of `rows` is the truth and idx is made to follow it from 0. Rows already in place are
// left clean and keep their date: with idx 0, 1, 3 only the third row is changed, to 2, and
// written by the next save.
void LocalStore::RenumberSiblings(const std::vector<LocalStoreItem*>& rows, int64_t now) {
  int32_t i = 0;
  for (LocalStoreItem* row : rows) {
    if (row->idx != i) {
      row->idx = i;
      row->updatedDate = now;
      dirty_.itemUpserts.insert(row->guid);
      dirty_.itemDeletes.erase(row->guid);
    }
    ++i;
  }
}

namespace {

// Shared last step of AddBookmark and AddFolder: stores the row, then places it among the parent's
// children. With siblings a and b, index 1 gives a, new, b; no index gives a, b, new.
void PlaceItemUnder(LocalStore& store, LocalStoreItem& row, const std::string& parent,
                    const std::optional<int32_t>& index, int64_t now) {
  // A plain assignment is enough because this row is not in items_ yet. For a stored row it would
  // leave the children index filing it under the old parent.
  row.parentGuid = parent;
  const std::string guid = row.guid;
  store.PutItem(row);
  std::vector<LocalStoreItem*> siblings = store.ChildrenOf(parent);
  // PutItem stored a copy, so the sibling list needs the stored row, not the caller's. It already
  // appears among the children, at a spot its unset idx happens to give, and is taken out before
  // being inserted at the wanted position.
  LocalStoreItem* placed = store.FindItem(guid);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), placed), siblings.end());
  int64_t position = static_cast<int64_t>(siblings.size());
  if (index) position = std::min<int64_t>(position, *index);
  if (position < 0) position = 0;
  siblings.insert(siblings.begin() + position, placed);
  store.RenumberSiblings(siblings, now);
}

}  // namespace

// Returns the new guid, or an empty string with the reason in `status` when the caller passed one.
// The checks run before anything is changed, so a refused request leaves no row behind.
std::string LocalStore::AddBookmark(const BookmarkAddRequest& request, LocalStoreStatus* status) {
  const Operation operation(*this);
  auto report = [&](LocalStoreStatus code) {
    if (status) *status = code;
  };
  if (!is_open()) {
    report(LocalStoreStatus::kStoreClosed);
    return "";
  }
  if (request.url.empty()) {
    report(LocalStoreStatus::kInvalidInput);
    return "";
  }
  if (!request.guid.empty() && items_.count(request.guid)) {
    report(LocalStoreStatus::kAlreadyExists);
    return "";
  }
  // May create and save the Space's root, so it comes after the checks on the request and before
  // the new row is built.
  const std::string parent =
      ResolveParentFolder(request.parentGuid, request.profileId, request.spaceId);
  if (parent.empty()) {
    // Also when the Space's root could not be created or saved.
    report(LocalStoreStatus::kNotFound);
    return "";
  }
  const int64_t now = hooks_.clock();
  LocalStoreItem row;
  row.guid = request.guid.empty() ? hooks_.newUuid() : request.guid;
  row.type = kItemBookmark;
  // A bookmark without a title shows its URL. AddFolder has no such fallback and stores an empty
  // title as given.
  row.title = request.title.empty() ? request.url : request.title;
  row.url = request.url;
  row.favicon = request.favicon;
  row.faviconWidth = request.faviconWidth;
  row.faviconHeight = request.faviconHeight;
  row.createdDate = row.updatedDate = now;
  row.spaceId = request.spaceId;
  row.profileId = request.profileId;
  row.source = request.source;
  // The other split fields count only together with a second URL; without one, a layout or pane
  // list in the request is dropped.
  if (request.secondaryUrl) {
    row.secondaryUrl = request.secondaryUrl;
    if (request.secondaryTitle && !request.secondaryTitle->empty()) {
      row.secondaryTitle = request.secondaryTitle;
    }
    row.layout = request.layout;
    row.splitExtraPanes = request.splitExtraPanes;
    row.secondaryFavicon = request.secondaryFavicon;
    row.secondaryFaviconWidth = request.secondaryFaviconWidth;
    row.secondaryFaviconHeight = request.secondaryFaviconHeight;
  }
  EnsureProfile(request.profileId);
  const std::string guid = row.guid;
  PlaceItemUnder(*this, row, parent, request.index, now);
  // A failed save inside an operation takes the new row back, so its guid must not be handed out.
  if (!Save()) {
    report(LocalStoreStatus::kSaveFailed);
    return "";
  }
  report(LocalStoreStatus::kOk);
  return guid;
}

// Follows the same path as AddBookmark but reports no reason: a closed store, a guid already in
// use, a missing root and a failed save all answer an empty string.
std::string LocalStore::AddFolder(const std::string& profileId, const std::string& spaceId,
                                  const std::optional<std::string>& parentGuid,
                                  const std::optional<int32_t>& index, const std::string& title,
                                  const std::string& guid, int32_t source) {
  const Operation operation(*this);
  if (!is_open() || (!guid.empty() && items_.count(guid))) return "";
  const std::string parent = ResolveParentFolder(parentGuid, profileId, spaceId);
  if (parent.empty()) return "";
  const int64_t now = hooks_.clock();
  LocalStoreItem row;
  row.guid = guid.empty() ? hooks_.newUuid() : guid;
  row.type = kItemFolder;
  row.title = title;
  row.url = BookmarkFolderUrlText();
  row.createdDate = row.updatedDate = now;
  row.spaceId = spaceId;
  row.profileId = profileId;
  row.source = source;
  EnsureProfile(profileId);
  const std::string id = row.guid;
  PlaceItemUnder(*this, row, parent, index, now);
  return Save() ? id : "";
}

// --- Moves and deletion.

bool LocalStore::HasAncestorIn(const LocalStoreItem& row, const std::set<std::string>& guids,
                               bool* cut) const {
  if (cut) *cut = false;
  if (!row.parentGuid) return false;
  // The climb begins at the parent, so `row` being in `guids` itself does not count. For x under p
  // under r and guids {r}, p is tested first, then r, and the answer is true.
  std::string g = *row.parentGuid;
  std::set<std::string> visited;
  for (int step = 0; step < kMaxAncestorSteps; ++step) {
    if (guids.count(g)) return true;
    // A chain that comes back to itself never reaches the set.
    if (!visited.insert(g).second) return false;
    auto it = items_.find(g);
    // A parent that is named but not stored ends the chain just as a root does.
    if (it == items_.end() || !it->second.parentGuid) return false;
    g = *it->second.parentGuid;
  }
  if (cut) *cut = true;
  return false;
}

bool LocalStore::MoveItem(const std::string& guid, const std::string& profileId,
                          const std::optional<std::string>& parentGuid, int32_t index) {
  const Operation operation(*this);
  LocalStoreItem* row = FindItem(guid);
  if (!is_open() || !row || !IsTreeRow(*row) || IsBookmarkRoot(guid)) return false;
  // Matters only when `parentGuid` does not name a folder: the row then goes to the root of the
  // Space it is already in.
  const std::string space = row->spaceId.value_or(kDefaultSpaceId);
  // A copy of the old parent, since SetItemParent overwrites the field and the old folder still
  // has to be renumbered afterwards.
  const std::optional<std::string> old_parent = row->parentGuid;
  const std::string target = ResolveParentFolder(parentGuid, profileId, space);
  // A folder can't become its own parent. This needs its own test because the loop check below
  // starts one level above the target.
  if (target.empty() || target == guid) return false;
  row = FindItem(guid);  // resolving may have saved, which keeps rows but not on failure
  if (!row) return false;
  if (MoveCouldLoop(*this, FindItem(target), {guid})) return false;
  const int64_t now = hooks_.clock();
  SetItemParent(*row, target);
  PutItem(*row);
  // Closes the gap left behind: children 0, 1, 2 without the middle one become 0, 1.
  if (old_parent && *old_parent != target) RenumberSiblings(ChildrenOf(*old_parent), now);
  std::vector<LocalStoreItem*> siblings = ChildrenOf(target);
  // `index` counts positions among the siblings without the moved row, so the row is removed
  // before the index is clamped. Moving a to index 1 in a, b, c gives b, a, c.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), row), siblings.end());
  siblings.insert(siblings.begin() + ClampIndex(index, siblings.size()), row);
  RenumberSiblings(siblings, now);
  // A reorder within the same folder is no change of location, so locationUpdatedDate stays as it
  // was.
  if (!old_parent || *old_parent != target) row->locationUpdatedDate = now;
  row->updatedDate = now;
  PutItem(*row);
  // A row that lands in another Space's tree takes that Space with its
  // subtree, so deleting either Space never reaches into the other's tree.
  const LocalStoreItem* target_row = FindItem(target);
  if (target_row && target_row->spaceId && target_row->profileId &&
      (row->spaceId != target_row->spaceId || row->profileId != target_row->profileId)) {
    SetSubtreeScope(guid, *target_row->profileId, *target_row->spaceId, now);
  }
  return Save();
}

bool LocalStore::MoveItems(const std::vector<std::string>& guids, const std::string& fromProfileId,
                           const std::string& profileId, const std::string& spaceId,
                           const std::optional<std::string>& parentGuid,
                           const std::optional<int32_t>& index) {
  const Operation operation(*this);
  if (!is_open() || guids.empty()) return false;
  // The Space's root is ensured even when a folder is named, and serves as the target when none
  // is.
  std::string target = EnsureBookmarkRoot(profileId, spaceId, /*create=*/true);
  if (target.empty()) return false;
  if (parentGuid && !parentGuid->empty()) {
    // Stricter than MoveItem: a named folder must exist in the destination profile and Space,
    // otherwise the whole move is refused instead of falling back to the root.
    const LocalStoreItem* parent = FindItem(*parentGuid);
    if (!parent || parent->type != kItemFolder || parent->profileId != profileId ||
        parent->spaceId != spaceId) {
      return false;
    }
    target = *parentGuid;
  }
  const std::set<std::string> moving_set(guids.begin(), guids.end());
  if (moving_set.count(target)) return false;
  if (MoveCouldLoop(*this, FindItem(target), moving_set)) return false;
  std::set<std::string> earlier;
  std::vector<std::string> earlier_order;
  // The target's order before anything moves. `index` refers to this order and can't be worked out
  // once the rows have been refiled.
  for (const LocalStoreItem* child : ChildrenOf(target)) earlier_order.push_back(child->guid);
  EnsureProfile(profileId);
  const int64_t now = hooks_.clock();
  std::set<std::string> old_parents;
  std::vector<std::string> moved;
  std::set<std::string> moved_set;
  for (const std::string& guid : guids) {
    LocalStoreItem* row = FindItem(guid);
    // Rows that don't qualify are skipped without failing the rest: unknown or pinned rows, rows
    // of another source profile, roots, and repeated guids. A row below another moving folder
    // travels with that folder, and a row already in the Space has nothing to do when no place was
    // asked for.
    if (!row || !IsTreeRow(*row) || row->profileId != fromProfileId || IsBookmarkRoot(guid) ||
        HasAncestorIn(*row, moving_set) ||
        (row->spaceId == spaceId && row->profileId == profileId && !parentGuid && !index) ||
        moved_set.count(guid)) {
      continue;
    }
    if (row->parentGuid) old_parents.insert(*row->parentGuid);
    SetItemParent(*row, target);
    row->locationUpdatedDate = now;
    PutItem(*row);
    SetSubtreeScope(guid, profileId, spaceId, now);
    moved.push_back(guid);
    moved_set.insert(guid);
  }
  if (moved.empty()) {
    // No row qualified, so whatever the steps above left pending is taken back instead of waiting
    // for the next save.
    RevertOperation();
    return false;
  }
  for (const std::string& parent : old_parents) {
    if (parent != target) RenumberSiblings(ChildrenOf(parent), now);
  }
  std::vector<LocalStoreItem*> staying;
  for (LocalStoreItem* child : ChildrenOf(target)) {
    if (!moved_set.count(child->guid)) staying.push_back(child);
  }
  size_t position = staying.size();
  if (index) {
    // Translates the index from the old order to the staying rows by subtracting moved rows that
    // stood before it. Take p, q, r, s with p and r moving to index 3: two of the first three
    // move, so the position is 1 and the result is q, p, r, s.
    const size_t c = static_cast<size_t>(ClampIndex(*index, earlier_order.size()));
    size_t n = 0;
    for (size_t i = 0; i < c; ++i) n += moved_set.count(earlier_order[i]);
    position = std::min(c - n, staying.size());
  }
  std::vector<LocalStoreItem*> block;
  // The block keeps the order of `guids`, not the order the rows had in their old folders.
  for (const std::string& guid : moved) block.push_back(FindItem(guid));
  staying.insert(staying.begin() + static_cast<ptrdiff_t>(position), block.begin(), block.end());
  RenumberSiblings(staying, now);
  if (LocalStoreItem* folder = FindItem(target)) {
    folder->updatedDate = now;
    PutItem(*folder);
  }
  return Save();
}

void LocalStore::SetSubtreeScope(const std::string& guid, const std::string& profileId,
                                 const std::string& spaceId, int64_t now) {
  // A missing row ends its branch, so nothing hangs below a missing top.
  if (!items_.count(guid)) return;
  // The subtree is collected in full before the first write, so the walk doesn't run over rows
  // while they are being changed.
  std::vector<std::string> subtree;
  CollectSubtree(guid, subtree);
  for (const std::string& g : subtree) {
    LocalStoreItem* row = FindItem(g);
    if (!row) continue;
    // Interning lets the many rows of one Space share a single block for each id.
    row->profileId = scopeIds_.Intern(profileId);
    row->spaceId = scopeIds_.Intern(spaceId);
    row->updatedDate = now;
    PutItem(*row);
  }
}

// Lists the subtree depth first, parents before children and siblings in order, appended to `out`.
// The visited set makes a cycle end instead of repeating.
void LocalStore::CollectSubtree(const std::string& guid, std::vector<std::string>& out) {
  std::vector<std::string> stack{guid};
  std::set<std::string> visited;
  while (!stack.empty()) {
    std::string current = std::move(stack.back());
    stack.pop_back();
    if (!visited.insert(current).second) continue;
    // The top guid is listed even when no row is stored under it, so callers must cope with a guid
    // that finds nothing.
    if (!items_.count(current) && current != guid) continue;
    out.push_back(current);
    const std::vector<LocalStoreItem*> kids = ChildrenOf(current);
    // Pushed in reverse because the stack pops the last one first. For f holding a (with child x)
    // and b, b goes on before a, and the result is f, a, x, b.
    for (auto k = kids.rbegin(); k != kids.rend(); ++k) stack.push_back((*k)->guid);
  }
}

bool LocalStore::DeleteItem(const std::string& guid) {
  const Operation operation(*this);
  const LocalStoreItem* row = FindItem(guid);
  if (!row || !is_open() || !IsTreeRow(*row) || IsBookmarkRoot(guid)) return false;
  // Copied because `row` dangles once the loop below erases it.
  const std::optional<std::string> parent = row->parentGuid;
  std::vector<std::string> subtree;
  CollectSubtree(guid, subtree);
  // Erasing starts only when the list is complete, since the walk needs the rows to find their
  // children.
  for (const std::string& g : subtree) EraseItem(g);
  if (parent) RenumberSiblings(ChildrenOf(*parent), hooks_.clock());
  return Save();
}

// --- Row edits.

bool LocalStore::EditItem(const std::string& guid, const ItemEdit& edit) {
  const Operation operation(*this);
  const LocalStoreItem* stored = FindItem(guid);
  if (!stored || !is_open() || !IsTreeRow(*stored)) return false;
  // The edit is made on a copy, so the early return for an empty URL leaves the stored row as it
  // was.
  LocalStoreItem row = *stored;
  bool changed = false;
  if (edit.url) {
    if (edit.url->empty()) return false;
    if (*edit.url != row.url) {
      row.url = *edit.url;
      changed = true;
    }
  }
  if (edit.title) {
    // The URL has been applied by now, so an empty title falls back to the new URL, not the old
    // one. With allowEmptyTitle the empty text is kept.
    const std::string title =
        !edit.title->empty() ? *edit.title : (edit.allowEmptyTitle ? std::string() : row.url.str());
    if (title != row.title) {
      row.title = title;
      changed = true;
    }
  }
  bool pane_removed = false;
  // The flag tells "leave alone" from "clear": set with an absent or empty value, it removes the
  // second pane.
  if (edit.setSecondaryUrl) {
    std::optional<std::string> value;
    if (edit.secondaryUrl && !edit.secondaryUrl->empty()) value = edit.secondaryUrl;
    if (value != row.secondaryUrl) {
      row.secondaryUrl = value;
      changed = true;
    }
    // Layout, extra panes, icon and title describe the second pane, so they go with it.
    // `pane_removed` then keeps the same edit from giving a title to a pane that is gone.
    if (!value) {
      pane_removed = true;
      row.layout.reset();
      row.splitExtraPanes.reset();
      row.secondaryFavicon = SharedString();
      row.secondaryFaviconWidth = 0;
      row.secondaryFaviconHeight = 0;
      if (row.secondaryTitle) {
        row.secondaryTitle.reset();
        changed = true;
      }
    }
  }
  if (edit.setSecondaryTitle && !pane_removed) {
    std::optional<std::string> value;
    if (edit.secondaryTitle && !edit.secondaryTitle->empty()) value = edit.secondaryTitle;
    if (value != row.secondaryTitle) {
      row.secondaryTitle = value;
      changed = true;
    }
  }
  // Only folders take an icon from an edit; for a bookmark the value is ignored without an error.
  if (edit.icon && row.type == kItemFolder && *edit.icon != row.icon) {
    row.icon = *edit.icon;
    changed = true;
  }
  const int64_t now = hooks_.clock();
  // contentUpdatedDate moves only when a value really differs, while updatedDate moves on every
  // accepted edit, even one that changes nothing.
  if (changed) row.contentUpdatedDate = now;
  row.updatedDate = now;
  PutItem(std::move(row));
  return Save();
}

bool LocalStore::SetItemLayout(const std::string& guid, const std::string& layout) {
  const Operation operation(*this);
  LocalStoreItem* row = FindItem(guid);
  if (!is_open() || !row || row->type != kItemBookmark || !row->secondaryUrl) return false;
  // Setting the same layout again succeeds without a new date or a save. An absent layout is
  // unequal to any text, so the first one is stored.
  if (row->layout == layout) return true;
  row->layout = layout;
  row->updatedDate = hooks_.clock();
  PutItem(*row);
  return Save();
}

bool LocalStore::SwapItemPanes(const std::string& guid) {
  const Operation operation(*this);
  LocalStoreItem* row = FindItem(guid);
  if (!is_open() || !row || row->type != kItemBookmark || !row->secondaryUrl) return false;
  // Both panes are read out first because the assignments below overwrite each side in turn.
  const std::string old_second_url = *row->secondaryUrl;
  const std::string old_second_title = row->secondaryTitle.value_or("");
  const std::string old_url = row->url;
  const std::string old_title = row->title;
  row->secondaryUrl = old_url;
  // The main title must not be empty, while a second title is absent instead of empty, so the swap
  // converts between the two. A second pane u2 without a title becomes main with the title "u2",
  // and swapping back leaves "u2" as its second title.
  row->secondaryTitle =
      old_title.empty() ? std::nullopt : std::optional<std::string>(old_title);
  row->url = old_second_url;
  row->title = old_second_title.empty() ? old_second_url : old_second_title;
  std::swap(row->favicon, row->secondaryFavicon);
  std::swap(row->faviconWidth, row->secondaryFaviconWidth);
  std::swap(row->faviconHeight, row->secondaryFaviconHeight);
  const int64_t now = hooks_.clock();
  row->contentUpdatedDate = now;
  row->updatedDate = now;
  PutItem(*row);
  return Save();
}

bool LocalStore::SetItemFavicon(const std::string& guid, bool secondaryPane,
                                const std::string& favicon, int32_t width, int32_t height) {
  const Operation operation(*this);
  LocalStoreItem* row = FindItem(guid);
  if (!is_open() || !row) return false;
  // References to the chosen pane's three fields, so one comparison and one set of writes serve
  // both panes. The row type is not checked, so pinned tabs can be updated here too.
  SharedString& bytes = secondaryPane ? row->secondaryFavicon : row->favicon;
  int32_t& w = secondaryPane ? row->secondaryFaviconWidth : row->faviconWidth;
  int32_t& h = secondaryPane ? row->secondaryFaviconHeight : row->faviconHeight;
  // An unchanged icon costs no save. A real change moves updatedDate but not contentUpdatedDate.
  if (bytes == favicon && w == width && h == height) return true;
  bytes = favicon;
  w = width;
  h = height;
  row->updatedDate = hooks_.clock();
  PutItem(*row);
  return SaveQuietly();
}

bool LocalStore::SetItemLastSeen(const std::string& guid, int64_t time) {
  const Operation operation(*this);
  LocalStoreItem* row = FindItem(guid);
  if (!is_open() || !row || (row->type != kItemPinnedTab && row->type != kItemBookmark)) {
    return false;
  }
  // Both dates take the caller's time, not the store's clock. Folders were refused above.
  row->lastSeen = time;
  row->updatedDate = time;
  PutItem(*row);
  return SaveQuietly();
}

// --- Sync bulk writes.

std::string LocalStore::ResolveOpParent(const std::map<std::string, std::string>& roots,
                                        const std::optional<std::string>& parentGuid,
                                        const std::string& spaceId) {
  // A named parent must be a stored folder, and there is no fallback to the root: the empty answer
  // makes the whole batch fail. Folders created by earlier ops of the batch are found here as
  // well.
  if (parentGuid) {
    const LocalStoreItem* parent = FindItem(*parentGuid);
    return parent && parent->type == kItemFolder ? *parentGuid : "";
  }
  auto it = roots.find(spaceId);
  return it == roots.end() ? "" : it->second;
}

// Works in two passes: first the roots the ops will need, then the ops in the given order. A
// failing op takes the changes back instead of leaving half a batch. Order matters to callers: a
// folder must be created before its children, and emptied before it is removed.
sync::LocalBookmarkOpResult LocalStore::ApplyBookmarkOps(
    const std::vector<sync::LocalBookmarkOp>& ops, bool hold) {
  const Operation operation(*this);
  using sync::LocalBookmarkOpKind;
  using sync::LocalBookmarkOpResult;
  if (!is_open()) return LocalBookmarkOpResult::storeClosed;
  if (ops.empty()) return LocalBookmarkOpResult::ok;

  // EnsureBookmarkRoot can save, so roots are settled before the first op is applied; done later,
  // that save would write a half-applied batch.
  std::map<std::string, std::string> roots;
  for (const auto& op : ops) {
    if (op.kind != LocalBookmarkOpKind::create && op.kind != LocalBookmarkOpKind::move) continue;
    std::string profile;
    if (op.kind == LocalBookmarkOpKind::create) {
      // The profile for the root is the create's own; for a move it is that of the destination
      // Space, else of the row, else "Default".
      profile = op.profileId;
    } else if (const LocalStoreSpace* space = FindSpace(op.spaceId)) {
      profile = space->profileId;
    } else if (const LocalStoreItem* row = FindItem(op.guid); row && row->profileId) {
      profile = *row->profileId;
    } else {
      profile = "Default";
    }
    // The first op that needs a Space settles its root; later ops reuse it.
    if (roots.count(op.spaceId)) continue;
    const std::string root = EnsureBookmarkRoot(profile, op.spaceId, /*create=*/true);
    if (root.empty()) return LocalBookmarkOpResult::notFound;
    roots[op.spaceId] = root;
  }
  const int64_t now = hooks_.clock();
  // Parents whose children changed. They are renumbered once after the last op, not after each
  // one.
  std::set<std::string> touched;
  auto fail = [&](LocalBookmarkOpResult code) {
    RevertOperation();
    return code;
  };
  for (const auto& op : ops) {
    // Looked up afresh for each op, because earlier ops may have added or erased the row.
    LocalStoreItem* row = FindItem(op.guid);
    const bool needs_row = op.kind == LocalBookmarkOpKind::bindSyncId ||
                           op.kind == LocalBookmarkOpKind::move ||
                           op.kind == LocalBookmarkOpKind::update ||
                           op.kind == LocalBookmarkOpKind::remove;
    if (needs_row && (!row || !IsTreeRow(*row) || IsBookmarkRoot(op.guid))) {
      return fail(LocalBookmarkOpResult::notFound);
    }
    switch (op.kind) {
      case LocalBookmarkOpKind::bindSyncId:
        if (row->syncId) {
          // Binding the same id again is accepted, so a repeated op does no harm; a different or
          // absent id on a bound row is a conflict.
          if (!op.syncId || *op.syncId != *row->syncId) {
            return fail(LocalBookmarkOpResult::alreadyExists);
          }
        } else {
          row->syncId = op.syncId;
        }
        PutItem(*row);
        break;
      case LocalBookmarkOpKind::create: {
        if (row) return fail(LocalBookmarkOpResult::alreadyExists);
        const std::string parent = ResolveOpParent(roots, op.parentGuid, op.spaceId);
        if (parent.empty()) return fail(LocalBookmarkOpResult::notFound);
        LocalStoreItem created;
        created.guid = op.guid;
        created.type = op.isFolder ? kItemFolder : kItemBookmark;
        created.title = op.title;
        created.url = op.isFolder ? BookmarkFolderUrlText() : SharedString(op.url);
        // A creation date below 1 counts as not given: 0 becomes the current time.
        created.createdDate = op.createdDate >= 1 ? op.createdDate : now;
        created.updatedDate = now;
        created.spaceId = scopeIds_.Intern(op.spaceId);
        created.profileId = scopeIds_.Intern(op.profileId);
        created.source = op.source;
        created.secondaryUrl = op.secondaryUrl;
        created.secondaryTitle = op.secondaryTitle;
        created.syncId = op.syncId;
        created.contentUpdatedDate = op.contentUpdatedDate;
        // Stored as sent; the final renumbering turns it into a place. Children with idx 0, 5 and
        // 9 end up as 0, 1 and 2, and equal values are ordered by guid.
        created.idx = op.index;
        // The parent's own guid block: a folder's children keep no copies.
        const LocalStoreItem* parent_row = FindItem(parent);
        created.parentGuid = parent_row ? parent_row->guid : SharedString(parent);
        EnsureProfile(op.profileId);
        PutItem(std::move(created));
        touched.insert(parent);
        break;
      }
      case LocalBookmarkOpKind::move: {
        const std::string parent = ResolveOpParent(roots, op.parentGuid, op.spaceId);
        if (parent.empty() || parent == op.guid) return fail(LocalBookmarkOpResult::notFound);
        if (MoveCouldLoop(*this, FindItem(parent), {op.guid})) {
          return fail(LocalBookmarkOpResult::notFound);
        }
        // Noted before the parent changes, so the folder the row leaves is renumbered as well.
        if (row->parentGuid) touched.insert(*row->parentGuid);
        std::string profile;
        if (const LocalStoreSpace* space = FindSpace(op.spaceId)) {
          profile = space->profileId;
        } else {
          profile = row->profileId.value_or("Default");
        }
        const LocalStoreItem* parent_row = FindItem(parent);
        SetItemParent(*row, parent_row ? parent_row->guid : SharedString(parent));
        row->idx = op.index;
        row->updatedDate = now;
        if (op.locationChanged) row->locationUpdatedDate = now;
        PutItem(*row);
        // The walk over the subtree is skipped when the row already has the destination's Space
        // and profile.
        if (row->spaceId != op.spaceId || row->profileId != profile) {
          SetSubtreeScope(op.guid, profile, op.spaceId, now);
        }
        touched.insert(parent);
        break;
      }
      case LocalBookmarkOpKind::update: {
        bool changed = false;
        if (op.newTitle && *op.newTitle != row->title) {
          row->title = *op.newTitle;
          changed = true;
        }
        // An empty URL, or a URL for a folder, is passed over without failing the batch.
        if (op.newUrl && !op.newUrl->empty() && *op.newUrl != row->url &&
            row->type == kItemBookmark) {
          row->url = *op.newUrl;
          row->needUpdateMetaData = true;
          changed = true;
        }
        // The separate flag is needed because an absent new value is meaningful: with the flag set
        // it clears the second URL, without it the field is left alone.
        if (op.hasNewSecondaryUrl && op.newSecondaryUrl != row->secondaryUrl) {
          row->secondaryUrl = op.newSecondaryUrl;
          changed = true;
        }
        if (op.hasNewSecondaryTitle && op.newSecondaryTitle != row->secondaryTitle) {
          row->secondaryTitle = op.newSecondaryTitle;
          changed = true;
        }
        if (changed) {
          row->contentUpdatedDate = now;
          row->updatedDate = now;
          PutItem(*row);
        }
        break;
      }
      case LocalBookmarkOpKind::remove:
        // Removal does not cascade as DeleteItem does. Ops that remove child x and then folder f
        // succeed; f before x fails the batch.
        if (!ChildrenOf(op.guid).empty()) return fail(LocalBookmarkOpResult::folderNotEmpty);
        if (row->parentGuid) touched.insert(*row->parentGuid);
        EraseItem(op.guid);
        break;
      default:
        break;
    }
  }
  for (const std::string& parent : touched) {
    // A folder touched by one op may have been removed by a later one, so it is checked before its
    // children are renumbered.
    if (items_.count(parent)) RenumberSiblings(ChildrenOf(parent), now);
  }
  // Set around this save alone, so the saves made while ensuring roots don't hold, and cleared
  // before the result is looked at so a failure can't leave it on.
  holdingSave_ = hold;
  const bool saved = Save();
  holdingSave_ = false;
  return saved ? LocalBookmarkOpResult::ok : LocalBookmarkOpResult::saveFailed;
}

// Makes the stored rules equal to `rules`: new and differing ones are put, and those whose id is
// missing from the list are erased. An empty list therefore erases them all.
LocalStoreStatus LocalStore::ReplaceUrlRules(const std::vector<LocalStoreUrlRule>& rules) {
  const Operation operation(*this);
  if (!is_open()) return LocalStoreStatus::kStoreClosed;
  std::set<std::string> kept;
  for (const LocalStoreUrlRule& rule : rules) {
    kept.insert(rule.id);
    auto it = urlRules_.find(rule.id);
    // Equal rules are skipped, so an unchanged list puts nothing.
    if (it == urlRules_.end() || !(it->second == rule)) PutUrlRule(rule);
  }
  // Ids are gathered first because erasing from urlRules_ inside the loop would invalidate its
  // iterator.
  std::vector<std::string> gone;
  for (const auto& [id, rule] : urlRules_) {
    if (!kept.count(id)) gone.push_back(id);
  }
  for (const std::string& id : gone) EraseUrlRule(id);
  return Save() ? LocalStoreStatus::kOk : LocalStoreStatus::kSaveFailed;
}

}  // namespace ixo_client
