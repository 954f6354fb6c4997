#include "ixo_emoji.h"

#include "common/ixo_test_util.h"
#include "ixo_glyphs.h"
#include "ixo_logging.h"
#include "ixo_text_conversion.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

namespace ixo_client {
namespace {

const std::string kNinja = "\xF0\x9F\xA5\xB7";             // U+1F977
const std::string kHeartVs = "\xE2\x9D\xA4\xEF\xB8\x8F";   // U+2764 U+FE0F
const std::string kHeart = "\xE2\x9D\xA4";                 // U+2764

EmojiCatalog Parse(const std::string& json) {
  EmojiCatalog catalog;
  EXPECT_TRUE(ParseEmojiCatalog(json, &catalog)) << json;
  return catalog;
}

TEST(IxoIconRefTest, NormalizeResolvesGlyphNamesAliasesAndLegacyNumbers) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {"mail", "ixo:ixo-icon-mail"},
      {"ixo:mail", "ixo:ixo-icon-mail"},
      {" \t ixo-icon-mail \r\n", "ixo:ixo-icon-mail"},
      {"ixo:ixo-icon-mail", "ixo:ixo-icon-mail"},
      {"12", "ixo:ixo-icon-truck"},
      {"ixo:12", "ixo:ixo-icon-truck"},
      {"ixo-icon-12", "ixo:ixo-icon-truck"},
      {"ixo:ixo-icon-12", "ixo:ixo-icon-truck"},
      {"48", "ixo:ixo-icon-map"},
      {"47", "ixo:ixo-icon-mail"},
      {"01", "ixo:ixo-icon-rss"},
      {"1", "ixo:ixo-icon-number-1"},
      {"A", "ixo:ixo-icon-letter-a"},
      {"49", ""},
      {"0", "ixo:ixo-icon-number-0"},
      {"00", ""},
      {"ixo-icon-123", ""},
      {"", ""},
      {"   \r\n", ""},
      {"ixo:", ""},
      {"emoji:", ""},
      {"no-such-thing", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizeIconRef(c.input), c.expected) << "input: [" << c.input << "]";
  }
}

TEST(IxoIconRefTest, NormalizeResolvesEmojiIdentifiersInAnyCaseAndEmojiText) {
  EXPECT_EQ(NormalizeIconRef("emoji:1F977"), "emoji:1F977");
  EXPECT_EQ(NormalizeIconRef("emoji:1f977"), "emoji:1F977");
  EXPECT_EQ(NormalizeIconRef("1f977"), "emoji:1F977");
  EXPECT_EQ(NormalizeIconRef(" 1F977\n"), "emoji:1F977");
  EXPECT_EQ(NormalizeIconRef(kNinja), "emoji:1F977");
  EXPECT_EQ(NormalizeIconRef("emoji:" + kNinja), "emoji:1F977");
  EXPECT_EQ(NormalizeIconRef(kHeartVs), "emoji:2764");
  EXPECT_EQ(NormalizeIconRef(kHeart), "emoji:2764");
  EXPECT_EQ(NormalizeIconRef("emoji:1F977-1F3FB"), "emoji:1F977-1F3FB");
}

TEST(IxoIconRefTest, EmojiTextLookupPrefersFirstIdentifierInByteOrder) {
  EmojiCatalog catalog = Parse(
      R"({"groups":[{"name":"g","items":[)"
      R"({"id":"B1","text":")" + kHeartVs + R"("},)"
      R"({"id":"A1","text":")" + kHeart + R"("},)"
      R"({"id":"C1","text":")" + kHeart + R"("}]}]})");
  EXPECT_EQ(EmojiIdForTextIn(catalog, kHeart), "A1");
  EXPECT_EQ(EmojiIdForTextIn(catalog, kHeartVs), "A1");
  EXPECT_EQ(EmojiIdForTextIn(catalog, "\xEF\xB8\x8F"), "");
  EXPECT_EQ(NormalizeIconRefIn(catalog, kHeartVs), "emoji:A1");
  // The upper-case retry turns a lower-case identifier into a stored one.
  EXPECT_EQ(NormalizeIconRefIn(catalog, "emoji:c1"), "emoji:C1");
  EXPECT_EQ(NormalizeIconRefIn(catalog, "emoji:D1"), "");
}

