// Anti-aliased rounded fills and outlines of the sidebar's paint, each shape
// rendered once per size, radius and colour into a premultiplied bitmap and
// blended from there: rows and tiles repeat the same few shapes, and drawing
// them afresh costs far more than a blend. Owned by the view; UI thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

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
  // Blends every shape's whole bitmap, as the pieces must look.
  void SetWholeBlendsForTesting(bool whole) { wholeBlends_ = whole; }

 private:
  // A part of the shape's bitmap and how it reaches the target: copied
  // where every pixel is opaque (a blend of those gives the same pixels),
  // blended where the edge is partly covered, passed over where nothing is.
  struct Piece {
    RECT part;
    bool copy = false;
  };
  struct Entry {
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
    // Empty: the whole bitmap is blended.
    std::vector<Piece> pieces;
  };
  using Key = std::tuple<int, int, int, int, COLORREF>;  // w, h, radius, stroke, colour

  static std::vector<Piece> PiecesOf(const uint32_t* pixels, int w, int h, int radius);
  const Entry* Find(int w, int h, int radius, int stroke, COLORREF colour);
  bool Blend(HDC dc, const RECT& rect, int radius, int stroke, COLORREF colour);
  void Clear();

  std::map<Key, Entry> entries_;
  bool wholeBlends_ = false;
};

}  // namespace ixo_client
