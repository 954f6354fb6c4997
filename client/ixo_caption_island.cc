/*
 * Answers what lies under a point of the shell's custom frame, tracks the hot and pressed caption
 * button, runs its command and paints the buttons. Geometry is fetched from the host anew for each
 * question, so a new layout takes effect without any notice to this class. A press stores its code
 * in pressed_, and the command runs when the release lands on that same button; hot_ holds the
 * highlighted one. Client and non-client handlers write the same two fields, because the buttons
 * are split between the two kinds of mouse message.
 */
#include "ixo_caption_island.h"

#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "ixo_text_draw.h"
#include "ixo_text_util.h"

namespace ixo_client {
namespace {

bool In(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

// Windows has a single padded-border metric, SM_CXPADDEDBORDER, so FrameY adds it to the vertical
// frame as well.
int FrameX(int dpi) {
  return GetSystemMetricsForDpi(SM_CXFRAME, dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
}
int FrameY(int dpi) {
  return GetSystemMetricsForDpi(SM_CYFRAME, dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
}

// A COLORREF is laid out 0x00BBGGRR, so this is red 196, green 43, blue 28.
constexpr COLORREF kCloseHotFill = 0x1C2BC4;

}  // namespace

ShellCaptionLayout CaptionLayoutFrom(const IxoShellLayout& l, int dpi) {
  ShellCaptionLayout c;
  c.mode = l.mode;
  c.titleBand = l.titleBand;
  c.minimize = l.minimize;
  c.maximize = l.maximize;
  c.close = l.close;
  c.captionSeparator = l.captionSeparator;
  c.back = l.back;
  c.forward = l.forward;
  c.reload = l.reload;
  c.searchTabs = l.searchTabs;
  c.appMenu = l.appMenu;
  c.chat = l.chat;
  c.update = l.update;
  c.sidebarToggle = l.sidebarToggle;
  c.urlField = l.urlField;
  c.agentStatus = l.agentStatus;
  c.pinnedExtensions = l.pinnedExtensions;
  c.extensions = l.extensions;
  c.stripRow = l.stripRow;
  c.pane = l.pane;
  c.sidebar = l.sidebar;
  // With a sidebar from 0 to 300 and content starting at 48, the right edge becomes 48. The max
  // keeps the width from going negative when the content starts left of the sidebar.
  if (l.content.left < c.sidebar.right) c.sidebar.right = std::max(c.sidebar.left, l.content.left);
  c.content = l.content;
  c.pageMargin = l.pageMargin;
  c.islandPinned = l.mode == kIxoShellLayoutPerformance && !IsRectEmpty(&l.sidecar);
  c.comfortableToolbarOffset = l.mode == kIxoShellLayoutComfortable ? ScaleDip(6, dpi) : 0;
  c.horizontalTabs = l.horizontalTabs;
  return c;
}

ShellCaptionLayout IxoCaptionIsland::Layout() {
  ShellCaptionLayout layout;
  host_.CaptionLayout(&layout);
  return layout;
}

int IxoCaptionIsland::HitTest(POINT p) {
  const ShellCaptionLayout l = Layout();
  // With a page margin, the gap around the pane and the sidebar drags the window like a title bar.
  if (l.pageMargin >= 1 && !In(l.titleBand, p) && !In(l.pane, p) && !In(l.sidebar, p)) {
    return HTCAPTION;
  }
  if (!In(l.titleBand, p)) return HTNOWHERE;
  // The buttons are tested before the layout-specific rules below, which would otherwise claim
  // their points as caption or client.
  if (In(l.close, p)) return HTCLOSE;
  if (In(l.maximize, p)) return HTMAXBUTTON;
  if (In(l.minimize, p)) return HTMINBUTTON;
  // Right of the sidebar this layout has no toolbar controls to test: what lies above the pane
  // drags, the rest belongs to the page.
  if (l.mode == kIxoShellLayoutPerformance && p.x >= l.sidebar.right) {
    return p.y < l.pane.top ? HTCAPTION : HTCLIENT;
  }
  for (const RECT* r : {&l.back, &l.forward, &l.reload, &l.searchTabs, &l.appMenu, &l.chat,
                        &l.update, &l.sidebarToggle, &l.urlField, &l.agentStatus,
                        &l.pinnedExtensions, &l.extensions}) {
    if (In(*r, p)) return HTCLIENT;
  }
  return host_.IsInteractivePoint(p) ? HTCLIENT : HTCAPTION;
}

bool IxoCaptionIsland::OnNcCalcSize(HWND window, WPARAM, RECT* proposed, LRESULT* out) {
  *out = 0;
  // A zero result with the rectangle untouched makes the whole window client area, which is what
  // fullscreen wants.
  if (host_.IsFullscreen() || !proposed) return true;
  const int dpi = host_.Dpi();
  const int fx = FrameX(dpi), fy = FrameY(dpi);
  // The top is left alone here, so the client area reaches the top edge while the other three
  // sides keep their resize frame.
  proposed->left += fx;
  proposed->right -= fx;
  proposed->bottom -= fy;
  if (!IsZoomed(window)) return true;
  // A maximized window overhangs its monitor by the frame thickness, so without this inset the top
  // rows would be off screen.
  proposed->top += fy;
  APPBARDATA state{sizeof(state)};
  if (!(SHAppBarMessage(ABM_GETSTATE, &state) & ABS_AUTOHIDE)) return true;
  MONITORINFO info{sizeof(info)};
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) return true;
  // An auto-hide bar needs a sliver of the monitor's edge to reappear.
  const struct { UINT edge; LONG* side; int delta; } edges[] = {
      {ABE_TOP, &proposed->top, 2},
      {ABE_BOTTOM, &proposed->bottom, -2},
      {ABE_LEFT, &proposed->left, 2},
      {ABE_RIGHT, &proposed->right, -2},
  };
  // Each edge is asked for on this window's own monitor, so an auto-hide bar on another display
  // costs no pixels here.
  for (const auto& e : edges) {
    APPBARDATA bar{sizeof(bar)};
    bar.uEdge = e.edge;
    bar.rc = info.rcMonitor;
    if (SHAppBarMessage(ABM_GETAUTOHIDEBAREX, &bar)) *e.side += e.delta;
  }
  return true;
}

LRESULT IxoCaptionIsland::NcHitTestFor(LRESULT defaultHit, POINT client, bool maximized) {
  if (defaultHit != HTCLIENT) return defaultHit;
  // The resize strip wins over the buttons beneath it; a maximized window has no such strip, so
  // its buttons work right up to the edge.
  if (!maximized && client.y < FrameY(host_.Dpi())) return HTTOP;
  const int code = HitTest(client);
  // Minimize and close are reported as client area so that their clicks reach OnButtonDown and
  // OnButtonUp; HTMAXBUTTON passes through unchanged.
  if (code == HTNOWHERE || code == HTMINBUTTON || code == HTCLOSE) return HTCLIENT;
  return code;
}

bool IxoCaptionIsland::OnNcHitTest(HWND window, LPARAM lParam, LRESULT* out) {
  const LRESULT r = DefWindowProcW(window, WM_NCHITTEST, 0, lParam);
  // The coordinates are signed: on a monitor left of the primary one, a low word of 0xFFF6 means x
  // = -10.
  POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ScreenToClient(window, &p);
  *out = NcHitTestFor(r, p, IsZoomed(window) != FALSE);
  return true;
}

void IxoCaptionIsland::SetHot(int code) {
  if (code == hot_) return;
  hot_ = code;
  if (!shell_) return;
  const ShellCaptionLayout l = Layout();
  // In this layout the buttons are drawn in the island's own picture, so invalidating the shell
  // would not change them.
  if (island_ && IsWindowVisible(island_) && l.mode == kIxoShellLayoutPerformance) {
    Render(false);
    return;
  }
  InvalidateRect(shell_, &l.titleBand, FALSE);
}

void IxoCaptionIsland::OnNcMouseMove(int code, POINT client) {
  SetHot(IsButton(code) ? code : 0);
  if (In(Layout().titleBand, client)) host_.OnPointerOverTopBar();
}

bool IxoCaptionIsland::OnNcButtonDown(int code) {
  if (!IsButton(code)) {
    pressed_ = 0;
    return false;
  }
  pressed_ = code;
  // Under capture the release arrives as a client message even for maximize, so OnButtonUp can
  // finish a press begun here.
  if (shell_) SetCapture(shell_);
  return true;
}

bool IxoCaptionIsland::OnButtonDown(POINT client) {
  const int code = HitTest(client);
  if (code != HTCLOSE && code != HTMINBUTTON) return false;
  pressed_ = code;
  if (shell_) SetCapture(shell_);
  return true;
}

void IxoCaptionIsland::OnMouseMove(POINT client) {
  const int code = HitTest(client);
  if (pressed_) {
    // While a button is held, no other button lights up, and the held one goes dark when the
    // pointer slides off it.
    SetHot(code == pressed_ ? pressed_ : 0);
  } else {
    SetHot(code == HTMINBUTTON || code == HTCLOSE ? code : 0);
  }
}

bool IxoCaptionIsland::OnButtonUp(POINT client) {
  if (!pressed_) return false;
  // The code is taken out before ReleaseCapture, which sends WM_CAPTURECHANGED at once; a
  // CancelPress in answer to that cannot lose it.
  const int code = std::exchange(pressed_, 0);
  if (shell_ && GetCapture() == shell_) ReleaseCapture();
  if (HitTest(client) == code) RunCommand(code);
  return true;
}

bool IxoCaptionIsland::OnNcButtonUp(HWND, int code) {
  const int was = std::exchange(pressed_, 0);
  if (!was || was != code) return false;
  RunCommand(code);
  return true;
}

void IxoCaptionIsland::OnNcMouseLeave() {
  // Minimize and close get their highlight from client moves, so leaving the non-client area must
  // not clear it. OnMouseLeave makes the mirrored exception for maximize.
  if (hot_ != 0 && hot_ != HTMINBUTTON && hot_ != HTCLOSE) SetHot(0);
}

void IxoCaptionIsland::OnMouseLeave() {
  if (hot_ != 0 && hot_ != HTMAXBUTTON) SetHot(0);
}

void IxoCaptionIsland::RunCommand(int code) {
  if (!shell_) return;
  switch (code) {
    case HTMINBUTTON:
      ShowWindow(shell_, SW_MINIMIZE);
      break;
    case HTMAXBUTTON:
      ShowWindow(shell_, IsZoomed(shell_) ? SW_RESTORE : SW_SHOWMAXIMIZED);
      break;
    case HTCLOSE:
      // Posted, not sent, so the mouse handler that led here returns before the shell starts
      // closing.
      PostMessageW(shell_, WM_CLOSE, 0, 0);
      break;
  }
}

void IxoCaptionIsland::PaintButtons(HDC dc) { PaintButtons(dc, Layout()); }

int IxoCaptionIsland::GlyphDrop(const ShellCaptionLayout& l) {
  if (l.mode != kIxoShellLayoutComfortable) return 0;
  // With a band from 0 to 40 and an offset of 6, this is 23 - 20 = 3 pixels down.
  return (l.titleBand.bottom + l.comfortableToolbarOffset) / 2 -
         (l.titleBand.bottom + l.titleBand.top) / 2;
}

void IxoCaptionIsland::PaintButtons(HDC dc, const ShellCaptionLayout& l) {
  if (IsRectEmpty(&l.titleBand)) return;
  IxoPalette palette;
  host_.CaptionPalette(&palette);
  if (hot_ == HTMINBUTTON || hot_ == HTMAXBUTTON) {
    const RECT& r = hot_ == HTMINBUTTON ? l.minimize : l.maximize;
    COLORREF fill = palette.hover;
    if (l.mode == kIxoShellLayoutPerformance) {
      fill = BlendRgb(palette.ink, IslandBackground(palette), 15);
    }
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  } else if (hot_ == HTCLOSE) {
    HBRUSH brush = CreateSolidBrush(kCloseHotFill);
    FillRect(dc, &l.close, brush);
    DeleteObject(brush);
  }
  HFONT font = host_.GlyphFont();
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  const int dy = GlyphDrop(l);
  const bool zoomed = shell_ && IsZoomed(shell_);
  const struct { const RECT* rect; const wchar_t* glyph; bool close; } buttons[] = {
      {&l.minimize, L"\xE921", false},
      {&l.maximize, zoomed ? L"\xE923" : L"\xE922", false},
      {&l.close, L"\xE8BB", true},
  };
  for (const auto& b : buttons) {
    if (IsRectEmpty(b.rect)) continue;
    RECT r = *b.rect;
    // Only the glyph is lowered; the hover fill above covers the unshifted box, which is also what
    // HitTest uses.
    OffsetRect(&r, 0, dy);
    SetTextColor(dc, b.close && hot_ == HTCLOSE ? RGB(255, 255, 255) : palette.text);
    IxoDrawText(dc, b.glyph, 1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  }
  if (old) SelectObject(dc, old);
}

void IxoCaptionIsland::PaintTopBarExtras(HDC dc, bool paintButtons) {
  const ShellCaptionLayout l = Layout();
  if (IsRectEmpty(&l.titleBand)) return;
  // A repaint of other parts of the window leaves the separator and the
  // buttons as they are (a button's glyph may sit lower than its box).
  RECT clip{};
  if (GetClipBox(dc, &clip) == NULLREGION) return;
  auto shows = [&clip](const RECT& r) {
    RECT met{};
    return !IsRectEmpty(&r) && IntersectRect(&met, &r, &clip);
  };
  const int dy = GlyphDrop(l);
  bool buttons = false;
  for (const RECT* r : {&l.minimize, &l.maximize, &l.close}) {
    RECT glyph = *r;
    OffsetRect(&glyph, 0, dy);
    buttons = buttons || shows(*r) || shows(glyph);
  }
  if (shows(l.captionSeparator)) {
    IxoPalette palette;
    host_.CaptionPalette(&palette);
    HBRUSH brush = CreateSolidBrush(palette.textTertiary);
    FillRect(dc, &l.captionSeparator, brush);
    DeleteObject(brush);
  }
  // The performance layout's buttons live in the island window.
  if (paintButtons && buttons && l.mode != kIxoShellLayoutPerformance) PaintButtons(dc, l);
}

RECT IxoCaptionIsland::NotchZone() {
  const ShellCaptionLayout l = Layout();
  // The width limit matches the notch with its two flared sides, 96 + 2 * 4 = 104 units.
  if (l.mode != kIxoShellLayoutPerformance || l.pageMargin != 0 || host_.IsFullscreen() ||
      l.content.right - l.content.left <= host_.Scale(104) || l.pane.top >= l.content.bottom) {
    return RECT{};
  }
  return RECT{l.content.left, l.pane.top, l.content.right, l.pane.top + host_.Scale(20)};
}

bool IxoCaptionIsland::NotchCovers(const RECT& rect) {
  const RECT zone = NotchZone();
  if (IsRectEmpty(&zone)) return false;
  const int c = (zone.left + zone.right) / 2;
  const int half = host_.Scale(96) / 2;
  // For a zone from 200 to 1000 with a scaled width of 96, a rectangle must reach from 552 to 648
  // and overlap the zone vertically; partial cover does not count.
  return rect.top < zone.bottom && zone.top < rect.bottom && rect.left <= c - half &&
         rect.right >= c + half;
}

}  // namespace ixo_client
