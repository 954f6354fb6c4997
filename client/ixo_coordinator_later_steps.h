// Steps of the coordinator itself that are not part of this library yet (the
// orphan profile clean-up, the access decision and the onboarding gate, the
// usage consent follow-up, the sync key wiring and the page menu). The ready
// sequence and the control window call them at their places; each does
// nothing until its code lands.
#pragma once

#include <string>

namespace ixo_client {

class IxoCoordinatorLaterSteps {
 public:
  virtual ~IxoCoordinatorLaterSteps() = default;
  virtual void CleanOrphanProfiles() = 0;
  virtual void ApplyAccessMode() = 0;
  virtual void UpdateSyncKeyService() = 0;
  virtual void OpenOnboarding(int page) = 0;
  // The onboarding gate closes (and quits from there).
  virtual void OnboardingClosed() = 0;
  virtual void OnUsageStatsConsentChanged() = 0;
  virtual void RunPageMenuCommand(const std::string& command) = 0;
};

class IxoNoLaterSteps final : public IxoCoordinatorLaterSteps {
 public:
  void CleanOrphanProfiles() override {}
  void ApplyAccessMode() override {}
  void UpdateSyncKeyService() override {}
  void OpenOnboarding(int) override {}
  void OnboardingClosed() override {}
  void OnUsageStatsConsentChanged() override {}
  void RunPageMenuCommand(const std::string&) override {}
};

}  // namespace ixo_client
