// IxoPopover: the base of transient panels shown next to something in another
// window: a WS_POPUP tool window owned by that window, placed against an anchor
// rectangle, optionally topmost, layered, rounded and faded in, and dismissed
// on deactivation (after a grace period) or Escape; nested popovers close in a
// cascade. User-interface thread; Open answers false and creates nothing.
#pragma once

#include "ixo_placement.h"
#include "ixo_window.h"

#include <cstdint>

namespace ixo_client {

struct IxoPopupAnchor {
  RECT rect{};  // Screen coordinates.
  int side = 0;
  int alignment = 0;
  int gap = 0;     // At 96 dpi, scaled.
  int margin = 0;  // Pixels, not scaled.
  bool flip = false;
  bool keepSide = false;
  bool clamp = false;
  bool useOwnerMonitor = false;
};

struct IxoPopoverOptions {
  bool activate = true;
  bool topmost = false;
  bool layered = false;
  bool roundedCorners = true;
  bool dismissOnDeactivate = true;
  bool dismissOnEscape = true;
  int graceMs = 500;
  bool clickThrough = false;
  bool setForeground = true;
  bool fadeIn = true;
};

// The reveal and fly-out effects of the themed window fades plug in here;
// without them a popover simply shows and closes.
struct PopoverEffects {
  void (*fadeIn)(HWND window, const POINT* origin) = nullptr;
  void (*flyOut)(HWND window) = nullptr;
};
void SetPopoverEffects(const PopoverEffects& effects);

class IxoPopover : public IxoWindow {
 public:
  IxoPopover() = default;

  virtual void OnDismissRequested() { Dismiss(); }

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnEscape() override;

  [[nodiscard]] bool Open(const WindowClassSpec& spec, HWND owner, SIZE size,
                          const IxoPopupAnchor& anchor, const IxoPopoverOptions& options);
  void Show();
  void Reposition(const IxoPopupAnchor& anchor, SIZE size);
  void SetBounds(const RECT& rect);
  RECT PlaceRect(const IxoPopupAnchor& anchor, SIZE size) const;
  void Dismiss();

  HWND owner() const { return owner_; }
  const IxoPopoverOptions& options() const { return options_; }
  bool rounded_applied() const { return roundedApplied_; }
  // A 1 px outline of `client` in the palette's border colour when the
  // system did not round the window. By default only where nothing composes
  // (Wine): there the window is also unshadowed and would melt into whatever
  // lies under it, while a Windows that refuses the rounding leaves the
  // popover as it is. `whenever_square` outlines on every refusal.
  void OutlineWhenSquare(HDC dc, const RECT& client, bool whenever_square = false) const;
  bool has_anchor_centre() const { return hasAnchorCentre_; }
  POINT anchor_centre() const { return anchorCentre_; }
  // The screen point the show animation grows from, for a popover placed
  // at a point rather than beside a rectangle.
  void SetRevealOrigin(POINT origin) {
    hasAnchorCentre_ = true;
    anchorCentre_ = origin;
  }

  // Milliseconds since boot; tests replace it to drive the grace period.
  static void SetTickSourceForTesting(uint64_t (*now)());
  static uint64_t Now();

 private:
  HWND owner_ = nullptr;
  IxoPopoverOptions options_;
  bool roundedApplied_ = false;
  uint64_t shownAt_ = 0;
  bool hasAnchorCentre_ = false;
  POINT anchorCentre_{};
  bool dismissing_ = false;
};

bool IsPopoverWindow(HWND window);
void NoteDismissedPopover(const void* tag);
bool WasPopoverJustDismissed(const void* tag, int ms);

}  // namespace ixo_client
