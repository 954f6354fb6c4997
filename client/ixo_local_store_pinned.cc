// Pinned lists of LocalStore: scope keys, list order and pairing, pinned row
// edits, split pairs, moves, scope switching, re-scoping and synced pin ops.
#include <algorithm>
#include <utility>

#include "ixo_local_store.h"

namespace ixo_client {

namespace {

// Lineage ties copies of one pin together across different guids. It is the stored pinLineageId,
// or the row's own guid when that field is absent. Cross-list moves and re-scoping hand out new
// guids but carry this value over, so compare lineages through this helper and not through the raw
// optional.
std::string LineageOf(const LocalStoreItem& row) {
  return row.pinLineageId ? *row.pinLineageId : row.guid.str();
}

// Folds just the ASCII letters, independent of locale, and passes other bytes through, so UTF-8
// sequences stay intact. ApplyPinOps folds both sides with it when it looks for a partner by
// lineage.
std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// What must agree, on top of lineage, before two rows count as the same pin: their content plus a
// description of the split partner. The defaulted comparison covers each field, and an absent
// optional equals only another absent one. A field added here therefore makes both
// ResolvePinnedRow and the merge in RescopePinnedRows stricter.
struct PinnedRowIdentity {
  std::string title;
  std::string url;
  std::optional<std::string> partnerLineage;
  std::optional<std::string> partnerTitle;
  std::optional<std::string> partnerUrl;
  std::optional<std::string> layout;
  bool operator==(const PinnedRowIdentity&) const = default;
};

// Caps at size first and then raises to zero, so the result is a valid insert offset, where size
// itself means append. With size 3, a wanted 7 gives 3, 2 stays 2 and -1 gives 0.
int32_t ClampPosition(int64_t wanted, size_t size) {
  int64_t p = std::min<int64_t>(wanted, static_cast<int64_t>(size));
  return static_cast<int32_t>(std::max<int64_t>(p, 0));
}

}  // namespace

// Decides which id columns a pinned row carries in a scope: both ids, the profile alone, or
// neither. Ids are stored as passed, so an empty string becomes a present but empty id. That
// differs from nullopt when PinnedRowsForKey compares columns.
PinnedScopeKey MakePinnedScopeKey(PinnedScope scope, const std::string& profileId,
                                  const std::string& spaceId) {
  switch (scope) {
    case PinnedScope::kSpace:
      return {profileId, spaceId};
    case PinnedScope::kProfile:
      return {profileId, std::nullopt};
    default:
      return {};
  }
}

// Same mapping as MakePinnedScopeKey, but fed from the row's own columns, so an absent id stays
// absent in the key.
PinnedScopeKey PinnedScopeKeyOfItem(const LocalStoreItem& item, PinnedScope scope) {
  switch (scope) {
    case PinnedScope::kSpace:
      return {item.profileId, item.spaceId};
    case PinnedScope::kProfile:
      return {item.profileId, std::nullopt};
    default:
      return {};
  }
}

// The NUL separator keeps pairs such as "ab" + "c" and "a" + "bc" apart. Absent and empty ids give
// the same text, so a lookup by text must still be checked against the real columns, as
// PinnedRowsForKey does.
std::string PinnedScopeKeyText(const PinnedScopeKey& key) {
  std::string text = key.profileId.value_or("");
  text.push_back('\0');
  text += key.spaceId.value_or("");
  return text;
}

// The three shapes exclude one another and cover every combination: a space id present, a profile
// id without a space id, or neither. RescopePinnedRows relies on this to tell old-scope rows from
// new-scope rows.
bool HasPinnedScopeShape(const LocalStoreItem& item, PinnedScope scope) {
  switch (scope) {
    case PinnedScope::kSpace:
      return item.spaceId.has_value();
    case PinnedScope::kProfile:
      return item.profileId.has_value() && !item.spaceId.has_value();
    default:
      return !item.profileId.has_value() && !item.spaceId.has_value();
  }
}

// The guid breaks ties, so rows that share an idx, which setIndex ops can produce, still sort the
// same way each time.
bool PinnedRowLess(const LocalStoreItem* a, const LocalStoreItem* b) {
  if (a->idx != b->idx) return a->idx < b->idx;
  return a->guid < b->guid;
}

// Turns a sorted row list into entries of one or two rows. Each row lands in exactly one entry,
// and the row that comes first in the list is the primary. With A, B, C where only C links to A,
// the result is (A, C) and (B). Links to rows outside the list are ignored.
std::vector<PinnedEntry> PairPinnedEntries(const std::vector<LocalStoreItem*>& rows) {
  std::vector<PinnedEntry> entries;
  std::set<const LocalStoreItem*> used;
  for (LocalStoreItem* row : rows) {
    // The insert fails for a row already taken as the partner of an earlier one, which keeps it
    // from opening a second entry.
    if (!used.insert(row).second) continue;
    LocalStoreItem* candidate = nullptr;
    if (row->splitPartnerGuid) {
      for (LocalStoreItem* other : rows) {
        if (other->guid == *row->splitPartnerGuid) {
          candidate = other;
          break;
        }
      }
    }
    // Covers links held by one side only, and rows whose own link leads to nothing in this list:
    // any row pointing here will do.
    if (!candidate) {
      for (LocalStoreItem* other : rows) {
        if (other->splitPartnerGuid && *other->splitPartnerGuid == row->guid) {
          candidate = other;
          break;
        }
      }
    }
    // A row linked to itself, or to a row already used, stands alone. With A and B linked to each
    // other and C also pointing at B, the entries are (A, B) and (C).
    if (candidate == row || (candidate && used.count(candidate))) candidate = nullptr;
    if (candidate) used.insert(candidate);
    entries.push_back({row, candidate});
  }
  return entries;
}

// Returns the rows whose current columns equal the key, in list order. The pointers lead into
// items_, and callers hold them while adding new rows, so items_ must keep element addresses
// stable on insertion. Erasing a row invalidates its pointer.
std::vector<LocalStoreItem*> LocalStore::PinnedRowsForKey(const PinnedScopeKey& key) {
  std::vector<LocalStoreItem*> rows;
  auto under_key = [&key](const LocalStoreItem& item) {
    return item.type == kItemPinnedTab && item.profileId == key.profileId &&
           item.spaceId == key.spaceId;
  };
  // The scan is chosen once more than an eighth of all items are unsaved: with 80 items, 10
  // unsaved ones still use the index and 11 trigger the scan.
  if (dirty_.itemUpserts.size() * 8 > items_.size()) {
    // Mostly unsaved rows (a landing): one scan costs less than a look-up each.
    for (auto& [guid, item] : items_) {
      if (under_key(item)) rows.push_back(&item);
    }
  } else {
    EnsurePinnedIndex();
    std::set<const LocalStoreItem*> taken;
    // The result says whether the row still belongs under the key, not whether it was added. A row
    // met twice is listed once but still returns true, so its index entry is kept.
    auto take = [&](std::string_view guid) {
      auto row = items_.find(guid);
      if (row == items_.end() || !under_key(row->second)) return false;
      if (taken.insert(&row->second).second) rows.push_back(&row->second);
      return true;
    };
    auto filed = pinnedIndex_.find(PinnedScopeKeyText(key));
    if (filed != pinnedIndex_.end()) {
      // Rows gone or filed elsewhere since leave this key's list.
      for (auto guid = filed->second.begin(); guid != filed->second.end();) {
        guid = take(*guid) ? std::next(guid) : filed->second.erase(guid);
      }
    }
    // Unsaved rows are tried even if the index does not list them under this key; the taken set
    // stops those already found from appearing twice.
    for (const std::string& guid : dirty_.itemUpserts) take(guid);
  }
  std::sort(rows.begin(), rows.end(), PinnedRowLess);
  return rows;
}

std::vector<LocalStoreItem*> LocalStore::PinnedRows(const std::string& profileId,
                                                    const std::string& spaceId) {
  return PinnedRowsForKey(MakePinnedScopeKey(pinnedTabScope_, profileId, spaceId));
}

std::vector<PinnedEntry> LocalStore::PinnedEntries(const std::string& profileId,
                                                   const std::string& spaceId) {
  return PairPinnedEntries(PinnedRows(profileId, spaceId));
}

// Makes vector order the stored order, with idx running from 0 without gaps. Each row is stamped
// and marked for writing even if its idx was already right. Dropping the guid from itemDeletes
// keeps one row from being queued for both write and delete. Saving is left to the caller.
void LocalStore::RenumberRows(const std::vector<LocalStoreItem*>& rows, int64_t now) {
  int32_t i = 0;
  for (LocalStoreItem* row : rows) {
    row->idx = i++;
    row->updatedDate = now;
    dirty_.itemUpserts.insert(row->guid);
    dirty_.itemDeletes.erase(row->guid);
  }
}

void LocalStore::SetItemScopeKey(LocalStoreItem& item, const PinnedScopeKey& key) {
  item.profileId = key.profileId;
  item.spaceId = key.spaceId;
  if (key.profileId) EnsureProfile(*key.profileId);
}

// Uses the columns as stored and not pinnedTabScope_, so a row left in another scope's shape is
// still listed with its own siblings.
std::vector<LocalStoreItem*> LocalStore::PinnedRowsOfStoredKey(const LocalStoreItem& row) {
  return PinnedRowsForKey(PinnedScopeKey{row.profileId, row.spaceId});
}

// --- Pinned rows.

std::string LocalStore::CreatePinnedRow(const NewPinnedRow& request, LocalStoreStatus* status) {
  const Operation operation(*this);
  auto report = [&](LocalStoreStatus code) {
    if (status) *status = code;
  };
  if (!is_open()) {
    report(LocalStoreStatus::kStoreClosed);
    return "";
  }
  // All checks come before the first change, and the first one that fails sets the status. An
  // empty guid skips the duplicate check because one is generated below.
  if (!request.guid.empty() && items_.count(request.guid)) {
    report(LocalStoreStatus::kAlreadyExists);
    return "";
  }
  if (request.url.empty()) {
    report(LocalStoreStatus::kInvalidInput);
    return "";
  }
  const int64_t now = hooks_.clock();
  const PinnedScopeKey key = MakePinnedScopeKey(pinnedTabScope_, request.profileId, request.spaceId);
  // Read before the new row is put into the store. Read afterwards, the list would already contain
  // the row, and the insert below would add it a second time.
  std::vector<LocalStoreItem*> list = PinnedRowsForKey(key);

  LocalStoreItem row;
  row.guid = request.guid.empty() ? hooks_.newUuid() : request.guid;
  row.type = kItemPinnedTab;
  row.title = request.title;
  row.url = request.url;
  row.createdDate = request.createdDate.value_or(now);
  row.updatedDate = now;
  // A pin without a given lineage starts its own, named after its guid.
  row.pinLineageId = request.pinLineageId.value_or(row.guid);
  row.source = request.source;
  row.contentUpdatedDate = request.contentUpdatedDate;
  row.favicon = request.favicon;
  row.faviconWidth = request.faviconWidth;
  row.faviconHeight = request.faviconHeight;
  SetItemScopeKey(row, key);
  // Copied out because the row is moved from on the next line.
  const std::string guid = row.guid;
  PutItem(std::move(row));

  // For a list of 3, no index or an index of 5 appends at 3, an index of 1 lands after the first
  // row, and -2 becomes 0. RenumberRows then sets the new row's idx along with the others.
  int64_t p = static_cast<int64_t>(list.size());
  if (request.index && *request.index < p) p = *request.index;
  if (p < 0) p = 0;
  list.insert(list.begin() + p, &items_.at(guid));
  RenumberRows(list, now);
  if (!Save()) {
    report(LocalStoreStatus::kSaveFailed);
    return "";
  }
  report(LocalStoreStatus::kOk);
  return guid;
}

// An exact guid in the current list wins. Otherwise the guid may belong to a row kept in another
// scope's shape, and its counterpart in this list is sought by lineage. An ambiguous match returns
// null instead of picking one.
LocalStoreItem* LocalStore::ResolvePinnedRow(const std::string& guid, const std::string& profileId,
                                             const std::string& spaceId) {
  std::vector<LocalStoreItem*> list = PinnedRows(profileId, spaceId);
  for (LocalStoreItem* row : list) {
    if (row->guid == guid) return row;
  }
  LocalStoreItem* stale = FindItem(guid);
  // A row that already has the current shape but is not in this list belongs to a different
  // profile or space. Going on by lineage would then hit a sibling copy in the wrong list.
  if (!stale || stale->type != kItemPinnedTab || HasPinnedScopeShape(*stale, pinnedTabScope_)) {
    return nullptr;
  }
  const std::string lineage = LineageOf(*stale);
  std::vector<LocalStoreItem*> candidates;
  for (LocalStoreItem* row : list) {
    if (LineageOf(*row) == lineage) candidates.push_back(row);
  }
  if (candidates.empty()) return nullptr;
  // Partner details come from the whole store, since a stale row's partner need not be in the
  // current list.
  auto identity = [&](const LocalStoreItem& row) {
    PinnedRowIdentity id{row.title, row.url, std::nullopt, std::nullopt, std::nullopt, row.layout};
    if (row.splitPartnerGuid) {
      if (const LocalStoreItem* partner = FindItem(*row.splitPartnerGuid)) {
        id.partnerLineage = LineageOf(*partner);
        id.partnerTitle = partner->title;
        id.partnerUrl = partner->url;
      }
    }
    return id;
  };
  const PinnedRowIdentity wanted = identity(*stale);
  LocalStoreItem* match = nullptr;
  int matches = 0;
  for (LocalStoreItem* row : candidates) {
    if (identity(*row) == wanted) {
      match = row;
      ++matches;
    }
  }
  // A single full match decides. Failing that, a lone row of the same lineage is accepted even if
  // its title or URL has changed since. Two identical candidates, or several that all differ, give
  // null.
  if (matches == 1) return match;
  if (candidates.size() == 1) return candidates.front();
  return nullptr;
}

// Removes one half of a split and leaves the other half as an ordinary pin; DeletePinnedEntry is
// the one that removes both. The remaining rows are not renumbered, so a gap in idx can stay,
// which sorting tolerates.
bool LocalStore::DeletePinnedRow(const std::string& guid, const std::string& profileId,
                                 const std::string& spaceId) {
  const Operation operation(*this);
  if (!is_open()) return false;
  LocalStoreItem* row = ResolvePinnedRow(guid, profileId, spaceId);
  if (!row) return false;
  const std::string g = row->guid;
  const int64_t now = hooks_.clock();
  if (row->splitPartnerGuid) {
    LocalStoreItem* partner = FindItem(*row->splitPartnerGuid);
    // The partner is changed only if it links back. One that is linked to some other row keeps its
    // split fields.
    if (partner && partner->splitPartnerGuid == g) {
      LocalStoreItem copy = *partner;
      copy.splitPartnerGuid.reset();
      copy.splitExtraPanes.reset();
      copy.layout.reset();
      copy.updatedDate = now;
      PutItem(std::move(copy));
    }
  }
  EraseItem(g);
  return Save();
}

// Removes the whole entry, so naming either half of a split deletes both rows.
bool LocalStore::DeletePinnedEntry(const std::string& guid) {
  const Operation operation(*this);
  LocalStoreItem* row = FindItem(guid);
  if (!row || !is_open() || row->type != kItemPinnedTab) return false;
  const int64_t now = hooks_.clock();
  std::vector<LocalStoreItem*> list = PinnedRowsOfStoredKey(*row);
  // Guids are collected instead of pointers because the erasing at the end invalidates the rows.
  // Removing a pair at idx 1 and 2 from five rows leaves the other three numbered 0, 1, 2.
  std::set<std::string> doomed{guid};
  for (const PinnedEntry& entry : PairPinnedEntries(list)) {
    if (entry.primary->guid == guid || (entry.partner && entry.partner->guid == guid)) {
      doomed.insert(entry.primary->guid);
      if (entry.partner) doomed.insert(entry.partner->guid);
    }
  }
  std::vector<LocalStoreItem*> remaining;
  for (LocalStoreItem* r : list) {
    if (!doomed.count(r->guid)) remaining.push_back(r);
  }
  RenumberRows(remaining, now);
  for (const std::string& g : doomed) EraseItem(g);
  return Save();
}

// updatedDate moves on each accepted call, but contentUpdatedDate moves only if the URL or title
// really differs from the stored one. An empty URL rejects the whole call, including a title
// passed with it.
bool LocalStore::UpdatePinnedRow(const std::string& guid, const std::optional<std::string>& url,
                                 const std::optional<std::string>& title) {
  const Operation operation(*this);
  const LocalStoreItem* row = FindItem(guid);
  if (!is_open() || !row || (!url && !title) || row->type != kItemPinnedTab ||
      !HasPinnedScopeShape(*row, pinnedTabScope_)) {
    return false;
  }
  LocalStoreItem copy = *row;
  bool differed = false;
  if (url) {
    if (url->empty()) return false;
    differed = *url != copy.url;
    copy.url = *url;
    copy.needUpdateMetaData = true;
  }
  if (title) {
    // The guard keeps an unchanged title from wiping out a URL difference already found.
    if (!differed) differed = *title != copy.title;
    copy.title = *title;
  }
  const int64_t now = hooks_.clock();
  if (differed) copy.contentUpdatedDate = now;
  copy.updatedDate = now;
  PutItem(std::move(copy));
  return Save();
}

bool LocalStore::SetPinnedRowIcon(const std::string& guid, const std::string& icon) {
  const Operation operation(*this);
  const LocalStoreItem* row = FindItem(guid);
  if (!is_open() || !row || icon.empty() || row->type != kItemPinnedTab ||
      !HasPinnedScopeShape(*row, pinnedTabScope_)) {
    return false;
  }
  // An unchanged icon also returns false, so a false result does not have to mean a failure.
  if (row->icon == icon) return false;
  LocalStoreItem copy = *row;
  copy.icon = icon;
  copy.updatedDate = hooks_.clock();
  PutItem(std::move(copy));
  return Save();
}

// --- Split pairs.

bool LocalStore::LinkSplitPair(const std::string& guidA, const std::string& guidB,
                               const std::string& layout) {
  const Operation operation(*this);
  if (!is_open() || guidA == guidB) return false;
  LocalStoreItem* a = FindItem(guidA);
  LocalStoreItem* b = FindItem(guidB);
  if (!a || !b || a->type != kItemPinnedTab || b->type != kItemPinnedTab) return false;
  const int64_t now = hooks_.clock();
  // Both sides are written because deletion and sync ops only release a partner that links back.
  // The rows keep their idx, so the two halves may sit apart until MovePinnedEntry flattens the
  // list.
  a->splitPartnerGuid = guidB;
  b->splitPartnerGuid = guidA;
  a->layout = layout;
  b->layout = layout;
  a->updatedDate = now;
  b->updatedDate = now;
  PutItem(*a);
  PutItem(*b);
  return Save();
}

bool LocalStore::ClearSplit(const std::string& guid) {
  const Operation operation(*this);
  LocalStoreItem* row = FindItem(guid);
  if (!is_open() || !row || row->type != kItemPinnedTab) return false;
  // Having nothing to clear counts as success, without a new date or a save.
  if (!row->splitPartnerGuid && !row->splitExtraPanes && !row->layout) return true;
  row->splitPartnerGuid.reset();
  row->splitExtraPanes.reset();
  row->layout.reset();
  row->updatedDate = hooks_.clock();
  PutItem(*row);
  return Save();
}

bool LocalStore::SetSplitExtraPanes(const std::string& guid,
                                    const std::optional<std::string>& panes) {
  const Operation operation(*this);
  LocalStoreItem* row = FindItem(guid);
  if (!is_open() || !row) return false;
  // An empty string is folded into nullopt, so "no extra panes" has a single stored form and
  // setting "" on a row without panes counts as no change.
  std::optional<std::string> value;
  if (panes && !panes->empty()) value = panes;
  if (value == row->splitExtraPanes) return true;
  row->splitExtraPanes = value;
  row->updatedDate = hooks_.clock();
  PutItem(*row);
  return Save();
}

bool LocalStore::SetSplitLayout(const std::string& guidA, const std::string& guidB,
                                const std::string& layout) {
  const Operation operation(*this);
  if (!is_open()) return false;
  LocalStoreItem* a = FindItem(guidA);
  LocalStoreItem* b = FindItem(guidB);
  if (!a || !b || a->type != kItemPinnedTab || b->type != kItemPinnedTab) return false;
  // Skipped only when both halves already have the layout; if one differs, both are written and
  // stamped.
  if (a->layout == layout && b->layout == layout) return true;
  const int64_t now = hooks_.clock();
  a->layout = layout;
  b->layout = layout;
  a->updatedDate = now;
  b->updatedDate = now;
  PutItem(*a);
  PutItem(*b);
  return Save();
}

// Exchanges the positions of the two halves and leaves their links alone. A, X, B becomes B, X, A,
// after which PairPinnedEntries reports B as the primary.
bool LocalStore::SwapSplitPair(const std::string& guid) {
  const Operation operation(*this);
  LocalStoreItem* row = FindItem(guid);
  if (!is_open() || !row || row->type != kItemPinnedTab || !row->splitPartnerGuid) return false;
  LocalStoreItem* partner = FindItem(*row->splitPartnerGuid);
  // Both halves must sit under the same stored ids, because the swap works inside one list.
  if (!partner || partner->profileId != row->profileId || partner->spaceId != row->spaceId) {
    return false;
  }
  std::vector<LocalStoreItem*> list = PinnedRowsOfStoredKey(*row);
  auto a = std::find(list.begin(), list.end(), row);
  auto b = std::find(list.begin(), list.end(), partner);
  if (a == list.end() || b == list.end()) return false;
  std::iter_swap(a, b);
  RenumberRows(list, hooks_.clock());
  return Save();
}

// --- Moves and scope.

bool LocalStore::MovePinnedEntry(const std::string& guid, int32_t index) {
  const Operation operation(*this);
  LocalStoreItem* row = FindItem(guid);
  if (!row || !is_open() || row->type != kItemPinnedTab) return false;
  std::vector<PinnedEntry> entries = PairPinnedEntries(PinnedRowsOfStoredKey(*row));
  auto it = std::find_if(entries.begin(), entries.end(), [&](const PinnedEntry& e) {
    return e.primary->guid == guid || (e.partner && e.partner->guid == guid);
  });
  if (it == entries.end()) return false;
  // Copied because the erase below invalidates the iterator.
  const PinnedEntry moving = *it;
  entries.erase(it);
  const int32_t p = ClampPosition(index, entries.size());
  entries.insert(entries.begin() + p, moving);
  std::vector<LocalStoreItem*> flat;
  for (const PinnedEntry& e : entries) {
    flat.push_back(e.primary);
    if (e.partner) flat.push_back(e.partner);
  }
  RenumberRows(flat, hooks_.clock());
  return Save();
}

// Returns the guid under which the pin now lives: the same one within a list, a new one after
// moving to another list, and an empty string on failure. Unlike in MovePinnedEntry, the index
// counts rows.
std::string LocalStore::MovePinnedEntryToList(const std::string& guid,
                                              const std::string& fromProfileId,
                                              const std::string& fromSpaceId,
                                              const std::string& toProfileId,
                                              const std::string& toSpaceId, int32_t index) {
  const Operation operation(*this);
  if (!is_open()) return "";
  const PinnedScopeKey source = MakePinnedScopeKey(pinnedTabScope_, fromProfileId, fromSpaceId);
  const PinnedScopeKey target = MakePinnedScopeKey(pinnedTabScope_, toProfileId, toSpaceId);
  std::vector<LocalStoreItem*> list = PinnedRowsForKey(source);
  auto found = std::find_if(list.begin(), list.end(),
                            [&](const LocalStoreItem* r) { return r->guid == guid; });
  if (found == list.end()) return "";
  LocalStoreItem* r = *found;
  LocalStoreItem* s = nullptr;
  for (LocalStoreItem* other : list) {
    if (other == r) continue;
    if (r->splitPartnerGuid ? other->guid == *r->splitPartnerGuid : false) {
      s = other;
      break;
    }
  }
  // The reverse link is tried only if this row has no link of its own. A row whose link leads
  // outside the list moves alone.
  if (!s && !r->splitPartnerGuid) {
    for (LocalStoreItem* other : list) {
      if (other != r && other->splitPartnerGuid == r->guid) {
        s = other;
        break;
      }
    }
  }
  std::vector<LocalStoreItem*> moving{r};
  if (s) {
    // Sorting keeps the halves in their current order, whichever one was named. Writing both links
    // makes a one-sided pair mutual.
    moving.push_back(s);
    std::sort(moving.begin(), moving.end(), PinnedRowLess);
    r->splitPartnerGuid = s->guid;
    s->splitPartnerGuid = r->guid;
  }
  const int64_t now = hooks_.clock();
  std::vector<LocalStoreItem*> rest;
  for (LocalStoreItem* row : list) {
    if (std::find(moving.begin(), moving.end(), row) == moving.end()) rest.push_back(row);
  }
  // The index applies to the list without the moved rows: in A, B, C, moving A to 2 gives B, C, A.
  if (source == target) {
    const int32_t p = ClampPosition(index, rest.size());
    rest.insert(rest.begin() + p, moving.begin(), moving.end());
    RenumberRows(rest, now);
    return Save() ? guid : "";
  }

  std::vector<std::string> new_guids;
  std::string new_guid_of_r;
  // Changing lists means creating fresh rows and erasing the old ones, with the lineage carrying
  // the identity over. Fields are copied one by one, so a new field in LocalStoreItem does not
  // travel unless it is added here. splitPartnerGuid is left out because it would still name an
  // old guid.
  for (LocalStoreItem* old : moving) {
    LocalStoreItem row;
    row.guid = hooks_.newUuid();
    row.type = old->type;
    row.title = old->title;
    row.idx = old->idx;
    row.url = old->url;
    row.favicon = old->favicon;
    row.faviconWidth = old->faviconWidth;
    row.faviconHeight = old->faviconHeight;
    row.createdDate = old->createdDate;
    row.updatedDate = old->updatedDate;
    row.overrideTitle = old->overrideTitle;
    row.isOpenned = old->isOpenned;
    row.isCreatedByChromium = old->isCreatedByChromium;
    row.needUpdateMetaData = old->needUpdateMetaData;
    row.source = old->source;
    row.secondaryUrl = old->secondaryUrl;
    row.secondaryTitle = old->secondaryTitle;
    row.splitExtraPanes = old->splitExtraPanes;
    row.layout = old->layout;
    row.lastSeen = old->lastSeen;
    row.icon = old->icon;
    row.pinLineageId = LineageOf(*old);
    SetItemScopeKey(row, target);
    if (old == r) new_guid_of_r = row.guid;
    new_guids.push_back(row.guid);
    PutItem(std::move(row));
  }
  // Only one or two rows ever move, so two new guids mean a pair, which can be linked now that
  // both guids exist.
  if (new_guids.size() == 2) {
    items_.at(new_guids[0]).splitPartnerGuid = new_guids[1];
    items_.at(new_guids[1]).splitPartnerGuid = new_guids[0];
  }
  std::vector<LocalStoreItem*> target_rows;
  // The new rows are already stored under the target key, at their old idx, so they are filtered
  // out and then inserted at the requested position.
  for (LocalStoreItem* row : PinnedRowsForKey(target)) {
    if (std::find(new_guids.begin(), new_guids.end(), row->guid) == new_guids.end()) {
      target_rows.push_back(row);
    }
  }
  const int32_t p = ClampPosition(index, target_rows.size());
  std::vector<LocalStoreItem*> inserted;
  for (const std::string& g : new_guids) inserted.push_back(&items_.at(g));
  target_rows.insert(target_rows.begin() + p, inserted.begin(), inserted.end());
  RenumberRows(target_rows, now);
  RenumberRows(rest, now);
  // The guids are copied first, since the old rows that own them disappear during the erasing.
  std::vector<std::string> old_guids;
  for (LocalStoreItem* old : moving) old_guids.push_back(old->guid);
  for (const std::string& g : old_guids) EraseItem(g);
  return Save() ? new_guid_of_r : "";
}

bool LocalStore::SetPinnedScope(PinnedScope scope, const std::string& activeProfileId,
                                const std::string& activeSpaceId) {
  const Operation operation(*this);
  // Asking for the current scope also returns false and leaves the rows and the generation counter
  // alone.
  if (!is_open() || scope == pinnedTabScope_) return false;
  RescopePinnedRows(pinnedTabScope_, scope, activeProfileId, activeSpaceId);
  pinnedTabScope_ = scope;
  ++pinnedScopeGeneration_;
  dirty_.scopeDirty = true;
  return Save();
}

// Builds the pinned lists of the new scope from the rows of the old one. For each target key it
// merges matching rows and writes them under new guids, then erases the rows that had the new
// scope's shape beforehand. Old-scope rows stay in the store, which lets ResolvePinnedRow still
// follow their guids. Saving is left to the caller.
void LocalStore::RescopePinnedRows(PinnedScope oldScope, PinnedScope newScope,
                                   const std::string& activeProfileId,
                                   const std::string& activeSpaceId) {
  std::vector<LocalStoreItem*> pinned;
  for (auto& [guid, item] : items_) {
    if (item.type == kItemPinnedTab) pinned.push_back(&item);
  }
  std::sort(pinned.begin(), pinned.end(), PinnedRowLess);

  std::vector<LocalStoreItem*> moving;
  std::vector<LocalStoreItem*> parked;
  std::vector<std::string> stale;
  for (LocalStoreItem* row : pinned) {
    if (HasPinnedScopeShape(*row, oldScope)) {
      // Dormant profile rows are pins that found no space on an earlier switch from profile to
      // space scope. They join the move so that they are not lost when space scope is left.
      moving.push_back(row);
    } else if (oldScope == PinnedScope::kSpace && row->isPinnedTabDormant && row->profileId &&
               !row->spaceId) {
      parked.push_back(row);
    }
    // Collected before any new row exists; otherwise the freshly built rows, which have the same
    // shape, would be erased too.
    if (HasPinnedScopeShape(*row, newScope)) stale.push_back(row->guid);
  }
  moving.insert(moving.end(), parked.begin(), parked.end());

  std::map<std::string, PinnedScopeKey> targets;  // by key text
  if (newScope == PinnedScope::kSpace) {
    for (const auto& [id, space] : spaces_) {
      PinnedScopeKey key{space.profileId, space.spaceId};
      targets.emplace(PinnedScopeKeyText(key), key);
    }
  } else if (newScope == PinnedScope::kProfile) {
    for (const auto& [id, profile] : profiles_) {
      PinnedScopeKey key{id, std::nullopt};
      targets.emplace(PinnedScopeKeyText(key), key);
    }
    // A profile known only from the rows themselves still gets a list, so its pins have somewhere
    // to go.
    for (const LocalStoreItem* row : moving) {
      if (!row->profileId) continue;
      PinnedScopeKey key{row->profileId, std::nullopt};
      targets.emplace(PinnedScopeKeyText(key), key);
    }
  } else {
    targets.emplace(PinnedScopeKeyText(PinnedScopeKey{}), PinnedScopeKey{});
  }

  // Covers all moving rows, so a partner's lineage is known even if the partner is not among the
  // rows considered for a given target.
  std::map<std::string, std::string> lineage_of;
  for (const LocalStoreItem* row : moving) lineage_of[row->guid] = LineageOf(*row);

  const bool between_space_and_profile =
      (oldScope == PinnedScope::kSpace && newScope == PinnedScope::kProfile) ||
      (oldScope == PinnedScope::kProfile && newScope == PinnedScope::kSpace);

  struct MergeEntry {
    LocalStoreItem templ;
    std::string lineage;
    PinnedRowIdentity identity;
    std::vector<std::string> sources;
    std::optional<int64_t> lastSeen;
    std::optional<int64_t> contentUpdatedDate;
  };
  // Keeps the later date; an absent value never replaces a present one.
  auto take_greater = [](std::optional<int64_t>& into, const std::optional<int64_t>& value) {
    if (value && (!into || *into < *value)) into = value;
  };

  for (const auto& [target_text, target] : targets) {
    // Groups keyed by the old-scope key text, in key text order.
    std::map<std::string, std::pair<PinnedScopeKey, std::vector<LocalStoreItem*>>> grouped;
    for (LocalStoreItem* row : moving) {
      // Between space and profile scope, pins stay inside their own profile. In the other changes
      // each target receives all moving rows: 5 unscoped pins and 3 spaces give 15 new rows if
      // nothing merges.
      if (between_space_and_profile && row->profileId != target.profileId) continue;
      PinnedScopeKey key = PinnedScopeKeyOfItem(*row, oldScope);
      auto& group = grouped[PinnedScopeKeyText(key)];
      group.first = key;
      group.second.push_back(row);
    }
    std::vector<std::pair<PinnedScopeKey, std::vector<LocalStoreItem*>>> groups;
    for (auto& [text, group] : grouped) groups.push_back(std::move(group));
    // The active group goes first, so its pins lead the new list and its copy of a merged pin
    // becomes the template. Leaving the unscoped list, or passing an empty active id, lifts no
    // group.
    auto is_active = [&](const PinnedScopeKey& key) {
      if (oldScope == PinnedScope::kProfile && !activeProfileId.empty()) {
        return key.profileId == activeProfileId;
      }
      if (oldScope == PinnedScope::kSpace && !activeSpaceId.empty()) {
        return key.spaceId == activeSpaceId;
      }
      return false;
    };
    // Already in key text order; the stable sort only lifts the active group.
    std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
      return is_active(a.first) && !is_active(b.first);
    });
    for (auto& group : groups) std::sort(group.second.begin(), group.second.end(), PinnedRowLess);

