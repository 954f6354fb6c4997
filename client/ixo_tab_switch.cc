/*
 * Gathers a shell window's recently used tabs, copies the first few into tiles, draws them in a
 * popover and activates the selected one. ShowTabSwitcher steps the holding switcher or builds a
 * new one; with a modifier mask, two timers then watch the keys and the foreground window and end
 * in Finish. Finish only marks the switcher as closing and hides it: a dispatched timer later
 * commits if asked and resets g_switcher. That timer acts on whichever switcher g_switcher holds
 * when it fires, so replacing a closing switcher means stopping the timer first.
 */
#include "ixo_tab_switch.h"

#include <algorithm>

#include "ixo_dispatched_calls.h"
#include "ixo_internal_pages.h"
#include "ixo_shapes.h"
#include "ixo_shell_window.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"

namespace ixo_client {

namespace {

// Geometry at 96 dpi.
constexpr int kMargin = 16;
constexpr int kTileWidth = 192;
constexpr int kTileHeight = 150;
constexpr int kTileGap = 12;
constexpr int kCornerRadius = 16;
constexpr int kSelectionInset = 4;
constexpr int kSelectionRadius = 10;
constexpr int kCaptionHeight = 28;
constexpr size_t kMaxColumns = 5;
// Two polls in a row must find the modifier up, so a release takes effect roughly 50 to 100 ms
// after it happens.
constexpr UINT kPollMs = 50;
// The window stays hidden this long unless a further press shows it sooner.
constexpr UINT kShowDelayMs = 250;
// Spaces whose id starts with this are skipped when tabs of other Spaces are gathered; the
// presented Space is not tested against it.
constexpr char kAgentSpacePrefix[] = "agentspace-";

// Owns the switcher. One that is closing stays here until the deferred close or another call
// resets it.
std::unique_ptr<IxoTabSwitch> g_switcher;
// Id of the pending deferred close, 0 for none. Finish starts a timer only while this is 0.
UINT_PTR g_closeTimer = 0;
void (*g_commitHookForTesting)() = nullptr;

// The title a tile shows, as tabs name themselves; the text the engine keeps
// for the tab stands in for a missing address.
std::wstring CandidateTitle(const EngineWindowCache& cache, ixo_framework::WindowId window,
                            const ixo_framework::WindowSnapshotTab& tab) {
  return Utf8ToWide(InternalPageTitle(tab.title, tab.url, cache.WindowText(window, tab.tab_id)));
}

// Copies engine pixels of width x height 32-bit values, when there are any.
void CopyPixels(const uint32_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>* out,
                int32_t* out_width, int32_t* out_height) {
  // Without a picture the outputs keep their defaults, and Paint takes the empty vector as "no
  // picture". With one, Paint works from the copy and need not ask the engine again.
  if (!pixels || width < 1 || height < 1) return;
  // Widened before multiplying, so the product is not computed in int. A 192 x 150 picture takes
  // 115200 bytes.
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  const uint8_t* begin = reinterpret_cast<const uint8_t*>(pixels);
  out->assign(begin, begin + bytes);
  *out_width = width;
  *out_height = height;
}

// May be called with nothing pending. Clearing the id is what lets a later Finish start a new
// timer.
void StopDeferredClose() {
  if (g_closeTimer != 0) ixo_win::KillDispatchedTimer(g_closeTimer);
  g_closeTimer = 0;
}

// Ends a switcher after Finish, outside the switcher's own timer and message handlers. The id is
// cleared before Commit, so a Finish reached from within Commit can set a timer again; that one is
// stopped before the reset.
void CALLBACK TabSwitchCloseProc(HWND, UINT, UINT_PTR id, DWORD) {
  ixo_win::KillDispatchedTimer(id);
  g_closeTimer = 0;
  if (!g_switcher) return;
  if (g_switcher->commit_on_close()) {
    g_switcher->Commit();
    // Committing may have started a new deferred close through the engine.
    StopDeferredClose();
  }
  g_switcher.reset();
}

}  // namespace

// --- Candidates ----------------------------------------------------------------------

std::vector<TabSwitchEntry> TabSwitchCandidates(const TabSwitchSource& source) {
  // Gathers first, then filters by activation and sorts. The result is empty when the framework,
  // the cache or the presented window is missing.
  std::vector<TabSwitchEntry> entries;
  if (!source.framework || !source.cache || source.activeBrowser == 0) return entries;
  const ixo_framework::WindowSnapshot* current = source.cache->Find(source.activeBrowser);
  if (!current) return entries;
  for (const ixo_framework::WindowSnapshotTab& tab : current->tabs) {
    entries.push_back({tab.tab_id, CandidateTitle(*source.cache, source.activeBrowser, tab),
                       source.activeBrowser, source.currentSpace});
  }
  if (source.includeAllSpaces) {
    for (const auto& [space, window] : source.hostedSpaces) {
      // A Space without an engine window is listed with 0. The presented window's tabs were added
      // above and would otherwise appear twice.
      if (window <= 0 || window == source.activeBrowser) continue;
      if (space.rfind(kAgentSpacePrefix, 0) == 0) continue;
      const ixo_framework::WindowSnapshot* other = source.cache->Find(window);
      // Tabs come only from windows that share the presented window's profile and incognito state.
      if (!other || other->profile != current->profile || other->incognito != current->incognito) {
        continue;
      }
      for (const ixo_framework::WindowSnapshotTab& tab : other->tabs) {
        if (tab.reader_surface) continue;
        entries.push_back({tab.tab_id, CandidateTitle(*source.cache, window, tab), window, space});
      }
    }
  }
  const int32_t active = source.selectedTab;
  auto tick = [&](int32_t tab) { return source.lastActiveTick ? source.lastActiveTick(tab) : 0; };
  // A tick of 0 means the tab was never activated here. The selected tab stays whatever its tick,
  // since the first selection is counted from it. Without a lastActiveTick function it is the only
  // tab that can remain.
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const TabSwitchEntry& e) {
                                 return e.tabId != active && tick(e.tabId) == 0;
                               }),
                entries.end());
  // The selected tab leads, then higher ticks; equal ticks keep the gathering order. With tab 7
  // selected and ticks 7:0, 3:50 and 9:80 the order is 7, 9, 3.
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const TabSwitchEntry& x, const TabSwitchEntry& y) {
                     const bool xa = x.tabId == active, ya = y.tabId == active;
                     if (xa != ya) return xa;
                     return tick(x.tabId) > tick(y.tabId);
                   });
  return entries;
}

