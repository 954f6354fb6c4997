// The sidebar view's saved splits and split operations: opening a pinned item
// or bookmark that holds two to four URLs as one engine split, the folder
// preview's openings and anchor, and the small split and binding edits the
// shell window, its menus and the tab drag ask for. Each acts on the engine
// only; the view's records follow at the next refresh.
#include "ixo_sidebar_view.h"

#include "ixo_sidebar_drop_targets.h"
#include "ixo_sidebar_snapshot_tabs.h"
#include "ixo_split_member_id.h"
#include "ixo_text_conversion.h"

#include <algorithm>

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowSnapshot;

// A pane's live state as the snapshot showed it: tab 0 means no tab is bound, and an empty splitId
// means the tab is in no split or was opened after the snapshot.
struct BoundPane {
  TabId tab = 0;
  std::string splitId;
};

// Answers from the snapshot alone, so bindings made after it was taken are not seen.
BoundPane BoundUnder(const WindowSnapshot& snapshot, const std::string& memberId) {
  const auto* tab = FindSnapshotTabByItem(snapshot, memberId);
  return tab ? BoundPane{tab->tab_id, tab->split_id} : BoundPane{};
}

// Turns the engine's null string into an empty one, so callers test for failure with empty().
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

// Reuses the tabs already bound under the item's member ids and opens the others, then joins them.
// Everything is judged by one snapshot taken before the first opening.
void IxoSidebarView::OpenSplitCell(const SidebarCellRecord& cell) {
  ixo_framework::IxoFramework* engine = params_.framework;
  const int64_t window = host_.ActiveBrowserId();
  WindowSnapshot snapshot;
  if (!engine || window <= 0 || !host_.WindowSnapshot(window, &snapshot)) return;
  const std::string& guid = cell.guid;
  // Opens the pane's URL when no live tab is bound under its member id.
  auto openBound = [&](BoundPane* pane, const std::string& url, const std::string& member) {
    // True is returned only for a tab opened here. A pane that already has a tab also answers
    // false, so callers must look at pane->tab to tell the two apart.
    if (pane->tab > 0 || url.empty()) return false;
    TabId tab = 0;
    engine->OpenTab(&tab, window, url.c_str());
    pane->tab = std::max<TabId>(tab, 0);
    // The binding lets a later opening of the same item find this tab instead of opening a second
    // one.
    if (pane->tab > 0) engine->SetTabBinding(window, pane->tab, member.c_str());
    return pane->tab > 0;
  };
  BoundPane a = BoundUnder(snapshot, SplitMemberIdAt(guid, 0));
  BoundPane b = BoundUnder(snapshot, SplitMemberIdAt(guid, 1));
  openBound(&a, cell.url, SplitMemberIdAt(guid, 0));
  openBound(&b, cell.urlB, SplitMemberIdAt(guid, 1));
  if (a.tab > 0) engine->ActivateTab(window, a.tab);
  // Without a second pane there is nothing to split; the first, if it exists, is already
  // activated.
  if (b.tab <= 0) return;
  if (a.tab <= 0) {
    engine->ActivateTab(window, b.tab);
    return;
  }
  std::string split;
  // Three cases: both panes share a split, which is reused; neither has one, so it is made; or
  // they differ and `split` stays empty. With the first in "s1" and the second just opened, no
  // split is made and the loop below opens no further pane.
  if (a.splitId == b.splitId && !a.splitId.empty()) {
    split = a.splitId;
  } else if (a.splitId.empty() && b.splitId.empty()) {
    // Any saved layout other than "horizontal", an empty one included, becomes "vertical".
    const char* layout = cell.splitLayout == "horizontal" ? "horizontal" : "vertical";
    split = Text(engine->CreateSplit(window, a.tab, b.tab, layout));
  }
  // A pane already in another split stays there; the rest join in order.
  for (size_t i = 0; i < cell.panes.size() && !split.empty(); ++i) {
    // Positions 0 and 1 are the first two panes, so panes[0] gets position 2. The same number
    // picks the member id and the place in the split.
    const int position = static_cast<int>(i) + 2;
    const std::string member = SplitMemberIdAt(guid, position);
    BoundPane pane = BoundUnder(snapshot, member);
    if (openBound(&pane, cell.panes[i].url, member)) {
      // Repeated after each opening, so that the first pane is the last tab activated here.
      engine->ActivateTab(window, a.tab);
      engine->AddTabToSplit(window, split.c_str(), pane.tab, position);
    } else if (pane.tab > 0 && pane.splitId.empty()) {
      engine->AddTabToSplit(window, split.c_str(), pane.tab, position);
    }
  }
}

