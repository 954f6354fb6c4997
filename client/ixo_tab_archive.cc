/*
 * Keeps the archive's timers, store and listeners in step with account, settings and shutdown.
 * OpenStore switches databases and resets what was remembered about the previous one, while Start
 * creates a hidden window whose WM_TIMER messages reach OnTimer, which runs the sweeps and the two
 * queues. The setting calls write first and then recompute the sweep period, because ArmSweepTimer
 * reads the stored values back. Changes to the entries end in NotifyListeners, so that open
 * listings can reload. The started_ flag and window_ together decide whether sweep timers can be
 * armed.
 */
#include "ixo_tab_archive.h"

#include <algorithm>
#include <exception>

#include "ixo_encoding.h"
#include "ixo_local_store.h"
#include "ixo_space_kinds.h"
#include "ixo_logging.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Set by the constructor, so the service built last is the one Instance() returns. Not an owning
// pointer.
IxoTabArchive* g_instance = nullptr;

}  // namespace

IxoTabArchive::IxoTabArchive(Clock clock) : clock_(std::move(clock)) { g_instance = this; }

// The window's user data is cleared before DestroyWindow, which sends messages to SchedulerProc
// synchronously; they then find a null self instead of an object halfway through destruction.
// g_instance is reset only if it still points here, so a service built later stays registered.
IxoTabArchive::~IxoTabArchive() {
  started_ = false;
  if (window_) {
    KillTimer(kTimerArchiveSweep);
    KillTimer(kTimerArchiveEarlySweep);
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    window_ = nullptr;
  }
  sweep_period_ = 0;
  if (g_instance == this) g_instance = nullptr;
}

IxoTabArchive* IxoTabArchive::Instance() { return g_instance; }

ixo_framework::IxoFramework* IxoTabArchive::framework() const {
  return host_ ? host_->ArchiveFramework() : nullptr;
}

int64_t IxoTabArchive::Now() const { return clock_ ? clock_() : UnixTimeMs(); }

// --- Scheduler window.

LRESULT CALLBACK IxoTabArchive::SchedulerProc(HWND hwnd, UINT message, WPARAM wparam,
                                              LPARAM lparam) noexcept {
  // The procedure is noexcept and called by Windows, so an exception leaving it would end the
  // process. A failing sweep or queue step is logged here instead, and the timer that ran it fires
  // again if it is still set.
  try {
    auto* self = reinterpret_cast<IxoTabArchive*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_TIMER && self) {
      self->OnTimer(static_cast<UINT_PTR>(wparam));
      return 0;
    }
    if (message == WM_POWERBROADCAST && wparam == PBT_APMRESUMEAUTOMATIC && self &&
        self->started_ && self->window_) {
      self->SetTimer(kTimerArchiveEarlySweep, kArchiveEarlySweepMs);
    }
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoTabArchive] scheduler message " << message << ": " << e.what();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool IxoTabArchive::EnsureWindow() {
  if (window_) return true;
  HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &IxoTabArchive::SchedulerProc;
  wc.hInstance = module;
  wc.lpszClassName = kTabArchiveSchedulerClass;
  (void)RegisterClassExW(&wc);  // already registered by an earlier service: fine
  window_ = CreateWindowExW(0, kTabArchiveSchedulerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                            nullptr, module, nullptr);
  if (!window_) {
    LOG(WARNING) << "[IxoTabArchive] no scheduler window: " << GetLastError();
    return false;
  }
  // Messages sent during CreateWindowExW arrive before this pointer is stored; SchedulerProc sees
  // null for them and falls through to DefWindowProcW.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

void IxoTabArchive::SetTimer(UINT_PTR id, UINT ms) {
  // The :: picks the Win32 function over this member of the same name. With no callback given, the
  // timer is delivered as WM_TIMER to SchedulerProc.
  if (window_) ::SetTimer(window_, id, ms, nullptr);
}

void IxoTabArchive::KillTimer(UINT_PTR id) {
  if (window_) ::KillTimer(window_, id);
}

void IxoTabArchive::OnTimer(UINT_PTR id) {
  switch (id) {
    case kTimerArchiveSweep:
      Sweep(0);
      break;
    case kTimerArchiveEarlySweep:
      // Win32 timers repeat, so this one is killed to make it fire once. Killing it before the
      // sweep keeps an early sweep armed during that sweep from being cancelled.
      KillTimer(kTimerArchiveEarlySweep);
      Sweep(0);
      break;
    case kTimerArchiveQueues:
      ProcessPendingArchives();
      ProcessRestoreQueue();
      // The queue timer runs only while there is work; whatever adds to either queue has to arm it
      // again.
      if (pending_.empty() && restores_.empty()) KillTimer(kTimerArchiveQueues);
      break;
    default:
      break;
  }
}

