// Runs a callable every 50 ms from a thread timer while the object lives, so
// it also runs inside the modal loop a test enters (a prompt, a picker).
#pragma once

#include <windows.h>

#include "ixo_frame_clock.h"

#include <functional>
#include <utility>

namespace ixo_test {

// The frame clock on its own ticks again after tests that tick it by hand: a
// reveal subscribed meanwhile gets its tick thread only at the next tick.
inline void RunFrameClockOnItsOwn() {
  ixo_client::IxoFrameClock::SetManualTicksForTesting(false);
  ixo_client::IxoFrameClock::ForCurrentThread().Tick();
}

class LoopTicker {
 public:
  explicit LoopTicker(std::function<void()> tick) : tick_(std::move(tick)) {
    Current() = this;
    timer_ = SetTimer(nullptr, 0, 50, &LoopTicker::OnTimer);
  }
  ~LoopTicker() {
    KillTimer(nullptr, timer_);
    Current() = nullptr;
  }
  LoopTicker(const LoopTicker&) = delete;
  LoopTicker& operator=(const LoopTicker&) = delete;

 private:
  static LoopTicker*& Current() {
    static LoopTicker* current = nullptr;
    return current;
  }
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (LoopTicker* ticker = Current()) ticker->tick_();
  }

  std::function<void()> tick_;
  UINT_PTR timer_ = 0;
};

}  // namespace ixo_test