void BuildTabSwitchTiles(const TabSwitchSource& source, int direction, size_t columns,
                         std::vector<TabSwitchTile>* tiles, int32_t* selected) {
  tiles->clear();
  *selected = 0;
  for (const TabSwitchEntry& entry : TabSwitchCandidates(source)) {
    // The cut comes after sorting, so the least recently used tabs are the ones left out.
    if (tiles->size() >= columns) break;
    TabSwitchTile tile;
    tile.tabId = entry.tabId;
    tile.windowId = entry.windowId;
    tile.spaceId = entry.spaceId;
    tile.title = entry.title;
    // The sizes are read only once the engine has answered.
    int32_t width = 0, height = 0;
    // The framework is not null here: without one there are no candidates and the loop body does
    // not run.
    const uint32_t* image =
        source.framework->GetTabImagePixels(entry.windowId, entry.tabId, &width, &height);
    CopyPixels(image, width, height, &tile.thumbnailPixels, &tile.thumbnailWidth,
               &tile.thumbnailHeight);
    // Reset so that the thumbnail's size cannot pass for the favicon's.
    width = height = 0;
    const uint32_t* favicon =
        source.framework->GetTabFaviconPixels(entry.windowId, entry.tabId, &width, &height);
    CopyPixels(favicon, width, height, &tile.faviconPixels, &tile.faviconWidth,
               &tile.faviconHeight);
    tiles->push_back(std::move(tile));
  }
  const int n = static_cast<int>(tiles->size());
  if (n < 2) return;
  const int step = direction >= 0 ? 1 : -1;
  // Takes one step from the selected tab and wraps round. That tab leads the row, so with 4 tiles
  // forward gives 1, the tab used before it, and backward gives ((0 - 1) % 4 + 4) % 4 = 3. If it
  // is not in the row, the first or last tile is taken.
  for (int i = 0; i < n; ++i) {
    if ((*tiles)[i].tabId == source.selectedTab) {
      *selected = ((i + step) % n + n) % n;
      return;
    }
  }
  *selected = direction >= 0 ? 0 : n - 1;
}

