// The owned-table file's direct writer and reader against the general JSON
// value, writer and reader: the same bytes for every table, the same table
// for every text.
#include "ixo_sync_owned_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"

namespace ixo_client {
namespace {

// The file built as a value tree member by member, the way the format
// describes it, and pretty-printed by the JSON writer.
std::string ValueTreeText(const OwnedTable& table) {
  base::DictValue cursors;
  for (const auto& [key, row] : table.rows) {
    base::DictValue o;
    o.Set("entityId", row.entityId);
    // The 64-bit members go in as decimal text, not as JSON numbers. A double is exact only up to
    // 2^53, so INT64_MAX, 9223372036854775807 in FullRow, would not survive as one.
    o.Set("version", std::to_string(row.version));
    WriteBase64Member(o, "reconciled", row.reconciled);
    WriteBase64Member(o, "server", row.server);
    // An unset optional leaves its member out, while a set but empty one still writes the member.
    // The default row and the "empties" row of SampleTables hold the two cases apart.
    if (row.ownerUuid) o.Set("ownerUuid", *row.ownerUuid);
    WriteBase64Member(o, "pendingApply", row.pendingApply);
    if (row.pendingOwnerUuid) o.Set("pendingOwnerUuid", *row.pendingOwnerUuid);
    // This flag is written only when true, unlike pendingTombstone and pendingDelete below, which
    // are written for false as well. The direct writer has to keep the same difference for the
    // bytes to match.
    if (row.parkedForScope) o.Set("parkedForScope", true);
    o.Set("pendingTombstone", row.pendingTombstone);
    if (row.pendingPartnerLineage) o.Set("pendingPartnerLineage", *row.pendingPartnerLineage);
    o.Set("pendingDelete", row.pendingDelete);
    o.Set("deleteDecidedAtMs", std::to_string(row.deleteDecidedAtMs));
    o.Set("deleteRejectRounds", static_cast<int>(row.deleteRejectRounds));
    if (row.rekeyRejectRounds) o.Set("rekeyRejectRounds", static_cast<int>(*row.rekeyRejectRounds));
    if (row.deletedAtMs) o.Set("deletedAtMs", std::to_string(*row.deletedAtMs));
    cursors.Set(key, std::move(o));
  }
  base::DictValue object;
  object.Set("formatVersion", static_cast<int>(table.formatVersion));
  object.Set("cursors", std::move(cursors));
  std::string text;
  // A non-fatal check, since ASSERT_TRUE needs a function that returns void. On failure the test
  // is marked failed and whatever text there is goes back to the comparison.
  EXPECT_TRUE(WriteJsonWithOptions(object, JsonWriteOptions::kPrettyPrint, &text));
  return text;
}

// What the general reader makes of a text: false when it is no object.
bool ValueTreeRead(std::string_view text, int* format, OwnedTable* table) {
  std::optional<base::DictValue> object = ParseJsonDict(text, 0, kJsonDepthLimit);
  if (!object) return false;
  // The format number and the rows come back separately, and the result is true for any text that
  // parses to an object. An unusual format or a malformed row therefore shows up in the outputs,
  // not in the return value.
  ReadOwnedTableObject(*object, format, table);
  return true;
}

// Sets every member, with the integers at the ends of their ranges, so that sign handling and the
// longest decimal forms are written and read.
OwnedTableRow FullRow() {
  OwnedTableRow row;
  row.entityId = "srv-1";
  row.version = INT64_MAX;
  // The explicit length is needed: the first byte is NUL, and a string built from the bare literal
  // would be empty. Four bytes leave one over after a group of three, which makes Base64 padding.
  row.reconciled = std::string("\x00\x01\xff\xfe", 4);
  // These three bytes split into the six-bit values 62, 63, 62, 63, the two Base64 symbols that
  // are neither letters nor digits.
  row.server = std::string("\xfb\xff\xbf", 3);
  row.ownerUuid = "0f8e6c1a-9d2b-4e7f-8a31-5c6d7e8f9a0b";
  row.pendingApply = std::string("p", 1);
  row.pendingOwnerUuid = "G1";
  row.parkedForScope = true;
  row.pendingTombstone = true;
  row.pendingPartnerLineage = "lineage/1";
  row.pendingDelete = true;
  row.deleteDecidedAtMs = 1700000000001;
  row.deleteRejectRounds = INT32_MAX;
  row.rekeyRejectRounds = INT32_MIN;
  row.deletedAtMs = INT64_MIN;
  return row;
}

// Tables that reach every member, every payload length modulo three,
// escapes and text above ASCII in keys and in strings.
std::vector<OwnedTable> SampleTables() {
  std::vector<OwnedTable> tables;
  // Later tests pick tables by position: 0, 1 and 2 must hold only well-formed UTF-8, and 2 is
  // also the one that gets truncated. Add new tables at the end, or adjust those tests.
  tables.push_back(OwnedTable{});
  {
    OwnedTable t;
    t.rows["only"] = OwnedTableRow{};
    tables.push_back(t);
  }
  {
    OwnedTable t;
    t.rows["full"] = FullRow();
    OwnedTableRow empties;
    // Set but empty, which must stay distinct from unset when this table is compared whole after
    // reading back.
    empties.reconciled = "";
    empties.server = "";
    empties.pendingApply = "";
    empties.ownerUuid = "";
    empties.pendingOwnerUuid = "";
    empties.pendingPartnerLineage = "";
    empties.rekeyRejectRounds = 0;
    empties.deletedAtMs = 0;
    empties.version = -1;
    empties.deleteDecidedAtMs = -9000000000LL;
    empties.deleteRejectRounds = -3;
    t.rows["empties"] = empties;
    // Lengths 1 to 7 meet each remainder modulo three at least twice: 1, 4 and 7 leave one byte
    // over, 2 and 5 leave two, 3 and 6 none. Seven is also the length of the literal cut below, so
    // a larger bound needs a longer literal.
    for (int length = 1; length <= 7; ++length) {
      OwnedTableRow r;
      r.entityId = "e" + std::to_string(length);
      r.reconciled = std::string(static_cast<size_t>(length), '\xa5');
      r.server = std::string("abcdefg", static_cast<size_t>(length));
      t.rows["len" + std::to_string(length)] = r;
      // Both snapshots alike, as one block and as two, with and without a
      // member written between them.
      OwnedTableRow same = r;
      same.server = same.reconciled;
      same.rekeyRejectRounds = length;
      t.rows["same" + std::to_string(length)] = same;
      OwnedTableRow equal = r;
      // Building from a fresh copy of the string gives equal bytes in separate storage. A writer
      // that reuses text when both snapshots share a block must still give the same output here.
      equal.server = SharedBytes(std::string(*equal.reconciled));
      t.rows["equal" + std::to_string(length)] = equal;
    }
    tables.push_back(t);
  }
  {
    OwnedTable t;
    OwnedTableRow r = FullRow();
    r.entityId = "quote\" back\\slash <tag> tab\t nl\n cr\r ctl\x01\x1f del\x7f";
    // Two, three and four byte sequences, among them the line separator U+2028 and the paragraph
    // separator U+2029, which some JSON writers escape although they are valid in a string.
    r.ownerUuid = "caf\xc3\xa9 \xe2\x80\xa8 sep \xe2\x80\xa9 \xf0\x9f\x98\x80";
    // Two bytes that can never occur in UTF-8, and at the end a lead byte with nothing after it.
    // Such text need not read back unchanged, so this table is compared with the general reader's
    // result and not with its source.
    r.pendingOwnerUuid = "bad \xff\xfe utf-8 \xc3";
    // Ten counts the embedded NUL: three bytes, the NUL, then six. Without the length the string
    // would stop at "nul".
    r.pendingPartnerLineage = std::string("nul\0inside", 10);
    t.rows["k\xc3\xa9y \"q\" <\\>"] = r;
    t.rows["bad\xff key"] = OwnedTableRow{};
    t.rows[""] = FullRow();
    t.rows["scope|pin/1"] = OwnedTableRow{};
    tables.push_back(t);
  }
  {
    OwnedTable t;
    // The writer must put out the table's own number and not a constant 1.
    t.formatVersion = 7;
    t.rows["a"] = FullRow();
    tables.push_back(t);
  }
  return tables;
}

TEST(IxoOwnedTableTextTest, TextIsTheValueTreeWritersBytes) {
  for (const OwnedTable& table : SampleTables()) {
    EXPECT_EQ(OwnedTableText(table), ValueTreeText(table));
  }
}

// A table larger than a part of its text: rows whose payloads make about
// 1.5 KB of text each.
OwnedTable ManyRowTable(int rows) {
  // 500 bytes become 668 Base64 characters, so the two payloads alone take 1336 per row. The
  // letters change from one row number to the next, so rows that are swapped, dropped or repeated
  // change the text.
  OwnedTable table;
  for (int i = 0; i < rows; ++i) {
    OwnedTableRow row;
    row.entityId = "entity-" + std::to_string(i);
    row.version = i + 1;
    row.reconciled = std::string(500, static_cast<char>('A' + i % 26));
    row.server = std::string(500, static_cast<char>('a' + i % 26));
    row.ownerUuid = "owner-" + std::to_string(i % 7);
    table.rows["key-" + std::to_string(i)] = row;
  }
  return table;
}

TEST(IxoOwnedTableTextTest, TextInPartsIsTheWholeTextCutBetweenRows) {
  std::vector<OwnedTable> tables = SampleTables();
  tables.push_back(ManyRowTable(2000));
  for (size_t t = 0; t < tables.size(); ++t) {
    const std::string whole = OwnedTableText(tables[t]);
    // Size 1 asks for a cut after every row. At 1 MiB the 2000-row table, about 3 MB of text,
    // still needs more than one part.
    for (size_t part_size : {size_t{1}, size_t{700}, size_t{1} << 20}) {
      SCOPED_TRACE(testing::Message() << "table " << t << ", parts of " << part_size);
      std::vector<std::string> parts;
      ASSERT_TRUE(WriteOwnedTableText(tables[t], part_size, [&](std::string_view part) {
        // The bytes are copied out during the call, so the test does not depend on the view
        // staying valid afterwards.
        parts.emplace_back(part);
        return true;
      }));
      std::string joined;
      for (const std::string& part : parts) joined += part;
      EXPECT_EQ(joined.size(), whole.size());
      // Compared as a bool so that a mismatch does not print megabytes of text. The size check
      // before it gives a first hint of what differs.
      EXPECT_TRUE(joined == whole);
      // Every part but the last ends a row and holds at least a part's bytes.
      const std::string row_end = "\r\n      }";
      // The loop condition adds to i instead of subtracting from size(), which would wrap for an
      // empty list. row_end is 9 bytes: CR, LF, six spaces and the brace that closes a row two
      // levels down.
      for (size_t i = 0; i + 1 < parts.size(); ++i) {
        EXPECT_GE(parts[i].size(), std::max(part_size, row_end.size()));
        EXPECT_EQ(parts[i].substr(parts[i].size() - row_end.size()), row_end);
      }
      if (part_size == 1) {
        // One part for each row, and a last one for the text that closes the cursors and the file.
        // An empty table gives exactly one part.
        EXPECT_EQ(parts.size(), tables[t].rows.size() + 1);
      }
    }
  }
  // A refused part ends the writing.
  int calls = 0;
  EXPECT_FALSE(WriteOwnedTableText(ManyRowTable(50), 100, [&](std::string_view) {
    // Accepts two parts and refuses the third. A count of exactly 3 shows that nothing is handed
    // over after the refusal, although most of the 50 rows are still to come.
    return ++calls < 3;
  }));
  EXPECT_EQ(calls, 3);
}

// Pieces end at every row count around a seam, with no helper (the caller
// makes every piece), one, and more helpers than pieces.
TEST(IxoOwnedTableTextTest, TextMadeInPiecesIsTheWholeText) {
  std::vector<OwnedTable> tables = SampleTables();
  // With pieces of 3 rows, these counts give a short piece (1, 2), an exact one (3), a full one
  // with a remainder (4, 5) and 3 + 3 + 1 (7). With pieces of 64, 300 rows make four full pieces
  // and one of 44.
  for (int rows : {1, 2, 3, 4, 5, 7, 300}) tables.push_back(ManyRowTable(rows));
  for (size_t t = 0; t < tables.size(); ++t) {
    const std::string whole = OwnedTableText(tables[t]);
    for (const unsigned helpers : {0u, 1u, 3u, 8u}) {
      for (const size_t piece_rows : {size_t{1}, size_t{3}, size_t{64}}) {
        SCOPED_TRACE(testing::Message() << "table " << t << ", " << helpers
                                        << " helpers, pieces of " << piece_rows);
        std::string joined;
        ASSERT_TRUE(WriteOwnedTableTextInPieces(tables[t], piece_rows, helpers,
                                                [&](std::string_view part) {
                                                  // Appends without a lock, so the test relies on
                                                  // parts arriving one at a time and in text order,
                                                  // however many helpers make the pieces.
                                                  joined += part;
                                                  return true;
                                                }));
        EXPECT_EQ(joined.size(), whole.size());
        EXPECT_TRUE(joined == whole);
      }
    }
  }
  // A refused part ends the writing, with helpers still making pieces.
  int calls = 0;
  // 500 rows at 2 a piece are 250 pieces, so the refusal at the third call comes while most of
  // them are still unwritten. The call must then return false without another call to the sink.
  EXPECT_FALSE(WriteOwnedTableTextInPieces(ManyRowTable(500), 2, 3, [&](std::string_view) {
    return ++calls < 3;
  }));
  EXPECT_EQ(calls, 3);
}

// A large table saved again and again after every kind of change: each
// file holds the text of the table as it is then.
TEST(IxoOwnedTableTextTest, EachSaveOfALargeTableHoldsItsTextAfterEveryChange) {
  // Declared before the file object, so it is destroyed after it.
  ixo_test::TempDir dir;
  // One file object serves every save below, so anything it carries over from one save to the next
  // is tested against a table that has since changed.
  OwnedTableFile file(dir.Child(L"cursors.json"));
  OwnedTable table = ManyRowTable(9000);
  // The changes share the table by reference and build on each other, so their order matters:
  // "key-8999", for example, exists only because the table starts with 9000 rows.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"as made", [] {}},
      {"a row inserted", [&] { table.rows["key-4500a"] = table.rows["key-7"]; }},
      {"a row changed",
       [&] {
         OwnedTableRow& row = table.rows["key-4500"];
         // The server payload shrinks from 500 bytes to 7, in Base64 from 668 characters to 12, so
         // the text after this row moves within the file.
         row.server = std::string("changed");
         row.version = 77;
         row.pendingTombstone = true;
       }},
      {"a row deleted", [&] { table.rows.erase("key-8999"); }},
      {"the first row deleted", [&] { table.rows.erase(table.rows.begin()); }},
      {"a row inserted back", [&] { table.rows["key-0"] = OwnedTableRow{}; }},
      {"unchanged", [] {}},
      {"reset", [&] { table = OwnedTable{}; }},
      {"filled again", [&] { table = ManyRowTable(8500); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    ASSERT_TRUE(file.Save(table));
    const std::string text = ixo_test::ReadFileBytes(dir.Child(L"cursors.json"));
    EXPECT_EQ(text.size(), OwnedTableText(table).size());
    EXPECT_TRUE(text == OwnedTableText(table));
  }
}

TEST(IxoOwnedTableTextTest, AFileSavedInPartsHoldsTheTableText) {
  ixo_test::TempDir dir;
  OwnedTableFile file(dir.Child(L"cursors.json"));
  for (int rows : {0, 3, 3000}) {
    SCOPED_TRACE(rows);
    const OwnedTable table = ManyRowTable(rows);
    ASSERT_TRUE(file.Save(table));
    const std::string text = ixo_test::ReadFileBytes(dir.Child(L"cursors.json"));
    EXPECT_EQ(text.size(), OwnedTableText(table).size());
    EXPECT_TRUE(text == OwnedTableText(table));
    // Starts at the opposite of the expected value, so the check below also proves that Load
    // writes it.
    bool lost = true;
    EXPECT_EQ(file.Load(rows > 0, &lost).rows, table.rows);
    EXPECT_FALSE(lost);
  }
}

TEST(IxoOwnedTableTextTest, TextReadsBackAsTheGeneralReaderReadsIt) {
  for (const OwnedTable& table : SampleTables()) {
    const std::string text = OwnedTableText(table);
    // No sample uses -1 as its format, so a parser that leaves the number unwritten is caught.
    int format = -1;
    OwnedTable fast;
    ASSERT_TRUE(ParseOwnedTableText(text, &format, &fast)) << text;
    int general_format = -1;
    OwnedTable general;
    ASSERT_TRUE(ValueTreeRead(text, &general_format, &general));
    EXPECT_EQ(format, table.formatVersion);
    EXPECT_EQ(format, general_format);
    EXPECT_EQ(fast.rows, general.rows) << text;
    // The number found in the text is reported only through format. The table keeps 1 even for the
    // sample written with 7.
    EXPECT_EQ(fast.formatVersion, 1);
  }
  // Tables whose text is well-formed UTF-8 come back whole.
  for (size_t i : {0u, 1u, 2u}) {
    const OwnedTable table = SampleTables()[i];
    int format = 0;
    OwnedTable back;
    ASSERT_TRUE(ParseOwnedTableText(OwnedTableText(table), &format, &back));
    EXPECT_EQ(back.rows, table.rows);
  }
}

TEST(IxoOwnedTableTextTest, EveryShapeOfTextReadsAsTheGeneralReaderReadsIt) {
  // No case spells out its expected result, since the general reader decides it and only agreement
  // is tested. The number cases sit at the edges: 2147483647 is the largest 32-bit value and
  // 2147483648 one past it, while 3.0 and 3e0 are whole numbers spelled as fractions or with an
  // exponent.
  const char* cases[] = {
      // Compact, spaced, tabbed and out-of-order forms of plain rows.
      R"({"cursors":{"a":{"entityId":"x","version":"5"},"b":{}},"formatVersion":1})",
      "{ \"cursors\" :\t{\n\"a\"\r:{ \"version\" : \"7\" , \"pendingDelete\":true }\n} ,"
      " \"formatVersion\" : 1 }\n\n",
      R"({"formatVersion":1,"cursors":{"a":{"entityId":"x"}}})",
      R"({"cursors":{"b":{"entityId":"1"},"a":{"entityId":"2"}},"formatVersion":1})",
      // Duplicates: of a row key, of a member, of the top-level members.
      R"({"cursors":{"a":{"entityId":"1"},"a":{"entityId":"2"}},"formatVersion":1})",
      R"({"cursors":{"a":{"version":"1","version":"2"}},"formatVersion":1})",
      R"({"cursors":{"a":{}},"formatVersion":1,"formatVersion":2})",
      R"({"cursors":{"a":{}},"cursors":{"b":{}},"formatVersion":1})",
      // Members of the wrong type or shape.
      R"({"cursors":{"a":{"version":5,"entityId":7,"pendingDelete":1,"server":"!!"}},"formatVersion":1})",
      R"({"cursors":{"a":{"deleteRejectRounds":3.0,"rekeyRejectRounds":3e0}},"formatVersion":1})",
      R"({"cursors":{"a":{"deleteRejectRounds":2147483647,"rekeyRejectRounds":-2147483648}},"formatVersion":1})",
      R"({"cursors":{"a":{"deleteRejectRounds":2147483648,"rekeyRejectRounds":-0}},"formatVersion":1})",
      R"({"cursors":{"a":{"deleteRejectRounds":999999999,"rekeyRejectRounds":-999999999}},"formatVersion":1})",
      R"({"cursors":{"a":{"deleteRejectRounds":0123}},"formatVersion":1})",
      R"({"cursors":{"a":{"parkedForScope":null,"pendingTombstone":"true"}},"formatVersion":1})",
      R"({"cursors":{"a":{"deletedAtMs":"12x","version":"-","deleteDecidedAtMs":" 4"}},"formatVersion":1})",
      R"({"cursors":{"a":{"reconciled":"QQ=","server":"QQ==","pendingApply":"Q=Q="}},"formatVersion":1})",
      R"({"cursors":{"a":"not a row","b":[1],"c":{}},"formatVersion":1})",
      R"({"cursors":[],"formatVersion":1})",
      // Unknown members, escapes, text above ASCII, comments.
      R"({"cursors":{"a":{"entityId":"x","later":{"deep":[1,2]}}},"formatVersion":1,"more":true})",
      R"({"cursors":{"\u0061":{"entityId":"\"x\\\u00e9"}},"formatVersion":1})",
      "{\"cursors\":{\"k\xc3\xa9\":{\"ownerUuid\":\"\xe2\x82\xac\"}},\"formatVersion\":1}",
      "{\"cursors\":{/* note */\"a\":{}},\"formatVersion\":1}",
      // Formats other than 1.
      R"({"cursors":{"a":{"entityId":"x"}},"formatVersion":2})",
      R"({"cursors":{"a":{"entityId":"x"}},"formatVersion":"1"})",
      R"({"cursors":{"a":{"entityId":"x"}},"formatVersion":1.5})",
      R"({"cursors":{"a":{"entityId":"x"}}})",
      // No object at all.
      "", "[]", "null", "{", R"({"cursors":{}} trailing)", "\xef\xbb\xbf{}",
      R"({"cursors":{"a":{"entityId":"x"}},"formatVersion":1}})",
      R"({"cursors":{"a":{"pendingDelete":tru}},"formatVersion":1})",
      R"({"cursors":{"a":{"pendingDelete":truex}},"formatVersion":1})",
  };
  for (const char* text : cases) {
    // Both formats start at -1, so a text without formatVersion still compares equal if both
    // readers leave it alone, and differs if only one writes a number.
    int format = -1;
    OwnedTable fast;
    const bool fast_ok = ParseOwnedTableText(text, &format, &fast);
    int general_format = -1;
    OwnedTable general;
    const bool general_ok = ValueTreeRead(text, &general_format, &general);
    ASSERT_EQ(fast_ok, general_ok) << text;
    // When both refuse the text, what they left in their outputs is not compared.
    if (!fast_ok) continue;
    EXPECT_EQ(format, general_format) << text;
    EXPECT_EQ(fast.rows, general.rows) << text;
  }
}

