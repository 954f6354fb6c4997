// Layout of the history page: a rectangle for every part of its header, its
// rows and the visits-around card, in client coordinates. A pure function of
// the client size, the DPI, label widths the caller measured and the page's
// state; painting and hit testing only read its answer. Any thread.
#pragma once

#include "ixo_windows.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ixo_client {

enum IxoHistoryRowKind : int32_t {
  kHistoryRowDay = 0,
  kHistoryRowVisit = 1,
  kHistoryRowGroup = 2,
  kHistoryRowGroupVisit = 3,
  kHistoryRowArchive = 4,
};

// Widths in pixels of the header's labels in their fonts (13 px for the two
// tabs and the clear button, 12 px for the rest), without padding.
struct IxoHistoryLabelWidths {
  int visitsTab = 0;
  int archivesTab = 0;
  int clear = 0;
  int refresh = 0;
  int ranges[5] = {};
  int group = 0;   // The visits tab's "group visits" option.
  int source = 0;  // The archives tab's source chip, its arrow included.
  int open = 0;    // "Open" on the visits tab, "Restore" on the archives tab.
  int remove = 0;
};

struct IxoHistoryLayoutInput {
  RECT client{};
  int dpi = 96;
  IxoHistoryLabelWidths widths;
  // The width of the longest local time of day ("23:58"), measured.
  int timeText = 0;
  int tab = 0;  // 0 visits, 1 archives.
  bool usable = false;
  bool newActivity = false;
  bool hasSelection = false;
  bool hasMessage = false;
  std::vector<IxoHistoryRowKind> rowKinds;  // Top to bottom.
  int scroll = 0;  // Asked for; the layout clamps it.
  bool contextOpen = false;
  // Visits of the card: the newer ones, the anchor, the older ones.
  size_t contextVisits = 0;
  bool contextLater = false;    // More newer visits can be fetched.
  bool contextEarlier = false;  // More older visits can be fetched.
};

struct IxoHistoryRowBoxes {
  RECT row{};
  RECT check{};  // The check box; a group's expand arrow.
  RECT label{};  // A day row's text.
  RECT time{};   // The time of day, after the check box.
  RECT icon{};   // The first favicon, after the time.
};

// Spacing inside a visit row and a card row, in pixels of the layout's DPI.
struct IxoHistoryRowMetrics {
  int iconAdvance = 0;  // From one favicon's left to the next's.
  int titleGap = 0;     // Between the last favicon's advance and the title.
  int hostGap = 0;      // Between the title (or count badge) and the host column.
  int hostMax = 0;      // The host column's widest.
  int hostInset = 0;    // The host text's right margin.
  int badge = 0;        // A group's count badge with its gaps.
  int badgeGap = 0;     // Between the title and the badge.
  int badgeHeight = 0;
  int cardInset = 0;    // A card row's time from its left edge.
};

struct IxoHistoryLayout {
  RECT title{};
  RECT visitsTab{};
  RECT archivesTab{};
  RECT clear{};    // Empty when hidden.
  RECT refresh{};  // Empty when hidden or without room.
  RECT search{};
  RECT ranges[5]{};
  RECT website{};
  RECT group{};   // Visits tab only.
  RECT source{};  // Archives tab only.
  RECT count{};   // The selection's count; empty without a selection.
  RECT open{};
  RECT remove{};
  RECT dismiss{};
  RECT divider{};
  RECT message{};
  int listTop = 0;
  int scroll = 0;  // Clamped.
  std::vector<IxoHistoryRowBoxes> rows;  // One per row of the input.
  RECT emptyTitle{};
  RECT emptyBody{};
  int timeColumn = 0;
  IxoHistoryRowMetrics rowMetrics;
  // The visits-around card; all empty while it is closed.
  RECT contextCard{};
  RECT contextTitle{};
  RECT contextSubtitle{};
  RECT contextClose{};
  RECT contextLater{};
  RECT contextEarlier{};
  std::vector<RECT> contextRows;  // The visits that fit, in the input's order.
};

// The scroll offset the list can take: from 0 to where its last row ends at
// the bottom of the client area.
int ClampHistoryScroll(const IxoHistoryLayoutInput& in);
IxoHistoryLayout LayoutHistoryPage(const IxoHistoryLayoutInput& in);

}  // namespace ixo_client
