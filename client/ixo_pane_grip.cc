/*
 * Lets the user drag a pane of a split by a small pill at its top: to another place in the split,
 * out of it, or over into the sidebar. Update follows the cursor and shows or hides the pill; a
 * press on it runs Begin, mouse moves run Move, and release, Escape or lost capture run End. All
 * of them share drag_, which must be active for Move and End to act, and tab_, the pane the pill
 * stands for. The decisions are plain functions over that state, and the result goes to the host
 * as a SidebarMove. A drag that leaves for the sidebar is finished by HandoffTick, which waits for
 * the detached tab's row.
 */
#include "ixo_pane_grip.h"

#include <dwmapi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ixo_bookmarks_bar.h"
#include "ixo_fonts.h"
#include "ixo_layered.h"
#include "ixo_shapes.h"
#include "ixo_split_chip.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

// Scales a length given at 96 dpi, rounded to the nearest pixel: 5 becomes 8 at 144 dpi.
int S(int v, int dpi) { return MulDiv(v, dpi, 96); }

// Lengths at 96 dpi, so each goes through S before it meets a pixel coordinate.
constexpr int kDragThreshold = 4;
constexpr int kTearOutSlack = 40;
constexpr int kTearOutCap = 120;
constexpr int kGripStrip = 44;
// Serves both forms of the indicator, as the layered window's alpha and as the tint strength of
// the picture, so the two show a similar strength of accent, 72 of 255 or about 28 percent.
constexpr BYTE kIndicatorAlpha = 72;

// Maps both corners in one call, which lets Windows keep left and right in order for a mirrored
// window. Without a window the rectangle comes back unchanged.
RECT ToScreen(HWND window, const RECT& client) {
  RECT r = client;
  if (window) MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool RegisterPaneDragClasses() {
  // Registered once per process; the static keeps the result, so a failure is not retried and
  // later calls keep returning false. Both classes start with DefWindowProcW; the real procedure
  // is put on each window after its creation.
  static const bool registered = [] {
    WNDCLASSEXW grip{sizeof(grip)};
    grip.lpfnWndProc = DefWindowProcW;
    grip.hInstance = GetModuleHandleW(nullptr);
    grip.hCursor = LoadCursorW(nullptr, IDC_SIZEALL);
    grip.lpszClassName = kPaneGripClass;
    WNDCLASSEXW aux = grip;
    aux.lpszClassName = kPaneDragAuxClass;
    return RegisterClassExW(&grip) != 0 && RegisterClassExW(&aux) != 0;
  }();
  return registered;
}

// How much of the pixel centred on (px, py) the grip's pill covers; `edge`
// gets the centre's distance outside the pill's rim, for the outline.
double PaneGripCoverage(double px, double py, int width, int height, int dpi, double* edge) {
  // The pill is a line segment thickened by r, so the distance to the segment gives its rounded
  // ends. At 96 dpi in a 72 by 18 grip it is 40 long with r 2.5, and dx stays 0 up to 17.5 from
  // the middle.
  const double L = std::min<double>(width, S(40, dpi));
  const double r = S(5, dpi) / 2.0;
  const double dx = std::max(0.0, std::fabs(px - width / 2.0) - (L / 2 - r));
  const double dy = py - height / 2.0;
  const double d = std::sqrt(dx * dx + dy * dy);
  if (edge) *edge = d - r;
  // A ramp one pixel wide smooths the rim: 0.5 exactly on it, 1 from half a pixel inside, 0 from
  // half a pixel outside.
  return std::clamp(0.5 - (d - r), 0.0, 1.0);
}

}  // namespace

