// The order owned items are committed in within one pass: local deletions
// leaves first, a group of one tree whole or not at all; creations and
// changes parents first. Both spend one budget of items the caller keeps.
// Pure functions of their inputs; the sync worker thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ixo_sync_engine.h"
#include "ixo_sync_owned_table.h"

namespace ixo_client::sync {

std::vector<std::string> OrderPendingDeletes(const OwnedKindAdapter& kind, const OwnedTable& table,
                                             const std::vector<std::string>& candidates,
                                             int* budget);
std::vector<std::string> OrderPendingUpserts(const OwnedKindAdapter& kind,
                                             const OwnedPayloads& payloads,
                                             const std::vector<std::string>& candidates,
                                             int* budget);

}  // namespace ixo_client::sync
