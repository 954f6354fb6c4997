// The colour of the page in a shell window's active tab, faded in over 250 ms
// whenever it changes on a visible window. Pure state on an injected clock;
// owned by its shell window, UI thread. Never fails.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace ixo_client {

inline constexpr uint64_t kPageColorFadeMs = 250;

class IxoPageColorFade {
 public:
  using Clock = std::function<uint64_t()>;  // milliseconds, never 0 once running
  explicit IxoPageColorFade(Clock clock) : clock_(std::move(clock)) {}

  // The child-window refresh's view of the active tab. A change of colour or
  // of its presence on a visible window starts (or restarts) the fade and
  // answers true: the caller then runs its 10 ms fade timer. `surface` is the
  // window palette's surface, the colour shown without a page colour.
  bool Update(std::optional<COLORREF> colour, bool readerShown, bool visible, COLORREF surface);

  // The colour the chrome shows now; absent when there is none and no fade runs.
  std::optional<COLORREF> PageColor(COLORREF surface) const;
  // 0..1: how much of the page colour the chrome shows now.
  double Amount() const;
  // The fade timer's step: true once the fade has ended (the caller stops
  // its timer and repaints the address area and the header row).
  bool Tick();
  // Ends a running fade where it is: the target colour shows at once.
  void StopFade() { transitionStart_ = 0; }

  bool fading() const { return transitionStart_ != 0; }
  bool has_page_color() const { return hasPageColor_; }
  COLORREF page_color() const { return pageColor_; }
  bool reader_shown() const { return readerShown_; }

 private:
  double Progress() const;

  Clock clock_;
  COLORREF pageColor_ = 0;
  bool hasPageColor_ = false;
  bool readerShown_ = false;
  COLORREF fromColor_ = 0;
  double fromAmount_ = 0;
  uint64_t transitionStart_ = 0;
};

}  // namespace ixo_client