// Gives premultiplied ARGB rows from the top down, a white pill with a darker outline. A negative
// or zero size gives an empty vector.
std::vector<uint32_t> PaneGripPixels(int width, int height, int dpi) {
  std::vector<uint32_t> pixels(static_cast<size_t>(std::max(0, width)) * std::max(0, height));
  // Outline width: a tenth of the pill's scaled thickness, but at least one pixel so that it does
  // not vanish at low dpi.
  const double m = std::max(S(5, dpi) / 10.0, 1.0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double edge = 0;
      const double c = PaneGripCoverage(x + 0.5, y + 0.5, width, height, dpi, &edge);
      // The outline's share, from 0 deep inside to 1 at the rim. White counts with 0.9 and the
      // black outline with 0.3. At 96 dpi a pixel centred on the rim has o 1 and coverage 0.5, so
      // alpha is 0.5 * 0.3 * 255, rounded to 38, and grey is 0.
      const double o = std::clamp(edge + m + 0.5, 0.0, 1.0);
      const double white = (1 - o) * 0.9;
      const double p = o * 0.3 + white;
      // Never fully clear: the whole grip rectangle stays hit-testable.
      const int a = std::max(1, static_cast<int>(std::lround(c * p * 255)));
      // White's part of the alpha. It cannot exceed a, as premultiplied pixels require, and the
      // test on p avoids a division by zero.
      const int g = c * p > 0 ? static_cast<int>(std::lround(a * white / p)) : 0;
      pixels[static_cast<size_t>(y) * width + x] =
          (static_cast<uint32_t>(a) << 24) | (g << 16) | (g << 8) | g;
    }
  }
  return pixels;
}

