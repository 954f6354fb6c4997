// Agent tasks: each agent Space task with its hidden agent shell, and shadow
// windows bound to tasks without a Space; ownership, keep-alive and expiry,
// watch mode in a user window, the user's messages, the summaries the shell
// draws and the ownership events sent to agents. Built with the coordinator,
// reached through its neighbour set; UI thread only; nothing is stored.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ixo_agent_activity_tracker.h"
#include "ixo_agent_spaces_access.h"

namespace ixo_client {

struct UserMessage {
  std::string id;    // upper-case version-4 UUID
  std::string text;  // at most 2,000 bytes
  int64_t ts = 0;    // milliseconds since 1970
};

struct AgentSpaceRecord {
  std::string taskId;
  std::string spaceId;  // "agentspace-" + a number never reused in the process
  int32_t number = 0;   // the lowest slot number free at creation
  int64_t windowId = 0;
  std::string profileId;
  std::string agentName;
  int32_t ownership = 0;  // 0 the agent drives, 1 the user has control
  std::string status;     // "running", "idle", "completed" or "failed"
  std::string caption;
  std::string errorMessage;
  bool errorMark = false;
  bool persistent = false;
  uint64_t keepAliveDeadline = 0;  // tick; 0 = none
  std::deque<UserMessage> userMessages;
  int32_t panelWidth = 0;
  int32_t panelHeight = 0;
};

struct ShadowWindowRecord {
  std::string taskId;
  int64_t windowId = 0;
  std::string profileId;
  bool incognito = false;
  int64_t createdAt = 0;  // milliseconds since 1970
  uint64_t keepAliveDeadline = 0;
};

// The agent overlay (fog, ring, pill) over a watched window, as the manager
// drives it; the default does nothing (a manager without windows).
class IxoAgentOverlayPort {
 public:
  virtual ~IxoAgentOverlayPort() = default;
  virtual void ShowAgentOverlay(IxoHostedShell* /*shell*/, const std::string& /*task_id*/,
                                const std::wstring& /*title*/, const std::wstring& /*text*/,
                                bool /*agent_driving*/, const std::wstring& /*mark*/,
                                const std::wstring& /*label*/, bool /*needs_attention*/) {}
  virtual void CloseAgentOverlay() {}
  virtual void CloseAgentOverlayForShell(IxoHostedShell* /*shell*/) {}
};

class IxoAgentSpaceManager final : public IxoAgentSpacesAccess {
 public:
  static constexpr uint64_t kDefaultKeepAliveMs = 120'000;
  static constexpr int32_t kLongestPingSeconds = 3'600;
  static constexpr uint64_t kHandBackKeepAliveMs = 1'800'000;
  static constexpr size_t kMaxUserMessages = 50;
  static constexpr size_t kMaxUserMessageBytes = 2'000;

  IxoAgentSpaceManager();
  IxoAgentSpaceManager(const IxoAgentSpaceManager&) = delete;
  IxoAgentSpaceManager& operator=(const IxoAgentSpaceManager&) = delete;

  // Null restores the do-nothing default.
  void SetOverlayPort(IxoAgentOverlayPort* overlay);

  // Task table: every operation leaves an unknown task id alone.
  AgentSpaceRecord* FindTask(const std::string& task_id);
  AgentSpaceRecord& BindTask(const std::string& task_id, int64_t window_id,
                             const std::string& profile_id, bool persistent, uint64_t now);
  void EraseTask(const std::string& task_id);
  void TouchTask(const std::string& task_id, int32_t ttl_seconds, uint64_t now);
  void SetKeepAlive(const std::string& task_id, int32_t seconds, uint64_t now);
  void SetOwnership(const std::string& task_id, int32_t ownership, uint64_t now);
  void SetTaskState(const std::string& task_id, const std::optional<std::string>& caption,
                    const std::optional<std::string>& state, uint64_t now);
  std::vector<std::string> ExpiredTasks(uint64_t now) const;
  std::string PushUserMessage(const std::string& task_id, const std::string& text, int64_t ts);
  std::string DrainUserMessages(const std::string& task_id);  // JSON list
  bool QueueUserMessage(const std::string& task_id, const std::string& text);
  std::string TasksJson(uint64_t now) const;  // JSON list
  void MarkAgentActive(const std::string& task_id);

  // Windows.
  void AdoptWindow(bool is_agent_space, const std::string& task_id, int64_t window_id,
                   const std::string& profile_id, const std::string& agent_name, bool persistent,
                   bool incognito, uint64_t now, std::string* reply_members);
  bool OnWindowClosed(int64_t window_id);
  void Tick(uint64_t now);

