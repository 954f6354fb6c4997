// The one way the application shows popup menus (themed frame, kept inside
// the work area, long owner-drawn menus shrunk, Home/End selection, revealed
// like other windows), and the reveal and fly-out of transient windows.
// User-interface thread only. Every failure ends in a normally visible window.
#pragma once

#include "ixo_windows.h"

namespace ixo_client {

// TrackPopupMenu with TPM_NOANIMATION added; reserved and rect pass through.
BOOL TrackThemedPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                          const RECT* rect);
// Ends the running popup menu, with nothing chosen, when one of the calls
// above runs for the window or a window it owns; whether it did.
bool EndMenusOf(HWND window);
// Whether one of the calls above runs with `window` as its owner.
bool MenuRunsFor(HWND window);
// Wine sends WM_CANCELMODE to the window in front whenever its X focus
// leaves, also when the focus only passes through a window the program takes
// in at once (an engine window made active, then parented into its shell),
// and the system's handling of it ends the window's menu as it opens. For a
// window whose menu runs while it is in front and enabled, this holds the
// cancel (true: skip the system's handling) and posts the window
// `HeldMenuCancelMessage`, whose handler calls `WeighHeldMenuCancel`: once
// the cancel's sender is done, the menu ends unless the window still is in
// front and enabled; a menu kept is put back in front (`KeepMenusInFront`).
bool HoldMenuCancel(HWND window);
// Puts the thread's shown menu windows back in front of every other window
// when a menu runs for `window`: Wine raises a window it makes active again
// over the menus it owns, at times only after the menu's loop has seen the
// activation. `idle` (the menu's loop idles) acts only once a call without
// it did during the same menu.
void KeepMenusInFront(HWND window, bool idle);
UINT HeldMenuCancelMessage();
void WeighHeldMenuCancel(HWND window);

// Hides the window until it has painted, then shows it; null origin is the
// cursor position. A window already being revealed is left alone.
void FadeInWindow(HWND window, const POINT* origin);
// Just before a revealed window is hidden or destroyed.
void FlyOutWindow(HWND window);
bool IsRevealing(HWND window);
void ShowOpaque(HWND window);
// Makes popovers reveal and fly out through FadeInWindow and FlyOutWindow.
void InstallWindowReveal();

// The placement rule of menu windows: clamped into the work area on each
// axis where the menu fits, else kept.
POINT ClampMenuPosition(POINT position, SIZE size, const RECT& work);
// Where a tracked popup of `size` goes, as the system places it at its point
// with the TrackPopupMenu alignment `flags`: on the aligned side of the point
// horizontally and vertically, the other side when only that one has room,
// `proposed` where neither fits or the menu is centred; then clamped.
POINT PlaceMenuAtAnchor(POINT anchor, UINT flags, POINT proposed, SIZE size,
                        const RECT& work);
// True when the pixel at the centre differs from one of the 36 grid samples.
bool HasPaintedContent(const uint32_t* pixels, int width, int height);
// The reveal's alpha t ms into the fade (cubic ease-out over 160 ms).
BYTE RevealFadeAlpha(double elapsedMs);
// Whether the window still has a remembered reveal origin.
bool HasRevealOriginForTesting(HWND window);
// Stands in for SetLayeredWindowAttributes in FadeInWindow; null restores it.
using LayeredAttributesFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
void SetLayeredAttributesForTesting(LayeredAttributesFn fn);

}  // namespace ixo_client
