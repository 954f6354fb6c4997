/*
 * Runs the mouse drags for the sidebar and sidecar widths and shows pictures in place of live
 * child windows meanwhile. A sidebar drag hides the children and paints snapshot_ in the content
 * area; a sidecar drag, or border sizing with the sidecar open, lays a cover window with a
 * stretched picture over content and sidecar. HandleMessage starts, moves and ends the drags,
 * which exclude each other. After the cover's use the real layout is applied beneath it, and a
 * timer then removes it. Without a picture, a width drag lays out the real windows on each change.
 */
#include "ixo_shell_width_drags.h"

#include <windowsx.h>

#include <algorithm>
#include <mutex>

#include "ixo_pane_chrome.h"
#include "ixo_resize_snapshot_paint.h"
#include "ixo_shapes.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_width_drag.h"
#include "ixo_window_boundary.h"

namespace ixo_client {
namespace {

LRESULT CALLBACK ResizeCoverProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return CatchAtWindowBoundary(
      "IxoShellWidthDrags", msg,
      [&]() -> LRESULT {
        switch (msg) {
          case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            // The window only borrows this bitmap: coverBitmap_ owns it, and RenderResizeCover
            // swaps it. It is null until the first one is set.
            auto bitmap = reinterpret_cast<HBITMAP>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            if (bitmap) {
              HDC mem = CreateCompatibleDC(dc);
              if (mem) {
                HGDIOBJ old = SelectObject(mem, bitmap);
                const RECT& r = ps.rcPaint;
                BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, r.left, r.top,
                       SRCCOPY);
                SelectObject(mem, old);
                DeleteDC(mem);
              }
            }
            EndPaint(hwnd, &ps);
            return 0;
          }
          case WM_NCHITTEST:
            // The mouse keeps reaching the shell window under the cover.
            return HTTRANSPARENT;
          case WM_ERASEBKGND:
            return 1;
          default:
            return DefWindowProcW(hwnd, msg, wp, lp);
        }
      },
      [&] { return DefWindowProcW(hwnd, msg, wp, lp); });
}

bool RegisterCoverClass() {
  static std::once_flag once;
  static ATOM atom = 0;
  std::call_once(once, [] {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = ResizeCoverProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kResizeCoverClass;
    atom = RegisterClassExW(&wc);
  });
  return atom != 0;
}

// Stretches `source` of `bitmap` into `target` of `dc` with halftone.
void StretchFrom(HDC dc, HBITMAP bitmap, const RECT& source, const RECT& target) {
  if (IsRectEmpty(&source) || IsRectEmpty(&target)) return;
  HDC mem = CreateCompatibleDC(dc);
  if (!mem) return;
  HGDIOBJ old = SelectObject(mem, bitmap);
  StretchHalftone(dc, target, mem, source);
  SelectObject(mem, old);
  DeleteDC(mem);
}

int ScaleFor(int value, int dpi) { return MulDiv(value, dpi, 96); }

}  // namespace

// The caption island stays above the cover, which is a child of the shell too.
void IxoShellWidthDrags::UpdateCaption() {
  if (IxoShellWindowHosts* hosts = shell_.hosts()) hosts->caption().Update();
}

IxoShellWidthDrags::~IxoShellWidthDrags() {
  // Passing true frees the snapshot without showing children again or laying out a shell that is
  // going away.
  EndSidebarResize(/*destroying=*/true);
  DestroyResizeCover();
}

int IxoShellWidthDrags::StoredSidecarWidth() {
  return preferences_ ? std::clamp(preferences_->SidecarWidth(), kSidecarMinWidth,
                                   kSidecarMaxWidth)
                      : 400;
}

void IxoShellWidthDrags::RedrawNow() {
  if (HWND hwnd = shell_.window_handle()) {
    // RDW_UPDATENOW paints before the call returns, so the picture keeps up with the mouse instead
    // of waiting for the message queue to empty.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
}

void IxoShellWidthDrags::StopContentSlide() {
  if (HWND hwnd = shell_.window_handle()) KillTimer(hwnd, kTimerSlide);
  if (IxoContentSlideAccess* slide = shell_.content_slide()) slide->Cancel();
}

bool IxoShellWidthDrags::IsOnSidebarResizeEdge(POINT p) {
  if (!preferences_ || shell_.layout_mode() == kIxoShellLayoutComfortable) return false;
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, false);
  if (p.y < layout.titleBand.bottom) return false;
  const int w = ScaleFor(shell_.sidebar_width(), shell_.Dpi());
  // The edge is the last 8 units inside the sidebar, scaled: at 144 dpi a width of 240 ends at
  // 360, and x from 348 to 360 counts.
  return p.x >= w - ScaleFor(8, shell_.Dpi()) && p.x <= w;
}