TabSwitchSource TabSwitchSourceOf(IxoShellWindow& shell) {
  TabSwitchSource source;
  source.framework = shell.params().framework;
  source.cache = shell.params().cache;
  source.activeBrowser = shell.ActiveBrowserId();
  source.currentSpace = shell.host().current_space();
  const std::map<std::string, ixo_framework::WindowId> browsers = shell.host().spaces();
  // The order comes from one list and the windows from another. A Space without a window gets 0,
  // which TabSwitchCandidates skips.
  for (const std::string& space : shell.host().order()) {
    const auto it = browsers.find(space);
    source.hostedSpaces.emplace_back(space, it == browsers.end() ? 0 : it->second);
  }
  source.includeAllSpaces = shell.TabSwitcherIncludesAllSpaces();
  source.selectedTab = shell.SelectedTabId();
  // Holds the shell by reference, so the source must not outlive it. Build uses it within a single
  // call.
  source.lastActiveTick = [&shell](int32_t tab) { return shell.TabLastActiveTick(tab); };
  return source;
}

size_t TabSwitchColumns(int width, const std::function<int(int)>& scale) {
  // n tiles need only n - 1 gaps, so one gap is added to the width before dividing. Two margins
  // are kept free on each side. At 96 dpi a width of 1024 gives (1024 + 12 - 64) / 204 = 4; 1920
  // gives 9, which is clamped to 5, and 200 gives 0, which becomes 1.
  const int fit = (width + scale(kTileGap) - 2 * (scale(kMargin) + scale(kMargin))) /
                  (scale(kTileWidth) + scale(kTileGap));
  return static_cast<size_t>(std::clamp(fit, 1, static_cast<int>(kMaxColumns)));
}

// --- The switcher window -------------------------------------------------------------

IxoTabSwitch::IxoTabSwitch(IxoShellWindow* shell, uint32_t mask) : shell_(shell), mask_(mask) {}

// The timers stop before the window goes. Build may have failed, so there is not always a window
// to destroy.
IxoTabSwitch::~IxoTabSwitch() {
  poll_.Stop();
  showDelay_.Stop();
  if (Hwnd()) Destroy();
}

