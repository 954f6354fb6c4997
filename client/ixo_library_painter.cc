// LibraryView's painting: rail, the Downloads list and the Space cards. Paint
// only reads the state the layout left; every size is scaled at paint time.
#include "ixo_library_view.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "ixo_builtin_icons.h"
#include "ixo_folder_icon_picker.h"
#include "ixo_glyph_masks.h"
#include "ixo_glyphs.h"
#include "ixo_i18n.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_text_util.h"

namespace ixo_client {
namespace {

// Unscaled; Paint passes it through Scale() at each use. The divider takes the next pixel column
// and the pane starts one past that.
constexpr int kRailWidth = 136;

// The box is taken by value because the draw call receives a pointer to it. The font is whatever
// the caller has selected, so select it before calling.
void Text(HDC dc, const std::wstring& text, RECT box, UINT format, COLORREF colour) {
  SetTextColor(dc, colour);
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
}

// The DC's saved state, restored on scope exit.
class SavedDc {
 public:
  explicit SavedDc(HDC dc) : dc_(dc), id_(SaveDC(dc)) {}
  // SaveDC returns 0 on failure, and then there is nothing to restore. Restoring also brings back
  // the font, brush and clip selected since the save, so a scope can narrow the clip without
  // undoing it by hand.
  ~SavedDc() {
    if (id_) RestoreDC(dc_, id_);
  }
  // A copy would restore the same saved level twice, so copying is ruled out.
  SavedDc(const SavedDc&) = delete;
  SavedDc& operator=(const SavedDc&) = delete;

 private:
  HDC dc_;
  int id_;
};

void ClipTo(HDC dc, const RECT& r) { IntersectClipRect(dc, r.left, r.top, r.right, r.bottom); }

// Touching edges count as meeting: a row whose bottom equals the viewport's top is still painted,
// and the clip cuts what does not belong.
bool MeetsVertically(const RECT& r, const RECT& v) { return r.bottom >= v.top && r.top <= v.bottom; }

// Shift 0 gives red, 8 green and 16 blue, the byte order of a COLORREF.
uint8_t Channel(COLORREF c, int shift) { return static_cast<uint8_t>((c >> shift) & 0xFF); }

// The globe glyph rendered once per size and colour: a card shows it for
// every row without a favicon, and drawing a glyph costs far more than
// blending its pixels.
const std::vector<uint8_t>* GlobeStamp(int size, COLORREF colour) {
  // Allocated once and never freed, so no destructor runs at process exit.
  static auto* stamps = new std::map<std::pair<int, COLORREF>, std::vector<uint8_t>>();
  auto key = std::make_pair(size, colour);
  auto it = stamps->find(key);
  // An empty entry records a render that failed before. It answers null at once, and DrawFavicon
  // then draws the glyph directly instead of retrying the bitmap on each paint.
  if (it != stamps->end()) return it->second.empty() ? nullptr : &it->second;
  // operator[] inserts the empty entry before rendering, so each early return below leaves the
  // failure recorded.
  std::vector<uint8_t>& pixels = (*stamps)[key];
  // The 65th key empties the whole cache, the entry just inserted included, so `pixels` dangles
  // from here and must not be touched. The caller gets null this once and draws the glyph itself;
  // the next call starts filling the cache again.
  if (stamps->size() > 64) {
    stamps->clear();
    return nullptr;
  }
  HBITMAP bitmap = RenderGlyphBitmapWithAlpha(L"\xE774", size, colour);
  if (!bitmap) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size;
  // A negative height asks GetDIBits for top-down rows, the order in which the stamp is later
  // blended.
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  pixels.resize(static_cast<size_t>(size) * size * 4);
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap, 0, size, pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
  // A partial read is dropped whole, so a half-filled stamp is never shown or cached as good.
  if (rows != size) pixels.clear();
  return pixels.empty() ? nullptr : &pixels;
}

// Rounded fills of the Spaces section (tiles, rows, card bodies and
// shadows) repeat at a handful of sizes and colours: each is rendered once as
// premultiplied pixels and blended from then on, which keeps a frame with
// hundreds of tiles cheap.
// One corner (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) of a
// rounded shape of radius r, filled or (stroke 1) a one-pixel ring, as
// premultiplied r x r pixels.
const std::vector<uint32_t>& CornerStamp(int r, COLORREF colour, int stroke, int corner) {
  struct Key {
    int r, s, corner;
    COLORREF c;
    bool operator<(const Key& o) const {
      return std::tie(r, s, corner, c) < std::tie(o.r, o.s, o.corner, o.c);
    }
  };
  static auto* stamps = new std::map<Key, std::vector<uint32_t>>();
  // The returned reference points into the cache, and a later call may clear it at 512 entries.
  // Use the pixels before asking for the next corner, as RoundStamp does.
  const Key key{r, stroke, corner, colour};
  auto it = stamps->find(key);
  if (it != stamps->end()) return it->second;
  if (stamps->size() >= 512) stamps->clear();
  // The smallest square that holds all four corners of radius r. Each stamp is one r x r quadrant
  // of it: for r = 8 and corner 3, ox and oy are 8, so sampling starts at (8.5, 8.5) near the
  // centre and runs to the outer bottom-right edge.
  const int side = 2 * r;
  const LayerShape outer{RECT{0, 0, side, side}, r};
  const LayerShape inner{RECT{stroke, stroke, side - stroke, side - stroke}, std::max(0, r - stroke)};
  const int ox = (corner & 1) ? r : 0, oy = (corner & 2) ? r : 0;
  const uint32_t cr = colour & 0xFF, cg = (colour >> 8) & 0xFF, cb = (colour >> 16) & 0xFF;
  std::vector<uint32_t> pixels(static_cast<size_t>(r) * r);
  for (int y = 0; y < r; ++y) {
    for (int x = 0; x < r; ++x) {
      const double px = ox + x + 0.5, py = oy + y + 0.5;
      double cover = LayerShapeCoverage(outer, px, py);
      // Taking the inner shape's coverage away from the outer's leaves just the ring, with both of
      // its edges antialiased.
      if (stroke > 0) cover -= LayerShapeCoverage(inner, px, py);
      const uint32_t a = static_cast<uint32_t>(std::lround(std::clamp(cover, 0.0, 1.0) * 255));
      // Each channel is multiplied by the coverage first. Red and blue also change places: a
      // COLORREF keeps red in the low byte, while these pixels keep blue there.
      pixels[static_cast<size_t>(y) * r + x] =
          (a << 24) | ((cr * a / 255) << 16) | ((cg * a / 255) << 8) | (cb * a / 255);
    }
  }
  return stamps->emplace(key, std::move(pixels)).first->second;
}

// Solid bands for the straight parts and blended corner stamps: a card-sized
// shape costs four small blends.
void RoundStamp(HDC dc, const RECT& rect, int radius, COLORREF colour, int stroke) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return;
  // The radius is held to half the shorter side so opposite corners cannot overlap. A 40 x 10
  // rectangle asked for radius 18 gets 5 and becomes a pill.
  const int r = std::max(0, std::min(radius, std::min(w, h) / 2));
  const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  if (stroke > 0) {
    // The edges stop r short of each corner, where the stamps take over. With r at half a side an
    // edge has no length, and the check in the loop skips it.
    const RECT edges[4] = {{L + r, T, R - r, T + stroke},
                           {L + r, B - stroke, R - r, B},
                           {L, T + r, L + stroke, B - r},
                           {R - stroke, T + r, R, B - r}};
    for (const RECT& e : edges) {
      if (e.left < e.right && e.top < e.bottom) FillSolidRect(dc, &e, colour);
    }
  } else {
    // The three bands and the four corner squares tile the rectangle without overlapping. For 100
    // x 60 with r = 18 the middle band is 64 wide and full height, and each side band is 18 wide
    // and 24 high.
    const RECT bands[3] = {{L + r, T, R - r, B}, {L, T + r, L + r, B - r}, {R - r, T + r, R, B - r}};
    for (const RECT& band : bands) {
      if (band.left < band.right && band.top < band.bottom) FillSolidRect(dc, &band, colour);
    }
  }
  if (r <= 0) return;
  const POINT at[4] = {{L, T}, {R - r, T}, {L, B - r}, {R - r, B - r}};
  for (int corner = 0; corner < 4; ++corner) {
    const std::vector<uint32_t>& pixels = CornerStamp(r, colour, stroke, corner);
    const RECT box{at[corner].x, at[corner].y, at[corner].x + r, at[corner].y + r};
    (void)BlendPixels(dc, &box, pixels.data(), r, r);
  }
}

void FillRound(HDC dc, const RECT& rect, int radius, COLORREF colour) {
  if (radius <= 0) {
    FillSolidRect(dc, &rect, colour);
    return;
  }
  RoundStamp(dc, rect, radius, colour, 0);
}

void StrokeRound(HDC dc, const RECT& rect, int radius, COLORREF colour) {
  RoundStamp(dc, rect, radius, colour, 1);
}

}  // namespace

