#include "ixo_window_effects.h"

#include "ixo_system_helpers.h"

#include <algorithm>
#include <atomic>

namespace ixo_client {
namespace {

uint64_t (*g_veilNow)() = nullptr;
std::atomic<void (*)()> g_queueCallbackHook{nullptr};

uint64_t VeilNow() { return g_veilNow ? g_veilNow() : GetTickCount64(); }

void SetAlphaOpaque(uint32_t* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) pixels[i] |= 0xFF000000u;
}

ixo_win::SetWindowCompositionAttributeFn CompositionAttributeFunction() {
  static const ixo_win::SetWindowCompositionAttributeFn fn = [] {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<ixo_win::SetWindowCompositionAttributeFn>(
                        GetProcAddress(user32, "SetWindowCompositionAttribute"))
                  : nullptr;
  }();
  return fn;
}

}  // namespace

// --- Reveal veil ----------------------------------------------------------------

UINT IxoRevealVeil::LiftMessage() {
  static const UINT message = RegisterWindowMessageW(L"IxoRevealVeilLift");
  return message;
}

void IxoRevealVeil::SetTickSourceForTesting(uint64_t (*now)()) { g_veilNow = now; }

void IxoRevealVeil::SetQueueCallbackHookForTesting(void (*hook)()) {
  g_queueCallbackHook.store(hook);
}

IxoRevealVeil::~IxoRevealVeil() {
  // A callback already running must finish before the window goes, or it
  // could post to a destroyed (or reused) handle.
  DeleteQueueTimer(/*wait=*/true);
  Destroy();
  timer_ = WindowTimer();
}

void IxoRevealVeil::DeleteQueueTimer(bool wait) {
  if (!queueTimer_) return;
  HANDLE timer = std::exchange(queueTimer_, nullptr);
  DeleteTimerQueueTimer(nullptr, timer, wait ? INVALID_HANDLE_VALUE : nullptr);
}

void CALLBACK IxoRevealVeil::QueueTimerProc(void* context, BOOLEAN /*fired*/) {
  if (auto hook = g_queueCallbackHook.load()) hook();
  PostMessageW(static_cast<HWND>(context), LiftMessage(), 0, 0);
}

void IxoRevealVeil::Cover(HWND target, const RECT& screenRect, bool fromWindowDc) {
  if (!target || !IsWindowVisible(target) || IsIconic(target)) return;
  if (screenRect.left >= screenRect.right || screenRect.top >= screenRect.bottom) return;
  if (Hwnd() && target_ != target) {
    DeleteQueueTimer(/*wait=*/true);
    timer_ = WindowTimer();
    Destroy();
  }
  if (!Hwnd()) {
    WindowClassSpec spec;
    spec.className = L"IxoRevealVeil";
    if (!Create(spec, WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT,
                WS_POPUP, RECT{0, 0, 0, 0}, target, L"")) {
      return;
    }
    target_ = target;
    timer_ = WindowTimer(this);
  }
  const int width = screenRect.right - screenRect.left;
  const int height = screenRect.bottom - screenRect.top;
  DibCanvas canvas;
  CreateDibCanvas(&canvas, width, height);
  if (!canvas.pixels) return;
  bool copied = false;
  if (fromWindowDc) {
    POINT origin{screenRect.left, screenRect.top};
    ScreenToClient(target, &origin);
    if (HDC source = GetDC(target)) {
      copied = BitBlt(canvas.dc, 0, 0, width, height, source, origin.x, origin.y, SRCCOPY) != FALSE;
      ReleaseDC(target, source);
    }
  } else if (HDC screen = GetDC(nullptr)) {
    copied = BitBlt(canvas.dc, 0, 0, width, height, screen, screenRect.left, screenRect.top,
                    SRCCOPY | CAPTUREBLT) != FALSE;
    ReleaseDC(nullptr, screen);
  }
  if (copied) {
    GdiFlush();
    SetAlphaOpaque(canvas.pixels, static_cast<size_t>(width) * height);
    const POINT at{screenRect.left, screenRect.top};
    if (canvas.PushToLayeredWindow(Hwnd(), &at, 255)) {
      HWND previous = GetWindow(target, GW_HWNDPREV);
      HWND insertAfter = (!previous || previous == Hwnd()) ? HWND_TOP : previous;
      SetWindowPos(Hwnd(), insertAfter, 0, 0, 0, 0,
                   SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      timer_.Stop();
      timer_.Start(48, /*coalescable=*/false);
      shownAt_ = VeilNow();
      DeleteQueueTimer(/*wait=*/false);
      HANDLE created = nullptr;
      if (CreateTimerQueueTimer(&created, nullptr, &IxoRevealVeil::QueueTimerProc, Hwnd(), 48, 0,
                                WT_EXECUTEINTIMERTHREAD | WT_EXECUTEONLYONCE)) {
        queueTimer_ = created;
      }
    }
  }
  ReleaseDibCanvas(&canvas);
}

void IxoRevealVeil::Lift() {
  timer_.Stop();
  DeleteQueueTimer(/*wait=*/false);
  if (Hwnd()) ShowWindow(Hwnd(), SW_HIDE);
}

void IxoRevealVeil::OnTimerFired(UINT_PTR id) {
  if (id == timer_.id()) Lift();
}

LRESULT IxoRevealVeil::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  if (message == LiftMessage()) {
    *handled = true;
    // A stale message of an earlier cover.
    if (VeilNow() - shownAt_ < 32) return 0;
    Lift();
    return 0;
  }
  switch (message) {
    case WM_MOUSEACTIVATE:
      *handled = true;
      return MA_NOACTIVATE;
    case WM_NCHITTEST:
      *handled = true;
      return HTTRANSPARENT;
    case WM_DESTROY:
      // Destroyed from outside: no callback may outlive the handle.
      DeleteQueueTimer(/*wait=*/true);
      break;
    default:
      break;
  }
  return IxoWindow::OnMessage(message, wParam, lParam, handled);
}