bool IxoShellWidthDrags::IsOnSidecarResizeEdge(POINT p) {
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, false);
  return shell_.layout_mode() == kIxoShellLayoutPerformance && !IsRectEmpty(&layout.sidecar) &&
         p.y >= layout.sidecar.top && p.y < layout.sidecar.bottom &&
         p.x >= layout.content.right && p.x < layout.sidecar.left;
}

// --- Sidebar width --------------------------------------------------------------

void IxoShellWidthDrags::BeginSidebarResize(int x) {
  HWND hwnd = shell_.window_handle();
  if (!hwnd || sidebarResizing_ || sidecarResizing_) return;
  StopContentSlide();
  resizeStartWidth_ = shell_.sidebar_width();
  // Distance from the pointer to the sidebar's edge, kept so that the edge does not jump to the
  // pointer: a width of 240 at 96 dpi with x = 236 gives 4.
  resizeGrab_ = ScaleFor(shell_.sidebar_width(), shell_.Dpi()) - x;
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, false);
  sourceRect_ = layout.content;
  // Has to come before the children are hidden below, as the picture stands in for them.
  snapshot_ = shell_.TakeResizeSnapshot();
  sidebarResizing_ = true;
  engineWindow_ = shell_.host().presented_handle();
  if (snapshot_) {
    hiddenChildren_.clear();
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      // Children that are hidden already are left out, so the end of the drag does not bring them
      // up.
      if (IsWindowVisible(child)) hiddenChildren_.push_back(child);
    }
    for (HWND child : hiddenChildren_) ShowWindow(child, SW_HIDE);
    RedrawNow();
  }
  // Capture keeps the moves and the button release coming when the pointer leaves the window.
  SetCapture(hwnd);
}

void IxoShellWidthDrags::MoveSidebarResize(int x) {
  using Action = SidebarDragStep::Action;
  const SidebarDragStep step = MoveSidebarDrag(x, resizeGrab_, shell_.Dpi(), shell_.sidebar_width(),
                                               resizeStartWidth_, shell_.sidebar_hidden());
  switch (step.action) {
    case Action::kNone:
      return;
    case Action::kApply:
      ApplySidebarWidth(step.width);
      return;
    case Action::kDock:
      // The width is set before the hidden state changes, so whatever SetSidebarHidden sets off
      // already finds the new one.
      shell_.set_sidebar_width(step.width);
      shell_.SetSidebarHidden(false);
      ApplySidebarWidth(step.width);
      return;
    case Action::kHide:
      shell_.set_sidebar_width(step.width);
      shell_.SetSidebarHidden(true);
      ApplySidebarWidth(step.width);
      return;
  }
}

void IxoShellWidthDrags::ApplySidebarWidth(int width) {
  shell_.set_sidebar_width(width);
  // With the children hidden behind the picture, only the chrome has to follow; placing them waits
  // for the one ApplyLayout in EndSidebarResize.
  if (snapshot_) {
    shell_.RefreshChromeMetrics();
    shell_.InvalidateModel();
  } else {
    shell_.ApplyLayout();
  }
  // The rows and the strip follow the new width in the redraw below.
  shell_.RefreshModelNow();
  RedrawNow();
}

void IxoShellWidthDrags::EndSidebarResize(bool destroying) {
  if (snapshot_) {
    DeleteObject(snapshot_);
    // Cleared before ApplyLayout, because HoldsPlacement answers true for as long as the snapshot
    // is set.
    snapshot_ = nullptr;
    HWND hwnd = shell_.window_handle();
    if (!destroying && hwnd) {
      // The page presented at the start is left to the layout: another Space
      // may have been shown meanwhile. The layout also hides again what the
      // new width has no room for.
      for (HWND child : hiddenChildren_) {
        // A child may have been destroyed or given another parent during the drag, and its handle
        // must not be shown in that case.
        if (child != engineWindow_ && IsWindow(child) && GetParent(child) == hwnd) {
          ShowWindow(child, SW_SHOWNA);
        }
      }
      shell_.ApplyLayout();
      shell_.RefreshModelNow();
      RedrawWindow(hwnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
      PostMessageW(hwnd, kMsgPaneChromeSync, 0, 0);
    }
    hiddenChildren_.clear();
  }
  engineWindow_ = nullptr;
  sidebarResizing_ = false;
}

void IxoShellWidthDrags::PaintResizeSnapshot(HDC dc) {
  if (!snapshot_) return;
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, false);
  HDC picture = CreateCompatibleDC(dc);
  if (!picture) return;
  HGDIOBJ old = SelectObject(picture, snapshot_);
  // Painted into the window's back buffer, the picture is made opaque there.
  DibCanvas buffer;
  buffer.dc = dc;
  const IxoShellBackBuffer& back = shell_.back_buffer();
  // The pixels are known only for the back buffer; with any other DC the canvas goes on without
  // them.
  if (dc == back.dc() && back.bits()) {
    buffer.pixels = back.bits();
    buffer.width = back.width();
    buffer.height = back.height();
  }
  // The qualifier is needed: inside the class the plain name finds the member, not the free
  // function. sourceRect_ is the content area at the start of the drag, layout.content the present
  // one.
  ixo_client::PaintResizeSnapshot(&buffer, layout.content, picture, sourceRect_);
  SelectObject(picture, old);
  DeleteDC(picture);
}

