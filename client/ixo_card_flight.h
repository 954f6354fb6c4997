// The card flight that window reveals and fly-outs hand a window's picture to.
// The side surfaces own the real flights; until they are linked in, this
// answers "not available" for every flight, so callers show windows at once.
// User-interface thread. Bitmaps handed in are always consumed as documented.
#pragma once

#include "ixo_windows.h"

#include <functional>

namespace ixo_client {

class IxoCardFlight {
 public:
  struct Anchor {
    bool toPoint = false;
    POINT point{};
    int32_t width = 0;
  };
  struct Look {
    int32_t cornerRadius = 0;
    COLORREF edgeColour = 0;
    int32_t lengths[3] = {0, 0, 0};
    double factor = 0.0;
    int32_t durationMs = 0;
    bool topmost = false;
  };
  using Done = std::function<void()>;

  // False, consuming nothing, when no flight thread is available.
  static bool FlyInSnapshotDetached(const RECT& window, const Anchor& from, const Look& look,
                                    HBITMAP snapshot, Done done, int* id);
  // Always takes the bitmap; 0 when no flight ran.
  static int FlyInSnapshot(HWND owner, const RECT& window, const Anchor& from, const Look& look,
                           HBITMAP snapshot, Done done);
  static bool FlyOutDetached(const RECT& window, const Anchor& to, const Look& look);
  static int FlyOut(HWND owner, const RECT& window, const Anchor& to, const Look& look, Done done);
  static void Cancel(int id);
};

}  // namespace ixo_client
