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

// Asks no queries, so every answer and change report is dropped.
class IxoStandInHistory final : public IxoHistoryAccess {
 public:
  void SetFramework(ixo_framework::IxoFramework*) override {}
  void OnQueryResult(int64_t, int32_t, const std::string&) override {}
  void OnChanged(const std::string&, int32_t) override {}
};

}  // namespace ixo_client
