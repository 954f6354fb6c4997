// The agent task verbs: an agent binds a task to an agent Space with its own
// hidden window, keeps it alive, hands it to the user and takes it back, sets
// its state, logs to it, marks it failed, reads what the user wrote to it and
// completes it. Handlers run on the UI
// thread inside the dispatcher; the task state is the agent Space manager's.
#pragma once

#include <string>

#include "ixo_verb_registry.h"
#include "ixo_window_request.h"

namespace ixo_client {

class IxoAgentSpaceManager;
class IxoAgentsController;
class IxoControlDispatcher;

class IxoTaskVerbs {
 public:
  // Both outlive this.
  IxoTaskVerbs(IxoAgentsController& agents, IxoControlDispatcher& dispatcher)
      : agents_(agents), dispatcher_(dispatcher) {}
  IxoTaskVerbs(const IxoTaskVerbs&) = delete;
  IxoTaskVerbs& operator=(const IxoTaskVerbs&) = delete;

  static void RegisterAll(IxoControlDispatcher& dispatcher, IxoTaskVerbs& verbs);

  IxoVerbResult VerbPingByTaskId(const IxoVerbContext& context);
  IxoVerbResult VerbPing(const IxoVerbContext& context);
  IxoVerbResult VerbCreate(const IxoVerbContext& context);
  IxoVerbResult VerbComplete(const IxoVerbContext& context);
  IxoVerbResult VerbGetOwnership(const IxoVerbContext& context);
  IxoVerbResult VerbHandoff(const IxoVerbContext& context);
  IxoVerbResult VerbTakeover(const IxoVerbContext& context);
  IxoVerbResult VerbSetState(const IxoVerbContext& context);
  IxoVerbResult VerbLog(const IxoVerbContext& context);
  IxoVerbResult VerbMarkError(const IxoVerbContext& context);
  IxoVerbResult VerbReadUserMessages(const IxoVerbContext& context);
  IxoVerbResult VerbUserMessage(const IxoVerbContext& context);

  // The requested profile, else the first agent-allowed profile the engine
  // lists (a loaded one first); "" when none.
  std::string ChooseAgentProfile(const std::string& requested);
  // The dedicated agent profile into `profile` ("" until it is created);
  // false while a profile creation is under way.
  bool DedicatedAgentProfile(std::string* profile);
  // A window asked for the task is still to come, filed or waiting for its
  // profile.
  bool WindowOutstanding(const std::string& task_id);
  // Asks for the task's agent window (kind 2) or shadow window (kind 3) in
  // the profile; an empty profile first creates the dedicated agent profile,
  // which then serves the request.
  void RequestAgentWindow(WindowRequestKind kind, const std::string& profile, bool incognito,
                          WindowRequest request);

 private:
  IxoAgentSpaceManager* Manager();
  // The manager's clock, so keep-alives and its tick agree.
  uint64_t Now();
  void TrackTask(const char* event, bool persistent, const std::string& agent_name,
                 const bool* success);

  IxoAgentsController& agents_;       // Not owned; outlives this.
  IxoControlDispatcher& dispatcher_;  // Not owned; outlives this.
};

}  // namespace ixo_client
