// Scrolling of the settings window's page: the offset and its clamp, the
// thumb at the right edge and its drag, wheel notches that glide for 160 ms,
// fine wheel deltas coalesced into one scroll per frame, and the record of
// the last glide the automation verbs read.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "ixo_animator.h"
#include "ixo_frame_clock.h"
#include "ixo_placement.h"
#include "ixo_preferences.h"
#include "ixo_settings_window.h"
#include "ixo_shapes.h"

namespace ixo_client {
namespace {

// Turns wheel input and thumb drags into page offsets, with every move made through ScrollTo(),
// which clamps, rebuilds the items and repaints. A full notch starts a glide that StepGlide()
// advances against the performance counter, while a finer delta only updates pendingScroll_ for
// one animator step. The glide records the offset it last set in glideExpected_ and gives up once
// scroll_, the section or a thumb drag shows that something else has taken over. The thumb's place
// is stored in thumbRect_ when it is painted, and presses and drags work from that stored
// rectangle.
int64_t Counter() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// The floor of 1 keeps the division in StepGlide() from ever dividing by zero.
int64_t Frequency() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return std::max<int64_t>(frequency.QuadPart, 1);
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The weight runs from 0 (all under) to 255 (all over). White over 0x20 at weight 46 gives (255 *
// 46 + 32 * 209) / 255 = 72 in each channel.
COLORREF Blend(COLORREF over, COLORREF under, int weight) {
  auto channel = [&](int shift) {
    const int a = (over >> shift) & 0xFF;
    const int b = (under >> shift) & 0xFF;
    return ((a * weight + b * (255 - weight)) / 255) << shift;
  };
  return static_cast<COLORREF>(channel(0) | channel(8) | channel(16));
}

}  // namespace

// The top Scale(32) of the client area is not part of the viewport, so it is added to the content
// height. At scale 1, content of 1200 in a client 632 high can scroll by 600.
int IxoSettingsWindow::MaxScroll() const {
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  return std::max(0, contentHeight_ + Scale(32) - static_cast<int>(client.bottom));
}

void IxoSettingsWindow::ScrollTo(int y) {
  if (!Hwnd()) return;
  const int target = std::clamp(y, 0, MaxScroll());
  if (target == scroll_) return;
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const int oldHeight = contentHeight_;
  const size_t oldCount = items_.size();
  // Rebuild() and the repaint below replace this state, so the old sizes, thumb and hovered
  // rectangle are copied first.
  const RECT oldThumb = thumbRect_;
  RECT hovered{};
  const int hoveredItem = ItemOfHit(hover_index());
  if (hoveredItem >= 0) hovered = items_[hoveredItem].rect;
  // Negative when the page scrolls down: going from 100 to 140 gives -40, and the painted content
  // moves up by 40.
  const int delta = scroll_ - target;
  scroll_ = target;
  Rebuild();
  // Leaves out the rail, the top band and the thumb's strip, none of which move with the content.
  const RECT region{railWidth_, Scale(32), client.right - Scale(14), client.bottom};
  // Moving what is already painted leaves only the uncovered strip to draw.
  if (contentHeight_ == oldHeight && items_.size() == oldCount && ScrollContent(region, delta)) {
    UpdateWindow(Hwnd());
    // Computed afresh because thumbRect_ changes only when the thumb is painted. The union then
    // covers both the place it left and the place it reached.
    const RECT newThumb = ThumbRect(scroll_);
    RECT thumbs{};
    UnionRect(&thumbs, &oldThumb, &newThumb);
    if (!Empty(thumbs)) {
      // The thumb strip is wider than the bar while it is dragged.
      thumbs.left = client.right - Scale(14);
      thumbs.right = client.right;
      InvalidateRect(thumbs);
      UpdateWindow(Hwnd());
    }
    // The hover highlight was moved along with the pixels, so the spot where it landed is
    // repainted.
    if (!Empty(hovered)) {
      OffsetRect(&hovered, 0, delta);
      InflateRect(&hovered, Scale(4), Scale(4));
      InvalidateRect(hovered);
    }
  } else {
    Invalidate();
  }
  RefreshHover();
}

// Gives an empty rectangle when the content fits. At scale 1, a viewport of 600 over content of
// 1200 gives a length of 600 * 588 / 1200 = 294 and a travel of 294, so scroll 300 puts the top at
// 38 + 147 = 185. The 64-bit products keep tall content from overflowing.
RECT IxoSettingsWindow::ThumbRect(int scroll) const {
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  const int viewport = static_cast<int>(client.bottom) - Scale(32);
  if (viewport <= 0 || contentHeight_ <= viewport) return RECT{0, 0, 0, 0};
  const int length = std::max(
      static_cast<int>(static_cast<int64_t>(viewport) * (viewport - Scale(12)) / contentHeight_),
      Scale(28));
  const int range = std::max(1, contentHeight_ - viewport);
  const int travel = viewport - Scale(12) - length;
  const int top = Scale(32) + Scale(6) +
                  static_cast<int>(static_cast<int64_t>(travel) * std::min(scroll, range) / range);
  return RECT{client.right - Scale(14), top, client.right, top + length};
}

void IxoSettingsWindow::CancelGlide() {
  IxoAnimator& animator = IxoAnimator::Current();
  if (glideAnimation_) animator.Cancel(glideAnimation_);
  if (wheelStepAnimation_) animator.Cancel(wheelStepAnimation_);
  glideAnimation_ = 0;
  wheelStepAnimation_ = 0;
}

void IxoSettingsWindow::ScrollByWheel(int delta) {
  if (!Hwnd()) return;
  UINT lines = 3;
  UINT read = 0;
  if (SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &read, 0)) lines = read;
  RECT client{};
  GetClientRect(Hwnd(), &client);
  // WHEEL_PAGESCROLL is tested before the cap of 20 lines, which would otherwise swallow it. A
  // page step keeps Scale(40) of the old view visible.
  const int step = lines == WHEEL_PAGESCROLL
                       ? std::max(1, static_cast<int>(client.bottom) - (Scale(32) + Scale(40)))
                       : Scale(16) * static_cast<int>(std::min<UINT>(lines, 20));
  // Pixels are counted in 120ths so that slow, fine deltas are not lost. With a step of 48, three
  // deltas of 1 total 144, which moves one pixel and carries 24.
  const int total = delta * step + wheelRemainder_;
  const int q = total / WHEEL_DELTA;
  wheelRemainder_ = total - q * WHEEL_DELTA;
  if (q == 0) return;
  IxoAnimator& animator = IxoAnimator::Current();
  const bool gliding = glideAnimation_ && animator.IsRunning(glideAnimation_);
  const bool stepping = wheelStepAnimation_ && animator.IsRunning(wheelStepAnimation_);
  // Builds on where the running movement will end, so quick notches add up: at 100 on the way to
  // 148, another notch of 48 aims for 196.
  const int base = gliding ? glideTarget_ : stepping ? pendingScroll_ : scroll_;
  const int target = std::clamp(base - q, 0, MaxScroll());
  if (target == base) {
    // At either end the carried fraction is dropped, so it cannot count towards a later move.
    wheelRemainder_ = 0;
    return;
  }
  if (std::abs(delta) >= WHEEL_DELTA) {
    // A notch restarts the glide from where the page is now.
    CancelGlide();
    glideFrom_ = scroll_;
    glideTarget_ = target;
    glideExpected_ = scroll_;
    glideSection_ = section_;
    glideStart_ = Counter();
    lastGlideFrames_ = 0;
    lastGlideWorstGapMs_ = 0;
    lastGlideWorstFrameUs_ = 0;
    // The callbacks hold a raw this, so they check this token before touching the window.
    std::weak_ptr<bool> alive = alive_;
    // The animator's progress value is ignored. StepGlide() keeps its own 160 ms clock and cancels
    // the animation when that runs out.
    glideAnimation_ = animator.Start(
        Hwnd(), 640, kLinear,
        [this, alive](double, RECT*) {
          if (!alive.expired()) StepGlide();
        },
        [this, alive] {
          if (!alive.expired()) EndGlide();
        });
    return;
  }
  if (gliding) {
    // A fine delta only moves the end point; the glide keeps its start and its timing.
    glideTarget_ = target;
    return;
  }
  pendingScroll_ = target;
  if (stepping) return;
  // Any number of fine deltas inside one frame cost one scroll.
  std::weak_ptr<bool> alive = alive_;
  const std::string section = section_;
  wheelStepAnimation_ = animator.Start(
      Hwnd(), 1, kLinear,
      [this, alive, section](double, RECT*) {
        if (alive.expired()) return;
        // Reads pendingScroll_ when it runs, so deltas that came after the start are included. A
        // page change or a thumb drag in between discards the step.
        if (section_ == section && !thumbDragging_) ScrollTo(pendingScroll_);
      },
      [this, alive] {
        if (!alive.expired()) wheelStepAnimation_ = 0;
      });
}

void IxoSettingsWindow::StepGlide() {
  if (scroll_ != glideExpected_ || section_ != glideSection_ || thumbDragging_) {
    CancelGlide();
    return;
  }
  const double t =
      static_cast<double>(Counter() - glideStart_) * 1000.0 / static_cast<double>(Frequency()) /
      160.0;
  const double e0 = IxoFrameClock::NowMs();
  ScrollTo(Lerp(glideFrom_, glideTarget_, Ease(kEaseOut, std::clamp(t, 0.0, 1.0))));
  // Read back after the call, since ScrollTo() may have clamped the value.
  glideExpected_ = scroll_;
  const double now = IxoFrameClock::NowMs();
  if (lastGlideFrames_ > 0) {
    lastGlideWorstGapMs_ = std::max(lastGlideWorstGapMs_, now - lastGlideLastFrameMs_);
  } else {
    lastGlideFirstFrameMs_ = now;
  }
  lastGlideLastFrameMs_ = now;
  ++lastGlideFrames_;
  lastGlideWorstFrameUs_ =
      std::max(lastGlideWorstFrameUs_, static_cast<int64_t>((now - e0) * 1000.0));
  if (t >= 1.0) CancelGlide();
}

// Lands on the exact target if the animator finishes first, unless something else has moved the
// page.
void IxoSettingsWindow::EndGlide() {
  glideAnimation_ = 0;
  if (scroll_ == glideExpected_ && section_ == glideSection_ && !thumbDragging_) {
    ScrollTo(glideTarget_);
  }
}

void IxoSettingsWindow::OnMouseWheel(int delta, POINT point) {
  // The icon picker and the Spaces list scroll by rows, three a notch.
  const bool overPicker = PtInRect(&pickerRect_, point) && pickerRows_ > pickerVisibleRows_;
  IxoSpaceManager* manager = host_ ? host_->SpaceManager() : nullptr;
  const bool overList = PtInRect(&spaceListRect_, point) && manager &&
                        spaceListVisibleRows_ < static_cast<int>(manager->SpaceEntries().size());
  if (overPicker || overList) {
    const int acc = listWheelRemainder_ + delta;
    // Forty units make a row, so a notch of 120 moves three. Two deltas of 30 give 60: one row,
    // with 20 carried over.
    listWheelRemainder_ = acc % 40;
    if (acc > -40 && acc < 40) return;
    int& first = overPicker ? pickerFirstRow_ : spaceListFirstRow_;
    first = std::max(0, first - acc / 40);
    RebuildAndRepaint();
    return;
  }
  ScrollByWheel(delta);
}

bool IxoSettingsWindow::OnThumbPress(POINT point) {
  if (Empty(thumbRect_) || !PtInRect(&thumbRect_, point)) return false;
  CancelGlide();
  thumbDragging_ = true;
  // Remembers where on the thumb the press fell, so the thumb does not jump to the pointer.
  thumbGrabOffset_ = point.y - thumbRect_.top;
  capture_ = MouseCapture(this);
  Invalidate();
  return true;
}

// The inverse of ThumbRect(). With a travel of 294 and a range of 600, a thumb grabbed 10 below
// its top and dragged to y 195 gives (195 - 48) * 600 / 294 = 300. Positions beyond the track are
// clamped by ScrollTo().
void IxoSettingsWindow::DragThumb(POINT point) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const int viewport = static_cast<int>(client.bottom) - Scale(32);
  const int travel =
      std::max(1, viewport - Scale(12) - static_cast<int>(thumbRect_.bottom - thumbRect_.top));
  const int range = std::max(0, contentHeight_ - viewport);
  ScrollTo(static_cast<int>(static_cast<int64_t>(point.y - (Scale(32) + Scale(6) +
                                                             thumbGrabOffset_)) *
                            range / travel));
}

