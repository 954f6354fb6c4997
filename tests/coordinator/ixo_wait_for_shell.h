// Waiting for the shell window the coordinator makes for an engine window.
#pragma once

#include <gtest/gtest.h>

#include <source_location>
#include <string>

#include "common/ixo_state_waits.h"
#include "ixo_coordinator.h"

namespace ixo_client {

// Until the coordinator's shell table holds a `Shell` for engine window
// `window` with its window made, and shown too when `shown` (an engine that
// keeps its windows hidden, the tests' usual one, keeps the shell hidden);
// *shell then holds it.
template <typename Shell>
::testing::AssertionResult WaitForShellOf(
    IxoCoordinator& coordinator, int64_t window, Shell** shell, bool shown = false,
    std::source_location where = std::source_location::current()) {
  *shell = nullptr;
  return ixo_test::WaitForState(
      [&] {
        *shell = dynamic_cast<Shell*>(coordinator.shell_table().FindByKey(window));
        return *shell && (*shell)->window_handle() &&
               (!shown || IsWindowVisible((*shell)->window_handle()));
      },
      std::string(shown ? "the shown" : "the") + " shell window of engine window " +
          std::to_string(window),
      ixo_test::kStateWaitMs, where);
}

}  // namespace ixo_client
