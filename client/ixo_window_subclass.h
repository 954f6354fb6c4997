// Window subclasses chained on one window procedure per window, with the
// calls and rules of the common controls' SetWindowSubclass: the last one
// set runs first, each passes on with IxoDefSubclassProc, and a window's
// chain goes with its WM_NCDESTROY. Ours so that the client never loads the
// common controls library, whose attach registers every control class at
// start-up. Window thread only; false when the window is not usable.
#pragma once

#include "ixo_windows.h"

namespace ixo_client {

// noexcept: nothing may unwind through the system's frames, so a subclass
// that can throw runs its body through CatchAtWindowBoundary.
using IxoSubclassProc = LRESULT(CALLBACK*)(HWND window, UINT message, WPARAM wp, LPARAM lp,
                                           UINT_PTR id, DWORD_PTR data) noexcept;

// Sets `proc` with `id` on `window`, or gives an existing one the new data.
bool IxoSetWindowSubclass(HWND window, IxoSubclassProc proc, UINT_PTR id, DWORD_PTR data);
// Takes `proc` with `id` off `window`; false when it was not set. Safe from
// inside the subclass itself.
bool IxoRemoveWindowSubclass(HWND window, IxoSubclassProc proc, UINT_PTR id);
// The data `proc` with `id` was set with on `window`; false when it is not set.
bool IxoGetWindowSubclass(HWND window, IxoSubclassProc proc, UINT_PTR id, DWORD_PTR* data);
// From inside a subclass: the next one in the chain, or the window's own
// procedure after the last.
LRESULT IxoDefSubclassProc(HWND window, UINT message, WPARAM wp, LPARAM lp) noexcept;

}  // namespace ixo_client
