/*
 * Shows a small popup over a split pane other than the active one, with the page's icon, its host
 * and a menu button, and turns clicks into tab activation or split changes. UpdateHover takes the
 * cursor and a time, picks the pane, and then shows the chip, lets a leave delay run or hides it.
 * Show sizes, places and stacks the popup; Paint and OnClick look the row up again through tab_,
 * the shared state, where zero means no pane. For a menu choice, one SplitMenuInput both builds
 * the items and translates the chosen id into a sidebar move.
 */
#include "ixo_split_chip.h"

#include <dwmapi.h>

#include <algorithm>

#include "ixo_bookmarks_bar.h"
#include "ixo_builtin_icons.h"
#include "ixo_fonts.h"
#include "ixo_i18n.h"
#include "ixo_pane_grip.h"
#include "ixo_shapes.h"
#include "ixo_text_draw.h"
#include "ixo_url_display.h"

namespace ixo_client {
namespace {

// MulDiv rounds to the nearest integer: 5 at 144 dpi is 7.5 and becomes 8.
int S(int v, int dpi) { return MulDiv(v, dpi, 96); }

bool EmptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Both corners are mapped in one call, as two points. Without a window the rectangle comes back
// unchanged.
RECT ToScreen(HWND window, const RECT& client) {
  RECT r = client;
  if (window) MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

// Shows, moves and sizes the popup without activating it. It goes to the top while the shell, or a
// window it owns, is in front; otherwise it is placed just above the shell.
void RaiseSplitPopup(HWND popup, HWND shell, POINT at, SIZE size) {
  HWND after = HWND_TOP;
  UINT flags = SWP_SHOWWINDOW | SWP_NOACTIVATE;
  const HWND front = GetForegroundWindow();
  if (shell && (!front || GetAncestor(front, GA_ROOTOWNER) != shell)) {
    // The top would float the popup over the window in front of the shell.
    after = GetWindow(shell, GW_HWNDPREV);
    // Nothing lies above the shell, so the top is the right place after all.
    if (!after) {
      after = HWND_TOP;
    } else if (after == popup) {
      // The popup already sits directly above the shell. A window can't be inserted after itself,
      // so the order is left alone.
      flags |= SWP_NOZORDER;
    }
  }
  SetWindowPos(popup, after, at.x, at.y, size.cx, size.cy, flags);
}

bool PointerOnShell(POINT screen, HWND shell) {
  const HWND under = WindowFromPoint(screen);
  if (!under || !shell) return false;
  // GA_ROOT climbs from a child window to its top-level parent without following owners, hence the
  // separate owner test below.
  if (GetAncestor(under, GA_ROOT) == shell) return true;
  // The shell's own auxiliary windows (chip, grip, caption island) never
  // take the activation; a dialog of the shell does.
  return GetWindow(under, GW_OWNER) == shell &&
         (GetWindowLongPtrW(under, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0;
}

// Samples the four corners and the middle rather than the whole area. The chip itself passes when
// it already lies there, since the shell owns it and it carries WS_EX_NOACTIVATE.
bool AreaOnShell(const RECT& screen, HWND shell) {
  const LONG midX = (screen.left + screen.right) / 2, midY = (screen.top + screen.bottom) / 2;
  // Right and bottom edges are exclusive, so the points sit just inside: 100 to 200 is probed at
  // 101, 150 and 198.
  const POINT points[] = {{screen.left + 1, screen.top + 1}, {screen.right - 2, screen.top + 1},
                          {midX, midY}, {screen.left + 1, screen.bottom - 2},
                          {screen.right - 2, screen.bottom - 2}};
  for (const POINT& p : points) {
    if (!PointerOnShell(p, shell)) return false;
  }
  return true;
}

bool SplitRow::Contains(int tab) const { return PaneIndex(tab) >= 0; }

int SplitRow::PaneIndex(int tab) const {
  for (size_t i = 0; i < panes.size(); ++i) {
    if (panes[i].tab == tab) return static_cast<int>(i);
  }
  return -1;
}

// Hands out a copy, so the result outlives the list it was found in. On failure out stays
// untouched; it may be null when the caller needs just the answer.
bool FindSplitRow(const std::vector<SplitRow>& rows, int tab, SplitRow* out) {
  for (const SplitRow& row : rows) {
    if (row.Contains(tab)) {
      if (out) *out = row;
      return true;
    }
  }
  return false;
}

std::wstring SplitChipHostLabel(const std::wstring& text) {
  // The host and its port, read past any user information; without a host
  // the address shows as it is.
  std::optional<std::wstring> host = HostAndPortOfUrl(text);
  if (!host) return text;
  // The prefix is matched in lower case. A host that is nothing but the prefix would erase to an
  // empty label, and the full text is returned instead.
  if (host->size() >= 4 && host->compare(0, 4, L"www.") == 0) host->erase(0, 4);
  return host->empty() ? text : *host;
}

// A bound row keeps its structure: swapping, moving and unsplitting are disabled, while converting
// the layout and closing the pane stay enabled. The ids must match those that SplitMenuMove and
// RunMenu compare.
std::vector<SplitMenuItem> BuildSplitPaneMenu(const SplitMenuInput& in) {
  const bool free = !in.bound;
  const int n = in.paneCount;
  const int i = in.activeIndex;
  std::vector<SplitMenuItem> items;
  // Two panes can only trade places, so one item is enough; from three on, the active pane moves a
  // step back or forward.
  if (n < 3) {
    items.push_back({"tab.reversePanes", L"Swap panes", free});
  } else {
    items.push_back({"split.movePaneBack",
                     I18nString(in.stacked ? "sidebar.tabContextMenu.movePaneUp"
                                           : "sidebar.tabContextMenu.movePaneLeft"),
                     free && i > 0});
    // An activeIndex of -1 disables both moves. With three panes and index 0, back is off and
    // forward is on, since 0 + 1 < 3.
    items.push_back({"split.movePaneForward",
                     I18nString(in.stacked ? "sidebar.tabContextMenu.movePaneDown"
                                           : "sidebar.tabContextMenu.movePaneRight"),
                     free && i >= 0 && i + 1 < n});
  }
  items.push_back(
      {"tab.convertSplit", in.stacked ? L"Convert to side by side" : L"Convert to stacked", true});
  items.push_back({"tab.removeSplit", n < 3 ? L"Unsplit" : L"Remove from split", free});
  // Its empty id can't act as a choice: RunMenu takes an empty answer as nothing chosen.
  items.push_back({"", L"", true});
  items.push_back({"split.closePane", L"Close pane", true});
  return items;
}

// Returns nothing for an id that is not a sidebar move, such as closing a pane. It does not test
// whether the item was enabled; RunMenu does that first.
std::optional<SidebarMove> SplitMenuMove(const std::string& id, const SidebarItemKey& key,
                                         const SplitMenuInput& in) {
  SidebarMove move;
  move.key = key;
  if (id == "tab.removeSplit") {
    move.kind = SidebarMoveKind::kUnsplit;
  } else if (id == "tab.reversePanes") {
    move.kind = SidebarMoveKind::kReversePanes;
  } else if (id == "tab.convertSplit") {
    move.kind = SidebarMoveKind::kConvertSplit;
    // Names the layout to change to, not the present one: a stacked row asks for "vertical".
    move.layout = in.stacked ? "vertical" : "horizontal";
  } else if (id == "split.movePaneBack" || id == "split.movePaneForward") {
    move.kind = SidebarMoveKind::kMovePane;
    move.from = in.activeIndex;
    // No range check here, as the menu enables a move only when its target exists. Back from index
    // 1 gives 0.
    move.to = in.activeIndex + (id == "split.movePaneBack" ? -1 : 1);
  } else {
    return std::nullopt;
  }
  return move;
}

// labelWidth is in device pixels, the other sizes are at 96 dpi. The 30 covers the margin, icon
// and gap that Paint lays out on the left (8 + 16 + 6), the 34 those on the right (6 + 20 + 8). A
// label 100 wide at 96 dpi gives 164 by 28.
SIZE SplitChipSize(int labelWidth, int dpi) {
  const int label = std::min(labelWidth, S(220, dpi));
  return SIZE{S(30, dpi) + S(34, dpi) + label, S(28, dpi)};
}

IxoSplitChip::~IxoSplitChip() {
  // Set first, because DestroyWindow delivers WM_DESTROY before it returns.
  destroying_ = true;
  // The shell owns the popup, and Windows destroys owned windows with their owner, so the handle
  // may already be dead.
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
}

bool IxoSplitChip::RowOf(int tab, SplitRow* row, int* pane) const {
  if (!FindSplitRow(host_.SidebarRows(), tab, row)) return false;
  if (pane) *pane = row->PaneIndex(tab);
  return true;
}

// The window is kept for the next Show. Clearing tab_ makes that Show repaint even for the same
// tab.
void IxoSplitChip::Hide() {
  tab_ = 0;
  leaveTick_ = 0;
  if (window_ && IsWindowVisible(window_)) ShowWindow(window_, SW_HIDE);
}

void IxoSplitChip::UpdateHover(POINT cursor, uint64_t now) {
  // Chip and grip stay as they are until the drag ends.
  if (grip_ && grip_->dragging()) return;
  auto hideBoth = [this] {
    Hide();
    if (grip_) grip_->Hide();
  };
  const HWND shell = host_.SplitShellWindow();
  const int active = host_.SidebarActiveTab();
  bool stacked = false;
  if (!shell || host_.SplitWindowId() <= 0 || !host_.HasWindowCache() || active <= 0 ||
      !host_.SplitOfTab(active, &stacked) || host_.FloatingSidebarRevealed()) {
    hideBoth();
    return;
  }
  const std::vector<SplitPane> panes = host_.SplitPanes();
  // A pane with an empty rectangle offers no place for the chip or the grip, so one is enough to
  // hide both.
  if (panes.size() < 2 ||
      std::any_of(panes.begin(), panes.end(), [](const SplitPane& p) { return EmptyRect(p.rect); })) {
    hideBoth();
    return;
  }
  if (grip_) grip_->Update(panes, cursor);
  const SplitPane* hit = nullptr;
  const SplitPane* current = nullptr;
  const SplitPane* first = nullptr;
  for (const SplitPane& pane : panes) {
    // The active pane gets no chip, so the pointers below refer to the other panes.
    if (pane.tab == active) continue;
    if (!first) first = &pane;
    if (pane.tab == tab_) current = &pane;
    const RECT screen = ToScreen(shell, pane.rect);
    if (PtInRect(&screen, cursor)) hit = &pane;
  }
  // The pane under the cursor wins, then the one the chip already shows, then the first. Keeping
  // the current one leaves the chip in place during the leave delay when the cursor moves to the
  // active pane.
  const SplitPane* target = hit ? hit : current ? current : first;
  if (!target) {
    Hide();
    return;
  }
  std::map<int, int> kinds;
  // If the kinds can't be read, this test is skipped and the chip may show. A tab missing from the
  // map counts as kind 0.
  if (host_.SurfaceKinds(&kinds)) {
    auto kind = [&kinds](int tab) {
      auto it = kinds.find(tab);
      return it == kinds.end() ? 0 : it->second;
    };
    if (kind(target->tab) == 1 || kind(target->tab) == 2 || kind(active) == 1) {
      Hide();
      return;
    }
  }
  const RECT targetScreen = ToScreen(shell, target->rect);
  RECT chip{};
  const bool onChip = window_ && IsWindowVisible(window_) && GetWindowRect(window_, &chip) &&
                      PtInRect(&chip, cursor);
  // A pane under another window, or under a view of the shell's own, is not
  // hovered; the chip's own menu is no such window, the chip keeps its place
  // until the menu returns.
  if ((PtInRect(&targetScreen, cursor) || onChip) && !host_.ShellViewCovers(cursor) &&
      (menuRunning_ || PointerOnShell(cursor, shell))) {
    // Returning to the pane or the chip in time cancels a running leave delay.
    leaveTick_ = 0;
    Show(target->tab, target->rect);
    return;
  }
  if (tab_ != 0) {
    if (leaveTick_ == 0) {
      // Zero means that no delay is running, so a clock value of 0 is stored as 1.
      leaveTick_ = std::max<uint64_t>(now, 1);
    } else if (now - leaveTick_ >= kSplitChipLeaveMs) {
      Hide();
    }
  }
}

// pane is in the shell's client pixels. Called again while the cursor stays, it also moves a
// visible chip along with its pane.
void IxoSplitChip::Show(int tab, const RECT& pane) {
  SplitRow row;
  int index = -1;
  if (!RowOf(tab, &row, &index) || index < 0) return;
  // The class is registered on the first call and the result kept, so a failed registration is not
  // retried.
  static const ATOM atom = [] {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.style = CS_DROPSHADOW;
    wc.lpfnWndProc = &IxoSplitChip::WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kSplitChipClass;
    return RegisterClassExW(&wc);
  }();
  if (!atom) return;
  const HWND shell = host_.SplitShellWindow();
  const int dpi = host_.SplitDpi();
  const std::wstring label = SplitChipHostLabel(row.panes[index].url);
  int labelWidth = S(60, dpi);
  // Measured with the font Paint uses, or the label would not fit its space. Without a DC the
  // width of 60 set above stands.
  if (HDC dc = GetDC(shell)) {
    HFONT font = CreateUiFont(dpi, 12, FW_NORMAL);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE extent{};
    GetTextExtentPoint32W(dc, label.c_str(), static_cast<int>(label.size()), &extent);
    labelWidth = std::min<int>(extent.cx, S(220, dpi));
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(font);
    ReleaseDC(shell, dc);
  }
  const SIZE size = SplitChipSize(labelWidth, dpi);
  // Top right corner of the pane with a margin of 8: at 96 dpi a pane ending at 800 and a chip 164
  // wide give x = 628.
  POINT at{pane.right - size.cx - S(8, dpi), pane.top + S(8, dpi)};
  if (shell) ClientToScreen(shell, &at);
  // Where another window lies over the chip's place the chip would float over
  // it: X stacks a window that Wine maps at the top, whatever the z-order says.
  if (shell && !AreaOnShell(RECT{at.x, at.y, at.x + size.cx, at.y + size.cy}, shell)) {
    Hide();
    return;
  }
  if (!window_) {
    // For a WS_POPUP window the parent argument sets the owner, which keeps the chip above the
    // shell and lets PointerOnShell recognise it.
    window_ = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kSplitChipClass, L"",
                              WS_POPUP, at.x, at.y, size.cx, size.cy, shell, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (!window_) return;
    // Messages sent during creation arrive before this pointer is stored.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    const DWORD round = 2;  // DWMWCP_ROUND
    DwmSetWindowAttribute(window_, 33 /* DWMWA_WINDOW_CORNER_PREFERENCE */, &round,
                          sizeof(round));
  }
  const int previous = tab_;
  // Set before the popup is shown, because painting reads the tab from here.
  tab_ = tab;
  RaiseSplitPopup(window_, shell, at, size);
  // Raising the chip may have put it over the grip, so the grip is moved back directly above it.
  if (grip_ && grip_->window() && IsWindowVisible(grip_->window())) {
    // Right above the chip, which is no higher than the shell allows.
    const HWND above = GetWindow(window_, GW_HWNDPREV);
    if (above != grip_->window()) {
      SetWindowPos(grip_->window(), above ? above : HWND_TOP, 0, 0, 0, 0,
                   SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    }
  }
  // The same tab keeps its pixels. Erasing is not needed, as Paint fills the whole client area.
  if (previous != tab) InvalidateRect(window_, nullptr, FALSE);
}

void IxoSplitChip::Paint(HDC dc) {
  const IxoPalette palette = host_.SplitPalette();
  const int dpi = host_.SplitDpi();
  RECT client{};
  GetClientRect(window_, &client);
  FillSolidRect(dc, &client, palette.popupBackground);
  SplitRow row;
  int index = -1;
  // The row may have gone since Show; the chip then stays a plain background.
  if (!RowOf(tab_, &row, &index) || index < 0) return;
  const SplitRowPane& pane = row.panes[index];
  const int middle = (client.top + client.bottom) / 2;
  const RECT icon{client.left + S(8, dpi), middle - S(8, dpi), client.left + S(8, dpi) + S(16, dpi),
                  middle - S(8, dpi) + S(16, dpi)};
  if (!pane.favicon.empty()) {
    DrawFaviconOver(dc, icon, pane.favicon, pane.faviconWidth, pane.faviconHeight,
                    palette.popupBackground);
  } else {
    DrawGlyph(dc, &icon, L"\xE774", S(16, dpi), palette.textSecondary);
  }
  const RECT more{client.right - S(8, dpi) - S(20, dpi), middle - S(10, dpi),
                  client.right - S(8, dpi), middle - S(10, dpi) + S(20, dpi)};
  // The cursor is read at paint time, so the button's hover look depends on the repaint that
  // WM_MOUSEMOVE requests.
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(window_, &cursor);
  DrawGlyphTile(dc, more, L"\xE712", PtInRect(&more, cursor) ? kGlyphTilePlain : 0, palette,
                palette.text, S(12, dpi), S(4, dpi));
  HFONT font = CreateUiFont(dpi, 12, FW_NORMAL);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, palette.textSecondary);
  RECT label{icon.right + S(6, dpi), client.top, more.left - S(6, dpi), client.bottom};
  DrawHostText(dc, SplitChipHostLabel(pane.url), &label, DT_VCENTER);
  if (old) SelectObject(dc, old);
  if (font) DeleteObject(font);
  HBRUSH border = CreateSolidBrush(palette.border);
  FrameRect(dc, &client, border);
  DeleteObject(border);
}

SplitMenuInput IxoSplitChip::MenuInputFor(const SplitRow& row) const {
  SplitMenuInput in;
  // A row that is not split counts as one pane, whatever its list holds.
  in.paneCount = row.split ? static_cast<int>(row.panes.size()) : 1;
  in.activeIndex = row.PaneIndex(host_.SidebarActiveTab());
  if (row.panes.empty()) return in;
  if (host_.SplitWindowId() > 0 && host_.HasWindowCache()) {
    bool stacked = false;
    // Without an answer from the host, the default of SplitMenuInput stands.
    if (host_.SplitOfTab(row.panes[0].tab, &stacked)) in.stacked = stacked;
  }
  for (const SplitRowPane& pane : row.panes) {
    bool known = false;
    // One bound pane is enough to bind the row.
    if (host_.TabBound(pane.tab, &known)) in.bound = true;
  }
  return in;
}

void IxoSplitChip::OnClick(int x) {
  // Split operations refuse while an agent drives the window.
  if (host_.IsAgentDriven()) return;
  SplitRow row;
  if (!RowOf(tab_, &row, nullptr)) return;
  const ixo_framework::WindowId window = host_.SplitWindowId();
  if (window <= 0 || !host_.HasFramework()) return;
  RECT client{};
  if (window_) GetClientRect(window_, &client);
  // The menu begins at the left edge of the button drawn by Paint, 8 + 20 from the right. A chip
  // 164 wide at 96 dpi activates the tab for x below 136.
  if (x < client.right - S(28, host_.SplitDpi())) {
    host_.ActivateTab(window, tab_);
    return;
  }
  // Works on a copy of the row, so changes to the host's rows while the menu is open don't reach
  // it.
  RunMenu(row);
  Hide();
}

void IxoSplitChip::RunMenu(const SplitRow& row) {
  const SplitMenuInput in = MenuInputFor(row);
  const std::vector<SplitMenuItem> items = BuildSplitPaneMenu(in);
  RECT client{};
  if (window_) GetClientRect(window_, &client);
  POINT corner{client.right, client.bottom};
  if (window_) ClientToScreen(window_, &corner);
  if (HWND shell = host_.SplitShellWindow()) ScreenToClient(shell, &corner);
  const POINT anchor = host_.ScreenPointForMenu(corner);
  // Remembered because tab_ can change while the menu is open, for instance when the window is
  // destroyed.
  const int chipTab = tab_;
  // Tells UpdateHover to skip its test for a covering window, so the open menu does not make the
  // chip hide.
  menuRunning_ = true;
  const std::string chosen = host_.ShowSplitMenu(items, anchor, host_.SplitPalette());
  menuRunning_ = false;
  if (chosen.empty()) return;
  const ixo_framework::WindowId window = host_.SplitWindowId();
  // Closing acts on the chip's own tab, whereas a pane move uses the active tab's index. The
  // bindings are released while the tab still exists.
  if (chosen == "split.closePane") {
    host_.ReleaseSplitBindings(window, chipTab);
    host_.CloseTab(window, chipTab);
    return;
  }
  for (const SplitMenuItem& item : items) {
    if (item.id != chosen) continue;
    // The choice is checked against the list that was shown, so a disabled item has no effect even
    // if the menu returns it.
    if (!item.enabled) return;
    if (auto move = SplitMenuMove(chosen, row.key, in)) host_.ApplySidebarMove(*move);
    return;
  }
}

LRESULT CALLBACK IxoSplitChip::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return DispatchSplitWindowMessage<IxoSplitChip>(
      hwnd, msg, wp, lp, "split chip", [&](IxoSplitChip& self) -> std::optional<LRESULT> {
        switch (msg) {
          case WM_DESTROY:
            // The handle is dropped here even when the system destroys the window, so the next
            // Show creates a new one.
            if (self.window_ == hwnd) {
              self.window_ = nullptr;
              self.tab_ = 0;
            }
            return 0;
          case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            self.Paint(dc);
            EndPaint(hwnd, &ps);
            return 0;
          }
          case WM_MOUSEACTIVATE:
            // A click on the chip leaves activation and keyboard focus where they were.
            return MA_NOACTIVATE;
          case WM_MOUSEMOVE:
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
          case WM_LBUTTONDOWN:
            // The cast to short keeps the sign of the coordinate, which LOWORD alone would lose.
            self.OnClick(static_cast<short>(LOWORD(lp)));
            return 0;
          default:
            return std::nullopt;
        }
      });
}

}  // namespace ixo_client
