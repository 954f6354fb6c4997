// The version of the loaded engine library, as the About window and reports
// show it. Any thread; "" when it cannot be read.
#pragma once

#include <string>

namespace ixo_client {

// "major.minor.build.patch" of the file version of the loaded "chrome.dll".
std::string EngineVersionText();

}  // namespace ixo_client
