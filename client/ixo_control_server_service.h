// The local control endpoint for agent programs, as the coordinator reaches it.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "ixo_control_dispatcher_service.h"
#include "ixo_framework.h"

namespace ixo_client {

class IxoControlServerService {
 public:
  virtual ~IxoControlServerService() = default;
  virtual void Start(const std::wstring& user_data_dir, IxoControlDispatcherService* dispatcher,
                     ixo_framework::IxoFramework* framework) = 0;
  virtual void Stop() = 0;
  // Nothing for an empty set.
  virtual void SendToConnections(const std::string& type, const std::string& payload,
                                 const std::set<int64_t>& connections) = 0;
  // Cuts every admitted connection.
  virtual void SeverAgentConnections() {}
  // Queues the event on the agent channels the dispatcher names for it.
  virtual void PushEvent(const std::string& /*name*/, const std::string& /*payload*/) {}
};

}  // namespace ixo_client
