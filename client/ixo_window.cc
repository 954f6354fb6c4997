/*
 * Ties native windows to C++ objects and gives them painting, hit rectangles, hover, tooltips,
 * fonts, timers and mouse capture. The window procedure binds object and handle at WM_NCCREATE,
 * offers later messages to OnMessage before the built-in handling, and unbinds the two at
 * WM_NCDESTROY. Mouse input is resolved to indices in the hit rectangle list, which also steers
 * hover repaints, tooltips and simulated clicks. One tooltip object serves the whole process and
 * remembers its current owner by a tag. WindowTimer and MouseCapture keep a pointer back to their
 * window, which must outlive them.
 */
#include "ixo_window.h"

#include "ixo_animator.h"
#include "ixo_layered.h"
#include "ixo_logging.h"
#include "ixo_placement.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_theme_watcher.h"

#include <dwmapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

namespace ixo_client {
namespace {

HitRectAutomationHooks g_automation;

void AutomationRefresh(IxoWindow* window) {
  if (g_automation.refresh) g_automation.refresh(window);
}

void AutomationRelease(IxoWindow* window) {
  if (g_automation.release) g_automation.release(window);
}

std::map<std::wstring, bool>& ClassRegistry() {
  // Allocated once and never freed, so no destructor takes the registry away while the process is
  // exiting.
  static std::map<std::wstring, bool>* registry = new std::map<std::wstring, bool>();
  return *registry;
}

bool EnsureClassRegistered(const WindowClassSpec& spec, WNDPROC proc) {
  auto& registry = ClassRegistry();
  auto it = registry.find(spec.className);
  if (it != registry.end() && it->second) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = spec.classStyle;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = spec.largeIcon;
  wc.hIconSm = spec.smallIcon;
  wc.hCursor = spec.cursor ? LoadCursorW(nullptr, spec.cursor) : nullptr;
  wc.lpszClassName = spec.className;
  // A class that is registered already counts as success, since a window can be created from it
  // just as well.
  if (RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
    registry[spec.className] = true;
    return true;
  }
  // Not entered: the next Create of this class tries again.
  return false;
}

// The macros keep the sign of the coordinates. An x of -10, as during a capture left of the
// window, stays -10, where LOWORD would read it as 65526.
POINT PointFromLParam(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

bool RectIsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// The process tooltip. Its object lives for the process; its window comes and goes.
class IxoTooltip final : public IxoWindow {
 public:
  // The native window goes while the object is still a complete IxoTooltip. Left to the base
  // destructor, it would be logged as a window that was still alive.
  ~IxoTooltip() override { Destroy(); }

  void Show(const void* tag, HWND ownerWindow, const IxoPalette& palette,
            const std::wstring& text);
  void Hide() {
    if (Hwnd()) ShowWindow(Hwnd(), SW_HIDE);
  }
  // Gives up the native window as well as the owner, while the object stays and the next Show
  // creates a new window. Hide, by contrast, keeps both for reuse.
  void Release() {
    owner_ = nullptr;
    text_.clear();
    Destroy();
  }
  const void* owner() const { return owner_; }
  void Paint(HDC dc, const RECT& dirty) override;

 private:
  // Compared by address only and never dereferenced: it is an IxoWindow pointer for hover tooltips
  // and an HWND for those shown through ShowTooltipText.
  const void* owner_ = nullptr;
  std::wstring text_;
  // Set when the popup is created; while it is false, Paint draws the border itself.
  bool rounded_ = false;
};

IxoTooltip* g_tooltip = nullptr;

IxoTooltip& Tooltip() {
  if (!g_tooltip) g_tooltip = new IxoTooltip();
  return *g_tooltip;
}

void IxoTooltip::Show(const void* tag, HWND ownerWindow, const IxoPalette& palette,
                      const std::wstring& text) {
  // Tooltips appear only in the active window.
  if (!ownerWindow || text.empty() || GetForegroundWindow() != ownerWindow) {
    Hide();
    return;
  }
  // The native owner window is fixed when the popup is created, so a popup made for another tag is
  // replaced and not reused.
  if (Hwnd() && owner_ != tag) Destroy();
  owner_ = tag;
  text_ = text;
  if (!Hwnd()) {
    WindowClassSpec spec;
    spec.className = L"IxoTooltip";
    spec.cursor = IDC_ARROW;
    // Created without a size, because the text is measured afterwards with the fonts of the dpi
    // that Create takes from the owner window.
    const RECT empty{0, 0, 0, 0};
    if (!Create(spec, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST,
                WS_POPUP, empty, ownerWindow, L"")) {
      // Without a window nobody owns the tooltip, so the tag set above is taken back.
      owner_ = nullptr;
      return;
    }
    const DWORD corner = ixo_win::kDwmwcpRoundSmall;
    // Where nothing composes (Wine), DWM answers success but draws square
    // corners and no border; the tooltip then frames itself as on a refusal.
    rounded_ = SUCCEEDED(DwmSetWindowAttribute(Hwnd(), ixo_win::kDwmwaWindowCornerPreference,
                                               &corner, sizeof(corner))) &&
               DesktopComposes();
  }
  SetPalette(palette);

  int width = 0;
  int height = 0;
  if (HDC screen = GetDC(nullptr)) {
    HGDIOBJ old = SelectObject(screen, fonts().GetUiFont(12, 400));
    // Lines wrap at 320 scaled units, and DT_CALCRECT shrinks or grows the rectangle to fit the
    // text without drawing it.
    RECT measure{0, 0, Scale(320), 0};
    IxoDrawText(screen, text_.c_str(), static_cast<int>(text_.size()), &measure,
                DT_NOPREFIX | DT_CALCRECT | DT_WORDBREAK);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    // The padding must equal the insets in Paint, or the text would wrap differently from how it
    // was measured. At 96 dpi a text of 100 by 16 gives a window of 116 by 26.
    width = (measure.right - measure.left) + 2 * Scale(8);
    height = (measure.bottom - measure.top) + 2 * Scale(5);
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // The primary screen serves as the work area should the monitor query fail.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &info)) {
    work = info.rcWork;
  }
  const int ax = cursor.x + Scale(14);
  const int ay = cursor.y + Scale(22);
  // An anchor without extent, set off from the pointer so that the popup does not begin right
  // under it.
  const RECT anchor{ax, ay, ax, ay};
  PopupPlacement placement;
  placement.side = 3;
  placement.alignment = 0;
  placement.margin = Scale(4);
  placement.clamp = true;
  const RECT placed = PlacePopupRect(anchor, width, height, work, placement);
  SetWindowPos(Hwnd(), HWND_TOPMOST, placed.left, placed.top, width, height, SWP_NOACTIVATE);
  ShowWindow(Hwnd(), SW_SHOWNOACTIVATE);
  Invalidate();
}

void IxoTooltip::Paint(HDC dc, const RECT& /*dirty*/) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  HBRUSH fill = CreateSolidBrush(palette().surface);
  FillRect(dc, &client, fill);
  DeleteObject(fill);
  if (!rounded_) {
    HBRUSH border = CreateSolidBrush(palette().border);
    FrameRect(dc, &client, border);
    DeleteObject(border);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, palette().text);
  HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(12, 400));
  RECT text{client.left + Scale(8), client.top + Scale(5), client.right - Scale(8),
            client.bottom - Scale(5)};
  IxoDrawText(dc, text_.c_str(), static_cast<int>(text_.size()), &text,
              DT_NOPREFIX | DT_WORDBREAK);
  SelectObject(dc, old);
}

}  // namespace

