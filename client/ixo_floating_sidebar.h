// The floating sidebar: while the docked sidebar is hidden, a no-activate
// popup owned by the shell window lies parked left of its client area and
// slides in over the page when the pointer rests at the window's left edge,
// and out again once the pointer has left it for a while. Its image and its
// input belong to the shell window, reached through Host. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>

namespace ixo_client {

inline constexpr wchar_t kFloatingSidebarClass[] = L"IxoFloatingSidebar";
inline constexpr UINT_PTR kTimerFloatingHover = 1314;
inline constexpr UINT_PTR kTimerFloatingSlide = 1321;

// The reveal and leave rules of the hover tick, on the caller's clock (ms).
class FloatingRevealRules {
 public:
  static constexpr uint64_t kRevealRestMs = 150;
  static constexpr uint64_t kLeaveMs = 150;
  static constexpr uint64_t kMinimumShownMs = 500;

  enum class Action { kNone, kReveal, kHide };

  struct Sample {
    bool revealed = false;
    bool inZone = false;     // the strip at the left edge, or the revealed panel
    bool inPanel = false;    // inside the panel's visible part
    bool inGrace = false;    // outside the shell window but within its grace margin
    bool held = false;       // a drag, a modal loop, an owned popup or a preview card
  };

  Action Tick(uint64_t now, const Sample& sample);
  // Called when the panel reveals (by the rules or otherwise).
  void NoteRevealed(uint64_t now);
  void NoteHidden();

  bool entered() const { return entered_; }

 private:
  uint64_t hoverStart_ = 0;
  uint64_t leaveStart_ = 0;
  uint64_t revealTick_ = 0;
  bool entered_ = false;
};

class IxoFloatingSidebar {
 public:
  class Host {
   public:
    virtual HWND ShellWindow() = 0;
    virtual int Dpi() = 0;
    virtual int SidebarWidthDip() = 0;
    // The inset of the panel below the client top (0 in page fullscreen).
    virtual int TopInset() = 0;
    virtual void PaintImage(HDC dc, const RECT& client) = 0;
    // A drag, a modal loop or an open site-preview card keeps it revealed.
    virtual bool HoldsRevealed() = 0;
    virtual void CloseSidebarPopups() = 0;
    // Escape or a press in the shell sent the revealed panel away.
    virtual void OnPanelDismissed() = 0;
    // Client-coordinate input routed to the shell while the panel is revealed.
    virtual void OnPanelMouseMove(POINT client) = 0;
    // A press, or with `doubleClick` the second press of a double-click;
    // `keys` holds the message's MK_ flags.
    virtual void OnPanelButtonDown(POINT client, bool doubleClick, WPARAM keys) = 0;
    virtual void OnPanelMouseLeave() = 0;
    // A wheel turn over the panel (client point): a Space gesture or a scroll
    // of the rows; `keys` holds the message's MK_ flags.
    virtual void OnPanelWheel(POINT client, int delta, bool horizontal, WPARAM keys) = 0;
    // A side button over the revealed panel: the second one (forward) or the first.
    virtual void OnPanelSideButton(bool forward) = 0;
    // A right-button release over the revealed panel (client point).
    virtual void OnPanelRightClick(POINT client) = 0;
    // A timer of the sidebar's drag, which runs on this window while a drag
    // begun in it lasts.
    virtual void OnPanelDragTimer(HWND /*window*/, UINT_PTR /*id*/) {}
    // The sidebar rows' share of the panel's mouse (client points): presses,
    // the moves and release of a press that may become a drag, lost capture
    // and middle presses; true when taken.
    virtual bool OnPanelSidebarMouse(UINT /*msg*/, WPARAM /*wp*/, LPARAM /*lp*/) { return false; }
    // How many times the shell window has painted: the panel shows the same
    // chrome and repaints after it.
    virtual int ShellPaintCount() { return 0; }
    // The pointer went off to another window: the shell's tooltip goes.
    virtual void ClearTooltip() {}
    // A tab drag begun on the panel is running.
    virtual bool DragFromPanel() { return false; }

   protected:
    ~Host() = default;
  };

  explicit IxoFloatingSidebar(Host& host) : host_(host) {}
  ~IxoFloatingSidebar();
  IxoFloatingSidebar(const IxoFloatingSidebar&) = delete;
  IxoFloatingSidebar& operator=(const IxoFloatingSidebar&) = delete;

  bool Create();
  void Destroy();
  void Place();
  void SetRevealed(bool reveal, bool animate);
  // Escape or a press in the shell: false when nothing was revealed.
  bool Dismiss();
  // The same hiding, revealed or not, when the shell window loses the front.
  void Retract(bool animate);
  // A tool window of the shell's that was activated while the panel showed:
  // it keeps the panel revealed while it lives and is visible.
  void HoldForPopup(HWND popup) { ownedPopup_ = popup; }
  HWND owned_popup() const { return ownedPopup_; }
  RECT PanelRect(bool revealed);

  HWND window() const { return window_; }
  bool revealed() const { return revealed_; }
  bool sliding() const { return slideStart_ != 0; }

  // The hover tick, also run by tests between pointer moves.
  void HoverTick();

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;
  LRESULT OnMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  int Scale(int v) { return MulDiv(v, host_.Dpi(), 96); }
  void Shape();
  void SlideStep();
  void StopSlide();

  Host& host_;
  HWND window_ = nullptr;
  bool revealed_ = false;
  FloatingRevealRules rules_;
  uint64_t slideStart_ = 0;
  double slideStartMs_ = 0;
  int slideFromX_ = 0;
  int slideToX_ = 0;
  bool tracking_ = false;
  HWND ownedPopup_ = nullptr;
  int shellPaintsSeen_ = 0;
};

}  // namespace ixo_client
