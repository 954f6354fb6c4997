// When closing a tab ends an incognito Space instead: a normal shell window
// (neither agent nor incognito) shows an incognito Space whose engine window
// has fewer than two tabs.
#pragma once

#include <string>

#include "ixo_engine_window_cache.h"
#include "ixo_framework.h"

namespace ixo_client {

// False when the cache (which may be null) does not hold the window.
bool ClosingLastIncognitoTab(bool agent_window, bool incognito_window,
                             const std::string& current_space, ixo_framework::WindowId browser,
                             const EngineWindowCache* cache);

}  // namespace ixo_client
