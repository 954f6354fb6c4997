// The edge of a Win32 callback. A window, subclass or hook procedure runs its
// body through CatchAtWindowBoundary: what the body throws is logged under the
// component's tag and the fallback answers instead, so no exception unwinds
// through the system's frames. Any thread; the fallback must not throw.
#pragma once

#include <exception>

#include "ixo_logging.h"
#include "ixo_windows.h"

namespace ixo_client {

template <typename Body, typename Fallback>
LRESULT CatchAtWindowBoundary(const char* tag, UINT message, Body&& body,
                              Fallback&& fallback) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    LOG(ERROR) << "[" << tag << "] message " << message << " failed: " << e.what();
  } catch (...) {
    LOG(ERROR) << "[" << tag << "] message " << message << " failed";
  }
  return fallback();
}

}  // namespace ixo_client
