// Bytes that may be absent, read like std::optional<std::string>, whose
// copies share one block instead of each holding its own: a sync table row
// keeps two snapshots of its item that are most often the same payload,
// and a table of a hundred thousand rows is copied whole by its passes.
#pragma once

#include "ixo_shared_string.h"

namespace ixo_client {

using SharedBytes = OptionalSharedString;

}  // namespace ixo_client
