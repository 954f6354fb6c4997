// The pane grip and pane drags: a white pill on a layered popup
// ("IxoPaneGrip") centred on the top edge of the split pane under the
// pointer; pressing it drags the pane, with a label that follows the pointer
// and a translucent drop indicator ("IxoPaneDragAux"). Releasing reorders
// (two panes swap), pulling off the split axis tears the pane out, and
// dragging over the docked sidebar hands it to the sidebar's tab drag.
// Owned by its shell window, reached through IxoSplitHost; UI thread.
#pragma once

#include "ixo_split_pane.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ixo_client {

class IxoSplitChip;

inline constexpr wchar_t kPaneGripClass[] = L"IxoPaneGrip";
inline constexpr wchar_t kPaneDragAuxClass[] = L"IxoPaneDragAux";
inline constexpr UINT_PTR kTimerSidebarHandoff = 1447;
inline constexpr uint64_t kSidebarHandoffMs = 1500;

// The grip's premultiplied BGRA pixels (width x height, top row first).
std::vector<uint32_t> PaneGripPixels(int width, int height, int dpi);

struct PaneDragState {
  int tab = 0;
  int fromIndex = 0;
  POINT pressPoint{};
  RECT paneRect{};  // screen
  bool stacked = false;
  bool started = false;
  int targetIndex = 0;
  bool tearOut = false;
  bool active = false;
  bool releasingCapture = false;
};

// One step of a started-or-not drag: threshold, tear-out and target slot
// from the panes' screen rectangles; the threshold, slack and cap are
// lengths at `dpi`. False while below the 4 px threshold.
bool PaneDragTrack(PaneDragState* state, POINT point, const std::vector<RECT>& panesScreen,
                   int dpi);

// The move a committed drag asks the sidebar for; none when nothing moves
// (tear-out is handled by the detach rule instead).
std::optional<SidebarMove> PaneDragMove(const PaneDragState& state, const SplitRow& row);

class IxoPaneGrip {
 public:
  explicit IxoPaneGrip(IxoSplitHost& host) : host_(host) {}
  ~IxoPaneGrip();
  IxoPaneGrip(const IxoPaneGrip&) = delete;
  IxoPaneGrip& operator=(const IxoPaneGrip&) = delete;

  void set_chip(IxoSplitChip* chip) { chip_ = chip; }

  bool CanDragPanes(const std::vector<SplitPane>& panes) const;
  // The hover pass's grip step.
  void Update(const std::vector<SplitPane>& panes, POINT cursorScreen);
  void Show(int tab, const RECT& paneClient);
  void Hide();
  // Left button pressed on the grip at `cursorScreen`.
  void Begin(POINT cursorScreen);
  void Move(POINT cursorScreen, bool escapeHeld);
  void End(bool commit);
  void HandToSidebar(int tab, uint64_t nowMs);
  void Detach(int tab);
  // Timer 1447: true while the hand-off still waits.
  bool HandoffTick(uint64_t nowMs, bool leftDown, POINT cursorClient);
  // Stops a hand-off still waiting for its sidebar row.
  void EndHandoff();

  bool dragging() const { return drag_.active; }
  const PaneDragState& drag() const { return drag_; }
  int tab() const { return tab_; }
  HWND window() const { return grip_; }
  HWND indicator() const { return indicator_; }
  HWND label() const { return label_; }
  int handoff_tab() const { return handoffTab_; }
  void set_destroying() { destroying_ = true; }
  bool destroying() const { return destroying_; }

 private:
  static LRESULT CALLBACK GripProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;
  static LRESULT CALLBACK AuxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;
  void PaintAux(HWND window, HDC dc);
  void PaintOpaqueGrip(HDC dc);
  void ReleaseDrag();
  HWND MakeAux(BYTE alpha, bool round, bool layered);
  void PlaceIndicator(const RECT& screen, const RECT& client);
  void DropIndicatorPicture();

  IxoSplitHost& host_;           // Not owned; the shell window, outlives this.
  IxoSplitChip* chip_ = nullptr;  // Not owned.
  HWND grip_ = nullptr;
  HWND label_ = nullptr;
  HWND indicator_ = nullptr;
  // Where no compositor blends it, the indicator shows this tinted picture of
  // the pane it covers (shell client rectangle `pictureArea_`).
  HBITMAP indicatorPicture_ = nullptr;
  RECT pictureArea_{};
  SIZE gripSize_{};
  int tab_ = 0;
  PaneDragState drag_;
  int handoffTab_ = 0;
  uint64_t handoffDeadline_ = 0;
  bool destroying_ = false;
};

}  // namespace ixo_client