// --- Sidecar width and the resize cover ------------------------------------------

void IxoShellWidthDrags::BeginSidecarResize(int x) {
  HWND hwnd = shell_.window_handle();
  if (sidecarResizing_ || sidebarResizing_ || !hwnd) return;
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, false);
  if (IsRectEmpty(&layout.sidecar)) return;
  StopContentSlide();
  // A cover from the previous drag may still be waiting for its timer.
  DestroyResizeCover();
  sidecarResizing_ = true;
  sidecarStartX_ = x;
  sidecarStartWidth_ = layout.sidecar.right - layout.sidecar.left;
  // The result can be ignored: without a cover, MoveSidecarResize lays out the real windows
  // instead.
  ShowResizeCover();
  SetCapture(hwnd);
}

void IxoShellWidthDrags::MoveSidecarResize(int x) {
  const int dpi = shell_.Dpi();
  if (dpi < 1) return;
  const int w = SidecarDragWidth(sidecarStartWidth_, sidecarStartX_, x, dpi);
  // sidecarWidth_ is 0 when no dragged width is in effect, and then the stored one counts.
  const int current = sidecarWidth_ > 0 ? sidecarWidth_ : StoredSidecarWidth();
  if (w == current) return;
  sidecarWidth_ = w;
  if (coverWindow_) {
    RenderResizeCover();
  } else {
    shell_.ApplyLayout();
  }
  RedrawNow();
}

void IxoShellWidthDrags::EndSidecarResize() {
  if (!sidecarResizing_) return;
  // Cleared first because ReleaseCapture below sends WM_CAPTURECHANGED, which comes back through
  // HandleMessage and would otherwise end the drag a second time.
  sidecarResizing_ = false;
  HWND hwnd = shell_.window_handle();
  // The dragged width is still in sidecarWidth_ here; it goes to the preferences and is zeroed
  // only further down.
  shell_.ApplyLayout();
  if (coverWindow_ && hwnd) {
    // Puts the cover back on top of its siblings after the layout, before the caption island is
    // updated. The cover then stays up until the timer message arrives.
    SetWindowPos(coverWindow_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    UpdateCaption();
    SetTimer(hwnd, kTimerResizeCover, kResizeCoverDelayMs, nullptr);
  }
  RedrawNow();
  // Without stored preferences the dragged width stays in effect.
  if (sidecarWidth_ > 0 && preferences_) {
    preferences_->SetSidecarWidth(sidecarWidth_);
    sidecarWidth_ = 0;
  }
  if (hwnd && GetCapture() == hwnd) ReleaseCapture();
}

bool IxoShellWidthDrags::ShowResizeCover() {
  DestroyResizeCover();
  HWND hwnd = shell_.window_handle();
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, false);
  if (!hwnd || IsRectEmpty(&layout.sidecar)) return false;
  const RECT& c = layout.content;
  const RECT& s = layout.sidecar;
  const int top = std::min(s.top, c.top), bottom = std::max(s.bottom, c.bottom);
  coverLeftSource_ = RECT{c.left, top, c.right, bottom};
  // The gap belongs to the right part: content from 240 to 900 and a sidecar from 912 to 1300 give
  // sources of 240 to 900 and 900 to 1300.
  coverRightSource_ = RECT{c.right, top, s.right, bottom};
  coverSnapshot_ = shell_.TakeResizeSnapshot();
  if (coverSnapshot_) {
    // The gap and the sidecar as they are on screen now.
    if (HDC screen = GetDC(nullptr)) {
      if (HDC dc = CreateCompatibleDC(screen)) {
        HGDIOBJ old = SelectObject(dc, coverSnapshot_);
        POINT at{coverRightSource_.left, coverRightSource_.top};
        ClientToScreen(hwnd, &at);
        BitBlt(dc, coverRightSource_.left, coverRightSource_.top,
               coverRightSource_.right - coverRightSource_.left,
               coverRightSource_.bottom - coverRightSource_.top, screen, at.x, at.y, SRCCOPY);
        SelectObject(dc, old);
        DeleteDC(dc);
      }
      ReleaseDC(nullptr, screen);
    }
  }
  if (coverSnapshot_ && layout.mode == kIxoShellLayoutPerformance) {
    // The caption buttons are a window of their own that stays above the
    // cover: the picture gets the column left of them in their place.
    const RECT block{layout.minimize.left, layout.minimize.top, layout.close.right,
                     layout.close.bottom};
    RECT over{};
    // The column copied is the one at over.left - 1, so the buttons must start at least one pixel
    // inside the right part.
    if (IntersectRect(&over, &block, &coverRightSource_) && over.left > coverRightSource_.left) {
      if (HDC dc = CreateCompatibleDC(nullptr)) {
        HGDIOBJ old = SelectObject(dc, coverSnapshot_);
        StretchBlt(dc, over.left, over.top, over.right - over.left, over.bottom - over.top, dc,
                   over.left - 1, over.top, 1, over.bottom - over.top, SRCCOPY);
        SelectObject(dc, old);
        DeleteDC(dc);
        GdiFlush();
      }
    }
  }
  if (RenderResizeCover()) return true;
  DestroyResizeCover();
  return false;
}

