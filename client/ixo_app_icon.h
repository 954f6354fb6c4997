// The application icon from resources\ixo.ico beside the main executable:
// loaded at a size, and once per process as 256 x 256 premultiplied BGRA
// pixels for painters. User-interface thread; failures answer null / empty.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <vector>

namespace ixo_client {

// Each call loads a new icon; the caller destroys it.
HICON LoadAppIcon(int size);
// Empty when any step failed; never retried.
const std::vector<uint8_t>& AppIconPixels256();

}  // namespace ixo_client
