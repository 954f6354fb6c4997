#include "ixo_coordinator_test_util.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include "common/ixo_screen_capture.h"
#include "ixo_coordinator.h"
#include "ixo_menu.h"

namespace ixo_client {

ScopedLogCapture::ScopedLogCapture() : path_(dir_.Child(L"capture.log")) {
  LoggingSettings settings;
  settings.destinations = kLogToFile;
  settings.log_file_path = path_;
  InitLogging(settings);
  SetMinLogLevel(kLogInfo);
}

ScopedLogCapture::~ScopedLogCapture() { RestoreTestLogging(); }

std::string ScopedLogCapture::Text() const {
  if (!ixo_test::FileExists(path_)) return std::string();
  return ixo_test::ReadFileBytes(path_);
}

void RestoreTestLogging() {
  LoggingSettings settings;
  settings.destinations = kLogToStderr;
  InitLogging(settings);
  SetMinLogLevel(kLogInfo);
  SetLogItems(false, false, false);
}

std::string AreaChromiumAddress() {
  const char* dir = std::getenv("IXO_TEST_CHROMIUM_DIR");
  if (!dir || !*dir) return {};
  std::wstring path = L"Z:";
  for (const char* c = dir; *c; ++c) path.push_back(*c == '/' ? L'\\' : static_cast<wchar_t>(*c));
  path += L"\\address";
  if (!ixo_test::FileExists(path)) return {};
  std::string text = ixo_test::ReadFileBytes(path);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

bool PassSignInGate(IxoCoordinator& coordinator) {
  coordinator.set_access_mode_for_testing(2);
  return coordinator.services().onboarding() == nullptr;
}

namespace {

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

}  // namespace

std::string ClickAndPickMenuEntry(POINT at, int button, const std::wstring& label) {
  return ClickAndPickMenuPath(at, button, {label});
}

std::string ClickAndPickMenuPath(POINT at, int button, const std::vector<std::wstring>& path,
                                 COLORREF* first_menu_colour,
                                 const std::wstring& first_menu_shot) {
  static std::atomic<bool> give_up{false};
  give_up = false;
  const UINT_PTR guard = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
    if (give_up) EndMenu();
  });
  std::atomic<bool> done{false};
  std::string failure;
  std::thread user([&] {
    ixo_test::RunXdotool(L"mousemove " + At(at) + L" click " + std::to_wstring(button));
    for (const std::wstring& label : path) {
      // The open menu (or submenu) that holds the entry.
      HMENU menu = nullptr;
      int index = -1;
      bool opened = false;
      HMENU first_shown = nullptr;
      // A page's menu comes after a round trip through its browser, which a
      // loaded machine slows.
      const uint64_t end = GetTickCount64() + 20000;
      while (index < 0 && GetTickCount64() < end) {
        for (HWND popup = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); popup;
             popup = FindWindowExW(nullptr, popup, L"#32768", nullptr)) {
          if (!IsWindowVisible(popup)) continue;
          HMENU m = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
          if (m && GetMenuItemCount(m) > 0 && !opened) {
            opened = true;
            first_shown = m;
          }
          for (int i = 0; m && i < GetMenuItemCount(m); ++i) {
            const MenuItemData* item = MenuItemDataAt(m, i);
            if (item && item->label == label) {
              menu = m;
              index = i;
            }
          }
        }
        if (index < 0) Sleep(30);
      }
      RECT entry{};
      if (!opened) {
        failure = "no menu opened";
        break;
      }
      if ((first_menu_colour || !first_menu_shot.empty()) && &label == &path.front()) {
        // The menu that holds the entry, else the one that opened.
        HMENU looked_at = menu ? menu : first_shown;
        // Painted once the window has no painting left to do (the menu's
        // loop on the caller's thread answers the paint it is sent).
        for (HWND popup = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); popup;
             popup = FindWindowExW(nullptr, popup, L"#32768", nullptr)) {
          if (reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0)) != looked_at)
            continue;
          UpdateWindow(popup);
          ixo_test::WaitUntilShownWhole(popup);
          RECT shown{};
          if (!first_menu_shot.empty() && GetWindowRect(popup, &shown))
            ixo_test::SaveXScreenAreaPng(shown, first_menu_shot);
        }
        RECT last{};
        const int count = GetMenuItemCount(looked_at);
        if (first_menu_colour && count > 0 &&
            GetMenuItemRect(nullptr, looked_at, count - 1, &last)) {
          HDC screen = GetDC(nullptr);
          *first_menu_colour = GetPixel(screen, last.right - 6, (last.top + last.bottom) / 2);
          ReleaseDC(nullptr, screen);
        }
      }
      if (index < 0 || !GetMenuItemRect(nullptr, menu, index, &entry)) {
        failure = "no such entry in the menu";
        break;
      }
      ixo_test::RunXdotool(L"mousemove " +
                           At({(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2}));
      // The click goes in once the menu's loop has lit the entry under the
      // pointer: before that it may still take the click for another row.
      const uint64_t lit_by = GetTickCount64() + 5000;
      auto lit = [&] { return (GetMenuState(menu, index, MF_BYPOSITION) & MF_HILITE) != 0; };
      while (!lit() && GetTickCount64() < lit_by) Sleep(20);
      if (!lit()) {
        failure = "the entry never lit under the pointer";
        break;
      }
      ixo_test::RunXdotool(L"click 1");
    }
    give_up = true;
    done = true;
  });
  const uint64_t end = GetTickCount64() + 40000;
  while (!done && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  give_up = true;
  user.join();
  KillTimer(nullptr, guard);
  ixo_test::PumpMessagesFor(200);
  return failure;
}

}  // namespace ixo_client
