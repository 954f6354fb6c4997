// The horizontal tab strip: group chips and tabs side by side after the
// pinned cells, tab widths shared out of the band, paging with an overflow
// button, and the new-tab button at the end.
#include "ixo_sidebar_geometry.h"
#include "ixo_sidebar_layout_internal.h"
#include "ixo_sidebar_snapshot_tabs.h"

#include <algorithm>

namespace ixo_client {
namespace {

// One piece of the strip, a group chip or an entry's tabs, before it has a position. entry points
// into the model's treeEntries, so that vector must not change while slots are in use.
struct StripSlot {
  const SidebarTreeEntry* entry = nullptr;
  bool chip = false;
  StripItem item;
};

// The values fill GroupChipMetrics by position, so their order must match its fields. Each is
// scaled and rounded on its own.
GroupChipMetrics ChipMetrics(const SidebarPass& pass) {
  const int dips[] = {6, 16, 6, 4, 6, 6, 6, 1, 28, 4, 16, 180};
  int v[12];
  for (int i = 0; i < 12; ++i) v[i] = pass.Scale(dips[i]);
  return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]};
}

int Measure(const SidebarPass& pass, bool bold, const std::wstring& text) {
  return pass.input.measureText ? pass.input.measureText(bold, text) : 0;
}

bool IsInternal(const std::string& url) {
  return url.size() >= 9 && url.rfind("chrome://", 0) == 0;
}

}  // namespace

