// A plain hidden window for the popups of the sidebar's drags to be owned by.
#pragma once

#include "ixo_windows.h"

namespace ixo_sidebar_test {

// Hidden and 10 px square unless a visible rectangle is given.
inline HWND CreatePopupOwner(const RECT* visible = nullptr) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = L"IxoSidebarPopupOwner";
  RegisterClassW(&wc);
  const RECT r = visible ? *visible : RECT{0, 0, 10, 10};
  return CreateWindowExW(0, wc.lpszClassName, L"owner", WS_POPUP | (visible ? WS_VISIBLE : 0),
                         r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                         wc.hInstance, nullptr);
}

}  // namespace ixo_sidebar_test
