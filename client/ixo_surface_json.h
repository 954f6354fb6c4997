// Numbers from the engine's and the extensions' JSON made into integers only
// when they fit: a double outside the target range never reaches a cast.
#pragma once

#include <optional>

#include "ixo_framework.h"

namespace ixo_client {

// The whole part of a finite value that fits a window id; nothing otherwise.
std::optional<ixo_framework::WindowId> WindowIdFromJsonNumber(double value);

}  // namespace ixo_client
