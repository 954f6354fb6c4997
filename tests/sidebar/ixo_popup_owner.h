// A plain hidden window for the popups of the sidebar's drags to be owned by.
#pragma once

#include "ixo_windows.h"

namespace ixo_sidebar_test {

inline HWND CreatePopupOwner() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"IxoSidebarPopupOwner";
  RegisterClassW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                         wc.hInstance, nullptr);
}

}  // namespace ixo_sidebar_test
