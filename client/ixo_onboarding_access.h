// The onboarding window as the coordinator reaches it, while one is open.
#pragma once

namespace ixo_client {

class IxoOnboardingAccess {
 public:
  virtual ~IxoOnboardingAccess() = default;
  virtual void NoteSessionEnd() = 0;
};

}  // namespace ixo_client