    std::vector<MergeEntry> entries;
    std::map<std::string, std::vector<size_t>> by_lineage;
    for (const auto& group : groups) {
      for (LocalStoreItem* row : group.second) {
        const std::string lineage = LineageOf(*row);
        PinnedRowIdentity identity{row->title, row->url, std::nullopt,
                                   std::nullopt, std::nullopt, row->layout};
        if (row->splitPartnerGuid) {
          auto lin = lineage_of.find(*row->splitPartnerGuid);
          if (lin != lineage_of.end()) identity.partnerLineage = lin->second;
          bool found = false;
          // Title and URL are taken only from a partner that is moving to this same target.
          for (const auto& g : groups) {
            for (const LocalStoreItem* other : g.second) {
              if (other->guid == *row->splitPartnerGuid) {
                identity.partnerTitle = other->title;
                identity.partnerUrl = other->url;
                found = true;
                break;
              }
            }
            if (found) break;
          }
        }
        bool merged = false;
        // Rows with equal lineage and identity collapse into the entry seen first. A pin kept
        // alike in three spaces becomes one profile row; renamed in one of them, it becomes two.
        // Dates take the latest value of the merged rows.
        for (size_t number : by_lineage[lineage]) {
          MergeEntry& entry = entries[number];
          if (entry.identity == identity) {
            entry.sources.push_back(row->guid);
            take_greater(entry.lastSeen, row->lastSeen);
            take_greater(entry.contentUpdatedDate, row->contentUpdatedDate);
            merged = true;
            break;
          }
        }
        if (!merged) {
          by_lineage[lineage].push_back(entries.size());
          entries.push_back(
              {*row, lineage, identity, {row->guid}, row->lastSeen, row->contentUpdatedDate});
        }
      }
    }

