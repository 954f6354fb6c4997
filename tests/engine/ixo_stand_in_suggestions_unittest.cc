// The stand-in engine's address bar: suggestions from the visits, the known
// bookmarks, the open tabs and the search engines, answered after the call
// and only for the window's latest query; rows opened, switched to or
// forgotten by their line; typed text turned into an address or a search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_engine_test_delegate.h"
#include "ixo_json_reader.h"
#include "ixo_stand_in_framework.h"

namespace ixo_engine {
namespace {

using ixo_engine_test::PumpMessagesUntil;
using ixo_engine_test::RecordingEngineDelegate;

// Defaults stand in for keys the answer lacks. A line of -1 equals no row index, so a row sent
// without its line fails the check that lines count up from 0.
struct Row {
  int line = -1;
  std::string type, url, contents, description, keyword, engine, inlineText;
  bool isDefault = false, hasTab = false, deletable = false;
};

// Rows keep the order of the JSON list, which the tests rely on when they look at rows[0] or
// compare whole lists of addresses.
struct Answer {
  std::string input;
  std::vector<Row> rows;
};

// Text that is no JSON dictionary gives an Answer with no input and no rows instead of a failure.
// Tests therefore check that rows is not empty before they index it.
Answer Parse(const std::string& json) {
  Answer a;
  auto dict = ixo_client::ParseJsonDict(json, 0, 200);
  if (!dict) return a;
  if (const std::string* input = dict->FindString("input")) a.input = *input;
  if (const auto* matches = dict->FindList("matches")) {
    for (const base::Value& v : *matches) {
      const base::DictValue& m = v.GetDict();
      Row r;
      r.line = m.FindInt("line").value_or(-1);
      // A key that is absent or holds something other than a string reads as empty, so an empty
      // Row field does not tell "missing" from "sent empty".
      auto text = [&](const char* key) {
        const std::string* s = m.FindString(key);
        return s ? *s : std::string();
      };
      r.type = text("type");
      r.url = text("url");
      r.contents = text("contents");
      r.description = text("description");
      r.keyword = text("keyword");
      r.engine = text("engine");
      r.inlineText = text("inline");
      r.isDefault = m.FindBool("isDefault").value_or(false);
      r.hasTab = m.FindBool("hasTabMatch").value_or(false);
      r.deletable = m.FindBool("deletable").value_or(false);
      a.rows.push_back(r);
    }
  }
  return a;
}

class StandInSuggestionsTest : public ::testing::Test {
 protected:
  // The steps depend on each other: the framework must run before it takes control commands, and a
  // window must exist before anything can be asked for it. Windows stay hidden, since the answers
  // are read through the delegate and not from the screen.
  void SetUp() override {
    IxoStandInFramework::Options o;
    o.show_windows = false;
    fw_ = std::make_unique<IxoStandInFramework>(o, &delegate_);
    ASSERT_TRUE(fw_->Start());
    std::string error;
    ASSERT_TRUE(fw_->RunControlCommand(R"({"cmd":"openWindow"})", &error)) << error;
    // The id just opened is taken from the end of the list.
    window_ = fw_->window_ids().back();
    fw_->SetSearchEnginesForTesting(
        {{"find.test", "Find", "https://find.test/s?q={searchTerms}", true},
         {"wiki.test", "Wiki", "https://wiki.test/w?search={searchTerms}", false}});
    // The store is borrowed from the framework and not deleted here. Tests write visits straight
    // into it, so a null one has to stop the set-up.
    store_ = fw_->Visits("Default");
    ASSERT_NE(store_, nullptr);
  }

