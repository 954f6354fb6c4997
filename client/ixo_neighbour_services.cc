#include "ixo_neighbour_services.h"

#include "ixo_fonts.h"
#include "ixo_modal_loop.h"

namespace ixo_client {

void IxoBuiltInNeighbourServices::SetModalLoopFramework(Framework* framework) {
  SetModalFramework(framework);
}

void IxoBuiltInNeighbourServices::AddPrivateFonts() { ixo_client::AddPrivateFonts(); }

}  // namespace ixo_client
