// The verb registry: one constant record per verb an agent or the client
// itself can call (name, target level, access classes, extra rules,
// parameters), the lookup the dispatcher runs for every call, the context a
// handler receives, and the glue that puts a handler behind its record in the
// control dispatcher. Constant data; lookups on any thread, registration on
// the user-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "ixo_agent_connections.h"
#include "ixo_json_value.h"
#include "ixo_verb_access.h"
#include "ixo_verb_params.h"
#include "ixo_verb_result.h"

namespace ixo_client {

class IxoControlDispatcher;

struct IxoVerbSpec {
  std::string_view name;
  // Non-empty only for a record that shares its name with a keyless one.
  std::string_view key;
  // Bit 0x1 agent task, 0x2 shadow task, 0x4 user target; 0 takes no target.
  uint32_t level = 0;
  uint32_t access = ixo_access::kAgentSpace;
  uint64_t flags = 0;
  const IxoVerbParam* params = nullptr;
  size_t paramCount = 0;
  // The handler may wait for the user in a nested loop; other calls queue.
  bool holdsRequests = false;
  // Documentation only: the errors it answers, and one line for the agent.
  std::string_view errors;
  std::string_view description;

  // What the capabilities listing counts: a task-level verb counts as
  // agentSpace unless it keeps its own class.
  uint32_t EffectiveAccess() const;
  IxoVerbAccessSpec AccessSpec() const;
  IxoVerbArgs Args(const base::DictValue& payload) const {
    return IxoVerbArgs(payload, params, paramCount);
  }
};

// Every record, in table order.
std::span<const IxoVerbSpec> VerbRegistry();
// A keyed record whose key the payload has, else the keyless record of the
// name; null for an unknown name (letter case counts).
const IxoVerbSpec* FindVerb(std::string_view name, const base::DictValue& payload);

// What a handler is given; valid for the handler call only.
struct IxoVerbContext {
  const IxoAgentConnection& connection;
  const IxoVerbTarget& target;
  const IxoVerbArgs& args;
  const IxoVerbSpec& verb;
  int32_t origin = 0;  // 1 agent connection, 0 in-process
  uint64_t nowMs = 0;
};

using IxoVerbFunction = std::function<IxoVerbResult(const IxoVerbContext&)>;

// The shell window a call works in: the resolved target's. Only a user
// target falls back on the payload's "windowId" (a window whose shell is
// gone); a task's call, resolved or not, never reaches a window beside its
// own.
int64_t ShellWindowOfCall(const IxoVerbContext& context);

// Puts `handler` in the slot beside the keyless record of `name` (a keyed
// record of the name without a handler of its own runs it too): the payload
// is validated against the record the call chose first, and a failure
// without a reason takes the target's error name or its code's name. False
// (nothing registered, logged at ERROR) for a name the registry does not hold.
bool RegisterRegistryVerb(IxoControlDispatcher& dispatcher, std::string_view name,
                          IxoVerbFunction handler);
// The same for the record of `name` keyed by `key` (its own handler instead of
// the keyless record's).
bool RegisterRegistryVerb(IxoControlDispatcher& dispatcher, std::string_view name,
                          std::string_view key, IxoVerbFunction handler);
// The step between the dispatcher and a handler, for one call.
IxoVerbResult RunRegistryVerb(const IxoVerbSpec& spec, const IxoVerbFunction& handler,
                              const IxoAgentConnection& connection, const IxoVerbTarget& target,
                              const base::DictValue& payload, int32_t origin, uint64_t now_ms);
// The flat reply text, with a validation sentence kept under "message".
std::string VerbReplyText(const IxoVerbResult& result);

}  // namespace ixo_client
