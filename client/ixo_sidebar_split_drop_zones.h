// Where a tab dragged over the page content would land: the row of split
// cards at the top of the content, the drop zone under the pointer with and
// without an existing split, and the panes and insertion bands a zone
// highlights. Pure geometry; any thread.
#pragma once

#include "ixo_windows.h"

#include <vector>

namespace ixo_client {

enum SplitDropZone : int {
  kSplitZoneNone = 0,
  kSplitZoneLeft = 1,
  kSplitZoneRight = 2,
  kSplitZoneTop = 3,
  kSplitZoneBottom = 4,
  kSplitZoneWhole = 5,
  kSplitZonePane = 6,
  kSplitZoneInsert = 7,
};

struct SplitDropCardsState {
  RECT area{};
  bool splitMode = false;
  bool stacked = false;
  std::vector<double> fractions{0.5, 0.5};
  bool panesExact = false;
  std::vector<RECT> paneRects;
  bool canAddPane = false;
  int zone = kSplitZoneNone;
  int paneIndex = -1;
};

struct SplitCards {
  RECT strip{};
  // The fifth card (the whole area) is always the last.
  RECT cards[5]{};
};

SplitCards SplitCardLayout(const SplitDropCardsState& state, int dpi, int paneCount);
SplitDropZone SplitDropZoneAt(const RECT& area, POINT point, int currentZone, int dpi);
SplitDropZone SplitDropHitTest(const SplitDropCardsState& state, POINT point, int dpi,
                               int* paneIndex);
std::vector<RECT> SplitPaneRects(const SplitDropCardsState& state);
RECT SplitInsertionRect(const SplitDropCardsState& state, int boundary);
// "horizontal" for the top and bottom halves, else "vertical".
const char* SplitLayoutName(int zone);
// The dragged tab becomes the first pane (left and top halves).
bool NewPaneFirst(int zone);

}  // namespace ixo_client
