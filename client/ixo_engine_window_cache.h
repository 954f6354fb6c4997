// The coordinator's copy of the engine's windows: the last snapshot of each,
// with indexes by tab id, by tag and of the active tab, and the URLs remembered
// for tabs the engine reports without one. UI thread only; embedded in the
// coordinator and lent by pointer. Pointers it answers are valid until the next
// change of that window: collect what you keep before changing the cache.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ixo_framework.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;
using ixo_framework::WindowSnapshot;
using ixo_framework::WindowSnapshotGroup;
using ixo_framework::WindowSnapshotSplit;
using ixo_framework::WindowSnapshotTab;

class EngineWindowCache {
 public:
  EngineWindowCache() = default;
  EngineWindowCache(const EngineWindowCache&) = delete;
  EngineWindowCache& operator=(const EngineWindowCache&) = delete;

  // Asks the engine for the window's record and stores it; when the engine has
  // none the window is erased. False for a null framework or an id below 1.
  bool Refresh(ixo_framework::IxoFramework* framework, WindowId window);
  // Ignored for a window id below 1.
  void Update(const WindowSnapshot& snapshot);
  void Erase(WindowId window);

  bool Contains(WindowId window) const;
  const WindowSnapshot* Find(WindowId window) const;
  const WindowSnapshotTab* FindTab(WindowId window, TabId tab) const;
  const WindowSnapshotTab* TabAtIndex(WindowId window, int32_t index) const;
  const WindowSnapshotTab* ActiveTab(WindowId window) const;
  // The URL remembered for the tab; a shared "" when none.
  const std::string& WindowText(WindowId window, TabId tab) const;
  const WindowSnapshotSplit* FindSplit(WindowId window, const std::string& split_id) const;
  const WindowSnapshotSplit* FindEntryForTab(WindowId window, TabId tab) const;
  const WindowSnapshotGroup* FindGroup(WindowId window, const std::string& group_id) const;
  std::optional<WindowId> WindowOfTab(TabId tab) const;
  std::vector<std::pair<WindowId, TabId>> TabsWithTag(const std::string& tag) const;
  std::vector<WindowId> WindowIds() const;

 private:
  struct CachedWindow {
    WindowSnapshot snapshot;
    std::map<TabId, size_t> tab_by_id;
    std::map<std::string, size_t> tab_by_tag;
    int32_t active = -1;
    std::map<TabId, std::string> remembered_urls;
  };

  const CachedWindow* FindCached(WindowId window) const;

  std::map<WindowId, CachedWindow> windows_;
};

// A fresh snapshot without touching any cache; false (and *out untouched) for
// a null framework or out pointer, or when the engine has no record.
bool GetEngineWindowSnapshot(ixo_framework::IxoFramework* framework, WindowId window,
                             WindowSnapshot* out);

}  // namespace ixo_client
