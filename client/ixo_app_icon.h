// The application icon from resources\ixo.ico beside the main executable:
// loaded at a size, and once per process as 256 x 256 premultiplied BGRA
// pixels for painters. User-interface thread; failures answer null / empty.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace ixo_client {

// Each call loads a new icon; the caller destroys it.
HICON LoadAppIcon(int size);

struct IconDeleter {
  void operator()(HICON icon) const noexcept {
    if (icon) DestroyIcon(icon);
  }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;
// Empty when any step failed; never retried.
const std::vector<uint8_t>& AppIconPixels256();

}  // namespace ixo_client