void IxoSettingsWindow::EndThumbDrag() {
  thumbDragging_ = false;
  // Capture may already have passed to another window, so it is released only while this one holds
  // it.
  if (capture_.window() && GetCapture() == Hwnd()) capture_.Release();
  Invalidate();
}

void IxoSettingsWindow::PaintScrollThumb(HDC dc, const RECT& client) {
  // Stored even when empty, so that OnThumbPress() cannot hit a thumb that is no longer shown. The
  // stored strip is wider than the bar drawn in it.
  thumbRect_ = ThumbRect(scroll_);
  if (Empty(thumbRect_)) return;
  const bool dark = host_ && host_->Preferences() && host_->Preferences()->Palette().dark;
  const COLORREF ink = dark ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0);
  const COLORREF background = dark ? RGB(0x20, 0x20, 0x20) : RGB(0xF3, 0xF3, 0xF3);
  const int width = thumbDragging_ ? Scale(6) : Scale(2);
  const RECT bar{client.right - Scale(4) - width, thumbRect_.top, client.right - Scale(4),
                 thumbRect_.bottom};
  FillRoundRect(dc, &bar, width / 2, Blend(ink, background, thumbDragging_ ? 90 : 46));
}

std::string IxoSettingsWindow::AutomationState() const {
  IxoAnimator& animator = IxoAnimator::Current();
  const bool gliding = glideAnimation_ && animator.IsRunning(glideAnimation_);
  // Rounds to the nearest millisecond: 16.6 becomes 17.
  auto whole = [](double ms) { return std::to_string(static_cast<int64_t>(ms + 0.5)); };
  std::string out = "{\"scroll\":" + std::to_string(scroll_);
  out += ",\"maxScroll\":" + std::to_string(MaxScroll());
  out += std::string(",\"gliding\":") + (gliding ? "true" : "false");
  out += ",\"glideTarget\":" + std::to_string(gliding ? glideTarget_ : scroll_);
  out += ",\"rebuilds\":" + std::to_string(rebuildCount_);
  out += ",\"rebuildUs\":" + std::to_string(rebuildMicros_);
  out += ",\"paintUs\":" + std::to_string(paintMicros_);
  out += ",\"lastGlide\":{\"frames\":" + std::to_string(lastGlideFrames_);
  out += ",\"ms\":" + whole(lastGlideLastFrameMs_ - lastGlideFirstFrameMs_);
  out += ",\"worstGapMs\":" + whole(lastGlideWorstGapMs_);
  out += ",\"worstFrameUs\":" + std::to_string(lastGlideWorstFrameUs_) + "}}";
  return out;
}

}  // namespace ixo_client
