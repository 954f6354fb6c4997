// The shell window's hover target and what hangs off it: the element under
// the pointer (by precedence), invalidation of the old and new elements, the
// delayed tooltip and the tooltip texts of the chrome. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ixo_shell_layout.h"
#include "ixo_window.h"

namespace ixo_client {

class IxoSidebarViewAccess;

// Element kinds of the hover target (sidebar kinds 1 to 5 are the view's).
inline constexpr int kHoverNone = 0;
inline constexpr int kHoverPip = 6;
inline constexpr int kHoverChromeButton = 7;
inline constexpr int kHoverNewTabRow = 8;
inline constexpr int kHoverActiveArrow = 9;
inline constexpr int kHoverShelfIcon = 10;
inline constexpr int kHoverAddSpace = 11;
// The clear-tabs button on the tabs separator.
inline constexpr int kHoverClearTabs = 12;
inline constexpr int kChromeButtonCount = 25;

struct HoverTarget {
  int kind = kHoverNone;
  int index = -1;
  bool operator==(const HoverTarget&) const = default;
};

// The rectangle of chrome button `index` (0..24); empty for the unused ones
// and for 4, 21 and 23, which the sidebar view lays out.
RECT ChromeButtonRect(const IxoShellLayout& layout, int index);
// The same with 4, 21 and 23 (the new-tab, strip-overflow and pinned-overflow
// buttons) taken from `view`, which may be null.
RECT ChromeButtonRect(const IxoShellLayout& layout, int index, const IxoSidebarViewAccess* view);

// What the hit-test reads besides the layout.
struct HoverScene {
  const IxoShellLayout* layout = nullptr;
  bool sidebarLive = false;
  const IxoSidebarViewAccess* view = nullptr;  // May be null.
  std::function<int(POINT)> pipAt;             // -1 for no pip; may be empty.
  RECT addSpaceButton{};
  int shelfEntries = 0;
};

// The element under `p`, in precedence order: chrome buttons, pips, the
// add-Space button, tiles, the root row, bookmark rows, group headers, the
// clear-tabs button, the show-active-tab button, the new-tab row, shelf
// icons, tab rows.
HoverTarget HoverHitTest(const HoverScene& scene, POINT p);

// The shelf icon rectangle of entry `j`; empty where the entry is not laid out.
RECT ShelfIconRect(const IxoShellLayout& layout, int j, int shelfEntries);

// The hover target and the repaint of the elements it moves between.
class IxoHoverTracker {
 public:
  // `elementRect` answers an element's rectangle (already grown); `invalidate`
  // repaints a rectangle without erasing.
  IxoHoverTracker(std::function<RECT(int kind, int index)> elementRect,
                  std::function<void(const RECT&)> invalidate)
      : elementRect_(std::move(elementRect)), invalidate_(std::move(invalidate)) {}

  // False when the target did not change (nothing is repainted).
  bool Set(HoverTarget target);
  // Without notifications, as when the Spaces strip resets it.
  void Reset() { target_ = {}; }
  const HoverTarget& target() const { return target_; }

 private:
  std::function<RECT(int, int)> elementRect_;
  std::function<void(const RECT&)> invalidate_;
  HoverTarget target_;
};

// The delayed tooltip: a text is shown only after the pointer rested for the
// delay (the system double-click time); a change of text restarts the wait,
// an empty text hides it. Times are milliseconds on the caller's clock.
class IxoTooltipDelay {
 public:
  explicit IxoTooltipDelay(uint32_t delayMs) : delayMs_(delayMs) {}
  // True when the text changed (the caller hides what shows and re-arms).
  bool SetText(const std::wstring& text, uint64_t now);
  // The text to show now, once; empty while waiting or when nothing is due.
  std::wstring Due(uint64_t now);
  void Cancel() { pending_ = false; }
  const std::wstring& text() const { return text_; }
  uint32_t delay() const { return delayMs_; }
  bool pending() const { return pending_; }

 private:
  uint32_t delayMs_;
  std::wstring text_;
  uint64_t since_ = 0;
  bool pending_ = false;
};

// Catalogue text up to its first tab character (shortcuts follow a tab).
std::wstring TooltipLabel(const char* key);

struct TooltipContext {
  int captionHit = HTNOWHERE;  // the caption island's hit code at the point
  bool maximized = false;
  bool incognitoWindow = false;
  std::string spaceId;
  const std::vector<HitRect>* hitRects = nullptr;
};

std::wstring CaptionButtonTooltip(int code, bool maximized);
std::wstring TooltipTextAt(const IxoShellLayout& layout, POINT p, const TooltipContext& context);

// The sidebar's resize edge: the last 8 DIP inside the sidebar's right edge,
// below the title band; never in the comfortable layout.
bool IsOnSidebarResizeEdge(const IxoShellLayout& layout, POINT p, int sidebarWidthDip, int dpi);

}  // namespace ixo_client
