// The grey hint an empty EDIT shows (its cue banner), also while it has the
// focus. The system EDIT draws one only when the common controls library
// serves it, which the client never loads; the EDIT then draws none, and the
// hint is painted over the empty field here. Window thread only.
#pragma once

#include "ixo_windows.h"

namespace ixo_client {

// Sets or replaces `edit`'s hint (an empty one shows nothing; one too long
// for the field is cut with an ellipsis); false when `edit` is not a window.
bool SetEditCue(HWND edit, const wchar_t* cue);

}  // namespace ixo_client
