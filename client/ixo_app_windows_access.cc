#include "ixo_app_windows_access.h"

#include <utility>

#include "ixo_logging.h"

namespace ixo_client {

void IxoAbsentWindowLog::Note() {
  if (std::exchange(logged_, true)) return;
  LOG(WARNING) << "[IxoClient] " << name_ << ": not available in this build";
}

}  // namespace ixo_client
