// The tab band of the sidebar: the vertical list of group headers, tabs and
// splits with its scrolling, new-tab row and active-tab arrow, and the
// horizontal strip of group chips and tabs with its paging.
#include "ixo_i18n.h"
#include "ixo_internal_pages.h"
#include "ixo_new_tab_url.h"
#include "ixo_sidebar_geometry.h"
#include "ixo_sidebar_layout_internal.h"
#include "ixo_sidebar_snapshot_tabs.h"
#include "ixo_text_conversion.h"

#include <algorithm>

namespace ixo_client {
namespace {

// Passing position 0 to rfind allows a match at the start alone, so this is a prefix test that
// doesn't search the rest of a long URL.
bool IsInternal(const std::string& url) {
  return url.size() > 8 && url.rfind("chrome://", 0) == 0;
}

// Fills the three outputs for one tab or pane. The cached window text is looked up when a window
// cache exists and is an empty string otherwise; InternalPageTitle then chooses between it and the
// tab's own title. An empty result falls back to the new-tab label, so the title isn't left blank
// because a page has none.
void TitleAndFavicon(const SidebarPass& pass, const ixo_framework::WindowSnapshotTab& tab,
                     std::wstring* title, std::wstring* urlText, SidebarPixels* favicon) {
  const std::string cached =
      pass.input.windowCache
          ? pass.input.windowCache->WindowText(pass.input.presentedWindowId, tab.tab_id)
          : std::string();
  const std::string text = InternalPageTitle(tab.title, tab.url, cached);
  *title = text.empty() ? std::wstring(I18nString("app.newTab")) : Utf8ToWide(text);
  // Runs after the normal title is chosen and replaces it, so a private window's new tab page
  // shows its own label whatever the page reported.
  if (pass.IsPrivate() && IsNewTabPageUrl(tab.url)) {
    *title = I18nString("common.newTabPage.incognitoTitle");
  }
  *urlText = Utf8ToWide(tab.url);
  *favicon = pass.TabFavicon(tab.tab_id);
}

// The list as stacked: one item per kept entry.
struct ListStack {
  // Parallel to items: index i means the same entry in both vectors and in result. The pointers
  // lead into the model's treeEntries, so that vector must not change while a ListStack is in use.
  std::vector<const SidebarTreeEntry*> entries;
  std::vector<StackRow> items;
  StackParams params;
  // Describes params as they were at the last Stack call. After changing the scroll or a clip
  // edge, call Stack again before reading a rectangle.
  StackResult result;
};

void Stack(ListStack& list) { list.result = StackRows(list.items, list.params); }

// The limit is content height less viewport height. With a total of 500 and a clip from 100 to 400
// it is 200; a list shorter than its viewport gives 0. Lowering clipBottom raises the limit.
int ScrollLimitOf(const ListStack& list) {
  return std::max(0, list.result.total - (list.params.clipBottom - list.params.clipTop));
}

// Finds the entry that stands for a tab on screen. A tab inside a collapsed group resolves to the
// group's header, since its own row is hidden. The result is -1 for a tab id of 0 or less, for a
// tab without an entry, and for a collapsed one whose header isn't in the list.
int ListEntryOfTab(const ListStack& list, int tab) {
  if (tab <= 0) return -1;
  for (size_t i = 0; i < list.entries.size(); ++i) {
    const SidebarTreeEntry& entry = *list.entries[i];
    if (entry.entryKind == kTreeGroupHeader) continue;
    const std::vector<int> ids = entry.TabIds();
    if (std::find(ids.begin(), ids.end(), tab) == ids.end()) continue;
    if (!entry.inCollapsedGroup) return static_cast<int>(i);
    for (size_t h = 0; h < list.entries.size(); ++h) {
      if (list.entries[h]->entryKind == kTreeGroupHeader &&
          list.entries[h]->groupId == entry.groupId) {
        return static_cast<int>(h);
      }
    }
    return -1;
  }
  return -1;
}

// Scrolls by the smallest amount that brings an entry into the viewport. With clipBottom at 400, a
// row at 390 to 426 adds 26 to the scroll, which is then clamped to the limit. An entry with an
// empty rectangle is ignored. When the scroll changes, the list is stacked again so that callers
// read current positions.
void ScrollListToEntry(SidebarViewState& s, ListStack& list, int i) {
  if (i < 0 || i >= static_cast<int>(list.items.size())) return;
  const RECT r = list.result.layout[i];
  if (r.right <= r.left || r.bottom <= r.top) return;
  int scroll = s.listScroll;
  if (r.top < list.params.clipTop) {
    scroll += r.top - list.params.clipTop;
  } else if (r.bottom > list.params.clipBottom) {
    scroll += r.bottom - list.params.clipBottom;
  }
  scroll = std::clamp(scroll, 0, ScrollLimitOf(list));
  if (scroll == s.listScroll) return;
  s.listScroll = scroll;
  list.params.scroll = scroll;
  Stack(list);
}

}  // namespace

// Label for a group without a title, made from its colour name and its member count. An unknown
// group id gives an empty name but still shows the count.
std::wstring GroupSummaryLabel(const SidebarPass& pass, const std::string& groupId,
                               int members) {
  auto name = pass.state.groupColorNames.find(groupId);
  return I18nFormat("tabs.tabGroup.summaryWithTabCount",
                    {name == pass.state.groupColorNames.end() ? L"" : name->second,
                     std::to_wstring(members)});
}

// Joins a tree entry with the snapshot to make the data of a row; rectangles come later. If the
// first tab isn't in the snapshot the row comes back unfilled, and LayoutTabList skips rows whose
// tabId is 0. If the second tab of a split is gone, the row is returned with the first pane's data
// alone.
SidebarListRow BuildListRow(const SidebarPass& pass, const SidebarTreeEntry& entry) {
  SidebarListRow row;
  const auto* tab = FindSnapshotTab(pass.snapshot, entry.tabA);
  if (!tab) return row;
  row.key = entry.key;
  row.surface = entry.surfaceKind;
  row.index = tab->index;
  row.tabId = tab->tab_id;
  row.active = entry.containsActive;
  row.splitId = tab->split_id;
  row.boundItemId = tab->tag;
  row.groupId = entry.groupId;
  row.internalPage = IsInternal(tab->url);
  row.unloaded = SnapshotTabUnloaded(*tab);
  row.audio[0] = SnapshotTabAudio(*tab);
  TitleAndFavicon(pass, *tab, &row.title, &row.urlText, &row.favicon);
  if (entry.entryKind != kTreeSplit || entry.tabB <= 0) return row;
  const auto* second = FindSnapshotTab(pass.snapshot, entry.tabB);
  if (!second) return row;
  row.indexB = second->index;
  row.tabIdB = second->tab_id;
  row.activeB = second->active;
  row.audio[1] = SnapshotTabAudio(*second);
  TitleAndFavicon(pass, *second, &row.titleB, &row.urlTextB, &row.faviconB);
  for (int id : entry.moreTabs) {
    const auto* more = id > 0 ? FindSnapshotTab(pass.snapshot, id) : nullptr;
    if (!more) continue;
    SidebarListPane pane;
    pane.index = more->index;
    pane.tabId = more->tab_id;
    pane.active = more->active;
    pane.unloaded = SnapshotTabUnloaded(*more);
    TitleAndFavicon(pass, *more, &pane.title, &pane.urlText, &pane.favicon);
    // Audio slots 0 and 1 belong to the first two panes, so extra panes use 2 and 3. The slot is
    // worked out before the push, while panes.size() is still this pane's position; a pane missing
    // from the snapshot leaves no hole.
    if (row.panes.size() < 2) row.audio[2 + row.panes.size()] = SnapshotTabAudio(*more);
    row.panes.push_back(std::move(pane));
  }
  return row;
}

// Places the buttons and panes inside rowRect, which must already hold its final, indented value.
// Rows with a surface show the surface box where the close box would be, so the two don't overlap.
void LayoutListRowParts(const SidebarPass& pass, SidebarListRow& row) {
  const RECT& r = row.rowRect;
  const int cy = (r.top + r.bottom) / 2;
  const int b = pass.Scale(24);
  row.closeBox = RECT{r.right - b - pass.Scale(4), cy - b / 2, r.right - pass.Scale(4), cy + b / 2};
  if (row.surface != kSurfaceNone) {
    row.surfaceBox = r.right > r.left ? row.closeBox : RECT{};
    row.closeBox = RECT{};
  }
  const int n = row.pane_count();
  const int width = r.right - r.left;
  auto pane = [&](int k) {
    // Both edges come from the full width instead of a rounded pane width, so neighbours share an
    // edge and the last pane ends exactly at the row's right. A width of 100 in three panes splits
    // at 33 and 66.
    return RECT{r.left + (k * width) / n, r.top, r.left + ((k + 1) * width) / n, r.bottom};
  };
  if (n > 1) {
    row.paneBRect = pane(1);
    for (size_t j = 0; j < row.panes.size(); ++j) row.panes[j].paneRect = pane(2 + j);
  }
  const int box = pass.Scale(20);
  for (int k = 0; k < std::min(n, 4); ++k) {
    row.muteBoxes[k] = RECT{};
    if (row.audio[k] == kAudioSilent) continue;
    const RECT p = n == 1 ? r : pane(k);
    const int x = p.left + pass.Scale(6) + pass.Scale(16) + pass.Scale(4);
    // Keeps 24 units free at the pane's right end. At scale 1 the box starts 26 in and is 20 wide,
    // so a pane narrower than 70 gets no mute box.
    if (x + box + pass.Scale(24) > p.right) continue;
    row.muteBoxes[k] = RECT{x, cy - box / 2, x + box, cy + box / 2};
  }
}

// Puts the band's shared state back to this pass's input, so that nothing stays from the previous
// layout. LayoutTabList calls it first and then moves the new-tab row, the viewport bottom and the
// arrow as the content requires.
void StartTabBand(SidebarPass& pass) {
  SidebarViewState& s = pass.state;
  const SidebarLayoutRects& r = pass.input.rects;
  s.stripOverflowRect = RECT{};
  s.newTabRect = r.newTabRowRect;
  s.separatorRect = r.headerButtonRect;
  s.newTabDivider = false;
  s.listViewportBottom = r.tabAreaEnd;
  s.activeArrowRect = RECT{};
}

// Lays out the vertical list and returns where the active tab lies: -1 wholly above the viewport,
// 1 wholly below, 0 otherwise. Scrolling has to be settled before rows are built, because they
// copy the stacked rectangles. Rows and headers are appended to tabRows and groupRows, which
// aren't cleared here.
int LayoutTabList(SidebarPass& pass) {
  SidebarViewState& s = pass.state;
  const SidebarLayoutRects& r = pass.input.rects;
  StartTabBand(pass);

  ListStack list;
  std::map<std::string, int> members;
  for (const SidebarTreeEntry& entry : s.model.treeEntries) {
    if (entry.entryKind == kTreeGroupHeader) {
      // Headers of groups that pass.groups doesn't know are dropped here, which is what lets the
      // later pass.groups.at() call find its key.
      if (!pass.groups.count(entry.groupId)) continue;
      list.items.push_back({0, false, 0});
    } else {
      list.items.push_back({1, entry.inCollapsedGroup, 0});
      // Counted for collapsed members too, so the label of a collapsed group still gives its
      // number.
      if (!entry.groupId.empty()) ++members[entry.groupId];
    }
    list.entries.push_back(&entry);
  }
  const size_t count = list.entries.size();
  for (size_t i = 0; i < count; ++i) {
    const SidebarTreeEntry& entry = *list.entries[i];
    if (entry.entryKind == kTreeGroupHeader) {
      if (!entry.collapsed) list.items[i].extra = std::max(0, pass.Scale(4) - pass.Scale(2));
    } else if (!entry.groupId.empty() && !entry.inCollapsedGroup) {
      // A row closes its group when the list ends, a header follows, or the next entry has another
      // group id. That row gets extra space below, which separates the group from what comes next.
      const bool last = i + 1 == count || list.entries[i + 1]->entryKind == kTreeGroupHeader ||
                        list.entries[i + 1]->groupId != entry.groupId;
      if (last) list.items[i].extra = pass.Scale(4);
    }
  }
  list.params = StackParams{r.tabAreaLeft, pass.Scale(pass.input.sidebarWidthDip - 8),
                            r.tabAreaTop, pass.Scale(36), pass.Scale(2), pass.Scale(32),
                            s.listScroll, true, r.tabAreaTop, r.tabAreaEnd};
  const int newTabHeight = r.newTabRowRect.bottom - r.newTabRowRect.top;
  const bool newTabFollows = r.newTabRowFollowsList &&
                             r.newTabRowRect.right - r.newTabRowRect.left > 0 && newTabHeight > 0;
  bool overflows = false;
  if (newTabFollows) {
    // This first stacking is needed for the total height, which decides whether the new-tab row
    // still fits below the tabs. With a band of 300, tabs of 280 and a new-tab row of 36, the sum
    // of 316 is too tall, so the list viewport shrinks to 264 and the row is kept in view beneath
    // it.
    Stack(list);
    if (list.result.total + newTabHeight > r.tabAreaEnd - r.tabAreaTop) {
      overflows = true;
      s.listViewportBottom -= newTabHeight;
      list.params.clipBottom = s.listViewportBottom;
    }
  }
  Stack(list);
  // A scroll kept from an earlier pass can exceed the limit once tabs have closed or the band has
  // grown. It is pulled back, and the list stacked again, before positions are used.
  if (s.listScroll > ScrollLimitOf(list)) {
    s.listScroll = ScrollLimitOf(list);
    list.params.scroll = s.listScroll;
    Stack(list);
  }

  int edge = 0;
  if (list.params.clipBottom - list.params.clipTop > 0) {
    int reveal = -1;
    // An explicit target takes precedence over a change of active tab. Without one, the list
    // follows the active tab just when it differs from the last pass, so the user can scroll away
    // from it without being pulled back.
    if (!s.revealTarget.is_none()) {
      for (size_t i = 0; i < count && reveal < 0; ++i) {
        if (list.entries[i]->key == s.revealTarget) reveal = static_cast<int>(i);
      }
    } else if (s.activeTabId != s.lastListActive) {
      for (size_t i = 0; i < count && reveal < 0; ++i) {
        if (list.entries[i]->entryKind != kTreeGroupHeader && list.entries[i]->containsActive) {
          reveal = static_cast<int>(i);
        }
      }
    }
    if (reveal >= 0) ScrollListToEntry(s, list, reveal);
    // Recorded while the viewport has height. A tab change that happens while the band has no room
    // is therefore still noticed, and revealed, once there is some.
    s.lastListActive = s.activeTabId;

    if (s.revealTabId > 0) {
      const int found = ListEntryOfTab(list, s.revealTabId);
      if (found < 0) {
        // The requested tab may not have reached the list yet, so the request stays pending for up
        // to 2000 ms from revealTick. A drag cancels it, because scrolling would move rows under
        // the pointer.
        if (s.dragStarted || pass.input.nowMs - s.revealTick > 2000) s.revealTabId = 0;
      } else {
        s.revealTabId = 0;
        if (!s.dragStarted) ScrollListToEntry(s, list, found);
      }
    }

    if (!s.dragStarted && !pass.input.createSpaceFlyoutOpen) {
      const int at = ListEntryOfTab(list, s.activeTabId);
      if (at >= 0) {
        // Uses the layout rectangle, not the clipped one, since the side on which a row lies can't
        // be told once it is clipped away. A partly visible row counts as visible and gets no
        // arrow.
        const RECT& full = list.result.layout[at];
        if (full.right > full.left && full.bottom > full.top) {
          if (full.bottom <= list.params.clipTop) {
            edge = -1;
          } else if (full.top >= list.params.clipBottom) {
            edge = 1;
          }
        }
      }
      s.listViewport = RECT{list.params.left, list.params.clipTop, list.params.right,
                            list.params.clipBottom};
      if (edge != 0) {
        // Centres the arrow in a band at the edge it points to. With a clip from 100 to 400 at
        // scale 1 and the tab below, cy is 382 and the arrow spans 366 to 398. A viewport under 36
        // high uses its own height instead.
        const int side = std::min(list.params.clipBottom - list.params.clipTop, pass.Scale(36));
        const int cx = (list.params.left + list.params.right) / 2;
        const int cy = edge < 0 ? list.params.clipTop + side / 2 : list.params.clipBottom - side / 2;
        const int half = pass.Scale(32) / 2;
        s.activeArrowRect = RECT{cx - half, cy - half, cx - half + pass.Scale(32),
                                 cy - half + pass.Scale(32)};
      }
    }
  }
  s.lastListBandEnd = 0;

  if (newTabFollows) {
    // In the overflow case the row sits at the shrunken viewport's bottom; otherwise it comes
    // right after the last tab. Its divider appears when list content continues past that bottom,
    // so it disappears at the end of the scroll.
    const int top = overflows ? s.listViewportBottom : list.result.end;
    s.newTabRect.top = top;
    s.newTabRect.bottom = top + newTabHeight;
    s.newTabDivider = overflows && list.result.end > s.listViewportBottom;
  } else if (s.newTabRect.right - s.newTabRect.left > 0) {
    s.newTabDivider = s.listScroll > 0;
  }

  for (size_t i = 0; i < count; ++i) {
    const SidebarTreeEntry& entry = *list.entries[i];
    if (entry.entryKind == kTreeGroupHeader) {
      SidebarGroupHeader header = pass.groups.at(entry.groupId);
      if (header.title.empty()) {
        header.label = GroupSummaryLabel(pass, entry.groupId, members[entry.groupId]);
      }
      header.headerRect = list.result.visible[i];
      // The run starts as the header's own area, and the member rows that follow stretch its
      // bottom.
      header.run = list.result.layout[i];
      s.groupRows.push_back(std::move(header));
      continue;
    }
    if (list.items[i].hidden) continue;
    SidebarListRow row = BuildListRow(pass, entry);
    if (row.tabId == 0) continue;
    row.rowRect = list.result.visible[i];
    // Rows are matched with the last header pushed, so header and members must be adjacent in tree
    // order. The indent is applied before LayoutListRowParts, because the boxes are measured from
    // rowRect.
    if (!row.groupId.empty() && !s.groupRows.empty() && s.groupRows.back().groupId == row.groupId) {
      if (row.rowRect.right > row.rowRect.left) {
        row.rowRect.left += pass.Scale(8);
        row.rowRect.right -= pass.Scale(4);
      }
      LayoutListRowParts(pass, row);
      if (row.rowRect.right > row.rowRect.left) {
        s.groupRows.back().run.bottom = row.rowRect.bottom + list.items[i].extra;
      }
    } else {
      LayoutListRowParts(pass, row);
    }
    s.tabRows.push_back(std::move(row));
  }

  s.stripPageMax = 0;
  s.stripNewTabRect = RECT{};
  s.listScrollLimit = ScrollLimitOf(list);
  s.listScroll = std::min(s.listScroll, s.listScrollLimit);
  for (SidebarGroupHeader& group : s.groupRows) {
    // Scrolled headers can start a run above the band, so it is trimmed to the band, and one left
    // without height becomes empty. LONG is named because RECT fields and the int bounds differ in
    // type, which std::max can't deduce.
    group.run.top = std::max<LONG>(group.run.top, r.tabAreaTop);
    group.run.bottom = std::min<LONG>(group.run.bottom, r.tabAreaEnd);
    if (group.run.bottom <= group.run.top) group.run = RECT{};
  }
  return edge;
}

}  // namespace ixo_client
