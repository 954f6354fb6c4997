// Anti-aliased rounded fills and outlines of the sidebar's paint, each shape
// rendered once per size, radius and colour into a premultiplied bitmap and
// blended from there: rows and tiles repeat the same few shapes, and drawing
// them afresh costs far more than a blend. Owned by the view; UI thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <map>
#include <tuple>

namespace ixo_client {

class SidebarShapeCache {
 public:
  SidebarShapeCache() = default;
  ~SidebarShapeCache();
  SidebarShapeCache(const SidebarShapeCache&) = delete;
  SidebarShapeCache& operator=(const SidebarShapeCache&) = delete;

  // A radius of half the shorter side gives a pill or, for a square, a
  // circle. False when nothing could be drawn.
  bool FillRoundRect(HDC dc, const RECT& rect, int radius, COLORREF colour);
  // An outline `width` pixels wide inside the rectangle.
  bool StrokeRoundRect(HDC dc, const RECT& rect, int radius, COLORREF colour, int width);

  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
  };
  using Key = std::tuple<int, int, int, int, COLORREF>;  // w, h, radius, stroke, colour

  const Entry* Find(int w, int h, int radius, int stroke, COLORREF colour);
  bool Blend(HDC dc, const RECT& rect, int radius, int stroke, COLORREF colour);
  void Clear();

  std::map<Key, Entry> entries_;
};

}  // namespace ixo_client
