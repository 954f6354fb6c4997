// The pages a folder preview lists: every page inside a bookmark folder,
// nested folders walked in their place, one entry per pane of a split, and
// the first line each entry shows. Pure functions over the rows a host
// gives for a folder; UI thread.
#pragma once

#include "ixo_menu_bookmark_source.h"
#include "ixo_sidebar_model_host.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ixo_client {

struct FolderPreviewEntry {
  size_t rowIndex = 0;
  int pane = 0;
  std::wstring display;
  std::wstring title;
  std::string url;
  std::wstring lastOpened;
  std::vector<uint8_t> iconPixels;
  int iconWidth = 0;
  int iconHeight = 0;
};

struct FolderPreviewRows {
  std::vector<SidebarRow> rows;
  std::vector<FolderPreviewEntry> entries;
};

// The rows directly inside a folder ("" the Space's bookmark root).
using FolderRowsSource = std::function<std::vector<SidebarRow>(const std::string& folderId)>;
// The last-opened text of a row.
using LastOpenedText = std::function<std::wstring(int64_t lastOpenedMs)>;

// Depth first, in sidebar order. A folder met again (a cycle in a damaged
// store) is skipped, and folders deeper than kMaxBookmarkFolderDepth are not
// walked.
FolderPreviewRows CollectFolderPreviewRows(const FolderRowsSource& source,
                                           const std::string& folderId,
                                           const LastOpenedText& lastOpened);

// The host of a URL: after "://" up to "/?#", without user info, without a
// port ("[...]" kept whole); "" when none.
std::string FolderPreviewHost(const std::string& url);
// The title when it says more than the URL, else the host, else the title,
// else the URL.
std::wstring FolderPreviewDisplay(const std::wstring& title, const std::string& url);

// How long ago a row was last opened (ms since 1970, UTC) as of nowMs:
// minutes under an hour (also for times ahead), else yesterday or days by
// local calendar days, else hours; "" when never opened.
std::wstring FolderPreviewLastOpened(int64_t lastOpenedMs, int64_t nowMs);

// The popover's height at 96 dpi for n listed rows: 57 + 44 per row up to
// five, 89 when nothing matches.
int FolderPreviewHeight(size_t listed);
// Where the popover of width w and height h goes beside a folder row
// (screen coordinates): the side away from the owner window's centre when
// it fits, else the other, held inside the work area less 4 px; its top 75
// px above the row's centre. Lengths already scaled.
RECT FolderPreviewPlacement(const RECT& anchor, int ownerCentreX, int w, int h,
                            const RECT& workArea, int gap, int margin, int lift);

}  // namespace ixo_client
