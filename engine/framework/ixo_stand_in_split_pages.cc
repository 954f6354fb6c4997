// The pages of a split are shown side by side: the page window is cut into the
// split's panes, each pane shows its own tab's page at that pane's size, and
// the mouse reaches the pane under it (a press there selects that pane's tab,
// as the engine's own pane focus does). Without Chromium each pane shows the
// plain page of its tab.
#include <windows.h>

#include "ixo_stand_in_framework.h"

namespace ixo_engine {

std::vector<IxoStandInFramework::PaneArea> IxoStandInFramework::ShownPanes(WindowModel& w) {
  std::vector<PaneArea> panes;
  TabModel* active = ActiveTab(w);
  SplitModel* split = active ? SplitOfTab(w, active->id) : nullptr;
  if (!split || !w.page) return panes;
  for (TabId tab : split->panes) {
    int32_t l = 0, t = 0, r = 0, b = 0;
    if (!GetTabPaneRect(w.id, tab, &l, &t, &r, &b)) continue;
    RECT area{l, t, r, b};
    MapWindowPoints(nullptr, w.page, reinterpret_cast<POINT*>(&area), 2);
    panes.push_back({tab, area});
  }
  return panes;
}

bool IxoStandInFramework::TabShown(WindowModel& w, TabId tab) {
  TabModel* active = ActiveTab(w);
  if (active && active->id == tab) return true;
  for (const PaneArea& pane : ShownPanes(w))
    if (pane.tab == tab) return true;
  return false;
}

void IxoStandInFramework::FitPages(WindowModel& w) {
  if (!chromium_ || !w.page) return;
  RECT rc;
  GetClientRect(w.page, &rc);
  const std::vector<PaneArea> panes = ShownPanes(w);
  for (const TabModel& t : w.tabs) {
    RECT area = rc;
    for (const PaneArea& pane : panes)
      if (pane.tab == t.id) area = pane.rect;
    chromium_->Resize(t.id, area.right - area.left, area.bottom - area.top);
  }
}

bool IxoStandInFramework::PaintSplitPanes(WindowModel& w, HDC dc) {
  const std::vector<PaneArea> panes = ShownPanes(w);
  if (panes.empty()) return false;
  FitPages(w);
  RECT rc;
  GetClientRect(w.page, &rc);
  // The gaps between panes (rounding, a divider) are the window's.
  const int saved = SaveDC(dc);
  for (const PaneArea& pane : panes)
    ExcludeClipRect(dc, pane.rect.left, pane.rect.top, pane.rect.right, pane.rect.bottom);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  RestoreDC(dc, saved);
  for (const PaneArea& pane : panes) {
    const int before = SaveDC(dc);
    IntersectClipRect(dc, pane.rect.left, pane.rect.top, pane.rect.right, pane.rect.bottom);
    const TabModel* tab = FindTab(w, pane.tab);
    const bool framed = chromium_ && chromium_->HasPage(pane.tab) &&
                        chromium_->PaintFrame(pane.tab, dc, pane.rect);
    if (!framed && tab) {
      if (chromium_ && chromium_->alive() && chromium_->HasPage(pane.tab)) {
        // Its first frame at this size is on the way.
        FillRect(dc, &pane.rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      } else {
        PaintStandInPage(dc, pane.rect, tab->title, tab->url);
      }
    }
    RestoreDC(dc, before);
  }
  return true;
}

TabId IxoStandInFramework::PaneInput(WindowModel& w, UINT msg, TabId active, POINT* at) {
  const std::vector<PaneArea> panes = ShownPanes(w);
  if (panes.empty()) return active;
  const bool press = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
  TabId tab = 0;
  RECT area{};
  for (const PaneArea& pane : panes) {
    // A held button keeps talking to the pane it was pressed in.
    const bool held = mouse_buttons_ && !press && pane.tab == pressed_pane_;
    if (held || (!(mouse_buttons_ && !press) && PtInRect(&pane.rect, *at))) {
      tab = pane.tab;
      area = pane.rect;
      break;
    }
  }
  if (!tab) return 0;
  if (press) {
    pressed_pane_ = tab;
    if (tab != active) ActivateTab(w.id, tab);
  }
  at->x -= area.left;
  at->y -= area.top;
  return tab;
}

}  // namespace ixo_engine
