#include "ixo_glyph_masks.h"

#include <algorithm>

namespace ixo_client {
namespace {

const MaskSet& ToolkitMasks() {
  static const MaskSet* set = new MaskSet(ToolkitMaskTable());
  return *set;
}

}  // namespace

bool DecodeMaskRecord(const MaskTable& table, const MaskRecord& record, size_t expected,
                      std::vector<uint8_t>* out) {
  out->clear();
  out->reserve(expected);
  if (record.offset > table.runBytes || record.length > table.runBytes - record.offset ||
      record.length % 2 != 0) {
    return false;
  }
  const uint8_t* pair = table.runs + record.offset;
  const uint8_t* end = pair + record.length;
  for (; pair < end; pair += 2) {
    if (out->size() + pair[0] > expected) return false;
    out->insert(out->end(), pair[0], pair[1]);
  }
  return out->size() == expected;
}

MaskSet::MaskSet(const MaskTable& table, int width, int height) {
  const size_t expected = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < table.count; ++i) {
    const MaskRecord& record = table.records[i];
    if (!record.name) continue;
    std::vector<uint8_t> decoded;
    if (!DecodeMaskRecord(table, record, expected, &decoded)) continue;
    bytes_[record.name] = std::move(decoded);
  }
  for (auto& [name, data] : bytes_) masks_[name] = CoverageMask{width, height, data.data()};
}

const CoverageMask* MaskSet::Find(const std::string& name) const {
  auto it = masks_.find(name);
  return it == masks_.end() ? nullptr : &it->second;
}

const CoverageMask* BirdGlyphMask() { return ToolkitMasks().Find("bird"); }
const CoverageMask* BugGlyphMask() { return ToolkitMasks().Find("bug"); }
const CoverageMask* GhostGlyphMask() { return ToolkitMasks().Find("ghost"); }
const CoverageMask* IncognitoGlyphMask() { return ToolkitMasks().Find("incognito"); }
const CoverageMask* DownloadGlyphMask() { return ToolkitMasks().Find("download"); }

std::vector<uint8_t> ScaleGlyphMask(const CoverageMask& mask, COLORREF colour, int size) {
  const int n = size < 1 ? mask.width : size;
  if (n < 1 || mask.width < 1 || mask.height < 1 || !mask.pixels) return {};
  std::vector<uint8_t> out(static_cast<size_t>(n) * n * 4);
  const double sx = static_cast<double>(mask.width) / n;
  const double sy = static_cast<double>(mask.height) / n;
  const int red = GetRValue(colour), green = GetGValue(colour), blue = GetBValue(colour);
  for (int r = 0; r < n; ++r) {
    const int y0 = static_cast<int>(r * sy);
    const int y1 = std::min(std::max(static_cast<int>((r + 1) * sy), y0 + 1), mask.height);
    for (int c = 0; c < n; ++c) {
      const int x0 = static_cast<int>(c * sx);
      const int x1 = std::min(std::max(static_cast<int>((c + 1) * sx), x0 + 1), mask.width);
      double sum = 0;
      for (int y = y0; y < y1; ++y) {
        const uint8_t* row = mask.pixels + static_cast<size_t>(y) * mask.width;
        for (int x = x0; x < x1; ++x) sum += row[x];
      }
      const int cells = (x1 - x0) * (y1 - y0);
      const double v = cells > 0 ? sum / cells : 0.0;
      const int alpha = static_cast<int>(std::min(v + 0.5, 255.0));
      uint8_t* px = out.data() + (static_cast<size_t>(r) * n + c) * 4;
      px[0] = static_cast<uint8_t>(blue * alpha / 255);
      px[1] = static_cast<uint8_t>(green * alpha / 255);
      px[2] = static_cast<uint8_t>(red * alpha / 255);
      px[3] = static_cast<uint8_t>(alpha);
    }
  }
  return out;
}

}  // namespace ixo_client
