// The engine profile service as the coordinator reaches it, and the part of
// its host that the coordinator's own heartbeat serves. UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_framework.h"

namespace ixo_client {

class IxoEngineProfilesService {
 public:
  class Host {
   public:
    virtual ~Host() = default;
    // Tells the coordinator's listeners that the engine profiles changed.
    virtual void NotifyProfilesChanged() = 0;
    // Pending creations changed: the housekeeping timer follows.
    virtual void UpdateHousekeepingTimer() = 0;
  };

  virtual ~IxoEngineProfilesService() = default;
  // Replaces an earlier service.
  virtual void Create(ixo_framework::IxoFramework* framework, Host* host) = 0;
  virtual std::vector<std::string> ListProfiles() = 0;
  virtual bool HasPendingCreations() const = 0;
  // Answers the creations waiting since before `now` with a time-out.
  virtual void ExpireCreations(uint64_t now) = 0;
  virtual void OnProfileCreated(const std::string& profile_id, bool agent_only) = 0;
};

// Knows no profiles and creates none; keeps its host.
class IxoStandInEngineProfiles final : public IxoEngineProfilesService {
 public:
  void Create(ixo_framework::IxoFramework*, Host* host) override { host_ = host; }
  std::vector<std::string> ListProfiles() override { return {}; }
  bool HasPendingCreations() const override { return false; }
  void ExpireCreations(uint64_t) override {}
  void OnProfileCreated(const std::string&, bool) override {}
  Host* host() const { return host_; }

 private:
  Host* host_ = nullptr;
};

}  // namespace ixo_client
