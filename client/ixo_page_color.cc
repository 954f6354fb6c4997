#include "ixo_page_color.h"

#include <algorithm>
#include <cmath>

namespace ixo_client {

double IxoPageColorFade::Progress() const {
  if (!transitionStart_) return 1.0;
  const uint64_t now = clock_();
  const uint64_t elapsed = now > transitionStart_ ? now - transitionStart_ : 0;
  return std::min(1.0, static_cast<double>(elapsed) / kPageColorFadeMs);
}

bool IxoPageColorFade::Update(std::optional<COLORREF> colour, bool readerShown, bool visible,
                              COLORREF surface) {
  readerShown_ = readerShown;
  const bool has = colour.has_value();
  const COLORREF value = colour.value_or(0);
  if (has == hasPageColor_ && (!has || value == pageColor_)) return false;
  if (!visible) {
    hasPageColor_ = has;
    pageColor_ = value;
    transitionStart_ = 0;
    return false;
  }
  // Both taken before the state changes: a restart goes on from what shows.
  fromColor_ = PageColor(surface).value_or(surface);
  fromAmount_ = Amount();
  hasPageColor_ = has;
  pageColor_ = value;
  transitionStart_ = std::max<uint64_t>(clock_(), 1);
  return true;
}

std::optional<COLORREF> IxoPageColorFade::PageColor(COLORREF surface) const {
  const double t = Progress();
  if (transitionStart_ && t < 1.0) {
    const COLORREF target = hasPageColor_ ? pageColor_ : surface;
    auto mix = [t](int from, int to) {
      return static_cast<int>(std::lround(from + (to - from) * t));
    };
    return RGB(mix(GetRValue(fromColor_), GetRValue(target)),
               mix(GetGValue(fromColor_), GetGValue(target)),
               mix(GetBValue(fromColor_), GetBValue(target)));
  }
  if (hasPageColor_) return pageColor_;
  return std::nullopt;
}

double IxoPageColorFade::Amount() const {
  const double target = hasPageColor_ ? 1.0 : 0.0;
  if (!transitionStart_) return target;
  return fromAmount_ + (target - fromAmount_) * Progress();
}

bool IxoPageColorFade::Tick() {
  if (!transitionStart_) return true;
  if (Progress() < 1.0) return false;
  transitionStart_ = 0;
  return true;
}

}  // namespace ixo_client
