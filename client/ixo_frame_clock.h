// One display-paced tick per user-interface thread. A tick thread of
// above-normal priority waits for the next frame (compositor clock, else a
// high-resolution waitable timer) and hands a tick message to a message-only
// window of the owning thread, which calls every subscriber with one time
// stamp. Costs nothing while nobody subscribes. Per thread, never destroyed.
#pragma once

#include "ixo_windows.h"

#include <atomic>
#include <functional>
#include <vector>

namespace ixo_client {

inline constexpr UINT kFrameClockTickMessage = WM_APP + 0x269;

// What the tick thread does after waiting for one frame.
enum class FrameAction { kNone, kPost, kSend, kNudgePost, kNudgeSend };

// The tick thread's pacing memory, kept apart so it can be driven by tests.
struct FramePacer {
  double period = 16.666666666666668;
  double lastDelivery = 0;
  bool deliveredWhileHeld = false;
  bool nudged = false;

  // reference: time stamp of this frame; held: a hold is open; acquired: the
  // pending flag went from 0 to 1 for this frame.
  FrameAction OnFrame(double reference, bool held, bool acquired);
};

// Period in ms for a refresh rate numerator / denominator (60 Hz when the
// timing call failed or the rate is outside 20..500 Hz).
double FramePeriodFromRate(bool ok, unsigned numerator, unsigned denominator);

class IxoFrameClock {
 public:
  using Callback = std::function<void(double)>;

  static IxoFrameClock& ForCurrentThread();
  static double NowMs();

  IxoFrameClock(const IxoFrameClock&) = delete;
  IxoFrameClock& operator=(const IxoFrameClock&) = delete;

  [[nodiscard]] int Subscribe(Callback callback);
  void Unsubscribe(int id);
  void Hold(bool held);
  // Calls every subscriber once with one time stamp.
  void Tick();

  int hold_count() const { return holdCount_.load(); }
  int pending() const { return pending_.load(); }
  HWND window() const { return window_; }
  bool awake() const { return wake_ && WaitForSingleObject(wake_, 0) == WAIT_OBJECT_0; }
  bool has_thread() const { return thread_ != nullptr; }

  // Replaces the performance counter as the time source (null restores it).
  static void SetTimeSourceForTesting(double (*now)());
  // Keeps the tick thread from starting, so tests drive Tick themselves.
  static void SetManualTicksForTesting(bool manual);

 private:
  IxoFrameClock();
  static DWORD WINAPI ThreadMain(void* self);
  static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM) noexcept;
  void UpdateWakeState();
  void Compact();
  void Run();

  struct Entry {
    int id;
    Callback callback;
  };

  HWND window_ = nullptr;
  HANDLE thread_ = nullptr;
  HANDLE wake_ = nullptr;
  std::atomic<int> pending_{0};
  std::atomic<int> holdCount_{0};
  int nextId_ = 1;
  bool ticking_ = false;
  std::vector<Entry> subscribers_;
};

}  // namespace ixo_client
