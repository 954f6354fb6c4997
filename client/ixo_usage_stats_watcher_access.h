// The usage-statistics consent registry watcher, while the coordinator has one.
#pragma once

namespace ixo_client {

class IxoUsageStatsWatcherAccess {
 public:
  virtual ~IxoUsageStatsWatcherAccess() = default;
  // Stops the registry wait; no callback runs afterwards.
  virtual void Stop() = 0;
};

}  // namespace ixo_client