  // Asks and waits for the one answer that follows.
  Answer Ask(const std::string& text, bool prevent_inline = false) {
    // An answer is recognised by the list growing, so the count has to be taken before the query
    // goes out.
    const size_t before = delegate_.suggestions.size();
    fw_->QueryAutocomplete(window_, text.c_str(), prevent_inline);
    // Answers arrive through the message loop. One delivered inside the call would reach a client
    // that is still busy asking.
    EXPECT_EQ(delegate_.suggestions.size(), before) << "never before the call returns";
    PumpMessagesUntil([&] { return delegate_.suggestions.size() > before; }, 5000);
    // A function that returns a value cannot use ASSERT, so a missing answer is recorded as a
    // failure and an empty Answer goes back to the caller.
    if (delegate_.suggestions.size() <= before) {
      ADD_FAILURE() << "no answer for " << text;
      return {};
    }
    EXPECT_EQ(delegate_.suggestions.back().first, window_);
    return Parse(delegate_.suggestions.back().second);
  }

  // The pointer leads into the given Answer, or is null when no row has the address. It dangles
  // once that Answer is reassigned, so look the row up again after each new Ask. With several
  // equal addresses the first row wins.
  static const Row* WithUrl(const Answer& a, const std::string& url) {
    for (const Row& r : a.rows)
      if (r.url == url) return &r;
    return nullptr;
  }

