// Whether an empty text field shows its grey hint on screen: ink in the
// stretch where the hint runs, right of the caret and of a first typed
// letter, against the field's own ground at its right end.
#pragma once

#include <windows.h>

#include <algorithm>

#include "ixo_screen_capture.h"

namespace ixo_test {

inline int EditHintInk(HWND edit) {
  RECT box{};
  if (!edit || !GetWindowRect(edit, &box)) return 0;
  const RECT hint{box.left + 24, box.top + 1, std::min<LONG>(box.left + 140, box.right - 6),
                  box.bottom - 1};
  if (hint.right <= hint.left) return 0;
  const POINT ground{box.right - 3, (box.top + box.bottom) / 2};
  return InkPixels(hint, ground, 60);
}

// Enough ink for some glyphs of a hint, not a stray caret or border pixel.
inline bool EditHintShows(HWND edit) { return EditHintInk(edit) > 30; }

}  // namespace ixo_test