// Updates the drag for the pointer at `pt` and tells whether it has begun. `pt`, the panes and the
// state's own points must share one coordinate space; Move passes screen coordinates. Once started
// stays set, so moving back to the press point does not turn the drag into a click again.
bool PaneDragTrack(PaneDragState* s, POINT pt, const std::vector<RECT>& panes, int dpi) {
  if (!s->started) {
    const int threshold = S(kDragThreshold, dpi);
    if (std::abs(pt.x - s->pressPoint.x) < threshold &&
        std::abs(pt.y - s->pressPoint.y) < threshold) {
      return false;
    }
    s->started = true;
  }
  // Without panes this is just the threshold test; tearOut and targetIndex keep their values.
  if (panes.empty()) return true;
  RECT u = panes[0];
  for (const RECT& r : panes) UnionRect(&u, &u, &r);
  // Travel across the split's axis is what tears a pane out: sideways for stacked panes, up or
  // down for panes side by side. Travel along the axis picks the target instead.
  const int e = s->stacked ? std::abs(pt.x - s->pressPoint.x) : std::abs(pt.y - s->pressPoint.y);
  const int size = s->stacked ? s->paneRect.right - s->paneRect.left
                              : s->paneRect.bottom - s->paneRect.top;
  RECT around = u;
  InflateRect(&around, S(kTearOutSlack, dpi), S(kTearOutSlack, dpi));
  // Worked out afresh on each call, so going back cancels the tear-out. At 96 dpi a pane 240 high
  // in a side by side split tears out after 80 pixels, one 900 high after 120. More than the slack
  // outside all panes, it tears out whatever the travel.
  s->tearOut = PtInRect(&around, pt) ? e >= std::min(size / 3, S(kTearOutCap, dpi)) : true;
  int best = -1;
  int bestDistance = 0;
  for (size_t i = 0; i < panes.size(); ++i) {
    const int lo = s->stacked ? panes[i].top : panes[i].left;
    const int hi = s->stacked ? panes[i].bottom : panes[i].right;
    const int v = s->stacked ? pt.y : pt.x;
    // The nearest pane along the axis wins, so a pointer in the gap or past an end still has a
    // target, and a tie keeps the earlier pane. With panes 0 to 400 and 408 to 800, 403 is 4 from
    // the first and 5 from the second, so it picks the first; 404 picks the second.
    const int distance = v < lo ? lo - v : v >= hi ? v - hi + 1 : 0;
    if (best < 0 || distance < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  s->targetIndex = best;
  return true;
}

// Turns a finished drag into a sidebar move, or nothing if the pane stays in place, is torn out
// (Detach handles that) or is no longer in the row.
std::optional<SidebarMove> PaneDragMove(const PaneDragState& s, const SplitRow& row) {
  if (s.tearOut || s.targetIndex == s.fromIndex) return std::nullopt;
  int o = row.PaneIndex(s.tab);
  if (o < 0) return std::nullopt;
  SidebarMove move;
  move.key = row.key;
  move.dragFlag = true;
  // Two panes can only swap, so that move needs no indices. With more, `from` is the pane's place
  // in the row as it is now, not the index noted at the press.
  if (row.split && row.panes.size() == 2) {
    move.kind = SidebarMoveKind::kReversePanes;
  } else {
    move.kind = SidebarMoveKind::kMovePane;
    move.from = o;
    move.to = s.targetIndex;
  }
  return move;
}

IxoPaneGrip::~IxoPaneGrip() {
  destroying_ = true;
  // The list holds copies of the handles, so WM_DESTROY clearing the members does not disturb the
  // loop. IsWindow skips a popup that has already gone along with its owner.
  for (HWND w : {grip_, label_, indicator_}) {
    if (w && IsWindow(w)) DestroyWindow(w);
  }
  DropIndicatorPicture();
}

void IxoPaneGrip::DropIndicatorPicture() {
  if (indicatorPicture_) DeleteObject(indicatorPicture_);
  indicatorPicture_ = nullptr;
  // Cleared with the bitmap, so that PlaceIndicator does not take an old area for a current
  // picture.
  pictureArea_ = RECT{};
}

// Needs a window id, the window cache, at least two panes, and each pane's tab known and not
// bound. The sidebar must also have a row for the first pane's tab, because the moves are
// addressed by that row's key.
bool IxoPaneGrip::CanDragPanes(const std::vector<SplitPane>& panes) const {
  if (host_.SplitWindowId() <= 0 || !host_.HasWindowCache() || panes.size() < 2) return false;
  for (const SplitPane& pane : panes) {
    bool known = false;
    if (host_.TabBound(pane.tab, &known) || !known) return false;
  }
  return FindSplitRow(host_.SidebarRows(), panes[0].tab, nullptr);
}

void IxoPaneGrip::Hide() {
  // With tab_ at 0 a press can no longer begin a drag.
  tab_ = 0;
  if (grip_ && IsWindowVisible(grip_)) ShowWindow(grip_, SW_HIDE);
}

// Shows the grip for the pane whose top strip holds the cursor, given in screen coordinates, and
// hides it otherwise. During a drag it leaves everything alone, since the grip holds the mouse
// capture and must stay visible.
void IxoPaneGrip::Update(const std::vector<SplitPane>& panes, POINT cursor) {
  if (drag_.active) return;
  if (!CanDragPanes(panes)) {
    Hide();
    return;
  }
  std::map<int, int> kinds;
  if (host_.SurfaceKinds(&kinds)) {
    for (const SplitPane& pane : panes) {
      // One pane with an entry in the surface kinds is enough to hide the grip for the whole
      // split.
      if (kinds.count(pane.tab)) {
        Hide();
        return;
      }
    }
  }
  // Under a view of the shell's own (the Library's dimming, a group's overview)
  // the panes are out of sight, the grip's place too.
  if (host_.ShellViewCovers(cursor)) {
    Hide();
    return;
  }
  // While the pointer is on the visible grip it stays put, without a new look at the strips.
  RECT own{};
  if (grip_ && IsWindowVisible(grip_) && GetWindowRect(grip_, &own) && PtInRect(&own, cursor)) {
    return;
  }
  const HWND shell = host_.SplitShellWindow();
  const int dpi = host_.SplitDpi();
  const SplitPane* hit = nullptr;
  for (const SplitPane& pane : panes) {
    if (host_.NotchCovers(pane.rect)) continue;
    RECT strip = pane.rect;
    // A pane shorter than the strip is tested over its own height only.
    strip.bottom = std::min<LONG>(strip.top + S(kGripStrip, dpi), strip.bottom);
    const RECT screen = ToScreen(shell, strip);
    if (PtInRect(&screen, cursor)) hit = &pane;
  }
  const bool leftDown = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
  // Over the chip the pointer is on the chip, not on the pane's top.
  const HWND under = WindowFromPoint(cursor);
  const bool overShell = under && (under == grip_ || (shell && GetAncestor(under, GA_ROOT) == shell));
  // With the left button down the grip does not appear on a new pane, so a drag begun elsewhere
  // that passes a pane's top does not bring it up. The pane it already belongs to keeps it.
  if (hit && (!leftDown || hit->tab == tab_) && overShell) {
    Show(hit->tab, hit->rect);
    return;
  }
  Hide();
}

// Creates the grip on first use, moves it to the top centre of `pane` (shell client coordinates)
// and redraws it only when its size changes.
void IxoPaneGrip::Show(int tab, const RECT& pane) {
  if (!RegisterPaneDragClasses()) return;
  const HWND shell = host_.SplitShellWindow();
  const int dpi = host_.SplitDpi();
  const int width = std::min<int>(pane.right - pane.left, S(72, dpi));
  const int height = S(18, dpi);
  POINT at{(pane.left + pane.right - width) / 2, pane.top};
  if (shell) ClientToScreen(shell, &at);
  const bool existed = grip_ != nullptr;
  // Where no compositor blends top-level windows (Wine's X11 desktop) the
  // pill's clear surround would show black: the pill is cut out instead.
  const bool composes = DesktopComposes();
  if (!grip_) {
    grip_ = CreateWindowExW(WS_EX_NOACTIVATE | (composes ? WS_EX_LAYERED : 0) | WS_EX_TOOLWINDOW,
                            kPaneGripClass, L"", WS_POPUP, at.x, at.y, width, height, shell,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!grip_) return;
    // The pointer goes in before the procedure, so that GripProc finds its object from its first
    // message on.
    SetWindowLongPtrW(grip_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(grip_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IxoPaneGrip::GripProc));
  }
  tab_ = tab;
  RaiseSplitPopup(grip_, shell, at, SIZE{width, height});
  // A layered window keeps its picture and a shaped one its region when moved, so the same size
  // needs no new drawing.
  if (existed && gripSize_.cx == width && gripSize_.cy == height) return;
  gripSize_ = SIZE{width, height};
  if (!composes) {
    ShapeChildWindow(grip_, width, height, [width, height, dpi](double x, double y) {
      return PaneGripCoverage(x, y, width, height, dpi, nullptr);
    });
    return;
  }
  uint32_t* bits = nullptr;
  HBITMAP bitmap = CreateTopDownDib(width, height, &bits);
  if (!bitmap) return;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  if (memory) {
    const std::vector<uint32_t> pixels = PaneGripPixels(width, height, dpi);
    std::copy(pixels.begin(), pixels.end(), bits);
    HGDIOBJ old = SelectObject(memory, bitmap);
    POINT source{0, 0};
    SIZE size{width, height};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(grip_, screen, &at, &size, memory, &source, 0, &blend, ULW_ALPHA);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
}

// Used for the grip without per-pixel alpha, whose region already cuts the pill out; this gives
// the colours within it.
void IxoPaneGrip::PaintOpaqueGrip(HDC dc) {
  // The pill as it shows over a light page: each premultiplied pixel over white.
  const int width = gripSize_.cx, height = gripSize_.cy;
  uint32_t* bits = nullptr;
  HBITMAP bitmap = width > 0 && height > 0 ? CreateTopDownDib(width, height, &bits) : nullptr;
  if (!bitmap) return;
  const std::vector<uint32_t> pixels = PaneGripPixels(width, height, host_.SplitDpi());
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t alpha = pixels[i] >> 24, grey = pixels[i] & 0xFF;
    // Source-over on white for premultiplied pixels: the rim's alpha 38 with grey 0 gives 217.
    const uint32_t v = std::min<uint32_t>(255, grey + 255 - alpha);
    bits[i] = 0xFF000000u | (v << 16) | (v << 8) | v;
  }
  if (HDC memory = CreateCompatibleDC(dc)) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  DeleteObject(bitmap);
}

// Notes where the press happened and which pane it took, without moving anything yet. Nothing
// begins if the grip belongs to no pane or the split cannot be dragged now.
void IxoPaneGrip::Begin(POINT cursor) {
  // Split operations refuse while an agent drives the window.
  if (host_.IsAgentDriven()) return;
  const std::vector<SplitPane> panes = host_.SplitPanes();
  if (tab_ == 0 || !CanDragPanes(panes)) return;
  for (size_t i = 0; i < panes.size(); ++i) {
    if (panes[i].tab != tab_) continue;
    drag_ = PaneDragState{};
    drag_.tab = tab_;
    drag_.fromIndex = static_cast<int>(i);
    // In screen coordinates like pressPoint, since PaneDragTrack compares both with the cursor.
    drag_.paneRect = ToScreen(host_.SplitShellWindow(), panes[i].rect);
    bool stacked = false;
    if (host_.SplitOfTab(tab_, &stacked)) drag_.stacked = stacked;
    drag_.pressPoint = cursor;
    drag_.targetIndex = drag_.fromIndex;
    drag_.active = true;
    // Capture keeps the mouse messages coming to the grip after the pointer has left its small
    // rectangle.
    if (grip_) SetCapture(grip_);
    return;
  }
}

// Makes a hidden one-pixel popup owned by the shell window; the caller sizes and shows it later.
// It takes no activation. The alpha applies only to a layered window.
HWND IxoPaneGrip::MakeAux(BYTE alpha, bool round, bool layered) {
  if (!RegisterPaneDragClasses()) return nullptr;
  HWND w = CreateWindowExW(WS_EX_NOACTIVATE | (layered ? WS_EX_LAYERED : 0) | WS_EX_TOOLWINDOW |
                               WS_EX_TRANSPARENT,
                           kPaneDragAuxClass, L"", WS_POPUP, 0, 0, 1, 1,
                           host_.SplitShellWindow(), nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!w) return nullptr;
  SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IxoPaneGrip::AuxProc));
  if (layered) SetLayeredWindowAttributes(w, 0, alpha, LWA_ALPHA);
  if (round) {
    const DWORD corner = 2;  // DWMWCP_ROUND
    // Windows versions that do not know this attribute refuse it, and the corners stay square.
    DwmSetWindowAttribute(w, 33 /* DWMWA_WINDOW_CORNER_PREFERENCE */, &corner, sizeof(corner));
  }
  return w;
}

