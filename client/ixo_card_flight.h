// The card flight: a click-through layered card that grows from a point into
// a window's rectangle (fly-in) or shrinks from it back towards a point
// (fly-out), flat or showing a snapshot, with a soft shadow and an optional
// scrim. Same-thread flights run on the caller's frame clock; detached flights
// run on one process-wide flight thread and report back to the thread that
// started them (the user-interface thread). Failures answer 0 / false and
// release the bitmaps as each operation documents.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace ixo_client {

class IxoCardFlight {
 public:
  struct Anchor {
    // 1: the small card is centred on `point` (clamped into the target).
    uint8_t kind = 0;
    POINT point{};
    // Width of the small card; used when above 0 and below the target width.
    int32_t size = 0;
  };
  struct Look {
    int32_t cornerRadius = 0;
    // Fill and inner edge of a flat card.
    COLORREF fillColor = RGB(255, 255, 255);
    COLORREF edgeColor = 0;
    // Room kept around the card for its shadow, the falloff width and the
    // downward shift, in pixels; no shadow while its opacity is not above 0.
    int32_t shadowExtent = 0;
    int32_t shadowSoftness = 1;
    int32_t shadowOffsetY = 0;
    double shadowOpacity = 0.0;
    // A fly-out dims this screen rect behind the card while opacity is above 0.
    RECT scrimRect{};
    double scrimOpacity = 0.0;
    int32_t scrimCornerRadius = 0;
    int32_t durationMs = 200;
    bool topmost = false;
  };
  using Done = std::function<void()>;
  using Frame = std::function<void(double)>;

  // A flat card in `fillColor`; id 0 when no card could start.
  static int FlyIn(HWND owner, const RECT& window, const Anchor& from, const Look& look, Done done,
                   Frame frame);
  // False, consuming nothing and dropping `done`, when no flight thread is
  // available. Otherwise the bitmap belongs to the flight, *id is written and
  // `done` runs later on this thread; the card holds its last frame until then.
  static bool FlyInSnapshotDetached(const RECT& window, const Anchor& from, const Look& look,
                                    HBITMAP snapshot, Done done, int* id);
  // Always takes the bitmap; 0 when no flight ran.
  static int FlyInSnapshot(HWND owner, const RECT& window, const Anchor& from, const Look& look,
                           HBITMAP snapshot, Done done);
  // Both copy the screen pixels of `window` before they return; `frame`
  // receives the eased progress of every frame.
  static bool FlyOutDetached(const RECT& window, const Anchor& to, const Look& look);
  static int FlyOut(HWND owner, const RECT& window, const Anchor& to, const Look& look,
                    Frame frame);
  // Stops a flight of either family; its completion never runs.
  static void Cancel(int id);

  // The last frame a card of this thread presented; false when it has none.
  struct CardState {
    HWND window = nullptr;
    RECT frame{};
    double alpha = 0.0;
    bool held = false;
  };
  static bool CardStateForTesting(int id, CardState* out);
  static size_t CardCountForTesting();
};

// Where the small card of a flight starts (screen pixels).
RECT CardFlightStartRect(const RECT& target, const IxoCardFlight::Anchor& anchor);

// Sizes of the pre-rendered levels of a card canvas: full size, then halves
// while the smallest is at least 96 wide and 2 high.
struct CardLevelSize {
  int width;
  int height;
};
std::vector<CardLevelSize> CardFlightLevelSizes(int width, int height);

// Renders a card into a premultiplied BGRA buffer of `canvas_width` x
// `canvas_height` whose top-left is `canvas_origin` (screen); `card` is the
// card rect, `target` the full-size rect, `snapshot` (may be null) the
// pixels already stretched into the card rect.
void RenderCardFlightPixels(uint32_t* pixels, int canvas_width, int canvas_height,
                            POINT canvas_origin, const RECT& card, const RECT& target,
                            const IxoCardFlight::Look& look, bool snapshot, bool scrim);

}  // namespace ixo_client