// Opens a 1 x 1 window first, then sizes and places it once the number of tiles is known. When it
// returns false there are no tiles and no timers, and a later Commit finds nothing to activate.
bool IxoTabSwitch::Build(int direction) {
  WindowClassSpec cls;
  cls.className = kTabSwitchClass;
  cls.cursor = IDC_ARROW;
  IxoPopupAnchor anchor;
  anchor.side = 3;
  anchor.flip = true;
  anchor.clamp = true;
  anchor.useOwnerMonitor = true;
  IxoPopoverOptions options;
  options.activate = false;
  options.topmost = true;
  options.layered = false;
  options.roundedCorners = false;
  // The popover must not dismiss itself: OnTimerFired and OnMessage decide when the switcher ends
  // and whether it commits.
  options.dismissOnDeactivate = false;
  options.dismissOnEscape = false;
  options.graceMs = 500;
  options.clickThrough = true;
  options.setForeground = false;
  options.fadeIn = true;
  HWND owner = shell_->window_handle();
  if (!Open(cls, owner, SIZE{1, 1}, anchor, options)) return false;

  MONITORINFO monitor{sizeof(monitor)};
  // If the monitor cannot be read, columns_ keeps its default of 5.
  if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
    columns_ = TabSwitchColumns(monitor.rcWork.right - monitor.rcWork.left,
                                [this](int value) { return Scale(value); });
  }
  BuildTabSwitchTiles(TabSwitchSourceOf(*shell_), direction, columns_, &tiles_, &selected_);

  const int n = static_cast<int>(std::min(columns_, tiles_.size()));
  // Three tiles at 96 dpi make 3 * 192 + 2 * 16 + 2 * 12 = 632 by 182. The max keeps the gap count
  // from going negative when there are no tiles.
  const SIZE size{n * Scale(kTileWidth) + 2 * Scale(kMargin) + std::max(n - 1, 0) * Scale(kTileGap),
                  Scale(kTileHeight) + 2 * Scale(kMargin)};
  RECT frame{};
  GetWindowRect(owner, &frame);
  // The anchor is a single point, the top left corner that centres the panel on the owner's frame.
  // For a frame from 100 to 1300 and a panel 632 wide that is 700 - 316 = 384.
  anchor.rect.left = (frame.left + frame.right) / 2 - size.cx / 2;
  anchor.rect.top = (frame.top + frame.bottom) / 2 - size.cy / 2;
  anchor.rect.right = anchor.rect.left;
  anchor.rect.bottom = anchor.rect.top;
  Reposition(anchor, size);
  // The corners outside the drawn outline show what lies behind.
  const int diameter = 2 * Scale(kCornerRadius);
  // The region leaves out its right and bottom edges, hence the added 1. Once set it belongs to
  // the system and must not be deleted here.
  SetWindowRgn(Hwnd(), CreateRoundRectRgn(0, 0, size.cx + 1, size.cy + 1, diameter, diameter),
               FALSE);
  // With no modifier to wait for, ShowTabSwitcher commits straight after Build, so no timers are
  // needed.
  if (mask_ != 0) {
    poll_ = WindowTimer(this);
    showDelay_ = WindowTimer(this);
    poll_.Start(kPollMs, false);
    showDelay_.Start(kShowDelayMs, false);
  }
  return true;
}

void IxoTabSwitch::Step(int direction) {
  const int n = static_cast<int>(tiles_.size());
  // Also keeps the modulo below from dividing by zero.
  if (n == 0) return;
  // Wraps both ways: from tile 0 of 4, a step of -1 selects tile 3.
  selected_ = ((selected_ + direction) % n + n) % n;
  Invalidate();
  showDelay_.Stop();
  ShowNow();
}

void IxoTabSwitch::ShowNow() {
  if (shown_ || !Hwnd()) return;
  shown_ = true;
  Show();
}

// With both bits in the mask, releasing either key counts; with a mask of 0 this is false. The
// high bit of GetAsyncKeyState is set while the key is down.
bool IxoTabSwitch::ModifierReleased() const {
  return ((mask_ & kTabSwitchCtrl) && !(GetAsyncKeyState(VK_CONTROL) & 0x8000)) ||
         ((mask_ & kTabSwitchAlt) && !(GetAsyncKeyState(VK_MENU) & 0x8000));
}

// Called from the switcher's own timer and message handlers, so it must not delete the object.
// closing_ is set before hiding, which keeps a message sent meanwhile from entering Finish again.
void IxoTabSwitch::Finish(bool commit) {
  closing_ = true;
  commitOnClose_ = commit;
  poll_.Stop();
  showDelay_.Stop();
  if (Hwnd()) ShowWindow(Hwnd(), SW_HIDE);
  // With a close already pending no second timer is set; the pending one reads the latest
  // commitOnClose_.
  if (g_closeTimer == 0) g_closeTimer = ixo_win::SetDispatchedTimer(0, &TabSwitchCloseProc);
}

