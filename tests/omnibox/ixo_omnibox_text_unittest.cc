// The address bar's text rules and its reading of suggestion answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_omnibox_text.h"

namespace ixo_client {
namespace {

TEST(OmniboxTextTest, DisplayFormHidesCredentialsPortAndPathUnlessAsked) {
  struct Case {
    const wchar_t* url;
    bool keepPath;
    const wchar_t* want;
  };
  const std::vector<Case> cases = {
      {L"https://user:pw@www.example.com:8080/a/b?q=1#f", false, L"example.com"},
      {L"https://user:pw@www.example.com:8080/a/b?q=1#f", true, L"example.com:8080/a/b?q=1#f"},
      {L"http://[::1]:8080/", false, L"[::1]"},
      {L"http://[::1]:8080/", true, L"[::1]:8080"},
      {L"chrome://settings/people", false, L"ixo://settings"},
      {L"chrome://settings/people", true, L"ixo://settings/people"},
      {L"chrome-extension://abc/page.html", false, L""},
      {L"about:blank//", false, L"about:blank"},
      {L"example.com/", false, L"example.com"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayUrl(c.url, c.keepPath), c.want) << c.url << " keepPath " << c.keepPath;
  }
}

TEST(OmniboxTextTest, InternalSchemeAndComparisonAndOrigin) {
  EXPECT_EQ(RewriteInternalScheme(L"chrome://history"), L"ixo://history");
  EXPECT_EQ(RewriteInternalScheme(L"chrome:/x"), L"chrome:/x");
  EXPECT_EQ(RewriteInternalScheme(L"Chrome://history"), L"Chrome://history") << "exact case";
  EXPECT_EQ(ComparableUrl(L"HTTPS://WWW.Example.com/Path//"), L"example.com/path");
  EXPECT_EQ(OriginOfUrl("https://en.wikipedia.org/wiki/Special:Search?search=x"),
            "https://en.wikipedia.org/");
  EXPECT_EQ(OriginOfUrl("ftp://host/"), "");
  EXPECT_EQ(OriginOfUrl("https://@host/"), "");
  EXPECT_EQ(TrimSpacesAndTabs(L" \t a b \t"), L"a b");
}

TEST(OmniboxTextTest, PastedTextIsJoinedTrimmedAndLosesScriptSchemes) {
  struct Case {
    const wchar_t* pasted;
    const wchar_t* want;
  };
  const std::vector<Case> cases = {
      {L"", L""},
      {L" \r\n\t", L" "},
      {L"  https://example.com/a\r\n  very/long/path\n", L"https://example.com/avery/long/path"},
      {L"hello world\r\nsecond line", L"hello world second line"},
      {L"  javascript:JavaScript:alert(1)", L"alert(1)"},
      {L"\x3000javascript: \x200Bjavascript:x", L"x"},
      {L"see javascript:alert(1)", L"see javascript:alert(1)"},
      {L"a\x01\x02" L"b", L"a\x01\x02" L"b"},
      // An address parser drops tabs and line breaks inside the scheme too.
      {L"java\tscript:alert(1)", L"alert(1)"},
      {L"javascript\t:alert(1)", L"alert(1)"},
      {L"j\ta\tv\ta\tS\tc\tr\ti\tp\tt\t:x", L"x"},
      {L"\tjava\nscript:alert(1) and more", L"alert(1) and more"},
      {L"java\r\nscript:\tjavascript:x", L"x"},
      {L"java\x0b\x0cscript:x", L"x"},
      {L"java\tscripts:x", L"java\tscripts:x"},
      {L"javas\tcrip:x", L"javas\tcrip:x"},
  };
  for (const Case& c : cases) EXPECT_EQ(SanitizePastedText(c.pasted), c.want) << c.pasted;
  // A megabyte on one line comes back whole, without its surrounding blanks.
  const std::wstring big(1 << 20, L'x');
  EXPECT_EQ(SanitizePastedText(L"  " + big + L"\n"), big);
}

std::string Row(const std::string& fields) { return "{" + fields + "}"; }

TEST(OmniboxTextTest, AnswerKeepsEightRowsSkipsPedalsAndRewritesEngineRows) {
  std::string json = "{\"input\":\"ex\",\"matches\":[7,";
  json += Row("\"type\":\"pedal\",\"contents\":\"Clear data\"") + ",";
  json += Row("\"type\":\"history-url\",\"contents\":\"\",\"description\":\"\"") + ",";
  json += Row("\"type\":\"search-other-engine\",\"engine\":\"Wikipedia\",\"keyword\":"
              "\"wikipedia.org\",\"url\":\"\",\"isDefault\":true,\"deletable\":true") + ",";
  json += Row("\"line\":12,\"type\":\"history-url\",\"contents\":\"chrome://history\","
              "\"fillIntoEdit\":\"chrome://history\",\"url\":\"chrome://history\","
              "\"isDefault\":1,\"deletable\":true");
  for (int i = 0; i < 8; ++i) {
    json += "," + Row("\"type\":\"history-url\",\"contents\":\"row" + std::to_string(i) + "\"");
  }
  json += "]}";
  const OmniboxAnswer answer = ParseOmniboxAnswer(json);
  EXPECT_EQ(answer.input, L"ex");
  ASSERT_EQ(answer.matches.size(), kMaxOmniboxMatches);
  const IxoOmniboxMatch& engine = answer.matches[0];
  EXPECT_EQ(engine.contents, L"Search Wikipedia");
  EXPECT_EQ(engine.description, L"wikipedia.org");
  EXPECT_FALSE(engine.isDefault);
  EXPECT_FALSE(engine.deletable);
  const IxoOmniboxMatch& history = answer.matches[1];
  EXPECT_EQ(history.line, 12);
  EXPECT_EQ(history.contents, L"ixo://history");
  EXPECT_EQ(history.fillIntoEdit, L"ixo://history");
  EXPECT_EQ(history.url, L"chrome://history") << "the destination stays the engine's";
  EXPECT_FALSE(history.isDefault) << "a number is no flag";
  EXPECT_EQ(answer.matches[2].line, 2) << "a row without a line gets its position";
  EXPECT_EQ(answer.matches.back().contents, L"row5");

  EXPECT_TRUE(ParseOmniboxAnswer("not json").matches.empty());
  EXPECT_TRUE(ParseOmniboxAnswer("[1]").input.empty());
}

IxoOmniboxMatch EngineRow(const wchar_t* keyword, const wchar_t* url = L"") {
  IxoOmniboxMatch m;
  m.engine = L"Engine";
  m.keyword = keyword;
  m.url = url;
  m.contents = L"c";
  return m;
}

TEST(OmniboxTextTest, KeywordTriggers) {
  std::vector<IxoOmniboxMatch> rows(3);
  rows[0].contents = L"plain";
  rows[1] = EngineRow(L"wikipedia.org");
  rows[2] = EngineRow(L"Wiki");
  EXPECT_EQ(FindTabKeywordMatch(rows, -1, L"wik", false), 1) << "Tab takes a keyword prefix";
  EXPECT_EQ(FindTabKeywordMatch(rows, 2, L"wik", false), 2) << "the selected candidate first";
  EXPECT_EQ(FindTabKeywordMatch(rows, -1, L"zzz", false), -1);
  EXPECT_EQ(FindTabKeywordMatch(rows, -1, L"zzz", true), 1) << "any text once the rows are for it";
  EXPECT_EQ(FindSpaceKeywordMatch(rows, -1, L"wik", false, true), -1)
      << "Space needs the whole keyword";
  EXPECT_EQ(FindSpaceKeywordMatch(rows, -1, L" WIKI ", false, true), 2);
  EXPECT_EQ(FindSpaceKeywordMatch(rows, -1, L"wiki", false, false), -1) << "not allowed";
  EXPECT_EQ(FindSpaceKeywordMatch(rows, 1, L"x", true, true), 1);
  EXPECT_FALSE(rows[1].IsKeywordCandidate(L"", true)) << "no text, no keyword mode";
  EXPECT_FALSE(EngineRow(L"wiki", L"https://w/").IsKeywordCandidate(L"wi", false))
      << "a row with an address needs matches for the text";
  COLORREF colour = 0;
  EXPECT_TRUE(KeywordBrandColor(L"YouTube.COM", &colour));
  EXPECT_EQ(colour, RGB(0xFF, 0, 0));
  EXPECT_FALSE(KeywordBrandColor(L"example.com", &colour));
}

TEST(OmniboxTextTest, SelectionAndInlineCompletion) {
  std::vector<IxoOmniboxMatch> rows(3);
  rows[0].isDefault = true;
  rows[0].fillIntoEdit = L"example.com/page";
  rows[0].inlineText = L"ample.com/page";
  rows[1].keyword = L"k1";
  rows[2].keyword = L"k2";
  EXPECT_EQ(SelectionAfterAnswer(rows, false, L"", 2), 0) << "the default row";
  EXPECT_EQ(SelectionAfterAnswer(rows, true, L"k2", 1), 2) << "the chosen keyword, wherever it moved";
  EXPECT_EQ(SelectionAfterAnswer(rows, true, L"gone", 1), -1);
  EXPECT_EQ(SelectionAfterAnswer(rows, true, L"", 1), 1);
  EXPECT_EQ(SelectionAfterAnswer(rows, true, L"", 7), 0);
  EXPECT_EQ(InlineCompletionFor(rows, L"ex"), L"ample.com/page");
  EXPECT_EQ(InlineCompletionFor(rows, L"www.example.com/page/"), L"") << "already complete";
  EXPECT_EQ(InlineCompletionFor(rows, L""), L"");
  rows[0].isDefault = false;
  EXPECT_EQ(InlineCompletionFor(rows, L"ex"), L"");
}

TEST(OmniboxTextTest, WordsForDoubleClickAndCtrlBackspace) {
  struct Case {
    const wchar_t* text;
    int index, start, end;
  };
  const std::vector<Case> cases = {
      {L"hello world", 2, 0, 5},    {L"hello world", 5, 5, 6},  {L"a...b", 2, 1, 4},
      {L"v1.25 beta", 1, 0, 5},     {L"don't go", 1, 0, 5},     {L"snake_case x", 3, 0, 10},
  };
  for (const Case& c : cases) {
    int s = -1, e = -1;
    WordRangeAt(c.text, c.index, &s, &e);
    EXPECT_EQ(s, c.start) << c.text << " at " << c.index;
    EXPECT_EQ(e, c.end) << c.text << " at " << c.index;
  }
  const std::wstring text = L"word.word ";
  EXPECT_EQ(PreviousWordStart(text, static_cast<int>(text.size())), 5)
      << "the last word and the blank go, the dot stays";
  EXPECT_EQ(PreviousWordStart(L"a ...", 5), 2);
  EXPECT_EQ(PreviousWordStart(L"   ", 3), 0);
}

}  // namespace
}  // namespace ixo_client