  // Declared before the framework that holds its address: members are destroyed in reverse order,
  // so the delegate outlives the framework.
  RecordingEngineDelegate delegate_;
  std::unique_ptr<IxoStandInFramework> fw_;
  WindowId window_ = 0;
  VisitStore* store_ = nullptr;
};

TEST_F(StandInSuggestionsTest, VisitsBookmarksAndOpenTabsAreSuggestedWithASearchOfTheText) {
  store_->Add("https://docs.example.org/guide", "The Guide", 1e9, "link", "");
  store_->Add("https://docs.example.org/guide", "The Guide", 1e9 + 5, "link", "");
  // Neither the title nor the address contains "guide", so this visit must stay out of the answer.
  store_->Add("https://other.test/", "Unrelated", 1e9, "link", "");
  fw_->SetKnownBookmarks({{"Guide bookmark", "https://bookmarks.test/guide"}});
  std::string error;
  // This tab can match by its title alone, as its address lacks the word. "guide" finding "Guide
  // tab" also shows that case does not matter.
  ASSERT_TRUE(fw_->RunControlCommand(R"({"cmd":"openTab","window":)" + std::to_string(window_) +
                                         R"(,"title":"Guide tab","url":"https://tabs.test/g"})",
                                     &error))
      << error;

  const Answer a = Ask("guide");
  EXPECT_EQ(a.input, "guide");
  ASSERT_FALSE(a.rows.empty());
  // No known address begins with "guide", so nothing completes inline and the search keeps the
  // first, default place.
  EXPECT_EQ(a.rows[0].type, "search-what-you-typed");
  EXPECT_EQ(a.rows[0].url, "https://find.test/s?q=guide");
  EXPECT_TRUE(a.rows[0].isDefault);
  const Row* visit = WithUrl(a, "https://docs.example.org/guide");
  ASSERT_NE(visit, nullptr);
  EXPECT_EQ(visit->description, "The Guide");
  EXPECT_TRUE(visit->deletable);
  const Row* bookmark = WithUrl(a, "https://bookmarks.test/guide");
  ASSERT_NE(bookmark, nullptr);
  EXPECT_NE(bookmark->type.find("bookmark"), std::string::npos);
  const Row* tab = WithUrl(a, "https://tabs.test/g");
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(tab->hasTab);
  EXPECT_EQ(WithUrl(a, "https://other.test/"), nullptr);
  // OpenSuggestion and DeleteSuggestion name a row by its line, so the line has to equal the
  // position in the list.
  for (size_t i = 0; i < a.rows.size(); ++i) EXPECT_EQ(a.rows[i].line, static_cast<int>(i));

  // Wildcards of the text are matched as themselves.
  EXPECT_EQ(WithUrl(Ask("%"), "https://docs.example.org/guide"), nullptr);
  // Eight rows at most.
  for (int i = 0; i < 20; ++i) store_->Add("https://many.test/" + std::to_string(i), "", 1e9, "link", "");
  // Twenty visits match, yet the total is eight, with the search row counted among them.
  EXPECT_EQ(Ask("many").rows.size(), 8u);
}

TEST_F(StandInSuggestionsTest, TheFirstEightDestinationsInTheirOrderAreShown) {
  // The visit times differ by one second's worth of value, 1e9 + 2 against 1e9 + 1, to fix the
  // order: the later visit is expected first.
  store_->Add("https://h.test/one", "Shared one", 1e9 + 2, "link", "");
  store_->Add("https://h.test/two", "Shared two", 1e9 + 1, "link", "");
  std::vector<std::pair<std::string, std::string>> bookmarks{{"Shared again", "https://h.test/one"}};
  // With "Shared again" these make ten bookmarks, more than there is room for. "shared" gives one
  // search, two visits and five of these marks, which is eight; marks 6 to 9 and the three tabs
  // fall off the end.
  for (int i = 1; i <= 9; ++i)
    bookmarks.push_back({"Shared mark " + std::to_string(i), "https://b.test/" + std::to_string(i)});
  fw_->SetKnownBookmarks(std::move(bookmarks));
  std::string error;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(fw_->RunControlCommand(R"({"cmd":"openTab","window":)" + std::to_string(window_) +
                                           R"(,"title":"Shared tab","url":"https://t.test/)" +
                                           std::to_string(i) + "\"}",
                                       &error))
        << error;
  }
  auto urls = [](const Answer& a) {
    std::vector<std::string> out;
    for (const Row& r : a.rows) out.push_back(r.url);
    return out;
  };
  EXPECT_EQ(urls(Ask("shared")),
            (std::vector<std::string>{"https://find.test/s?q=shared", "https://h.test/one",
                                      "https://h.test/two", "https://b.test/1", "https://b.test/2",
                                      "https://b.test/3", "https://b.test/4", "https://b.test/5"}))
      << "a bookmark of a visited address is shown once, where the visit is";
  // The tabs cut from the previous answer appear once fewer rows compete. They share one title but
  // have different addresses, so all three stay.
  EXPECT_EQ(urls(Ask("shared tab")),
            (std::vector<std::string>{"https://find.test/s?q=shared+tab", "https://t.test/1",
                                      "https://t.test/2", "https://t.test/3"}));
  // The ninth mark was cut from the answer to "shared" but is found here, so the limit must apply
  // to what matches and not to the bookmarks looked at.
  EXPECT_EQ(urls(Ask("mark 9")),
            (std::vector<std::string>{"https://find.test/s?q=mark+9", "https://b.test/9"}));
}

TEST_F(StandInSuggestionsTest, ABeginningOfAVisitedAddressCompletesInline) {
  store_->Add("https://www.example.com/page", "Example", 1e9, "link", "");
  Answer a = Ask("exa");
  ASSERT_FALSE(a.rows.empty());
  EXPECT_EQ(a.rows[0].url, "https://www.example.com/page");
  EXPECT_TRUE(a.rows[0].isDefault);
  EXPECT_EQ(a.rows[0].inlineText, "mple.com/page");
  a = Ask("exa", /*prevent_inline=*/true);
  ASSERT_FALSE(a.rows.empty());
  EXPECT_TRUE(a.rows[0].inlineText.empty()) << "not while the user deletes";
  EXPECT_EQ(a.rows[0].type, "search-what-you-typed");
}

TEST_F(StandInSuggestionsTest, AVisitedAddressTypedWholeIsNeverReplacedByALongerOne) {
  // The deeper page is visited more, so it ranks first among the visits.
  for (int i = 0; i < 5; ++i) store_->Add("http://127.0.0.1:8123/page2.html", "Two", 1e9 + i, "link", "");
  store_->Add("http://127.0.0.1:8123/", "Home", 1e9, "typed", "");
  struct Case {
    const char* typed;
    const char* inline_text;  // what completes the text inline, "" for nothing
  };
  for (const Case& c : {Case{"127.0.0.1:8123/", ""}, Case{"127.0.0.1:8123", ""},
                        Case{"127.0.0.1:8123/pa", "ge2.html"}}) {
    SCOPED_TRACE(c.typed);
    const Answer a = Ask(c.typed);
    ASSERT_FALSE(a.rows.empty());
    EXPECT_TRUE(a.rows[0].isDefault);
    EXPECT_EQ(a.rows[0].inlineText, c.inline_text);
    if (!*c.inline_text) {
      EXPECT_EQ(a.rows[0].type, "url-what-you-typed");
      std::string url = a.rows[0].url;
      // The final slash is dropped before comparing, so both spellings of the home page's address
      // pass.
      if (!url.empty() && url.back() == '/') url.pop_back();
      EXPECT_EQ(url, "http://127.0.0.1:8123") << "Enter opens what was typed";
    }
  }
}

TEST_F(StandInSuggestionsTest, OnlyTheLatestQueryIsAnsweredAndAStopAnswersNone) {
  // No messages are pumped between the two calls, so the second replaces the first before either
  // can be answered.
  fw_->QueryAutocomplete(window_, "a", false);
  fw_->QueryAutocomplete(window_, "ab", false);
  PumpMessagesUntil([&] { return !delegate_.suggestions.empty(); }, 5000);
  // The condition never holds, so this waits its full time and gives a late answer to "a" the
  // chance to show up before the count is checked.
  PumpMessagesUntil([] { return false; }, 200);
  ASSERT_EQ(delegate_.suggestions.size(), 1u) << "the older query is never answered";
  EXPECT_EQ(Parse(delegate_.suggestions[0].second).input, "ab");

  fw_->QueryAutocomplete(window_, "abc", false);
  fw_->StopAutocomplete(window_);
  PumpMessagesUntil([] { return false; }, 200);
  EXPECT_EQ(delegate_.suggestions.size(), 1u);
  fw_->QueryAutocomplete(window_ + 1000, "x", false);
  PumpMessagesUntil([] { return false; }, 200);
  EXPECT_EQ(delegate_.suggestions.size(), 1u) << "no window, no answer";
}

TEST_F(StandInSuggestionsTest, EngineKeywordsAndTheirSearchAddresses) {
  const Answer a = Ask("wik");
  const Row* engine = nullptr;
  for (const Row& r : a.rows)
    if (r.keyword == "wiki.test") engine = &r;
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->engine, "Wiki");
  EXPECT_TRUE(engine->url.empty()) << "a keyword row has no destination of its own";
  EXPECT_TRUE(fw_->KeywordSearchAllowed(window_));
  // The keyword matches whatever its case. In the terms a space becomes "+" and "&" becomes "%26";
  // a bare "&" would end the search parameter after "a b".
  EXPECT_STREQ(fw_->KeywordSearchUrl(window_, "WIKI.test", "a b&c"),
               "https://wiki.test/w?search=a+b%26c");
  // An unknown keyword must give an empty string and not null, which EXPECT_STREQ tells apart.
  EXPECT_STREQ(fw_->KeywordSearchUrl(window_, "nope", "x"), "");
}

