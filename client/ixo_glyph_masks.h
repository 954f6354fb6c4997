// Monochrome icons as 8-bit coverage masks: run-length-coded mask tables and
// the sets decoded from them, the conversion of a mask into coloured
// premultiplied pixels at any square size, and four masks built into the
// toolkit. Tables and sets are built once and never freed; a record that does
// not decode to its declared 48 x 48 size is left out of its set.
#pragma once

#include "ixo_windows.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ixo_client {

inline constexpr int kMaskSide = 48;
inline constexpr size_t kMaskBytes = kMaskSide * kMaskSide;

struct CoverageMask {
  int32_t width;
  int32_t height;
  const uint8_t* pixels;
};

struct MaskRecord {
  const char* name;
  uint32_t offset;
  uint32_t length;
};

struct MaskTable {
  const MaskRecord* records;
  size_t count;
  const uint8_t* runs;
  size_t runBytes;
};

// Name-to-mask map decoded from one mask table; owns the decoded bytes.
class MaskSet {
 public:
  explicit MaskSet(const MaskTable& table, int width = kMaskSide, int height = kMaskSide);
  MaskSet(const MaskSet&) = delete;
  MaskSet& operator=(const MaskSet&) = delete;

  // Null for an absent name.
  const CoverageMask* Find(const std::string& name) const;
  size_t size() const { return masks_.size(); }

 private:
  std::map<std::string, std::vector<uint8_t>> bytes_;
  std::map<std::string, CoverageMask> masks_;
};

// Decodes one record's (count, value) pairs; false when they reach past the
// table's run bytes or do not make exactly `expected` bytes.
[[nodiscard]] bool DecodeMaskRecord(const MaskTable& table, const MaskRecord& record,
                                    size_t expected, std::vector<uint8_t>* out);

const CoverageMask* BirdGlyphMask();
const CoverageMask* BugGlyphMask();
const CoverageMask* GhostGlyphMask();
// The incognito Space's masked face, where no font has its emoji.
const CoverageMask* IncognitoGlyphMask();
const CoverageMask* DownloadGlyphMask();

// size x size premultiplied BGRA pixels (top row first) of the mask, area
// averaged, in the colour; size < 1 means the mask's width.
std::vector<uint8_t> ScaleGlyphMask(const CoverageMask& mask, COLORREF colour, int size);

// The committed tables made by tools/make_masks.py.
const MaskTable& GlyphMaskTable();
const MaskTable& BuiltinIconTable();
const MaskTable& ToolkitMaskTable();

}  // namespace ixo_client
