/*
 * Creates a popup window against an anchor, reveals it, and tears it down when focus leaves or
 * Escape arrives. Open stores the owner and options that Show and OnMessage read later, so it has
 * to succeed first. Deactivation and Escape both lead to the virtual OnDismissRequested, whose
 * default runs Dismiss, and that may delete the object. A window property marks popovers, so a
 * nested one can hand its deactivation up to its owner.
 */
#include "ixo_popover.h"

#include <dwmapi.h>

#include "ixo_layered.h"

namespace ixo_client {
namespace {

constexpr wchar_t kPopoverProperty[] = L"IxoPopover";

PopoverEffects g_effects;
uint64_t (*g_now)() = nullptr;

// One dismissal is remembered at a time; a later note replaces it. The tag is compared by address
// and never dereferenced.
const void* g_dismissedTag = nullptr;
uint64_t g_dismissedAt = 0;

}  // namespace

void SetPopoverEffects(const PopoverEffects& effects) { g_effects = effects; }

void IxoPopover::SetTickSourceForTesting(uint64_t (*now)()) { g_now = now; }

uint64_t IxoPopover::Now() { return g_now ? g_now() : GetTickCount64(); }

bool IsPopoverWindow(HWND window) {
  return window && GetPropW(window, kPopoverProperty) != nullptr;
}

void NoteDismissedPopover(const void* tag) {
  g_dismissedTag = tag;
  g_dismissedAt = IxoPopover::Now();
}

bool WasPopoverJustDismissed(const void* tag, int ms) {
  // With ms at 200 and a dismissal noted at tick 1000, tick 1199 answers true and tick 1200 false.
  // A null tag never matches, even before anything was noted.
  return tag && tag == g_dismissedTag && IxoPopover::Now() - g_dismissedAt < static_cast<uint64_t>(ms);
}

bool IxoPopover::Open(const WindowClassSpec& spec, HWND owner, SIZE size,
                      const IxoPopupAnchor& anchor, const IxoPopoverOptions& options) {
  if (!owner || !IsWindow(owner)) return false;
  owner_ = owner;
  options_ = options;
  // An earlier Dismiss left this set; a reopened popover would otherwise ignore every
  // deactivation.
  dismissing_ = false;
  DWORD exStyle = WS_EX_TOOLWINDOW;
  if (!options_.activate) exStyle |= WS_EX_NOACTIVATE;
  if (options_.topmost) exStyle |= WS_EX_TOPMOST;
  if (options_.layered) exStyle |= WS_EX_LAYERED;
  const RECT initial{0, 0, size.cx, size.cy};
  if (!Create(spec, exStyle, WS_POPUP, initial, owner, L"")) return false;
  const RECT placed = PlaceRect(anchor, size);
  SetWindowPos(Hwnd(), nullptr, placed.left, placed.top, placed.right - placed.left,
               placed.bottom - placed.top, SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT& a = anchor.rect;
  // An empty anchor, or side 3, has no centre, and Show then passes null to the fade. An anchor
  // from (100, 40) to (140, 60) gives (120, 50).
  hasAnchorCentre_ = anchor.side != 3 && a.left < a.right && a.top < a.bottom;
  anchorCentre_ = POINT{(a.left + a.right) / 2, (a.top + a.bottom) / 2};
  if (options_.roundedCorners) {
    const DWORD corner = ixo_win::kDwmwcpRound;
    // Where nothing composes (Wine), DWM answers success but draws square
    // corners; the popover then outlines itself as on a refusal.
    roundedApplied_ = SUCCEEDED(DwmSetWindowAttribute(
                          Hwnd(), ixo_win::kDwmwaWindowCornerPreference, &corner, sizeof(corner))) &&
                      DesktopComposes();
  }
  SetTooltipsEnabled(true);
  // The value only has to be non-null, because IsPopoverWindow tests for presence.
  SetPropW(Hwnd(), kPopoverProperty, reinterpret_cast<HANDLE>(1));
  return true;
}

void IxoPopover::OutlineWhenSquare(HDC dc, const RECT& client, bool whenever_square) const {
  if (roundedApplied_ || (!whenever_square && DesktopComposes())) return;
  HBRUSH border = CreateSolidBrush(palette().border);
  FrameRect(dc, &client, border);
  DeleteObject(border);
}

RECT IxoPopover::PlaceRect(const IxoPopupAnchor& anchor, SIZE size) const {
  HMONITOR monitor = (anchor.useOwnerMonitor && owner_ && IsWindow(owner_))
                         ? MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST)
                         : MonitorFromRect(&anchor.rect, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (monitor && GetMonitorInfoW(monitor, &info)) work = info.rcWork;
  PopupPlacement placement;
  placement.side = anchor.side;
  placement.alignment = anchor.alignment;
  placement.gap = Scale(anchor.gap);
  placement.margin = anchor.margin;
  placement.flip = anchor.flip;
  placement.keepSide = anchor.keepSide;
  placement.clamp = anchor.clamp;
  return PlacePopupRect(anchor.rect, size.cx, size.cy, work, placement);
}

void IxoPopover::Reposition(const IxoPopupAnchor& anchor, SIZE size) {
  if (!Hwnd()) return;
  SetBounds(PlaceRect(anchor, size));
}

void IxoPopover::SetBounds(const RECT& rect) {
  if (!Hwnd()) return;
  SetWindowPos(Hwnd(), nullptr, rect.left, rect.top, rect.right - rect.left,
               rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void IxoPopover::Show() {
  if (!Hwnd()) return;
  // Stamped before anything is shown, since showing can already bring activation messages, and
  // WM_ACTIVATE measures the grace period from here.
  shownAt_ = Now();
  if (options_.activate && options_.fadeIn && !options_.layered && !IsWindowVisible(Hwnd()) &&
      g_effects.fadeIn) {
    g_effects.fadeIn(Hwnd(), hasAnchorCentre_ ? &anchorCentre_ : nullptr);
  }
  ShowWindow(Hwnd(), options_.activate ? SW_SHOW : SW_SHOWNOACTIVATE);
  if (options_.activate && options_.setForeground) SetForegroundWindow(Hwnd());
}

void IxoPopover::Dismiss() {
  // Giving the foreground back deactivates this popover synchronously; that
  // WM_ACTIVATE must not start a second dismissal (which could delete this).
  dismissing_ = true;
  // The foreground goes back only if this popover holds it, so closing does not pull the user out
  // of another window.
  if (Hwnd() && GetForegroundWindow() == Hwnd()) {
    HWND owner = GetWindow(Hwnd(), GW_OWNER);
    if (owner && IsWindowVisible(owner) && IsWindowEnabled(owner)) SetForegroundWindow(owner);
  }
  // The effect needs a live window, so it runs before Destroy.
  if (Hwnd() && g_effects.flyOut) g_effects.flyOut(Hwnd());
  Destroy();  // May delete this.
}

void IxoPopover::OnEscape() {
  if (options_.dismissOnEscape) OnDismissRequested();
}

LRESULT IxoPopover::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (message) {
    case WM_ACTIVATE: {
      if (LOWORD(wParam) != WA_INACTIVE || !options_.dismissOnDeactivate) break;
      if (dismissing_) break;
      // With graceMs at 500, losing activation 300 ms after Show is ignored; at 500 ms it
      // dismisses.
      if (shownAt_ != 0 && Now() - shownAt_ < static_cast<uint64_t>(options_.graceMs)) break;
      HWND activated = reinterpret_cast<HWND>(lParam);
      // A menu, dialog or nested popover of this popover took over.
      if (activated && GetWindow(activated, GW_OWNER) == Hwnd()) break;
      *handled = true;
      HWND owner = owner_;
      OnDismissRequested();  // May delete this: touch no member below.
      // The cascade: an owner that is itself a popover gets the same deactivation, unless it or
      // another window it owns was activated. Its own options and grace period then decide.
      if (owner && IsWindow(owner) && IsPopoverWindow(owner) && activated != owner &&
          (!activated || GetWindow(activated, GW_OWNER) != owner)) {
        SendMessageW(owner, WM_ACTIVATE, WA_INACTIVE, lParam);
      }
      return 0;
    }
    case WM_MOUSEACTIVATE:
      if (!options_.activate) {
        *handled = true;
        return MA_NOACTIVATE;
      }
      break;
    case WM_NCHITTEST:
      if (options_.clickThrough) {
        *handled = true;
        return HTTRANSPARENT;
      }
      break;
    default:
      break;
  }
  return IxoWindow::OnMessage(message, wParam, lParam, handled);
}

}  // namespace ixo_client