void IxoTabSwitch::OnTimerFired(UINT_PTR id) {
  if (closing_) return;
  // A tick can still arrive after its timer was stopped, hence the running() tests.
  if (id == showDelay_.id() && showDelay_.running()) {
    showDelay_.Stop();
    // The key may have come up just before the delay ended; the switch is then made without the
    // window appearing.
    if (ModifierReleased()) {
      Finish(true);
    } else {
      ShowNow();
    }
    return;
  }
  if (id != poll_.id() || !poll_.running()) return;
  HWND front = GetForegroundWindow();
  if (!front) {
    Finish(false);
    return;
  }
  // Root owners are compared, so a dialog or popup owned by the shell window does not cancel the
  // switcher.
  if (GetAncestor(front, GA_ROOTOWNER) != GetAncestor(owner(), GA_ROOTOWNER) ||
      (GetAsyncKeyState(VK_ESCAPE) & 0x8000)) {
    Finish(false);
    return;
  }
  if (ModifierReleased()) {
    // A single reading of "up" is not enough; a "down" reading in between starts the count again.
    if (++releasedPolls_ >= 2) Finish(true);
    return;
  }
  releasedPolls_ = 0;
}

LRESULT IxoTabSwitch::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  // A wParam of 0 means the application is being deactivated. This cancels without waiting for the
  // next poll.
  if (message == WM_ACTIVATEAPP && wParam == 0 && !closing_) Finish(false);
  return IxoPopover::OnMessage(message, wParam, lParam, handled);
}

void IxoTabSwitch::ResolvePalette(IxoPalette* out) { *out = shell_->CurrentPalette(); }

void IxoTabSwitch::Commit() {
  if (g_commitHookForTesting) g_commitHookForTesting();
  if (selected_ < 0 || selected_ >= static_cast<int32_t>(tiles_.size())) return;
  // A copy, so that nothing below depends on tiles_ once the engine and the shell have been
  // called.
  const TabSwitchTile tile = tiles_[selected_];
  ixo_framework::WindowId window = tile.windowId;
  if (window <= 0) window = shell_->ActiveBrowserId();
  if (window == 0) return;
  ixo_framework::IxoFramework* framework = shell_->params().framework;
  if (!framework || tile.tabId <= 0) return;
  framework->ActivateTab(window, tile.tabId);
  // A tab in the presented Space, or one without a Space id, needs no switch.
  if (!tile.spaceId.empty() && tile.spaceId != shell_->host().current_space()) {
    shell_->SwitchSpace(tile.spaceId);
  }
}

