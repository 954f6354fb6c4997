#include "ixo_frame_clock.h"

#include <dwmapi.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "ixo_window_boundary.h"

namespace ixo_client {
namespace {

constexpr wchar_t kClassName[] = L"IxoFrameClock";
constexpr double kDefaultPeriod = 16.666666666666668;

using WaitForCompositorClockFn = DWORD(WINAPI*)(UINT, const HANDLE*, DWORD);

std::atomic<double (*)()> g_time_source{nullptr};
std::atomic<bool> g_manual_ticks{false};

double CounterNowMs() {
  static const double frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart < 2 ? 1.0 : static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / frequency;
}

WaitForCompositorClockFn CompositorClock() {
  static const WaitForCompositorClockFn fn = [] {
    HMODULE dcomp = LoadLibraryExW(L"dcomp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!dcomp) return static_cast<WaitForCompositorClockFn>(nullptr);
    return reinterpret_cast<WaitForCompositorClockFn>(
        reinterpret_cast<void*>(GetProcAddress(dcomp, "DCompositionWaitForCompositorClock")));
  }();
  return fn;
}

double MeasurePeriod() {
  DWM_TIMING_INFO info{};
  info.cbSize = sizeof(info);
  const bool ok = SUCCEEDED(DwmGetCompositionTimingInfo(nullptr, &info));
  return FramePeriodFromRate(ok, info.rateRefresh.uiNumerator, info.rateRefresh.uiDenominator);
}

}  // namespace

double FramePeriodFromRate(bool ok, unsigned numerator, unsigned denominator) {
  if (!ok || numerator == 0 || denominator == 0) return kDefaultPeriod;
  const double rate = static_cast<double>(numerator) / denominator;
  if (rate < 20.0 || rate > 500.0) return kDefaultPeriod;
  return 1000.0 / rate;
}

FrameAction FramePacer::OnFrame(double reference, bool held, bool acquired) {
  if (acquired) {
    lastDelivery = reference;
    deliveredWhileHeld = held;
    nudged = false;
    return held ? FrameAction::kSend : FrameAction::kPost;
  }
  // A tick is still pending: coalesce, nudging at most once per delivery.
  if (nudged) return FrameAction::kNone;
  const double dt = reference - lastDelivery;
  if (held && !deliveredWhileHeld) {
    if (dt > period * 1.5) {
      deliveredWhileHeld = true;
      nudged = true;
      return FrameAction::kNudgeSend;
    }
    return FrameAction::kNone;
  }
  if (dt > 500.0) {
    if (held) deliveredWhileHeld = true;
    nudged = true;
    return held ? FrameAction::kNudgeSend : FrameAction::kNudgePost;
  }
  return FrameAction::kNone;
}

double IxoFrameClock::NowMs() {
  if (auto* source = g_time_source.load()) return source();
  return CounterNowMs();
}

void IxoFrameClock::SetTimeSourceForTesting(double (*now)()) { g_time_source.store(now); }

void IxoFrameClock::SetManualTicksForTesting(bool manual) { g_manual_ticks.store(manual); }

IxoFrameClock& IxoFrameClock::ForCurrentThread() {
  // Leaked on purpose: the tick thread may still read the clock at exit.
  static thread_local IxoFrameClock* clock = new IxoFrameClock();
  return *clock;
}

IxoFrameClock::IxoFrameClock() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &IxoFrameClock::WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kClassName;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                            nullptr);
  if (!window_) return;
  wake_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

LRESULT CALLBACK IxoFrameClock::WindowProc(HWND window, UINT message, WPARAM wp,
                                           LPARAM lp) noexcept {
  return CatchAtWindowBoundary(
      "IxoFrameClock", message,
      [&]() -> LRESULT {
        if (message == kFrameClockTickMessage) {
          ForCurrentThread().Tick();
          return 0;
        }
        return DefWindowProcW(window, message, wp, lp);
      },
      [&] { return LRESULT{0}; });
}

int IxoFrameClock::Subscribe(Callback callback) {
  if (!window_ || !wake_ || !callback) return 0;
  const int id = nextId_++;
  subscribers_.push_back({id, std::move(callback)});
  UpdateWakeState();
  if (!thread_ && !g_manual_ticks.load()) {
    subscribers_.pop_back();
    return 0;
  }
  return id;
}

void IxoFrameClock::Unsubscribe(int id) {
  if (id == 0) return;
  for (Entry& entry : subscribers_) {
    if (entry.id == id) entry.id = 0;
  }
  if (ticking_) return;
  Compact();
  UpdateWakeState();
}

void IxoFrameClock::Hold(bool held) {
  if (held) {
    holdCount_.fetch_add(1);
  } else if (holdCount_.fetch_sub(1) - 1 < 0) {
    holdCount_.store(0);
  }
}

void IxoFrameClock::Compact() {
  subscribers_.erase(std::remove_if(subscribers_.begin(), subscribers_.end(),
                                    [](const Entry& e) { return e.id == 0; }),
                     subscribers_.end());
}

void IxoFrameClock::UpdateWakeState() {
  if (!wake_) return;
  if (subscribers_.empty()) {
    ResetEvent(wake_);
    return;
  }
  if (!thread_ && !g_manual_ticks.load()) {
    thread_ = CreateThread(nullptr, 0, &IxoFrameClock::ThreadMain, this, 0, nullptr);
    if (thread_) SetThreadPriority(thread_, THREAD_PRIORITY_ABOVE_NORMAL);
  }
  SetEvent(wake_);
}

void IxoFrameClock::Tick() {
  if (ticking_) return;
  ticking_ = true;
  const double now = NowMs();
  const size_t n = subscribers_.size();
  for (size_t i = 0; i < n && i < subscribers_.size(); ++i) {
    if (subscribers_[i].id == 0) continue;
    Callback copy = subscribers_[i].callback;
    copy(now);
  }
  ticking_ = false;
  Compact();
  UpdateWakeState();
  pending_.exchange(0);
}

DWORD WINAPI IxoFrameClock::ThreadMain(void* self) {
  static_cast<IxoFrameClock*>(self)->Run();
  return 0;
}

void IxoFrameClock::Run() {
  const WaitForCompositorClockFn compositor = CompositorClock();
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, ixo_win::kCreateWaitableTimerHighResolution,
                                        TIMER_ALL_ACCESS);
  if (!timer) timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  FramePacer pacer;
  pacer.period = MeasurePeriod();
  double reference = NowMs();
  pacer.lastDelivery = reference;
  for (;;) {
    if (WaitForSingleObject(wake_, 0) != WAIT_OBJECT_0) {
      WaitForSingleObject(wake_, INFINITE);
      pacer.period = MeasurePeriod();
      reference = NowMs();
    }
    bool compositor_tick = false;
    if (compositor) {
      compositor_tick =
          compositor(0, nullptr, static_cast<DWORD>(pacer.period * 1.25) + 1) == 0;
    }
    const double t = NowMs();
    if (!compositor_tick || t - reference < pacer.period * 0.5) {
      const double d = std::max(reference + pacer.period - t, 1.0);
      if (timer) {
        LARGE_INTEGER due{};
        due.QuadPart = -static_cast<LONGLONG>(d * 10000.0);
        if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE))
          WaitForSingleObject(timer, 100);
      } else {
        Sleep(static_cast<DWORD>(d));
      }
    }
    reference = NowMs();
    const bool held = holdCount_.load() > 0;
    int expected = 0;
    const bool acquired = pending_.compare_exchange_strong(expected, 1);
    switch (pacer.OnFrame(reference, held, acquired)) {
      case FrameAction::kPost:
        if (!PostMessageW(window_, kFrameClockTickMessage, 0, 0)) pending_.store(0);
        break;
      case FrameAction::kSend:
        if (!SendNotifyMessageW(window_, kFrameClockTickMessage, 0, 0)) pending_.store(0);
        break;
      case FrameAction::kNudgePost:
        PostMessageW(window_, kFrameClockTickMessage, 0, 0);
        break;
      case FrameAction::kNudgeSend:
        SendNotifyMessageW(window_, kFrameClockTickMessage, 0, 0);
        break;
      case FrameAction::kNone:
        break;
    }
  }
}

}  // namespace ixo_client