TEST_F(StandInSuggestionsTest, TypedTextBecomesAnAddressOrASearch) {
  struct Case {
    const char* typed;
    const char* url;
  };
  // Outer spaces are trimmed. A dotted name gets https, while localhost and a numeric address get
  // http. In a drive path "#" becomes "%23", as it would otherwise start a fragment; a typed file:
  // address keeps its "#top". Empty parts around a dot (".com", "a..b"), inner spaces and a drive
  // letter without a slash make a search, and so does javascript:, which is searched for instead
  // of run.
  const std::vector<Case> cases = {
      {"https://a.test/x", "https://a.test/x"},
      {"  example.com/path ", "https://example.com/path"},
      {"localhost:8080/a", "http://localhost:8080/a"},
      {"127.0.0.1:5000", "http://127.0.0.1:5000"},
      {"ixo://history", "chrome://history"},
      {"about:blank", "about:blank"},
      {"C:\\my dir\\a#1.html", "file:///C:/my%20dir/a%231.html"},
      {"two words", "https://find.test/s?q=two+words"},
      {"nodot", "https://find.test/s?q=nodot"},
      {"a.b c", "https://find.test/s?q=a.b+c"},
      {"two words.com", "https://find.test/s?q=two+words.com"},
      {".com", "https://find.test/s?q=.com"},
      {"a..b", "https://find.test/s?q=a..b"},
      {"FILE:///C:/page.html#top", "FILE:///C:/page.html#top"},
      {"d:/notes/x#1.txt", "file:///d:/notes/x%231.txt"},
      {"C:relative\\x", "https://find.test/s?q=C%3Arelative%5Cx"},
      {" JavaScript:alert(1)", "https://find.test/s?q=JavaScript%3Aalert%281%29"},
      {"java\tscript:x", "https://find.test/s?q=java%09script%3Ax"},
  };
  for (const Case& c : cases) EXPECT_EQ(fw_->FixupTypedText(c.typed), c.url) << c.typed;
}