void SetHitRectAutomationHooks(const HitRectAutomationHooks& hooks) { g_automation = hooks; }

// --- FontCache ----------------------------------------------------------------

FontCache::~FontCache() { Release(); }

void FontCache::Init(int dpi) {
  Release();
  // A dpi of 0 is taken as 96, which leaves sizes unscaled.
  dpi_ = dpi ? dpi : 96;
}

void FontCache::Release() {
  for (auto& entry : fonts_) {
    if (entry.second) DeleteObject(entry.second);
  }
  fonts_.clear();
  fonts_.shrink_to_fit();
}

// Fonts are created for one dpi, so each cached one is deleted here. An HFONT obtained earlier is
// invalid afterwards; callers should ask the cache again for each use and must not delete what it
// returns.
void FontCache::SetDpi(int dpi) {
  for (auto& entry : fonts_) {
    if (entry.second) DeleteObject(entry.second);
  }
  fonts_.clear();
  dpi_ = dpi ? dpi : 96;
}

HFONT FontCache::Get(const FontKey& key) {
  // A null face name and an empty one are the same key. The stored key keeps the pointer it was
  // given, so the name must live as long as the cache entry, as a string literal does.
  const wchar_t* face = key.faceName ? key.faceName : L"";
  for (const auto& entry : fonts_) {
    const FontKey& k = entry.first;
    if (k.sizePx == key.sizePx && k.weight == key.weight && k.strikeout == key.strikeout &&
        k.italic == key.italic && lstrcmpW(k.faceName ? k.faceName : L"", face) == 0) {
      return entry.second;
    }
  }
  // A negative height asks for the character height without internal leading. A size of 12 at 144
  // dpi becomes -18.
  HFONT font = CreateFontW(-MulDiv(key.sizePx, dpi_, 96), 0, 0, 0, key.weight, key.italic,
                           FALSE, key.strikeout, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, face);
  // A failed creation is cached as null too, so it is not retried on every paint.
  fonts_.emplace_back(key, font);
  return font;
}

