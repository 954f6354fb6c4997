/*
 * Answers a Space's pinned rows and folder rows from memory, reading the store only on a miss.
 * Each read goes through EntryFor, which finds or starts the Space's entry or refuses to keep
 * anything, and then notes in the entry's sources which items the answer came from. The store's
 * change notice arrives at OnRowsChanged, which drops whole entries by Space, by profile or by
 * those sources; the next read fills them again. An answer kept without its sources would go stale
 * when one of its rows moved elsewhere.
 */
#include "ixo_space_rows_cache.h"

#include <iterator>

#include "ixo_local_store.h"
#include "ixo_tab_rows.h"

namespace ixo_client {
namespace {

// Takes the rows by value because each one is moved from while it is converted.
std::vector<SidebarRow> Converted(std::vector<LocalStoreTabRow> stored) {
  std::vector<SidebarRow> rows;
  rows.reserve(stored.size());
  for (LocalStoreTabRow& row : stored) rows.push_back(SidebarRowFromStoreRow(std::move(row)));
  return rows;
}

}  // namespace

IxoSpaceRowsCache::IxoSpaceRowsCache(LocalStore& store) : store_(store) {
  // The listener captures `this`, so the destructor must take it back before the object goes away.
  store_.SetRowsListener([this](const LocalStoreDirtySet* changed) { OnRowsChanged(changed); });
}

IxoSpaceRowsCache::~IxoSpaceRowsCache() { store_.SetRowsListener(nullptr); }

IxoSpaceRowsCache::Entry* IxoSpaceRowsCache::EntryFor(const std::string& profile_id,
                                                      const std::string& space_id) {
  // Unsaved changes bring no notice until their save.
  if (store_.changeSerial() == 0) return nullptr;
  Entry& entry = spaces_[space_id];
  // Entries are keyed by Space alone. When the profile differs, old answers and sources are
  // dropped together, so rows of one profile are never given out for another.
  if (entry.profile_id != profile_id) entry = Entry{profile_id, std::nullopt, {}, {}};
  return &entry;
}

std::vector<SidebarRow> IxoSpaceRowsCache::PinnedRows(const std::string& profile_id,
                                                      const std::string& space_id) {
  Entry* entry = EntryFor(profile_id, space_id);
  // An empty list counts as an answer too: only an unset `pinned` leads to a read.
  if (entry && entry->pinned) return *entry->pinned;
  std::vector<LocalStoreTabRow> stored =
      ListPinnedRows(store_, profile_id, space_id, RowFaviconForm::kPixels);
  if (!entry) return Converted(std::move(stored));
  // Sources are collected before the conversion below, which moves the rows away. A split partner
  // is noted as well, so a change to it drops the entry even if it has no row of its own here.
  for (const LocalStoreTabRow& row : stored) {
    entry->sources.insert(row.id);
    if (!row.splitPartnerId.empty()) entry->sources.insert(row.splitPartnerId);
  }
  entry->pinned = Converted(std::move(stored));
  return *entry->pinned;
}

std::vector<SidebarRow> IxoSpaceRowsCache::FolderRows(const std::string& profile_id,
                                                      const std::string& space_id,
                                                      const std::string& folder_id) {
  Entry* entry = EntryFor(profile_id, space_id);
  if (entry) {
    auto found = entry->folders.find(folder_id);
    if (found != entry->folders.end()) return found->second;
  }
  std::vector<LocalStoreTabRow> stored =
      ListFolderRows(store_, profile_id, space_id, folder_id, RowFaviconForm::kPixels);
  if (!entry) return Converted(std::move(stored));
  // The folder itself is a source, so moving or deleting it drops the entry even when it has no
  // children. An empty folder id stands for the Space's bookmark root, whose guid is looked up.
  entry->sources.insert(folder_id.empty() ? store_.BookmarkRootGuidForSpace(profile_id, space_id)
                                          : folder_id);
  for (const LocalStoreTabRow& row : stored) entry->sources.insert(row.id);
  return entry->folders[folder_id] = Converted(std::move(stored));
}

void IxoSpaceRowsCache::OnRowsChanged(const LocalStoreDirtySet* changed) {
  // Without a usable list of what changed, every entry has to go.
  if (!changed || changed->scopeDirty) {
    spaces_.clear();
    return;
  }
  if (spaces_.empty()) return;
  // Where the changed rows are now; rows of a profile-wide or shared pinned
  // scope carry no Space.
  std::set<std::string> spaces = changed->spaceUpserts, profiles;
  spaces.insert(changed->spaceDeletes.begin(), changed->spaceDeletes.end());
  bool shared = false;
  for (const std::string& guid : changed->itemUpserts) {
    const LocalStoreItem* item = store_.FindItem(guid);
    // An erased row can no longer be found; the sources check in `touched` catches it.
    if (!item) continue;
    if (item->spaceId) {
      spaces.insert(*item->spaceId);
    } else if (item->profileId) {
      profiles.insert(*item->profileId);
    } else {
      shared = true;
    }
  }
  // Example: a tab moves from Space A to Space B. The store now finds it in B, which drops B's
  // entry, and A's entry goes because its sources still hold the tab's guid.
  auto touched = [&](const std::string& space_id, const Entry& entry) {
    if (shared || spaces.count(space_id) || profiles.count(entry.profile_id) ||
        changed->profileUpserts.count(entry.profile_id) ||
        changed->profileDeletes.count(entry.profile_id)) {
      return true;
    }
    // Where they were: rows moved away or erased.
    for (const std::set<std::string>* guids : {&changed->itemUpserts, &changed->itemDeletes}) {
      for (const std::string& guid : *guids) {
        if (entry.sources.count(guid)) return true;
      }
    }
    return false;
  };
  for (auto it = spaces_.begin(); it != spaces_.end();) {
    it = touched(it->first, it->second) ? spaces_.erase(it) : std::next(it);
  }
}

}  // namespace ixo_client