TEST(IxoOwnedTableTextTest, TruncatedTextIsNoTable) {
  OwnedTable table = SampleTables()[2];
  const std::string text = OwnedTableText(table);
  // One past the last brace, where the object is complete. Any text after it is only trailing
  // space, so longer prefixes would be valid tables and the loop must stop short of this length.
  const size_t end = text.rfind('}') + 1;
  for (size_t cut = 0; cut < end; ++cut) {
    int format = 0;
    OwnedTable back;
    EXPECT_FALSE(ParseOwnedTableText(std::string_view(text).substr(0, cut), &format, &back))
        << cut;
  }
  int format = 0;
  OwnedTable back;
  // The shortest complete prefix is accepted, which shows that the refusals above came from the
  // cut and not from something else in the text.
  ASSERT_TRUE(ParseOwnedTableText(std::string_view(text).substr(0, end), &format, &back));
  EXPECT_EQ(back.rows, table.rows);
}

TEST(IxoOwnedTableTextTest, TruncatedFileLoadsEmptyIsMovedAsideAndIsWrittenAgain) {
  ixo_test::TempDir dir;
  const std::wstring path = dir.Child(L"pins-cursors.json");
  OwnedTable table;
  for (int i = 0; i < 50; ++i) table.rows["item" + std::to_string(i)] = FullRow();
  OwnedTableFile file(path);
  ASSERT_TRUE(file.Save(table));
  const std::string whole = ixo_test::ReadFileBytes(path);
  EXPECT_EQ(whole, ValueTreeText(table));
  ixo_test::WriteFileBytes(path, whole.substr(0, whole.size() / 2));

  bool lost = false;
  EXPECT_TRUE(file.Load(/*had_records=*/true, &lost).rows.empty());
  EXPECT_TRUE(lost);
  // A damaged file must not lock the object, since the Save below has to write a new file at the
  // same path.
  EXPECT_FALSE(file.read_only());
  EXPECT_FALSE(ixo_test::FileExists(path));  // moved aside, not read again as a table
  ASSERT_TRUE(file.Save(table));
  EXPECT_EQ(file.Load(true, &lost).rows, table.rows);
  // lost still holds true from the first Load, so this shows that a good load clears it.
  EXPECT_FALSE(lost);
}

