/*
 * Turns one snapshot of window state into the few host calls needed to reach it, remembering what
 * was last sent. Apply settles backdrop, accent, frame margin, caption and system menu in that
 * order, because later choices read whether the earlier calls worked. ForgetApplied voids part of
 * that memory, and BackdropName reports the outcome of the latest Apply.
 */
#include "ixo_shell_appearance.h"

#include <algorithm>

namespace ixo_client {

int OverlayFloorAlphaFor(int transparency) {
  // Adding 50 before dividing by 100 rounds to nearest: 50 gives 12800 / 100 = 128, 0 gives 255
  // and 100 gives 0.
  return ((100 - std::clamp(transparency, 0, 100)) * 255 + 50) / 100;
}

void IxoShellAppearance::Apply(const State& state) {
  overlayFloorAlpha_ = OverlayFloorAlphaFor(state.transparency);
  const bool translucent = state.transparency >= 1 && !state.pageFullscreen && !state.highContrast;
  translucent_ = translucent;

  if (!darkKnown_ || darkApplied_ != state.dark) {
    host_.SetDarkMode(state.dark);
    darkApplied_ = state.dark;
    darkKnown_ = true;
  }

  const int type = translucent ? (state.mica ? kBackdropMainWindow : kBackdropTransientWindow)
                               : kBackdropNone;
  if (type != backdropType_) {
    backdropOk_ = host_.SetSystemBackdrop(type);
    backdropType_ = type;
  }
  backdropUnsupported_ = !backdropOk_;

  int margin = 0;
  if (translucent && backdropOk_) {
    if (accentOn_) {
      host_.SetAccentAcrylic(false, state.dark);
      accentOn_ = false;
    }
    backdropActive_ = true;
    margin = -1;  // the whole client area is glass
  } else if (translucent && state.foreground) {
    // Without the system backdrop the accent acrylic stands in, but only in
    // the foreground: it smears when the window is inactive.
    if (!accentOn_ || accentDark_ != state.dark) {
      accentOn_ = host_.SetAccentAcrylic(true, state.dark);
      accentDark_ = state.dark;
    }
    backdropActive_ = accentOn_;
  } else {
    if (accentOn_) {
      host_.SetAccentAcrylic(false, state.dark);
      accentOn_ = false;
    }
    backdropActive_ = false;
  }

  if (!marginKnown_ || margin != margin_) {
    if (host_.ExtendFrame(margin)) {
      margin_ = margin;
      marginKnown_ = true;
    } else {
      // With the margin unknown, the next Apply tries again. backdropActive_ is cleared before the
      // caption and frame are derived below, so both fall back to the plain look.
      marginKnown_ = false;
      backdropActive_ = false;
    }
  }

  const COLORREF caption =
      backdropActive_ && !accentOn_ ? kCaptionColorNone : kCaptionColorDefault;
  if (!captionKnown_ || caption != caption_) {
    host_.SetCaptionColor(caption);
    caption_ = caption;
    captionKnown_ = true;
  }

  const bool frame = backdropActive_ && state.translucentFramePreference;
  if (frame != translucentFrame_) {
    translucentFrame_ = frame;
    host_.SetSystemMenu(!frame);
  }
}

void IxoShellAppearance::ForgetApplied() {
  darkKnown_ = false;
  // 0 is none of the kBackdrop values, so the next Apply sees a change and asks the host again.
  backdropType_ = 0;
  marginKnown_ = false;
  captionKnown_ = false;
}

void IxoShellAppearance::BackdropName(bool micaPreference, std::string* out) const {
  if (!backdropActive_) {
    *out = "none";
  } else if (accentOn_) {
    *out = "accent";
  } else {
    *out = micaPreference ? "mica" : "acrylic";
  }
}

}  // namespace ixo_client
