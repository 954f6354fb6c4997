// The shell window as its split chip and pane grip see it: panes and rows
// from the engine window cache (or the sidebar view when the window has one),
// pane rectangles from the engine, commands to the engine and the sidebar.
// Owned by the shell window, which owns the chip and the grip through it.
// UI thread only.
#pragma once

#include "ixo_pane_grip.h"
#include "ixo_split_chip.h"
#include "ixo_split_pane.h"

namespace ixo_client {

class EngineWindowCache;
class IxoShellWindow;
class IxoSidebarViewAccess;

// The split-pane menu, right-aligned at a screen point; the chosen id or "".
// `palette` must outlive the menu.
std::string RunSplitPaneMenu(HWND owner, const std::vector<SplitMenuItem>& items, POINT screen,
                             const IxoPalette* palette);

class IxoShellSplitHost final : public IxoSplitHost {
 public:
  IxoShellSplitHost(IxoShellWindow& shell, EngineWindowCache* cache);
  IxoShellSplitHost(const IxoShellSplitHost&) = delete;
  IxoShellSplitHost& operator=(const IxoShellSplitHost&) = delete;

  IxoSplitChip& chip() { return chip_; }
  IxoPaneGrip& grip() { return grip_; }

  HWND SplitShellWindow() const override;
  int SplitDpi() const override;
  IxoPalette SplitPalette() const override;
  ixo_framework::WindowId SplitWindowId() const override;
  bool HasWindowCache() const override { return cache_ != nullptr; }
  int SidebarActiveTab() const override;
  std::vector<SplitPane> SplitPanes() const override;
  std::vector<SplitRow> SidebarRows() const override;
  bool SplitOfTab(int tab, bool* stacked) const override;
  bool TabBound(int tab, bool* known) const override;
  bool SurfaceKinds(std::map<int, int>* kinds) const override;
  bool FloatingSidebarRevealed() const override;
  bool IsAgentDriven() const override;
  bool NotchCovers(const RECT& paneClient) const override;
  bool ShellViewCovers(POINT screen) const override;
  IxoShellLayout SplitLayout() const override;
  bool SidebarHidden() const override;
  bool HasFramework() const override;
  void ActivateTab(ixo_framework::WindowId window, int tab) override;
  void CloseTab(ixo_framework::WindowId window, int tab) override;
  void ReleaseSplitBindings(ixo_framework::WindowId window, int tab) override;
  bool ApplySidebarMove(const SidebarMove& move) override;
  std::string ShowSplitMenu(const std::vector<SplitMenuItem>& items, POINT screen,
                            const IxoPalette& palette) override;
  POINT ScreenPointForMenu(POINT client) const override;
  bool SidebarDragExists() const override;
  bool SidebarDragActive() const override;
  void BeginSidebarTabDrag(const SidebarItemKey& key, POINT pressClient) override;
  void SidebarDragTo(POINT client) override;

 private:
  IxoSidebarViewAccess* View() const;
  // Without a sidebar view the move goes straight to the engine's split.
  bool ApplyMoveToEngine(const SidebarMove& move);

  IxoShellWindow& shell_;     // Owns this.
  EngineWindowCache* cache_;  // Not owned; may be null.
  IxoPalette menuPalette_;    // alive while the split-pane menu runs
  IxoSplitChip chip_{*this};
  IxoPaneGrip grip_{*this};
};

}  // namespace ixo_client
