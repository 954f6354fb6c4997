// The Library overlay's zoom out of the sidebar when it opens and back into
// it when it closes, each driven by the thread's animator on the scrim's
// window. UI thread only; false when nothing started (the caller then shows or
// removes the overlay at once).
#pragma once

#include "ixo_windows.h"

namespace ixo_client {

class LibraryOverlay;

bool StartLibraryOpenAnimation(LibraryOverlay* overlay);
// `from` is the view's full rectangle when the close began.
bool StartLibraryCloseAnimation(LibraryOverlay* overlay, const RECT& from);

}  // namespace ixo_client
