/*
 * Turns the view's records into a flat list of dictionaries, and a running drag into a single one.
 * Rows are listed by kind: pinned cells, bookmarks, the Space root, group records, tab rows. Each
 * passes through Append, which adds the band, key and rectangle that all rows share. Selection
 * flags come from the same queries in ixo_sidebar_selection.h that hold the selection rules, so an
 * active row is reported as selected while anything is.
 */
#include "ixo_sidebar_snapshot_json.h"

#include "ixo_sidebar_selection.h"
#include "ixo_text_conversion.h"

#include <algorithm>

namespace ixo_client {
namespace {

base::DictValue Box(const RECT& r) {
  base::DictValue box;
  box.Set("left", static_cast<int>(r.left));
  box.Set("top", static_cast<int>(r.top));
  box.Set("right", static_cast<int>(r.right));
  box.Set("bottom", static_cast<int>(r.bottom));
  return box;
}

// Values other than audible and muted are reported as silent.
const char* AudioText(uint8_t audio) {
  switch (audio) {
    case kAudioAudible: return "audible";
    case kAudioMuted: return "muted";
    default: return "silent";
  }
}

const char* SurfaceText(int surface) {
  switch (surface) {
    case kSurfacePeek: return "peek";
    case kSurfaceReader: return "reader";
    default: return "";
  }
}

// Consumes the row. Its own rectangle is written as four top-level fields, while the secondary
// boxes are nested dictionaries made by Box.
void Append(base::ListValue& rows, base::DictValue&& row, const char* band,
            const SidebarItemKey& key, const RECT& rect) {
  row.Set("band", band);
  row.Set("key", key.ToString());
  row.Set("left", static_cast<int>(rect.left));
  row.Set("top", static_cast<int>(rect.top));
  row.Set("right", static_cast<int>(rect.right));
  row.Set("bottom", static_cast<int>(rect.bottom));
  rows.Append(std::move(row));
}

// The fields pinned cells and bookmark rows have in common. The audio list has two entries even
// for an item with a single address.
base::DictValue CellCommon(const SidebarCellRecord& cell) {
  base::DictValue row;
  row.Set("guid", cell.guid);
  row.Set("open", cell.open);
  row.Set("tabId", cell.tabId);
  row.Set("tabIdB", cell.tabIdB);
  row.Set("unloaded", cell.unloaded);
  row.Set("unloadedB", cell.unloadedB);
  row.Set("surface", SurfaceText(cell.surface));
  row.Set("surfaceBox", Box(cell.surfaceBox));
  base::ListValue audio;
  audio.Append(AudioText(cell.audio[0]));
  audio.Append(AudioText(cell.audio[1]));
  row.Set("audio", std::move(audio));
  return row;
}

}  // namespace

// Only the hovered row can have boxes, and only if it is a laid-out split without a surface, while
// the view is neither locked nor in the strip presentation. The snapshot omits its lift fields
// when the list is empty.
std::vector<RECT> SidebarLiftBoxes(const SidebarViewState& state, size_t rowIndex, int dpi) {
  std::vector<RECT> boxes;
  if (rowIndex >= state.tabRows.size() || state.hoveredRow != static_cast<int>(rowIndex) ||
      state.stripPresentation || state.locked) {
    return boxes;
  }
  const SidebarListRow& row = state.tabRows[rowIndex];
  if (!row.is_split() || row.surface != kSurfaceNone || row.rowRect.right <= row.rowRect.left) {
    return boxes;
  }
  const int n = row.pane_count();
  const int s = SidebarScale(24, dpi);
  const int four = SidebarScale(4, dpi);
  const RECT& r = row.rowRect;
  const int centre = (r.top + r.bottom) / 2;
  for (int i = 0; i < n; ++i) {
    // Multiplying before dividing spreads the rounding and ends the last pane exactly at the row's
    // right edge. A row from 0 to 300 with three panes has ends at 100, 200 and 300; with scaled
    // sizes of 24 and 4 the boxes span 72 to 96, 172 to 196 and 272 to 296.
    const int end = r.left + (i + 1) * (r.right - r.left) / n;
    boxes.push_back(RECT{end - s - four, centre - s / 2, end - four, centre + s / 2});
  }
  return boxes;
}

base::ListValue SidebarLayoutSnapshotJson(const SidebarViewState& state,
                                          const SidebarSnapshotContext& context) {
  base::ListValue rows;
  for (const SidebarCellRecord& cell : state.pinnedCells) {
    base::DictValue row = CellCommon(cell);
    bool dot = false;
    // The dot applies to items with one address only. The callback is tested because calling an
    // empty std::function throws.
    if (!cell.url.empty() && cell.urlB.empty() && context.siteActivityEnabled &&
        context.siteActivityKind) {
      const int kind = context.siteActivityKind(cell.url);
      dot = kind == 1 || kind == 4;
    }
    row.Set("siteDot", dot);
    Append(rows, std::move(row), "pinned", cell.key, cell.visibleRect);
  }
  for (const SidebarCellRecord& cell : state.bookmarkRows) {
    base::DictValue row = CellCommon(cell);
    row.Set("folder", cell.folder);
    row.Set("multiSelected", IsCellSelected(state, cell));
    row.Set("expanded", cell.expanded);
    row.Set("depth", cell.depth);
    row.Set("parentGuid", cell.parentGuid);
    std::string activity;
    // The label is looked up only for an inactive bookmark with a single address; folders, splits
    // and active items report an empty string.
    if (!cell.folder && cell.urlB.empty() && !cell.active && !cell.url.empty() &&
        context.siteActivityLabel) {
      activity = WideToUtf8(context.siteActivityLabel(cell.url));
    }
    row.Set("siteActivity", activity);
    base::ListValue mutes;
    mutes.Append(Box(cell.muteBoxes[0]));
    mutes.Append(Box(cell.muteBoxes[1]));
    row.Set("muteBoxes", std::move(mutes));
    Append(rows, std::move(row), "bookmarks", cell.key, cell.visibleRect);
  }
  if (state.spaceRootShown) {
    base::DictValue row;
    row.Set("title", WideToUtf8(state.spaceName));
    row.Set("expanded", state.spaceRootExpanded);
    // Set only while the root is collapsed, when the active item's own row cannot show it.
    row.Set("containsActive", !state.spaceRootExpanded && state.collapsedRootHoldsActive);
    Append(rows, std::move(row), "spaceRoot", SidebarItemKey::Space(context.spaceId),
           state.spaceRootRect);
  }
  for (const SidebarGroupHeader& group : state.groupRows) {
    base::DictValue row;
    row.Set("groupId", group.groupId);
    row.Set("collapsed", group.collapsed);
    // These fields are absent, not false or zero, for a group that is not a chip, so a reader has
    // to test for the chip field first.
    if (group.chip) {
      row.Set("chip", true);
      row.Set("memberCount", group.memberCount);
      row.Set("containsActive", group.containsActive);
      row.Set("collapseBox", Box(group.collapseBox));
      row.Set("mosaic", Box(group.mosaic));
      row.Set("run", Box(group.run));
    }
    // Group records share the tabs band and all come before the tab rows, so list order does not
    // give their place among the tabs; the rectangles do.
    Append(rows, std::move(row), "tabs", SidebarItemKey::Group(group.groupId), group.headerRect);
  }
  for (size_t i = 0; i < state.tabRows.size(); ++i) {
    const SidebarListRow& tab = state.tabRows[i];
    base::DictValue row;
    row.Set("tabId", tab.tabId);
    row.Set("tabIdB", tab.tabIdB);
    const int panes = tab.pane_count();
    // One or two panes are fully described by tabId and tabIdB. The longer list puts those two
    // first, followed by the ids in the row's panes vector.
    if (panes > 2) {
      base::ListValue ids;
      ids.Append(tab.tabId);
      ids.Append(tab.tabIdB);
      for (const SidebarListPane& pane : tab.panes) ids.Append(pane.tabId);
      row.Set("paneTabIds", std::move(ids));
    }
    row.Set("groupId", tab.groupId);
    row.Set("active", tab.active);
    row.Set("multiSelected", IsRowSelected(state, tab));
    row.Set("unloaded", tab.unloaded);
    row.Set("surface", SurfaceText(tab.surface));
    row.Set("surfaceBox", Box(tab.surfaceBox));
    base::ListValue audio;
    base::ListValue mutes;
    // Entry k of both lists belongs to pane k, with at most four entries: three panes give three,
    // and a plain row is expected to give one.
    for (int k = 0; k < std::min(panes, 4); ++k) {
      audio.Append(AudioText(tab.audio[k]));
      mutes.Append(Box(tab.muteBoxes[k]));
    }
    row.Set("audio", std::move(audio));
    row.Set("muteBoxes", std::move(mutes));
    const std::vector<RECT> lifts = SidebarLiftBoxes(state, i, context.dpi);
    if (!lifts.empty()) {
      base::ListValue boxes;
      for (const RECT& box : lifts) boxes.Append(Box(box));
      row.Set("liftBoxes", std::move(boxes));
      row.Set("liftHotPane", state.hoveredRemovePane);
    }
    Append(rows, std::move(row), "tabs", tab.key, tab.rowRect);
  }
  return rows;
}

base::DictValue SidebarDropTargetJson(const SidebarDragReport& drag) {
  base::DictValue out;
  // Without a started drag the dictionary is empty, so the absence of kind tells a reader that
  // nothing is being dragged.
  if (!drag.started) return out;
  static const char* const kKinds[] = {"none", "tab", "pin", "bookmark", "chip"};
  static const char* const kBands[] = {"none", "tabs", "pins", "bookmarks", "outside", "content"};
  // Numbers outside the table fall back to entry 0: kind 3 gives bookmark, while 7 or -1 gives
  // none. A new kind or band needs both a table entry and a wider bound.
  out.Set("kind", kKinds[drag.dragKind >= 1 && drag.dragKind <= 4 ? drag.dragKind : 0]);
  out.Set("key", drag.key.ToString());
  out.Set("band", kBands[drag.band >= 1 && drag.band <= 5 ? drag.band : 0]);
  out.Set("gapSlot", drag.gapSlot);
  out.Set("folderRow", drag.folderRow);
  // The folder guid is reported only for a drop into a folder in the bookmarks band; a guid left
  // in the report from elsewhere is hidden.
  out.Set("dropFolder", drag.dropIntoFolder && drag.band == 3 ? drag.dropFolderGuid : "");
  return out;
}

}  // namespace ixo_client
