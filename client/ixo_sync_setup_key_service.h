// The sync key service as the setup window drives it: each setup operation
// forwarded to the account's IxoSyncKeyService, its completion handed back
// unchanged on the user-interface thread. The service must outlive the
// answer. User-interface thread.
#pragma once

#include <memory>

#include "ixo_sync_setup_service.h"

namespace ixo_client {

class IxoSyncKeyService;

// `service` is not owned and must outlive the result.
std::unique_ptr<IxoSyncSetupService> MakeSyncSetupService(IxoSyncKeyService* service);

}  // namespace ixo_client