// Tries the icon's own pixels first, then the cached globe, then a directly drawn glyph, so a row
// always makes some attempt at an icon. The buffer must hold at least width x height x 4 bytes; a
// short one is treated like a missing icon and never read.
void DrawFavicon(HDC dc, const RECT& rect, const std::vector<uint8_t>& pixels, int width,
                 int height, COLORREF fallback) {
  if (!pixels.empty() && width > 0 && height > 0 &&
      pixels.size() >= static_cast<size_t>(width) * height * 4) {
    if (DrawPixelsScaled(dc, &rect, pixels.data(), width, height)) return;
    if (BlendPixels(dc, &rect, pixels.data(), width, height)) return;
  }
  const int size = rect.right - rect.left;
  if (const std::vector<uint8_t>* stamp = GlobeStamp(size, fallback)) {
    // The globe is a square as wide as the rectangle and centred vertically in it, so the stamp is
    // blended at its own size and not stretched.
    const RECT box{rect.left, (rect.top + rect.bottom - size) / 2, rect.right,
                   (rect.top + rect.bottom - size) / 2 + size};
    if (BlendPixels(dc, &box, stamp->data(), size, size)) return;
  }
  DrawGlyph(dc, &rect, L"\xE774", size, fallback);
}

// Turns a card painted in one flat colour into a themed one by editing the bitmap's memory. For
// each pixel it works out how much of the flat fill still shows and swaps that share for the
// gradient and grain, so text and icons keep their soft edges. It has to run after the card's
// content is drawn, and `fill` must be the very colour the card was filled with. Without a 32-bit
// DIB section selected it does nothing and the card stays flat.
void ApplyCardThemePass(HDC dc, const RECT& card, int radius, COLORREF fill,
                        const IxoPalette& theme) {
  // GetObject fills a whole DIBSECTION only for DIB sections; for other bitmaps it returns a
  // smaller size, which ends the pass because there is no memory to edit.
  HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  DIBSECTION dib{};
  if (!bitmap || GetObjectW(bitmap, sizeof(dib), &dib) != sizeof(dib) || !dib.dsBm.bmBits ||
      dib.dsBm.bmBitsPixel != 32) {
    return;
  }
  // GDI may still hold batched drawing calls. They must reach the bitmap before its memory is
  // read, or the pass would work on stale pixels.
  GdiFlush();
  POINT origin{};
  GetViewportOrgEx(dc, &origin);
  const int bw = dib.dsBm.bmWidth, bh = std::abs(dib.dsBm.bmHeight);
  auto* bits = static_cast<uint8_t*>(dib.dsBm.bmBits);
  const int stride = dib.dsBm.bmWidthBytes;
  // The card arrives in the DC's logical coordinates, while the memory is indexed from the
  // bitmap's corner; the viewport origin is the shift between them. A card at 300 with origin -200
  // starts at column 100.
  const int left = card.left + origin.x, right = card.right + origin.x;
  const int top = card.top + origin.y, bottom = card.bottom + origin.y;
  // Which way the rows run: the section's header does not say reliably
  // (Wine reports a top-down section with a positive height), so a marker
  // pixel on the card shows which memory row it lands in. It sits on the
  // card's part inside the bitmap, so a card scrolled half out of the strip
  // still takes its theme.
  if (right <= 0 || left >= bw || bottom <= 0 || top >= bh) return;
  // The point nearest the card's middle that lies inside the bitmap. The return above leaves a
  // real overlap for a card with some area, which keeps the clamp's lower bound at or below its
  // upper one.
  const int cx = std::clamp((left + right) / 2, std::max(left, 0), std::min(right, bw) - 1);
  int cy = std::clamp((top + bottom) / 2, std::max(top, 0), std::min(bottom, bh) - 1);
  if (cy == bh - 1 - cy) cy = std::max(std::max(top, 0), cy - 1);  // the middle row reads the same both ways
  // When the only visible row is the bitmap's middle one, the marker cannot tell the two
  // directions apart, so the card keeps its flat fill.
  if (cx < 0 || cx >= bw || cy < 0 || cy >= bh || cy == bh - 1 - cy) return;
  auto* downRow = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(cy) * stride) + cx;
  auto* upRow = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(bh - 1 - cy) * stride) + cx;
  // Both candidate pixels are saved because either may receive the marker; both are put back
  // before any theming.
  const uint32_t downSaved = *downRow, upSaved = *upRow;
  // A colour neither row holds now (bits are blue in the low byte).
  uint32_t markerBits = 0x010203;
  // Only two colours have to be avoided, so at most two steps are needed: 0x010203, then 0x040506,
  // then 0x070809.
  while (markerBits == (downSaved & 0x00FFFFFF) || markerBits == (upSaved & 0x00FFFFFF)) {
    markerBits += 0x030303;
  }
  {
    // The pane's clip may hide the marker's place; the pixel is put back below.
    SavedDc unclipped(dc);
    SelectClipRgn(dc, nullptr);
    // SetPixelV takes logical coordinates, so the origin is taken off again. RGB() puts red in the
    // low byte, hence the marker's high byte is passed as red to land in memory as written.
    SetPixelV(dc, cx - origin.x, cy - origin.y,
              RGB((markerBits >> 16) & 0xFF, (markerBits >> 8) & 0xFF, markerBits & 0xFF));
  }
  // The marker has to be in memory before the two rows are compared.
  GdiFlush();
  const bool downHit = (*downRow & 0x00FFFFFF) == markerBits;
  const bool upHit = (*upRow & 0x00FFFFFF) == markerBits;
  *downRow = downSaved;
  *upRow = upSaved;
  if (downHit == upHit) return;  // clipped away: the card keeps its flat fill
  const bool topDown = downHit;
  const int r = radius;
  // One less than the height, so the last row reaches t = 1 exactly: a card 101 high divides by
  // 100. The floor of 1 keeps a card one row high from dividing by zero.
  int d = (bottom - top) - 1;
  if (d < 2) d = 1;
  // F per channel, matched by colour: red, green, blue.
  const int F[3] = {Channel(fill, 0), Channel(fill, 8), Channel(fill, 16)};
  const double grain = theme.noise;
  // Rows and columns outside the bitmap are skipped but still counted from the card's real top, so
  // a card scrolled half out shows the right part of its gradient.
  for (int y = top; y < bottom; ++y) {
    if (y < 0 || y >= bh) continue;
    const double t = static_cast<double>(y - top) / d;
    const COLORREF g = theme.BackgroundAt(t);
    // dy is how far the row reaches into a rounded corner, 0 on the straight part, and the circle
    // turns it into an inset. With r = 18, the sixth row has dy 13; sqrt(324 - 169) floors to 12,
    // so 6 pixels are left alone on each side. The first row has dy 18 and inset 18.
    const int dy = std::max({r - (y - top), y - (bottom - 1 - r), 0});
    const int inset =
        dy <= 0 ? 0 : r - static_cast<int>(std::floor(std::sqrt(std::max(0, r * r - dy * dy))));
    // In a bottom-up bitmap the rows are mirrored: with 100 rows, row 10 lies at memory row 89.
    uint8_t* line = bits + static_cast<size_t>(topDown ? y : bh - 1 - y) * stride;
    for (int x = left + inset; x <= right - inset - 1; ++x) {
      if (x < 0 || x >= bw) continue;
      uint8_t* px = line + static_cast<size_t>(x) * 4;
      // The target colour is fetched anew for each pixel because the grain below changes it in
      // place.
      int e[3] = {Channel(g, 0), Channel(g, 8), Channel(g, 16)};
      if (grain > 0) {
        const NoisePair n = LookupPairTable(x, y);
        // Grain mixes the gradient colour towards white or black by a of 255. An amount that
        // rounds to 0 leaves the colour as it is.
        const int a = static_cast<int>(grain * n.intensity * 0.28 + 0.5);
        if (a > 0) {
          const int N = n.lighten ? 255 : 0;
          for (int& c : e) c = (N * a + (255 - a) * c + 127) / 255;
        }
      }
      // Buffer bytes: blue, green, red; index by colour.
      int p[3] = {px[2], px[1], px[0]};
      int alpha = 0;
      for (int c = 0; c < 3; ++c) {
        int a = 0;
        // Finds the smallest opacity with which some colour laid over the fill could have produced
        // this pixel, rounded up. Fill 200 and pixel 100 give 128. The divisors cannot be zero: a
        // pixel below F means F is above 0, and one above it means F is under 255.
        if (p[c] < F[c]) {
          a = (255 * (F[c] - p[c]) + F[c] - 1) / F[c];
        } else if (p[c] > F[c]) {
          a = (255 * (p[c] - F[c]) + (255 - F[c]) - 1) / (255 - F[c]);
        }
        // The strongest channel decides, since one opacity has to explain all three.
        alpha = std::max(alpha, a);
      }
      for (int c = 0; c < 3; ++c) {
        // Takes the fill's remaining share out and puts the same share of the theme in. With alpha
        // 128, pixel 100, fill 200 and theme 220 the result is 100 + 110 - 100 = 110. An untouched
        // fill pixel has alpha 0 and becomes the theme colour exactly; at alpha 255 the pixel does
        // not change.
        const int v = p[c] + (e[c] * (255 - alpha) + 127) / 255 - (F[c] * (255 - alpha) + 127) / 255;
        p[c] = std::clamp(v, 0, 255);
      }
      px[2] = static_cast<uint8_t>(p[0]);
      px[1] = static_cast<uint8_t>(p[1]);
      px[0] = static_cast<uint8_t>(p[2]);
      px[3] = 255;
    }
  }
}

