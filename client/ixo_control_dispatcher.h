// The user-interface-thread half of the agent control endpoint: carries verb
// calls, admissions and target filters from connection threads to a
// message-only window, runs the verb pipeline (target, access check, handler,
// pending replies) and keeps the admitted connections. Owned by the client's
// services; Create and destruction on the user-interface thread. Every
// carried call is answered exactly once: a refusal on any failure.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ixo_agent_connections.h"
#include "ixo_control_delegate.h"
#include "ixo_control_dispatcher_service.h"
#include "ixo_verb_access.h"
#include "ixo_verb_registry.h"

namespace ixo_client {

struct IxoControlRequest;

// One verb call as a handler sees it.
struct IxoVerbCall {
  const IxoAgentConnection& connection;
  const IxoVerbTarget& target;
  const base::DictValue& payload;
  int32_t origin;  // 0 in-process, 1 agent connection
};

class IxoControlDispatcher final : public IxoControlDispatcherService, public IxoControlDelegate {
 public:
  class Host : public IxoVerbTargetWorld, public IxoAgentConnections::Host {
   public:
    virtual bool AgentControlOn() = 0;
    virtual bool AgentUserSpacesOn() = 0;
    virtual bool DeveloperModeOn() = 0;
    // The first shell window that has a handle; null when none.
    virtual HWND WindowToAskIn() = 0;
    // The guarded consent prompt: 0 only for "Allow" chosen by hand.
    virtual int AskConsent(HWND owner, const std::wstring& text) = 0;
    virtual void SwitchAgentControlOn() = 0;
    virtual void CloseAllShadows(const char* reason) = 0;
    virtual void SeverAgentConnections() = 0;
    // The engine window showing the DevTools target's tab; 0 when unknown
    // (also without an engine).
    virtual int64_t WindowOfTarget(const std::string& target_id) = 0;
    // The coordinator's analytics entry.
    virtual void TrackAgentEvent(const std::string& /*module*/, const std::string& /*event*/,
                                 base::DictValue /*properties*/) {}

   protected:
    ~Host() = default;
  };

  struct Limits {
    DWORD carryMs = 180'000;
    DWORD pendingMs = 40'000;
    uint64_t parkMs = 180'000;
    // A completed answer nobody waits for is dropped after this long.
    uint64_t unclaimedSlotMs = 40'000;
  };

  // Answers the flat reply text.
  using VerbHandler = std::function<std::string(IxoControlDispatcher&, const IxoVerbCall&)>;

  static constexpr UINT kRunCommand = WM_APP + 1;
  static constexpr UINT kAdmit = WM_APP + 2;
  static constexpr UINT kRefreshFilters = WM_APP + 3;
  static constexpr UINT kFilterTargets = WM_APP + 4;
  static constexpr UINT_PTR kDrainTimer = 1;
  static constexpr UINT_PTR kFilterTimer = 2;
  static constexpr UINT_PTR kParkTimer = 3;

  // `now_ms` is the monotonic clock of capabilities, parking and slots.
  IxoControlDispatcher(Host& host, std::function<uint64_t()> now_ms, Limits limits);
  explicit IxoControlDispatcher(Host& host);
  IxoControlDispatcher(const IxoControlDispatcher&) = delete;
  IxoControlDispatcher& operator=(const IxoControlDispatcher&) = delete;
  // Answers every carried call and pending slot first (Shutdown).
  ~IxoControlDispatcher() override;

  void RegisterVerb(const std::string& name, const IxoVerbAccessSpec& spec, bool holds_requests,
                    VerbHandler handler);
  // The handler slot beside a registry record; the call picks its record per
  // payload, and a keyed record without a handler of its own runs the one of
  // the keyless record of its name.
  void BindRecordHandler(const IxoVerbSpec& record, IxoVerbFunction handler);
  const IxoVerbFunction* RecordHandler(const IxoVerbSpec& record) const;
  // Registry records a call would answer "unknown verb" for: no handler in
  // their slot and no verb registered by their name; "name" or "name/key".
  std::vector<std::string> RecordsWithoutHandler() const;

  // Destroys the window; every queued, parked or posted call is answered
  // "not_ready" and every pending slot is signalled. Later calls are refused.
  // The endpoint's threads must have ended before the dispatcher is freed.
  void Shutdown() override;
  HWND window() const { return window_.load(); }

  // IxoControlDispatcherService.
  void Create(ixo_framework::IxoFramework* framework) override;
  void CompletePendingReply(int64_t reply_id, const std::string& json) override;
  bool PendingCallFlags(int64_t call_id, bool* first, bool* second) override;
  void ClearPendingAdmission() override { denied_this_session_ = false; }
  void ClearAdmittedAgents() override { RevokeAgentControl(); }
  std::string RunVerbText(const std::string& verb, const std::string& payload_json,
                          int32_t origin, int64_t connection_id) override;
  IxoControlDelegate* control_delegate() override { return this; }