  // Shadow windows.
  void ExtendShadowKeepAlive(ShadowWindowRecord& record, int32_t ttl_seconds, uint64_t now);
  void CloseShadow(const std::string& task_id, const std::string& reason);
  ShadowWindowRecord* FindShadowByWindow(int64_t window_id);
  ShadowWindowRecord* FindShadow(const std::string& task_id);
  // Forgets the entry without touching its window (one already gone).
  void EraseShadow(const std::string& task_id) { shadows_.erase(task_id); }
  const std::map<std::string, ShadowWindowRecord>& shadows() const { return shadows_; }

  // Ownership and completion.
  void TakeControl(const std::string& task_id) override;
  void HandBack(const std::string& task_id);
  void HandOff(const std::string& task_id, const std::string& message);
  void TakeOver(const std::string& task_id);
  void CompleteTask(const std::string& task_id, bool success, bool keep,
                    const std::string& message);
  void FinishTask(const std::string& task_id);
  void DiscardTask(const std::string& task_id);
  void EmitOwnershipChanged(const std::string& task_id);

  // Watch mode.
  void Watch(const std::string& task_id, int64_t shell_window_id);
  int64_t EndWatch(bool hide_agent_shell, const std::string& restore_space_id);
  int64_t WhereShown(const std::string& task_id, bool* in_flight);
  void OnBrowserReturned(const std::string& task_id, HWND browser_window);
  void RefreshPill();
  std::vector<AgentSpaceSummary> ListSummaries(int64_t window_filter) const override;

  AgentActivityTracker& activity_tracker() { return activityTracker_; }
  const std::map<std::string, AgentSpaceRecord>& tasks() const { return tasks_; }
  const std::string& watch_task() const { return watchTask_; }
  int64_t watch_host_window() const { return watchHostWindow_; }

  // IxoAgentSpacesAccess.
  void Bind(Host* host) override { host_ = host; }
  void Init(ixo_framework::IxoFramework* framework) override;
  void Sweep() override { activityTracker_.Sweep(); }
  bool HasPendingWork() const override { return !tasks_.empty() || !shadows_.empty(); }
  void ExpireIdle(uint64_t now) override { Tick(now); }
  void Bind(int32_t tab, const void* value, int64_t activity) override;
  void Refresh(int32_t tab, const void* value, int64_t activity) override;
  void Release(int64_t activity) override { activityTracker_.EndActivity(activity); }
  std::string WatchedTaskId() const override { return watchTask_; }
  std::vector<AgentSpace> AgentSpaces() const override;
  bool ShadowUsesProfile(const std::string& profile_id) const override;
  void WatchTask(const std::string& task_id, int64_t shell_id) override { Watch(task_id, shell_id); }
  void EndAllTasks(const std::string& reason) override { CloseAllShadows(reason); }
  bool WatchHandedOver() const override { return handedOver_; }
  void ReleaseTaskWindow(const std::string& task_id, HWND window) override {
    OnBrowserReturned(task_id, window);
  }
  void ReturnControl(const std::string& task_id) override { HandBack(task_id); }
  void CompleteTask(const std::string& task_id) override { FinishTask(task_id); }
  void RegisterWindow(const AgentWindow& window, std::string* reply_members) override;
  bool ReleaseWindow(ixo_framework::WindowId window) override { return OnWindowClosed(window); }
  bool IsTabActive(int32_t tab) const override { return activityTracker_.IsActive(tab); }
  bool IsTabClaimed(int32_t tab) const override { return activityTracker_.IsClaimed(tab); }
  void ClaimTab(int32_t tab) override { activityTracker_.Claim(tab); }
  void ReleaseTab(int32_t tab) override { activityTracker_.Release(tab); }
  void DropOverlayOn(IxoHostedShell* shell) override;
  void CloseAllShadows(const std::string& reason) override;
  std::string ShadowTaskAtWindow(int64_t window) const override;
  int64_t ShadowWindowOfTask(const std::string& task_id) const override;
  std::string AgentNameOfTask(const std::string& task_id) const override;

 private:
  uint64_t NowTick() const;
  // The agent hears of it; the prompt closes and the pill and lists follow.
  void OwnershipMoved(const std::string& task_id);
  void CloseTaskWindow(int64_t window_id);
  void SetEngineAgentActive(const AgentSpaceRecord& record, bool active);
  void SetEngineWindowOwned(int64_t window_id, bool owned);

  Host* host_ = nullptr;  // Not owned; the coordinator outlives this.
  ixo_framework::IxoFramework* framework_ = nullptr;
  std::map<std::string, AgentSpaceRecord> tasks_;
  int32_t nextSpaceNumber_ = 1;
  std::string watchTask_;
  int64_t watchHostWindow_ = 0;
  bool handedOver_ = false;
  std::map<std::string, ShadowWindowRecord> shadows_;
  AgentActivityTracker activityTracker_;
  IxoAgentOverlayPort default_overlay_;
  IxoAgentOverlayPort* overlay_ = &default_overlay_;  // Not owned.
};

}  // namespace ixo_client
