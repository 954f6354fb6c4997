// Admitted agent connections, the capabilities they act under and which
// capability owns which agent task; from these, the browser windows each
// connection may see. Owned by the control dispatcher. Records are guarded by
// one lock (connection threads read them); capabilities change on the
// user-interface thread only. An unknown connection sees nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ixo_client {

struct IxoAgentConnection {
  int64_t connectionId = 0;  // 0: no such connection
  uint32_t pid = 0;
  std::wstring image;
  std::string presentedCapability;
  std::string capability;
  uint32_t access = 0;
  int32_t protocol = 1;
  std::set<std::string> tasks;
  std::set<std::string> spaces;
  std::set<int64_t> visible;
  bool seesAll = false;
  std::vector<void*> sessions;  // the engine's DevTools sessions
};

struct IxoAgentCapability {
  uint64_t issuedAtMs = 0;
  uint64_t expiresAtMs = 0;
  std::set<std::string> tasks;
  std::set<std::string> spaces;
};

// A DevTools session whose filter must be sent again.
struct IxoTargetFilterChange {
  void* session = nullptr;
  std::vector<int64_t> ids;
  bool all = false;
};

class IxoAgentConnections {
 public:
  static constexpr uint64_t kCapabilityLifeMs = 86'400'000;
  static constexpr const char* kInternalCapability = "internal";

  class Host {
   public:
    // Window ids the shell table still knows, of an agent task / shadow task.
    virtual std::optional<int64_t> LiveAgentTaskWindow(const std::string& task_id) = 0;
    virtual std::optional<int64_t> LiveShadowWindow(const std::string& task_id) = 0;
    // The task is known as agent or shadow task, or a pending window names it.
    virtual bool TaskExists(const std::string& task_id) = 0;
    // Engine window ids of user (not agent, not incognito) windows showing it.
    virtual std::vector<int64_t> UserBrowsersShowingSpace(const std::string& space_id) = 0;
    virtual std::string AgentNameOfTask(const std::string& task_id) = 0;

   protected:
    ~Host() = default;
  };

  IxoAgentConnections(Host& host, std::function<uint64_t()> now_ms);
  IxoAgentConnections(const IxoAgentConnections&) = delete;
  IxoAgentConnections& operator=(const IxoAgentConnections&) = delete;

  // Capabilities (user-interface thread). An expired record is erased here.
  const IxoAgentCapability* FindCapability(const std::string& text);
  // The live session capability, or a fresh one that replaces it.
  std::string SessionCapability();
  void RevokeCapabilities();

  void RegisterConnection(int64_t id, uint32_t pid, const std::wstring& image,
                          const std::string& presented, const std::string& capability,
                          uint32_t access);
  // A copy with the access stored anew; the empty record for an unknown id.
  IxoAgentConnection Snapshot(int64_t id, uint32_t access);
  void Forget(int64_t id);
  void ForgetAll();
  bool SetProtocol(int64_t id, int32_t protocol);
  // False for an unknown id. `copy` receives the record after the change.
  bool AddSession(int64_t id, void* session, IxoAgentConnection* copy);
  void RemoveSession(int64_t id, void* session);
  bool HasRecordWithAccess(int64_t id, uint32_t any_of);

  std::set<int64_t> VisibleBrowserIds(const IxoAgentConnection& record, bool* all);
  bool IsTaskAccessible(const IxoAgentConnection& record, const std::string& task_id);
  bool IsTaskOwnedBy(const IxoAgentConnection& record, const std::string& task_id);
  void RecordTaskOwner(const IxoAgentConnection& record, const std::string& task_id);
  void RecordSpaceUse(const IxoAgentConnection& record, const std::string& space_id);
  void PruneTaskOwners();
  // Stores `access` and new visible sets; answers the sessions to update.
  std::vector<IxoTargetFilterChange> Refresh(uint32_t access, bool* any_session);

  // Absent: every connection; otherwise those allowed to hear about the task.
  std::optional<std::set<int64_t>> EventRecipients(const std::string* task_id);
  std::set<int64_t> ConnectionsWithCapability(const std::string& capability);
  std::string AgentName(const IxoAgentConnection& record);
  // Who holds the connection as the product itself knows it, never by a name
  // the agent gives: its capability (a short fingerprint; the secret stays out
  // of audit lines) and, with `with_peer`, the process at the pipe's other end.
  static std::string Identity(const IxoAgentConnection& record, bool with_peer);
  size_t connection_count();

 private:
  std::set<int64_t> VisibleLocked(const IxoAgentConnection& record, bool* all);

  Host& host_;  // Not owned; outlives this.
  std::function<uint64_t()> now_ms_;
  std::map<std::string, IxoAgentCapability> capabilities_;
  std::string session_capability_;
  std::mutex lock_;  // guards connections_ and task_owners_
  std::map<int64_t, IxoAgentConnection> connections_;
  std::map<std::string, std::string> task_owners_;
};

}  // namespace ixo_client
