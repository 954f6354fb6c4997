// The session restore and the in-process stand-in engine wired together as the
// coordinator wires them: a delegate that forwards the cold-start slots, a host
// with a forward-only lifecycle and a restore timer on a clock the test moves.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/ixo_idle_delegate.h"
#include "ixo_framework.h"
#include "ixo_session_restore.h"

namespace ixo_restore_engine_test {

using ixo_client::CapturedGroup;
using ixo_client::IxoSessionRestore;
using namespace ixo_framework;

// Dispatches this thread's messages until `done` holds or `timeout_ms` passes.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms = 3000) {
  DWORD start = GetTickCount();
  while (true) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (GetTickCount() - start > timeout_ms) return false;
    Sleep(2);
  }
}

// The coordinator as the session restore sees it. The restore timer runs on
// `now_ms`, which only Advance moves.
class TestHost final : public IxoSessionRestore::Host {
 public:
  std::string ForegroundSpaceId() override { return foreground; }
  std::string DefaultSpaceId() override { return "default-space"; }
  bool HasSpace(const std::string& id) override { return spaces.count(id) > 0; }
  void NotifySpacesChanged() override { ++spaces_notices; }
  void StartRestoreTimer(int ms) override { timer_due_ms = now_ms + ms; }
  void StopRestoreTimer() override { timer_due_ms = -1; }
  bool PlanRestore(const char* reason) override {
    return Move(1, std::string("planned:") + reason);
  }
  void BeginRestoring() override {
    if (stage <= 1) Move(2, "restoring:parked");
  }
  bool IsSettled() override { return stage >= 3; }
  void Settle(const char* reason) override {
    if (stage <= 2) Move(3, std::string("settled:") + (reason ? reason : ""));
  }
  bool CaptureWindowGroups(std::vector<CapturedGroup>* out) override {
    *out = capture;
    return !out->empty();
  }

  bool timer_running() const { return timer_due_ms >= 0; }

  // Moves the clock; a due restore timer fires once, as the control window's
  // timer reaches the coordinator, which calls the session restore.
  void Advance(int64_t ms, IxoSessionRestore& restore) {
    now_ms += ms;
    if (timer_running() && now_ms >= timer_due_ms) {
      timer_due_ms = -1;
      restore.OnRestoreTimer();
    }
  }

  std::string foreground;
  std::set<std::string> spaces;
  std::vector<CapturedGroup> capture;
  int spaces_notices = 0;
  int64_t now_ms = 0;
  int64_t timer_due_ms = -1;  // -1: stopped
  int stage = 0;  // 0 stores loaded, 1 restore planned, 2 restoring, 3 settled
  std::vector<std::string> moves;

 private:
  bool Move(int to, const std::string& what) {
    if (to <= stage) return false;  // forward only
    stage = to;
    moves.push_back(what);
    return true;
  }
};

// What the coordinator does with the engine's cold-start calls: forwards them
// unchanged. Window arrivals are kept for the test; every other slot is idle.
class ColdStartDelegate final : public ixo_test::IdleFrameworkDelegate {
 public:
  struct Arrival {
    WindowId window = 0;
    std::string profile;
    int32_t restored_from = 0;
  };

  IxoSessionRestore* restore = nullptr;  // not owned
  std::vector<Arrival> arrivals;

  void OnColdStartRestoreReceipt(const char* json) override {
    if (restore) restore->OnColdStartReceipt(json);
  }
  void OnColdStartRestorePlan(ColdStartPlan* plan, bool* armed) override {
    if (restore) restore->OnColdStartRestorePlan(plan, armed);
  }
  void OnColdStartParked(const char* json, const char* profile_id) override {
    if (restore) restore->OnColdStartParked(json, profile_id);
  }
  void OnColdStartReplayed(const char* profile_id, const int32_t* window_ids,
                           int32_t count) override {
    if (restore) restore->OnColdStartReplayed(profile_id, window_ids, count);
  }
  void OnBrowserWindowCreated(const BrowserWindowCreatedInfo* info) override {
    arrivals.push_back({info->window_id, info->profile ? info->profile : "", info->restored_from});
  }
};

}  // namespace ixo_restore_engine_test
