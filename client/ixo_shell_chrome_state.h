// What automation and the engine read of a shell window's painted chrome:
// named button rectangles in client coordinates and the extensions button as
// a screen anchor for the engine's extension bubbles. Read-only; UI thread.
#pragma once

#include "ixo_windows.h"

#include "ixo_shell_layout.h"

namespace ixo_client {

enum class ShellChromeRect { kProfile, kDownloads, kArchive, kCopyLink, kSiteMenu, kPageIcon };

inline constexpr ShellChromeRect kShellChromeRects[] = {
    ShellChromeRect::kProfile,  ShellChromeRect::kDownloads, ShellChromeRect::kArchive,
    ShellChromeRect::kCopyLink, ShellChromeRect::kSiteMenu,  ShellChromeRect::kPageIcon,
};

RECT ChromeRectOf(const IxoShellLayout& layout, ShellChromeRect which);
// The key the window-layout verb writes the rectangle under.
const char* ChromeRectKey(ShellChromeRect which);

// The extensions button's corners on the screen; false without a window or
// while the button is not laid out.
bool ExtensionsAnchorRect(const IxoShellLayout& layout, HWND shell, POINT* topLeft,
                          POINT* bottomRight);

}  // namespace ixo_client