bool IxoShellWidthDrags::RenderResizeCover() {
  HWND hwnd = shell_.window_handle();
  if (!coverSnapshot_ || !hwnd || shell_.destroying()) return false;
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, false);
  const RECT& c = layout.content;
  const RECT& s = layout.sidecar;
  if (IsRectEmpty(&c) || IsRectEmpty(&s)) return false;
  const RECT left{c.left, std::min(c.top, s.top), c.right, std::max(c.bottom, s.bottom)};
  const RECT right{c.right, left.top, s.right, left.bottom};
  RECT all{};
  UnionRect(&all, &left, &right);
  const int width = all.right - all.left, height = all.bottom - all.top;
  uint32_t* bits = nullptr;
  HBITMAP dib = CreateTopDownDib(width, height, &bits);
  HDC dc = dib ? CreateCompatibleDC(nullptr) : nullptr;
  if (!dc) {
    if (dib) DeleteObject(dib);
    return false;
  }
  HGDIOBJ old = SelectObject(dc, dib);
  auto relative = [&all](RECT r) {
    OffsetRect(&r, -all.left, -all.top);
    return r;
  };
  // Both parts are stretched from the picture taken at the start, not from the last frame, so blur
  // does not build up over the moves. If sources of 240 to 900 and 900 to 1300 meet a content now
  // ending at 800, the first 660 pixels go into 0 to 560 and the other 400 into 560 to 1060.
  StretchFrom(dc, coverSnapshot_, coverLeftSource_, relative(left));
  StretchFrom(dc, coverSnapshot_, coverRightSource_, relative(right));
  SelectObject(dc, old);
  DeleteDC(dc);
  // GDI may still hold the drawing in its batch, and it has to reach memory before the loop below
  // touches the pixels.
  GdiFlush();
  // Opaque in the shell's translucent window.
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) bits[i] |= 0xFF000000u;
  if (!coverWindow_) {
    if (RegisterCoverClass()) {
      coverWindow_ = CreateWindowExW(0, kResizeCoverClass, L"", WS_CHILD | WS_CLIPSIBLINGS,
                                     all.left, all.top, width, height, hwnd, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
    }
    if (!coverWindow_) {
      DeleteObject(dib);
      return false;
    }
  }
  // The window gets the new bitmap before the old one is deleted, so a paint does not meet a
  // deleted handle. From here on coverBitmap_ owns dib.
  SetWindowLongPtrW(coverWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dib));
  if (coverBitmap_) DeleteObject(coverBitmap_);
  coverBitmap_ = dib;
  SetWindowPos(coverWindow_, HWND_TOP, all.left, all.top, width, height,
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  InvalidateRect(coverWindow_, nullptr, FALSE);
  UpdateWindow(coverWindow_);
  UpdateCaption();
  return true;
}

