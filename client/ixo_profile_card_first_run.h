// The real profile card for the first-run window's card interface;
// MakeFirstRunCard returns it. UI thread only; the caller owns the card.
#pragma once

#include "ixo_first_run_card_access.h"

#include <memory>

namespace ixo_client {

std::unique_ptr<IxoFirstRunCardAccess> MakeProfileFirstRunCard();

}  // namespace ixo_client
