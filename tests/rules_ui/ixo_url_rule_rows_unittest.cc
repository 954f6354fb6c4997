#include "ixo_url_rule_rows.h"

#include <gtest/gtest.h>

#include "ixo_i18n.h"
#include "ixo_url_rules_test_spaces.h"

namespace ixo_client {
namespace {

TEST(IxoUrlRuleRowsTest, ParseTurnsTextIntoHostAndPath) {
  const struct {
    UrlRuleMatchType type;
    const char* text;
    const char* host;
    const char* path;
  } kCases[] = {
      {Domain, " Example.COM ", "example.com", ""},
      {Domain, "custom://Host.Example/news", "host.example", ""},
      {DomainSuffix, "custom://Host.Example/news", "*.host.example", ""},
      {DomainSuffix, "*.example.com", "*.example.com", ""},
      {Domain, "*.example.com", "example.com", ""},
      {Domain, "example.com:8080", "example.com", ""},
      {Domain, "example.com:80a", "example.com:80a", ""},
      {Domain, "example.com:", "example.com:", ""},
      {DomainContains, "shop", "*shop*", ""},
      {DomainContains, "*shop", "*shop*", ""},
      {DomainContains, "**shop**", "*shop*", ""},
      {DomainContains, "*", "", ""},
      {DomainContains, "***", "", ""},
      {DomainContains, "  ", "", ""},
      {DomainSuffix, "", "", ""},
      {Url, "example.com/a/b", "example.com", "/a/b"},
      {Url, "*.example.com:443/x", "example.com", "/x"},
      {Url, "example.com", "example.com", ""},
      {App, "app:Notes", "app:notes", ""},
      {App, "notes", "app:notes", ""},
      {App, "app:", "", ""},
      {App, "app:a:b", "", ""},
  };
  for (const auto& c : kCases) {
    std::string host = "stale";
    std::string path = "stale";
    ParseUrlRuleRow(c.type, c.text, &host, &path);
    EXPECT_EQ(host, c.host) << c.type << " " << c.text;
    EXPECT_EQ(path, c.path) << c.type << " " << c.text;
  }
}

TEST(IxoUrlRuleRowsTest, StoredRulesShowAsTypeAndText) {
  const struct {
    const char* host;
    const char* path;
    UrlRuleMatchType type;
    const char* text;
  } kCases[] = {
      {"*shop*", "", DomainContains, "shop"},
      {"*.", "", DomainSuffix, ""},
      {"*", "", Domain, "*"},
      {"app:notes", "", App, "notes"},
      {"example.com", "/a", Url, "example.com/a"},
      {"*.example.com", "", DomainSuffix, "example.com"},
      {"example.com", "", Domain, "example.com"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(MatchTypeOfRule(c.host, c.path), c.type) << c.host;
    EXPECT_EQ(UrlRuleDisplayText(c.host, c.path), c.text) << c.host;
  }
}

TEST(IxoUrlRuleRowsTest, PortSuffixGoesOnlyWhenAllDigits) {
  EXPECT_EQ(StripPortSuffix("a.b:1"), "a.b");
  EXPECT_EQ(StripPortSuffix("a.b:1x"), "a.b:1x");
  EXPECT_EQ(StripPortSuffix("a.b:"), "a.b:");
  EXPECT_EQ(StripPortSuffix("a:b:12"), "a:b");
  EXPECT_EQ(StripPortSuffix("ab"), "ab");
}

std::vector<UrlRuleTargetOption> Options() {
  ixo_test::RulesTestSpaces spaces;
  spaces.spaces = {{"home", "Home", "p1"}, {"work", "Work", "p2"}};
  return UrlRuleTargetOptions(spaces, [](const std::string& id) {
    return id == "p2" ? std::string("Office") : std::string();
  });
}

TEST(IxoUrlRuleRowsTest, TargetOptionsListSpacesThenBuiltIns) {
  const std::vector<UrlRuleTargetOption> options = Options();
  ASSERT_EQ(options.size(), 4u);
  EXPECT_EQ(options[0].label, L"Home");
  EXPECT_EQ(options[1].label, L"Work \x2014 Office");
  EXPECT_EQ(options[2].id, kIncognitoRuleTarget);
  EXPECT_EQ(options[3].id, kKioskRuleTarget);
  ixo_test::RulesTestSpaces none;
  EXPECT_EQ(UrlRuleTargetOptions(none, nullptr).size(), 2u);
}

TEST(IxoUrlRuleRowsTest, TargetResolvesToAKnownIdOrNothing) {
  const std::vector<UrlRuleTargetOption> options = Options();
  const struct {
    const char* target;
    bool ask;
    const char* resolved;
  } kCases[] = {
      {"work", false, "work"},
      {kKioskRuleTarget, false, kKioskRuleTarget},
      {"gone", false, ""},
      {"work", true, "work"},
      {kKioskRuleTarget, true, "home"},
      {"gone", true, "home"},
      {kIncognitoRuleTarget, true, kIncognitoRuleTarget},
  };
  for (const auto& c : kCases) {
    UrlRuleRow row;
    row.targetSpaceId = c.target;
    row.ask = c.ask;
    EXPECT_EQ(ResolveRowTarget(row, options), c.resolved) << c.target << " " << c.ask;
  }
  UrlRuleRow ask;
  ask.ask = true;
  EXPECT_EQ(ResolveRowTarget(ask, {{kIncognitoRuleTarget, L"I"}, {kKioskRuleTarget, L"K"}}),
            kIncognitoRuleTarget);
  UrlRuleRow gone;
  gone.targetSpaceId = "gone";
  EXPECT_EQ(UrlRuleTargetLabel(gone, options),
            I18nString("sidebar.urlRulesEditor.target.unavailablePlaceholder"));
  gone.ask = true;
  EXPECT_EQ(UrlRuleTargetLabel(gone, options),
            I18nString("sidebar.urlRulesEditor.target.askEveryTimeOption"));
}

TEST(IxoUrlRuleRowsTest, SignatureCountsEverythingButInvalidMarks) {
  std::vector<UrlRuleRow> base(2);
  base[0] = {1, DomainSuffix, "a.com", "home", false};
  base[1] = {2, Url, "b.com/x", "work", true};
  const std::string signature = UrlRuleRowsSignature(base);
  EXPECT_EQ(signature, "1|0|home|0|a.com\n2|1|work|3|b.com/x\n");
  EXPECT_EQ(UrlRuleRowsSignature({}), "");
  auto changed = [&](auto edit) {
    std::vector<UrlRuleRow> rows = base;
    edit(rows);
    return UrlRuleRowsSignature(rows) != signature;
  };
  EXPECT_FALSE(changed([](auto& r) { r[0].invalid = true; }));
  EXPECT_FALSE(changed([](auto& r) { r[0].pattern = "x"; r[0].pattern = "a.com"; }));
  EXPECT_TRUE(changed([](auto& r) { std::swap(r[0], r[1]); }));
  EXPECT_TRUE(changed([](auto& r) { r[0].id = 3; }));
  EXPECT_TRUE(changed([](auto& r) { r[0].pattern = "a.co"; }));
  EXPECT_TRUE(changed([](auto& r) { r[0].matchType = Domain; }));
  EXPECT_TRUE(changed([](auto& r) { r[0].targetSpaceId = "work"; }));
  EXPECT_TRUE(changed([](auto& r) { r[0].ask = true; }));
}

TEST(IxoUrlRuleRowsTest, BuildLeavesRuleIdsOutAndMarksRowsThatCannotBeRules) {
  const std::vector<UrlRuleTargetOption> options = Options();
  int next = 1;
  std::vector<UrlRuleRow> rows = RowsFromUrlRules(
      {{"home", "*.a.com", "", false, "ID-A"}, {"work", "b.com", "/x", true, "ID-B"}}, &next);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(next, 3);
  rows.push_back({next++, Domain, "New.Example.", "work", false, false});
  UrlRuleBuildResult built = BuildUrlRules(rows, options);
  ASSERT_FALSE(built.firstInvalid);
  ASSERT_EQ(built.rules.size(), 3u);
  // The rows carry no rule ids: each built rule gets a new one when saved.
  EXPECT_EQ(built.rules[0], (IxoUrlRule{"home", "*.a.com", "", false, ""}));
  EXPECT_EQ(built.rules[1], (IxoUrlRule{"work", "b.com", "/x", true, ""}));
  EXPECT_EQ(built.rules[2], (IxoUrlRule{"work", "new.example", "", false, ""}));

  // An empty text, a gone Space and a catch-all host are all refused.
  rows.push_back({next++, Domain, "", "home", false, false});
  rows.push_back({next++, Domain, "c.com", "gone", false, false});
  rows.push_back({next++, DomainSuffix, "*.", "home", false, false});
  rows.push_back({next++, Domain, "*.", "home", false, false});
  // "contains" a stop the engine reads as "." is a catch-all as well.
  for (const char* stop : {"\xE3\x80\x82", "*\xEF\xBC\x8E*", "\xEF\xBD\xA1"}) {
    rows.push_back({next++, DomainContains, stop, "home", false, false});
  }
  rows.push_back({next++, Domain, std::string(64, 'a') + ".example", "home", false, false});
  rows.push_back({next++, DomainSuffix, std::string(254, 'a'), "home", false, false});
  rows[0].invalid = true;
  built = BuildUrlRules(rows, options);
  ASSERT_TRUE(built.firstInvalid);
  EXPECT_EQ(*built.firstInvalid, 3);
  EXPECT_TRUE(built.rules.empty());
  EXPECT_FALSE(rows[0].invalid);
  for (size_t i = 3; i < rows.size(); ++i) EXPECT_TRUE(rows[i].invalid) << i;
}

}  // namespace
}  // namespace ixo_client
