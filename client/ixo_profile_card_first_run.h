// The real profile card for the first-run window's card interface, in a tree
// that has that interface. MakeFirstRunCard returns it in place of the
// stand-in. UI thread only; the caller owns the card.
#pragma once

#if __has_include("ixo_first_run_card_access.h")

#include "ixo_first_run_card_access.h"

#include <memory>

namespace ixo_client {

std::unique_ptr<IxoFirstRunCardAccess> MakeProfileFirstRunCard();

}  // namespace ixo_client

#endif
