// Real pointer input and message pumping for this area's window tests.
#pragma once

#include <cstdint>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"

namespace ixo_client {

inline bool MovePointer(int x, int y) {
  return ixo_test::RunXdotool(L"mousemove " + std::to_wstring(x) + L" " + std::to_wstring(y));
}

// Pumps until `done` holds or `ms` pass; the elapsed time.
template <typename Done>
uint64_t PumpUntil(Done done, int ms) {
  const uint64_t start = GetTickCount64();
  while (!done() && GetTickCount64() - start < static_cast<uint64_t>(ms)) {
    ixo_test::PumpMessagesFor(5);
  }
  return GetTickCount64() - start;
}

}  // namespace ixo_client