// --- Placeholder painting -----------------------------------------------------------

bool PaintEditWithPlaceholder(HWND edit, WNDPROC editProc, COLORREF background,
                              DibCanvas** cache, const wchar_t* placeholder,
                              COLORREF placeholderColour) {
  if (!edit || !editProc || !cache) return false;
  RECT client{};
  GetClientRect(edit, &client);
  const int w = client.right - client.left;
  const int h = client.bottom - client.top;
  if (w <= 0 || h <= 0) return false;
  if (!*cache || (*cache)->width != w || (*cache)->height != h) {
    ReleaseEditCanvas(cache);
    auto* canvas = new DibCanvas();
    CreateDibCanvas(canvas, w, h);
    if (!canvas->pixels) {
      delete canvas;
      return false;
    }
    *cache = canvas;
  }
  DibCanvas& canvas = **cache;
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(edit, &ps);
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(canvas.dc, &client, brush);
  DeleteObject(brush);
  CallWindowProcW(editProc, edit, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc),
                  PRF_CLIENT | PRF_ERASEBKGND);
  if (placeholder && GetWindowTextLengthW(edit) == 0) {
    RECT format{};
    SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0));
    // The canvas DC is kept between paints: the hint's colours must not leak
    // into the edit's next WM_PRINTCLIENT.
    const int saved = SaveDC(canvas.dc);
    if (font) SelectObject(canvas.dc, font);
    SetTextColor(canvas.dc, placeholderColour);
    SetBkMode(canvas.dc, TRANSPARENT);
    DrawTextW(canvas.dc, placeholder, -1, &format, DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE);
    RestoreDC(canvas.dc, saved);
  }
  GdiFlush();
  SetAlphaOpaque(canvas.pixels, static_cast<size_t>(w) * h);
  if (dc) BitBlt(dc, 0, 0, w, h, canvas.dc, 0, 0, SRCCOPY);
  EndPaint(edit, &ps);
  return true;
}

void ReleaseEditCanvas(DibCanvas** cache) {
  if (!cache || !*cache) return;
  ReleaseDibCanvas(*cache);
  delete *cache;
  *cache = nullptr;
}

bool IsEditRepaintMessage(UINT message, WPARAM wParam) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SETTEXT:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_IME_COMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case EM_SETSEL:
    case EM_REPLACESEL:
    case EM_UNDO:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
      return true;
    case WM_MOUSEMOVE:
      return (wParam & MK_LBUTTON) != 0;
    default:
      return false;
  }
}

// --- Acrylic backdrop -------------------------------------------------------------

int WindowsBuildNumber() { return static_cast<int>(OsVersionInfo().build); }

bool IsWindows11Build() {
  static const bool windows11 = WindowsBuildNumber() > 22620;
  return windows11;
}

bool AcrylicSupported() {
  static const bool supported =
      WindowsBuildNumber() >= 17134 && CompositionAttributeFunction() != nullptr;
  return supported;
}

bool SetAcrylicBackdrop(HWND window, bool enable, bool dark) {
  auto setAttribute = CompositionAttributeFunction();
  if (!window || !setAttribute) return false;
  if (enable && !AcrylicSupported()) return false;
  ixo_win::AccentPolicy policy{};
  if (enable) {
    policy.accent_state = ixo_win::AccentState::kEnableAcrylicBlurBehind;
    policy.accent_flags = 2;
    policy.gradient_color = dark ? 0x40202020 : 0x40F3F3F3;
    policy.animation_id = 0;
  } else {
    policy.accent_state = ixo_win::AccentState::kDisabled;
  }
  ixo_win::WindowCompositionAttribData data{ixo_win::WindowCompositionAttrib::kAccentPolicy,
                                            &policy, sizeof(policy)};
  return setAttribute(window, &data) != FALSE;
}

}  // namespace ixo_client
