// IxoTabArchive: the tab archive service. Owns the archive database, sweeps
// idle tabs (and idle kiosk windows) into it on a message-only scheduler
// window, confirms that archived tabs really closed, and restores entries
// into their Space's window. One per client, owned by the coordinator's
// services; UI thread only. Without a host, engine or open database every
// step does nothing and listings are empty; no tab is closed then.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_tab_archive_access.h"
#include "ixo_tab_archive_store.h"

namespace ixo_client {

inline constexpr wchar_t kTabArchiveSchedulerClass[] = L"IxoTabArchiveScheduler";

enum TabArchiveTimer : UINT_PTR {
  kTimerArchiveSweep = 1,
  kTimerArchiveEarlySweep = 2,
  kTimerArchiveQueues = 3,
};

inline constexpr UINT kArchiveEarlySweepMs = 30000;
inline constexpr UINT kArchiveQueueMs = 100;
inline constexpr int64_t kArchiveConfirmTimeoutMs = 15000;
inline constexpr int64_t kArchiveActivityKeepMs = 2678400000LL;  // 31 days
inline constexpr int kArchiveRestoreAttempts = 61;

struct IxoTabArchiveSweepStats {
  int32_t archived = 0;
  int32_t discarded = 0;
  int32_t considered = 0;
  int64_t lastScanAt = 0;
  std::vector<std::string> closed;
};

// One candidate of a sweep: a tab, or the tabs of one split.
struct IxoArchiveUnit {
  ixo_framework::WindowId windowId = 0;
  std::string profileId;
  std::string spaceId;
  std::string spaceName;
  bool fromKiosk = false;
  std::vector<ixo_framework::WindowSnapshotTab> tabs;
  std::optional<ixo_framework::WindowSnapshotSplit> split;
  bool eligible = true;
};

struct IxoPendingArchive {
  IxoTabArchiveRecord record;
  ixo_framework::WindowId windowId = 0;
  std::vector<ixo_framework::TabId> tabIds;
  int64_t queuedAt = 0;
  bool closeOnly = false;
  bool moreTabs = false;
};

struct IxoRestoreRequest {
  std::vector<std::string> ids;
  std::string spaceId;
  IxoTabArchiveAccess::RestoreCallback callback;
  int32_t attempts = 0;
};

class IxoTabArchive final : public IxoTabArchiveAccess {
 public:
  using Clock = std::function<int64_t()>;

  // `clock` answers ms since 1970; empty: the system clock.
  explicit IxoTabArchive(Clock clock = Clock());
  ~IxoTabArchive() override;
  IxoTabArchive(const IxoTabArchive&) = delete;
  IxoTabArchive& operator=(const IxoTabArchive&) = delete;

  // The service the coordinator built; null before and after.
  static IxoTabArchive* Instance();

  // --- IxoTabArchiveAccess
  void Bind(IxoTabArchiveHost* host) override { host_ = host; }
  void StopTimers() override { Stop(); }
  void Start() override;
  void ForgetProfile(const std::string& profile_id) override { PurgeProfile(profile_id); }
  std::vector<std::string> SaveClosed(std::vector<IxoTabArchiveRecord> records) override;
  void Remove(const std::vector<std::string>& ids) override { (void)RemoveEntries(ids); }
  void SetDirectory(const std::wstring& dir) override { OpenStore(dir); }
  std::vector<IxoTabArchiveRecord> List(const std::string& profile_id) override;
  std::vector<IxoTabArchiveRecord> ListSpace(const std::string& profile_id,
                                             const std::string& space_id) override;
  void Restore(const std::vector<std::string>& ids, const std::string& space_id,
               RestoreCallback callback) override;
  int32_t AddListener(std::function<void()> callback) override;
  void RemoveListener(int32_t id) override;
  int32_t ProfileIdleMinutes(const std::string& profile_id) override;
  void SetProfileIdleMinutes(const std::string& profile_id, int32_t minutes) override;
  int32_t DefaultIdleMinutes() override;
  void SetDefaultIdleMinutes(int32_t minutes) override;
  std::vector<std::pair<std::string, std::string>> RestoreTargetSpaces(
      const std::string& profile_id) override;
  void Sweep(int64_t skew_ms) override;

  // --- Lifecycle and entries.
  // The account's database folder (UTF-16); empty: no archive.
  void OpenStore(const std::wstring& directory);
  void Stop();
  bool RemoveEntries(const std::vector<std::string>& ids);
  void PurgeProfile(const std::string& profile_id);
  bool IsRestoreTarget(const std::string& space_id, const std::string& profile_id);
  void NotifyListeners();

  // --- Steps the timers run.
  void OnTimer(UINT_PTR id);
  void ProcessPendingArchives();
  void ProcessRestoreQueue();

  // Inspection.
  ixo_framework::IxoFramework* framework() const;
  IxoTabArchiveStore& store() { return store_; }
  const IxoTabArchiveSweepStats& sweep_stats() const { return stats_; }
  HWND scheduler_window() const { return window_; }
  bool started() const { return started_; }
  UINT sweep_period() const { return sweep_period_; }
  const std::vector<IxoPendingArchive>& pending_queue() const { return pending_; }
  const std::vector<IxoRestoreRequest>& restore_queue() const { return restores_; }
  const std::set<ixo_framework::TabId>& being_archived() const { return being_archived_; }

 private:
  static LRESULT CALLBACK SchedulerProc(HWND hwnd, UINT message, WPARAM wparam,
                                        LPARAM lparam) noexcept;
  int64_t Now() const;
  bool EnsureWindow();
  void SetTimer(UINT_PTR id, UINT ms);
  void KillTimer(UINT_PTR id);
  void ArmSweepTimer();
  void ScheduleEarlySweep(int32_t minutes);
  // Entries a kill left pending: dropped when their tabs are still open in
  // their Space's window, else confirmed so they can be restored.
  void SettleLeftoverPending();

  // Sweep steps.
  struct SweepContext;
  int64_t UnitLastActive(const IxoArchiveUnit& unit) const;
  void ArchiveUnit(const IxoArchiveUnit& unit, int64_t last_active, SweepContext& context);
  void ShowToast(const std::string& profile_id, int32_t count);
  void FailRestore(size_t index, const std::string& error_key);
  // True when the request at `index` ended (it left the queue).
  bool ProcessRestore(size_t index);

  IxoTabArchiveHost* host_ = nullptr;  // Not owned; outlives this while bound.
  Clock clock_;
  IxoTabArchiveStore store_;
  HWND window_ = nullptr;
  bool started_ = false;
  bool sweeping_ = false;
  bool settle_pending_ = false;  // the open store may hold a killed run's entries
  UINT sweep_period_ = 0;
  int64_t skew_ms_ = 0;
  std::map<std::string, IxoTabActivity> activity_;
  std::set<std::string> dirty_keys_;
  uint64_t cache_generation_ = 0;
  std::map<ixo_framework::WindowId, int64_t> kiosk_last_active_;
  std::set<ixo_framework::TabId> being_archived_;
  std::vector<IxoPendingArchive> pending_;
  std::vector<IxoRestoreRequest> restores_;
  std::map<int32_t, std::function<void()>> listeners_;
  int32_t next_listener_id_ = 1;
  IxoTabArchiveSweepStats stats_;
};

}  // namespace ixo_client
