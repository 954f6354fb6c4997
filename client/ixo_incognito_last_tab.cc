#include "ixo_incognito_last_tab.h"

#include "ixo_space_kinds.h"

namespace ixo_client {

bool ClosingLastIncognitoTab(bool agent_window, bool incognito_window,
                             const std::string& current_space, ixo_framework::WindowId browser,
                             const EngineWindowCache* cache) {
  if (agent_window || incognito_window || !IsIncognitoSpaceId(current_space)) return false;
  const WindowSnapshot* snapshot = cache && browser > 0 ? cache->Find(browser) : nullptr;
  return snapshot && snapshot->tabs.size() < 2;
}

}  // namespace ixo_client
