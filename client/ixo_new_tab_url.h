// Which addresses are a new-tab page: the engine's own, ours, and the sidebar
// extension's start page.
#pragma once

#include <string_view>

namespace ixo_client {

// The built-in sidebar extension as the engine registers it.
inline constexpr std::string_view kSidebarExtensionId = "mhjfbmdgcfjbbpaeojofohoefgiehjai";

bool IsNewTabPageUrl(std::string_view url);
// "chrome-extension://<sidebar id>/index.html", bare or with "#" or "#/".
bool IsSidebarExtensionNewTabUrl(std::string_view url);

}  // namespace ixo_client