  // IxoControlDelegate (connection threads).
  std::string RunCommand(int64_t connection_id, const std::string& type,
                         const std::string& payload_json) noexcept override;
  bool Admit(int64_t connection_id, const IxoAgentClientInfo& client,
             std::string* capability) noexcept override;
  void SetConnectionValue(int64_t connection_id, int32_t protocol) noexcept override;
  void OnConnectionOpened(int64_t connection_id, void* session) noexcept override;
  void RemoveFromConnection(int64_t connection_id, void* session) noexcept override;
  std::vector<bool> FilterTargets(
      int64_t connection_id,
      const std::vector<std::pair<std::string, std::string>>& targets) noexcept override;
  bool ConnectionAllowed(int64_t connection_id) noexcept override;
  std::optional<std::set<int64_t>> EventRecipients(const std::string& event,
                                                   const std::string& payload_json) noexcept
      override;
  void OnConnectionClosed(int64_t connection_id) noexcept override;

  // Pending replies.
  int64_t BeginPendingReply(bool first, bool second);
  // The final flat reply; "timeout" when none came in time.
  std::string WaitPendingReply(int64_t id, DWORD timeout_ms);
  // Whether a waiter has taken the slot (tests wait for it before a shutdown).
  bool PendingReplyWaited(int64_t id);

  // Whether the connection may see the DevTools target (always for the
  // host class).
  bool IsTargetVisible(const IxoAgentConnection& connection, const std::string& target_id);
  void RevokeAgentControl();
  void RefreshTargetFilters();
  IxoAgentConnections& connections() { return connections_; }
  bool denied_this_session() const { return denied_this_session_; }
  size_t queued_count() const { return queue_.size(); }
  size_t parked_count() const { return parked_.size(); }
  size_t pending_slot_count();
  // Live carried-request records (created minus freed), for leak checks.
  static int live_request_count();

  // The consent text shown for `display_name`.
  static std::wstring ConsentText(const std::string& display_name, bool user_spaces);

 private:
  struct Verb {
    IxoVerbAccessSpec spec;
    bool holdsRequests = false;
    VerbHandler handler;
  };
  struct PendingSlot;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                                     LPARAM lparam) noexcept;
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  bool Carry(IxoControlRequest* request, UINT message);
  // True when the carried call is still the window's to answer (Shutdown has
  // not answered it).
  bool Received(IxoControlRequest* request);
  void Dispatch(IxoControlRequest* request);
  void DrainQueue();
  void ProcessRequest(IxoControlRequest* request);
  void AdmitRequest(IxoControlRequest* request);
  bool AdmitOnUiThread(int64_t id, const IxoAgentClientInfo& client, std::string* capability);
  void GrantCapability(int64_t id, const IxoAgentClientInfo& client, const std::string& name,
                       std::string* capability);
  void RetryWaitingAdmissions();
  std::vector<bool> FilterTargetsOnUiThread(int64_t id,
                                            const std::vector<std::pair<std::string, std::string>>&
                                                targets);
  bool IsTargetAllowed(const std::string& target_id, const std::set<int64_t>& ids);
  std::string RunVerb(const std::string& name, const base::DictValue& payload, int32_t origin,
                      int64_t connection_id);
  void PushTargetFilter(const IxoAgentConnection& record, void* session);
  void ExpireUnclaimedSlots();
  uint32_t CurrentAgentAccess();
  bool Holding() const;

  Host& host_;  // Not owned; outlives this.
  std::function<uint64_t()> now_ms_;
  Limits limits_;
  ixo_framework::IxoFramework* framework_ = nullptr;  // Not owned; may be null.
  std::atomic<HWND> window_{nullptr};
  // Calls posted to the window and not yet taken off its queue. Shutdown
  // answers those itself: a message posted as the window goes is lost with it.
  std::mutex carry_lock_;  // guards posted_ and the post against Shutdown
  std::set<IxoControlRequest*> posted_;
  std::map<std::string, Verb> verbs_;
  // One slot per registry record, in table order.
  std::vector<IxoVerbFunction> record_handlers_;
  std::deque<IxoControlRequest*> queue_;
  std::vector<IxoControlRequest*> parked_;
  bool draining_ = false;
  bool handler_busy_ = false;
  bool denied_this_session_ = false;
  IxoAgentConnections connections_;
  std::mutex pending_lock_;  // guards pending_ and next_pending_id_
  std::map<int64_t, std::shared_ptr<PendingSlot>> pending_;
  int64_t next_pending_id_ = 1;
};

// The guarded consent prompt of the window toolkit, owned by `owner`.
int AskAgentConsent(HWND owner, const std::wstring& text);

}  // namespace ixo_client
