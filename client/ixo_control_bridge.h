// Joins the control server to the dispatcher: the server's per-connection
// delegate and DevTools access policy, answered through the dispatcher's
// delegate. Any thread the server calls from; holds no state of its own.
// Connection ids beyond the signed range are unknown to the dispatcher.
#pragma once

#include <functional>

#include "ixo_control_delegate.h"
#include "ixo_control_server_delegate.h"

namespace ixo_client {

// A flat reply text ({"ok":...}) as the channel wraps it: `data` without "ok"
// and "error"; on failure an error object with "code" (the finer name folded
// into its code), "message" when the reply has one, and "details" (the
// rest, plus "reason" when it differs from the code) when not empty. A text that is no object reads as internal.
IxoControlCommandResult ReadFlatReply(const std::string& flat_json);
// The code a finer error name belongs to; itself when it is a code.
std::string FoldVerbErrorName(const std::string& name);

class IxoControlBridge final : public IxoControlServerDelegate, public IxoDevToolsAccessPolicy {
 public:
  // `is_host` answers whether a connection holds the host access class.
  IxoControlBridge(IxoControlDelegate& dispatcher, std::function<bool(int64_t)> is_host);
  IxoControlBridge(const IxoControlBridge&) = delete;
  IxoControlBridge& operator=(const IxoControlBridge&) = delete;

  IxoControlCommandResult RunCommand(uint64_t connection, const std::string& verb,
                                     base::DictValue payload) override;
  bool Admit(uint64_t connection, const IxoControlClientInfo& client,
             std::string* capability) override;
  void SetConnectionValue(uint64_t connection, int32_t protocol) override;
  void OnConnectionOpened(uint64_t connection, void* session) override;
  void RemoveFromConnection(uint64_t connection, void* session) override;
  std::vector<bool> FilterTargets(
      uint64_t connection,
      const std::vector<std::pair<std::string, std::string>>& targets) override;
  bool ConnectionAllowed(uint64_t connection) override;
  std::optional<std::set<uint64_t>> EventRecipients(const std::string& event,
                                                    const base::DictValue& payload) override;
  void OnConnectionClosed(uint64_t connection) override;

  bool IsHostConnection(uint64_t connection) override;

 private:
  IxoControlDelegate& dispatcher_;  // Not owned; outlives this.
  std::function<bool(int64_t)> is_host_;
};

}  // namespace ixo_client
