/*
 * Flattens the items on show into one ordered list of keys and moves the focus ring through it by
 * index. The list is rebuilt for each key press, so focusedKey is the only position kept, and an
 * item that has gone simply has index -1. Key handling changes just the focus fields of the view
 * state and leaves closing, activating and leaving to the caller's callbacks. Tab cycling builds a
 * separate list with one stop per tab, and the accessibility pass turns the same records into
 * named rectangles and marks the focused one.
 */
#include "ixo_sidebar_focus.h"

#include "ixo_i18n.h"
#include "ixo_sidebar_input.h"
#include "ixo_sidebar_paint.h"
#include "ixo_sidebar_snapshot_json.h"

#include <algorithm>

namespace ixo_client {
namespace {

constexpr int kRoleButton = 1;
constexpr int kRoleListItem = 3;
constexpr int kRoleTabItem = 4;
constexpr int kRoleGroup = 7;

// Tests the width alone: a layout rectangle without width marks an item that takes no part in the
// focus order.
bool Wide(const RECT& r) { return r.right > r.left; }

int IndexOf(const std::vector<SidebarItemKey>& order, const SidebarItemKey& key) {
  auto it = std::find(order.begin(), order.end(), key);
  return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

}  // namespace

// The overflow buttons have no record of their own, so they borrow the Space kind. Only the id
// tells them from the space root's key.
SidebarItemKey PinnedOverflowKey() { return SidebarItemKey::Space("@pinned-overflow"); }
SidebarItemKey StripOverflowKey() { return SidebarItemKey::Space("@strip-overflow"); }

// The order is pinned cells, their overflow button, the space root, bookmark rows, the tab tree
// and the strip's overflow button. Arrow keys, Home and End all follow it.
std::vector<SidebarItemKey> SidebarFocusOrder(const SidebarViewState& s,
                                              const std::string& spaceId) {
  std::vector<SidebarItemKey> order;
  for (const SidebarCellRecord& cell : s.pinnedCells) {
    // In the strip a pinned cell without a laid-out width is left out; otherwise each pinned cell
    // is kept, whatever its rectangle.
    if (!s.stripPresentation || Wide(cell.layoutRect)) order.push_back(cell.key);
  }
  if (Wide(s.pinnedOverflowRect)) order.push_back(PinnedOverflowKey());
  if (Wide(s.spaceRootLayoutRect)) order.push_back(SidebarItemKey::Space(spaceId));
  for (const SidebarCellRecord& row : s.bookmarkRows) {
    if (Wide(row.layoutRect)) order.push_back(row.key);
  }
  // The model's tree sets the order and the view's rows decide membership: an entry with no
  // matching group or tab row is not focusable.
  for (const SidebarTreeEntry& entry : s.model.treeEntries) {
    if (entry.entryKind == kTreeGroupHeader) {
      for (const SidebarGroupHeader& group : s.groupRows) {
        if (group.groupId == entry.groupId) {
          order.push_back(entry.key);
          break;
        }
      }
      continue;
    }
    // The header of a collapsed group stays in the order, but the ring must not move onto the tabs
    // folded away in it.
    if (entry.inCollapsedGroup) continue;
    for (const SidebarListRow& row : s.tabRows) {
      if (row.key == entry.key) {
        order.push_back(row.key);
        break;
      }
    }
  }
  if (Wide(s.stripOverflowRect)) order.push_back(StripOverflowKey());
  return order;
}

RECT SidebarFocusKeyRect(const SidebarViewState& s, const SidebarItemKey& key) {
  // The overflow keys are settled first because they are Space keys, just like the root's.
  if (key == StripOverflowKey()) return s.stripOverflowRect;
  if (key == PinnedOverflowKey()) return s.pinnedOverflowRect;
  return SidebarKeyRect(s, key);
}

// The flag and the reveal target are set even when the key is unchanged, so pressing Up on the
// first item asks for it to be shown again.
void SetSidebarFocus(SidebarViewState& s, const SidebarItemKey& key) {
  s.focusedKey = key;
  s.focusDirty = true;
  s.revealTarget = key;
}

bool EnterSidebarFocus(SidebarViewState& s, const std::string& spaceId, bool sidebarShown) {
  const std::vector<SidebarItemKey> order = SidebarFocusOrder(s, spaceId);
  // Nothing has been changed at this point, so a refusal leaves an existing ring and focus as they
  // were.
  if (!sidebarShown || order.empty()) return false;
  s.focusRingShown = true;
  // Focus starts on the active item if it is in the order. An active tab inside a collapsed group
  // is not, so the first item is taken instead.
  SetSidebarFocus(s, IndexOf(order, s.model.activeKey) >= 0 ? s.model.activeKey : order[0]);
  return true;
}

// True means the key was used up, even if it had no effect; false leaves it to the caller. Without
// a ring no key is taken.
bool SidebarKeyDown(SidebarViewState& s, const std::string& spaceId, UINT key,
                    const SidebarKeyEffects& effects) {
  if (!s.focusRingShown) return false;
  const std::vector<SidebarItemKey> order = SidebarFocusOrder(s, spaceId);
  // With nothing left to focus, the ring is switched off and the key passed on.
  if (order.empty()) {
    s.focusRingShown = false;
    return false;
  }
  const int i = IndexOf(order, s.focusedKey);
  const int last = static_cast<int>(order.size()) - 1;
  // The keys passed in belong to the local order, so they stay valid even if the moved callback
  // has the view rebuild its rows.
  auto focus = [&](const SidebarItemKey& key) {
    SetSidebarFocus(s, key);
    if (effects.moved) effects.moved();
  };
  switch (key) {
    case VK_RETURN:
    case VK_SPACE:
      // If the focused item has gone, the key is still used up but activates nothing.
      if (i >= 0 && effects.activate) effects.activate(order[i]);
      return true;
    case VK_ESCAPE:
      // The ring goes off before the callback, which therefore already sees the sidebar without
      // focus.
      s.focusRingShown = false;
      if (effects.leave) effects.leave();
      return true;
    case VK_END:
      focus(order[std::max(last, 0)]);
      return true;
    case VK_HOME:
      focus(order[0]);
      return true;
    case VK_LEFT:
    case VK_UP:
      // The ends do not wrap, and a lost focus (-1) restarts at the first item. Among five items,
      // Up at 0 stays at 0 and Down at 4 stays at 4.
      focus(order[i < 0 ? 0 : std::clamp(i - 1, 0, last)]);
      return true;
    case VK_RIGHT:
    case VK_DOWN:
      focus(order[std::clamp(i + 1, 0, last)]);
      return true;
    case VK_DELETE: {
      if (i < 0 || s.locked) return true;
      const SidebarItemKey target = order[i];
      // Delete closes only tabs and splits; on other kinds, as in a locked sidebar, the key is
      // swallowed.
      if (target.kind != SidebarItemKind::kTab && target.kind != SidebarItemKind::kSplit) {
        return true;
      }
      // The ring moves before the close is requested, because afterwards the closed key would no
      // longer be found in the order. It goes to the next item, or to the previous one at the end:
      // closing index 2 of three focuses index 1.
      if (i < last) {
        focus(order[i + 1]);
      } else if (i - 1 >= 0) {
        focus(order[i - 1]);
      }
      if (effects.apply) effects.apply({SidebarActionKind::kClose, target, -1});
      return true;
    }
    default:
      return false;
  }
}

// Lists each stop in sidebar order, finds the active tab in the list and steps one place from
// there. Pinned cells and bookmark rows are described by guid and URL, tab rows by key and pane.
SidebarCycleTarget SidebarCycleTab(const SidebarViewState& s, int direction) {
  std::vector<SidebarCycleTarget> list;
  for (const auto* cells : {&s.pinnedCells, &s.bookmarkRows}) {
    for (const SidebarCellRecord& cell : *cells) {
      if (cell.folder || cell.url.empty()) continue;
      std::vector<int> tabs;
      if (cell.open) {
        for (int tab : {cell.tabId, cell.tabIdB}) {
          if (tab > 0) tabs.push_back(tab);
        }
        for (const SidebarCellPane& pane : cell.panes) {
          if (pane.tabId > 0) tabs.push_back(pane.tabId);
        }
      }
      // A saved item without a live tab still gets one stop, with tab id 0; its guid and URL say
      // what to open.
      if (tabs.empty()) tabs.push_back(0);
      // A named key: GCC 12 takes a `{}` key here for one read uninitialized.
      for (int tab : tabs) list.push_back({true, SidebarItemKey(), 0, tab, cell.guid, cell.url});
    }
  }
  for (const SidebarListRow& row : s.tabRows) {
    list.push_back({true, row.key, 0, row.tabId, "", ""});
    if (!row.is_split()) continue;
    // Panes are numbered 0 and 1 for the row's two tabs and from 2 on for the extra ones, so
    // panes[0] becomes pane 2.
    list.push_back({true, row.key, 1, row.tabIdB, "", ""});
    for (size_t j = 0; j < row.panes.size(); ++j) {
      list.push_back({true, row.key, static_cast<int>(j) + 2, row.panes[j].tabId, "", ""});
    }
  }
  if (list.empty()) return {};
  const int n = static_cast<int>(list.size());
  for (int k = 0; k < n; ++k) {
    // Stops with id 0 have no tab and must not match an activeTabId of 0.
    if (list[k].tabId > 0 && list[k].tabId == s.activeTabId) {
      const int step = direction < 0 ? -1 : 1;
      // The remainder of a negative number is negative in C++, hence the added n: with three
      // stops, stepping back from 0 gives -1, then 2.
      return list[(n + (k + step) % n) % n];
    }
  }
  // The active tab is not among the stops, so cycling begins at the first one in either direction.
  return list[0];
}

SidebarAccessibility BuildSidebarAccessibility(const SidebarViewState& s,
                                               const std::string& spaceId, int dpi,
                                               const RECT& clearTabs) {
  SidebarAccessibility out;
  auto add = [&](const RECT& r, int id, std::wstring label, int role, bool state,
                 const SidebarItemKey* key) {
    // Boxes that are empty or have no name are dropped here, so the callers below can add them
    // without checking. Positions in rects therefore differ from row indexes; the id carries the
    // row index.
    if (r.right <= r.left || r.bottom <= r.top || label.empty()) return;
    if (key && s.focusRingShown && *key == s.focusedKey) {
      // Taken before the push, so the current size is the index this entry is about to get.
      // Entries added with a null key can never be the focused one.
      out.focusIndex = static_cast<int>(out.rects.size());
    }
    HitRect hit;
    hit.bounds = r;
    hit.id = id;
    hit.name = std::move(label);
    hit.role = role;
    hit.selected = state;
    out.rects.push_back(std::move(hit));
  };
  for (size_t i = 0; i < s.pinnedCells.size(); ++i) {
    const SidebarCellRecord& cell = s.pinnedCells[i];
    // Each kind has its own id base with the row index added: 0x2003 is the fourth bookmark row
    // and 0x2803 its close button. A new kind needs a base outside the ranges in use.
    add(cell.visibleRect, 0x1000 + static_cast<int>(i), cell.title, kRoleListItem, cell.active,
        &cell.key);
  }
  const SidebarItemKey pinnedOverflow = PinnedOverflowKey();
  add(s.pinnedOverflowRect, 0x0FFF, I18nString("tabs.strip.morePinnedTabs"), kRoleButton, false,
      &pinnedOverflow);
  if (s.spaceRootShown) {
    const SidebarItemKey root = SidebarItemKey::Space(spaceId);
    add(s.spaceRootRect, 0x1FFF, s.spaceName, kRoleGroup, s.spaceRootExpanded, &root);
    add(s.spaceRootMoreRect, 0x1FFE, I18nString("sidebar.spaceRoot.moreButton"), kRoleButton,
        false, nullptr);
  }
  for (size_t i = 0; i < s.bookmarkRows.size(); ++i) {
    const SidebarCellRecord& row = s.bookmarkRows[i];
    // For folders, groups and the space root the selected flag carries the expanded state; for
    // cells and tabs it means active.
    add(row.visibleRect, 0x2000 + static_cast<int>(i), row.title,
        row.folder ? kRoleGroup : kRoleListItem, row.folder ? row.expanded : row.active, &row.key);
    add(row.hoverButtonBox, 0x2800 + static_cast<int>(i), I18nString("app.closeTab"), kRoleButton,
        false, nullptr);
  }
  for (size_t i = 0; i < s.groupRows.size(); ++i) {
    const SidebarGroupHeader& group = s.groupRows[i];
    const SidebarItemKey key = SidebarItemKey::Group(group.groupId);
    add(group.headerRect, 0x3000 + static_cast<int>(i), group.label, kRoleGroup, !group.collapsed,
        &key);
    if (group.chip) {
      // The label names what a press would do, so a collapsed group offers to expand.
      add(group.collapseBox, 0x3800 + static_cast<int>(i),
          I18nString(group.collapsed ? "sidebar.tabGroupContextMenu.expandAction"
                                     : "sidebar.tabGroupContextMenu.collapseAction"),
          kRoleButton, false, nullptr);
    }
  }
  for (size_t i = 0; i < s.tabRows.size(); ++i) {
    const SidebarListRow& row = s.tabRows[i];
    const int index = static_cast<int>(i);
    add(row.rowRect, 0x4000 + index, row.title, kRoleTabItem, row.active, &row.key);
    // A row offers either its remove-pane buttons or a single close button, not both.
    if (ShowsRemovePaneButtons(s, index)) {
      const std::vector<RECT> boxes = SidebarLiftBoxes(s, i, dpi);
      for (size_t n = 0; n < boxes.size(); ++n) {
        add(boxes[n], 0x4900 + index + static_cast<int>(n),
            I18nString("sidebar.splitTab.removePaneButtonAccessibilityLabel"), kRoleButton, false,
            nullptr);
      }
    } else {
      add(row.closeBox, 0x4800 + index, I18nString("app.closeTab"), kRoleButton, false, nullptr);
    }
  }
  add(s.newTabRect, 0x3FFF, I18nString("app.newTab"), kRoleButton, false, nullptr);
  // The arrow's rectangle counts only while an edge is set; 0 means there is no arrow to report.
  if (s.activeArrowEdge != 0) {
    add(s.activeArrowRect, 0x3FFC, I18nString("sidebar.tabList.showActiveTabButton"), kRoleButton,
        false, nullptr);
  }
  add(clearTabs, 0x3FFD, I18nString("sidebar.separator.clearTabsTooltip"), kRoleButton, false,
      nullptr);
  const SidebarItemKey stripOverflow = StripOverflowKey();
  add(s.stripOverflowRect, 0x3FFE, I18nString("tabs.strip.overflowButton"), kRoleButton, false,
      &stripOverflow);
  return out;
}

}  // namespace ixo_client
