// The history service as the coordinator reaches it: it takes the framework
// and the engine's answers to history queries and its change reports.
#pragma once

#include <cstdint>
#include <string>

#include "ixo_framework.h"

namespace ixo_client {

class IxoHistoryAccess {
 public:
  virtual ~IxoHistoryAccess() = default;
  virtual void SetFramework(ixo_framework::IxoFramework* framework) = 0;
  virtual void OnQueryResult(int64_t request_id, int32_t status, const std::string& data) = 0;
  virtual void OnChanged(const std::string& profile_id, int32_t change_kind) = 0;
};

}  // namespace ixo_client
