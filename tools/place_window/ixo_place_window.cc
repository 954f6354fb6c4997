// ixo_place_window.exe XID X Y [WIDTH HEIGHT]: moves the top-level window
// that Wine shows as X window XID to screen position X, Y, and gives it that
// size when one is named (a developer tool, never shipped).
// Moving the X window itself would go behind Wine's back: Wine keeps the
// old position and input then misses the window, so the move goes through
// the window's own SetWindowPos. Exit codes: 0 moved, 1 no such window,
// 2 bad use.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace {

struct Search {
  uintptr_t x_window;
  HWND found;
};

BOOL CALLBACK Match(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (reinterpret_cast<uintptr_t>(GetPropW(window, L"__wine_x11_whole_window")) ==
      search->x_window) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

bool ParseNumber(const wchar_t* text, long long* out) {
  wchar_t* end = nullptr;
  *out = std::wcstoll(text, &end, 0);
  return end != text && *end == L'\0';
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  long long id = 0;
  long long x = 0;
  long long y = 0;
  long long width = 0;
  long long height = 0;
  const bool sized = argc == 6;
  if ((argc != 4 && !sized) || !ParseNumber(argv[1], &id) || !ParseNumber(argv[2], &x) ||
      !ParseNumber(argv[3], &y) || id <= 0 ||
      (sized && (!ParseNumber(argv[4], &width) || !ParseNumber(argv[5], &height) || width <= 0 ||
                 height <= 0))) {
    std::fputs("usage: ixo_place_window.exe X-WINDOW-ID X Y [WIDTH HEIGHT]\n", stderr);
    return 2;
  }
  Search search{static_cast<uintptr_t>(id), nullptr};
  EnumWindows(&Match, reinterpret_cast<LPARAM>(&search));
  if (!search.found) {
    std::fprintf(stderr, "ixo_place_window: no window of this Wine session is X window %lld\n",
                 id);
    return 1;
  }
  SetWindowPos(search.found, nullptr, static_cast<int>(x), static_cast<int>(y),
               static_cast<int>(width), static_cast<int>(height),
               (sized ? 0 : SWP_NOSIZE) | SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}
