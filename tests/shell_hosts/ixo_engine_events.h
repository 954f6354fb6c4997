// How often the stand-in engine logged a call it does not carry out.
#pragma once

#include <algorithm>
#include <string>

#include "ixo_stand_in_framework.h"

namespace ixo_client {

inline int CountEngineOps(const ixo_engine::IxoStandInFramework& engine, const std::string& op) {
  const std::string needle = "\"op\":\"" + op + "\"";
  return static_cast<int>(std::count_if(engine.events().begin(), engine.events().end(),
                                        [&](const std::string& e) {
                                          return e.find(needle) != std::string::npos;
                                        }));
}

}  // namespace ixo_client