HFONT FontCache::GetUiFont(int sizePx, int weight) {
  FontKey key;
  key.sizePx = sizePx;
  key.weight = weight;
  key.faceName = L"Segoe UI";
  return Get(key);
}

// --- TimerIdSet ---------------------------------------------------------------

UINT_PTR TimerIdSet::Allocate() {
  // The lowest free slot is reused first: with ids for slots 0 and 1 handed out and slot 0
  // released, the next call returns kFirstId again.
  for (size_t i = 0; i < bits_.size(); ++i) {
    if (!bits_[i]) {
      bits_[i] = true;
      return kFirstId + i;
    }
  }
  bits_.push_back(true);
  return kFirstId + (bits_.size() - 1);
}

void TimerIdSet::Release(UINT_PTR id) {
  // An id below the range would wrap around in the unsigned subtraction that follows, so it is
  // dropped here. One beyond the end is dropped by the size test.
  if (id < kFirstId) return;
  const size_t bit = id - kFirstId;
  if (bit < bits_.size()) bits_[bit] = false;
}

// --- WindowTimer --------------------------------------------------------------

WindowTimer::WindowTimer(IxoWindow* window) : window_(window) {
  // Without a window the id stays 0, and Start, Stop and the destructor then do nothing.
  if (window_) id_ = window_->AllocateTimerId();
}

WindowTimer::~WindowTimer() { ReleaseTimer(); }

// The source is left without window and id, so its destructor cannot kill the timer that has moved
// here.
WindowTimer::WindowTimer(WindowTimer&& other) noexcept
    : window_(std::exchange(other.window_, nullptr)),
      id_(std::exchange(other.id_, 0)),
      running_(std::exchange(other.running_, false)) {}

WindowTimer& WindowTimer::operator=(WindowTimer&& other) noexcept {
  if (this != &other) {
    // The timer held so far is stopped and its id returned first, or both would be lost when the
    // members are overwritten.
    ReleaseTimer();
    window_ = std::exchange(other.window_, nullptr);
    id_ = std::exchange(other.id_, 0);
    running_ = std::exchange(other.running_, false);
  }
  return *this;
}

void WindowTimer::Start(UINT intervalMs, bool coalescable) {
  if (!window_ || !id_) return;
  // Starting a timer that already runs replaces it under the same id, so the interval begins anew.
  window_->SetTimer(id_, intervalMs, coalescable);
  running_ = true;
}

void WindowTimer::Stop() {
  if (running_ && window_) window_->KillTimer(id_);
  running_ = false;
}

void WindowTimer::ReleaseTimer() {
  Stop();
  if (window_ && id_) {
    // Killed before the id is handed back; a timer left running would otherwise fire under the
    // id's next holder. When Stop has just killed it, this call finds nothing to do.
    window_->KillTimer(id_);
    window_->ReleaseTimerId(id_);
  }
  window_ = nullptr;
  id_ = 0;
}

// --- MouseCapture -------------------------------------------------------------

MouseCapture::MouseCapture(IxoWindow* window) {
  if (window && window->Hwnd()) {
    SetCapture(window->Hwnd());
    // This flag is what lets HandleMessage tell a loss of this capture from capture changes that
    // do not concern it. Without a native window the object stays empty and Release does nothing.
    window->captured_ = true;
    window_ = window;
  }
}

MouseCapture& MouseCapture::operator=(MouseCapture&& other) noexcept {
  if (this != &other) {
    Release();
    window_ = std::exchange(other.window_, nullptr);
  }
  return *this;
}

void MouseCapture::Release() {
  IxoWindow* window = std::exchange(window_, nullptr);
  if (!window) return;
  // The flag goes first, so WM_CAPTURECHANGED from our own release is not a loss.
  window->captured_ = false;
  // Capture may have passed to another window by now, and that window must not lose it through
  // this call.
  if (window->Hwnd() && GetCapture() == window->Hwnd()) ReleaseCapture();
}

// --- IxoWindow ----------------------------------------------------------------

IxoWindow::IxoWindow() {
  MakePalette(&palette_, FindTheme("pure"), /*appearance=*/0, /*saturation=*/10);
}

IxoWindow::~IxoWindow() {
  // By this point the derived part of the object is gone, so owners are expected to call Destroy
  // earlier. This branch only cleans up after those that did not.
  if (hwnd_ && IsWindow(hwnd_)) {
    wchar_t className[65] = {};
    GetClassNameW(hwnd_, className, 65);
    LOG(WARNING) << "[IxoWindow] deleted with its window alive: class "
                 << WideToUtf8(className);
    // The binding is cut before DestroyWindow, so the messages sent during destruction go to
    // DefWindowProcW and not to a half-destroyed object.
    if (GetWindowLongPtrW(hwnd_, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this)) {
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    }
    HWND hwnd = std::exchange(hwnd_, nullptr);
    DestroyWindow(hwnd);
  }
  hwnd_ = nullptr;
  if (watched_) {
    ThemeWatcher::Get().RemoveWindow(this);
    watched_ = false;
  }
  AutomationRelease(this);
  if (g_tooltip && g_tooltip != this && g_tooltip->owner() == this) g_tooltip->Release();
  FreeBackBuffer();
  timerIds_.Clear();
  fonts_.Release();
  hitRects_.clear();
}

