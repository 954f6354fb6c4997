/*
 * Checks the text functions for rule hosts and paths, and the list that is built on them, without
 * a router or an engine. Text from the user is folded or normalised first, then judged for use,
 * and only then stored. The list raises a revision number with each change, and references to
 * rules that have no id are tied to that number. Expected values are mostly written as raw UTF-8
 * bytes, so the comparisons do not depend on the encoding of the source.
 */
#include "ixo_url_rule.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ixo_rule_text.h"

namespace ixo_client {
namespace {

// --- Folding and trimming.

TEST(IxoRuleTextTest, FoldRuleTextTable) {
  // Folding trims white space at both ends, drops trailing dots even when spaces lie between them,
  // and lowers the case. Invalid bytes are copied and not replaced. Some literals are split, as in
  // "A\x80" "B", because a hex escape would otherwise take in the following B as another digit.
  const struct {
    const char* in;
    const char* out;
  } kCases[] = {
      {" Example.COM. ", "example.com"},
      {"\xC4\xB0", "i\xCC\x87"},                                  // U+0130
      {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x83"},  // never final sigma
      {"\xFF", "\xFF"},                                            // lone invalid byte
      {"example.com. .", "example.com"},                           // dots among trailing space
      {".example.com", ".example.com"},                            // a leading dot stays
      {"\xE3\x80\x80Host\xC2\xA0", "host"},                        // U+3000, U+00A0
      {"\xE1\xB2\x90", "\xE1\x83\x90"},                            // U+1C90 Georgian Mtavruli
      {"\xF0\x9E\xA4\x80", "\xF0\x9E\xA4\xA2"},                    // U+1E900 Adlam
      {"\xE2\x84\xAA", "k"},                                       // U+212A Kelvin sign
      {"\xC3\x9F", "\xC3\x9F"},                                    // sharp s has no lower form
      {"A\x80" "B", "a\x80" "b"},                                  // stray continuation copied
      {"\xC3", "\xC3"},                                            // cut short at the end
      {"*.B\xC3\x9C" "CHER.DE", "*.b\xC3\xBC" "cher.de"},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(FoldRuleText(c.in), c.out) << c.in;
}

TEST(IxoRuleTextTest, LowerCaseTableCoversUnicode15Point1) {
  // U+A7C0 (Latin capital old polish o) gained its lower form in Unicode 14;
  // U+1E030 (a modifier letter of Unicode 15) has none and is copied.
  EXPECT_EQ(FoldRuleText("\xEA\x9F\x80"), "\xEA\x9F\x81");
  // Four-byte sequences without a lower form must come through byte for byte.
  EXPECT_EQ(FoldRuleText("\xF0\x9E\x80\xB0"), "\xF0\x9E\x80\xB0");
  // Every upper-case Latin-1 letter folds, the multiplication sign does not.
  EXPECT_EQ(FoldRuleText("\xC3\x80\xC3\x96\xC3\x97\xC3\x98\xC3\x9E"),
            "\xC3\xA0\xC3\xB6\xC3\x97\xC3\xB8\xC3\xBE");
}

TEST(IxoRuleTextTest, TrimUnicodeSpaceStopsAtInvalidSequences) {
  EXPECT_EQ(TrimUnicodeSpace("\t a b \n", false), "a b");
  EXPECT_EQ(TrimUnicodeSpace(" a. . ", false), "a. .");
  // The flag adds dots to what is trimmed at the end, mixed with spaces in any order: " a. . "
  // loses everything after the a. Without it, the line above keeps "a. .".
  EXPECT_EQ(TrimUnicodeSpace(" a. . ", true), "a");
  EXPECT_EQ(TrimUnicodeSpace("\x80 a ", false), "\x80 a");  // front stops at a stray byte
  EXPECT_EQ(TrimUnicodeSpace(" a \xE2\x80", false), "a \xE2\x80");  // back stops at a cut one
  // Two separators, U+2028 and U+2029, are the whole text. Trimming from both ends must stop at
  // empty.
  EXPECT_EQ(TrimUnicodeSpace("\xE2\x80\xA8\xE2\x80\xA9", false), "");
  EXPECT_EQ(TrimUnicodeSpace(" \xE2\x80\x8B ", false), "\xE2\x80\x8B");  // U+200B is not space
}

// Stored rules pass through the same functions again when a list is replaced. If a second pass
// changed the text, an untouched rule would look edited.
TEST(IxoRuleTextTest, FoldAndNormaliseAreIdempotent) {
  const char* hosts[] = {" Example.COM. ", "\xC4\xB0stanbul", "*M\xC3\x9CNCHEN*", "\xFF\xC3",
                         "A\xE3\x80\x82" "B", "app:Notes"};
  for (const char* host : hosts) {
    const std::string once = FoldRuleText(host);
    EXPECT_EQ(FoldRuleText(once), once) << host;
  }
  // Percent signs are the difficult part. "/%E9" becomes "/%25E9", and a second pass must decode
  // that to a literal percent sign and write it as "%25" again, not as "%2525".
  const char* paths[] = {"a b", "/x?y", "%zz", "/caf\xC3\xA9", "/%E9", "docs//", "/%2541"};
  for (const char* path : paths) {
    const std::string once = NormalizeRulePathText(path);
    EXPECT_EQ(NormalizeRulePathText(once), once) << path;
  }
}

TEST(IxoRuleTextTest, NormalizeRulePathPrefixTable) {
  // Escapes are decoded once and the result is encoded again, so "/%41" becomes "/A" and "a%2Fb"
  // becomes "/a/b". An escape that is cut short, malformed or not valid UTF-8 is kept as text with
  // its percent sign written "%25". A missing leading slash is added and trailing ones are
  // dropped, though "//" still leaves "/". Absent, empty and blank input all mean no prefix.
  const struct {
    std::optional<std::string> in;
    std::optional<std::string> out;
  } kCases[] = {
      {std::nullopt, std::nullopt},
      {std::string(""), std::nullopt},
      {std::string("   "), std::nullopt},
      {std::string("/"), std::string("/")},
      {std::string("//"), std::string("/")},
      {std::string("a b"), std::string("/a%20b")},
      {std::string("/x?y"), std::string("/x%3Fy")},
      {std::string("/a;b"), std::string("/a%3Bb")},
      {std::string("/%41"), std::string("/A")},
      {std::string("/%E9"), std::string("/%25E9")},
      {std::string("a%2Fb"), std::string("/a/b")},
      {std::string("docs/"), std::string("/docs")},
      {std::string("%zz"), std::string("/%25zz")},
      {std::string("/abc%4"), std::string("/abc%254")},
      {std::string("/caf%C3%A9"), std::string("/caf%C3%A9")},
      {std::string("/caf\xC3\xA9"), std::string("/caf%C3%A9")},
      {std::string("/%ED%A0%80"), std::string("/%25ED%25A0%2580")},  // a surrogate stays encoded
      {std::string("/v1. "), std::string("/v1.")},                    // trailing dots stay
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(NormalizeRulePathPrefix(c.in), c.out) << c.in.value_or("(absent)");
  }
  // The plain text form returns an empty string where the optional form returns no value.
  EXPECT_EQ(NormalizeRulePathText("   "), "");
}

TEST(IxoRuleTextTest, AppAndWildcardHosts) {
  // The part after "app:" must be neither empty nor contain another colon. The prefix itself is
  // matched without regard to case.
  EXPECT_FALSE(IsAppRuleHost("app:"));
  EXPECT_FALSE(IsAppRuleHost("app:a:b"));
  EXPECT_FALSE(IsAppRuleHost("apps.example"));
  EXPECT_TRUE(IsAppRuleHost("APP:Notes"));
  EXPECT_TRUE(IsAppRuleHost("app:x"));
  // Such a host consists of asterisks and dots alone, in any number and order. The empty host is
  // not one of them and has to be refused separately.
  for (const char* host : {"*", "*.", ".", "**..*", "*.*"}) EXPECT_TRUE(IsWildcardOnlyRuleHost(host)) << host;
  for (const char* host : {"", "*.a", "*a*", "a"}) EXPECT_FALSE(IsWildcardOnlyRuleHost(host)) << host;
  // The stops that reach the engine as "." count as "." too.
  for (const char* host : {"*\xE3\x80\x82*", "*\xEF\xBC\x8E*", "*\xEF\xBD\xA1*",
                           "\xE3\x80\x82", "*.\xEF\xBD\xA1\xE3\x80\x82*"}) {
    EXPECT_TRUE(IsWildcardOnlyRuleHost(host)) << host;
  }
  // A letter, a sequence that is cut short and the neighbouring character U+3003 each count as
  // real content, so the decoder must not mistake them for a stop.
  for (const char* host : {"*\xE3\x80\x82" "a*", "*\xE3\x80*", "*\xE3\x80\x83*"}) {
    EXPECT_FALSE(IsWildcardOnlyRuleHost(host)) << host;
  }
}

TEST(IxoUrlRuleListTest, HostsThatCatchEverySiteOrBreakDnsLimitsAreRefused) {
  const std::string label63(63, 'a');
  // Three labels of 63, three dots and a last label of 61 make 189 + 3 + 61 = 253, the longest
  // name allowed. Every label stays within its own limit, so adding one "c" breaks only the total
  // length.
  const std::string host253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
  ASSERT_EQ(host253.size(), 253u);
  const std::string huge(240 * 1024, 'x');
  std::string hugeNonAscii;
  // Each turn adds one two-byte letter, which gives a single label of 160 KiB that would have to
  // be converted before its encoded length is known.
  for (int i = 0; i < 80 * 1024; ++i) hugeNonAscii += "\xC3\xBC";
  const struct {
    std::string host;
    bool usable;
  } kCases[] = {
      {"*\xE3\x80\x82*", false},  // "contains" a stop: "*.*" for the engine
      {"*\xEF\xBC\x8E*", false},
      {"*\xEF\xBD\xA1*", false},
      {label63 + ".example", true},
      {label63 + "a.example", false},
      {host253, true},
      {host253 + ".", true},  // the final dot is not counted
      {host253 + "c", false},
      {huge, false},
      {hugeNonAscii, false},
      // Under 63 characters, but "xn--", the letters, "-" and the code run
      // over 63 octets in the form the engine receives.
      {std::string(60, 'a') + "\xC3\xBC.example", false},
      {std::string(50, 'a') + "\xC3\xBC.example", true},
      {"app:" + std::string(300, 'n'), true},  // application rules are no DNS names
  };
  for (const auto& c : kCases) {
    // The trace is cut to 80 bytes, since some hosts here are hundreds of kilobytes long and would
    // flood the output on a failure.
    SCOPED_TRACE(c.host.substr(0, 80));
    // The predicate, adding and updating must agree on every host. The list is loaded again before
    // the update, so that there is a rule at index 0 even when the add was refused.
    EXPECT_EQ(IsUsableRuleHost(c.host), c.usable);
    IxoUrlRuleList list;
    EXPECT_EQ(list.AddUrlRule("home", c.host, "", false), c.usable);
    list.Load({{"home", "ok.example", "", false, "A"}});
    EXPECT_EQ(list.UpdateUrlRuleMatch(0, c.host, ""), c.usable);
  }
}

TEST(IxoRuleTextTest, PositionalReferences) {
  // A reference is "g", the list revision, a hyphen and the index. A negative revision brings its
  // own minus sign, so the parser cannot simply split at the first hyphen.
  EXPECT_EQ(UrlRulePositionalId(7, 2), "g7-2");
  EXPECT_EQ(UrlRulePositionalId(-3, 0), "g-3-0");
  // A reference with a revision is valid only under that same revision: "g3-12" gives 12 at
  // revision 3 and fails at 4. A bare number carries no revision and is accepted under any.
  // Numbers too large for an int are held at 2147483647, and trailing characters make the text
  // invalid.
  const struct {
    const char* text;
    int revision;
    bool ok;
    int index;
  } kCases[] = {
      {"g3-12", 3, true, 12},      {"g3-12", 4, false, 0},     {"12", 9, true, 12},
      {"g4-1", 3, false, 0},       {"-1", 3, false, 0},        {"", 3, false, 0},
      {"99999999999", 1, true, 2147483647},                    {"g3-", 3, false, 0},
      {"g-3-5", -3, true, 5},      {"1a", 1, false, 0},        {"g3-1x", 3, false, 0},
  };
  for (const auto& c : kCases) {
    int index = -1;
    EXPECT_EQ(ParseUrlRulePositionalId(c.text, c.revision, &index), c.ok) << c.text;
    // The index is compared only after a successful parse. What a failed parse leaves in it is not
    // part of the contract checked here.
    if (c.ok) {
      EXPECT_EQ(index, c.index) << c.text;
    }
  }
}

// --- The list.

bool IsUpperUuid(const std::string& id) {
  // 32 hex digits and 4 hyphens make 36 characters. Lower-case digits are rejected on purpose,
  // while the version and variant digits are not looked at.
  if (id.size() != 36) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    // These indexes are the hyphens between groups of 8, 4, 4, 4 and 12 digits.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

TEST(IxoUrlRuleListTest, AddNormalisesGivesAnIdAndRefusesUnusableHosts) {
  IxoUrlRuleList list;
  // A new list starts at revision 1, and a refused add must leave it there, as the check after the
  // loop confirms.
  EXPECT_EQ(list.revision(), 1);
  EXPECT_FALSE(list.AddUrlRule("s1", "   ", "", false));
  EXPECT_FALSE(list.AddUrlRule("", "a.com", "", false));
  // " *. " shows that the host is judged after trimming, so spaces around it do not hide a
  // catch-all.
  for (const char* host : {"*", "*.", " *. ", "**", "*.*"}) {
    EXPECT_FALSE(list.AddUrlRule("s1", host, "", false)) << host;
  }
  EXPECT_EQ(list.revision(), 1);
  EXPECT_TRUE(list.rules().empty());

  ASSERT_TRUE(list.AddUrlRule("s1", " Docs.Example.COM ", "docs/", true));
  ASSERT_EQ(list.rules().size(), 1u);
  EXPECT_EQ(list.rules()[0].host, "docs.example.com");
  EXPECT_EQ(list.rules()[0].pathPrefix, "/docs");
  EXPECT_TRUE(list.rules()[0].ask);
  // The list makes up the id itself, since AddUrlRule takes none from the caller.
  EXPECT_TRUE(IsUpperUuid(list.rules()[0].id)) << list.rules()[0].id;
  EXPECT_EQ(list.revision(), 2);
}

TEST(IxoUrlRuleListTest, UpdateMatchKeepsTargetAskAndId) {
  IxoUrlRuleList list;
  list.Load({{"s1", "a.com", "", true, "ID-1"}});
  // Index 1 is the first one past the end of a list with one rule. The next lines try a negative
  // index, a host that folds to nothing and a catch-all. None may raise the revision.
  EXPECT_FALSE(list.UpdateUrlRuleMatch(1, "b.com", ""));
  EXPECT_FALSE(list.UpdateUrlRuleMatch(-1, "b.com", ""));
  EXPECT_FALSE(list.UpdateUrlRuleMatch(0, " . ", ""));
  EXPECT_FALSE(list.UpdateUrlRuleMatch(0, "*.", ""));
  EXPECT_EQ(list.revision(), 1);
  ASSERT_TRUE(list.UpdateUrlRuleMatch(0, "B.COM", "x/"));
  // Only host and path come from the edit. The id must survive, because it is what identifies the
  // rule as the same one.
  EXPECT_EQ(list.rules()[0], (IxoUrlRule{"s1", "b.com", "/x", true, "ID-1"}));
  EXPECT_EQ(list.revision(), 2);
}

TEST(IxoUrlRuleListTest, ReplaceWithAnEqualListChangesNothing) {
  IxoUrlRuleList list;
  list.Load({{"s1", "a.com", "", false, "ID-1"}, {"s2", "b.com", "/p", true, "ID-2"}});
  // Returning false is what keeps the router from saving and pushing, so an equal list must also
  // leave the revision alone.
  EXPECT_FALSE(list.ReplaceUrlRules(list.rules()));
  EXPECT_EQ(list.revision(), 1);
  // Not yet normalised, but equal once it is.
  EXPECT_FALSE(list.ReplaceUrlRules(
      {{"s1", " A.com ", "", false, "ID-1"}, {"s2", "b.com.", "p/", true, "ID-2"}}));
  EXPECT_EQ(list.revision(), 1);
}

// A save from the rules editor hands back every rule it showed with that
// rule's id; sync must see one edit, one removal and one addition, not every
// rule deleted and created again.
TEST(IxoUrlRuleListTest, ReplaceKeepsTheIdsOfExistingRulesAndGivesNewRowsNewIds) {
  IxoUrlRuleList list;
  ASSERT_TRUE(list.AddUrlRule("s1", "a.com", "", false));
  ASSERT_TRUE(list.AddUrlRule("s1", "b.com", "", false));
  ASSERT_TRUE(list.AddUrlRule("s2", "c.com", "", false));
  std::vector<IxoUrlRule> edited;
  for (const IxoUrlRuleEntry& entry : list.Entries()) edited.push_back(entry.rule);
  // The ids are copied now, because the erase below moves the third rule from index 2 to index 1.
  const std::string id_a = edited[0].id;
  const std::string id_c = edited[2].id;
  edited[0].host = "A2.com";            // edited in place
  edited.erase(edited.begin() + 1);     // removed
  edited.push_back({"s2", "d.com", "", true, ""});  // a new row
  edited.push_back({"s2", "*.", "", true, ""});     // a catch-all typo is dropped

  ASSERT_TRUE(list.ReplaceUrlRules(edited));
  // Two rules are kept and one is new. The catch-all row is left out without making the whole
  // replacement fail.
  ASSERT_EQ(list.rules().size(), 3u);
  EXPECT_EQ(list.rules()[0].id, id_a);
  EXPECT_EQ(list.rules()[0].host, "a2.com");
  EXPECT_EQ(list.rules()[1].id, id_c);
  // The new row came in with an empty id, and it must not take over the id of a rule that was
  // kept.
  EXPECT_TRUE(IsUpperUuid(list.rules()[2].id));
  EXPECT_NE(list.rules()[2].id, id_a);
  EXPECT_NE(list.rules()[2].id, id_c);
}

TEST(IxoUrlRuleListTest, ARuleWhoseIdWasEmptiedIsAChangeAndGetsANewId) {
  IxoUrlRuleList list;
  list.Load({{"s1", "a.com", "", false, "ID-1"}});
  std::vector<IxoUrlRule> copy = list.rules();
  // Host, path, target and ask are all unchanged, so the missing id alone must make the lists
  // differ. The rule then gets a new id, not "ID-1" back.
  copy[0].id.clear();
  ASSERT_TRUE(list.ReplaceUrlRules(copy));
  EXPECT_EQ(list.revision(), 2);
  EXPECT_TRUE(IsUpperUuid(list.rules()[0].id));
}

TEST(IxoUrlRuleListTest, TargetRemovalAndRemovalBySpace) {
  IxoUrlRuleList list;
  list.Load({{"s1", "a.com", "", false, "A"}, {"s2", "b.com", "", false, "B"},
             {"s1", "c.com", "", false, "C"}});
  // Index 3 is one past the end. An empty target is refused for any index, while an unknown Space
  // id is accepted.
  EXPECT_FALSE(list.SetRuleTarget(3, "s9", true));
  EXPECT_FALSE(list.SetRuleTarget(0, "", true));
  ASSERT_TRUE(list.SetRuleTarget(1, "gone-space", true));  // not checked against the Spaces
  EXPECT_EQ(list.rules()[1].spaceId, "gone-space");
  EXPECT_TRUE(list.rules()[1].ask);
  EXPECT_FALSE(list.RemoveRule(-1));
  EXPECT_FALSE(list.RemoveRule(3));
  // Of the five calls so far only one succeeded, which takes the revision from 1 to 2.
  EXPECT_EQ(list.revision(), 2);
  ASSERT_TRUE(list.RemoveRule(1));
  // Removing the middle rule moves C from index 2 to 1, so an index taken before a removal may
  // name another rule afterwards.
  EXPECT_EQ(list.rules()[1].id, "C");
  EXPECT_EQ(list.revision(), 3);

  list.RemoveRulesOfSpace("nobody");
  // Removal by Space raises the revision even when no rule matched. The router's notification for
  // a Space without rules goes along with this.
  EXPECT_EQ(list.revision(), 4);
  EXPECT_EQ(list.rules().size(), 2u);
  list.RemoveRulesOfSpace("s1");
  // A and C both belong to "s1" and go in one call, with a single step of the revision. B was
  // already removed by index.
  EXPECT_TRUE(list.rules().empty());
  EXPECT_EQ(list.revision(), 5);
}

TEST(IxoUrlRuleListTest, EntriesNameRulesWithoutIdsByPositionUnderTheRevision) {
  IxoUrlRuleList list;
  // Loading keeps an empty id as it is, which is the case that needs a reference by position.
  list.Load({{"s1", "a.com", "", false, "ID-A"}, {"s1", "b.com", "", false, ""}});
  std::vector<IxoUrlRuleEntry> entries = list.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].ref, "ID-A");
  EXPECT_EQ(entries[1].ref, "g1-1");
  EXPECT_EQ(entries[1].rule.host, "b.com");
  ASSERT_TRUE(list.SetRuleTarget(0, "s2", false));
  entries = list.Entries();
  // The edit touched the other rule and nothing moved, yet the reference changes with the
  // revision.
  EXPECT_EQ(entries[1].ref, "g2-1");
  int index = -1;
  // The old reference is refused although it would still point at the same rule. The parser sees
  // only the revision and cannot tell whether positions have shifted.
  EXPECT_FALSE(ParseUrlRulePositionalId("g1-1", list.revision(), &index));
  list.Load({});
  // Loading sets the revision back to 1 instead of raising it, here from 2.
  EXPECT_EQ(list.revision(), 1);
}

}  // namespace
}  // namespace ixo_client
