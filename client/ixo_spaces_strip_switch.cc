// The strip's Space switch animations: the sidebar slide with frame-ahead
// sampling, the palette crossfade and the bounce at the ends of the list. The
// progress values come from clocks on every paint; the animator's frames only
// drive repaints, so a missed frame never slows an animation down.
#include "ixo_spaces_strip.h"

#include "ixo_animator.h"

#include <algorithm>
#include <cmath>

namespace ixo_client {

namespace {

COLORREF MixChannelwise(COLORREF from, COLORREF to, double b) {
  auto mix = [b](int o, int n) { return static_cast<int>(o + (n - o) * b + 0.5); };
  return RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
             mix(GetBValue(from), GetBValue(to)));
}

RECT UnionOf(const RECT& a, const RECT& b) {
  RECT out{};
  UnionRect(&out, &a, &b);
  return out;
}

}  // namespace

double StripSmoothstep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return (3 - 2 * x) * x * x;
}

IxoPalette MixSwitchPalette(const IxoPalette& old, const IxoPalette& current, double b) {
  IxoPalette out = current;
  COLORREF IxoPalette::*const mixed[] = {
      &IxoPalette::background, &IxoPalette::backgroundStrong, &IxoPalette::surface,
      &IxoPalette::raised,     &IxoPalette::hover,            &IxoPalette::pressed,
      &IxoPalette::text,       &IxoPalette::textSecondary,    &IxoPalette::textTertiary,
      &IxoPalette::border,     &IxoPalette::divider,          &IxoPalette::card,
      &IxoPalette::accent};
  for (COLORREF IxoPalette::*field : mixed) {
    out.*field = MixChannelwise(old.*field, current.*field, b);
  }
  for (int i = 0; i < 3; ++i) out.gradient[i] = MixChannelwise(old.gradient[i], current.gradient[i], b);
  out.stopCount = std::max(old.stopCount, current.stopCount);
  out.noise = old.noise + (current.noise - old.noise) * b;
  out.dark = b < 0.5 ? old.dark : current.dark;
  return out;
}

void IxoSpacesStrip::BeginSwap(const std::string& targetSpaceId) {
  if (!host_ || !spaces_ || !appearance_) return;
  const std::string current = CurrentId();
  if (appearance_->LayoutMode() == kLayoutModeComfortable || targetSpaceId == current) return;
  // Whatever switch the host still holds completes first.
  CancelSwap();
  CancelAnimation(&bounceAnimation_);
  bounceStartMs_ = 0;

  targetAfter_ = SpaceOrdinal(targetSpaceId) >= SpaceOrdinal(current);
  // No crossfade runs at this moment, so this is the old Space's own palette.
  oldPalette_ = host_->CurrentPalette();
  swapSourceId_ = current;
  host_->ClearSidebarSnapshot();
  host_->SwapSidebarSnapshots();
  swapStart_ = paletteStart_ = NowTick();
  slideStartMs_ = NowHighRes();
  lastSampleMs_ = frameAheadMs_ = 0;

  const HWND hwnd = host_->Hwnd();
  if (!hwnd) return;
  const SpacesStripLayout layout = host_->StripLayout();
  const RECT slideArea = UnionOf(layout.contentRect, layout.stripRect);
  const RECT client = layout.clientRect;
  IxoAnimator& animator = IxoAnimator::Current();
  slideAnimation_ = animator.Start(
      hwnd, kSpaceSlideMs, kLinear, [slideArea](double, RECT* dirty) { *dirty = slideArea; },
      [this] {
        slideAnimation_ = 0;
        // The sidebar ends the slide when it paints its last frame; a hidden
        // sidebar paints none, and the new page must not wait for it.
        if (swapStart_ != 0) FinishSwap();
      });
  paletteAnimation_ = animator.Start(
      hwnd, kPaletteCrossfadeMs, kLinear,
      [this, client](double, RECT* dirty) {
        host_->ApplyTheme();
        host_->RepaintAddressField();
        *dirty = client;
      },
      [this] {
        paletteAnimation_ = 0;
        paletteStart_ = 0;
        host_->ApplyTheme();
      });
}

bool IxoSpacesStrip::IsAfterCurrent(const std::string& spaceId) {
  return SpaceOrdinal(spaceId) >= SpaceOrdinal(CurrentId());
}

// Sampled one frame interval ahead, so the frame being painted shows the
// position it will have when it reaches the screen.
double IxoSpacesStrip::SampledSlideProgress() {
  const double now = NowHighRes();
  if (now - lastSampleMs_ > 8) {
    frameAheadMs_ = lastSampleMs_ == 0 ? 0 : std::min(now - lastSampleMs_, 100.0);
    lastSampleMs_ = now;
  }
  return StripSmoothstep((now + frameAheadMs_ - slideStartMs_) / kSpaceSlideMs);
}