HWND IxoWindow::Create(const WindowClassSpec& spec, DWORD exStyle, DWORD style,
                       const RECT& rect, HWND parentOrOwner, const wchar_t* title) {
  if (!spec.className) return nullptr;
  EnsureClassRegistered(spec, &IxoWindow::WindowProc);

  int dpi = 96;
  // The owner's dpi is adopted before the window exists, because messages handled during creation
  // may already scale sizes and use fonts.
  if (parentOrOwner) {
    const UINT ownerDpi = GetDpiForWindow(parentOrOwner);
    dpi = ownerDpi ? static_cast<int>(ownerDpi) : 96;
  }
  SetDpi(dpi);
  IxoPalette resolved = palette_;
  ResolvePalette(&resolved);
  palette_ = resolved;

  // The object travels as the creation parameter and is bound at WM_NCCREATE, so hwnd_ is already
  // set when WM_CREATE arrives, before this call returns.
  HWND hwnd = CreateWindowExW(exStyle, spec.className, title ? title : L"", style, rect.left,
                              rect.top, rect.right - rect.left, rect.bottom - rect.top,
                              parentOrOwner, nullptr, GetModuleHandleW(nullptr), this);
  if (!hwnd) {
    LOG(WARNING) << "[IxoWindow] CreateWindowExW failed, error " << GetLastError();
    return nullptr;
  }
  // A window destroyed during its own creation (WM_CREATE answered -1) is gone.
  if (!IsWindow(hwnd)) return nullptr;
  hwnd_ = hwnd;
  // A window without an owner learns its dpi only once the system has placed it, so the assumed 96
  // is corrected here.
  if (!parentOrOwner) {
    const UINT own = GetDpiForWindow(hwnd);
    if (own && static_cast<int>(own) != dpi_) SetDpi(static_cast<int>(own));
  }
  ThemeWatcher::Get().AddWindow(this);
  watched_ = true;
  // Called last, so an override finds the handle, the final dpi and the resolved palette in place.
  OnCreated();
  return hwnd_;
}

void IxoWindow::Destroy() {
  // Teardown runs inside this call and may delete the object, so no member may be touched after
  // it.
  if (hwnd_) DestroyWindow(hwnd_);
}

void IxoWindow::SetDpi(int dpi) {
  dpi_ = dpi ? dpi : 96;
  fonts_.SetDpi(dpi_);
}