void LibraryView::Paint(HDC dc, const RECT& dirty) {
  const IxoPalette& p = palette();
  RECT client{};
  GetClientRect(Hwnd(), &client);
  // Only the invalid part is drawn (a card drag repaints the cards it moved).
  SavedDc clipped(dc);
  ClipTo(dc, dirty);
  FillSolidRect(dc, &client, p.background);
  SetBkMode(dc, TRANSPARENT);
  const int hoverIndex = hover_index();
  // A hover index outside the current hit list counts as no hover, so the list is never read out
  // of bounds.
  const int hoveredId =
      hoverIndex >= 0 && hoverIndex < static_cast<int>(HitRects().size()) ? HitRects()[hoverIndex].id
                                                                          : 0;
  const int hoveredKind = hoveredId ? LibraryHitKindOf(hoveredId) : 0;
  // While the view is animating only the background and the border are drawn; rail, lists and
  // cards wait until the flag is cleared.
  if (!animating_) {
    RECT rail = client;
    rail.right = rail.left + Scale(kRailWidth);
    FillSolidRect(dc, &rail, p.background);
    const RECT divider{client.left + Scale(kRailWidth), client.top,
                       client.left + Scale(kRailWidth) + 1, client.bottom};
    FillSolidRect(dc, &divider, p.divider);
    struct Item {
      const RECT* rect;
      const wchar_t* glyph;
      const char* key;
      IxoLibrarySection section;
      int kind;
    };
    // The last number is the hit kind the item answers to, compared with the hovered kind below; 3
    // belongs to the open-window button.
    const Item items[] = {{&spacesItem_, L"\xE81E", "library.navigation.spaces", kLibrarySpaces, 1},
                          {&downloadsItem_, L"\xE896", "library.navigation.downloads",
                           kLibraryDownloads, 2}};
    for (const Item& item : items) {
      const RECT& r = *item.rect;
      if (item.section == section_) {
        FillRoundRect(dc, &r, Scale(12), BlendRgb(p.accent, p.background, p.dark ? 56 : 31));
      }
      if (hoveredKind == item.kind) FillRoundRect(dc, &r, Scale(12), p.hover);
      // Centres the glyph box, gap and label as one stack of 30 + 9 + 16 = 55. In an item 75 high
      // at scale 1 the stack starts 10 below the top.
      const int glyphTop = (r.top + r.bottom - Scale(9) - Scale(16) - Scale(30)) / 2;
      const int cx = (r.left + r.right) / 2;
      // The right edge is the left plus the full size, not the centre plus half, so an odd size
      // keeps its width: 45 is halved to 22 yet the box stays 45 wide.
      const RECT glyph{cx - Scale(30) / 2, glyphTop, cx - Scale(30) / 2 + Scale(30),
                       glyphTop + Scale(30)};
      DrawGlyph(dc, &glyph, item.glyph, Scale(25), p.accent);
      HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(12, 500));
      Text(dc, I18nString(item.key),
           RECT{r.left + Scale(10), glyph.bottom + Scale(9), r.right - Scale(10),
                glyph.bottom + Scale(9) + Scale(16)},
           DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, p.text);
      SelectObject(dc, old);
    }
    if (!IsRectEmpty(&openWindowButton_)) {
      DrawGlyphTile(dc, openWindowButton_, L"\xE8A7", hoveredKind == 3 ? 1 : 0, p, p.accent,
                    Scale(17), Scale(4));
    }
    const RECT pane{client.left + Scale(kRailWidth) + 1, client.top, client.right, client.bottom};
    FillSolidRect(dc, &pane, p.surface);
    {
      // The pane's clip ends with this scope; the border below needs the whole client area again.
      SavedDc saved(dc);
      ClipTo(dc, pane);
      if (section_ == kLibraryDownloads) {
        PaintDownloads(dc);
      } else {
        PaintSpaces(dc);
      }
    }
  }
  // Drawn last, because the rail and pane fills run to the client's edges and would cover it.
  StrokeRound(dc, client, Scale(14), p.border);
}

