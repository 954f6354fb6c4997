// The sidebar's refresh pass: rebuilds the model of the presented window's
// Space and lays out the pinned grid, the Space root row with the bookmark
// tree, and the tab list (vertical) or tab strip (horizontal) into display
// records. The state that must survive a pass (scroll positions per Space,
// the strip's first tab, open folders, reveal requests) lives in
// SidebarViewState. UI thread; missing inputs give empty lists, never a
// failure.
#pragma once

#include "ixo_engine_window_cache.h"
#include "ixo_framework.h"
#include "ixo_sidebar_actions.h"
#include "ixo_sidebar_model.h"
#include "ixo_sidebar_records.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ixo_client {

// What one pass reads, gathered by the view from its host and neighbours.
struct SidebarPassInput {
  // The shell window's own engine window, for the coordinator's rows.
  ixo_framework::WindowId shellWindowId = 0;
  // The engine window presenting the Space; below 1 when none.
  ixo_framework::WindowId presentedWindowId = 0;
  // Not owned; may be null (the window is not cached).
  const ixo_framework::WindowSnapshot* snapshot = nullptr;
  // Not owned; may be null. Remembered URLs of tabs without one.
  const EngineWindowCache* windowCache = nullptr;
  // Not owned; may be null: no favicons, no keep-loaded flags.
  ixo_framework::IxoFramework* framework = nullptr;
  // Not owned; may be null: no stored rows, default preferences.
  IxoSidebarActions* actions = nullptr;
  std::string spaceId;
  std::wstring spaceTitle;
  int sidebarWidthDip = 0;
  int dpi = 96;
  SidebarLayoutRects rects;
  bool incognitoWindow = false;
  bool agentWindow = false;
  // The Spaces strip's create-Space flyout is open: no active-tab arrow.
  bool createSpaceFlyoutOpen = false;
  uint64_t nowMs = 0;
  // Text width in pixels; bold selects the bold font, else the group-title
  // font. Null measures nothing (0).
  std::function<int(bool bold, const std::wstring& text)> measureText;
};

struct SidebarScrollMemory {
  int listScroll = 0;
  int upperScroll = 0;
  int stripFirst = 0;
};

// The rows of a list that have a rectangle lie in [begin, end): a repaint
// passes over the others without reading them (with hundreds of rows that
// read alone costs more than painting the one changed row). It speaks for the
// list it was taken of, by buffer and length; any other list reads every row.
struct SidebarShownRows {
  const void* list = nullptr;
  size_t count = 0;
  size_t begin = 0;
  size_t end = 0;

  template <typename Row>
  void Take(const std::vector<Row>& rows, bool (*shown)(const Row&)) {
    list = rows.data();
    count = rows.size();
    begin = end = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!shown(rows[i])) continue;
      if (end == 0) begin = i;
      end = i + 1;
    }
  }
  // The indexes to visit in `rows`.
  template <typename Row>
  std::pair<size_t, size_t> Span(const std::vector<Row>& rows) const {
    if (list != rows.data() || count != rows.size()) return {0, rows.size()};
    return {begin, end};
  }
};

struct SidebarViewState {
  // Display records, rebuilt by every pass.
  std::vector<SidebarListRow> tabRows;
  std::vector<SidebarGroupHeader> groupRows;
  std::vector<SidebarCellRecord> pinnedCells;
  std::vector<SidebarCellRecord> bookmarkRows;
  // Where the tab rows' rowRect and the bookmark rows' visibleRect have area.
  SidebarShownRows tabRowsShown;
  SidebarShownRows bookmarkRowsShown;
  RECT spaceRootLayoutRect{};
  RECT spaceRootRect{};
  RECT spaceRootMoreRect{};
  // The Space menu opened from the more button is open.
  bool spaceRootMorePressed = false;
  RECT pinnedOverflowRect{};
  RECT stripOverflowRect{};
  RECT newTabRect{};
  RECT stripNewTabRect{};
  RECT separatorRect{};
  RECT activeArrowRect{};
  RECT listViewport{};
  bool newTabDivider = false;
  int activeArrowEdge = 0;