// A row with one URL goes through OpenItem. A split row is copied into a temporary cell holding
// what OpenSplitCell reads.
void IxoSidebarView::OpenRowFromPreview(const SidebarStoredRow& row) {
  if (!params_.framework || row.guid.empty() || row.folder) return;
  if (row.urlB.empty()) return OpenItem(row.guid, row.url);
  if (actions_) actions_->NoteItemOpened(row.guid);
  SidebarCellRecord cell;
  cell.guid = row.guid;
  cell.url = row.url;
  cell.urlB = row.urlB;
  cell.splitLayout = row.splitLayout;
  for (const SidebarStoredPane& stored : row.panes) {
    SidebarCellPane pane;
    pane.url = stored.url;
    pane.title = Utf8ToWide(stored.title);
    cell.panes.push_back(std::move(pane));
  }
  OpenSplitCell(cell);
}

// A tab bound under the plain guid is activated and sent to `url`. Without one, or when the
// snapshot fails, a new tab is opened and bound to the guid.
void IxoSidebarView::OpenUrlFromPreview(const std::string& guid, const std::string& url) {
  ixo_framework::IxoFramework* engine = params_.framework;
  if (!engine || guid.empty() || url.empty()) return;
  if (actions_) actions_->NoteItemOpened(guid);
  const int64_t window = host_.ActiveBrowserId();
  if (window <= 0) return;
  WindowSnapshot snapshot;
  if (host_.WindowSnapshot(window, &snapshot)) {
    if (const auto* tab = FindSnapshotTabByItem(snapshot, guid)) {
      engine->ActivateTab(window, tab->tab_id);
      engine->ApplyTabState(window, tab->tab_id, url.c_str(), false);
      return;
    }
  }
  TabId tab = 0;
  engine->OpenTab(&tab, window, url.c_str());
  if (tab > 0) engine->SetTabBinding(window, tab, guid.c_str());
}

// The full layout rectangle is inset and indented first and clipped to the visible part last, so a
// half-scrolled row keeps its proportions.
bool IxoSidebarView::FolderPreviewAnchor(bool spaceRoot, const std::string& folderGuid,
                                         RECT* out) const {
  RECT rect{};
  RECT clip{};
  int depth = 0;
  bool folder = false;
  if (spaceRoot) {
    if (!state_.spaceRootShown || state_.spaceRootExpanded) return false;
    rect = state_.spaceRootLayoutRect;
    clip = state_.spaceRootRect;
  } else {
    const auto row = std::find_if(
        state_.bookmarkRows.begin(), state_.bookmarkRows.end(),
        [&](const SidebarCellRecord& r) { return r.guid == folderGuid; });
    if (row == state_.bookmarkRows.end() || !row->folder || row->expanded) return false;
    rect = row->layoutRect;
    clip = row->visibleRect;
    depth = row->depth;
    folder = true;
  }
  rect.top += host_.Scale(2);
  rect.bottom -= host_.Scale(2);
  if (folder) {
    // One step per level, plus one when the root row is shown, at most eight: depth 1 under a
    // shown root gives 2 * Scale(10).
    const int indent =
        std::clamp(depth + (state_.spaceRootShown ? 1 : 0), 0, 8) * host_.Scale(10);
    // However deep the folder, the left edge stops Scale(16) + Scale(12) short of the right edge.
    rect.left = std::min<LONG>(rect.left + indent, rect.right - host_.Scale(16) - host_.Scale(12));
  }
  RECT anchor{};
  // A row scrolled wholly out of view has no intersection; the answer is false and `out` is left
  // untouched.
  if (!IntersectRect(&anchor, &rect, &clip)) return false;
  if (out) *out = anchor;
  return true;
}

// The pinned tile menu's reset to the saved address.
bool IxoSidebarView::ResetPaneToSavedUrl(const std::string& guid, int pane, bool flag) {
  ixo_framework::IxoFramework* engine = params_.framework;
  const int64_t window = host_.ActiveBrowserId();
  WindowSnapshot snapshot;
  if (!engine || guid.empty() || state_.locked || window <= 0 ||
      !host_.WindowSnapshot(window, &snapshot)) {
    return false;
  }
  const auto cell = std::find_if(state_.pinnedCells.begin(), state_.pinnedCells.end(),
                                 [&](const SidebarCellRecord& c) { return c.guid == guid; });
  if (cell == state_.pinnedCells.end()) return false;
  // Any pane number other than 1 means the first pane.
  const bool second = pane == 1;
  const auto* tab = FindSnapshotTabByItem(snapshot, SplitMemberIdAt(guid, second ? 1 : 0));
  if (!tab) return false;
  const std::string& saved = second ? cell->urlB : cell->url;
  // Addresses are compared by match key, so a pane whose address differs from the saved one only
  // in ways the key ignores is not reloaded.
  if (saved.empty() || tab->url.empty() || UrlMatchKey(saved) == UrlMatchKey(tab->url)) {
    return false;
  }
  return engine->ApplyTabState(window, tab->tab_id, saved.c_str(), flag);
}