    std::vector<std::string> new_guids;
    std::map<std::string, size_t> entry_of_source;
    for (size_t i = 0; i < entries.size(); ++i) {
      const MergeEntry& entry = entries[i];
      // What is not overwritten below carries over from the template, so a field tied to one
      // stored row or one list has to be cleared here. The idx is the entry's position, which
      // follows group order and then row order.
      LocalStoreItem row = entry.templ;
      row.guid = hooks_.newUuid();
      row.type = kItemPinnedTab;
      row.idx = static_cast<int32_t>(i);
      row.isOpenned = false;
      row.profileId = target.profileId;
      row.spaceId = target.spaceId;
      row.pinLineageId = entry.lineage;
      row.lastSeen = entry.lastSeen;
      row.contentUpdatedDate = entry.contentUpdatedDate;
      row.splitPartnerGuid.reset();
      row.isPinnedTabDormant = false;
      row.syncId.reset();
      row.locationUpdatedDate.reset();
      row.parentGuid.reset();
      if (target.profileId) EnsureProfile(*target.profileId);
      new_guids.push_back(row.guid);
      // Every merged source guid leads to its entry, so a link to a dropped duplicate still finds
      // the row that replaced it.
      for (const std::string& source : entry.sources) entry_of_source[source] = i;
      PutItem(std::move(row));
    }
    // Needs its own pass, because a partner may come later and its new guid is known only once all
    // rows exist. If A and B are paired in two spaces and merge into entries 0 and 1, the
    // template's link to old B resolves to new row 1. A partner that did not move leaves the link
    // empty.
    for (size_t i = 0; i < entries.size(); ++i) {
      const auto& partner = entries[i].templ.splitPartnerGuid;
      if (!partner) continue;
      auto j = entry_of_source.find(*partner);
      if (j != entry_of_source.end()) items_.at(new_guids[i]).splitPartnerGuid = new_guids[j->second];
    }
  }

  // Parked rows can be among the stale ones; keep their guids, not pointers.
  std::vector<std::string> parked_guids;
  for (const LocalStoreItem* row : parked) parked_guids.push_back(row->guid);
  // Erasing waits until all targets are built, since a parked row can be both a source and stale.
  for (const std::string& guid : stale) EraseItem(guid);

  auto set_dormant = [&](LocalStoreItem* row, bool value) {
    // Rows already in the wanted state are not queued for writing, and a flip leaves updatedDate
    // as it was.
    if (row->isPinnedTabDormant == value) return;
    row->isPinnedTabDormant = value;
    dirty_.itemUpserts.insert(row->guid);
    dirty_.itemDeletes.erase(row->guid);
  };
  // Pins of a profile without a space got no new row above. Marking them dormant is what lets a
  // later switch away from space scope pick them up as parked. The moving pointers still hold
  // here: nothing is parked on this path, and the erased rows had the space shape.
  if (oldScope == PinnedScope::kProfile && newScope == PinnedScope::kSpace) {
    std::set<std::string> profiles_with_space;
    for (const auto& [id, space] : spaces_) profiles_with_space.insert(space.profileId);
    for (LocalStoreItem* row : moving) {
      set_dormant(row, row->profileId && !profiles_with_space.count(*row->profileId));
    }
  } else {
    // Looked up again by guid because a parked row may just have been erased; those that survive
    // lose the flag.
    for (const std::string& g : parked_guids) {
      if (LocalStoreItem* row = FindItem(g)) set_dormant(row, false);
    }
  }
}

