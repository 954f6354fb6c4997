// The pill next to the pointer that names what a sidebar drop would do. One
// layered popup for the process that never takes focus or mouse input; it
// is rendered again only when its text changes. UI thread only.
#pragma once

#include "ixo_theme.h"
#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ixo_client {

inline constexpr wchar_t kDropBadgeClass[] = L"IxoDropBadge";

// 32-bit premultiplied BGRA, top row first.
struct DropBadgePixels {
  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;
};

// The pill for a text at a DPI; empty when GDI+ cannot draw.
DropBadgePixels RenderDropBadge(const std::wstring& text, int dpi, const IxoPalette& palette);
// An empty text hides the badge; a null owner does nothing.
void ShowDropBadge(HWND owner, int dpi, POINT screen, const std::wstring& text,
                   const IxoPalette& palette);
void HideDropBadge();
LRESULT CALLBACK DropBadgeWndProc(HWND window, UINT message, WPARAM wparam,
                                  LPARAM lparam) noexcept;

// For tests: the window (null before the first show) and how often it was
// rendered.
HWND DropBadgeWindowForTesting();
int DropBadgeRenderCountForTesting();

}  // namespace ixo_client
