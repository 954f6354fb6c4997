/*
 * Looks up button rectangles and their names in a finished layout, and converts the extensions
 * button to screen coordinates. Nothing is stored, so an answer is only as current as the layout
 * passed in.
 */
#include "ixo_shell_chrome_state.h"

namespace ixo_client {

RECT ChromeRectOf(const IxoShellLayout& layout, ShellChromeRect which) {
  switch (which) {
    case ShellChromeRect::kProfile: return layout.profile;
    case ShellChromeRect::kDownloads: return layout.downloads;
    case ShellChromeRect::kArchive: return layout.archive;
    case ShellChromeRect::kCopyLink: return layout.copyLink;
    case ShellChromeRect::kSiteMenu: return layout.siteInfo;
    case ShellChromeRect::kPageIcon: return layout.pageIcon;
  }
  // Reached only by a value outside the enum; the empty rectangle reads as a button that is not
  // laid out.
  return RECT{};
}

const char* ChromeRectKey(ShellChromeRect which) {
  switch (which) {
    case ShellChromeRect::kProfile: return "profile";
    case ShellChromeRect::kDownloads: return "downloads";
    case ShellChromeRect::kArchive: return "archive";
    case ShellChromeRect::kCopyLink: return "copyLink";
    case ShellChromeRect::kSiteMenu: return "siteMenu";
    case ShellChromeRect::kPageIcon: return "pageIcon";
  }
  return "";
}

bool ExtensionsAnchorRect(const IxoShellLayout& layout, HWND shell, POINT* topLeft,
                          POINT* bottomRight) {
  // The outputs are written only on success, so after false the caller's points are unchanged.
  if (!shell || !IsWindow(shell) || !topLeft || !bottomRight) return false;
  const RECT& r = layout.extensions;
  if (r.left >= r.right || r.top >= r.bottom) return false;
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  // A null target window means the screen, so both corners leave client coordinates in one call.
  MapWindowPoints(shell, nullptr, corners, 2);
  *topLeft = corners[0];
  *bottomRight = corners[1];
  return true;
}

}  // namespace ixo_client
