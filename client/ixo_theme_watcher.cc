#include "ixo_theme_watcher.h"

#include "ixo_appearance.h"
#include "ixo_window.h"

#include <algorithm>

namespace ixo_client {
namespace {

constexpr wchar_t kBusClass[] = L"IxoThemeBus";

}  // namespace

ThemeWatcher& ThemeWatcher::Get() {
  // Leaked on purpose: windows may still leave it during process exit.
  static ThemeWatcher* watcher = new ThemeWatcher();
  return *watcher;
}

ThemeWatcher::ThemeWatcher()
    : dark_(SystemPrefersDark()), highContrast_(IsHighContrast()) {
  CreateBusWindow();
}

void ThemeWatcher::CreateBusWindow() {
  if (window_) return;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &ThemeWatcher::WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kBusClass;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
  // A top-level popup, never shown: message-only windows miss the broadcasts.
  window_ = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kBusClass, L"", WS_POPUP, 0, 0,
                            0, 0, nullptr, nullptr, instance, nullptr);
}

LRESULT CALLBACK ThemeWatcher::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                          LPARAM lParam) noexcept {
  try {
    switch (message) {
      case WM_SYSCOLORCHANGE:
        if (IsHighContrast()) {
          Get().RethemeAll();
        } else {
          Get().CheckForChange();
        }
        break;
      case WM_SETTINGCHANGE:
        if (wParam == SPI_SETHIGHCONTRAST ||
            (lParam && lstrcmpW(reinterpret_cast<const wchar_t*>(lParam),
                                L"ImmersiveColorSet") == 0)) {
          Get().CheckForChange();
        }
        break;
      case WM_THEMECHANGED:
      case WM_DWMCOLORIZATIONCOLORCHANGED:
        Get().CheckForChange();
        break;
      default:
        break;
    }
  } catch (...) {
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void ThemeWatcher::CheckForChange() {
  const bool dark = SystemPrefersDark();
  const bool highContrast = IsHighContrast();
  if (dark == dark_ && highContrast == highContrast_) return;
  dark_ = dark;
  highContrast_ = highContrast;
  RethemeAll();
}

int32_t ThemeWatcher::AddListener(Listener callback) {
  if (!callback) return 0;
  const int32_t id = nextId_++;
  listeners_.push_back({id, std::move(callback)});
  return id;
}

void ThemeWatcher::AddWindow(IxoWindow* window) {
  if (!window || HasWindow(window)) return;
  windows_.push_back(window);
}

void ThemeWatcher::RemoveWindow(IxoWindow* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

bool ThemeWatcher::HasWindow(const IxoWindow* window) const {
  return std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

void ThemeWatcher::RethemeAll() {
  // Copies, re-checked against the live lists: a callback may add or remove
  // listeners and windows, even destroy windows.
  const std::vector<Entry> listeners = listeners_;
  for (const Entry& entry : listeners) {
    const bool live = std::any_of(listeners_.begin(), listeners_.end(),
                                  [&](const Entry& e) { return e.id == entry.id; });
    if (live && entry.callback) entry.callback();
  }
  const std::vector<IxoWindow*> windows = windows_;
  for (IxoWindow* window : windows) {
    if (HasWindow(window)) RefreshWindowPalette(window);
  }
}

}  // namespace ixo_client
