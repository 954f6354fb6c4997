/*
 * Computes where the parts of the shell window go, in pixels, from one input record whose element
 * sizes are in DIP. ShellLayoutCalculator runs a LayoutBuilder, which first derives shared
 * measures, then places the caption buttons, the page and toolbar of the chosen layout mode, and
 * the sidebar column where the mode has one. The steps write into a single output record, and many
 * parts are measured from the edge of the one placed just before, so the order of statements
 * shapes the result. MinimumShellWidth reuses the same calculation on a trial input instead of
 * repeating its sums.
 */
#include "ixo_shell_layout.h"

#include "ixo_sidebar_grid.h"

#include <algorithm>

namespace ixo_client {

int ScaleDip(int v, int dpi) {
  // Integer rounding half away from zero, as MulDiv does, without the call.
  const long long product = static_cast<long long>(v) * dpi;
  // At 144 dpi, 1 gives (144 + 48) / 96 = 2 and -1 gives -2. Division truncates towards zero, so
  // the negative side is negated first; adding 48 to -144 directly would give -1.
  return static_cast<int>(product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96));
}

namespace {

// One calculation: the input, its derived values and the record being filled.
class LayoutBuilder {
 public:
  explicit LayoutBuilder(const ShellLayoutInput& in) : in_(in) {}

  IxoShellLayout Build();

 private:
  int S(int v) const { return ScaleDip(v, in_.dpi); }
  // An element of scaled height h centred on cy; odd h loses one pixel.
  static RECT Centered(int left, int right, int cy, int h) {
    return RECT{left, cy - h / 2, right, cy + h / 2};
  }
  bool Performance() const { return in_.layoutMode == kIxoShellLayoutPerformance; }
  bool Comfortable() const { return in_.layoutMode == kIxoShellLayoutComfortable; }

  void PlaceCaption();
  void PlacePerformance();
  void PlaceBalanced();
  void PlaceComfortable();
  void PlaceAgentPill(int* start, int cy);
  // Returns the cluster's left edge.
  int PlaceToolbarCluster(int edge, int cy, int shelfCount);
  void PlaceToolbar(int edge, int cy, int start);
  void PlaceAddressField(int a, int b, int cy);
  void PlaceSidebarColumn();
  // Footer, bottom strip and mini player; returns the bottom limit.
  int PlaceSidebarBottom();

