/*
 * Prepares icon pixels and paints the badge over an icon. The pixel helpers return new buffers of
 * four bytes per pixel and leave their source alone. DrawExtensionBadge shortens the text with
 * BadgeLabel, measures the result, has BadgeRect place it, then fills the shape and draws the text
 * on top.
 */
#include "ixo_extension_icons.h"

#include <algorithm>

#include "ixo_shapes.h"

namespace ixo_client {

std::vector<uint8_t> GrayscaleIconPixels(const std::vector<uint8_t>& bgra) {
  std::vector<uint8_t> out = bgra;
  // A tail of fewer than four bytes is copied unchanged.
  for (size_t i = 0; i + 3 < out.size(); i += 4) {
    // The weights add up to 256, so the shift brings white back to exactly 255. In premultiplied
    // pixels white equals alpha, so mixing in one part alpha to four parts luma lightens: opaque
    // black becomes 255 / 5 = 51, while a fully transparent pixel stays 0.
    const int luma = (19 * out[i] + 183 * out[i + 1] + 54 * out[i + 2]) >> 8;
    const uint8_t grey = static_cast<uint8_t>((out[i + 3] + 4 * luma) / 5);
    out[i] = out[i + 1] = out[i + 2] = grey;
  }
  return out;
}

std::vector<uint8_t> ShrinkIconPixels(const uint8_t* bgra, int width, int height, int size) {
  if (!bgra || width <= 0 || height <= 0 || size <= 0) return {};
  std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    // Each target row covers a box of source rows: 5 rows shrunk to 2 give rows 0-1 and 2-4. The
    // product is 64-bit so it cannot overflow, and the minimum of one row keeps the box from being
    // empty when the source is smaller than the target.
    const int y0 = static_cast<int>(static_cast<int64_t>(y) * height / size);
    const int y1 = std::max(static_cast<int>(static_cast<int64_t>(y + 1) * height / size), y0 + 1);
    for (int x = 0; x < size; ++x) {
      const int x0 = static_cast<int>(static_cast<int64_t>(x) * width / size);
      const int x1 =
          std::max(static_cast<int>(static_cast<int64_t>(x + 1) * width / size), x0 + 1);
      uint64_t sum[4] = {0, 0, 0, 0};
      uint64_t count = 0;
      for (int sy = y0; sy < std::min(y1, height); ++sy) {
        for (int sx = x0; sx < std::min(x1, width); ++sx) {
          // Source rows must be packed, width * 4 bytes each, without padding.
          const uint8_t* p = bgra + (static_cast<size_t>(sy) * width + sx) * 4;
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
          ++count;
        }
      }
      uint8_t* d = &out[(static_cast<size_t>(y) * size + x) * 4];
      for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>(count ? sum[c] / count : 0);
    }
  }
  return out;
}

std::wstring BadgeLabel(const std::wstring& text) {
  size_t end = 0;
  for (int characters = 0; characters < 4 && end < text.size(); ++characters) {
    // Steps over a pair as a whole so the cut never splits it; a lone surrogate counts as one
    // character.
    const bool pair = end + 1 < text.size() && text[end] >= 0xD800 && text[end] <= 0xDBFF &&
                      text[end + 1] >= 0xDC00 && text[end + 1] <= 0xDFFF;
    end += pair ? 2 : 1;
  }
  return text.substr(0, end);
}

RECT BadgeRect(const RECT& iconRect, SIZE label, int dpi) {
  // Example at 96 dpi: a label 5 wide needs 9 with its margins and is raised to 11; with the
  // icon's right edge at 32 the badge spans 25 to 36.
  const int width = std::max(static_cast<int>(label.cx) + 2 * 2, 11);
  const int height = std::max(static_cast<int>(label.cy), 11);
  const int beyond = MulDiv(4, dpi > 0 ? dpi : 96, 96);
  const int right = iconRect.right + beyond, bottom = iconRect.bottom + beyond;
  return RECT{right - width, bottom - height, right, bottom};
}

void DrawExtensionBadge(HDC dc, const RECT& iconRect, const ExtensionActionState& action,
                        HFONT badgeFont, int dpi) {
  if (!dc || action.badgeText.empty()) return;
  std::wstring label = BadgeLabel(action.badgeText);
  // Selected before measuring, so the measured extent matches the text drawn later. With a null
  // font the DC's current one serves for both.
  HGDIOBJ oldFont = badgeFont ? SelectObject(dc, badgeFont) : nullptr;
  RECT measured{0, 0, 0, 0};
  DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &measured,
            DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  RECT badge = BadgeRect(
      iconRect, SIZE{measured.right - measured.left, measured.bottom - measured.top}, dpi);
  FillRoundRect(dc, &badge, (badge.bottom - badge.top) / 2, action.badgeBackground);
  const COLORREF oldColour = SetTextColor(dc, action.badgeTextColor);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &badge,
            DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_SINGLELINE);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColour);
  if (oldFont) SelectObject(dc, oldFont);
}

}  // namespace ixo_client
