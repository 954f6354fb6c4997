/*
 * Stores one snapshot per window and answers look-ups from it without asking the engine. Refresh
 * converts an engine record and passes it to Update, which renews the remembered URLs, the
 * snapshot and the indexes together. The indexes hold positions in the stored tab vector, so a
 * change to the tabs has to go through Update or the positions go stale. A look-up for something
 * not held answers null, nullopt or an empty value.
 */
#include "ixo_engine_window_cache.h"

namespace ixo_client {

bool EngineWindowCache::Refresh(ixo_framework::IxoFramework* framework, WindowId window) {
  if (!framework || window < 1) return false;
  const ixo_framework::EngineWindowRecord* record =
      framework->GetWindowSnapshot(window, /*fresh=*/true);
  if (!record) {
    Erase(window);
    return false;
  }
  WindowSnapshot snapshot = ixo_framework::WindowSnapshotFromEngine(*record);
  // The entry is filed under the id that was asked for, whatever id the converted record carries.
  snapshot.window_id = window;
  Update(snapshot);
  return true;
}

void EngineWindowCache::Update(const WindowSnapshot& snapshot) {
  if (snapshot.window_id < 1) return;
  CachedWindow& cached = windows_[snapshot.window_id];

  // Built afresh, so a tab that has closed or reports its own URL again loses its remembered one.
  // Example: tab 7 is active without a URL while the window's URL is "a", so "a" is remembered;
  // when tab 7 later goes to the background, still without a URL, the second branch carries "a"
  // over.
  std::map<TabId, std::string> remembered;
  for (const WindowSnapshotTab& tab : snapshot.tabs) {
    if (!tab.url.empty()) continue;
    if (tab.active && !snapshot.url.empty()) {
      remembered[tab.tab_id] = snapshot.url;
    } else if (auto it = cached.remembered_urls.find(tab.tab_id);
               it != cached.remembered_urls.end()) {
      remembered[tab.tab_id] = it->second;
    }
  }
  // Replaced only after the loop, which still reads the previous map.
  cached.remembered_urls = std::move(remembered);
  cached.snapshot = snapshot;

  // Both maps must be emptied first: emplace does not overwrite, so old positions would survive
  // and point at the wrong tab.
  cached.tab_by_id.clear();
  cached.tab_by_tag.clear();
  cached.active = -1;
  const std::vector<WindowSnapshotTab>& tabs = cached.snapshot.tabs;
  for (size_t i = 0; i < tabs.size(); ++i) {
    const WindowSnapshotTab& tab = tabs[i];
    // The first occurrence wins: if an id stands at positions 0 and 2, the index keeps 0. The same
    // holds for a repeated tag and a second active tab.
    if (tab.tab_id > 0) cached.tab_by_id.emplace(tab.tab_id, i);
    if (!tab.tag.empty()) cached.tab_by_tag.emplace(tab.tag, i);
    if (tab.active && cached.active == -1) cached.active = static_cast<int32_t>(i);
  }
}

void EngineWindowCache::Erase(WindowId window) { windows_.erase(window); }

bool EngineWindowCache::Contains(WindowId window) const {
  return windows_.count(window) != 0;
}

const EngineWindowCache::CachedWindow* EngineWindowCache::FindCached(WindowId window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

const WindowSnapshot* EngineWindowCache::Find(WindowId window) const {
  const CachedWindow* cached = FindCached(window);
  return cached ? &cached->snapshot : nullptr;
}

// Goes through the id index, which holds no id below 1.
const WindowSnapshotTab* EngineWindowCache::FindTab(WindowId window, TabId tab) const {
  if (tab < 1) return nullptr;
  const CachedWindow* cached = FindCached(window);
  if (!cached) return nullptr;
  auto it = cached->tab_by_id.find(tab);
  return it == cached->tab_by_id.end() ? nullptr : &cached->snapshot.tabs[it->second];
}

// Compares the index each tab reports, which need not equal its position in the vector, hence the
// scan.
const WindowSnapshotTab* EngineWindowCache::TabAtIndex(WindowId window, int32_t index) const {
  if (index < 0) return nullptr;
  const CachedWindow* cached = FindCached(window);
  if (!cached) return nullptr;
  for (const WindowSnapshotTab& tab : cached->snapshot.tabs) {
    if (tab.index == index) return &tab;
  }
  return nullptr;
}

const WindowSnapshotTab* EngineWindowCache::ActiveTab(WindowId window) const {
  const CachedWindow* cached = FindCached(window);
  if (!cached || cached->active < 0) return nullptr;
  return &cached->snapshot.tabs[static_cast<size_t>(cached->active)];
}

// Filled only for tabs reported without a URL; a tab that has its own gives "" here, so read the
// tab's URL first. The static string keeps the returned reference valid after the call.
const std::string& EngineWindowCache::WindowText(WindowId window, TabId tab) const {
  static const std::string kEmpty;
  const CachedWindow* cached = FindCached(window);
  if (!cached) return kEmpty;
  auto it = cached->remembered_urls.find(tab);
  return it == cached->remembered_urls.end() ? kEmpty : it->second;
}

const WindowSnapshotSplit* EngineWindowCache::FindSplit(WindowId window,
                                                        const std::string& split_id) const {
  if (split_id.empty()) return nullptr;
  const CachedWindow* cached = FindCached(window);
  if (!cached) return nullptr;
  for (const WindowSnapshotSplit& split : cached->snapshot.splits) {
    if (split.split_id == split_id) return &split;
  }
  return nullptr;
}

// Answers null for a tab outside a split, and also when the tab names a split that the window's
// snapshot does not list.
const WindowSnapshotSplit* EngineWindowCache::FindEntryForTab(WindowId window, TabId tab) const {
  const WindowSnapshotTab* entry = FindTab(window, tab);
  if (!entry || entry->split_id.empty()) return nullptr;
  return FindSplit(window, entry->split_id);
}

const WindowSnapshotGroup* EngineWindowCache::FindGroup(WindowId window,
                                                        const std::string& group_id) const {
  if (group_id.empty()) return nullptr;
  const CachedWindow* cached = FindCached(window);
  if (!cached) return nullptr;
  for (const WindowSnapshotGroup& group : cached->snapshot.groups) {
    if (group.group_token == group_id) return &group;
  }
  return nullptr;
}

// Windows are searched in ascending id order, so if two snapshots hold the same tab, the lower
// window id is answered.
std::optional<WindowId> EngineWindowCache::WindowOfTab(TabId tab) const {
  if (tab < 1) return std::nullopt;
  for (const auto& [id, cached] : windows_) {
    if (cached.tab_by_id.count(tab)) return id;
  }
  return std::nullopt;
}

// Scans the tabs because the tag index keeps just one position per tag, while here each match
// counts. Results come by window id, then in snapshot order.
std::vector<std::pair<WindowId, TabId>> EngineWindowCache::TabsWithTag(
    const std::string& tag) const {
  std::vector<std::pair<WindowId, TabId>> out;
  if (tag.empty()) return out;
  for (const auto& [id, cached] : windows_) {
    for (const WindowSnapshotTab& tab : cached.snapshot.tabs) {
      if (tab.tag == tag) out.emplace_back(id, tab.tab_id);
    }
  }
  return out;
}

// The ids are copied, so a caller may erase or refresh windows while walking the list.
std::vector<WindowId> EngineWindowCache::WindowIds() const {
  std::vector<WindowId> ids;
  ids.reserve(windows_.size());
  for (const auto& [id, cached] : windows_) ids.push_back(id);
  return ids;
}

// Unlike Refresh, this leaves the window id in the snapshot as the conversion set it.
bool GetEngineWindowSnapshot(ixo_framework::IxoFramework* framework, WindowId window,
                             WindowSnapshot* out) {
  if (!framework || !out) return false;
  const ixo_framework::EngineWindowRecord* record =
      framework->GetWindowSnapshot(window, /*fresh=*/true);
  if (!record) return false;
  *out = ixo_framework::WindowSnapshotFromEngine(*record);
  return true;
}

}  // namespace ixo_client
