// What a shell window asks of the agents about its tabs: whether an agent
// works in the tab and holds it on a long lease (the activity tracker), and
// whether the tab belongs to an agent task, which the user can take over and
// give back (the agent Space manager). UI thread only.
#pragma once

#include <cstdint>

namespace ixo_client {

class IxoAgentTabSource {
 public:
  virtual bool AgentTracksTab(int32_t tab_id) = 0;
  virtual bool AgentTabLeased(int32_t tab_id) = 0;
  virtual bool IsAgentTab(int32_t tab_id) = 0;
  // Holds the tab for an agent on the long lease, and lets it go; no shell
  // part asks for either yet.
  virtual void TrackAgentTab(int32_t tab_id) = 0;
  virtual void UntrackAgentTab(int32_t tab_id) = 0;
  // Only for an agent's tab: the user has taken control of its task.
  virtual bool UserHasControl(int32_t tab_id) = 0;
  virtual void TakeControl(int32_t tab_id) = 0;
  virtual void HandBackToAgent(int32_t tab_id) = 0;

 protected:
  ~IxoAgentTabSource() = default;
};

}  // namespace ixo_client
