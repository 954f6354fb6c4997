// Display records of the sidebar, rebuilt by every refresh pass and read by
// painting, hit tests, keyboard focus, accessibility and the layout snapshot:
// tab list rows, group headers and chips, pinned cells and bookmark rows, and
// the geometry the shell hands the pass. Plain values; UI thread.
#pragma once

#include "ixo_sidebar_item_key.h"
#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ixo_client {

inline constexpr uint8_t kAudioSilent = 0;
inline constexpr uint8_t kAudioAudible = 1;
inline constexpr uint8_t kAudioMuted = 2;

inline constexpr int kSurfaceNone = 0;
inline constexpr int kSurfacePeek = 1;
inline constexpr int kSurfaceReader = 2;

// The sidebar geometry as the shell computes it for one pass.
struct SidebarLayoutRects {
  RECT listRect{};
  RECT topBarRect{};
  RECT contentRect{};
  RECT pinnedArea{};
  RECT bookmarkArea{};
  RECT upperViewport{};
  RECT headerButtonRect{};
  RECT newTabRowRect{};
  bool newTabRowFollowsList = false;
  RECT spacesStripRect{};
  RECT stripLimitRect{};
  int32_t tabAreaLeft = 0;
  int32_t tabAreaTop = 0;
  int32_t tabAreaEnd = 0;
  bool stripLayout = false;
};

// A favicon as 32-bit premultiplied BGRA pixels, rows top-down.
struct SidebarPixels {
  std::vector<uint32_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
  bool empty() const { return pixels.empty() || width <= 0 || height <= 0; }
};

struct SidebarListPane {
  int32_t index = 0;
  int32_t tabId = 0;
  bool active = false;
  bool unloaded = false;
  std::wstring title;
  std::wstring urlText;
  SidebarPixels favicon;
  RECT paneRect{};
};

struct SidebarListRow {
  SidebarItemKey key;
  int32_t index = 0;
  int32_t tabId = 0;
  SidebarPixels favicon;
  bool active = false;
  std::wstring title;
  std::wstring urlText;
  std::string splitId;
  std::string groupId;
  std::string boundItemId;
  bool internalPage = false;
  bool unloaded = false;
  int32_t indexB = -1;
  int32_t tabIdB = 0;
  bool activeB = false;
  std::wstring titleB;
  std::wstring urlTextB;
  SidebarPixels faviconB;
  std::vector<SidebarListPane> panes;
  int32_t surface = kSurfaceNone;
  RECT rowRect{};
  RECT paneBRect{};
  RECT closeBox{};
  RECT surfaceBox{};
  uint8_t audio[4] = {0, 0, 0, 0};
  RECT muteBoxes[4]{};

  bool is_split() const { return indexB >= 0; }
  int pane_count() const { return is_split() ? 2 + static_cast<int>(panes.size()) : 1; }
};

struct SidebarGroupFavicon {
  SidebarPixels favicon;
  bool internalPage = false;
};

struct SidebarGroupHeader {
  std::string groupId;
  std::wstring title;
  std::wstring label;
  uint32_t color = 0;  // 0x00BBGGRR
  bool collapsed = false;
  RECT headerRect{};
  RECT run{};
  bool chip = false;
  bool hasTitle = false;
  int32_t memberCount = 0;
  bool containsActive = false;
  RECT iconBox{};
  RECT textRect{};
  RECT countBox{};
  RECT mosaic{};
  RECT collapseBox{};
  std::vector<SidebarGroupFavicon> favicons;
};

struct SidebarCellPane {
  std::string url;
  std::wstring title;
  SidebarPixels favicon;
  int32_t tabId = 0;
  bool unloaded = false;
};

struct SidebarCellRecord {
  SidebarItemKey key;
  std::string guid;
  std::string url;
  std::wstring title;
  bool folder = false;
  std::string folderIcon;
  std::string splitLayout;
  int32_t depth = 0;
  bool expanded = false;
  std::string parentGuid;
  bool open = false;
  bool active = false;
  int32_t surface = kSurfaceNone;
  RECT surfaceBox{};
  RECT hoverButtonBox{};
  int32_t tabId = 0;
  int32_t tabIdB = 0;
  bool unloaded = false;
  bool unloadedB = false;
  bool navigated = false;
  std::vector<SidebarCellPane> panes;
  RECT layoutRect{};
  RECT visibleRect{};
  SidebarPixels favicon;
  std::string urlB;
  std::wstring titleB;
  SidebarPixels faviconB;
  uint8_t audio[2] = {0, 0};
  RECT muteBoxes[2]{};

  // A saved split: it has a second pane's URL.
  bool is_split() const { return !urlB.empty(); }
};

inline bool RectHasArea(const RECT& r) { return r.right > r.left && r.bottom > r.top; }
inline bool RectIsEmptyRecord(const RECT& r) {
  return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

}  // namespace ixo_client
