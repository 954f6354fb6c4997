// The bookmarks bar under the shell window's header row: top-level bookmark
// chips laid out left to right, an overflow chevron when they do not fit, and
// the hit list the bar's click handling reads. UI thread; paints from its
// arguments only. Nothing fails: an empty bar rectangle paints nothing.
#pragma once

#include "ixo_theme.h"
#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ixo_client {

struct BookmarkBarEntry {
  std::wstring title;
  bool folder = false;
  std::string iconRef;           // folders
  std::vector<uint8_t> favicon;  // BGRA premultiplied; empty = none
  int faviconWidth = 0;
  int faviconHeight = 0;
  int depth = 0;  // only depth 0 shows on the bar
};

struct BookmarkBarHit {
  RECT rect{};
  int index = 0;  // entry index, or for the chevron the number of chips drawn
  bool overflow = false;
};

struct BookmarksBarResult {
  std::vector<BookmarkBarHit> hits;
  std::optional<COLORREF> pageColor;  // what the bar was painted with
};

struct BookmarksBarInput {
  RECT bar{};
  IxoPalette palette;
  std::optional<COLORREF> pageColor;
  int dpi = 96;
  HFONT font = nullptr;  // the sidebar font; null keeps the DC's
  const std::vector<BookmarkBarEntry>* entries = nullptr;  // Not owned.
  // Folder icons; null draws the folder glyph.
  std::function<void(HDC, const RECT&, const std::string&, COLORREF)> drawIconRef;
};

BookmarksBarResult PaintBookmarksBar(HDC dc, const BookmarksBarInput& in);

// Draws premultiplied BGRA pixels over a flat backdrop, scaled into `box`.
void DrawFaviconOver(HDC dc, const RECT& box, const std::vector<uint8_t>& pixels, int width,
                     int height, COLORREF backdrop);

}  // namespace ixo_client
