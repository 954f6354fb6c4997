// Value animations for the windows of one user-interface thread: elapsed time
// becomes an eased progress 0..1 handed to a step callback that names the
// rectangle to repaint; a done callback runs at the end. Driven by the
// thread's frame clock, subscribed only while an animation runs. Per thread,
// never destroyed; callbacks run on that thread and may start or cancel more.
#pragma once

#include "ixo_placement.h"

#include "ixo_windows.h"

#include <functional>
#include <vector>

namespace ixo_client {

class IxoAnimator {
 public:
  using StepCallback = std::function<void(double, RECT*)>;
  using DoneCallback = std::function<void()>;

  static IxoAnimator& Current();

  IxoAnimator(const IxoAnimator&) = delete;
  IxoAnimator& operator=(const IxoAnimator&) = delete;

  // The new animation's id, or 0 when it was finished at once.
  int Start(HWND window, int durationMs, EaseKind ease, StepCallback step, DoneCallback done);
  void Cancel(int id);
  void CancelForWindow(HWND window);
  bool IsRunning(int id) const;
  // The frame-clock callback; also finishes everything when given a far time.
  void Tick(double now);

  bool subscribed() const { return subscription_ != 0; }

 private:
  struct Animation {
    int id;
    HWND window;
    int duration;
    double start;
    EaseKind ease;
    StepCallback step;
    DoneCallback done;
  };

  IxoAnimator() = default;
  void SyncTimer();
  Animation* Find(int id);

  int subscription_ = 0;
  bool ticking_ = false;
  int nextId_ = 1;
  std::vector<Animation> animations_;
};

}  // namespace ixo_client