void IxoWindow::Invalidate() {
  if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void IxoWindow::InvalidateRect(const RECT& rect) {
  // Empty rectangles are dropped here, so callers can pass an empty union. Erasing is not
  // requested, since WM_ERASEBKGND does nothing anyway.
  if (hwnd_ && !RectIsEmpty(rect)) ::InvalidateRect(hwnd_, &rect, FALSE);
}

void IxoWindow::SetPalette(const IxoPalette& palette) {
  palette_ = palette;
  Invalidate();
}

void IxoWindow::ResolvePalette(IxoPalette* out) {
  if (out) *out = palette_;
}

void IxoWindow::RefreshPalette() {
  IxoPalette resolved = palette_;
  ResolvePalette(&resolved);
  palette_ = resolved;
  Invalidate();
}

void RefreshWindowPalette(IxoWindow* window) {
  if (window) window->RefreshPalette();
}

void IxoWindow::SetTimer(UINT_PTR id, UINT intervalMs, bool coalescable) {
  // With a null window ::SetTimer would start a thread timer under an id of its own choosing, so a
  // call made while there is no window is dropped.
  if (!hwnd_ || !id) return;
  if (coalescable) {
    // Lets the system shift the timer to join other wake-ups; a tolerance of 0 asks for the
    // default coalescing.
    SetCoalescableTimer(hwnd_, id, intervalMs, nullptr, 0);
  } else {
    ::SetTimer(hwnd_, id, intervalMs, nullptr);
  }
}

void IxoWindow::KillTimer(UINT_PTR id) {
  if (hwnd_ && id) ::KillTimer(hwnd_, id);
}

bool IxoWindow::OnKeyDown(UINT virtualKey) {
  if (virtualKey == VK_ESCAPE) {
    OnEscape();
    return true;
  }
  if (virtualKey == VK_RETURN) {
    OnEnter();
    return true;
  }
  return false;
}

LRESULT IxoWindow::OnMessage(UINT, WPARAM, LPARAM, bool*) { return 0; }

LRESULT IxoWindow::OnGetObject(WPARAM wParam, LPARAM lParam, bool* handled) {
  // Without a hook the handled flag is left alone, and the caller falls back to DefWindowProcW.
  if (g_automation.getObject) return g_automation.getObject(this, wParam, lParam, handled);
  return 0;
}

LRESULT CALLBACK IxoWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                       LPARAM lParam) noexcept {
  // The procedure is noexcept, so an exception leaving it would end the process. It is logged
  // instead and the message gets its default handling.
  try {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      auto* self = static_cast<IxoWindow*>(create->lpCreateParams);
      if (self) {
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    auto* self = reinterpret_cast<IxoWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Some messages arrive before WM_NCCREATE has bound the object, and others can come after
    // Teardown has unbound it.
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    // The object may no longer exist when this returns, so nothing here uses self afterwards.
    if (message == WM_NCDESTROY) return self->Teardown(hwnd, wParam, lParam);
    return self->HandleMessage(message, wParam, lParam);
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoWindow] message " << message << " failed: " << e.what();
  } catch (...) {
    LOG(ERROR) << "[IxoWindow] message " << message << " failed";
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT IxoWindow::Teardown(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // Runs first, while hwnd_ and the binding still hold, so an override can still use its window.
  OnDestroy();
  IxoAnimator::Current().CancelForWindow(hwnd);
  if (watched_) {
    ThemeWatcher::Get().RemoveWindow(this);
    watched_ = false;
  }
  AutomationRelease(this);
  // The tooltip is an IxoWindow too and passes through here itself, hence the test against this.
  // Its tag may be either the object or the handle, so both are compared.
  if (g_tooltip && g_tooltip != this &&
      (g_tooltip->owner() == this || g_tooltip->owner() == hwnd)) {
    g_tooltip->Release();
  }
  FreeBackBuffer();
  // Object and handle are separated before the default handling, so a message sent from there no
  // longer reaches this object.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  hwnd_ = nullptr;
  // Timers die with the window; their ids stay with the WindowTimers that own them.
  trackingLeave_ = false;
  captured_ = false;
  hoverIndex_ = -1;
  const LRESULT result = DefWindowProcW(hwnd, WM_NCDESTROY, wParam, lParam);
  // Must stay the last use of the object; the value returned afterwards is a local.
  if (deleteOnDestroy) delete this;
  return result;
}

LRESULT IxoWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  bool handled = false;
  const LRESULT early = OnMessage(message, wParam, lParam, &handled);
  if (handled) return early;
  switch (message) {
    case WM_SIZE:
      OnSize(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_PAINT:
      PaintBuffered();
      AutomationRefresh(this);
      return 0;
    case WM_ERASEBKGND:
      // Claims that the background has been erased. Painting covers the area itself, and an erase
      // beforehand would show as flicker.
      return 1;
    case WM_CANCELMODE:
      if (captured_) {
        // Cleared before the callback because the default handling below releases the capture. The
        // WM_CAPTURECHANGED that follows then finds the flag down, and the loss is reported once.
        captured_ = false;
        OnCaptureLost();
      }
      return DefWindowProcW(hwnd_, message, wParam, lParam);
    case WM_CAPTURECHANGED:
      // lParam names the window that gains the capture; taking it again for this same window is
      // not a loss.
      if (reinterpret_cast<HWND>(lParam) != hwnd_ && captured_) {
        captured_ = false;
        OnCaptureLost();
      }
      return 0;
    case WM_GETOBJECT: {
      bool objectHandled = false;
      const LRESULT result = OnGetObject(wParam, lParam, &objectHandled);
      if (objectHandled) return result;
      return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
    case WM_GETDLGCODE:
      return GetDlgCode();
    case WM_KEYDOWN:
      if (OnKeyDown(static_cast<UINT>(wParam))) return 0;
      return DefWindowProcW(hwnd_, message, wParam, lParam);
    case WM_TIMER:
      if (tooltipTimerId_ && wParam == tooltipTimerId_) {
        // Windows timers repeat, so this one is killed at its first tick to show the tooltip once
        // per hover.
        KillTimer(tooltipTimerId_);
        // The hit rectangles may have been rebuilt while the timer was running, so the index is
        // checked against the present list.
        if (tooltipsEnabled_ && hoverIndex_ >= 0 &&
            hoverIndex_ < static_cast<int>(hitRects_.size()) && hwnd_) {
          Tooltip().Show(this, hwnd_, palette_, hitRects_[hoverIndex_].name);
        }
        return 0;
      }
      OnTimerFired(wParam);
      return 0;
    case WM_MOUSEMOVE:
      TrackHover(PointFromLParam(lParam));
      return 0;
    case WM_LBUTTONDOWN: {
      KillTooltipTimer();
      HideOwnTooltip();
      const POINT point = PointFromLParam(lParam);
      // The index is -1 when the point lies on no enabled rectangle, and the handler is called
      // even then.
      OnLButtonDown(HitTest(point), point);
      return 0;
    }
    case WM_LBUTTONUP: {
      const POINT point = PointFromLParam(lParam);
      OnLButtonUp(HitTest(point), point);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      POINT point = PointFromLParam(lParam);
      // Wheel messages carry screen coordinates, unlike the other mouse messages handled here.
      ScreenToClient(hwnd_, &point);
      OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam), point);
      return 0;
    }
    case WM_MOUSELEAVE:
      EndHover();
      return 0;
    case WM_DPICHANGED:
      HandleDpiChanged(wParam, lParam);
      return 0;
    case WM_PRINTCLIENT: {
      RECT client{};
      GetClientRect(hwnd_, &client);
      // Painted straight into the caller's device context, whole client area, without the back
      // buffer.
      Paint(reinterpret_cast<HDC>(wParam), client);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd_, message, wParam, lParam);
  }
}

void IxoWindow::HandleDpiChanged(WPARAM wParam, LPARAM lParam) {
  const int oldDpi = dpi_;
  const int newDpi = HIWORD(wParam);
  // Set before SetWindowPos, which sends WM_SIZE from within the call, so that size handlers
  // already read the new dpi_.
  if (newDpi) dpi_ = newDpi;
  if (lParam) {
    const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
    SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  fonts_.SetDpi(dpi_);
  // The next paint allocates a buffer to suit the new size.
  FreeBackBuffer();
  OnDpiChanged(oldDpi);
  Invalidate();
}

void IxoWindow::PaintBuffered() {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd_, &ps);
  if (!dc) return;
  RECT client{};
  GetClientRect(hwnd_, &client);
  RECT dirty = ps.rcPaint;
  if (RectIsEmpty(dirty)) dirty = client;
  if (EnsureBackBuffer(client.right - client.left, client.bottom - client.top)) {
    Paint(bufferDc_, dirty);
    // GDI may still hold batched drawing calls, which have to reach the bitmap before its pixels
    // are changed directly.
    GdiFlush();
    if (!KeepsPaintAlpha()) {
      // The loop writes through a raw pointer, so the dirty rectangle is first cut to the buffer.
      const int left = std::max<int>(0, dirty.left);
      const int right = std::min<int>(bufferWidth_, dirty.right);
      const int top = std::max<int>(0, dirty.top);
      const int bottom = std::min<int>(bufferHeight_, dirty.bottom);
      for (int y = top; y < bottom; ++y) {
        // Rows are bufferWidth_ pixels apart, not the client width, because the buffer may be
        // larger than the window.
        uint32_t* row = bufferPixels_ + static_cast<size_t>(y) * bufferWidth_;
        // Many GDI calls leave the alpha byte at 0, so it is forced to opaque: 0x00336699 becomes
        // 0xFF336699. Windows that manage alpha themselves opt out through KeepsPaintAlpha.
        for (int x = left; x < right; ++x) row[x] |= 0xFF000000u;
      }
    }
    BitBlt(dc, dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top,
           bufferDc_, dirty.left, dirty.top, SRCCOPY);
  } else {
    // No buffer could be had, so the window is painted directly; it may flicker but is not left
    // blank.
    Paint(dc, dirty);
  }
  EndPaint(hwnd_, &ps);
}

bool IxoWindow::EnsureBackBuffer(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  // A larger buffer is kept: one of 800 by 600 also serves 700 by 500, while 900 by 500 forces a
  // new one of that size.
  if (bufferDc_ && bufferWidth_ >= width && bufferHeight_ >= height) return true;
  FreeBackBuffer();
  HDC windowDc = GetDC(hwnd_);
  if (!windowDc) return false;
  HDC memory = CreateCompatibleDC(windowDc);
  uint32_t* bits = nullptr;
  HBITMAP dib = memory ? CreateTopDownDib(width, height, &bits) : nullptr;
  ReleaseDC(hwnd_, windowDc);
  if (!memory || !dib) {
    if (dib) DeleteObject(dib);
    if (memory) DeleteDC(memory);
    return false;
  }
  bufferDc_ = memory;
  bufferBitmap_ = dib;
  bufferPixels_ = bits;
  // The bitmap that was selected before is kept, because a bitmap cannot be deleted while it is
  // selected into a device context. FreeBackBuffer puts it back first.
  bufferOldBitmap_ = SelectObject(memory, dib);
  bufferWidth_ = width;
  bufferHeight_ = height;
  return true;
}

void IxoWindow::FreeBackBuffer() {
  if (bufferDc_) {
    if (bufferOldBitmap_) SelectObject(bufferDc_, bufferOldBitmap_);
    DeleteDC(bufferDc_);
  }
  if (bufferBitmap_) DeleteObject(bufferBitmap_);
  bufferDc_ = nullptr;
  bufferBitmap_ = nullptr;
  bufferPixels_ = nullptr;
  bufferOldBitmap_ = nullptr;
  bufferWidth_ = 0;
  bufferHeight_ = 0;
}

bool IxoWindow::ScrollContent(const RECT& area, int dy) {
  // False means that nothing has been moved and the caller has to repaint the area itself.
  if (!hwnd_ || dy == 0 || !bufferDc_ || area.left >= area.right) return false;
  // A move by the full height or more leaves no row to reuse: an area 40 high can scroll by 39 at
  // most.
  if (std::abs(dy) >= area.bottom - area.top) return false;
  RECT client{};
  GetClientRect(hwnd_, &client);
  // The next paint would replace a buffer smaller than the client area, and the scrolled pixels
  // would be lost with it.
  if (bufferWidth_ < client.right - client.left || bufferHeight_ < client.bottom - client.top) {
    return false;
  }
  // The buffer and the screen must move together. Later paints redraw only the uncovered strip and
  // copy from the buffer, which would otherwise still hold the old positions elsewhere.
  ScrollDC(bufferDc_, 0, dy, &area, &area, nullptr, nullptr);
  ScrollWindowEx(hwnd_, 0, dy, &area, &area, nullptr, nullptr, SW_INVALIDATE);
  return true;
}

// --- Hit rectangles and hover ------------------------------------------------

void IxoWindow::AddHitRect(const RECT& bounds, int id, std::wstring name, int role,
                           bool selected, bool enabled, bool indeterminate) {
  HitRect entry;
  entry.bounds = bounds;
  entry.id = id;
  entry.name = std::move(name);
  entry.role = role;
  entry.selected = selected;
  entry.enabled = enabled;
  entry.indeterminate = indeterminate;
  // Order matters: where rectangles overlap, the one added last wins the hit test.
  hitRects_.push_back(std::move(entry));
}

void IxoWindow::ClearHitRects() {
  hitRects_.clear();
  // Indices refer to the list just emptied, so the hover is forgotten, and the raised generation
  // marks earlier indices as stale.
  hoverIndex_ = -1;
  ++hitRectGeneration_;
}

const HitRect* IxoWindow::FindHitRect(int id) const {
  for (const HitRect& entry : hitRects_) {
    // The first entry with the id wins. The pointer is valid only until the list changes.
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

int HitTestHitRects(const std::vector<HitRect>& rects, int x, int y) {
  // Searched from the back, so the rectangle added last is on top, and disabled ones let the hit
  // through to what lies below. Right and bottom edges are outside: of two neighbours spanning 0
  // to 10 and 10 to 20, x 10 hits the second.
  for (int i = static_cast<int>(rects.size()) - 1; i >= 0; --i) {
    const HitRect& r = rects[i];
    if (r.enabled && x >= r.bounds.left && x < r.bounds.right && y >= r.bounds.top &&
        y < r.bounds.bottom) {
      return i;
    }
  }
  return -1;
}

int IxoWindow::HitTest(POINT point) const { return HitTestHitRects(hitRects_, point.x, point.y); }

// Finds a point that the hit test really gives to this index, since later rectangles may cover
// parts of it. It tries the centre and then a grid at 10, 30, 50, 70 and 90 percent: with left 100
// and width 50, x runs 105, 115, 125, 135, 145. False means the rectangle is disabled, empty or
// covered at each point tried.
bool FindHitRectClickPoint(const std::vector<HitRect>& rects, int index, int* x, int* y) {
  if (index < 0 || index >= static_cast<int>(rects.size())) return false;
  const HitRect& r = rects[index];
  if (!r.enabled || RectIsEmpty(r.bounds)) return false;
  const int width = r.bounds.right - r.bounds.left;
  const int height = r.bounds.bottom - r.bounds.top;
  auto accept = [&](int px, int py) {
    if (HitTestHitRects(rects, px, py) != index) return false;
    if (x) *x = px;
    if (y) *y = py;
    return true;
  };
  if (accept(r.bounds.left + width / 2, r.bounds.top + height / 2)) return true;
  for (int i = 1; i <= 9; i += 2) {
    for (int k = 1; k <= 9; k += 2) {
      if (accept(r.bounds.left + width * k / 10, r.bounds.top + height * i / 10)) return true;
    }
  }
  return false;
}

// Acts through real button messages, so a scripted click takes the same path as the mouse, with
// any OnMessage override included.
bool IxoWindow::InvokeHitRect(int index) {
  if (!hwnd_) return false;
  int x = 0;
  int y = 0;
  if (!FindHitRectClickPoint(hitRects_, index, &x, &y)) return false;
  // Kept in a local because the object may be gone after the press, and hwnd_ with it.
  HWND hwnd = hwnd_;
  const LPARAM point = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
  SendMessageW(hwnd, WM_LBUTTONDOWN, 0, point);
  // The press may have destroyed the window (and this object with it).
  if (IsWindow(hwnd)) SendMessageW(hwnd, WM_LBUTTONUP, 0, point);
  return true;
}

void IxoWindow::TrackHover(POINT point) {
  // Leave tracking ends with each WM_MOUSELEAVE, so it is requested again on the first move after
  // one.
  if (!trackingLeave_) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = hwnd_;
    track.dwHoverTime = 0;
    if (TrackMouseEvent(&track)) trackingLeave_ = true;
  }
  const int newIndex = HitTest(point);
  if (newIndex == hoverIndex_) return;
  const int oldIndex = hoverIndex_;
  hoverIndex_ = newIndex;
  const int count = static_cast<int>(hitRects_.size());
  RECT repaint{0, 0, 0, 0};
  // The old index may lie beyond a list that has since become shorter, hence the range test on
  // both indices.
  if (oldIndex >= 0 && oldIndex < count) repaint = hitRects_[oldIndex].bounds;
  if (newIndex >= 0 && newIndex < count) {
    const RECT& b = hitRects_[newIndex].bounds;
    if (RectIsEmpty(repaint)) {
      repaint = b;
    } else if (!RectIsEmpty(b)) {
      // One rectangle around both: 0 to 10 joined with 20 to 30 repaints 0 to 30, the gap
      // included.
      repaint = RECT{std::min(repaint.left, b.left), std::min(repaint.top, b.top),
                     std::max(repaint.right, b.right), std::max(repaint.bottom, b.bottom)};
    }
  }
  InvalidateRect(repaint);
  RestartTooltipTimer();
  OnHoverChanged(newIndex, oldIndex);
}

void IxoWindow::EndHover() {
  // Reset before the early return, or leave tracking would not be requested again after the
  // pointer left from a spot without a hit rectangle.
  trackingLeave_ = false;
  KillTooltipTimer();
  HideOwnTooltip();
  if (hoverIndex_ < 0) return;
  const int oldIndex = std::exchange(hoverIndex_, -1);
  if (oldIndex < static_cast<int>(hitRects_.size())) InvalidateRect(hitRects_[oldIndex].bounds);
  OnHoverChanged(-1, oldIndex);
}

void IxoWindow::KillTooltipTimer() {
  if (tooltipTimerId_) KillTimer(tooltipTimerId_);
}

void IxoWindow::HideOwnTooltip() {
  // Only the tooltip this window owns is hidden; another window's stays up.
  if (g_tooltip && g_tooltip != this && g_tooltip->owner() == this) g_tooltip->Hide();
}

void IxoWindow::RestartTooltipTimer() {
  if (!tooltipsEnabled_ || !hwnd_) return;
  // Each change of the hovered rectangle starts the delay afresh, and moving onto one without a
  // name just takes the old tooltip down.
  KillTooltipTimer();
  HideOwnTooltip();
  if (hoverIndex_ >= 0 && hoverIndex_ < static_cast<int>(hitRects_.size()) &&
      !hitRects_[hoverIndex_].name.empty()) {
    // Allocated on first use and then kept, so that WM_TIMER can tell this timer from the others
    // by its id.
    if (!tooltipTimerId_) tooltipTimerId_ = timerIds_.Allocate();
    SetTimer(tooltipTimerId_, GetDoubleClickTime(), /*coalescable=*/false);
  }
}

void IxoWindow::SetTooltipsEnabled(bool enabled) {
  tooltipsEnabled_ = enabled;
  if (!enabled) {
    KillTooltipTimer();
    HideOwnTooltip();
  }
}

// --- The process tooltip -------------------------------------------------------

void ShowTooltipText(HWND owner, const std::wstring& text, const IxoPalette* palette) {
  if (!owner) return;
  if (text.empty()) {
    HideTooltipFor(owner);
    return;
  }
  IxoPalette colours;
  if (palette) {
    colours = *palette;
  } else {
    MakePalette(&colours, FindTheme("pure"), 0, 10);
  }
  // The handle serves as tag and as owner window, which is why Teardown compares the tooltip's
  // owner with the handle as well.
  Tooltip().Show(owner, owner, colours, text);
}

void HideTooltipFor(const void* tag) {
  if (g_tooltip && tag && g_tooltip->owner() == tag) g_tooltip->Hide();
}

void ReleaseTooltipFor(const void* tag) {
  if (g_tooltip && tag && g_tooltip->owner() == tag) g_tooltip->Release();
}

HWND TooltipWindowForTesting() { return g_tooltip ? g_tooltip->Hwnd() : nullptr; }

const void* TooltipOwnerForTesting() { return g_tooltip ? g_tooltip->owner() : nullptr; }

}  // namespace ixo_client
