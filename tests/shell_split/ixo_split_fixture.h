// A fake shell window for the split chip and pane grip: a real top-level
// window at a known place and a host that answers from plain fields and
// records what it is asked to do.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ixo_split_pane.h"

namespace ixo_client {

class FakeSplitHost : public IxoSplitHost {
 public:
  FakeSplitHost() {
    static const ATOM atom = [] {
      WNDCLASSEXW wc{sizeof(wc)};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"IxoSplitTestShell";
      return RegisterClassExW(&wc);
    }();
    (void)atom;
    shell = CreateWindowExW(0, L"IxoSplitTestShell", L"shell", WS_POPUP, 100, 100, 900, 600,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(shell, SW_SHOWNOACTIVATE);
    MakePalette(&palette, FindTheme("pure"), 1, 10);
    layout.mode = kIxoShellLayoutBalanced;
    layout.content = RECT{240, 44, 900, 600};
  }
  ~FakeSplitHost() { DestroyWindow(shell); }

  // Two to four panes side by side (or stacked) over the content area.
  void SetSplit(int count, int activeIndex, bool isStacked = false) {
    panes.clear();
    SplitRow row;
    row.key = {SidebarItemKind::kSplit, "split-1"};
    row.split = true;
    const RECT& c = layout.content;
    for (int i = 0; i < count; ++i) {
      SplitPane pane;
      pane.tab = 11 + i;
      if (isStacked) {
        const int h = (c.bottom - c.top) / count;
        pane.rect = RECT{c.left, c.top + i * h, c.right, c.top + (i + 1) * h};
      } else {
        const int w = (c.right - c.left) / count;
        pane.rect = RECT{c.left + i * w, c.top, c.left + (i + 1) * w, c.bottom};
      }
      panes.push_back(pane);
      row.panes.push_back({pane.tab, L"https://www.site" + std::to_wstring(i) + L".example/a",
                           L"Site " + std::to_wstring(i), {}, 0, 0});
    }
    rows = {row};
    activeTab = panes[activeIndex].tab;
    stacked = isStacked;
  }
  POINT Screen(int x, int y) const {
    POINT p{x, y};
    ClientToScreen(shell, &p);
    return p;
  }

  HWND SplitShellWindow() const override { return shell; }
  int SplitDpi() const override { return 96; }
  IxoPalette SplitPalette() const override { return palette; }
  ixo_framework::WindowId SplitWindowId() const override { return windowId; }
  bool HasWindowCache() const override { return true; }
  bool ShellViewCovers(POINT) const override { return false; }
  int SidebarActiveTab() const override { return activeTab; }
  std::vector<SplitPane> SplitPanes() const override { return panes; }
  std::vector<SplitRow> SidebarRows() const override { return rows; }
  bool SplitOfTab(int tab, bool* isStacked) const override {
    for (const SplitPane& p : panes) {
      if (p.tab == tab) {
        *isStacked = stacked;
        return true;
      }
    }
    return false;
  }
  bool TabBound(int tab, bool* known) const override {
    *known = true;
    return bound.count(tab) > 0;
  }
  bool SurfaceKinds(std::map<int, int>* kinds) const override {
    *kinds = surfaces;
    return true;
  }
  bool FloatingSidebarRevealed() const override { return false; }
  bool IsAgentDriven() const override { return agentDriven; }
  IxoShellLayout SplitLayout() const override { return layout; }
  bool SidebarHidden() const override { return false; }
  bool HasFramework() const override { return true; }
  void ActivateTab(ixo_framework::WindowId w, int tab) override { activated.push_back({w, tab}); }
  void CloseTab(ixo_framework::WindowId, int tab) override { closed.push_back(tab); }
  void ReleaseSplitBindings(ixo_framework::WindowId, int tab) override { released.push_back(tab); }
  bool ApplySidebarMove(const SidebarMove& move) override {
    moves.push_back(move);
    return true;
  }
  std::string ShowSplitMenu(const std::vector<SplitMenuItem>& items, POINT,
                            const IxoPalette&) override {
    menus.push_back(items);
    return menuChoice;
  }
  POINT ScreenPointForMenu(POINT client) const override { return Screen(client.x, client.y); }
  bool SidebarDragExists() const override { return dragExists; }
  bool SidebarDragActive() const override { return false; }
  // A begun session exists and stays inactive until moved past its threshold.
  void BeginSidebarTabDrag(const SidebarItemKey& key, POINT press) override {
    dragKeys.push_back(key);
    dragPresses.push_back(press);
    dragExists = true;
  }
  void SidebarDragTo(POINT client) override { dragMoves.push_back(client); }

  HWND shell = nullptr;
  IxoPalette palette;
  IxoShellLayout layout;
  ixo_framework::WindowId windowId = 7;
  int activeTab = 0;
  bool stacked = false;
  bool agentDriven = false;
  std::vector<SplitPane> panes;
  std::vector<SplitRow> rows;
  std::set<int> bound;
  std::map<int, int> surfaces;
  std::string menuChoice;
  std::vector<std::pair<ixo_framework::WindowId, int>> activated;
  std::vector<int> closed;
  std::vector<int> released;
  std::vector<SidebarMove> moves;
  std::vector<std::vector<SplitMenuItem>> menus;
  bool dragExists = false;
  std::vector<SidebarItemKey> dragKeys;
  std::vector<POINT> dragPresses;
  std::vector<POINT> dragMoves;
};

}  // namespace ixo_client
