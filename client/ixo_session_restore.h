// The window layout between runs: keeps the restore record in step with the
// open shell windows, follows the windows of the last session while the engine
// brings them back (parked, held, eager), and carries out the cold-start plan
// with the engine. UI thread only; owned by the coordinator, which forwards
// the engine's cold-start calls and its restore timer here.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_restore_model.h"
#include "ixo_restore_record.h"

namespace ixo_client {

// The engine's plan object, lent for the duration of the plan call; the
// session restore takes the engine's own type, so the delegate's call is
// forwarded without a wrapper.
using ColdStartPlan = ixo_framework::ColdStartPlan;

// The operations of the engine's framework object that the session restore
// calls; IxoFrameworkRestoreEngine (ixo_restore_engine.h) implements them over
// the engine boundary, tests with fakes.
class IxoRestoreEngine {
 public:
  virtual void ArmLazyRestore(const char* profile, bool armed,
                              const int* eager_window_ids, int count) = 0;
  virtual bool DropParkedWindow(const char* profile, int window_id) = 0;

 protected:
  ~IxoRestoreEngine() = default;
};

struct CapturedGroup {
  int64_t slot = 0;
  std::string active_space_id;
  std::vector<SavedWindow> windows;
};

// The engine's code for a failed rebuild of a parked window.
enum class GhostRebuildOutcome : int {
  kProfileNotLoaded = 1,
  kRefusedForNow = 2,
  kNoSuchGhost = 3,
};

struct RebuildFailure {
  std::string profile;
  int window_id = 0;
  std::string reason;
  std::string space_id;
  bool record_kept = false;
};

class IxoSessionRestore {
 public:
  class Host {
   public:
    virtual std::string ForegroundSpaceId() = 0;
    virtual std::string DefaultSpaceId() = 0;
    virtual bool HasSpace(const std::string& space_id) = 0;
    virtual void NotifySpacesChanged() = 0;
    virtual void StartRestoreTimer(int milliseconds) = 0;
    virtual void StopRestoreTimer() = 0;
    // True when the lifecycle moved to "restore planned".
    virtual bool PlanRestore(const char* reason) = 0;
    virtual void BeginRestoring() = 0;
    virtual bool IsSettled() = 0;
    virtual void Settle(const char* reason) = 0;
    // False (and nothing captured) while a quit is in progress or after the
    // lifecycle is past running.
    virtual bool CaptureWindowGroups(std::vector<CapturedGroup>* out) = 0;

   protected:
    ~Host() = default;
  };

  static constexpr int kMaxRebuildFailures = 16;

  // `engine` and `host` are not owned and outlive this; `changed` is called
  // whenever the record changed.
  IxoSessionRestore(IxoRestoreEngine& engine, Host& host,
                    std::function<void()> changed);
  IxoSessionRestore(const IxoSessionRestore&) = delete;
  IxoSessionRestore& operator=(const IxoSessionRestore&) = delete;
  ~IxoSessionRestore();

  void Load(const std::wstring& dir);
  [[nodiscard]] bool SaveNow();
  void CaptureWindows();
  void RefreshLastActiveSpace();
  std::string LandingSpaceId();
  void NoteActiveSpace(const std::string& space_id);
  void BindSlot(int64_t slot, int group_index);
  void UnbindSlot(int64_t slot, bool closed_by_user);
  void RetireWindow(int64_t window_id);
  const ParkedWindow* FindParkedForSlot(int64_t slot,
                                        const std::string& space_id) const;
  void BeginWindowlessRestore();
  std::string GhostRebuildFailed(const char* profile, int window_id,
                                 GhostRebuildOutcome outcome);
  void ForgetSpace(const std::string& space_id);

  // The cold-start exchange with the engine. These arrive from the engine and
  // the control window's timer, so nothing they throw may leave them.
  void OnColdStartRestorePlan(ColdStartPlan* plan, bool* armed) noexcept;
  void OnColdStartParked(const char* parked_json, const char* profile) noexcept;
  void OnColdStartReplayed(const char* profile, const int* window_ids,
                           int count) noexcept;
  void OnColdStartReceipt(const char* receipt_json) noexcept;
  void OnRestoreTimer() noexcept;
  void Disarm();
  void Finish(const char* reason);
  void DropUnclaimedParked();

  const IxoRestoreData& record() const { return record_; }
  const IxoRestoreStore& store() const { return *store_; }
  RestoreModel& model() { return model_; }
  const std::string& last_receipt() const { return last_receipt_; }
  // A new restore is asked for: the last one's receipt no longer speaks for it.
  void ClearReceipt() { last_receipt_.clear(); }
  bool armed() const { return armed_; }
  const std::set<int64_t>& eager_window_ids() const { return eager_window_ids_; }
  const std::set<std::string>& pending_profiles() const {
    return pending_profiles_;
  }
  const std::string& repair_space_id() const { return repair_space_id_; }
  void clear_repair_space_id() { repair_space_id_.clear(); }
  const std::vector<RebuildFailure>& rebuild_failures() const {
    return rebuild_failures_;
  }

 private:
  void PlanColdStart(ColdStartPlan* plan, bool* armed);
  void TakeParkedReport(const char* parked_json, const char* profile);
  void TakeReplayReport(const char* profile, const int* window_ids, int count);
  void TakeReceipt(const char* receipt_json);
  void EndOnTimer();
  bool KeepSavedWindow(const SavedWindow& window) const;
  void MergeSavedWindows(int group_index, WindowGroup* group) const;
  bool IsGroupBound(int group_index) const;
  std::vector<int> PlanEagerWindowIds() const;

  IxoRestoreEngine& framework_;
  Host& host_;
  std::function<void()> changed_;
  IxoRestoreData record_;
  std::unique_ptr<IxoRestoreStore> store_;
  RestoreModel model_;
  std::map<int64_t, int> slot_groups_;
  std::set<int> closed_groups_;
  std::set<int64_t> retired_window_ids_;
  std::string last_receipt_;
  bool armed_ = false;
  std::set<int64_t> eager_window_ids_;
  std::set<std::string> pending_profiles_;
  std::string landing_space_id_;
  std::string landing_profile_;
  int64_t landing_window_id_ = 0;
  std::set<int64_t> accounted_window_ids_;
  std::string repair_space_id_;
  std::vector<RebuildFailure> rebuild_failures_;
};

}  // namespace ixo_client