// Works in stages: collect the chips, share the remaining width among the tabs, list all slots in
// tree order, choose the page that fits, then place that page from left to right with x as the
// running edge.
int LayoutTabStrip(SidebarPass& pass) {
  SidebarViewState& s = pass.state;
  const SidebarLayoutRects& r = pass.input.rects;
  StartTabBand(pass);
  const GroupChipMetrics metrics = ChipMetrics(pass);
  const int startX = s.pinnedCells.empty() ? r.tabAreaLeft : s.stripStartX + pass.Scale(6);

  SidebarGroupTable chips;
  std::map<std::string, int> members;
  for (const SidebarTreeEntry& entry : s.model.treeEntries) {
    if (entry.entryKind == kTreeGroupHeader || entry.groupId.empty()) continue;
    auto group = pass.groups.find(entry.groupId);
    // emplace keeps an existing chip, so the favicons gathered from earlier entries of the group
    // survive.
    if (group != pass.groups.end()) chips.emplace(entry.groupId, group->second);
    for (int tab : entry.TabIds()) {
      ++members[entry.groupId];
      auto chip = chips.find(entry.groupId);
      // Members are counted before this test, so the count covers the whole group while the chip
      // keeps four favicons at most. Entries of collapsed groups are included here.
      if (chip == chips.end() || chip->second.favicons.size() >= 4) continue;
      SidebarGroupFavicon favicon;
      const auto* snap = FindSnapshotTab(pass.snapshot, tab);
      favicon.internalPage = snap && IsInternal(snap->url);
      if (snap) favicon.favicon = pass.TabFavicon(tab);
      chip->second.favicons.push_back(std::move(favicon));
    }
  }
  std::map<std::string, int> chipWidths;
  std::map<std::string, int> countWidths;
  int chipsTotal = 0;
  for (auto& [id, chip] : chips) {
    chip.chip = true;
    chip.memberCount = members[id];
    chip.hasTitle = !chip.title.empty();
    if (!chip.hasTitle) chip.label = GroupSummaryLabel(pass, id, chip.memberCount);
    countWidths[id] = Measure(pass, /*bold=*/true, std::to_wstring(chip.memberCount));
    const int width = GroupChipWidth(Measure(pass, /*bold=*/false, chip.label), countWidths[id],
                                     chip.collapsed, chip.hasTitle, metrics);
    chipWidths[id] = width;
    // The gaps of 2 before and 4 after match the chip's slot below: at 96 dpi, chips of 120 and 80
    // take 126 + 86 = 212.
    chipsTotal += width + pass.Scale(2) + pass.Scale(4);
  }

  int n = 0;
  bool hasActive = false;
  for (const SidebarTreeEntry& entry : s.model.treeEntries) {
    if (entry.entryKind == kTreeGroupHeader || entry.inCollapsedGroup) continue;
    // Counts panes, not entries: a split adds 2. The active entry gives one back because its first
    // pane gets the wider share, so a plain tab, a split and an active plain tab make n = 1 + 2 +
    // 0 = 3.
    n += 1 + (entry.entryKind == kTreeSplit && !entry.moreTabs.empty() ? 1 : 0);
    if (entry.containsActive) {
      --n;
      hasActive = true;
    }
  }
  // The section helper is used sideways: sectionHeight is the width of an ordinary pane and
  // extraHeight that of the active one, shared out of what the chips leave.
  const SectionHeights widths =
      SplitSectionHeights(n, hasActive, r.tabAreaEnd - chipsTotal - startX, pass.Scale(200),
                          pass.Scale(240), pass.Scale(100), pass.Scale(56));

  std::vector<StripSlot> slots;
  int activeSlot = -1;
  for (const SidebarTreeEntry& entry : s.model.treeEntries) {
    if (entry.entryKind == kTreeGroupHeader) {
      if (chips.count(entry.groupId)) {
        slots.push_back({&entry, true, {pass.Scale(2), chipWidths[entry.groupId], pass.Scale(4)}});
      }
      continue;
    }
    if (entry.inCollapsedGroup || entry.tabA <= 0 || !FindSnapshotTab(pass.snapshot, entry.tabA)) {
      continue;
    }
    int width = entry.containsActive ? widths.extraHeight : widths.sectionHeight;
    if (entry.entryKind == kTreeSplit && !entry.moreTabs.empty()) width += widths.sectionHeight;
    if (entry.containsActive) activeSlot = static_cast<int>(slots.size());
    slots.push_back({&entry, false, {0, width, 0}});
  }

  int keep = -1;
  auto slotOf = [&](const SidebarItemKey& key) {
    for (size_t i = 0; i < slots.size(); ++i) {
      if (slots[i].entry->key == key) return static_cast<int>(i);
    }
    return -1;
  };
  // A dropped item goes first, then a reveal request; if the chosen key has no slot, keep stays -1
  // and the active tab is not tried instead. Without a request, the active slot is kept in view
  // just when the active tab, the band's end or the slot count changed, so paging away from it
  // lasts across refreshes.
  if (!s.armedLandingKey.is_none()) {
    keep = slotOf(s.armedLandingKey);
  } else if (!s.revealTarget.is_none()) {
    keep = slotOf(s.revealTarget);
  } else if (s.activeTabId != s.lastListActive || r.tabAreaEnd != s.lastListBandEnd ||
             static_cast<int>(slots.size()) != s.lastListCount) {
    keep = activeSlot;
  }
  // Stored even when a request chose the slot; otherwise the next pass would see a change and page
  // back to the active tab.
  s.lastListActive = s.activeTabId;
  s.lastListBandEnd = r.tabAreaEnd;
  s.lastListCount = static_cast<int>(slots.size());

  std::vector<StripItem> items;
  for (const StripSlot& slot : slots) items.push_back(slot.item);
  const StripRange range = StripPageRange(items, startX, r.tabAreaEnd,
                                          pass.Scale(32) + pass.Scale(4), s.stripFirst, keep);
  s.stripFirst = range.first;
  s.stripPageMax = range.lastFirst;
  s.stripStartX = startX;
  s.stripUsableEnd = range.limitUsed;

  const int y = r.tabAreaTop;
  const int band = pass.Scale(34);
  int x = startX;
  for (size_t i = 0; i < slots.size(); ++i) {
    const StripSlot& slot = slots[i];
    // Slots off the page still produce records, with their rectangles left unset, so the lists
    // cover more than what is drawn.
    const bool inside = static_cast<int>(i) >= range.first && static_cast<int>(i) < range.end;
    if (slot.chip) {
      // at() finds the chip because a chip slot is added only for groups present in chips. The
      // copy leaves the table intact.
      SidebarGroupHeader chip = chips.at(slot.entry->groupId);
      if (inside) {
        x += slot.item.lead;
        const int top = y + (band - pass.Scale(32)) / 2;
        chip.headerRect = RECT{x, top, x + slot.item.width, top + pass.Scale(32)};
        const GroupChipPartRects parts =
            GroupChipParts(chip.headerRect, countWidths[chip.groupId], pass.Scale(10),
                           chip.collapsed, chip.hasTitle, metrics);
        chip.iconBox = parts.icon;
        chip.textRect = parts.title;
        chip.countBox = parts.countPill;
        chip.mosaic = parts.button;
        chip.collapseBox = parts.trailing;
        chip.run = RECT{chip.headerRect.left, y, chip.headerRect.right, y + band};
        x = chip.headerRect.right + slot.item.trail;
      }
      s.groupRows.push_back(std::move(chip));
      continue;
    }
    SidebarListRow row = BuildListRow(pass, *slot.entry);
    if (row.tabId == 0) continue;
    if (inside) {
      row.rowRect = RECT{x, y, x + slot.item.width, y + band};
      LayoutListRowParts(pass, row);
      x += slot.item.width + slot.item.trail;
      if (!s.groupRows.empty() && s.groupRows.back().chip &&
          s.groupRows.back().groupId == row.groupId) {
        SidebarGroupHeader& chip = s.groupRows.back();
        // The chip itself is on an earlier page, so the run starts at the group's first tab on
        // this page.
        if (chip.run.right <= chip.run.left) {
          chip.run = RECT{row.rowRect.left, y, row.rowRect.left, y + band};
        }
        // The run grows with each member: a chip at 100 to 180 followed by tabs ending at 384 and
        // 584 gets a run from 100 to 584. This needs the members to follow their chip before
        // another chip is added.
        chip.run.right = row.rowRect.right;
        if (row.active) chip.containsActive = true;
      }
    }
    s.tabRows.push_back(std::move(row));
  }

  const int cy = (r.topBarRect.bottom + r.tabAreaTop) / 2;
  const int button = pass.Scale(32);
  if (range.overflow) {
    const int left = x + pass.Scale(4);
    if (left + button <= r.tabAreaEnd) {
      s.stripOverflowRect = RECT{left, cy - button / 2, left + button, cy + button / 2};
    }
  }
  // Starts after the overflow button if that was placed, else after the last slot. At 96 dpi with
  // x = 600, the overflow button takes 604 to 636 and the new-tab button 640 to 672, provided
  // stripLimitRect starts at 676 or later.
  int left = (s.stripOverflowRect.right > s.stripOverflowRect.left ? s.stripOverflowRect.right : x) +
             pass.Scale(4);
  s.stripNewTabRect = RECT{};
  if (left + button + pass.Scale(4) <= r.stripLimitRect.left) {
    s.stripNewTabRect = RECT{left, cy - button / 2, left + button, cy + button / 2};
  }
  return 0;
}

}  // namespace ixo_client