// One step of the drag, with `pt` in screen coordinates. It ends the drag on Escape or when the
// split has changed, hands it to the sidebar at the border, or else updates the label and
// indicator.
void IxoPaneGrip::Move(POINT pt, bool escapeHeld) {
  if (!drag_.active) return;
  if (escapeHeld) {
    End(false);
    return;
  }
  const int dpi = host_.SplitDpi();
  const bool wasStarted = drag_.started;
  // The threshold is tried on a copy with no panes, so that a press with a tiny movement leaves
  // drag_ untouched.
  PaneDragState probe = drag_;
  if (!PaneDragTrack(&probe, pt, {}, dpi)) return;
  if (!wasStarted) {
    drag_.started = true;
    if (chip_) chip_->Hide();
  }
  const std::vector<SplitPane> panes = host_.SplitPanes();
  // The split can change during the drag. If the tab no longer sits at fromIndex, the indices
  // would point to other panes, so the drag is dropped.
  if (!CanDragPanes(panes) || drag_.fromIndex < 0 ||
      drag_.fromIndex >= static_cast<int>(panes.size()) ||
      panes[drag_.fromIndex].tab != drag_.tab) {
    End(false);
    return;
  }
  const HWND shell = host_.SplitShellWindow();
  std::vector<RECT> screens;
  for (const SplitPane& pane : panes) screens.push_back(ToScreen(shell, pane.rect));
  POINT client = pt;
  if (shell) ScreenToClient(shell, &client);
  RECT clientRect{};
  if (shell) GetClientRect(shell, &clientRect);
  const IxoShellLayout layout = host_.SplitLayout();
  // Inside the window but outside the content, the pointer may be on the sidebar's side: above the
  // content in the comfortable layout, left of it in the others unless the sidebar is hidden.
  // Outside the window it goes on as a normal drag, which can tear the pane out.
  if (PtInRect(&clientRect, client) && !PtInRect(&layout.content, client)) {
    const bool handOff = layout.mode == kIxoShellLayoutComfortable
                             ? client.y < layout.content.top
                             : !host_.SidebarHidden() && client.x < layout.content.left;
    if (handOff) {
      HandToSidebar(drag_.tab, GetTickCount64());
      return;
    }
  }
  PaneDragTrack(&drag_, pt, screens, dpi);
  if (!label_) label_ = MakeAux(235, /*round=*/true, /*layered=*/true);
  if (label_ && FindSplitRow(host_.SidebarRows(), drag_.tab, nullptr)) {
    // Set off from the pointer so that the label does not lie under it.
    SetWindowPos(label_, HWND_TOP, pt.x + S(12, dpi), pt.y + S(14, dpi), S(200, dpi),
                 S(28, dpi), SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  if (drag_.tearOut || drag_.targetIndex == drag_.fromIndex) {
    if (indicator_) ShowWindow(indicator_, SW_HIDE);
    return;
  }
  // Without a compositor a see-through indicator shows as an opaque accent
  // block over the pane: it paints a tinted picture of the pane instead.
  if (!indicator_) indicator_ = MakeAux(kIndicatorAlpha, /*round=*/false, DesktopComposes());
  if (!indicator_) return;
  // The same pane twice: the screen rectangle places the window, the client one says which shell
  // pixels to picture.
  PlaceIndicator(screens[drag_.targetIndex], panes[drag_.targetIndex].rect);
}

void IxoPaneGrip::PlaceIndicator(const RECT& r, const RECT& client) {
  // Asked of the window itself, since its form was fixed when it was made. A picture is taken
  // again only for another target area, or if none could be made before.
  const bool pictured = (GetWindowLongPtrW(indicator_, GWL_EXSTYLE) & WS_EX_LAYERED) == 0;
  const bool repaint = pictured && (!indicatorPicture_ || !EqualRect(&pictureArea_, &client));
  if (repaint) {
    DropIndicatorPicture();
    // Read before the indicator moves: the shell's own pixels, never the
    // indicator's.
    indicatorPicture_ = TintedPictureOf(host_.SplitShellWindow(), client,
                                        host_.SplitPalette().accent, kIndicatorAlpha);
    if (indicatorPicture_) pictureArea_ = client;
  }
  // Directly below the label. Wine restacks a window on X only when it goes
  // to the top, so the indicator goes there and the label back over it.
  const bool labelShown = label_ && IsWindowVisible(label_);
  const bool stacked = IsWindowVisible(indicator_) &&
                       (!labelShown || GetWindow(label_, GW_HWNDNEXT) == indicator_);
  // Once the order is right, later moves leave it alone, which saves raising both windows at each
  // mouse move.
  SetWindowPos(indicator_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOACTIVATE | SWP_SHOWWINDOW | (stacked ? SWP_NOZORDER : 0));
  if (!stacked && labelShown) {
    SetWindowPos(label_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  if (repaint) InvalidateRect(indicator_, nullptr, FALSE);
}

// Takes down everything the drag shows, for commit, cancel and hand-off alike. Callers that still
// need the drag's data copy it first.
void IxoPaneGrip::ReleaseDrag() {
  drag_.active = false;
  if (label_) ShowWindow(label_, SW_HIDE);
  if (indicator_) ShowWindow(indicator_, SW_HIDE);
  DropIndicatorPicture();
  if (grip_ && GetCapture() == grip_) {
    // ReleaseCapture sends WM_CAPTURECHANGED before it returns; the flag keeps GripProc from
    // treating that as a cancel.
    drag_.releasingCapture = true;
    ReleaseCapture();
    drag_.releasingCapture = false;
  }
  Hide();
}

void IxoPaneGrip::End(bool commit) {
  if (!drag_.active) return;
  // Copied and released before any move is applied, so the host can change the panes with no drag
  // active and no capture held. A press that did not pass the threshold ends here without effect.
  const PaneDragState state = drag_;
  ReleaseDrag();
  if (!commit || !state.started) return;
  if (state.tearOut) {
    Detach(state.tab);
    return;
  }
  if (state.targetIndex == state.fromIndex) return;
  SplitRow row;
  if (!FindSplitRow(host_.SidebarRows(), state.tab, &row)) return;
  if (auto move = PaneDragMove(state, row)) host_.ApplySidebarMove(*move);
}

// Takes the tab out of its split: with three or more panes only its own pane is removed, with two
// the split is dissolved. A row not marked as split is unsplit only for its first pane.
void IxoPaneGrip::Detach(int tab) {
  SplitRow row;
  if (!FindSplitRow(host_.SidebarRows(), tab, &row)) return;
  const ixo_framework::WindowId window = host_.SplitWindowId();
  if (window <= 0 || !host_.HasFramework()) return;
  const int n = static_cast<int>(row.panes.size());
  if (row.split && n >= 3) {
    const int e = row.PaneIndex(tab);
    if (e < 0) return;
    // The active tab gives up its place to a neighbour before it leaves: the next pane, or the
    // previous one for the last. Of three panes, removing index 2 activates index 1.
    if (tab == host_.SidebarActiveTab()) {
      const int next = e + 1 < n ? e + 1 : e - 1;
      if (next >= 0 && row.panes[next].tab > 0) host_.ActivateTab(window, row.panes[next].tab);
    }
    SidebarMove move;
    move.kind = SidebarMoveKind::kRemovePane;
    move.key = row.key;
    move.from = e;
    host_.ApplySidebarMove(move);
    return;
  }
  if ((row.split && n == 2) || (!row.split && row.PaneIndex(tab) == 0)) {
    SidebarMove move;
    move.kind = SidebarMoveKind::kUnsplit;
    move.key = row.key;
    host_.ApplySidebarMove(move);
  }
}

// Ends the pane drag and detaches the tab, then polls every 30 ms, as the sidebar drag can start
// only once the tab has a row of its own.
void IxoPaneGrip::HandToSidebar(int tab, uint64_t now) {
  ReleaseDrag();
  Detach(tab);
  handoffTab_ = tab;
  handoffDeadline_ = now + kSidebarHandoffMs;
  if (HWND shell = host_.SplitShellWindow()) SetTimer(shell, kTimerSidebarHandoff, 30, nullptr);
}

void IxoPaneGrip::EndHandoff() {
  handoffTab_ = 0;
  if (HWND shell = host_.SplitShellWindow()) KillTimer(shell, kTimerSidebarHandoff);
}

// Returns true while still waiting for the row, false once the hand-off has started a drag or been
// given up. It gives up when the button is released, the deadline has passed or another sidebar
// drag exists; a tick exactly at the deadline still counts.
bool IxoPaneGrip::HandoffTick(uint64_t now, bool leftDown, POINT cursor) {
  const HWND shell = host_.SplitShellWindow();
  auto stop = [&] {
    handoffTab_ = 0;
    if (shell) KillTimer(shell, kTimerSidebarHandoff);
    return false;
  };
  if (handoffTab_ == 0 || !leftDown || now > handoffDeadline_ || host_.SidebarDragExists()) {
    return stop();
  }
  for (const SplitRow& row : host_.SidebarRows()) {
    // The row must hold just this tab and have a real area, because the drag starts from its
    // centre.
    if (row.split || row.panes.size() != 1 || row.panes[0].tab != handoffTab_ ||
        row.rect.left >= row.rect.right || row.rect.top >= row.rect.bottom) {
      continue;
    }
    // Kept here because stop() clears handoffTab_.
    const int tab = handoffTab_;
    stop();
    const POINT centre{(row.rect.left + row.rect.right) / 2, (row.rect.top + row.rect.bottom) / 2};
    host_.BeginSidebarTabDrag(SidebarItemKey::Tab(tab), centre);
    host_.SidebarDragTo(cursor);
    if (host_.SidebarDragExists() && !host_.SidebarDragActive()) {
      // A drag that exists but is not active yet gets a detour of four system drag distances, 16
      // pixels for a distance of 4, and then returns to the cursor.
      host_.SidebarDragTo(POINT{cursor.x + 4 * GetSystemMetrics(SM_CXDRAG),
                                cursor.y + 4 * GetSystemMetrics(SM_CYDRAG)});
      host_.SidebarDragTo(cursor);
    }
    return false;
  }
  return true;
}

// Paints both helper windows and tells them apart by handle. The indicator is its tinted picture
// or plain accent colour, which the layered form makes see-through by its window alpha.
void IxoPaneGrip::PaintAux(HWND window, HDC dc) {
  const IxoPalette palette = host_.SplitPalette();
  RECT client{};
  GetClientRect(window, &client);
  if (window == indicator_) {
    HDC memory = indicatorPicture_ ? CreateCompatibleDC(dc) : nullptr;
    if (!memory) {
      FillSolidRect(dc, &client, palette.accent);
      return;
    }
    HGDIOBJ old = SelectObject(memory, indicatorPicture_);
    BitBlt(dc, 0, 0, pictureArea_.right - pictureArea_.left,
           pictureArea_.bottom - pictureArea_.top, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    return;
  }
  FillSolidRect(dc, &client, palette.popupBackground);
  SplitRow row;
  if (drag_.active && FindSplitRow(host_.SidebarRows(), drag_.tab, &row)) {
    const int dpi = host_.SplitDpi();
    const SplitRowPane& pane = row.panes[row.PaneIndex(drag_.tab)];
    const int middle = (client.top + client.bottom) / 2;
    // At 96 dpi in a label 200 by 28 the icon spans 8 to 24 across and 6 to 22 down, and the text
    // runs from 30 to 192.
    const RECT icon{client.left + S(8, dpi), middle - S(8, dpi),
                    client.left + S(8, dpi) + S(16, dpi), middle - S(8, dpi) + S(16, dpi)};
    if (!pane.favicon.empty()) {
      DrawFaviconOver(dc, icon, pane.favicon, pane.faviconWidth, pane.faviconHeight,
                      palette.popupBackground);
    } else {
      DrawGlyph(dc, &icon, L"\xE774", S(16, dpi), palette.textSecondary);
    }
    const std::wstring text = pane.title.empty() ? SplitChipHostLabel(pane.url) : pane.title;
    HFONT font = CreateUiFont(dpi, 12, FW_NORMAL);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, palette.text);
    RECT label{icon.right + S(6, dpi), client.top, client.right - S(8, dpi), client.bottom};
    IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &label,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    // The old font goes back first, as GDI does not free an object properly while it is selected.
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(font);
  }
  HBRUSH border = CreateSolidBrush(palette.border);
  FrameRect(dc, &client, border);
  DeleteObject(border);
}

LRESULT CALLBACK IxoPaneGrip::GripProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return DispatchSplitWindowMessage<IxoPaneGrip>(
      hwnd, msg, wp, lp, "pane grip", [&](IxoPaneGrip& self) -> std::optional<LRESULT> {
        POINT cursor{};
        switch (msg) {
          case WM_DESTROY:
            // Also reached when the owner's destruction takes the grip along; a later Show then
            // creates a new one.
            self.grip_ = nullptr;
            self.tab_ = 0;
            self.drag_.active = false;
            return 0;
          case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
          case WM_ERASEBKGND:
            return 1;
          case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (dc) self.PaintOpaqueGrip(dc);
            EndPaint(hwnd, &ps);
            return 0;
          }
          case WM_MOUSEMOVE:
            // The cursor is read in screen coordinates, the space drag_ uses. Escape is polled
            // because the grip does not take activation and so gets no key messages.
            if (self.drag_.active && GetCursorPos(&cursor)) {
              self.Move(cursor, GetAsyncKeyState(VK_ESCAPE) < 0);
            }
            return 0;
          case WM_LBUTTONDOWN:
            if (GetCursorPos(&cursor)) self.Begin(cursor);
            return 0;
          case WM_LBUTTONUP:
            self.End(true);
            return 0;
          case WM_CAPTURECHANGED:
            // Another window taking the capture cancels the drag, since the button's release may
            // no longer arrive here.
            if (self.drag_.active && !self.drag_.releasingCapture) self.End(false);
            return 0;
          default:
            return std::nullopt;
        }
      });
}

LRESULT CALLBACK IxoPaneGrip::AuxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return DispatchSplitWindowMessage<IxoPaneGrip>(
      hwnd, msg, wp, lp, "pane drag window", [&](IxoPaneGrip& self) -> std::optional<LRESULT> {
        switch (msg) {
          case WM_DESTROY:
            // Both helpers share this procedure, so the handle decides which member to clear; Move
            // makes a new window when it next needs one.
            if (self.label_ == hwnd) self.label_ = nullptr;
            if (self.indicator_ == hwnd) self.indicator_ = nullptr;
            return 0;
          case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            self.PaintAux(hwnd, dc);
            EndPaint(hwnd, &ps);
            return 0;
          }
          case WM_ERASEBKGND:
            // PaintAux fills the area itself, so erasing first would only add flicker.
            return 1;
          case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
          default:
            return std::nullopt;
        }
      });
}

}  // namespace ixo_client
