// The archive entry's payload JSON and which tab URLs may be archived.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_tab_archive_record.h"

namespace ixo_client {
namespace {

// Gives the top-level keys in the order the parsed dictionary yields them, which need not be their
// order in the text. Text that does not parse gives an empty list, so a comparison with expected
// keys fails instead of crashing.
std::vector<std::string> KeysOf(const std::string& json) {
  std::vector<std::string> keys;
  std::optional<base::DictValue> dict = ParseJsonDict(json, 0, kJsonDepthLimit);
  if (!dict) return keys;
  for (const auto& [key, value] : *dict) keys.push_back(key);
  return keys;
}

TEST(IxoTabArchiveRecordTest, APlainEntryWritesOnlyItsAlwaysKeysInByteOrder) {
  IxoTabArchiveRecord record;
  record.id = "a";
  // Times are milliseconds in the record and seconds in the payload: 1500 is written as 1.5.
  record.archivedAt = 1500;
  record.members.push_back({"https://x.test/", "X"});
  const std::string json = record.ToPayloadJson();
  // Compares the whole text, so key order and spacing count too. Empty source strings are still
  // written, while the unset last-active time and the split fields are left out.
  EXPECT_EQ(json,
            R"({"archivedAt":1.5,"fromKiosk":false,"id":"a","members":[{"title":"X","url":"https://x.test/"}],)"
            R"("sourceProfileId":"","sourceSpaceId":"","sourceSpaceName":""})");
}

TEST(IxoTabArchiveRecordTest, ASplitEntryRoundTripsEveryField) {
  IxoTabArchiveRecord record;
  record.id = "b";
  // One millisecond is 0.001 in the payload and must come back as exactly 1. The value below
  // checks the same down to the last of its 13 digits.
  record.archivedAt = 1;
  record.lastActiveAt = 1700000000123;
  record.profileId = "Default";
  record.spaceId = "s1";
  record.spaceName = "Work \"π\"";
  record.fromKiosk = true;
  record.members = {{"https://a.test/", "A"}, {"https://b.test/", ""}, {"file:///c", "C"}};
  record.splitLayout = "horizontal";
  record.splitRatio = 0.3;
  record.splitFractions = {0.25, 0.25, 0.5};
  const std::string json = record.ToPayloadJson();
  EXPECT_EQ(KeysOf(json), (std::vector<std::string>{"archivedAt", "fromKiosk", "id", "lastActiveAt",
                                                    "members", "sourceProfileId", "sourceSpaceId",
                                                    "sourceSpaceName", "splitFractions",
                                                    "splitLayout", "splitRatio"}));
  IxoTabArchiveRecord back;
  // Set to values other than the defaults beforehand, so that a reader which reset or overwrote
  // them would be noticed.
  back.reason = "manuallyArchived";
  back.isPending = true;
  ASSERT_TRUE(back.FromPayloadJson(json));
  EXPECT_EQ(back.id, "b");
  EXPECT_EQ(back.archivedAt, 1);
  EXPECT_EQ(back.lastActiveAt, 1700000000123);
  EXPECT_EQ(back.profileId, "Default");
  EXPECT_EQ(back.spaceId, "s1");
  EXPECT_EQ(back.spaceName, "Work \"π\"");
  EXPECT_TRUE(back.fromKiosk);
  ASSERT_EQ(back.members.size(), 3u);
  EXPECT_EQ(back.members[1].url, "https://b.test/");
  EXPECT_EQ(back.members[2].title, "C");
  EXPECT_EQ(back.splitLayout, "horizontal");
  EXPECT_DOUBLE_EQ(back.splitRatio, 0.3);
  EXPECT_EQ(back.splitFractions, (std::vector<double>{0.25, 0.25, 0.5}));
  // The payload never carries the two column fields.
  EXPECT_EQ(back.reason, "manuallyArchived");
  EXPECT_TRUE(back.isPending);
}

// A false result does not mean an untouched record: without an id the call fails, yet the one
// member has been read. In the third case the stray 5 is skipped and the members on either side of
// it are kept. A missing or non-numeric ratio leaves 0.5.
TEST(IxoTabArchiveRecordTest, PayloadReadingCases) {
  const struct {
    const char* json;
    bool valid;
    size_t members;
    double ratio;
  } cases[] = {
      {R"({"id":"x","members":[]})", false, 0, 0.5},
      {R"({"members":[{"url":"a"}]})", false, 1, 0.5},
      {R"({"id":"x","members":[{"url":"a"},5,{"title":"t"}]})", true, 2, 0.5},
      {R"({"id":"x","members":[{"url":"a"}],"splitLayout":"vertical","splitRatio":0.7})", true, 1, 0.7},
      {R"({"id":"x","members":[{"url":"a"}],"splitRatio":"wide"})", true, 1, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    IxoTabArchiveRecord record;
    EXPECT_EQ(record.FromPayloadJson(c.json), c.valid);
    EXPECT_EQ(record.members.size(), c.members);
    EXPECT_DOUBLE_EQ(record.splitRatio, c.ratio);
  }
  IxoTabArchiveRecord mixed;
  ASSERT_TRUE(mixed.FromPayloadJson(
      R"({"id":"x","members":[{"url":"a"},5,{"title":"t"}],"splitFractions":[0.25,"x",1],"fromKiosk":1})"));
  // A member that lacks its address or its title is kept with an empty string in that place.
  EXPECT_EQ(mixed.members[0].url, "a");
  EXPECT_EQ(mixed.members[0].title, "");
  EXPECT_EQ(mixed.members[1].url, "");
  EXPECT_EQ(mixed.members[1].title, "t");
  // The text among the fractions is dropped without a gap, and the integer 1 is read as 1.0. A
  // numeric 1 does not count as true for the kiosk flag.
  EXPECT_EQ(mixed.splitFractions, (std::vector<double>{0.25, 1.0}));
  EXPECT_FALSE(mixed.fromKiosk);
}

TEST(IxoTabArchiveRecordTest, TextThatIsNoObjectLeavesTheRecordAlone) {
  // Covers empty text, text that is no JSON, valid JSON that is an array, and an object cut short.
  // Unlike an object without an id, none of these may change the record.
  for (const char* text : {"", "not json", "[]", "{\"id\":"}) {
    SCOPED_TRACE(text);
    IxoTabArchiveRecord record;
    record.id = "kept";
    record.members.push_back({"u", "t"});
    EXPECT_FALSE(record.FromPayloadJson(text));
    EXPECT_EQ(record.id, "kept");
    EXPECT_EQ(record.members.size(), 1u);
  }
}

TEST(IxoTabArchiveRecordTest, EffectiveFractionsComeFromTheRatioWithoutStoredOnes) {
  IxoTabArchiveRecord record;
  EXPECT_EQ(record.EffectiveSplitFractions(), (std::vector<double>{0.5, 0.5}));
  record.splitRatio = 0.25;
  EXPECT_EQ(record.EffectiveSplitFractions(), (std::vector<double>{0.25, 0.75}));
  record.splitFractions = {0.2, 0.3, 0.5};
  EXPECT_EQ(record.EffectiveSplitFractions(), (std::vector<double>{0.2, 0.3, 0.5}));
}

TEST(IxoArchivableUrlTest, UrlCases) {
  // The two answers are not opposites: text without a scheme, or a web address without a host, is
  // neither archivable nor excluded. No case is both. The settings cases show that an excluded
  // page is matched by its whole first path segment, with the query ignored: one more letter at
  // the end makes it archivable. Upper case does not get an address past the exclusion.
  const struct {
    const char* url;
    bool archivable;
    bool excluded;
  } cases[] = {
      {"", false, false},
      {"no-colon", false, false},
      {":x", false, false},
      {"about:blank", false, true},
      {"javascript:alert(1)", false, true},
      {"data:text/plain,hi", false, true},
      {"blob:https://a.test/1", false, true},
      {"chrome://newtab/", false, true},
      {"chrome://settings/", true, false},
      {"chrome://settings/resetProfileSettings?origin=x", false, true},
      {"chrome://settings/clearBrowserDataX", true, false},
      {"chrome://history/archived", true, false},
      {"IXO://QUIT", false, true},
      {"ixo://crash.html", true, false},
      {"https://user@/", false, false},
      {"https://:8080/", false, false},
      {"http://[::1]:8080/x", true, false},
      {"file:///C:/x.txt", true, false},
      {"mailto:a@b.test", true, false},
      {"https://Example.test/a", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsArchivableUrl(c.url), c.archivable);
    EXPECT_EQ(IsArchiveExcludedUrl(c.url), c.excluded);
  }
}

TEST(IxoArchivableUrlTest, SplittingKeepsBracketedHostsAndDropsUserParts) {
  std::string scheme, host, segment;
  // The scheme and the first path segment come back in lower case, and the segment stops at the
  // next slash. The colons inside the brackets do not end the host.
  ASSERT_TRUE(SplitArchiveUrl("HTTP://me:pw@[::1]:80/Seg/x?q", &scheme, &host, &segment));
  EXPECT_EQ(scheme, "http");
  EXPECT_EQ(host, "[::1]:80");
  EXPECT_EQ(segment, "seg");
  // The same strings are passed again, so the empty segment expected here also shows that the call
  // overwrites the "seg" left by the first one. A query directly after the port is no path.
  ASSERT_TRUE(SplitArchiveUrl("https://a.test:443?x", &scheme, &host, &segment));
  EXPECT_EQ(host, "a.test");
  EXPECT_EQ(segment, "");
}

}  // namespace
}  // namespace ixo_client