TEST_F(StandInSuggestionsTest, RowsOpenHereInANewTabOrSwitchToTheirTabAndVisitsCanBeForgotten) {
  store_->Add("https://visited.test/a", "Visited", 1e9, "link", "");
  std::string error;
  ASSERT_TRUE(fw_->RunControlCommand(R"({"cmd":"openTab","window":)" + std::to_string(window_) +
                                         R"(,"title":"Open one","url":"https://open.test/one"})",
                                     &error));
  // Baseline for both openings below: a new tab adds one, a switch adds none.
  const size_t tabs = fw_->FindWindow(window_)->tabs.size();
  Answer a = Ask("visited");
  const Row* visit = WithUrl(a, "https://visited.test/a");
  ASSERT_NE(visit, nullptr);
  EXPECT_TRUE(fw_->OpenSuggestion(window_, visit->line, 1));
  EXPECT_EQ(fw_->FindWindow(window_)->tabs.size(), tabs + 1) << "a new tab";
  // A reference and not a copy, so the check after the switch reads the window's active tab as it
  // is by then.
  const auto& w = *fw_->FindWindow(window_);
  EXPECT_EQ(w.tabs[w.active].url, "https://visited.test/a");

  a = Ask("open one");
  const Row* open = WithUrl(a, "https://open.test/one");
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(open->hasTab);
  EXPECT_TRUE(fw_->OpenSuggestion(window_, open->line, 2));
  EXPECT_EQ(fw_->FindWindow(window_)->tabs.size(), tabs + 1) << "no tab is added to switch";
  EXPECT_EQ(w.tabs[w.active].url, "https://open.test/one");
  EXPECT_FALSE(fw_->OpenSuggestion(window_, 99, 0));

  // Lines belong to the latest answer, which is now the one for "open one", so "visited" is asked
  // again before a line is used to delete.
  a = Ask("visited");
  visit = WithUrl(a, "https://visited.test/a");
  ASSERT_NE(visit, nullptr);
  const size_t answers = delegate_.suggestions.size();
  fw_->DeleteSuggestion(window_, visit->line);
  // No new query is made here: the deletion itself has to bring a fresh answer for the same text.
  PumpMessagesUntil([&] { return delegate_.suggestions.size() > answers; }, 5000);
  ASSERT_GT(delegate_.suggestions.size(), answers) << "the list comes again";
  a = Parse(delegate_.suggestions.back().second);
  EXPECT_EQ(a.input, "visited");
  // The page is still open in the tab made above, but no longer a visit.
  const Row* after = WithUrl(a, "https://visited.test/a");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->type, "open-tab") << "the visits are gone";
  EXPECT_FALSE(after->deletable);
  // Asking the store directly shows that the visit was removed there and not just left out of the
  // list.
  EXPECT_EQ(store_->MatchUrls("visited.test", 10).size(), 0u);
}

}  // namespace
}  // namespace ixo_engine
