// The coordinator's control endpoint: the real server behind the service
// interface, reaching the dispatcher through the delegate it offers.
#pragma once

#include "ixo_control_server.h"
#include "ixo_control_server_service.h"

namespace ixo_client {

class IxoControlServerHolder final : public IxoControlServerService {
 public:
  void Start(const std::wstring& user_data_dir, IxoControlDispatcherService* dispatcher,
             ixo_framework::IxoFramework* framework) override;
  void Stop() override { server_.Stop(); }
  void SendToConnections(const std::string& type, const std::string& payload,
                         const std::set<int64_t>& connections) override;
  void SeverAgentConnections() override { server_.SeverAgentConnections(); }
  void PushEvent(const std::string& name, const std::string& payload) override {
    server_.PushEvent(name, payload);
  }
  IxoControlServer& server() { return server_; }

 private:
  IxoControlServer server_;
};

}  // namespace ixo_client