void IxoTabSwitch::Paint(HDC dc, const RECT&) {
  // The first frame must follow the key at once: the per-pixel corners cost
  // less than binding a Direct2D target per corner.
  const ScopedSoftwareShapes software;
  const IxoPalette& colours = palette();
  RECT client{};
  GetClientRect(Hwnd(), &client);
  FillRoundRect(dc, &client, Scale(kCornerRadius), colours.surface);
  StrokeRoundRect(dc, &client, Scale(kCornerRadius), colours.border, 1);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old_font = SelectObject(dc, fonts().GetUiFont(12, FW_NORMAL));
  SetTextColor(dc, colours.text);
  int x = client.left + Scale(kMargin);
  for (size_t i = 0; i < tiles_.size() && i < columns_; ++i) {
    const TabSwitchTile& tile = tiles_[i];
    const RECT t{x, client.top + Scale(kMargin), x + Scale(kTileWidth),
                 client.top + Scale(kMargin) + Scale(kTileHeight)};
    if (static_cast<int32_t>(i) == selected_) {
      RECT s = t;
      // The highlight reaches 4 units past the tile, within the 16 unit margin and the 12 unit
      // gap. It is painted first so that the picture and caption lie on top.
      InflateRect(&s, Scale(kSelectionInset), Scale(kSelectionInset));
      FillRoundRect(dc, &s, Scale(kSelectionRadius), colours.accentWash);
      StrokeRoundRect(dc, &s, Scale(kSelectionRadius), colours.accent, Scale(2));
    }
    const RECT thumb{t.left, t.top, t.right, t.bottom - Scale(kCaptionHeight)};
    // A plain fill stands in when there is no picture or drawing it fails.
    if (tile.thumbnailPixels.empty() ||
        !DrawPixelsScaled(dc, &thumb, tile.thumbnailPixels.data(), tile.thumbnailWidth,
                          tile.thumbnailHeight)) {
      FillSolidRect(dc, &thumb, colours.hover);
    }
    const RECT icon{t.left + Scale(6), thumb.bottom + Scale(4), t.left + Scale(22),
                    t.bottom - Scale(4)};
    if (!tile.faviconPixels.empty()) {
      BlendPixels(dc, &icon, tile.faviconPixels.data(), tile.faviconWidth, tile.faviconHeight);
    }
    // Starts 28 units into the tile with or without a favicon, so the titles line up.
    RECT title{icon.right + Scale(6), thumb.bottom + Scale(4), t.right - Scale(6), t.bottom};
    IxoDrawText(dc, tile.title.c_str(), static_cast<int>(tile.title.size()), &title,
                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    x += Scale(kTileWidth) + Scale(kTileGap);
  }
  SelectObject(dc, old_font);
}

// --- The process-wide switcher -------------------------------------------------------

void ShowTabSwitcher(IxoShellWindow* shell, int direction, uint32_t mask) {
  // While a switcher is holding, a press only moves its selection; the shell and mask passed here
  // are then ignored.
  if (g_switcher && !g_switcher->closing()) {
    g_switcher->Step(direction);
    return;
  }
  if (g_switcher) {
    StopDeferredClose();
    g_switcher.reset();
  }
  if (!shell) return;
  g_switcher = std::make_unique<IxoTabSwitch>(shell, mask);
  // A switcher whose window failed still waits for the release.
  (void)g_switcher->Build(direction);
  if (mask == 0) {
    if (!g_switcher->closing()) g_switcher->Commit();
    g_switcher.reset();
  }
}

void CommitTabSwitcher() {
  if (!g_switcher) return;
  if (!g_switcher->closing()) g_switcher->Commit();
  // A deferred close left pending would end the next switcher.
  StopDeferredClose();
  g_switcher.reset();
}

void CloseTabSwitcher() {
  StopDeferredClose();
  g_switcher.reset();
}

bool CancelTabSwitcherOnEscape(int virtualKey) {
  if (virtualKey != VK_ESCAPE || !IsTabSwitcherHolding()) return false;
  // Asked from the keyboard hook: the switcher closes once the posted call
  // runs, before the next key arrives.
  CloseTabSwitcherSoon();
  return true;
}

void CloseTabSwitcherSoon() {
  // If the call cannot be posted, the switcher is closed directly.
  if (!ixo_win::PostDispatchedCall(&CloseTabSwitcher)) CloseTabSwitcher();
}

// A closing switcher still exists but no longer holds, so the key checks ignore it while its close
// is pending.
bool IsTabSwitcherHolding() { return g_switcher && !g_switcher->closing(); }

bool IsTabSwitcherModifier(int virtualKey) {
  if (!IsTabSwitcherHolding()) return false;
  // Keyboard hooks report the left and right keys, window messages the general code; both kinds
  // are accepted.
  switch (virtualKey) {
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
      return (g_switcher->mask() & kTabSwitchCtrl) != 0;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
      return (g_switcher->mask() & kTabSwitchAlt) != 0;
    default:
      return false;
  }
}

// The switcher keeps a plain pointer to its shell, so it has to go before that shell does. A
// switcher of another shell is left open.
void CloseTabSwitcherFor(IxoShellWindow* shell) {
  if (g_switcher && g_switcher->shell() == shell) CloseTabSwitcher();
}

// Unlike IsTabSwitcherHolding, this also gives a switcher that is closing.
IxoTabSwitch* OpenTabSwitcher() { return g_switcher.get(); }

void SetTabSwitcherCommitHookForTesting(void (*hook)()) { g_commitHookForTesting = hook; }

}  // namespace ixo_client
