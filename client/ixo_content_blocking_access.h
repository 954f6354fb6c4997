// Content blocking as the coordinator reaches it. UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "ixo_framework.h"
#include "ixo_json_value.h"

namespace ixo_client {

class IxoContentBlocking;

class IxoContentBlockingAccess {
 public:
  using ProfileSet = std::function<std::set<std::string>()>;
  virtual ~IxoContentBlockingAccess() = default;
  // Empty `dir` when there is none; the first non-empty one loads its metrics.
  virtual void SetFramework(ixo_framework::IxoFramework* framework, const std::wstring& dir) = 0;
  // Answers the engine profile ids.
  virtual void SetProfileSet(ProfileSet profiles) = 0;
  virtual void OnReply(int64_t request_id, int32_t status, const std::string& data) = 0;
  virtual void ListsChanged(const std::string& profile_id) = 0;
  // Adds the remembered switches to the start-up settings snapshot.
  virtual void AddSnapshotProperties(base::DictValue& /*properties*/) {}
  // The service the windows read and change; null when none is built.
  virtual IxoContentBlocking* Service() { return nullptr; }
};

}  // namespace ixo_client
