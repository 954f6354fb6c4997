/*
 * Keeps a list of running value animations and advances them from the thread's frame clock. Start
 * appends an entry, Tick computes each entry's progress, calls its step and repaints the rectangle
 * the step reports, and SyncTimer holds a clock subscription only while the list has entries.
 * Callbacks may change the list while Tick walks it, so Tick works from ids and looks entries up
 * again after every callback.
 */
#include "ixo_animator.h"

#include "ixo_frame_clock.h"

#include <algorithm>

namespace ixo_client {
namespace {

void InvalidateIfNonEmpty(HWND window, const RECT& rect) {
  if (window && IsWindow(window) && rect.right > rect.left && rect.bottom > rect.top)
    InvalidateRect(window, &rect, FALSE);
}

}  // namespace

IxoAnimator& IxoAnimator::Current() {
  static thread_local IxoAnimator* animator = new IxoAnimator();
  return *animator;
}

int IxoAnimator::Start(HWND window, int durationMs, EaseKind ease, StepCallback step,
                       DoneCallback done) {
  const bool valid = window && IsWindow(window) && durationMs > 0 && step;
  if (!valid) {
    // A request that cannot run still jumps to its end state: step sees 1.0, then done runs, both
    // before Start returns 0.
    if (step) {
      RECT dirty{};
      step(1.0, &dirty);
      InvalidateIfNonEmpty(window, dirty);
    }
    if (done) done();
    return 0;
  }
  const int id = nextId_++;
  animations_.push_back({id, window, durationMs, IxoFrameClock::NowMs(), ease, std::move(step),
                         std::move(done)});
  SyncTimer();
  return id;
}

void IxoAnimator::Cancel(int id) {
  if (id == 0) return;
  animations_.erase(std::remove_if(animations_.begin(), animations_.end(),
                                   [id](const Animation& a) { return a.id == id; }),
                    animations_.end());
  // During a tick the subscription is left alone; Tick syncs it once at its end.
  if (!ticking_) SyncTimer();
}

void IxoAnimator::CancelForWindow(HWND window) {
  if (!window) return;
  animations_.erase(std::remove_if(animations_.begin(), animations_.end(),
                                   [window](const Animation& a) { return a.window == window; }),
                    animations_.end());
  if (!ticking_) SyncTimer();
}

bool IxoAnimator::IsRunning(int id) const {
  if (id == 0) return false;
  return std::any_of(animations_.begin(), animations_.end(),
                     [id](const Animation& a) { return a.id == id; });
}

IxoAnimator::Animation* IxoAnimator::Find(int id) {
  for (Animation& a : animations_) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

void IxoAnimator::SyncTimer() {
  const bool empty = animations_.empty();
  // Already in step: no entries and no subscription, or entries and a subscription.
  if (empty == (subscription_ == 0)) return;
  IxoFrameClock& clock = IxoFrameClock::ForCurrentThread();
  if (empty) {
    clock.Unsubscribe(subscription_);
    subscription_ = 0;
    return;
  }
  subscription_ = clock.Subscribe([this](double now) { Tick(now); });
  // Without a clock nothing would advance, so a far time finishes all entries at once.
  if (subscription_ == 0 && !ticking_) Tick(IxoFrameClock::NowMs() + 1000000000.0);
}

void IxoAnimator::Tick(double now) {
  if (ticking_) return;
  ticking_ = true;
  std::vector<int> ids;
  ids.reserve(animations_.size());
  for (const Animation& a : animations_) ids.push_back(a.id);
  for (int id : ids) {
    Animation* a = Find(id);
    if (!a) continue;
    // An entry whose window is gone is dropped without calling step or done.
    if (!a->window || !IsWindow(a->window)) {
      animations_.erase(animations_.begin() + (a - animations_.data()));
      continue;
    }
    const double elapsed = now - a->start;
    const bool finished = elapsed >= a->duration;
    // Elapsed 50 of 200 gives 0.25; the clamp covers an entry started after this tick's timestamp.
    const double t = finished ? 1.0 : std::max(elapsed, 0.0) / a->duration;
    // Copied because the callback may grow or shrink the vector, which invalidates a.
    StepCallback step = a->step;
    DoneCallback done;
    if (finished) done = std::move(a->done);
    const HWND window = a->window;
    const EaseKind ease = a->ease;
    RECT dirty{};
    step(Ease(ease, t), &dirty);
    InvalidateIfNonEmpty(window, dirty);
    if (finished) {
      if (Animation* again = Find(id)) animations_.erase(animations_.begin() + (again - animations_.data()));
      if (done) done();
    }
  }
  ticking_ = false;
  SyncTimer();
}

}  // namespace ixo_client
