#include "ixo_status_bubble.h"

#include <algorithm>
#include <vector>

#include "ixo_callback_fault_guard.h"
#include "ixo_layered.h"
#include "ixo_pass_through_child.h"
#include "ixo_shapes.h"
#include "ixo_text_draw.h"
#include "ixo_theme.h"
#include "ixo_window_boundary.h"

namespace ixo_client {
namespace {

// The bubbles that show a text, and the hook that moves them.
std::vector<IxoStatusBubble*>& Showing() {
  static std::vector<IxoStatusBubble*> bubbles;
  return bubbles;
}
HHOOK g_hook = nullptr;

LRESULT CALLBACK StatusBubbleMouseHook(int code, WPARAM wp, LPARAM lp) noexcept {
  // A fault in the moves below ends the program rather than being swallowed
  // with the hook's frames.
  const ixo_win::CallbackFaultGuard guard("IxoStatusBubble mouse hook");
  return CatchAtWindowBoundary(
      "IxoStatusBubble", static_cast<UINT>(code),
      [&]() -> LRESULT {
        if (code == HC_ACTION && (wp == WM_MOUSEMOVE || wp == WM_NCMOUSEMOVE)) {
          const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lp);
          if (HWND root = info ? GetAncestor(info->hwnd, GA_ROOT) : nullptr) {
            // A copy: a bubble may leave the list while this runs.
            const std::vector<IxoStatusBubble*> bubbles = Showing();
            for (IxoStatusBubble* bubble : bubbles) {
              const std::vector<IxoStatusBubble*>& now = Showing();
              if (std::find(now.begin(), now.end(), bubble) == now.end()) continue;
              if (bubble->window() && GetParent(bubble->window()) == root) {
                bubble->Place(info->pt, false);
              }
            }
          }
        }
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      [&] { return CallNextHookEx(nullptr, code, wp, lp); });
}

void StartShowing(IxoStatusBubble* bubble) {
  auto& list = Showing();
  if (std::find(list.begin(), list.end(), bubble) != list.end()) return;
  list.push_back(bubble);
  if (!g_hook) {
    g_hook = SetWindowsHookExW(WH_MOUSE, &StatusBubbleMouseHook, nullptr, GetCurrentThreadId());
  }
}

void StopShowing(IxoStatusBubble* bubble) {
  auto& list = Showing();
  list.erase(std::remove(list.begin(), list.end(), bubble), list.end());
  if (list.empty() && g_hook) {
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
  }
}

ATOM RegisterBubbleClass() {
  static const ATOM atom =
      RegisterPassThroughClass(kStatusBubbleClass, &PassThroughChildProc<IxoStatusBubble>);
  return atom;
}

int HostScale(int n, void* host) { return static_cast<IxoBrowserHostDelegate*>(host)->Scale(n); }

}  // namespace

StatusBubblePlace PlaceStatusBubbleIn(const RECT& c, int textWidth, POINT p,
                                      int (*scale)(int, void*), void* context) {
  const int h = scale(24, context);
  const int maximum = std::max(static_cast<int>(c.right - c.left) / 2, scale(60, context));
  int w = std::min(maximum, textWidth + scale(24, context));
  const int m = scale(8, context);
  StatusBubblePlace place;
  place.rect = RECT{c.left, c.bottom - h, c.left + w, c.bottom};
  const bool over = p.x >= c.left - m && p.x < c.left + w + m && p.y >= c.bottom - m - h &&
                    p.y < c.bottom + m;
  if (over) {
    // At the other end it never reaches back under the pointer.
    w = std::max(0, std::min(static_cast<int>(c.right - (p.x + m)), w));
    place.rect = RECT{c.right - w, c.bottom - h, c.right, c.bottom};
    place.atRight = true;
  }
  return place;
}

IxoStatusBubble::~IxoStatusBubble() {
  StopShowing(this);
  if (bubble_ && IsWindow(bubble_)) DestroyWindow(bubble_);
}

bool IxoStatusBubble::HookInstalledForTesting() { return g_hook != nullptr; }

void IxoStatusBubble::SetText(const std::wstring& text) {
  if (text == text_) return;
  text_ = text;
  if (text.empty()) {
    if (bubble_) ShowWindow(bubble_, SW_HIDE);
    StopShowing(this);
    return;
  }
  HWND shell = host_.Hwnd();
  if (!shell) return;
  if (!bubble_) {
    if (!RegisterBubbleClass()) return;
    bubble_ = CreateWindowExW(WS_EX_LAYERED, kStatusBubbleClass, L"", WS_CHILD, 0, 0, 0, 0, shell,
                              nullptr, GetModuleHandleW(nullptr), this);
    if (!bubble_) return;
  }
  textWidth_ = 0;
  if (HDC dc = GetDC(shell)) {
    HFONT font = host_.UiFont();
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    if (GetTextExtentPoint32W(dc, text_.c_str(), static_cast<int>(text_.size()), &size)) {
      textWidth_ = size.cx;
    }
    if (old) SelectObject(dc, old);
    ReleaseDC(shell, dc);
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  Place(cursor, true);
  StartShowing(this);
}

void IxoStatusBubble::Place(POINT screen, bool force) {
  HWND shell = host_.Hwnd();
  if (!bubble_ || !shell || text_.empty()) return;
  RECT content{};
  host_.ContentBounds(&content);
  POINT p = screen;
  ScreenToClient(shell, &p);
  const StatusBubblePlace place = PlaceStatusBubbleIn(content, textWidth_, p, &HostScale, &host_);
  if (!force && place.atRight == atRight_ && EqualRect(&place.rect, &rect_)) return;
  atRight_ = place.atRight;
  rect_ = place.rect;
  const int w = rect_.right - rect_.left, h = rect_.bottom - rect_.top;
  if (w <= 0) {
    ShowWindow(bubble_, SW_HIDE);
    return;
  }
  SetWindowPos(bubble_, HWND_TOP, rect_.left, rect_.top, w, h, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  const int r = host_.Scale(8);
  const LONG_PTR ex = GetWindowLongPtrW(bubble_, GWL_EXSTYLE);
  if (ex & WS_EX_LAYERED) {
    const unsigned corner = atRight_ ? 1u : 2u;
    if (RenderLayeredWindow(
            bubble_, w, h, [&](HDC dc) { Paint(bubble_, dc); },
            [&](double x, double y) { return RoundRectCoverage(x, y, w, h, r, corner); }, 255)) {
      return;
    }
    SetWindowLongPtrW(bubble_, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  }
  HRGN region = CreateRoundRectRgn(atRight_ ? 0 : -2 * r, 0, w + (atRight_ ? 2 * r + 1 : 1),
                                   h + 2 * r + 1, 2 * r, 2 * r);
  if (!SetWindowRgn(bubble_, region, TRUE)) DeleteObject(region);
  InvalidateRect(bubble_, nullptr, TRUE);
}

void IxoStatusBubble::Paint(HWND window, HDC dc) {
  RECT client{};
  GetClientRect(window, &client);
  if (client.right <= 0 && rect_.right > rect_.left) {
    client = RECT{0, 0, rect_.right - rect_.left, rect_.bottom - rect_.top};
  }
  IxoPalette palette;
  host_.CurrentPalette(&palette);
  HBRUSH brush = CreateSolidBrush(palette.card);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  const int r = host_.Scale(8);
  // Only the rounded corner's edge shows; the others run off the window.
  const RECT outline = atRight_ ? RECT{0, 0, client.right + 2 * r, client.bottom + 2 * r}
                                : RECT{-2 * r, 0, client.right, client.bottom + 2 * r};
  StrokeRoundRect(dc, &outline, r, palette.border, 1);
  RECT text = client;
  text.left += host_.Scale(atRight_ ? 12 : 10);
  text.right -= host_.Scale(atRight_ ? 10 : 12);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, palette.text);
  HFONT font = host_.UiFont();
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  // Shortened by hand: a path ellipsis may hide the end of a long host, the
  // one part that says where the link goes.
  DrawUrlText(dc, text_, &text, DT_VCENTER);
  if (old) SelectObject(dc, old);
}

void IxoStatusBubble::Raise() {
  if (bubble_ && IsWindow(bubble_) && IsWindowVisible(bubble_)) {
    SetWindowPos(bubble_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

}  // namespace ixo_client
