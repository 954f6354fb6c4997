#include "ixo_shell_layout_preferences.h"

#include "ixo_preferences.h"

namespace ixo_client {

void FillLayoutPreferences(const IxoPreferencesInterface* preferences,
                           const ShellLayoutWindowState& window, ShellLayoutInput* in) {
  in->bottomProfile = in->bottomDownloads = in->bottomFeedback = false;
  in->bottomArchive = in->bottomChat = in->topBarChat = false;
  in->stripAtBottom = false;
  in->newTabsAtBottom = false;
  in->pageMargin = 0;
  if (!preferences) return;
  in->bottomProfile = preferences->BottomBarShows(kBottomBarProfile);
  in->bottomDownloads = preferences->BottomBarShows(kBottomBarDownloads);
  in->bottomFeedback = preferences->BottomBarShows(kBottomBarFeedback);
  in->bottomArchive = preferences->BottomBarShows(kBottomBarArchive);
  in->bottomChat = preferences->BottomBarShows(kBottomBarChat);
  in->topBarChat = preferences->BottomBarShows(kBottomBarTopBarChat);
  in->stripAtBottom =
      preferences->SpaceStripAtBottom() && in->layoutMode != kIxoShellLayoutComfortable;
  in->newTabsAtBottom = !preferences->NewTabsAtTop();
  if (preferences->PageMargin() && !window.maximized && !window.fullscreen) in->pageMargin = 8;
}

}  // namespace ixo_client
