// The sidebar's layout report for automation: every pinned cell, bookmark
// row, the Space root row, group records and tab rows with their rectangles
// in view pixels ("rows"), and the target of a running drag ("drag"). Built
// from the view's records on the UI thread; building it changes nothing.
#pragma once

#include "ixo_json_value.h"
#include "ixo_sidebar_drop_targets.h"
#include "ixo_sidebar_layout.h"

#include <functional>
#include <string>

namespace ixo_client {

struct SidebarSnapshotContext {
  std::string spaceId;
  int dpi = 96;
  // Site activity of an address: its kind (0 none) and display label.
  bool siteActivityEnabled = false;
  std::function<int(const std::string& url)> siteActivityKind;
  std::function<std::wstring(const std::string& url)> siteActivityLabel;
};

// What a running drag reports; `started` false reports nothing.
struct SidebarDragReport {
  bool started = false;
  // 1 tab or split, 2 pinned item, 3 bookmark or folder, 4 Space pip.
  int dragKind = 0;
  SidebarItemKey key;
  // 1 tabs, 2 pinned items, 3 bookmarks, 4 outside, 5 page content.
  int band = 0;
  int gapSlot = -1;
  int folderRow = -1;
  bool dropIntoFolder = false;
  std::string dropFolderGuid;
};

base::ListValue SidebarLayoutSnapshotJson(const SidebarViewState& state,
                                          const SidebarSnapshotContext& context);
base::DictValue SidebarDropTargetJson(const SidebarDragReport& drag);

// The per-pane buttons that take a pane out of the hovered split row; empty
// for any other row.
std::vector<RECT> SidebarLiftBoxes(const SidebarViewState& state, size_t rowIndex, int dpi);

}  // namespace ixo_client
