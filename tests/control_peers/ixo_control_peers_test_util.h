// Running the Linux-side peers from a test under Wine: the tests' relay onto
// the control pipe, and node scripts whose JSON output the test reads. Waits
// pump the thread's messages, so a dispatcher on this thread keeps answering.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_json_value.h"

namespace ixo_client {
class IxoCoordinator;
struct AgentSpaceRecord;
}  // namespace ixo_client

namespace ixo_test {

// The relay process, listening on a loopback port until it is destroyed.
class ControlRelay {
 public:
  // `token` non-empty: the relay adds the token header to every request.
  ControlRelay(const std::wstring& pipe, const std::string& token = std::string());
  ~ControlRelay();
  ControlRelay(const ControlRelay&) = delete;
  ControlRelay& operator=(const ControlRelay&) = delete;
  int port() const { return port_; }

 private:
  PROCESS_INFORMATION process_{};
  HANDLE job_ = nullptr;
  int port_ = 0;
};

// The Unix path of a Windows path; empty when Wine cannot tell.
std::string UnixPath(const std::wstring& path);

// `node <script> <arguments>` (script under tests/control_peers/peers).
class PeerRun {
 public:
  explicit PeerRun(const std::string& arguments);
  PeerRun(const PeerRun&) = delete;
  PeerRun& operator=(const PeerRun&) = delete;
  // The object it printed; absent when it did not end within `limit_ms` or
  // printed no object (its output is then in the test's log).
  std::optional<base::DictValue> Wait(DWORD limit_ms = 60'000);

 private:
  TempDir dir_;
  bool started_ = false;
};

// One agent on one channel through the relay on `port`: `calls_json` is a
// JSON array of {"type","payload"} (or {"sleep":ms}, or {"awaitFile":unix path}
// to hold the channel until the test makes that file) made in order. The object
// printed holds "capability", "replies" (in the calls' order) and "events".
std::optional<base::DictValue> RunAgentCalls(int port, const std::string& token,
                                             const std::string& calls_json,
                                             DWORD limit_ms = 120'000);

// A task the client itself owns (so no agent on the channel does), with its
// hidden window; null when the task's Space did not come within 15 s.
const ixo_client::AgentSpaceRecord* StartClientTask(ixo_client::IxoCoordinator& coordinator,
                                                    const std::string& task_id = "rig-task",
                                                    const std::string& agent_name = "rig");

// The first item of "agentSpace.menu.list"'s tree with that command id,
// depth first; path gets the titles down to it.
const base::DictValue* FindMenuItem(const base::ListValue& items, int id,
                                    std::vector<std::string>* path);

inline std::optional<base::DictValue> RunPeers(const std::string& arguments) {
  return PeerRun(arguments).Wait();
}

}  // namespace ixo_test