// Takes the shortest idle threshold in use, capped at five minutes and never below one second.
// Thresholds of 600000 and 120000 ms give a period of 120000; one of 400 ms gives 1000.
void IxoTabArchive::ArmSweepTimer() {
  if (!started_ || !window_) return;
  int64_t period = 300000;
  for (const auto& [profile, preference] : store_.LoadPreferences()) {
    if (preference.idleMinutes != 0) period = std::min(period, IdleThresholdMs(preference.idleMinutes));
  }
  if (const int32_t kiosk = DefaultIdleMinutes(); kiosk != 0) {
    period = std::min(period, IdleThresholdMs(kiosk));
  }
  if (period <= 1000) period = 1000;
  // Setting an existing timer restarts its countdown, so an unchanged period is left alone;
  // otherwise frequent setting changes could keep postponing the sweep. Stop zeroes sweep_period_,
  // which makes the next Start arm the timer again.
  if (static_cast<UINT>(period) != sweep_period_) {
    sweep_period_ = static_cast<UINT>(period);
    SetTimer(kTimerArchiveSweep, sweep_period_);
  }
}

void IxoTabArchive::ScheduleEarlySweep(int32_t minutes) {
  if (!started_ || !window_) return;
  // A limit of 3 minutes asks for a sweep almost at once, while 0 (off) or 5 and more wait the
  // usual 30 seconds.
  SetTimer(kTimerArchiveEarlySweep, minutes != 0 && minutes < 5 ? 1 : kArchiveEarlySweepMs);
}

// --- Lifecycle.

void IxoTabArchive::OpenStore(const std::wstring& directory) {
  // Closings still unconfirmed belong to the database they were written to:
  // their rows stay pending there and are settled when it is opened again,
  // never confirmed into the next account's archive.
  for (const IxoPendingArchive& entry : pending_) {
    // Tabs waiting for confirmation are released here, since the queue entries that would have
    // released them are about to be dropped.
    for (ixo_framework::TabId id : entry.tabIds) being_archived_.erase(id);
  }
  pending_.clear();
  const bool opened = store_.Open(WideToUtf8(directory));
  if (!opened && !directory.empty()) {
    // Locked or corrupt: the browser goes on without archiving, no tab is closed.
    LOG(WARNING) << "[IxoTabArchive] the archive database cannot be opened; archiving is off";
  }
  // Activity times and their unsaved keys came from the previous database and must not be written
  // into the new one.
  activity_.clear();
  dirty_keys_.clear();
  kiosk_last_active_.clear();
  // Settled by the first sweep, once the restored windows are there.
  settle_pending_ = opened;
  NotifyListeners();
  if (started_ && window_) SetTimer(kTimerArchiveEarlySweep, kArchiveEarlySweepMs);
}

void IxoTabArchive::Start() {
  if (started_) return;
  (void)EnsureWindow();
  // Must be set before ArmSweepTimer, which returns at once while the service is not started. If
  // the window could not be created, the service counts as started but no timer runs.
  started_ = true;
  ArmSweepTimer();
  SetTimer(kTimerArchiveEarlySweep, kArchiveEarlySweepMs);
}

void IxoTabArchive::Stop() {
  started_ = false;
  KillTimer(kTimerArchiveSweep);
  KillTimer(kTimerArchiveEarlySweep);
  sweep_period_ = 0;
}

void IxoTabArchive::SettleLeftoverPending() {
  if (!store_.IsOpen()) return;
  // Entries queued by this run are still waiting for their tabs to close, so they are not
  // leftovers and are skipped below.
  std::set<std::string> queued;
  for (const IxoPendingArchive& entry : pending_) queued.insert(entry.record.id);
  std::vector<std::string> drop;
  bool changed = false;
  for (IxoTabArchiveRecord& record : store_.ListPending()) {
    if (queued.count(record.id)) continue;
    // The tabs are still open when every member URL is open in the Space's
    // window; otherwise the entry is the only copy left and is kept.
    std::multiset<std::string> open;
    const ixo_framework::WindowId window =
        host_ ? host_->EngineWindowForSpace(record.spaceId) : 0;
    if (const ixo_framework::WindowSnapshot* snapshot =
            window > 0 && host_ ? host_->FindEngineWindow(window) : nullptr) {
      for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) open.insert(tab.url);
    }
    bool still_open = true;
    for (const IxoTabArchiveMember& member : record.members) {
      auto it = open.find(member.url);
      if (it == open.end()) {
        still_open = false;
        break;
      }
      // Each open tab can account for one member only. A record with the same URL twice and a
      // single such tab open is therefore not still open, and is kept.
      open.erase(it);
    }
    if (still_open) {
      drop.push_back(record.id);
    } else {
      record.isPending = false;
      // Put stands on the left so that it runs for each record; with changed first, the || would
      // skip it after the first success.
      changed = store_.Put(record) || changed;
    }
  }
  if (!drop.empty()) changed = store_.Delete(drop) || changed;
  if (changed) LOG(INFO) << "[IxoTabArchive] settled entries left pending by the last run";
}