std::string IxoSidebarView::CreateOrderedSplit(int64_t window, int first, int second,
                                               const std::string& layout, int anchor) {
  ixo_framework::IxoFramework* engine = params_.framework;
  if (first == second || first <= 0 || second <= 0 || !engine ||
      (anchor != first && anchor != second)) {
    return std::string();
  }
  // With first 7, second 9 and anchor 9, the split is made from 9 with 7 added; if 9 then comes
  // first, the swap below restores 7, 9.
  const int other = anchor == first ? second : first;
  const std::string split = Text(engine->CreateSplit(window, anchor, other, layout.c_str()));
  if (split.empty()) return split;
  // The engine picks the pane order; the first tab is put first whichever anchored it.
  WindowSnapshot snapshot;
  // If the snapshot fails, the order goes unchecked, but the split exists and its id is still
  // returned.
  if (host_.WindowSnapshot(window, &snapshot)) {
    const auto* made = FindSnapshotSplit(snapshot, split);
    if (made && SplitTabIds(*made).front() != first) engine->SwapSplit(window, split.c_str());
  }
  return split;
}

// Binding to the empty id clears the tab's item.
void IxoSidebarView::UnbindTab(int64_t window, int tab) {
  if (params_.framework && tab > 0) params_.framework->SetTabBinding(window, tab, "");
}

bool IxoSidebarView::PutTabBesideInSplit(int64_t window, int anchor, int added) {
  ixo_framework::IxoFramework* engine = params_.framework;
  if (added <= 0 || anchor <= 0 || anchor == added || !engine) return false;
  WindowSnapshot snapshot;
  if (host_.WindowSnapshot(window, &snapshot)) {
    for (const auto& split : snapshot.splits) {
      const std::vector<int> tabs = SplitTabIds(split);
      const auto at = std::find(tabs.begin(), tabs.end(), anchor);
      if (at == tabs.end()) continue;
      // Refuses a fourth-pane overflow or a tab already in this split before anything is unbound,
      // so a refusal changes nothing.
      if (tabs.size() > 3 || std::find(tabs.begin(), tabs.end(), added) != tabs.end()) {
        return false;
      }
      UnbindTab(window, added);
      // Right after the anchor: in {4, 7, 9} with anchor 7 at index 1, the position is 2, between
      // 7 and 9. The anchor keeps its binding here.
      const int position = static_cast<int>(at - tabs.begin()) + 1;
      return engine->AddTabToSplit(window, split.split_id.c_str(), added, position);
    }
  }
  // Reached when the anchor is in no split, or no snapshot could be had; here both tabs lose their
  // bindings.
  UnbindTab(window, anchor);
  UnbindTab(window, added);
  return !Text(engine->CreateSplit(window, anchor, added, "vertical")).empty();
}

// Waits for a shell window command that splits two given tabs: the menus,
// the drag and the split-with-new-tab command split through PutTabBesideInSplit.
bool IxoSidebarView::SplitTabs(int64_t window, int first, int second) {
  ixo_framework::IxoFramework* engine = params_.framework;
  if (first <= 0 || second <= 0 || first == second || !engine) return false;
  // The owner is looked up in the view's model, which tells whether `first` belongs to a pinned
  // item.
  const auto owner = state_.model.tabOwners.find(first);
  const SidebarModelRow* row =
      owner == state_.model.tabOwners.end() ? nullptr : state_.model.FindRowByGuid(owner->second.id);
  UnbindTab(window, first);
  UnbindTab(window, second);
  WindowSnapshot snapshot;
  // A pinned item's tab leaves the item for the ordinary tabs first.
  if (row && row->itemKind == kSidebarItemPinned && host_.WindowSnapshot(window, &snapshot)) {
    for (const auto& tab : snapshot.tabs) {
      // Takes the first tab in snapshot order that is neither of the two and has an empty tag as
      // the reference for the move. If there is none, `first` is not moved and the split is still
      // tried.
      if (tab.tab_id == first || tab.tab_id == second || !tab.tag.empty()) continue;
      engine->MoveTabIntoGroupAt(window, first, tab.tab_id, "");
      break;
    }
  }
  return !CreateOrderedSplit(window, first, second, "vertical", first).empty();
}

}  // namespace ixo_client
