// A hook for the account tests: runs on the background refresh's thread
// before it touches the cached token, so a test can order another caller's
// refresh before it. Empty (the default) runs nothing.
#pragma once

#include <functional>

namespace ixo_client {

void SetBackgroundRefreshGateForTesting(std::function<void()> gate);

}  // namespace ixo_client
