// The verbs of the user's Spaces as the product answers them: the
// coordinator with its own neighbours over the stand-in engine, called
// in-process and by a real agent through the relay.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "common/ixo_state_waits.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_control_server_holder.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_shell_window.h"

namespace ixo_client::verbs_spaces {

inline std::string Text(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("?");
}

inline base::DictValue Parsed(const std::string& text) {
  std::optional<base::DictValue> dict = ParseJsonDict(text, 0, kJsonDepthLimit);
  EXPECT_TRUE(dict) << text;
  return dict ? std::move(*dict) : base::DictValue();
}

inline bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms = 5000) {
  const ULONGLONG until = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
  return done();
}

// In-process call (origin 0): the reply text.
inline std::string Run(IxoCoordinator& coordinator, const std::string& verb,
                       const std::string& payload) {
  return coordinator.services().control_dispatcher().RunVerbText(verb, payload, 0, 0);
}

inline IxoControlServer& ServerOf(IxoCoordinator& coordinator) {
  return static_cast<IxoControlServerHolder&>(coordinator.services().control_server()).server();
}

// The calls of one agent on one channel; the replies in their order.
inline base::ListValue AgentReplies(IxoCoordinator& coordinator, const std::string& calls) {
  IxoControlServer& server = ServerOf(coordinator);
  ixo_test::ControlRelay relay(server.pipe_name());
  std::optional<base::DictValue> out =
      ixo_test::RunAgentCalls(relay.port(), server.token_for_testing(), calls);
  EXPECT_TRUE(out) << calls;
  base::ListValue* replies = out ? out->FindList("replies") : nullptr;
  EXPECT_NE(replies, nullptr) << (out ? Text(*out) : std::string());
  return replies ? std::move(*replies) : base::ListValue();
}

// The error code of an agent reply, "" for a success.
inline std::string AgentErrorCode(const base::Value& reply) {
  const base::DictValue* dict = reply.GetIfDict();
  if (!dict) return "(no reply)";
  if (dict->FindBool("ok") == true) return "";
  const std::string* code = dict->FindStringByDottedPath("error.code");
  return code ? *code : "(no code)";
}

// A user window of the engine, which the coordinator hosts in a real shell
// window, shown and brought to the front; null when none came.
inline IxoShellWindow* OpenUserWindow(BuiltInCoordinator& built, const std::string& profile,
                                      const std::string& url,
                                      ixo_framework::WindowId* engine_window = nullptr) {
  const ixo_framework::WindowId window =
      built.engine().OpenWindowForTesting(ixo_framework::kUser, profile, "Page", url);
  IxoCoordinator& coordinator = built.coordinator();
  if (!PumpUntil([&] { return coordinator.shell_table().FindByKey(window) != nullptr; }, 10000)) {
    return nullptr;
  }
  auto* shell = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(window));
  if (!shell || !shell->window_handle()) return nullptr;
  SetWindowPos(shell->window_handle(), HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(shell->window_handle());
  UpdateWindow(shell->window_handle());
  EXPECT_TRUE(ixo_test::WaitForForeground(shell->window_handle()));
  if (engine_window) *engine_window = window;
  return shell;
}

}  // namespace ixo_client::verbs_spaces
