// Small rules behind the omnibox and application-menu host interfaces.
#include "ixo_app_menu_host.h"
#include "ixo_engine_window_cache.h"
#include "ixo_omnibox_host.h"

namespace ixo_client {

int SplitPaneCount(const EngineWindowCache* cache, int64_t window, int tab) {
  if (!cache || window <= 0 || tab <= 0) return 0;
  const WindowSnapshotSplit* split = cache->FindEntryForTab(window, tab);
  if (!split) return 0;
  const int members = static_cast<int>(split->pane_tabs.size());
  // An entry that lists fewer than two panes still counts as a pair.
  return members < 2 ? 2 : members;
}

bool CanAddToSplit(bool agentDriven, const EngineWindowCache* cache, int64_t activeBrowser,
                   int sidebarActiveTab) {
  if (agentDriven || sidebarActiveTab <= 0) return false;
  // A tab that is in no split, or cannot be looked up, has no pane limit to meet yet.
  if (activeBrowser <= 0 || !cache || !cache->FindEntryForTab(activeBrowser, sidebarActiveTab)) {
    return true;
  }
  return SplitPaneCount(cache, activeBrowser, sidebarActiveTab) < kMaxSplitPanes;
}

RECT NotSecureChipRect(const RECT& field, int textWidth, int dpi) {
  if (textWidth <= 0) return RECT{};
  const int s4 = MulDiv(4, dpi, 96), s29 = MulDiv(29, dpi, 96), s10 = MulDiv(10, dpi, 96);
  const int s120 = MulDiv(120, dpi, 96), s24 = MulDiv(24, dpi, 96);
  // At 96 DPI, a field starting at 100 with 60 px of text puts the chip's right edge at 203. The
  // field must then reach at least 323, leaving 120 for the rest, or the chip is dropped entirely
  // rather than shortened.
  const int right = field.left + s4 + s29 + textWidth + s10;
  if (field.right < right + s120) return RECT{};
  const int middle = (field.top + field.bottom) / 2;
  return RECT{field.left + s4, middle - s24 / 2, right, middle + s24 / 2};
}

}  // namespace ixo_client
