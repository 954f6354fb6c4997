#include "ixo_card_flight.h"

namespace ixo_client {

bool IxoCardFlight::FlyInSnapshotDetached(const RECT&, const Anchor&, const Look&, HBITMAP,
                                          Done, int*) {
  return false;
}

int IxoCardFlight::FlyInSnapshot(HWND, const RECT&, const Anchor&, const Look&, HBITMAP snapshot,
                                 Done) {
  if (snapshot) DeleteObject(snapshot);
  return 0;
}

bool IxoCardFlight::FlyOutDetached(const RECT&, const Anchor&, const Look&) { return false; }

int IxoCardFlight::FlyOut(HWND, const RECT&, const Anchor&, const Look&, Done) { return 0; }

void IxoCardFlight::Cancel(int) {}

}  // namespace ixo_client
