// The split chip: a small floating window ("IxoSplitChip") over the top-right
// corner of a non-active split pane under the pointer, showing that pane's
// favicon and host name and a "more" button that opens the six-item
// split-pane menu. Owned by its shell window and reached through
// IxoSplitHost; UI thread. Missing pieces leave the chip hidden.
#pragma once

#include "ixo_split_pane.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ixo_client {

class IxoPaneGrip;

inline constexpr wchar_t kSplitChipClass[] = L"IxoSplitChip";
inline constexpr UINT_PTR kTimerSplitHover = 1318;
inline constexpr UINT kSplitHoverMs = 60;
inline constexpr uint64_t kSplitChipLeaveMs = 600;

// The host name of a page address ("www." dropped); the whole text when
// there is no host.
std::wstring SplitChipHostLabel(const std::wstring& address);

struct SplitMenuInput {
  int paneCount = 1;
  int activeIndex = -1;
  bool stacked = false;
  bool bound = false;  // a pane is bound to a pinned or bookmark row
};

std::vector<SplitMenuItem> BuildSplitPaneMenu(const SplitMenuInput& in);
// The sidebar move of a structural menu command; none for close and unknown ids.
std::optional<SidebarMove> SplitMenuMove(const std::string& id, const SidebarItemKey& key,
                                         const SplitMenuInput& in);
// Chip size at `dpi` for a label width in pixels (capped at 220 scaled).
SIZE SplitChipSize(int labelWidth, int dpi);

class IxoSplitChip {
 public:
  explicit IxoSplitChip(IxoSplitHost& host) : host_(host) {}
  ~IxoSplitChip();
  IxoSplitChip(const IxoSplitChip&) = delete;
  IxoSplitChip& operator=(const IxoSplitChip&) = delete;

  void set_grip(IxoPaneGrip* grip) { grip_ = grip; }

  // The hover pass, run on the split-hover timer.
  void UpdateHover(POINT cursorScreen, uint64_t nowMs);
  void Show(int tab, const RECT& paneClient);
  void Hide();
  void Paint(HDC dc);
  // x in chip client coordinates: activates the pane or runs the menu.
  void OnClick(int x);
  // The menu's inputs for a row (shared with the commands).
  SplitMenuInput MenuInputFor(const SplitRow& row) const;

  int tab() const { return tab_; }
  HWND window() const { return window_; }
  uint64_t leave_tick() const { return leaveTick_; }
  bool menu_running() const { return menuRunning_; }
  void set_destroying() { destroying_ = true; }
  bool destroying() const { return destroying_; }

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;
  bool RowOf(int tab, SplitRow* row, int* pane) const;
  void RunMenu(const SplitRow& row);

  IxoSplitHost& host_;          // Not owned; the shell window, outlives this.
  IxoPaneGrip* grip_ = nullptr;  // Not owned; the shell window's grip.
  HWND window_ = nullptr;
  int tab_ = 0;
  uint64_t leaveTick_ = 0;
  bool menuRunning_ = false;
  bool destroying_ = false;
};

}  // namespace ixo_client
