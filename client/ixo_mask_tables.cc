// The artwork tables, with a compile-time check that every record decodes to
// exactly one 48 x 48 mask inside its table.
#include "ixo_glyph_masks.h"

namespace ixo_client {
namespace {

#include "ixo_mask_data.inc"

// Runs are byte pairs whose first byte is a repeat count; the counts of one record must add up to
// kMaskBytes. An odd length would leave half a pair.
template <size_t R, size_t N>
constexpr bool AllRecordsDecode(const MaskRecord (&records)[R], const unsigned char (&runs)[N]) {
  for (size_t i = 0; i < R; ++i) {
    const MaskRecord& r = records[i];
    // Testing the offset first keeps N - r.offset from wrapping. With N = 10, offset 8 and length
    // 4, 4 > 2 rejects the record.
    if (r.length % 2 != 0 || r.offset > N || r.length > N - r.offset) return false;
    size_t total = 0;
    for (size_t k = r.offset; k < r.offset + r.length; k += 2) total += runs[k];
    if (total != kMaskBytes) return false;
  }
  return true;
}

static_assert(AllRecordsDecode(kGlyphMaskRecords, kGlyphMaskRuns),
              "a glyph mask record does not decode to 48 x 48");
static_assert(AllRecordsDecode(kBuiltinIconRecords, kBuiltinIconRuns),
              "a built-in icon record does not decode to 48 x 48");
static_assert(AllRecordsDecode(kToolkitMaskRecords, kToolkitMaskRuns),
              "a toolkit mask record does not decode to 48 x 48");
// Adding or removing a record breaks the build until the count here is changed too.
static_assert(sizeof(kGlyphMaskRecords) / sizeof(MaskRecord) == 158);
static_assert(sizeof(kBuiltinIconRecords) / sizeof(MaskRecord) == 34);

// R and N are deduced from the arrays, so the stored sizes always match the data.
template <size_t R, size_t N>
MaskTable MakeTable(const MaskRecord (&records)[R], const unsigned char (&runs)[N]) {
  return MaskTable{records, R, runs, N};
}

}  // namespace

const MaskTable& GlyphMaskTable() {
  // Built once, on the first call, even when several threads arrive together.
  static const MaskTable table = MakeTable(kGlyphMaskRecords, kGlyphMaskRuns);
  return table;
}

const MaskTable& BuiltinIconTable() {
  static const MaskTable table = MakeTable(kBuiltinIconRecords, kBuiltinIconRuns);
  return table;
}

const MaskTable& ToolkitMaskTable() {
  static const MaskTable table = MakeTable(kToolkitMaskRecords, kToolkitMaskRuns);
  return table;
}

}  // namespace ixo_client