void LibraryView::PaintDownloads(HDC dc) {
  const IxoPalette& p = palette();
  FillRoundRect(dc, &searchField_, Scale(4), searchFieldColour_);
  const RECT glyphBox{searchField_.left + Scale(8), searchField_.top, searchField_.left + Scale(28),
                      searchField_.bottom};
  DrawGlyph(dc, &glyphBox, L"\xE721", Scale(14), p.textSecondary);
  const RECT& v = listViewport_;
  if (visible_.empty()) {
    // A search of nothing but spaces counts as no search, so the plain empty message is shown.
    const bool searching = !TrimWideWhitespace(searchText_).empty();
    const int cx = (v.left + v.right) / 2, cy = (v.top + v.bottom) / 2;
    const RECT glyph{cx - Scale(36) / 2, cy - Scale(6) - Scale(36), cx - Scale(36) / 2 + Scale(36),
                     cy - Scale(6)};
    DrawGlyph(dc, &glyph, searching ? L"\xE721" : L"\xE896", Scale(36), p.textSecondary);
    HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(13, 400));
    Text(dc, I18nString(searching ? "downloads.all.noSearchResults" : "downloads.all.empty"),
         RECT{v.left, cy + Scale(6), v.right, cy + Scale(28)}, DT_CENTER | DT_SINGLELINE,
         p.textSecondary);
    SelectObject(dc, old);
    return;
  }
  SavedDc saved(dc);
  ClipTo(dc, v);
  HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(13, 600));
  for (const DownloadGroup& g : groups_) {
    if (!MeetsVertically(g.headerRect, v)) continue;
    const RECT& h = g.headerRect;
    Text(dc, g.header,
         RECT{h.left + Scale(10), h.top + Scale(16), h.right - Scale(10), h.bottom - Scale(4)},
         DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, p.textSecondary);
  }
  SelectObject(dc, old);
  const int hoverIndex = hover_index();
  const int id = hoverIndex >= 0 && hoverIndex < static_cast<int>(HitRects().size())
                     ? HitRects()[hoverIndex].id
                     : 0;
  const int kind = LibraryHitKindOf(id);
  // Kind 13 is the row and 14 one of its action buttons. Both name the row, so it stays
  // highlighted while the pointer is on a button; for kind 14 the card part of the id carries the
  // button's index.
  const int hoveredRow = kind == 13 || kind == 14 ? LibraryHitItemOf(id) : -1;
  const int hoveredAction = kind == 14 ? LibraryHitCardOf(id) : -1;
  for (const DownloadRow& row : rows_) {
    if (!MeetsVertically(row.rect, v)) continue;
    const bool hovered = static_cast<int>(row.position) == hoveredRow;
    PaintDownloadRow(dc, row, hovered, hovered ? hoveredAction : -1);
  }
}