double IxoSpacesStrip::SwapProgress() {
  if (swapStart_ == 0) return 1.0;
  return SampledSlideProgress();
}

void IxoSpacesStrip::FinishSwap() {
  if (host_) host_->ClearSidebarSnapshot();
  swapStart_ = 0;
  swapSourceId_.clear();
  CancelAnimation(&slideAnimation_);
  commitPending_ = true;
  const HWND hwnd = host_ ? host_->Hwnd() : nullptr;
  if (hwnd && PostMessageW(hwnd, kSpaceSwapFinishedMessage, 0, 0)) return;
  // Without the message the switch completes here, once.
  if (commitPending_ && host_) {
    commitPending_ = false;
    host_->CompleteSpaceSwitch();
  }
}

void IxoSpacesStrip::OnSwapFinished() {
  if (!commitPending_ || !host_) return;
  commitPending_ = false;
  host_->CompleteSpaceSwitch();
}

void IxoSpacesStrip::CancelSwap() {
  if (!host_) return;
  commitPending_ = false;
  host_->CompleteSpaceSwitch();
  host_->ClearSidebarSnapshot();
  swapSourceId_.clear();
  CancelAnimation(&slideAnimation_);
  CancelAnimation(&paletteAnimation_);
  swapStart_ = paletteStart_ = 0;
  host_->RepaintAddressField();
  host_->ApplyTheme();
}

IxoPalette IxoSpacesStrip::PaletteFor(const IxoPalette& current) const {
  if (previewActive_) return previewPalette_;
  if (paletteStart_ != 0) {
    const double b =
        StripSmoothstep(static_cast<double>(NowTick() - paletteStart_) / kPaletteCrossfadeMs);
    if (b < 1) return MixSwitchPalette(oldPalette_, current, b);
  }
  return current;
}

RECT IxoSpacesStrip::SwapSourceRect(RECT newBox, const SpacesStripLayout& layout) const {
  for (const SpacePip& pip : pips_) {
    if (pip.id != swapSourceId_) continue;
    if (expanded_) {
      const int cx = (pip.rect.left + pip.rect.right) / 2;
      const int cy = (pip.rect.top + pip.rect.bottom) / 2;
      return RECT{cx - iconBox_ / 2, cy - iconBox_ / 2, cx - iconBox_ / 2 + iconBox_,
                  cy - iconBox_ / 2 + iconBox_};
    }
    const int box = S(28);
    const int dx = std::max<int>(pip.rect.right - pip.rect.left - box, 0) / 2;
    const int dy = std::max<int>(pip.rect.bottom - pip.rect.top - box, 0) / 2;
    return RECT{pip.rect.left + dx, pip.rect.top + dy, pip.rect.right - dx, pip.rect.bottom - dy};
  }
  // The old pip is out of sight: glide in from the side it lies on.
  const int width = newBox.right - newBox.left;
  const bool clip = clipRect_.left < clipRect_.right;
  RECT out = newBox;
  if (targetAfter_) {
    out.right = (clip ? clipRect_.left : layout.rowLeft) - S(4);
    out.left = out.right - width;
  } else {
    out.left = (clip ? clipRect_.right : layout.rowRight) + S(4);
    out.right = out.left + width;
  }
  return out;
}

void IxoSpacesStrip::BeginBounce(bool forward) {
  if (!host_ || !appearance_ || appearance_->LayoutMode() == kLayoutModeComfortable ||
      swapStart_ != 0) {
    return;
  }
  const HWND hwnd = host_->Hwnd();
  if (!hwnd || bounceAnimation_ != 0) return;
  bounceCount_ += 1;
  bounceForward_ = forward;
  bounceStartMs_ = NowHighRes();
  const SpacesStripLayout layout = host_->StripLayout();
  const RECT area = IsRectEmpty(&layout.contentRect) ? layout.clientRect : layout.contentRect;
  bounceAnimation_ = IxoAnimator::Current().Start(
      hwnd, kSpaceBounceMs, kLinear, [area](double, RECT* dirty) { *dirty = area; },
      [this, area] {
        bounceAnimation_ = 0;
        bounceStartMs_ = 0;
        InvalidateClient(area);
      });
}

int32_t IxoSpacesStrip::BounceOffset() const {
  if (bounceStartMs_ == 0 || swapStart_ != 0) return 0;
  const double c = (NowHighRes() - bounceStartMs_) / kSpaceBounceMs;
  if (c <= 0 || c >= 1) return 0;
  const double f = c < 0.4 ? StripSmoothstep(c / 0.4) : 1 - StripSmoothstep((c - 0.4) / 0.6);
  const int32_t offset = static_cast<int32_t>(std::lround(S(22) * f));
  return bounceForward_ ? -offset : offset;
}

}  // namespace ixo_client
