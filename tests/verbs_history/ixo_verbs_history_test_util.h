// The test rig's calls into the coordinator's own dispatcher, in-process, and
// the waits for answers that come later while this thread runs the windows.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_control_dispatcher.h"
#include "ixo_control_dispatcher_holder.h"
#include "ixo_control_server_holder.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"

namespace ixo_client {

inline std::string Text(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("?");
}

inline bool PumpUntil(const std::function<bool()>& done, int ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

// The flat reply of one in-process call; an empty object for text that is no
// object.
inline base::DictValue RigVerb(IxoCoordinator& coordinator, const std::string& verb,
                               const std::string& payload = "{}") {
  const std::string text =
      coordinator.services().control_dispatcher().RunVerbText(verb, payload, 0, 0);
  std::optional<base::DictValue> reply = ParseJsonDict(text, 0, kJsonDepthLimit);
  return reply ? std::move(*reply) : base::DictValue();
}

inline IxoControlDispatcher& DispatcherOf(IxoCoordinator& coordinator) {
  return *static_cast<IxoControlDispatcherHolder&>(coordinator.services().control_dispatcher())
              .dispatcher();
}

// A pending reply's final text, waited for on another thread while this one
// runs the windows (the answer is made on this thread).
inline base::DictValue AwaitPending(IxoCoordinator& coordinator, const base::DictValue& reply,
                                    DWORD limit_ms = 15'000) {
  const std::optional<int> id = reply.FindInt("pendingReply");
  if (!id) return reply.Clone();
  IxoControlDispatcher& dispatcher = DispatcherOf(coordinator);
  std::string text;
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    text = dispatcher.WaitPendingReply(*id, limit_ms);
    done = true;
  });
  PumpUntil([&] { return done.load(); }, static_cast<int>(limit_ms) + 2000);
  waiter.join();
  std::optional<base::DictValue> parsed = ParseJsonDict(text, 0, kJsonDepthLimit);
  return parsed ? std::move(*parsed) : base::DictValue();
}

inline std::string StringAt(const base::DictValue& dict, const char* key) {
  const std::string* text = dict.FindString(key);
  return text ? *text : std::string("<none>");
}

// A call the verb refuses: the flat reply's "error" and, when not empty, the
// validation sentence under "message".
struct Refusal {
  const char* payload;
  const char* error;
  const char* message;
};

inline void ExpectRefusals(IxoCoordinator& coordinator, const char* verb,
                           const std::vector<Refusal>& cases) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(std::string(verb) + " " + c.payload);
    const base::DictValue reply = RigVerb(coordinator, verb, c.payload);
    EXPECT_EQ(reply.FindBool("ok"), std::optional<bool>(false)) << Text(reply);
    EXPECT_EQ(StringAt(reply, "error"), c.error);
    if (*c.message) {
      EXPECT_EQ(StringAt(reply, "message"), c.message);
    }
  }
}

inline IxoControlServer& ServerOf(IxoCoordinator& coordinator) {
  return static_cast<IxoControlServerHolder&>(coordinator.services().control_server()).server();
}

}  // namespace ixo_client
