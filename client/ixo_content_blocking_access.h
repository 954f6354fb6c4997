// Content blocking as the coordinator reaches it. UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "ixo_framework.h"

namespace ixo_client {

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
};

// Blocks nothing; keeps the profile-set callback.
class IxoStandInContentBlocking final : public IxoContentBlockingAccess {
 public:
  void SetFramework(ixo_framework::IxoFramework*, const std::wstring&) override {}
  void SetProfileSet(ProfileSet profiles) override { profiles_ = std::move(profiles); }
  void OnReply(int64_t, int32_t, const std::string&) override {}
  void ListsChanged(const std::string&) override {}
  const ProfileSet& profile_set() const { return profiles_; }

 private:
  ProfileSet profiles_;
};

}  // namespace ixo_client