TEST(IxoIconRefTest, ValidityAndTextOfReferences) {
  EXPECT_TRUE(IsValidIconRef("ixo:anything-at-all"));
  EXPECT_TRUE(IsValidIconRef("emoji:1F977"));
  EXPECT_FALSE(IsValidIconRef("ixo:"));
  EXPECT_FALSE(IsValidIconRef("emoji:"));
  EXPECT_FALSE(IsValidIconRef("emoji:1f977"));
  EXPECT_FALSE(IsValidIconRef("emoji:NOPE"));
  EXPECT_FALSE(IsValidIconRef(""));
  EXPECT_FALSE(IsValidIconRef("mail"));

  EXPECT_EQ(IconRefText("emoji:1F977"), kNinja);
  EXPECT_EQ(IconRefText("ixo:ixo-icon-letter-a"), "A");
  EXPECT_EQ(IconRefText("ixo:not-in-table"), "");
  EXPECT_EQ(IconRefText("ixo:ixo-icon-mail"), GlyphText("ixo-icon-mail"));
  EXPECT_FALSE(IconRefText("ixo:ixo-icon-mail").empty());
  EXPECT_EQ(IconRefText("1F977"), "");
}

TEST(IxoIconRefTest, CanonicalGlyphNameMapsLegacyNumbersInReverseRowOrder) {
  const auto& table = GlyphTable::Get();
  ASSERT_GT(table.size(), 47u);
  for (int n = 1; n <= 47; ++n) {
    char name[32];
    snprintf(name, sizeof(name), "ixo-icon-%d", n);
    EXPECT_EQ(CanonicalGlyphName(name), table[47 - n].name) << name;
  }
  EXPECT_EQ(CanonicalGlyphName("ixo-icon-48"), table[47].name);
  EXPECT_EQ(CanonicalGlyphName("ixo-icon-07"), table[40].name);
  EXPECT_EQ(CanonicalGlyphName("ixo-icon-0"), "");
  EXPECT_EQ(CanonicalGlyphName("ixo-icon-49"), "");
  EXPECT_EQ(CanonicalGlyphName("ixo-icon-1a"), "");
  EXPECT_EQ(CanonicalGlyphName("ixo-icon-"), "");
  EXPECT_EQ(CanonicalGlyphName("mail"), "");
  for (const GlyphEntry& row : table) EXPECT_EQ(CanonicalGlyphName(row.name), row.name);
}

TEST(IxoIconRefTest, StripVariationSelectorsRemovesOnlyFe0eAndFe0f) {
  EXPECT_EQ(StripVariationSelectors(kHeartVs), kHeart);
  EXPECT_EQ(StripVariationSelectors("a\xEF\xB8\x8E" "b\xEF\xB8\x8F"), "ab");
  // U+FE0D and a cut-off selector stay.
  EXPECT_EQ(StripVariationSelectors("\xEF\xB8\x8D"), "\xEF\xB8\x8D");
  EXPECT_EQ(StripVariationSelectors("x\xEF\xB8"), "x\xEF\xB8");
  EXPECT_EQ(StripVariationSelectors(""), "");
}

TEST(IxoEmojiCatalogTest, MalformedEntriesAreSkippedOneByOne) {
  EmojiCatalog catalog = Parse(R"({"groups":[
      {"name":"kept empty","items":[{"id":"X"},{"text":"t"},7,{"id":1,"text":"t"}]},
      {"name":"dropped"},
      {"name":"also dropped","items":{}},
      "not a group",
      {"items":[{"id":"1F600","text":"s","name":"smile","skinVariants":[
          {"id":"1F600-1F3FB","text":"s1"},{"id":"bad"},{"text":"x"},3]},
        {"id":"1F601","text":"first"},{"id":"1F601","text":"second"}]}]})");
  ASSERT_EQ(catalog.groups.size(), 2u);
  EXPECT_EQ(catalog.groups[0].name, "kept empty");
  EXPECT_TRUE(catalog.groups[0].items.empty());
  EXPECT_EQ(catalog.groups[1].name, "");
  ASSERT_EQ(catalog.groups[1].items.size(), 3u);
  EXPECT_EQ(catalog.groups[1].items[0].name, "smile");
  EXPECT_EQ(catalog.groups[1].items[1].name, "");
  EXPECT_EQ(EmojiTextForIdIn(catalog, "1F600-1F3FB"), "s1");
  EXPECT_EQ(EmojiTextForIdIn(catalog, "bad"), "");
  EXPECT_EQ(EmojiTextForIdIn(catalog, "1F601"), "second");
  // Skin variants are looked up but are no items.
  for (const EmojiItem& item : catalog.groups[1].items) EXPECT_NE(item.id, "1F600-1F3FB");
}

