// The shell window's system look: immersive dark mode, the system backdrop
// (or the accent acrylic where that fails), frame extension, caption colour and
// the sysmenu-less translucent frame, each sent only when its value changes.
// UI thread; owned by its shell window, one per window, as is the overlay
// floor alpha it derives. Failed calls are recorded and retried on change.
#pragma once

#include "ixo_windows.h"

#include <string>

namespace ixo_client {

// The overlay floor alpha for a transparency preference (0..100, clamped).
int OverlayFloorAlphaFor(int transparency);

class IxoShellAppearance {
 public:
  // The DWM and window calls, so the decisions run without a window.
  class Host {
   public:
    virtual bool SetDarkMode(bool dark) = 0;
    virtual bool SetSystemBackdrop(int type) = 0;
    virtual bool SetAccentAcrylic(bool enable, bool dark) = 0;
    virtual bool ExtendFrame(int margin) = 0;  // same value on all four sides
    virtual bool SetCaptionColor(COLORREF color) = 0;
    virtual void SetSystemMenu(bool present) = 0;

   protected:
    ~Host() = default;
  };

  struct State {
    bool highContrast = false;
    bool pageFullscreen = false;
    int transparency = 50;  // "sidebarTransparency"; 50 without preferences
    bool dark = false;      // the palette's dark flag
    bool mica = false;      // "windowMaterial" is "mica"
    bool foreground = false;  // foreground window is on this thread (or the override)
    bool translucentFramePreference = false;
  };

  static constexpr int kBackdropNone = 1;
  static constexpr int kBackdropMainWindow = 2;
  static constexpr int kBackdropTransientWindow = 3;
  static constexpr COLORREF kCaptionColorNone = 0xFFFFFFFE;
  static constexpr COLORREF kCaptionColorDefault = 0xFFFFFFFF;

  explicit IxoShellAppearance(Host& host) : host_(host) {}
  IxoShellAppearance(const IxoShellAppearance&) = delete;
  IxoShellAppearance& operator=(const IxoShellAppearance&) = delete;

  void Apply(const State& state);
  // The next Apply sends every DWM value again (the system may have dropped
  // them: a theme or composition change).
  void ForgetApplied();

  // "none", "accent", "mica" or "acrylic".
  void BackdropName(bool micaPreference, std::string* out) const;

  bool backdrop_active() const { return backdropActive_; }
  bool accent_on() const { return accentOn_; }
  bool backdrop_unsupported() const { return backdropUnsupported_; }
  // The accent acrylic stands in for the backdrop: the look changes with the
  // foreground.
  bool follows_foreground() const { return translucent_ && !backdropOk_; }
  bool translucent_frame() const { return translucentFrame_; }
  int overlay_floor_alpha() const { return overlayFloorAlpha_; }

 private:
  Host& host_;  // Not owned; the shell window, outlives this.
  bool darkApplied_ = false;
  bool darkKnown_ = false;
  int backdropType_ = 0;
  bool backdropOk_ = false;
  int margin_ = 0;
  bool marginKnown_ = false;
  COLORREF caption_ = 0;
  bool captionKnown_ = false;
  bool accentDark_ = false;
  bool backdropActive_ = false;
  bool accentOn_ = false;
  bool backdropUnsupported_ = false;
  bool translucent_ = false;
  bool translucentFrame_ = false;
  int overlayFloorAlpha_ = 128;
};

}  // namespace ixo_client