  SidebarModel model;
  int activeTabId = 0;
  std::string activeTabUrl;
  std::map<std::string, std::wstring> groupColorNames;

  int listScroll = 0;
  int listScrollLimit = 0;
  int listViewportBottom = 0;
  int upperScroll = 0;
  int upperScrollLimit = 0;
  int stripFirst = 0;
  int stripPageMax = 0;
  int stripStartX = 0;
  int stripUsableEnd = 0;
  std::map<std::string, SidebarScrollMemory> scrollMemory;
  std::string lastSpaceId;

  int pinnedRowCount = 0;
  bool upperHidden = false;
  bool spaceRootShown = false;
  bool spaceRootExpanded = true;
  bool collapsedRootHoldsActive = false;
  std::wstring spaceName;
  // Row counts for the shell's next layout: pinned rows, bookmark rows.
  int reportedPinnedRows = 0;
  int reportedBookmarkRows = 0;

  int lastRevealedUpper = 0;
  int lastListActive = 0;
  int lastListBandEnd = 0;
  int lastListCount = 0;
  bool stripPresentation = false;
  // The vertical sidebar had no width at the last pass.
  bool sidebarHidden = false;
  SidebarItemKey revealTarget;
  int revealTabId = 0;
  uint64_t revealTick = 0;
  SidebarItemKey armedLandingKey;
  // Where the armed tab was dropped (client x) and when (GetTickCount64).
  int armedLandingX = 0;
  uint64_t armedLandingTick = 0;
  // The strip cell gliding from its drop point into its slot, drawn shifted
  // by the offset; none when the key is empty.
  SidebarItemKey landingKey;
  double landingOffset = 0.0;
  // Set while the drag takes the picture of the row it lifts.
  bool dragCapture = false;
  // The active-tab arrow as drawn: the edge it points to (kept while it
  // slides out) and how far it is in, 0 hidden to 1 in place.
  int arrowShownEdge = 0;
  double arrowProgress = 0.0;
  // Its resting place while it was last shown, kept while it slides out.
  RECT arrowRect{};

  std::set<std::string> openFolderGuids;
  std::map<int, bool> keepLoadedSent;
  // A dragged folder shows closed while the drag runs.
  SidebarItemKey draggedKey;
  bool dragStarted = false;

  // Multi-selection: explicit rows only; the active row counts implicitly.
  std::set<int> selectedTabIds;
  std::set<std::string> selectedItemGuids;
  int selectionAnchorTabId = 0;
  std::string selectionAnchorGuid;
  int anchorActiveTabId = 0;
  int selectionLayoutMode = 1;

  // Pointer and keyboard state read by painting and the snapshot.
  int hoveredRow = -1;
  int hoveredRemovePane = -1;
  bool locked = false;
  bool focusRingShown = false;
  // The ring moved since UI Automation was last told; the ring was shown then.
  bool focusDirty = false;
  bool focusWasShown = false;
  SidebarItemKey focusedKey;
};

inline constexpr int kLayoutModeComfortable = 2;

// DIP to pixels: MulDiv(value, dpi, 96).
int SidebarScale(int value, int dpi);
// 0x00BBGGRR of the engine's group colour index; grey past 8.
uint32_t SidebarGroupColor(int index);
// The catalogue key of that colour ("grey", "blue", ...).
const char* SidebarGroupColorKey(int index);
bool SidebarIsPrivateSpace(bool incognitoWindow, const std::string& spaceId);

// The whole pass over the state.
void RunSidebarRefresh(SidebarViewState& state, const SidebarPassInput& input);
// Bookmark rows of the model that are visible with the folders open now.
std::vector<const SidebarModelRow*> VisibleBookmarkRows(const SidebarViewState& state);
// Sends the engine a keep-loaded flag per tab where it changed; only
// accepted flags are remembered.
void SyncKeepLoadedFlags(SidebarViewState& state, const SidebarPassInput& input);

}  // namespace ixo_client
