// How a shell window's create-Space forms ask for a new profile: the
// coordinator queues the creation and later hands the new profile's id to
// the window (IxoHostedShell::ContinueWithProfile). UI thread only.
#pragma once

#include <cstdint>
#include <string>

namespace ixo_client {

class IxoCreateSpaceProfiles {
 public:
  virtual void CreateProfileForWindow(int64_t window_id, const std::string& name_utf8) = 0;

 protected:
  ~IxoCreateSpaceProfiles() = default;
};

}  // namespace ixo_client
