// Links handed over by another application or the command line, checked
// before anything opens them: such a link is a page to load, never script
// for the page in front. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ixo_client {

// The link as it will be opened: leading and trailing control characters and
// spaces dropped, tabs and line breaks inside removed (as browsers read an
// address). Absent for a link that is empty, still holds another control
// character, or whose scheme runs script ("javascript:", "vbscript:").
std::optional<std::string> ExternalLinkToOpen(std::string_view url);

}  // namespace ixo_client
