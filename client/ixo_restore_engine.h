// The session restore's engine operations carried out by the engine's
// framework object. The framework arrives with OnFrameworkReady and may be
// taken away at shutdown; until then, and after, the calls do nothing.
#pragma once

#include "ixo_framework.h"
#include "ixo_session_restore.h"

namespace ixo_client {

class IxoFrameworkRestoreEngine final : public IxoRestoreEngine {
 public:
  // `framework` is not owned; null until the engine is ready.
  explicit IxoFrameworkRestoreEngine(ixo_framework::IxoFramework* framework = nullptr)
      : framework_(framework) {}
  IxoFrameworkRestoreEngine(const IxoFrameworkRestoreEngine&) = delete;
  IxoFrameworkRestoreEngine& operator=(const IxoFrameworkRestoreEngine&) = delete;

  void set_framework(ixo_framework::IxoFramework* framework) { framework_ = framework; }
  ixo_framework::IxoFramework* framework() const { return framework_; }

  // Framework slot 42. A null profile is passed as ""; ids are passed only
  // with a count above 0, else null and 0.
  void ArmLazyRestore(const char* profile, bool armed, const int* eager_window_ids,
                      int count) override;
  // Framework slot 51; false without a framework.
  bool DropParkedWindow(const char* profile, int window_id) override;

 private:
  ixo_framework::IxoFramework* framework_;
};

}  // namespace ixo_client
