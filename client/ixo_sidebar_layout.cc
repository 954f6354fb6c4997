/*
 * Turns a window snapshot and the stored items into the sidebar's display records, one full pass
 * at a time. RunSidebarRefresh drives it: the group table feeds the model, the model feeds the
 * upper region and then the tab band, and the index ranges of rows with area are taken last. The
 * steps share a SidebarPass, which refers to the view state and the input and holds the group
 * table itself. Their order matters because they read what earlier steps left in the state: scroll
 * positions are restored before they are clamped, and rectangles must exist before an item can be
 * scrolled into view.
 */
#include "ixo_sidebar_layout.h"

#include "ixo_sidebar_geometry.h"
#include "ixo_sidebar_layout_internal.h"
#include "ixo_sidebar_snapshot_tabs.h"
#include "ixo_i18n.h"
#include "ixo_text_conversion.h"

#include <algorithm>

namespace ixo_client {
namespace {

struct GroupColor {
  const char* key;
  uint32_t bgr;
};

// Indexed by the group's colour number, so the order counts. Both lookups below test against 8,
// the last index, and have to change together with the table's length.
constexpr GroupColor kGroupColors[] = {
    {"grey", 0x008B8680},   {"blue", 0x00E8731A},   {"red", 0x002530D9},
    {"yellow", 0x0000ABF9}, {"green", 0x00388018},  {"pink", 0x008418D0},
    {"purple", 0x00F442A1}, {"cyan", 0x00837B00},   {"orange", 0x003E90FA},
};

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The first group with a given token wins; a repeat is skipped before it can replace the header or
// the colour name. ModelInput reads pass.groups for the collapsed flags, so the table has to be
// filled before the model is built.
void BuildGroupTable(SidebarPass& pass) {
  pass.state.groupColorNames.clear();
  for (const ixo_framework::WindowSnapshotGroup& group : pass.snapshot.groups) {
    if (pass.groups.count(group.group_token)) continue;
    SidebarGroupHeader header;
    header.groupId = group.group_token;
    header.title = Utf8ToWide(group.title);
    header.label = header.title;
    header.hasTitle = !header.title.empty();
    header.color = SidebarGroupColor(group.color);
    header.collapsed = group.collapsed;
    pass.groups.emplace(group.group_token, std::move(header));
    const std::string key = std::string("tabs.tabGroup.colorName.") +
                            SidebarGroupColorKey(group.color);
    pass.state.groupColorNames[group.group_token] = I18nString(key.c_str());
  }
}

SidebarModelInput ModelInput(const SidebarPass& pass) {
  SidebarModelInput in;
  IxoSidebarActions* actions = pass.input.actions;
  if (actions) {
    in.items = actions->SidebarItemStubs(pass.input.shellWindowId);
    in.surfaceKinds = actions->SurfaceKindsOfWindow(pass.input.presentedWindowId);
    in.pinnedOnlyClaims = actions->LayoutMode() == kLayoutModeComfortable;
  }
  for (const ixo_framework::WindowSnapshotTab& tab : pass.snapshot.tabs) {
    SidebarTabRecord record;
    record.tabId = tab.tab_id;
    record.index = tab.index;
    record.boundItemId = tab.tag;
    record.splitId = tab.split_id;
    record.groupId = tab.group_token;
    record.active = tab.active;
    record.surfaceRole = tab.reader_surface ? 2 : 0;
    record.originTabId = tab.owner_tab;
    in.tabs.push_back(std::move(record));
  }
  for (const auto& [id, header] : pass.groups) in.groups.push_back({id, header.collapsed});
  in.privateSpace = pass.IsPrivate();
  return in;
}

void SwitchSpaceMemory(SidebarPass& pass) {
  SidebarViewState& s = pass.state;
  if (pass.input.spaceId == s.lastSpaceId) return;
  // The offsets are filed under the Space being left, then those of the new Space are loaded; a
  // Space with no entry starts at 0. The content may have shrunk meanwhile, so ClampUpperScroll
  // has to run after this.
  s.scrollMemory[s.lastSpaceId] = {s.listScroll, s.upperScroll, s.stripFirst};
  auto it = s.scrollMemory.find(pass.input.spaceId);
  const SidebarScrollMemory kept = it == s.scrollMemory.end() ? SidebarScrollMemory{} : it->second;
  s.listScroll = kept.listScroll;
  s.upperScroll = kept.upperScroll;
  s.stripFirst = kept.stripFirst;
  s.lastSpaceId = pass.input.spaceId;
}

void DecideUpperRegion(SidebarPass& pass) {
  SidebarViewState& s = pass.state;
  const std::string& space = pass.input.spaceId;
  IxoSidebarActions* actions = pass.input.actions;
  const int layoutMode = actions ? actions->LayoutMode() : 1;
  s.pinnedRowCount = 0;
  // VisibleBookmarkRows reads these two flags, so they are reset before the rows are counted. In
  // the comfortable branch, a collapsed root left over from an earlier pass would otherwise make
  // the count 0.
  s.spaceRootShown = false;
  s.spaceRootExpanded = true;
  s.spaceName.clear();
  s.upperHidden = false;
  if (pass.UpperRegionClosed()) {
    s.upperHidden = true;
    s.reportedPinnedRows = 0;
    s.reportedBookmarkRows = 0;
  } else if (layoutMode == kLayoutModeComfortable) {
    s.reportedPinnedRows = 0;
    s.reportedBookmarkRows = static_cast<int>(VisibleBookmarkRows(s).size());
  } else {
    std::vector<int> spans;
    // A split takes two grid columns, any other pinned row one.
    for (const SidebarModelRow& row : s.model.pinnedRows) spans.push_back(row.isSplit ? 2 : 1);
    PinnedGridParams grid{pass.input.sidebarWidthDip, 8, 8, 53, 0, 0, 0, 0, 0, 0};
    s.pinnedRowCount = PinnedGridLayout(spans, grid).rows;
    s.spaceRootShown = !s.model.bookmarkRows.empty();
    s.spaceRootExpanded = !(actions && actions->IsBookmarkRootCollapsed(space));
    if (s.spaceRootShown) s.spaceName = pass.input.spaceTitle;
    // With the root row shown and 5 bookmark rows visible, the bookmark count is 6. A collapsed
    // root empties the visible list, which leaves 1 for the root row itself.
    s.reportedPinnedRows = s.pinnedRowCount;
    s.reportedBookmarkRows =
        static_cast<int>(VisibleBookmarkRows(s).size()) + (s.spaceRootShown ? 1 : 0);
  }
  s.collapsedRootHoldsActive = false;
  if (s.spaceRootShown && !s.spaceRootExpanded) {
    for (const SidebarModelRow& row : s.model.bookmarkRows) {
      if (row.binding.containsActive) s.collapsedRootHoldsActive = true;
    }
  }
}

void ClampUpperScroll(SidebarPass& pass) {
  SidebarViewState& s = pass.state;
  const SidebarLayoutRects& r = pass.input.rects;
  const int viewportHeight = r.upperViewport.bottom - r.upperViewport.top;
  s.upperScrollLimit = 0;
  if (!r.stripLayout && viewportHeight > 0) {
    // Content down to 900 in a viewport ending at 600 gives a limit of 300, so a scroll of 450
    // becomes 300. The strip layout and a viewport without height keep the limit at 0, which also
    // sets the scroll to 0.
    s.upperScrollLimit = std::max(
        0, static_cast<int>(std::max(r.pinnedArea.bottom, r.bookmarkArea.bottom) - r.upperViewport.bottom));
  }
  s.upperScroll = std::clamp(s.upperScroll, 0, s.upperScrollLimit);
}

// An explicit revealTarget goes before the active tab. The active tab counts only when it differs
// from the one last revealed, so later refreshes leave a scroll position the user has chosen
// alone.
void RevealInUpperRegion(SidebarPass& pass) {
  SidebarViewState& s = pass.state;
  if (s.upperScrollLimit > 0) {
    const RECT* target = nullptr;
    if (!s.revealTarget.is_none()) {
      for (const auto* list : {&s.pinnedCells, &s.bookmarkRows}) {
        for (const SidebarCellRecord& cell : *list) {
          if (!target && cell.key == s.revealTarget) target = &cell.layoutRect;
        }
      }
      if (!target && s.revealTarget == SidebarItemKey::Space(pass.input.spaceId) &&
          s.spaceRootShown) {
        target = &s.spaceRootLayoutRect;
      }
    } else if (s.activeTabId != s.lastRevealedUpper) {
      for (const auto* list : {&s.pinnedCells, &s.bookmarkRows}) {
        for (const SidebarCellRecord& cell : *list) {
          if (cell.active) target = &cell.layoutRect;
        }
      }
    }
    if (target && target->bottom > target->top) {
      const RECT& viewport = pass.input.rects.upperViewport;
      int scroll = s.upperScroll;
      // With a viewport from 100 to 500, a row at 520 to 560 adds 60 to the scroll, and a row at
      // 70 to 110 takes 30 off.
      if (target->top < viewport.top) scroll += target->top - viewport.top;
      if (target->bottom > viewport.bottom) scroll += target->bottom - viewport.bottom;
      scroll = std::clamp(scroll, 0, s.upperScrollLimit);
      if (scroll != s.upperScroll) {
        s.upperScroll = scroll;
        // The rectangles belong to the old scroll, so a changed one needs a second layout. target
        // points into the lists that layout fills and must not be read after this call.
        LayoutPinnedAndBookmarks(pass);
      }
    }
    // Only a region that can scroll takes the tab as shown.
    s.lastRevealedUpper = s.activeTabId;
  }
}

// Keeps the records but clears their rectangles, so the rows still exist as data while RectHasArea
// finds none to show.
void EmptyEveryRect(SidebarViewState& s) {
  for (auto* list : {&s.pinnedCells, &s.bookmarkRows}) {
    for (SidebarCellRecord& cell : *list) {
      cell.layoutRect = cell.visibleRect = cell.surfaceBox = cell.hoverButtonBox = RECT{};
      cell.muteBoxes[0] = cell.muteBoxes[1] = RECT{};
    }
  }
  s.spaceRootLayoutRect = s.spaceRootRect = s.spaceRootMoreRect = RECT{};
  for (SidebarGroupHeader& group : s.groupRows) {
    group.headerRect = group.run = group.iconBox = group.textRect = RECT{};
    group.countBox = group.mosaic = group.collapseBox = RECT{};
  }
  for (SidebarListRow& row : s.tabRows) {
    row.rowRect = row.paneBRect = row.closeBox = row.surfaceBox = RECT{};
    for (RECT& box : row.muteBoxes) box = RECT{};
    for (SidebarListPane& pane : row.panes) pane.paneRect = RECT{};
  }
}

}  // namespace

// MulDiv rounds to the nearest integer instead of truncating: 1 DIP at 144 dpi is 1.5 and becomes
// 2.
int SidebarScale(int value, int dpi) { return MulDiv(value, dpi, 96); }

uint32_t SidebarGroupColor(int index) {
  return kGroupColors[index >= 0 && index <= 8 ? index : 0].bgr;
}

const char* SidebarGroupColorKey(int index) {
  return kGroupColors[index >= 0 && index <= 8 ? index : 0].key;
}

bool SidebarIsPrivateSpace(bool incognitoWindow, const std::string& spaceId) {
  return incognitoWindow || StartsWith(spaceId, "space.incognito.");
}

bool SidebarPass::UpperRegionClosed() const {
  return input.incognitoWindow || input.agentWindow ||
         StartsWith(input.spaceId, "space.incognito.") || StartsWith(input.spaceId, "agentspace-");
}

SidebarPixels SidebarPass::TabFavicon(int tabId) const {
  SidebarPixels out;
  if (!input.framework || input.presentedWindowId < 1 || tabId <= 0) return out;
  int32_t width = 0;
  int32_t height = 0;
  const uint32_t* pixels =
      input.framework->GetTabFaviconPixels(input.presentedWindowId, tabId, &width, &height);
  if (!pixels || width <= 0 || height <= 0) return out;
  // The pixels are copied, so the record does not depend on how long the framework keeps its
  // buffer. Casting the width first makes the product a size_t instead of an int.
  out.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
  out.width = width;
  out.height = height;
  return out;
}

// Relies on each folder being followed directly by its deeper rows. The returned pointers lead
// into state.model and last until the model is replaced.
std::vector<const SidebarModelRow*> VisibleBookmarkRows(const SidebarViewState& state) {
  std::vector<const SidebarModelRow*> rows;
  if (state.spaceRootShown && !state.spaceRootExpanded) return rows;
  // A copy, so closing the dragged folder for display leaves the user's set of open folders as it
  // was.
  std::set<std::string> open = state.openFolderGuids;
  if (state.dragStarted && state.draggedKey.kind == SidebarItemKind::kFolder) {
    open.erase(state.draggedKey.id);
  }
  int hideBelow = -1;
  for (const SidebarModelRow& row : state.model.bookmarkRows) {
    if (hideBelow >= 0 && row.depth > hideBelow) continue;
    rows.push_back(&row);
    hideBelow = -1;
    // A closed folder at depth 1 hides the rows after it that have depth 2 or more; the next row
    // at depth 1 or less is listed and ends the hiding.
    if (row.itemKind == kSidebarItemFolder && !open.count(row.guid)) hideBelow = row.depth;
  }
  return rows;
}

void SyncKeepLoadedFlags(SidebarViewState& state, const SidebarPassInput& input) {
  if (!input.framework) return;
  // A window the cache does not hold has no tabs: every flag is forgotten.
  static const ixo_framework::WindowSnapshot kNoTabs;
  const ixo_framework::WindowSnapshot& snapshot = input.snapshot ? *input.snapshot : kNoTabs;
  std::set<int> keep;
  if (input.actions && input.actions->KeepPinnedTabsLoaded()) {
    for (const SidebarModelRow& row : state.model.pinnedRows) {
      for (int tab : row.binding.TabIds()) keep.insert(tab);
    }
  }
  // Built from the snapshot's tabs alone, so closed tabs drop out. A tab without an entry is sent
  // its flag even when that is false, and a refused flag stays out of the map, so the next pass
  // sends it again.
  std::map<int, bool> next;
  for (const ixo_framework::WindowSnapshotTab& tab : snapshot.tabs) {
    const bool flag = keep.count(tab.tab_id) > 0;
    auto sent = state.keepLoadedSent.find(tab.tab_id);
    if (sent != state.keepLoadedSent.end() && sent->second == flag) {
      next[tab.tab_id] = flag;
    } else if (input.framework->SetTabKeepLoaded(input.presentedWindowId, tab.tab_id, flag)) {
      next[tab.tab_id] = flag;
    }
  }
  state.keepLoadedSent = std::move(next);
}

namespace {

void LayOutRecords(SidebarViewState& state, const SidebarPassInput& input) {
  state.tabRows.clear();
  state.groupRows.clear();
  state.activeTabUrl.clear();
  state.activeTabId = 0;
  // Nothing presents the Space: the upper region stays as it was drawn.
  if (!input.framework || input.presentedWindowId < 1) return;
  static const ixo_framework::WindowSnapshot kEmpty;
  SidebarPass pass{state, input, input.snapshot ? *input.snapshot : kEmpty, {}};
  BuildGroupTable(pass);
  state.model = BuildSidebarModel(ModelInput(pass));
  SyncKeepLoadedFlags(state, input);
  state.activeTabId = state.model.activeTabId;
  if (state.activeTabId > 0) {
    if (const auto* tab = FindSnapshotTab(pass.snapshot, state.activeTabId)) {
      state.activeTabUrl = tab->url;
    }
  }
  SwitchSpaceMemory(pass);
  DecideUpperRegion(pass);
  ClampUpperScroll(pass);
  // Gives the cells their rectangles for the clamped scroll; the reveal step compares those with
  // the viewport.
  LayoutPinnedAndBookmarks(pass);
  RevealInUpperRegion(pass);
  state.stripPresentation = input.rects.stripLayout;
  state.activeArrowEdge =
      input.rects.stripLayout ? LayoutTabStrip(pass) : LayoutTabList(pass);
  const bool hidden = !input.rects.stripLayout &&
                      input.rects.listRect.right - input.rects.listRect.left <= 0;
  state.sidebarHidden = hidden;
  if (hidden) {
    // Done after the full layout, so the model, the reported row counts and the scroll state stay
    // current while the sidebar has no width.
    EmptyEveryRect(state);
    state.activeArrowEdge = 0;
  }
  // Both requests serve one completed pass and are cleared after the tab band has read them. The
  // early return above skips this, so a request made while no window presents the Space stays
  // pending.
  state.revealTarget = {};
  state.armedLandingKey = {};
}

}  // namespace

void RunSidebarRefresh(SidebarViewState& state, const SidebarPassInput& input) {
  LayOutRecords(state, input);
  // Taken after the layout because Take notes the vector's buffer and length, which a rebuild can
  // change. The row type is spelled out since it cannot be deduced from a lambda.
  state.tabRowsShown.Take<SidebarListRow>(
      state.tabRows, [](const SidebarListRow& row) { return RectHasArea(row.rowRect); });
  state.bookmarkRowsShown.Take<SidebarCellRecord>(
      state.bookmarkRows, [](const SidebarCellRecord& row) { return RectHasArea(row.visibleRect); });
}

}  // namespace ixo_client