// --- Synced pins.

sync::LocalPinOpResult LocalStore::ApplyPinOps(const std::vector<sync::LocalPinOp>& ops) {
  const Operation operation(*this);
  using sync::LocalPinOp;
  using sync::LocalPinOpResult;
  if (!is_open()) return LocalPinOpResult::storeClosed;
  if (ops.empty()) return LocalPinOpResult::ok;
  const int64_t now = hooks_.clock();
  std::map<std::string, PinnedScopeKey> touched;
  // Remembers each list whose order or membership an op affects, so it is renumbered once at the
  // end and not after each op.
  auto touch = [&](const PinnedScopeKey& key) { touched.emplace(PinnedScopeKeyText(key), key); };
  // The first op that cannot be applied ends the batch: later ops are not looked at and Save is
  // not reached.
  auto fail = [&](LocalPinOpResult code) {
    RevertOperation();
    return code;
  };
  for (const LocalPinOp& op : ops) {
    // Looked up anew for each op, so an op sees the effects of earlier ones, such as a setIndex
    // for a row created in the same batch.
    LocalStoreItem* row = FindItem(op.guid);
    const bool pinned = row && row->type == kItemPinnedTab;
    switch (op.kind) {
      case LocalPinOp::create: {
        if (row) return fail(LocalPinOpResult::alreadyExists);
        if (op.url.empty()) return fail(LocalPinOpResult::invalidInput);
        const PinnedScopeKey key = MakePinnedScopeKey(
            pinnedTabScope_, op.profileId.value_or("Default"), op.spaceId.value_or(kDefaultSpaceId));
        LocalStoreItem created;
        created.guid = op.guid;
        created.type = kItemPinnedTab;
        created.title = op.title;
        created.url = op.url;
        created.idx = op.idx;
        // Zero and negative dates are replaced by the current time.
        created.createdDate = op.createdDate >= 1 ? op.createdDate : now;
        created.updatedDate = now;
        created.pinLineageId = op.lineageId.empty() ? op.guid : op.lineageId;
        created.source = op.source;
        created.contentUpdatedDate = op.contentUpdatedDate;
        SetItemScopeKey(created, key);
        PutItem(std::move(created));
        touch(key);
        break;
      }
      case LocalPinOp::setLineage:
        if (!pinned) return fail(LocalPinOpResult::notFound);
        // No scope check and no touch here, because lineage plays no part in list membership or
        // order.
        row->pinLineageId = op.lineageId;
        row->updatedDate = now;
        PutItem(*row);
        break;
      case LocalPinOp::setIndex:
        if (!pinned) return fail(LocalPinOpResult::notFound);
        if (!HasPinnedScopeShape(*row, pinnedTabScope_)) return fail(LocalPinOpResult::scopeMismatch);
        if (row->idx != op.idx) {
          row->idx = op.idx;
          row->updatedDate = now;
          PutItem(*row);
        }
        // The list is touched even if the idx already matched, so the final pass closes gaps there
        // as well.
        touch(PinnedScopeKeyOfItem(*row, pinnedTabScope_));
        break;
      case LocalPinOp::update: {
        if (!pinned) return fail(LocalPinOpResult::notFound);
        if (!HasPinnedScopeShape(*row, pinnedTabScope_)) return fail(LocalPinOpResult::scopeMismatch);
        // An empty URL counts as absent, so an op carrying nothing else ends in nothingToApply.
        const bool has_url = op.newUrl && !op.newUrl->empty();
        if (!has_url && !op.newTitle && !op.newPartnerLineage) {
          return fail(LocalPinOpResult::nothingToApply);
        }
        bool title_changed = false;
        if (op.newTitle && *op.newTitle != row->title) {
          row->title = *op.newTitle;
          title_changed = true;
        }
        if (has_url && *op.newUrl != row->url) {
          row->url = *op.newUrl;
          row->needUpdateMetaData = true;
          row->contentUpdatedDate = now;
        } else if (title_changed) {
          row->contentUpdatedDate = now;
        }
        row->updatedDate = now;
        PutItem(*row);
        // A nested optional with three meanings: outer absent leaves the split alone, inner absent
        // unlinks, and a value links to the row of that lineage in the same list. A lineage that
        // no other row there has also unlinks.
        if (op.newPartnerLineage) {
          LocalStoreItem* partner = nullptr;
          if (*op.newPartnerLineage) {
            const std::string wanted = AsciiLower(**op.newPartnerLineage);
            for (LocalStoreItem* other : PinnedRowsForKey(PinnedScopeKeyOfItem(*row, pinnedTabScope_))) {
              if (other != row && AsciiLower(LineageOf(*other)) == wanted) {
                partner = other;
                break;
              }
            }
          }
          // Releases the former partner if it links back; otherwise it would go on pointing at a
          // row now paired elsewhere.
          if (row->splitPartnerGuid && (!partner || partner->guid != *row->splitPartnerGuid)) {
            LocalStoreItem* old = FindItem(*row->splitPartnerGuid);
            if (old && old->type == kItemPinnedTab && old->splitPartnerGuid == row->guid) {
              old->splitPartnerGuid.reset();
              old->updatedDate = now;
              PutItem(*old);
            }
          }
          if (partner) {
            row->splitPartnerGuid = partner->guid;
          } else {
            row->splitPartnerGuid.reset();
          }
          PutItem(*row);
          if (partner && partner->type == kItemPinnedTab) {
            partner->splitPartnerGuid = row->guid;
            partner->updatedDate = now;
            PutItem(*partner);
          }
        }
        break;
      }
      case LocalPinOp::remove: {
        if (!pinned) return fail(LocalPinOpResult::notFound);
        // The key is taken while the row still exists, since the erase below removes it.
        touch(PinnedScopeKeyOfItem(*row, pinnedTabScope_));
        // A row linked to itself is skipped, as there is no other half to release.
        if (row->splitPartnerGuid && *row->splitPartnerGuid != row->guid) {
          LocalStoreItem* partner = FindItem(*row->splitPartnerGuid);
          if (partner && partner->type == kItemPinnedTab && partner->splitPartnerGuid == row->guid) {
            partner->splitPartnerGuid.reset();
            partner->layout.reset();
            partner->updatedDate = now;
            PutItem(*partner);
          }
        }
        EraseItem(op.guid);
        break;
      }
      default:
        break;
    }
  }
  // Runs after all ops, so the positions they set are compared together. Stored idx values 0, 2,
  // 2, 5 become 0, 1, 2, 3, with the guid ordering the tied pair. Unlike RenumberRows, it stamps
  // only rows whose idx changes, here the second and fourth.
  for (const auto& [text, key] : touched) {
    int32_t c = 0;
    for (LocalStoreItem* row : PinnedRowsForKey(key)) {
      if (row->idx != c) {
        row->idx = c;
        row->updatedDate = now;
        PutItem(*row);
      }
      ++c;
    }
  }
  return Save() ? LocalPinOpResult::ok : LocalPinOpResult::saveFailed;
}

// Clears sync ids of bookmarks and folders; pinned rows keep theirs. The rows are queued for
// writing without a new updatedDate.
bool LocalStore::ClearBookmarkSyncIds() {
  const Operation operation(*this);
  if (!is_open()) return false;
  for (auto& [guid, item] : items_) {
    if ((item.type == kItemBookmark || item.type == kItemFolder) && item.syncId) {
      item.syncId.reset();
      dirty_.itemUpserts.insert(guid);
      dirty_.itemDeletes.erase(guid);
    }
  }
  return Save();
}

}  // namespace ixo_client