void IxoShellWidthDrags::FinishBorderSizing() {
  HWND hwnd = shell_.window_handle();
  shell_.ApplyLayout();
  if (coverWindow_ && hwnd) {
    SetWindowPos(coverWindow_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    UpdateCaption();
    SetTimer(hwnd, kTimerResizeCover, kResizeCoverDelayMs, nullptr);
  }
  RedrawNow();
}

void IxoShellWidthDrags::DestroyResizeCover() {
  if (HWND hwnd = shell_.window_handle()) KillTimer(hwnd, kTimerResizeCover);
  // The window goes before its bitmap, which its paint code reads. The IsWindow test covers a
  // shell that has already taken its children down with it.
  if (coverWindow_ && IsWindow(coverWindow_)) DestroyWindow(coverWindow_);
  coverWindow_ = nullptr;
  if (coverBitmap_) DeleteObject(coverBitmap_);
  coverBitmap_ = nullptr;
  if (coverSnapshot_) DeleteObject(coverSnapshot_);
  coverSnapshot_ = nullptr;
}

bool IxoShellWidthDrags::HoldsPlacement() {
  // True while a picture stands in for the real windows in a width drag; a cover that waits for
  // its timer, or one for border sizing, does not count.
  return snapshot_ || (sidecarResizing_ && coverWindow_);
}

void IxoShellWidthDrags::RenderCoverForLayout() {
  if (!coverWindow_ || RenderResizeCover()) return;
  // A cover that cannot show the new geometry would show a wrong one.
  DestroyResizeCover();
  coverForSizing_ = false;
  shell_.NoteContentLayoutChanged();
}

// --- Input ------------------------------------------------------------------------

bool IxoShellWidthDrags::HandleMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                                       LRESULT* result) {
  const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  switch (msg) {
    case WM_SETCURSOR: {
      if (reinterpret_cast<HWND>(wp) != hwnd || LOWORD(lp) != HTCLIENT) return false;
      POINT cursor{};
      // For this message lp carries a hit-test code and a message id, not a point, so the position
      // is asked from the system.
      GetCursorPos(&cursor);
      ScreenToClient(hwnd, &cursor);
      if (!sidebarResizing_ && !sidecarResizing_ && !IsOnSidebarResizeEdge(cursor) &&
          !IsOnSidecarResizeEdge(cursor)) {
        return false;
      }
      SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
      *result = TRUE;
      return true;
    }
    case WM_LBUTTONDOWN:
      if (IsOnSidebarResizeEdge(p)) {
        shell_.NotifyFieldFocus();
        BeginSidebarResize(p.x);
      } else if (IsOnSidecarResizeEdge(p)) {
        shell_.NotifyFieldFocus();
        BeginSidecarResize(p.x);
      } else {
        return false;
      }
      *result = 0;
      return true;
    case WM_MOUSEMOVE:
      if (sidebarResizing_) {
        MoveSidebarResize(p.x);
      } else if (sidecarResizing_) {
        MoveSidecarResize(p.x);
      } else {
        return false;
      }
      *result = 0;
      return true;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (sidebarResizing_) {
        // The drag ends before the capture is released, so the WM_CAPTURECHANGED that follows
        // finds no drag running. The width is stored once here, not on every move.
        EndSidebarResize(false);
        if (GetCapture() == hwnd) ReleaseCapture();
        if (preferences_) preferences_->SetSidebarWidth(shell_.sidebar_width());
      } else if (sidecarResizing_) {
        EndSidecarResize();
      } else {
        return false;
      }
      *result = 0;
      // Losing the capture still reaches the other parts.
      return msg == WM_LBUTTONUP;
    case WM_TIMER:
      if (wp != kTimerResizeCover) return false;
      // Also kills the timer, which would otherwise keep firing at its interval.
      DestroyResizeCover();
      *result = 0;
      return true;
    case WM_NCLBUTTONDOWN: {
      // HTLEFT to HTBOTTOMRIGHT are the eight sizing borders and corners. A sizing or width drag
      // already under way, or a closed sidecar, leaves the message to others.
      if (wp < HTLEFT || wp > HTBOTTOMRIGHT || coverForSizing_ || sidecarResizing_ ||
          sidebarResizing_ || !shell_.sidecar_state().open) {
        return false;
      }
      StopContentSlide();
      coverForSizing_ = ShowResizeCover();
      if (!coverForSizing_) return false;
      // The system's sizing loop; the shell may be gone when it returns.
      *result = DefWindowProcW(hwnd, msg, wp, lp);
      // The object behind this may be gone by now, so the shell is looked up again from its handle
      // and only the drags object found there is touched.
      IxoShellWindow* shell = IxoShellWindow::FromHwnd(hwnd);
      if (!shell || !shell->hosts()) return true;
      IxoShellWidthDrags& self = shell->hosts()->width_drags();
      self.coverForSizing_ = false;
      self.FinishBorderSizing();
      return true;
    }
    default:
      return false;
  }
}

}  // namespace ixo_client
