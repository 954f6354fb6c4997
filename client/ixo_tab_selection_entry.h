// The copy of one sidebar row that a row menu works on: tab rows (a tab or a
// split) and saved rows (pinned tabs, bookmarks, folders). Menus copy the row
// before they open because the sidebar may rebuild while a menu runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_windows.h"

namespace ixo_client {

struct TabSelectionEntry {
  std::string key;  // The row's key text: "tab:", "split:", "cell:" or "folder:" and an id.
  int32_t firstTabId = 0;
  int32_t secondTabId = 0;  // 0 unless a split.
  std::string guid;
  std::string extraId;
  std::string groupToken;
  std::wstring title;
  std::string url;
  std::string secondUrl;
  std::vector<int32_t> furtherTabIds;
  std::vector<std::string> paneUrls;  // Third and later panes.
  int32_t clickedPane = 0;
  std::string layout;
  std::string customIcon;
  bool isSplit = false;
  bool isFolder = false;
  bool hasLiveTabs = false;
  RECT rowRect{};  // Shell window client coordinates.
  std::vector<int32_t> liveTabIds;

  // First, second (when above 0) and further tab ids, in pane order.
  std::vector<int32_t> RowTabs() const {
    std::vector<int32_t> tabs = {firstTabId};
    if (secondTabId > 0) tabs.push_back(secondTabId);
    tabs.insert(tabs.end(), furtherTabIds.begin(), furtherTabIds.end());
    return tabs;
  }
};

}  // namespace ixo_client
