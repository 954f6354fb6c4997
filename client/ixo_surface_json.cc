#include "ixo_surface_json.h"

#include <cmath>

namespace ixo_client {

std::optional<ixo_framework::WindowId> WindowIdFromJsonNumber(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double whole = std::trunc(value);
  // 2^63 is the first magnitude that no longer fits.
  constexpr double kLimit = 9223372036854775808.0;
  if (whole >= kLimit || whole < -kLimit) return std::nullopt;
  return static_cast<ixo_framework::WindowId>(whole);
}

}  // namespace ixo_client
