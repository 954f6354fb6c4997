// Steps of the sidebar refresh pass shared by its source files. Internal to
// the pass; UI thread.
#pragma once

#include "ixo_sidebar_layout.h"

#include <map>
#include <string>

namespace ixo_client {

// The engine's tab groups of the pass, by group id.
using SidebarGroupTable = std::map<std::string, SidebarGroupHeader>;

struct SidebarPass {
  SidebarViewState& state;
  const SidebarPassInput& input;
  const ixo_framework::WindowSnapshot& snapshot;
  SidebarGroupTable groups;

  int Scale(int dip) const { return SidebarScale(dip, input.dpi); }
  bool IsPrivate() const {
    return SidebarIsPrivateSpace(input.incognitoWindow, input.spaceId);
  }
  bool UpperRegionClosed() const;
  SidebarPixels TabFavicon(int tabId) const;
};

void LayoutPinnedAndBookmarks(SidebarPass& pass);
// A cell record of one stored row (its buffers moved in, bad ones dropped),
// its bound tabs' state from the snapshot, and their live favicons.
SidebarCellRecord BuildCellRecord(SidebarStoredRow&& row);
void FillCellTabState(const ixo_framework::WindowSnapshot& snapshot, const SidebarModelRow& row,
                      SidebarCellRecord& cell);
void RefreshCellFavicons(const SidebarPass& pass, SidebarCellRecord& cell);
// What both tab band layouts reset first: the overflow button, the new-tab
// row and separator as the shell placed them, the arrow.
void StartTabBand(SidebarPass& pass);
// Both return the active-tab arrow's edge (always 0 in the strip).
int LayoutTabList(SidebarPass& pass);
int LayoutTabStrip(SidebarPass& pass);
SidebarListRow BuildListRow(const SidebarPass& pass, const SidebarTreeEntry& entry);
void LayoutListRowParts(const SidebarPass& pass, SidebarListRow& row);
std::wstring GroupSummaryLabel(const SidebarPass& pass, const std::string& groupId, int members);

}  // namespace ixo_client
