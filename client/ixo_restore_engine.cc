#include "ixo_restore_engine.h"

#include "ixo_logging.h"

namespace ixo_client {

void IxoFrameworkRestoreEngine::ArmLazyRestore(const char* profile, bool armed,
                                               const int* eager_window_ids, int count) {
  if (!framework_) {
    LOG(WARNING) << "[IxoClient] lazy restore not armed: no engine";
    return;
  }
  bool has_ids = eager_window_ids && count > 0;
  framework_->ArmLazyRestore(profile ? profile : "", armed,
                             has_ids ? eager_window_ids : nullptr, has_ids ? count : 0);
}

bool IxoFrameworkRestoreEngine::DropParkedWindow(const char* profile, int window_id) {
  if (!framework_) {
    LOG(WARNING) << "[IxoClient] parked window " << window_id << " not dropped: no engine";
    return false;
  }
  return framework_->DropParkedWindow(profile ? profile : "", window_id);
}

}  // namespace ixo_client
