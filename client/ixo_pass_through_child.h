// Child windows that the mouse passes through (HTTRANSPARENT) and that their
// owner object paints: the owner is the creation parameter, kept in
// GWLP_USERDATA from WM_NCCREATE to WM_NCDESTROY. UI thread only.
#pragma once

#include "ixo_window_boundary.h"
#include "ixo_windows.h"

namespace ixo_client {

// `Owner` has Paint(HWND, HDC).
template <typename Owner>
LRESULT CALLBACK PassThroughChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return CatchAtWindowBoundary(
      "IxoClient", msg,
      [&]() -> LRESULT {
        switch (msg) {
          case WM_NCCREATE:
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(
                                  reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
            break;
          case WM_NCDESTROY:
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            break;
          case WM_NCHITTEST:
            return HTTRANSPARENT;
          case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
              owner->Paint(hwnd, dc);
            }
            EndPaint(hwnd, &ps);
            return 0;
          }
          default:
            break;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
      },
      [&] { return DefWindowProcW(hwnd, msg, wp, lp); });
}

// Registers the class once per call site's static; 0 on failure.
inline ATOM RegisterPassThroughClass(const wchar_t* name, WNDPROC proc) {
  WNDCLASSEXW wc{sizeof(wc)};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = name;
  return RegisterClassExW(&wc);
}

}  // namespace ixo_client
