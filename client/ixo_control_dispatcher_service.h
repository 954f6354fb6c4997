// The agent control dispatcher as the coordinator reaches it: created with the
// framework, it answers pending control calls and lists agent connections.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "ixo_control_delegate.h"
#include "ixo_control_server_delegate.h"
#include "ixo_framework.h"

namespace ixo_client {

class IxoCoordinator;

class IxoControlDispatcherService {
 public:
  virtual ~IxoControlDispatcherService() = default;
  // The coordinator the dispatcher reads its state from (null: none).
  virtual void BindCoordinator(IxoCoordinator* /*coordinator*/) {}
  // Replaces an earlier dispatcher.
  virtual void Create(ixo_framework::IxoFramework* framework) = 0;
  // Answers every carried call and pending reply; later calls are refused.
  // Called before the control server stops, so its threads can end.
  virtual void Shutdown() {}
  virtual void CompletePendingReply(int64_t reply_id, const std::string& json) = 0;
  // False when the call id is unknown.
  virtual bool PendingCallFlags(int64_t call_id, bool* first, bool* second) = 0;
  // The connections admitted under an agent session (its capability); empty
  // for an empty one.
  virtual std::set<int64_t> ConnectionsWithCapability(const std::string& /*capability*/) {
    return {};
  }
  // The admission state; both do nothing before Create.
  virtual void ClearPendingAdmission() = 0;
  virtual void ClearAdmittedAgents() = 0;
  // Runs an automation verb in-process; answers the result's JSON text with
  // "ok" (a refusal has no other members).
  virtual std::string RunVerbText(const std::string& verb, const std::string& payload_json,
                                  int32_t origin, int64_t connection_id) = 0;
  // What the control endpoint calls into; null when no agent can connect.
  virtual IxoControlDelegate* control_delegate() { return nullptr; }
  // What the control server asks per connection; null refuses every connection.
  virtual IxoControlServerDelegate* server_delegate() { return nullptr; }
  // Null keeps every browser-wide DevTools session to the short method list.
  virtual IxoDevToolsAccessPolicy* devtools_access_policy() { return nullptr; }
};

}  // namespace ixo_client
