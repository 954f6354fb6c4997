/*
 * Looks up tabs and splits in a window snapshot, reads tab states and builds keys for comparing
 * addresses. The lookups scan in order and return the first match. The pointers they return refer
 * into the snapshot, so they must not outlive it or a change to its vectors.
 */
#include "ixo_sidebar_snapshot_tabs.h"

#include <algorithm>
#include <cctype>

namespace ixo_client {

using ixo_framework::WindowSnapshot;
using ixo_framework::WindowSnapshotSplit;
using ixo_framework::WindowSnapshotTab;

const WindowSnapshotTab* FindSnapshotTab(const WindowSnapshot& snapshot, int tabId) {
  if (tabId <= 0) return nullptr;
  for (const WindowSnapshotTab& tab : snapshot.tabs) {
    if (tab.tab_id == tabId) return &tab;
  }
  return nullptr;
}

const WindowSnapshotTab* FindSnapshotTabByItem(const WindowSnapshot& snapshot,
                                               const std::string& itemId) {
  // An empty id would otherwise match the first tab with an empty tag.
  if (itemId.empty()) return nullptr;
  for (const WindowSnapshotTab& tab : snapshot.tabs) {
    if (tab.tag == itemId) return &tab;
  }
  return nullptr;
}

const WindowSnapshotSplit* FindSnapshotSplit(const WindowSnapshot& snapshot,
                                             const std::string& splitId) {
  if (splitId.empty()) return nullptr;
  for (const WindowSnapshotSplit& split : snapshot.splits) {
    if (split.split_id == splitId) return &split;
  }
  return nullptr;
}

int SnapshotTabIdForItem(const std::vector<WindowSnapshotTab>& tabs, const std::string& itemId,
                         int fallback) {
  if (itemId.empty()) return fallback;
  for (const WindowSnapshotTab& tab : tabs) {
    if (tab.tag == itemId) return tab.tab_id;
  }
  return fallback;
}

// The engine's tab record carries the unloaded, audible and muted states in
// its third to fifth flags.
bool SnapshotTabUnloaded(const WindowSnapshotTab& tab) { return tab.flag3; }

uint8_t SnapshotTabAudio(const WindowSnapshotTab& tab) {
  // Muted wins over audible when both flags are set.
  if (tab.flag5) return 2;
  return tab.flag4 ? 1 : 0;
}

std::string UrlMatchKey(const std::string& url) {
  const size_t marker = url.find("://");
  if (url.size() <= 2 || marker == std::string::npos) return url;
  auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  const std::string scheme = lower(url.substr(0, marker));
  const size_t hostStart = marker + 3;
  size_t hostEnd = url.find_first_of("/?#", hostStart);
  if (hostEnd == std::string::npos) hostEnd = url.size();
  std::string host = lower(url.substr(hostStart, hostEnd - hostStart));
  if ((scheme == "http" || scheme == "https") && host.size() > 4 && host.rfind("www.", 0) == 0) {
    host.erase(0, 4);
  }
  std::string rest = url.substr(hostEnd);
  if (rest == "/") {
    rest.clear();
  } else if (rest.rfind("/?", 0) == 0 || rest.rfind("/#", 0) == 0) {
    rest.erase(0, 1);
  }
  return scheme + "://" + host + rest;
}

}  // namespace ixo_client