// --- Settings.

int32_t IxoTabArchive::DefaultIdleMinutes() { return host_ ? host_->KioskIdleMinutes() : 0; }

// The host must have the new value before ArmSweepTimer, which reads it back through
// DefaultIdleMinutes.
void IxoTabArchive::SetDefaultIdleMinutes(int32_t minutes) {
  if (host_) host_->SetKioskIdleMinutes(minutes, Now());
  ArmSweepTimer();
  ScheduleEarlySweep(minutes);
}

int32_t IxoTabArchive::ProfileIdleMinutes(const std::string& profile_id) {
  const std::map<std::string, IxoTabArchivePreference> preferences = store_.LoadPreferences();
  auto it = preferences.find(profile_id);
  return it == preferences.end() ? 0 : it->second.idleMinutes;
}

void IxoTabArchive::SetProfileIdleMinutes(const std::string& profile_id, int32_t minutes) {
  // Read before the write, as the old value decides whether an early sweep is needed. When the
  // write fails, the timers stay as they were.
  const int32_t old = ProfileIdleMinutes(profile_id);
  if (!store_.SetPreference(profile_id, minutes, Now())) return;
  ArmSweepTimer();
  if (old != minutes) ScheduleEarlySweep(minutes);
}

// --- Entries and listeners.

std::vector<IxoTabArchiveRecord> IxoTabArchive::List(const std::string& profile_id) {
  return store_.List(profile_id, /*include_pending=*/false);
}

std::vector<IxoTabArchiveRecord> IxoTabArchive::ListSpace(const std::string& profile_id,
                                                          const std::string& space_id) {
  return store_.ListSpace(profile_id, space_id);
}

// Listeners are told even when the delete fails, so a listing that already dropped the rows can
// reload the real state.
bool IxoTabArchive::RemoveEntries(const std::vector<std::string>& ids) {
  const bool ok = store_.Delete(ids);
  NotifyListeners();
  return ok;
}

std::vector<std::string> IxoTabArchive::SaveClosed(std::vector<IxoTabArchiveRecord> records) {
  if (records.empty() || !store_.IsOpen()) return {};
  // The store may refuse some records, so the returned ids can be fewer than the records passed
  // in; listeners hear of it only if something was stored.
  std::vector<std::string> ids =
      store_.ArchiveClosed(std::move(records), Now(), [] { return GenerateRandomUuid(); });
  if (!ids.empty()) NotifyListeners();
  return ids;
}

void IxoTabArchive::PurgeProfile(const std::string& profile_id) {
  (void)store_.PurgeProfile(profile_id);
  NotifyListeners();
}

std::vector<std::pair<std::string, std::string>> IxoTabArchive::RestoreTargetSpaces(
    const std::string& profile_id) {
  std::vector<std::pair<std::string, std::string>> spaces;
  if (!host_) return spaces;
  for (const IxoArchiveSpace& space : host_->ArchiveSpaces()) {
    // Incognito and agent Spaces are never offered, even when they belong to the profile.
    if (space.profileId != profile_id || IsIncognitoSpaceId(space.id) || IsAgentSpaceId(space.id)) continue;
    spaces.emplace_back(space.id, space.name);
  }
  return spaces;
}

bool IxoTabArchive::IsRestoreTarget(const std::string& space_id, const std::string& profile_id) {
  for (const auto& [id, name] : RestoreTargetSpaces(profile_id)) {
    if (id == space_id) return true;
  }
  return false;
}

int32_t IxoTabArchive::AddListener(std::function<void()> callback) {
  // Ids start at 1, which keeps them apart from the 0 that the base class answers when it
  // registers nothing.
  const int32_t id = next_listener_id_++;
  listeners_[id] = std::move(callback);
  return id;
}

void IxoTabArchive::RemoveListener(int32_t id) { listeners_.erase(id); }

void IxoTabArchive::NotifyListeners() {
  // Callbacks may add or remove listeners, which would disturb a loop over the live map. The copy
  // keeps the loop valid, and the count check skips a listener removed by an earlier callback. One
  // added during the round is first called in the next.
  const std::map<int32_t, std::function<void()>> copy = listeners_;
  for (const auto& [id, callback] : copy) {
    if (listeners_.count(id) && callback) callback();
  }
}

}  // namespace ixo_client