TEST(IxoOwnedTableTextTest, LargeTableRoundTripsThroughTheFile) {
  ixo_test::TempDir dir;
  OwnedTable table;
  for (int i = 0; i < 10000; ++i) {
    // Counting from 100000 keeps every number at six digits, up to 109999, so the text order of
    // the keys is also their numeric order.
    OwnedTableRow& row = table.rows["bookmark-" + std::to_string(100000 + i)];
    row.entityId = "srv-" + std::to_string(i);
    row.version = 1000 + i;
    // The cast wraps, so the fill byte runs through all 256 values, and lengths 40 to 46 cover
    // every remainder modulo three.
    row.reconciled = std::string(static_cast<size_t>(40 + i % 7), static_cast<char>(i));
    row.server = row.reconciled;
    row.ownerUuid = "space-" + std::to_string(i % 100);
    // Gives unset, empty and filled payloads in one table: row 1 has none, row 15 has one of
    // length 0, and row 3 has three bytes.
    if (i % 3 == 0) row.pendingApply = std::string(static_cast<size_t>(i % 5), 'x');
    if (i % 11 == 0) row.deletedAtMs = 1700000000000LL + i;
  }
  OwnedTableFile file(dir.Child(L"bookmarks-cursors.json"));
  ASSERT_TRUE(file.Save(table));
  // Checked against the value tree and not OwnedTableText, so that an error shared by the direct
  // writer and the file's save path would still show.
  EXPECT_EQ(ixo_test::ReadFileBytes(dir.Child(L"bookmarks-cursors.json")), ValueTreeText(table));
  bool lost = true;
  EXPECT_EQ(file.Load(true, &lost).rows, table.rows);
  EXPECT_FALSE(lost);
}

}  // namespace
}  // namespace ixo_client