void LibraryView::PaintDownloadRow(HDC dc, const DownloadRow& row, bool hovered,
                                   int hoveredAction) {
  const IxoPalette& p = palette();
  const RECT& R = row.rect;
  const int m = (R.top + R.bottom) / 2;
  // position indexes visible_, the filtered list, which in turn holds the index into records_.
  const DownloadItem& d = records_[visible_[row.position]];
  if (hovered) FillRoundRect(dc, &R, Scale(10), BlendRgb(p.ink, p.surface, 13));
  const RECT icon{R.left + Scale(10), m - Scale(15), R.left + Scale(10) + Scale(30),
                  m - Scale(15) + Scale(30)};
  fileIcons_.Draw(dc, icon, d.path.empty() ? d.name : d.path, Scale(30));
  const std::vector<DownloadItemButton> actions = DownloadItemButtons(d);
  const int n = static_cast<int>(actions.size());
  const int x0 = R.left + Scale(10) + Scale(30) + Scale(12);
  int x1 = R.right - Scale(10);
  // Makes room for the action buttons so the text does not run under them. Three buttons take 3 x
  // 24 + 2 x 4 + 8 = 88 unscaled pixels.
  if (hovered && n > 0) x1 -= n * Scale(24) + (n - 1) * Scale(4) + Scale(8);
  const RECT title{x0, m - Scale(18), x1, m - Scale(1)};
  FontKey nameFont;
  nameFont.sizePx = 13;
  nameFont.weight = 400;
  nameFont.strikeout = IsDownloadUnavailable(d);
  HGDIOBJ old = SelectObject(dc, fonts().Get(nameFont));
  SetTextColor(dc, p.text);
  const std::optional<const char*> status = DownloadStatusKey(d);
  if (status) {
    const std::wstring chip = std::wstring(L"\x00B7 ") + I18nString(*status);
    RECT nameSize{0, 0, 0, 0};
    IxoDrawText(dc, d.name.c_str(), static_cast<int>(d.name.size()), &nameSize,
                DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    HGDIOBJ chipFont = SelectObject(dc, fonts().GetUiFont(11, 700));
    RECT chipSize{0, 0, 0, 0};
    IxoDrawText(dc, chip.c_str(), static_cast<int>(chip.size()), &chipSize,
                DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    // chipFont holds the font that was selected before the chip's, so this brings the name's font
    // back for drawing the name.
    SelectObject(dc, chipFont);
    // The chip follows the name directly, but a long name gives way so the chip always fits. With
    // x0 = 52, x1 = 400, a chip of 60 and a gap of 4, a 100-wide name ends at 152, while a
    // 500-wide one is cut at 336 with an ellipsis.
    const int nameEnd = std::min<int>(x0 + (nameSize.right - nameSize.left),
                                      x1 - ((chipSize.right - chipSize.left) + Scale(4)));
    Text(dc, d.name, RECT{x0, title.top, nameEnd, title.bottom},
         DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, p.text);
    SelectObject(dc, fonts().GetUiFont(11, 700));
    Text(dc, chip, RECT{nameEnd + Scale(4), title.top, x1, title.bottom},
         DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, p.textSecondary);
  } else {
    Text(dc, d.name, title, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, p.text);
  }
  const RECT second{x0, m + Scale(2), x1, m + Scale(17)};
  SelectObject(dc, fonts().GetUiFont(11, 400));
  // A running download shows its bar only while not hovered; hovering swaps it for the transfer
  // text.
  if (d.state == "in_progress" && !hovered) {
    const int cy = (second.top + second.bottom) / 2;
    const RECT track{second.left, cy - Scale(1), second.right, cy + Scale(2)};
    FillRoundRect(dc, &track, Scale(3), BlendRgb(p.accent, p.surface, 51));
    // With no known total only the empty track is shown, which also avoids dividing by zero.
    if (d.total > 0) {
      const double fraction = std::clamp(d.received / d.total, 0.0, 1.0);
      const int right = track.left + static_cast<int>((track.right - track.left) * fraction);
      if (right > track.left) {
        const RECT filled{track.left, track.top, right, track.bottom};
        FillRoundRect(dc, &filled, Scale(3), p.accent);
      }
    }
  } else {
    std::wstring text;
    if (d.state == "in_progress") {
      text = I18nFormat("downloads.item.transfer.progressLabel",
                        {FormatByteSize(d.received), FormatByteSize(d.total)});
      if (d.paused) {
        text += L" ";
        text += I18nString("downloads.item.status.pausedIndicator");
      } else if (d.speed > 0) {
        text += L" \x30FB ";
        text += FormatByteSize(d.speed) + L"/s";
      }
    } else if (d.state == "complete" && d.endTime > 0) {
      text = FormatCompletedTime(d.endTime);
    } else {
      text = I18nFormat("downloads.item.sourceHostLabel", {d.host});
    }
    Text(dc, text, second, DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, p.textSecondary);
  }
  SelectObject(dc, old);
  if (!hovered) return;
  const std::vector<RECT> rects = DownloadActionRects(R, actions.size(), [this](int v) {
    return Scale(v);
  });
  for (int i = 0; i < n; ++i) {
    // Disabled (3) wins over hovered (1), so a disabled button does not light up under the
    // pointer.
    const int style = !actions[i].enabled ? 3 : (i == hoveredAction ? 1 : 0);
    const wchar_t glyph[2] = {actions[i].glyph, 0};
    DrawGlyphTile(dc, rects[i], glyph, style, p, p.text, Scale(12), Scale(4));
  }
}

void LibraryView::PaintSpaces(HDC dc) {
  const IxoPalette& p = palette();
  std::vector<int> order = order_;
  // The dragged card moves to the end of this local copy and is painted over the others: 0, 1, 2,
  // 3 with card 1 dragged paints as 0, 2, 3, 1. order_ itself is left alone.
  if (dragging_ && draggedCard_ >= 0) {
    auto it = std::find(order.begin(), order.end(), draggedCard_);
    if (it != order.end()) {
      order.erase(it);
      order.push_back(draggedCard_);
    }
  }
  const int hoverIndex = hover_index();
  const int hoveredId = hoverIndex >= 0 && hoverIndex < static_cast<int>(HitRects().size())
                            ? HitRects()[hoverIndex].id
                            : 0;
  // Cards scrolled out of the pane (shadow included) cost nothing.
  const int reach = Scale(3) + Scale(2);
  RECT clip{};
  GetClipBox(dc, &clip);
  for (int k : order) {
    if (k < 0 || k >= static_cast<int>(cards_.size())) continue;
    const RECT& c = cards_[k].rect;
    // Cards sit side by side, so only the horizontal extent is tested, first against the content
    // area and then against the clip, which lets a small repaint touch just the cards near it.
    if (c.right + reach <= content_.left || c.left - reach >= content_.right) continue;
    if (c.right + reach <= clip.left || c.left - reach >= clip.right) continue;
    if (dragging_) {
      PaintCardDuringDrag(dc, k, hoveredId);
    } else {
      PaintCard(dc, k, hoveredId);
    }
  }
  if (createPanel_) {
    FillRound(dc, createPanelRect_, Scale(18), createPanelBackdrop_);
  } else {
    const bool hovered = LibraryHitKindOf(hoveredId) == 4;
    const COLORREF fill = BlendRgb(p.ink, p.surface, hovered ? 26 : 15);
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    // Without a pen GDI fills one pixel less on the right and bottom; the added 1 makes the circle
    // reach the button's full size.
    Ellipse(dc, newSpaceButton_.left, newSpaceButton_.top, newSpaceButton_.right + 1,
            newSpaceButton_.bottom + 1);
    // The brush must be out of the DC before it can be deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    DrawGlyph(dc, &newSpaceButton_, L"\xE710", Scale(23), p.text);
  }
}

// Paints from back to front: shadow, body, border, header, then the scrolled list and the footer.
// The theme pass comes last because it recolours what the earlier steps left in the bitmap.
void LibraryView::PaintCard(HDC dc, int k, int hoveredId) {
  const IxoPalette& p = palette();
  const SpaceCard& card = cards_[k];
  const IxoPalette& cp = card.palette;
  const RECT& C = card.rect;
  const int t = std::max(1, Scale(1));
  const int down = Scale(2);
  // Spread and strength per layer, widest and faintest first, so each smaller one covers the
  // middle of the last and a soft rim remains. The colours are already mixed with the pane's
  // surface and are painted opaque.
  const int shadows[3][3] = {{3, p.dark ? 10 : 5}, {2, p.dark ? 26 : 13}, {1, p.dark ? 46 : 26}};
  for (const auto& s : shadows) {
    RECT r{C.left - s[0] * t, C.top - s[0] * t + down, C.right + s[0] * t,
           C.bottom + s[0] * t + down};
    FillRound(dc, r, s[0] * t + Scale(18), BlendRgb(0, p.surface, s[1]));
  }
  FillRound(dc, C, Scale(18), card.fill);
  StrokeRound(dc, C, Scale(18), cp.border);
  // Hover details count only for the card the hit belongs to; for the others kind is 0 and item is
  // -1, which match no tile, row or button.
  const bool mine = hoveredId && LibraryHitCardOf(hoveredId) == (k & 0xFF);
  const int kind = mine ? LibraryHitKindOf(hoveredId) : 0;
  const int item = mine ? LibraryHitItemOf(hoveredId) : -1;
  const int headerTop = C.top + Scale(20);
  const int cy = headerTop + Scale(34) / 2;
  const RECT tile{C.left + Scale(20), cy - Scale(32) / 2, C.left + Scale(20) + Scale(32),
                  cy - Scale(32) / 2 + Scale(32)};
  const RECT themeButton{C.right - Scale(20) - Scale(28), cy - Scale(28) / 2, C.right - Scale(20),
                         cy - Scale(28) / 2 + Scale(28)};
  FillGlyphTile(dc, tile, kind == 5 ? 1 : 0, cp, Scale(4));
  const RECT iconBox{(tile.left + tile.right - Scale(23)) / 2, (tile.top + tile.bottom - Scale(23)) / 2,
                     (tile.left + tile.right + Scale(23)) / 2, (tile.top + tile.bottom + Scale(23)) / 2};
  bool drew = false;
  if (!card.iconText.empty()) {
    // The cropped glyph is tried first and the emoji only if that fails. If neither draws, the
    // first letter of the name stands in, or "?" for an empty name.
    drew = DrawCroppedGlyph(dc, iconBox, card.iconText, Scale(23), cp.text) ||
           DrawEmoji(dc, &iconBox, card.iconText, Scale(23), cp.text);
  }
  HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(17, 600));
  if (!drew) {
    const std::wstring name = Utf8ToWide(card.entry.name);
    const std::wstring letter = name.empty() ? L"?" : name.substr(0, 1);
    Text(dc, letter, iconBox, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, cp.text);
  }
  // While this card's name is being edited the edit control stands in its place, so the text is
  // not painted too.
  if (!(nameEdit_ && nameEditCard_ == k)) {
    Text(dc, Utf8ToWide(card.entry.name),
         RECT{tile.right + Scale(10), headerTop, themeButton.left - Scale(10), headerTop + Scale(34)},
         DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, cp.text);
  }
  SelectObject(dc, old);
  DrawGlyphTile(dc, themeButton, L"\xE790", kind == 7 ? 1 : 0, cp, cp.text, Scale(15), Scale(4));
  auto viewport = viewports_.find(k);
  // A card without a viewport entry gets neither its list nor the two footer buttons.
  if (viewport != viewports_.end()) {
    const RECT& V = viewport->second;
    const COLORREF fill10 = BlendRgb(cp.ink, card.fill, 10);
    const COLORREF fill20 = BlendRgb(cp.ink, card.fill, 20);
    {
      SavedDc saved(dc);
      ClipTo(dc, V);
      const int contentTop = V.top - card.listScroll;
      // Three 64-wide tiles and two gaps of 8 make 208, centred in the viewport: a viewport 248
      // wide leaves 20 on each side.
      const int gridLeft = (V.left + V.right - 3 * Scale(64) - Scale(8) - Scale(8)) / 2;
      const bool selected = k == selectedCard_;
      for (size_t i = 0; i < card.pinned.size(); ++i) {
        // Tiles fill row by row. Index 4 is column 1, row 1, so at scale 1 it lies 72 right of and
        // 53 below the first tile.
        const int col = static_cast<int>(i % 3), row = static_cast<int>(i / 3);
        const int left = gridLeft + (Scale(64) + Scale(8)) * col;
        const int top = contentTop + (Scale(45) + Scale(8)) * row;
        const RECT r{left, top, left + Scale(64), top + Scale(45)};
        if (r.bottom < V.top || r.top > V.bottom) continue;
        // Selection outranks hover, and a pinned tile counts as selected only in the selected
        // card.
        const COLORREF tileFill = selected && static_cast<int>(i) == card.selectedPinned
                                      ? cp.surface
                                      : (kind == 8 && item == static_cast<int>(i) ? fill20 : fill10);
        FillRound(dc, r, Scale(8), tileFill);
        const SidebarRow& pin = card.pinned[i];
        const POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        if (!pin.secondaryUrl.empty()) {
          // A pin with a second address shows two 16-pixel icons with the 4-pixel gap centred on
          // the tile, instead of one 18-pixel icon.
          const int half = Scale(4) / 2;
          const RECT a{c.x - Scale(16) - half, c.y - Scale(16) / 2, c.x - half,
                       c.y - Scale(16) / 2 + Scale(16)};
          const RECT b{c.x + half, a.top, c.x + half + Scale(16), a.bottom};
          DrawFavicon(dc, a, pin.favicon, pin.faviconWidth, pin.faviconHeight, cp.textSecondary);
          DrawFavicon(dc, b, pin.secondaryFavicon, pin.secondaryFaviconWidth,
                      pin.secondaryFaviconHeight, cp.textSecondary);
        } else {
          const RECT a{c.x - Scale(18) / 2, c.y - Scale(18) / 2, c.x - Scale(18) / 2 + Scale(18),
                       c.y - Scale(18) / 2 + Scale(18)};
          DrawFavicon(dc, a, pin.favicon, pin.faviconWidth, pin.faviconHeight, cp.textSecondary);
        }
      }
      HGDIOBJ rowFont = SelectObject(dc, fonts().GetUiFont(13, 400));
      for (size_t j = 0; j < card.tree.size(); ++j) {
        const LibraryTreeRow& row = card.tree[j];
        if (row.rect.bottom < V.top || row.rect.top > V.bottom) continue;
        const bool isSelected = selected && row.row.id == card.selectedRowId;
        // The highlight is 30 high inside a 36-high row, so 3 pixels stay free above and below and
        // neighbouring highlights do not touch.
        const int shrink = (Scale(36) - Scale(30)) / 2;
        const RECT box{row.rect.left, row.rect.top + shrink, row.rect.right, row.rect.bottom - shrink};
        if (isSelected) {
          FillRound(dc, box, Scale(8), cp.surface);
        } else if (kind == 9 && item == static_cast<int>(j)) {
          FillRound(dc, box, Scale(8), fill10);
        }
        // Each level of nesting indents by 10, so a row at depth 2 starts 28 in from the row's
        // left edge.
        const int x = row.rect.left + Scale(8) + row.depth * Scale(10);
        const int y = (box.top + box.bottom) / 2;
        int titleLeft = 0;
        if (row.row.isFolder) {
          const RECT chevron{x, y - Scale(10) / 2, x + Scale(10), y - Scale(10) / 2 + Scale(10)};
          DrawGlyph(dc, &chevron, row.expanded ? L"\xE70D" : L"\xE76C", Scale(10), cp.textSecondary);
          const int il = x + Scale(10) + Scale(4);
          const RECT square{il, y - Scale(20) / 2, il + Scale(20), y - Scale(20) / 2 + Scale(20)};
          std::string iconName = CanonicalFolderIcon(row.row.icon);
          // Only the default icon follows the folder's state; a chosen icon looks the same open or
          // closed.
          if (iconName == "default") iconName = row.expanded ? "folder-open" : "folder-closed";
          bool drawn = false;
          if (const CoverageMask* mask = LookupBuiltinIcon(iconName)) {
            const std::vector<uint8_t> pixels = ScaleGlyphMask(*mask, cp.textSecondary, Scale(20));
            if (!pixels.empty()) drawn = BlendPixels(dc, &square, pixels.data(), Scale(20), Scale(20));
          }
          if (!drawn) DrawGlyph(dc, &square, L"\xE8B7", Scale(20) - Scale(4), cp.text);
          titleLeft = square.right + Scale(8);
        } else {
          const RECT square{x, y - Scale(14) / 2, x + Scale(14), y - Scale(14) / 2 + Scale(14)};
          DrawFavicon(dc, square, row.row.favicon, row.row.faviconWidth, row.row.faviconHeight,
                      cp.textSecondary);
          titleLeft = square.right + Scale(8);
        }
        // An untitled row shows its address instead.
        const std::string& title = row.row.title.empty() ? row.row.url : row.row.title;
        Text(dc, Utf8ToWide(title), RECT{titleLeft, box.top, row.rect.right - Scale(8), box.bottom},
             DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, cp.text);
      }
      SelectObject(dc, rowFont);
    }
    const int footerBottom = C.bottom - Scale(20);
    const RECT reorder{C.left + Scale(8) + Scale(12), footerBottom - Scale(24),
                       C.left + Scale(8) + Scale(12) + Scale(24), footerBottom};
    const RECT more{C.right - Scale(8) - Scale(24), footerBottom - Scale(24), C.right - Scale(8),
                    footerBottom};
    // The handle stays lit during a drag of this card even when the pointer is no longer over it.
    DrawGlyphTile(dc, reorder, L"\xE7C2", kind == 10 || (dragging_ && draggedCard_ == k) ? 1 : 0, cp,
                  cp.textSecondary, Scale(14), Scale(12));
    DrawGlyphTile(dc, more, L"\xE712", kind == 11 ? 1 : 0, cp, cp.textSecondary, Scale(14),
                  Scale(12));
  }
  // A theme with a single colour and no grain needs no pass, as the flat fill already shows it.
  // The fill passed here must match the one painted above, since each pixel is measured against
  // it.
  if (card.themePalette.stopCount > 1 || card.themePalette.noise > 0) {
    ApplyCardThemePass(dc, C, Scale(18), card.fill, card.themePalette);
  }
}

}  // namespace ixo_client