TEST(IxoEmojiCatalogTest, InvalidRootFailsAndMissingGroupsGivesEmptyCatalog) {
  EmojiCatalog catalog;
  EXPECT_FALSE(ParseEmojiCatalog("[1,2]", &catalog));
  EXPECT_FALSE(ParseEmojiCatalog("{\"groups\":", &catalog));
  EXPECT_TRUE(catalog.groups.empty());
  EXPECT_TRUE(ParseEmojiCatalog(R"({"other":[]})", &catalog));
  EXPECT_TRUE(catalog.groups.empty());
  EXPECT_TRUE(catalog.textById.empty());
  EXPECT_TRUE(ParseEmojiCatalog(R"({"groups":{"name":"x"}})", &catalog));
  EXPECT_TRUE(catalog.groups.empty());
}

TEST(IxoEmojiCatalogTest, MissingFileGivesEmptyCatalogWhereGlyphRefsStillWork) {
  ixo_test::TempDir dir;
  EmojiCatalog catalog = LoadEmojiCatalogFrom(dir.path() + L"\\absent.json");
  EXPECT_TRUE(catalog.groups.empty());
  EXPECT_EQ(NormalizeIconRefIn(catalog, "emoji:1F977"), "");
  EXPECT_EQ(NormalizeIconRefIn(catalog, "mail"), "ixo:ixo-icon-mail");
}

// The summary line reports groups that were read; a file without a "groups"
// array is an empty catalogue that logs nothing at all.
TEST(IxoEmojiCatalogTest, LoadLogsItsSummaryOnlyWhenTheFileHasGroups) {
  struct Case {
    const char* json;
    const char* summary;  // null: no line naming the catalogue
  };
  const Case cases[] = {
      {R"({"other":[]})", nullptr},
      {R"({"groups":{"name":"x"}})", nullptr},
      {R"({"groups":[]})", "[IxoClient] emoji catalog: 0 groups, 0 ids\n"},
      {R"({"groups":[{"items":[{"id":"A","text":"a","skinVariants":[{"id":"A-1","text":"b"}]}]},
                     {"name":"no items"}]})",
       "[IxoClient] emoji catalog: 1 groups, 2 ids\n"},
  };
  for (const Case& c : cases) {
    ixo_test::TempDir dir;
    const std::wstring file = dir.Child(L"emoji-catalog.json");
    ixo_test::WriteFileBytes(file, c.json);
    const std::wstring log = dir.Child(L"emoji.log");
    LoggingSettings settings;
    settings.destinations = kLogToFile;
    settings.log_file_path = log;
    ASSERT_TRUE(InitLogging(settings));
    SetMinLogLevel(kLogInfo);
    (void)LoadEmojiCatalogFrom(file);
    InitLogging(LoggingSettings{});
    const std::string text = ixo_test::ReadIfThere(log);
    if (c.summary) {
      EXPECT_NE(text.find(c.summary), std::string::npos) << c.json << "\n" << text;
    } else {
      EXPECT_EQ(text.find("emoji catalog"), std::string::npos) << c.json << "\n" << text;
    }
  }
}

TEST(IxoEmojiCatalogTest, ShippedCatalogHasNamedGroupsAndConsistentIdentifiers) {
  const EmojiCatalog& catalog = EmojiCatalog::Get();
  ASSERT_FALSE(catalog.groups.empty());
  EXPECT_EQ(&catalog, &EmojiCatalog::Get());
  for (const EmojiGroup& group : catalog.groups) {
    EXPECT_FALSE(group.name.empty());
    EXPECT_FALSE(group.items.empty()) << group.name;
    for (const EmojiItem& item : group.items) {
      ASSERT_FALSE(item.id.empty());
      for (char c : item.id) {
        EXPECT_TRUE(c == '-' || std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))
            << item.id;
      }
      EXPECT_FALSE(item.name.empty()) << item.id;
      EXPECT_EQ(IconRefText("emoji:" + item.id), item.text) << item.id;
      EXPECT_TRUE(IsValidIconRef("emoji:" + item.id)) << item.id;
      // Every emoji typed as text comes back as a reference to the same text.
      const std::string ref = NormalizeIconRef(item.text);
      EXPECT_EQ(StripVariationSelectors(IconRefText(ref)), StripVariationSelectors(item.text))
          << item.id;
    }
  }
}

}  // namespace
}  // namespace ixo_client