  // Held by reference: the input must outlive the builder.
  const ShellLayoutInput& in_;
  IxoShellLayout out_;
  // Pixel measures shared by the Place steps: client width and height, page margin, top row
  // height, caption button width and sidebar width. Build must set them before it calls the first
  // step.
  int W_ = 0, H_ = 0, P_ = 0, T_ = 0, C_ = 0, SW_ = 0;
  bool chatOn_ = false;
};

// Good for one call per builder, since both returns move out_ away.
IxoShellLayout LayoutBuilder::Build() {
  W_ = in_.clientWidth;
  H_ = in_.clientHeight;
  out_.mode = in_.layoutMode;
  out_.window = RECT{0, 0, W_, H_};
  out_.stripWide = in_.stripWide;
  // In content fullscreen the page takes the whole window, and no caption, toolbar or sidebar is
  // placed.
  if (in_.contentFullscreen) {
    out_.content = out_.window;
    return std::move(out_);
  }
  P_ = in_.pageMargin > 0 ? S(in_.pageMargin) : 0;
  T_ = Comfortable() ? S(40) : S(44);
  C_ = S(46);
  SW_ = S(in_.sidebarWidth);
  // The comfortable top bar shows chat only while the person wants it there.
  chatOn_ = (in_.reserved || in_.chatExtension) && (!Comfortable() || in_.topBarChat);
  const int n = std::max(in_.shelfItemCount, in_.shelfShownCount);
  // Worked in DIP, so the answer does not change with the dpi. A 240 wide sidebar with two items
  // leaves 240 - 52 - 134 = 54 and stays normal; a third leaves 28, below 32, and the shelf moves
  // from the address field to its own grid.
  out_.narrowSidebar = Performance() && !in_.sidebarHidden && n > 0 &&
                       in_.sidebarWidth - 26 * n - 134 < 32;
  out_.pageMargin = P_;
  out_.stripItemSize = 28;

  PlaceCaption();
  if (Performance()) {
    PlacePerformance();
  } else if (Comfortable()) {
    PlaceComfortable();
  } else {
    PlaceBalanced();
  }
  if (!Comfortable()) {
    // The rectangle keeps the full sidebar width even while the sidebar is hidden; just its
    // contents are left out.
    out_.sidebar = RECT{0, 0, SW_, H_};
    if (!in_.sidebarHidden) PlaceSidebarColumn();
  }
  return std::move(out_);
}

void LayoutBuilder::PlaceCaption() {
  const int top0 = Comfortable() ? 0 : P_;
  const int right0 = Comfortable() ? W_ : W_ - P_;
  out_.titleBand = RECT{0, 0, W_, top0 + T_};
  if (Performance()) {
    // The performance caption buttons hug the window corner, shorter.
    if (in_.floating) return;
    out_.close = RECT{W_ - C_, 0, W_, S(36)};
  } else {
    out_.close = RECT{right0 - C_, top0, right0, top0 + T_};
  }
  // Maximize and minimize are copies of close, moved left by one and two button widths, so the
  // three share a height.
  out_.maximize = out_.close;
  out_.maximize.left -= C_;
  out_.maximize.right -= C_;
  out_.minimize = out_.maximize;
  out_.minimize.left -= C_;
  out_.minimize.right -= C_;
}

void LayoutBuilder::PlacePerformance() {
  const int L = in_.sidebarHidden ? P_ : SW_;
  out_.pane = RECT{L, P_, W_ - P_, H_ - P_};
  out_.content = out_.pane;
  if (in_.bookmarkBar) {
    out_.bookmarksBar = RECT{L, P_, W_ - P_, P_ + S(28)};
    out_.content.top = out_.bookmarksBar.bottom;
  }
  // This mode keeps its toolbar buttons over the sidebar, so hiding the sidebar leaves them
  // unplaced.
  if (in_.sidebarHidden) return;
  const int cy = P_ + T_ / 2;
  const int h = S(32);
  out_.sidebarToggle = Centered(S(8), S(8) + h, cy, h);
  out_.back = Centered(S(44), S(44) + h, cy, h);
  out_.forward = Centered(S(80), S(80) + h, cy, h);
  out_.reload = Centered(S(116), S(116) + h, cy, h);
  out_.appMenu = Centered(SW_ - S(40), SW_ - S(8), cy, h);
}

void LayoutBuilder::PlaceBalanced() {
  const int L = in_.sidebarHidden ? P_ : SW_;
  const int cy = P_ + T_ / 2;
  const int h = S(32);
  out_.contentHeader = RECT{L, P_, W_ - P_, P_ + T_};
  // The pane spans header, bookmarks bar and page; content is the page alone and loses the bar's
  // height when that is on.
  out_.pane = RECT{L, P_, W_ - P_, H_ - P_};
  out_.content = RECT{L, P_ + T_, W_ - P_, H_ - P_};
  if (in_.bookmarkBar) {
    out_.bookmarksBar = RECT{L, P_ + T_, W_ - P_, P_ + T_ + S(28)};
    out_.content.top = out_.bookmarksBar.bottom;
  }
  // Where the navigation buttons are measured from: the sidebar's right edge or, when it is
  // hidden, the end of the two buttons that move into the header.
  int x0 = SW_;
  if (!in_.sidebarHidden) {
    out_.appIcon = Centered(S(8), S(40), cy, h);
    out_.searchTabs = Centered(SW_ - S(76), SW_ - S(44), cy, h);
    out_.sidebarToggle = Centered(SW_ - S(40), SW_ - S(8), cy, h);
    if (in_.sidebarWidth > 225 && in_.updateButtonWidth > 0) {
      const int uw = S(in_.updateButtonWidth);
      const int x = out_.searchTabs.left - uw - S(4);
      // The update button is dropped when it would crowd the app icon. At 96 dpi in a 240 wide
      // sidebar, search starts at 164 and the icon ends at 40: a width of 116 gives x = 44 and
      // just fits, 117 does not.
      if (x >= out_.appIcon.right + S(4)) out_.update = Centered(x, x + uw, cy, S(24));
    }
  } else {
    out_.sidebarToggle = Centered(P_ + S(8), P_ + S(40), cy, h);
    out_.searchTabs = Centered(P_ + S(44), P_ + S(76), cy, h);
    x0 = P_ + S(76);
  }
  out_.back = Centered(x0 + S(8), x0 + S(8) + h, cy, h);
  out_.forward = Centered(x0 + S(44), x0 + S(44) + h, cy, h);
  out_.reload = Centered(x0 + S(80), x0 + S(80) + h, cy, h);
  const int separatorX = W_ - P_ - 3 * C_ - S(8);
  out_.captionSeparator = RECT{separatorX, cy - S(16) / 2, separatorX + 1, cy + S(16) / 2};
  // The right limit stands 8 DIP before the separator, and the start 8 DIP after reload, which
  // ends at 80 + 32.
  PlaceToolbar(W_ - P_ - 3 * C_ - S(16), cy, x0 + S(120));
}

void LayoutBuilder::PlaceComfortable() {
  // Centres the top row between its 6 DIP upper gap and the band's bottom: (6 + 40) / 2 = 23 at 96
  // dpi.
  const int cyT = (S(6) + T_) / 2;
  out_.stripLeft = S(8);
  out_.stripTop = cyT - S(28) / 2;
  out_.stripRight = in_.stripWide ? S(8) + S(std::max(28, in_.spaceLabelWidth)) : S(8);
  out_.tabsLeft = out_.stripRight + S(8);
  out_.tabsTop = S(6);
  out_.horizontalTabs = true;
  const int captions = W_ - 3 * C_;
  out_.searchTabs = Centered(captions - S(48), captions - S(16), cyT, S(32));
  out_.captionSeparator =
      RECT{captions - S(8), cyT - S(16) / 2, captions - S(8) + 1, cyT + S(16) / 2};
  int limitFrom = out_.searchTabs.left;
  if (in_.updateButtonWidth > 0) {
    const int right = out_.searchTabs.left - S(4);
    out_.update = Centered(right - S(in_.updateButtonWidth), right, cyT, S(24));
    limitFrom = out_.update.left;
  }
  // limitFrom is the left edge of the update button if there is one, else of search, so here the
  // tabs give way to the update button.
  out_.tabsLimit = limitFrom - S(32) - 2 * S(4);

  const int T = T_;
  // The toolbar has a second row as tall as the tab row, centred at 60 at 96 dpi, and the page
  // starts below both at 2 * T.
  const int cyB = T + T / 2;
  out_.contentHeader = RECT{P_, T, W_ - P_, 2 * T};
  out_.pane = RECT{P_, T, W_ - P_, H_ - P_};
  out_.content = RECT{P_, 2 * T, W_ - P_, H_ - P_};
  if (in_.bookmarkBar) {
    out_.bookmarksBar = RECT{P_, 2 * T, W_ - P_, 2 * T + S(28)};
    out_.content.top = out_.bookmarksBar.bottom;
  }
  const int h = S(32);
  out_.back = Centered(P_ + S(8), P_ + S(8) + h, cyB, h);
  out_.forward = Centered(P_ + S(44), P_ + S(44) + h, cyB, h);
  out_.reload = Centered(P_ + S(80), P_ + S(80) + h, cyB, h);
  PlaceToolbar(W_ - P_ - S(8), cyB, P_ + S(120));
}

void LayoutBuilder::PlaceAgentPill(int* start, int cy) {
  // With no pill *start stays put; otherwise it moves past the pill, so the address field begins
  // after it.
  if (in_.agentPillWidth <= 0) return;
  out_.agentStatus = Centered(*start, *start + S(in_.agentPillWidth), cy, S(28));
  *start = out_.agentStatus.right + S(8);
}

// Places chat, menu, extensions and shelf from `edge` leftwards. PlaceToolbar calls it twice,
// first without a shelf to measure the room and then with the count that fits, so a call must
// depend on its arguments and not on what the last one placed.
int LayoutBuilder::PlaceToolbarCluster(int edge, int cy, int shelfCount) {
  int e = edge;
  if (chatOn_) {
    out_.chat = Centered(e - S(58), e, cy, S(24));
    e = out_.chat.left - S(8);
  }
  out_.appMenu = Centered(e - S(32), e, cy, S(32));
  const int extensionsRight = out_.appMenu.left - S(4);
  out_.extensions = Centered(extensionsRight - S(32), extensionsRight, cy, S(32));
  out_.pinnedExtensions = RECT{};
  out_.pinnedExtensionCount = 0;
  out_.pinnedExtensionSize = 0;
  out_.pinnedExtensionGap = 0;
  if (shelfCount <= 0) return out_.extensions.left;
  const int r = out_.extensions.left - S(4);
  const int width = shelfCount * S(28) + (shelfCount - 1) * S(2);
  out_.pinnedExtensions = Centered(r - width, r, cy, S(28));
  out_.pinnedExtensionCount = shelfCount;
  out_.pinnedExtensionSize = S(28);
  out_.pinnedExtensionGap = S(2);
  return r - width;
}

void LayoutBuilder::PlaceToolbar(int edge, int cy, int start) {
  PlaceAgentPill(&start, cy);
  int left = PlaceToolbarCluster(edge, cy, 0);
  if (in_.shelfItemCount > 0) {
    // The address field keeps 188 DIP; the shelf gets what is left, but at
    // least one icon.
    const int avail = left - S(4) - start - S(8) - S(188);
    const int step = S(28) + S(2);
    // k icons need k - 1 gaps, so one gap is added before dividing: at 96 dpi 88 pixels give 90 /
    // 30 = 3 icons, 87 give 2. A negative room still gives 1, and the check above keeps the upper
    // bound from falling below that.
    const int k = std::clamp((avail + S(2)) / step, 1, in_.shelfItemCount);
    left = PlaceToolbarCluster(edge, cy, k);
  }
  // The lower bound keeps the field 24 DIP wide when the cluster leaves less, so its width cannot
  // turn negative.
  PlaceAddressField(start, std::max(left - S(8), start + S(24)), cy);
}

void LayoutBuilder::PlaceAddressField(int a, int b, int cy) {
  const int icon = S(24);
  out_.urlField = Centered(a, b, cy, S(32));
  out_.pageIcon = Centered(a + S(4), a + S(4) + icon, cy, icon);
  int x = b - S(4);
  // Cuts a slot off the right end and moves x to its left edge, so the calls below run from right
  // to left on screen.
  auto take = [&](int width) {
    const RECT r = Centered(x - width, x, cy, icon);
    x -= width;
    return r;
  };
  if (Performance()) {
    out_.extensions = take(icon);
    x -= S(2);
    // A narrow sidebar shows these icons in the grid that PlaceSidebarColumn builds, so they must
    // not take room here as well.
    if (in_.shelfItemCount > 0 && !out_.narrowSidebar) {
      const int count = in_.shelfItemCount;
      out_.pinnedExtensions = take(count * icon + (count - 1) * S(2));
      out_.pinnedExtensionCount = count;
      out_.pinnedExtensionSize = icon;
      out_.pinnedExtensionGap = S(2);
      x -= S(2);
    }
  }
  out_.siteInfo = take(icon);
  x -= S(2);
  out_.copyLink = take(icon);
  if (in_.readerButton) {
    x -= S(2);
    out_.reader = take(icon);
  }
}

int LayoutBuilder::PlaceSidebarBottom() {
  // The toolbar cluster is not used in this mode, so the bottom bar is where its chat button goes.
  const bool performanceChat = Performance() && chatOn_ && in_.bottomChat;
  // The parts stack upwards from the window's bottom, and `free` is the top of the last one
  // placed.
  int free = H_;
  if (in_.bottomProfile || in_.bottomDownloads || in_.bottomArchive || in_.reserved ||
      in_.bottomFeedback || performanceChat) {
    out_.bottomBar = RECT{0, H_ - S(40), SW_, H_};
    free = out_.bottomBar.top;
    const int cy = out_.bottomBar.top + S(40) / 2;
    const int button = S(32);
    int x = S(8);
    // An item that is not shown takes no room, so the next one slides into its place.
    auto left = [&](bool shown, RECT* slot) {
      if (!shown) return;
      *slot = Centered(x, x + button, cy, button);
      x += button + S(4);
    };
    left(in_.bottomProfile, &out_.profile);
    left(in_.bottomDownloads, &out_.downloads);
    left(in_.reserved, &out_.auxButton);
    int right = SW_ - S(8);
    int rightGroupLeft = right;
    if (performanceChat) {
      out_.chat = Centered(right - S(58), right, cy, S(24));
      rightGroupLeft = out_.chat.left;
      right = out_.chat.left - S(4);
    }
    if (in_.bottomFeedback) {
      out_.feedback = Centered(right - S(38), right, cy, S(24));
      rightGroupLeft = out_.feedback.left;
    }
    // The archive button yields to the right-hand group. At 96 dpi in a 240 wide sidebar with chat
    // and feedback, that group starts at 132: after two left buttons x is 80 and 116 fits, after
    // three x is 116 and 152 does not.
    if (in_.bottomArchive && x + button + S(4) <= rightGroupLeft) {
      out_.archive = Centered(x, x + button, cy, button);
    }
  }
  if (in_.stripWide && in_.stripAtBottom) {
    out_.stripRow = RECT{0, free - S(40), SW_, free};
    out_.stripAtBottom = true;
    out_.stripLeft = S(10);
    out_.stripTop = out_.stripRow.top;
    out_.stripRight = SW_ - S(10);
    free = out_.stripRow.top;
  }
  if (in_.mediaCard > 0) {
    out_.miniPlayer = RECT{0, free - S(in_.mediaCard), SW_, free};
    free = out_.miniPlayer.top;
  }
  return free;
}

void LayoutBuilder::PlaceSidebarColumn() {
  int y = P_ + T_;
  if (in_.stripWide && !in_.stripAtBottom) {
    out_.stripRow = RECT{0, y, SW_, y + T_};
    const int top = y + (T_ - S(28)) / 2;
    out_.stripButton = RECT{SW_ - S(36), top, SW_ - S(8), top + S(28)};
    out_.stripLeft = S(8);
    out_.stripTop = top;
    out_.stripRight = out_.stripButton.left - S(4);
    y += T_;
  }
  // Rows of 44 with gaps of 8 between and 8 above and below: two rows take 88 + 8 + 16 = 112 DIP.
  // Without rows, a drop area may still hold 100.
  const int hA = in_.pinnedRows > 0
                     ? in_.pinnedRows * S(44) + (in_.pinnedRows - 1) * S(8) + 2 * S(8)
                     : (in_.dropAreaA ? S(100) : 0);
  if (Performance()) {
    PlaceAddressField(S(8), SW_ - S(8), y + T_ / 2);
    y += T_;
    if (out_.narrowSidebar && in_.shelfItemCount > 0 && !in_.incognitoLook) {
      SidebarGrid grid;
      GridCells(&grid, in_.shelfItemCount,
                SidebarGridParams{in_.sidebarWidth, S(8), y + S(8), SW_ - 2 * S(8), S(8), S(28)});
      // The gap under the cells is added when no pinned section follows.
      out_.extensionGrid =
          RECT{0, y, SW_, y + S(8) + grid.totalHeight + (hA == 0 ? S(8) : 0)};
      out_.extensionCells = std::move(grid.cells);
      y = out_.extensionGrid.bottom;
    }
  }
  // The bottom parts go first, because the cap on the pinned area needs to know how much height
  // they leave.
  const int bottomLimit = PlaceSidebarBottom();
  out_.tabsLimit = bottomLimit - S(4);

  // Its top stands even with no rows: where the section starts.
  out_.pinnedGrid = RECT{0, y, SW_, y + hA};
  const int nB = in_.bandRows > 0 ? in_.bandRows : (in_.dropAreaB ? 1 : 0);
  const int g = (hA > 0 && nB > 0) ? S(8) : 0;
  if (nB > 0) {
    const int top = y + hA + g;
    out_.band = RECT{S(8), top, SW_ - S(8), top + nB * S(38)};
  }
  const int areaHeight = hA + g + nB * S(38);
  if (areaHeight > 0) {
    // Room stays for the separator, the new-tab row, the agent line and four
    // tab rows, but the pinned area never shrinks below two fifths.
    const int A = bottomLimit - S(4) - y;
    const int agent = in_.agentPillHere ? S(28) : 0;
    // At 96 dpi without the agent line, A = 600 leaves 600 - 216 = 384, more than two fifths
    // (240), so the cap is 384. A = 300 leaves 84, so two fifths, 120, wins. The outer max covers
    // a window too short for any of it.
    const int cap = std::max(0, std::max(2 * A / 5, A - (S(36) + S(28) + agent + 4 * S(38))));
    // The cap applies to pinnedArea alone: pinnedGrid and band keep their full height and may
    // reach past it, while the rows below start at the capped bottom.
    out_.pinnedArea = RECT{0, y, SW_, y + std::min(areaHeight, cap)};
    y = out_.pinnedArea.bottom;
  }
  out_.separatorRow = RECT{S(8), y, SW_ - S(8), y + S(28)};
  y += S(28);
  if (in_.agentPillHere) {
    out_.agentTitle = RECT{S(16), y, SW_ - S(16), y + S(28)};
    y += S(28);
  }
  if (!in_.newTabsAtBottom) {
    out_.newTabRow = RECT{S(8), y, SW_ - S(8), y + S(36)};
    out_.tabsTop = out_.newTabRow.bottom + S(2);
  } else {
    out_.newTabRowAtBottom = true;
    // tabsLimit stays at this row's bottom edge, not its top, so newTabRowAtBottom tells whether
    // the last 36 DIP above the limit are taken.
    out_.newTabRow = RECT{S(8), out_.tabsLimit - S(36), SW_ - S(8), out_.tabsLimit};
    out_.tabsTop = y;
  }
  out_.tabsLeft = S(8);
}

}  // namespace

IxoShellLayout ShellLayoutCalculator::operator()(const ShellLayoutInput& input) const {
  return LayoutBuilder(input).Build();
}

int ShellLayoutCalculator::MinimumShellWidth(const ShellLayoutInput& input) {
  if (input.layoutMode != kIxoShellLayoutBalanced || input.contentFullscreen) return 0;
  // Wide enough that the address field absorbs the spare width. What the field does not cover is
  // then the fixed part: a field of 65000 means 536, and the minimum at 96 dpi is 736.
  constexpr int kWide = 65536;
  ShellLayoutInput probe = input;
  probe.clientWidth = kWide;
  // A shrinking toolbar gives up shelf icons down to one, so the minimum counts one; at the trial
  // width they would otherwise all fit and raise it.
  if (probe.shelfItemCount > 1) probe.shelfItemCount = 1;
  probe.agentPillWidth = 0;
  const IxoShellLayout layout = ShellLayoutCalculator{}(probe);
  const int w = layout.urlField.right - layout.urlField.left;
  return w > 0 ? kWide + ScaleDip(200, input.dpi) - w : 0;
}

}  // namespace ixo_client
