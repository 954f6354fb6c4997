// The stand-in engine's history: the visit store's queries, deletions and
// clears, and the framework operations that answer them through the delegate
// after the call returned, with change notices, cancellation and a store kept
// in the profile folder.
#include "ixo_stand_in_visits.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_engine_test_delegate.h"
#include "ixo_json_reader.h"
#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"
#include "ixo_text_conversion.h"

namespace ixo_engine {
namespace {

using ixo_engine_test::PumpMessagesUntil;
using ixo_engine_test::RecordingEngineDelegate;

// Seconds in a day. The queries below spell the sums out: kT0 is 1800000000, one day later
// 1800086400, two days later 1800172800.
constexpr double kDay = 86400;
constexpr double kT0 = 1800000000;  // a UTC midnight: 2027-01-15

// An answer taken apart for comparison. The status starts at -1 so that an answer which never came
// is not mistaken for a real one, and counts[i] belongs to groups[i].
struct Answer {
  int32_t status = -1;
  std::vector<std::string> ids;     // visit ids, in answer order
  std::vector<std::string> groups;  // group ids
  std::vector<int> counts;
  std::string next;
  std::string text;
};

// Text that is not a JSON dictionary leaves the lists empty and keeps only status and text, which
// is what the tests of failing queries rely on. A group without a count shows as -1.
Answer Parse(int32_t status, const std::string& text) {
  Answer a;
  a.status = status;
  a.text = text;
  auto dict = ixo_client::ParseJsonDict(text, 0, 64);
  if (!dict) return a;
  if (const auto* visits = dict->FindList("visits"))
    for (const base::Value& v : *visits) a.ids.push_back(*v.GetDict().FindString("id"));
  if (const auto* groups = dict->FindList("groups"))
    for (const base::Value& g : *groups) {
      a.groups.push_back(*g.GetDict().FindString("id"));
      a.counts.push_back(g.GetDict().FindInt("count").value_or(-1));
    }
  if (const std::string* next = dict->FindString("nextCursor")) a.next = *next;
  return a;
}

// A store used directly, without framework or delegate, holding six visits over three days: 1 to 3
// on the first, 4 and 5 on the second, 6 on the third. The tests name visits by these ids, so the
// order of the Add calls in SetUp matters.
class VisitStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(store_.Open("", &error)) << error;
    // Ids 1..6, oldest first.
    Add("https://www.example.com/a", "Alpha article", kT0 + 100);
    Add("https://example.com/b", "Beta 100% off", kT0 + 200);
    Add("https://news.example.com/c", "Gamma_news", kT0 + 300);
    Add("http://other.test:8080/d?q=1", "Delta", kT0 + kDay + 50);
    Add("https://other.test/e", "Epsilon", kT0 + kDay + 60);
    Add("https://example.com/f", "It's quoted", kT0 + 2 * kDay + 10);
  }
  void Add(const std::string& url, const std::string& title, double time) {
    ASSERT_GT(store_.Add(url, title, time, "link", ""), 0);
  }
  // Query answers before it returns, so nothing has to be pumped here.
  Answer Run(const std::string& json) {
    std::string text;
    const int32_t status = store_.Query(json, &text);
    return Parse(status, text);
  }
  VisitStore store_;
};

using Ids = std::vector<std::string>;

TEST_F(VisitStoreTest, VisitQueriesFilterAndOrderNewestFirst) {
  // Keywords look in both title and address: in the last case visit 6, "It's quoted", matches "a"
  // only through its address. That case also joins all filters: the host drops 4 and 5, the begin
  // time 1800000150 drops visit 1 at 1800000100. With begin 1800086400 and end 1800172800, visits
  // 4 and 5 fall inside and visit 6, ten seconds past the end, does not.
  struct Case {
    const char* query;
    Ids ids;
  } cases[] = {
      {R"({"kind":"visits"})", {"6", "5", "4", "3", "2", "1"}},
      {R"({"kind":"visits","keyword":"alpha"})", {"1"}},
      {R"({"kind":"visits","keyword":"/d?q"})", {"4"}},
      // Wildcards and quotes in the text are the text itself.
      {R"({"kind":"visits","keyword":"100%"})", {"2"}},
      {R"({"kind":"visits","keyword":"%"})", {"2"}},
      {R"({"kind":"visits","keyword":"a_n"})", {"3"}},
      {R"({"kind":"visits","keyword":"It's"})", {"6"}},
      {R"({"kind":"visits","keyword":"' OR 1=1 --"})", {}},
      // A host takes its subdomains; "www." and the port do not count.
      {R"({"kind":"visits","host":"example.com"})", {"6", "3", "2", "1"}},
      {R"({"kind":"visits","host":"news.example.com"})", {"3"}},
      {R"({"kind":"visits","host":"HTTP://Other.Test:8080/x"})", {"5", "4"}},
      {R"({"kind":"visits","host":"ample.com"})", {}},
      {R"({"kind":"visits","begin":1800086400,"end":1800172800})", {"5", "4"}},
      {R"({"kind":"visits","end":1800000250})", {"2", "1"}},
      {R"({"kind":"visits","keyword":"a","host":"example.com","begin":1800000150})",
       {"6", "3", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Answer a = Run(c.query);
    EXPECT_EQ(a.status, kHistoryOk);
    EXPECT_EQ(a.ids, c.ids);
    // An empty cursor says that nothing follows; all six visits fit in one answer.
    EXPECT_EQ(a.next, "");
  }
  EXPECT_EQ(store_.Count(), 6) << "no query changed the table";
}

TEST_F(VisitStoreTest, CursorsPageThroughWithoutGapsOrRepeats) {
  Ids seen;
  std::string cursor;
  // With a limit of 4 the pages are 6, 5, 4, 3 and then 2, 1. The cap of five rounds keeps a
  // cursor that never empties from looping forever, and the repeated ids would then fail the
  // comparison below.
  for (int page = 0; page < 5; ++page) {
    // The first round sends an empty cursor, which starts at the newest visit. Later ones hand
    // back the store's own text, quoted because the test does not look inside it.
    Answer a = Run(R"({"kind":"visits","limit":4,"cursor":)" + JsonQuote(cursor) + "}");
    ASSERT_EQ(a.status, kHistoryOk);
    seen.insert(seen.end(), a.ids.begin(), a.ids.end());
    cursor = a.next;
    if (cursor.empty()) break;
  }
  EXPECT_EQ(seen, (Ids{"6", "5", "4", "3", "2", "1"}));
  // Visits at the same second still page apart.
  Add("https://same.test/1", "Same", kT0 + 5 * kDay);
  Add("https://same.test/2", "Same", kT0 + 5 * kDay);
  // Visits 7 and 8 share one time, so a cursor holding the time alone would either skip 7 or give
  // 8 again. The higher id comes first.
  Answer first = Run(R"({"kind":"visits","host":"same.test","limit":1})");
  ASSERT_EQ(first.ids, Ids{"8"});
  Answer second = Run(R"({"kind":"visits","host":"same.test","limit":1,"cursor":)" +
                      JsonQuote(first.next) + "}");
  EXPECT_EQ(second.ids, Ids{"7"});
  EXPECT_EQ(second.next, "");
}

TEST_F(VisitStoreTest, GroupsAreAHostOnADay) {
  // The caller says where each day starts, and a group's id is its host and that start joined by a
  // bar.
  const std::string days = "[1800000000,1800086400,1800172800]";
  Answer g = Run(R"({"kind":"groups","dayStarts":)" + days + "}");
  ASSERT_EQ(g.status, kHistoryOk);
  EXPECT_EQ(g.groups, (Ids{"example.com|1800172800", "other.test|1800086400",
                           "news.example.com|1800000000", "example.com|1800000000"}));
  EXPECT_EQ(g.counts, (std::vector<int>{1, 2, 1, 2}));
  Answer paged = Run(R"({"kind":"groups","limit":3,"dayStarts":)" + days + "}");
  EXPECT_EQ(paged.groups.size(), 3u);
  // The cursor does not replace the day starts; they are sent again with every page.
  Answer rest = Run(R"({"kind":"groups","limit":3,"cursor":)" + JsonQuote(paged.next) +
                    R"(,"dayStarts":)" + days + "}");
  EXPECT_EQ(rest.groups, Ids{"example.com|1800000000"});
  EXPECT_EQ(rest.next, "");
  // A group's own visits.
  Answer inside = Run(R"({"kind":"groupVisits","groupId":"example.com|1800000000","dayStarts":)" +
                      days + "}");
  // Visit 3 is left out although a host filter on example.com would take it, because here the host
  // has to be the group's own.
  EXPECT_EQ(inside.ids, (Ids{"2", "1"}));
  // The day starts are left out this time: the group id already names its day. The keyword narrows
  // within the group.
  Answer searched = Run(
      R"({"kind":"groupVisits","groupId":"example.com|1800000000","keyword":"beta"})");
  EXPECT_EQ(searched.ids, Ids{"2"});
}

TEST_F(VisitStoreTest, TheContextIsTheVisitsAroundTheAnchor) {
  // The anchor itself is not in the answer. Both directions walk away from it, so older visits
  // come newest first and newer ones oldest first.
  Answer older = Run(R"({"kind":"context","anchorVisitId":"4","older":true,"limit":2})");
  EXPECT_EQ(older.ids, (Ids{"3", "2"}));
  Answer more = Run(R"({"kind":"context","anchorVisitId":"4","older":true,"limit":2,"cursor":)" +
                    JsonQuote(older.next) + "}");
  EXPECT_EQ(more.ids, Ids{"1"});
  Answer newer = Run(R"({"kind":"context","anchorVisitId":"4","older":false,"limit":5})");
  EXPECT_EQ(newer.ids, (Ids{"5", "6"}));
}

TEST_F(VisitStoreTest, BadQueriesAnswerTheirStatus) {
  // A limit of 0 is malformed while one of 100000 is well formed but too large, and each has its
  // own status. A cursor that cannot be read counts as stale. "4 OR 1" must not pass as visit 4,
  // so an anchor that is not wholly a number is treated like one that is absent.
  struct Case {
    const char* query;
    int32_t status;
  } cases[] = {
      {"not json", kHistoryInvalidQuery},
      {"[]", kHistoryInvalidQuery},
      {R"({"kind":"everything"})", kHistoryInvalidQuery},
      {R"({"kind":"visits","limit":0})", kHistoryInvalidQuery},
      {R"({"kind":"visits","host":"bad host!"})", kHistoryInvalidQuery},
      {R"({"kind":"groupVisits","groupId":"nobar"})", kHistoryInvalidQuery},
      {R"({"kind":"visits","limit":100000})", kHistoryTooMany},
      {R"({"kind":"visits","cursor":"yesterday"})", kHistoryStaleCursor},
      {R"({"kind":"groups","cursor":"x"})", kHistoryStaleCursor},
      {R"({"kind":"context","anchorVisitId":"99"})", kHistoryMissingAnchor},
      {R"({"kind":"context","anchorVisitId":"4 OR 1"})", kHistoryMissingAnchor},
      {R"({"kind":"context"})", kHistoryMissingAnchor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Answer a = Run(c.query);
    EXPECT_EQ(a.status, c.status);
    EXPECT_TRUE(a.ids.empty());
  }
}

TEST_F(VisitStoreTest, DeletionSaysWhatWentAndClearTakesThePeriod) {
  std::string text;
  int removed = 0;
  ASSERT_EQ(store_.Delete(R"(["2","2","99","x",7,"-1"])", &text, &removed), kHistoryOk);
  // The second "2" is already gone because the first removed it, and 99 never existed, which is
  // reported the same way. "x" and "-1" cannot be ids, and the bare number 7 is not a string, so
  // it is listed as empty text.
  EXPECT_EQ(text, R"({"deleted":["2"],"alreadyGone":["2","99"],"failed":["x","","-1"]})");
  // Counts visits really removed, not ids asked for.
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(store_.Delete("{}", &text, &removed), kHistoryInvalidQuery);
  EXPECT_EQ(Run(R"({"kind":"visits"})").ids, (Ids{"6", "5", "4", "3", "1"}));

  std::vector<std::string> origins;
  // The first argument picks the period; 5 is not one, and the remaining visits must survive the
  // refusal.
  EXPECT_EQ(store_.Clear(5, kT0, &origins, &removed), kHistoryInvalidQuery);
  // The last day before "now" (visit 6's day plus an hour).
  ASSERT_EQ(store_.Clear(1, kT0 + 2 * kDay + 3600, &origins, &removed), kHistoryOk);
  // The day is counted back from "now", so it begins at kT0 + kDay + 3600. Visits 4 and 5, at 50
  // and 60 seconds past kT0 + kDay, are almost an hour too old and stay.
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(origins, std::vector<std::string>{"https://example.com"});
  origins.clear();
  // Period 4 takes everything whatever the time: "now" is kT0 here, earlier than all four visits
  // left.
  ASSERT_EQ(store_.Clear(4, kT0, &origins, &removed), kHistoryOk);
  EXPECT_EQ(removed, 4);
  EXPECT_EQ(store_.Count(), 0);
}

// The address bar's rows of one address: "url|latest title|visits|latest time".
std::vector<std::string> Addresses(VisitStore& store, const std::string& text) {
  std::vector<std::string> out;
  for (const VisitStore::UrlVisits& v : store.MatchUrls(text, 10)) {
    // Times are written as seconds after kT0 to keep the expected rows short; visit 6 shows as
    // 172810.
    out.push_back(v.url + "|" + v.title + "|" + std::to_string(v.count) + "|" +
                  std::to_string(static_cast<int64_t>(v.last_time - kT0)));
  }
  return out;
}

using Rows = std::vector<std::string>;

TEST_F(VisitStoreTest, TheAddressBarsRowsFollowEveryVisitAddedRetitledOrDeleted) {
  const std::string b = "https://example.com/b";
  EXPECT_EQ(Addresses(store_, "example.com/b"), (Rows{b + "|Beta 100% off|1|200"}));
  // Added last but dated earliest, so the row must follow the visits' times and not the order in
  // which they were added.
  const int64_t older = store_.Add(b, "Beta before", kT0 + 50, "link", "");
  EXPECT_EQ(Addresses(store_, "example.com/b"), (Rows{b + "|Beta 100% off|2|200"}))
      << "an older visit keeps the latest title";
  const int64_t newest = store_.Add(b, "Beta newest", kT0 + 900, "link", "");
  EXPECT_EQ(Addresses(store_, "example.com/b"), (Rows{b + "|Beta newest|3|900"}));
  // Only the latest visit's title is the row's title, so renaming an older visit changes nothing
  // here.
  store_.SetTitle(older, "Old one");
  EXPECT_EQ(Addresses(store_, "beta"), (Rows{b + "|Beta newest|3|900"}));
  store_.SetTitle(newest, "Retitled");
  EXPECT_EQ(Addresses(store_, "example.com/b"), (Rows{b + "|Retitled|3|900"}));
  EXPECT_TRUE(Addresses(store_, "beta newest").empty()) << "the old title is not found";
  std::string text;
  int removed = 0;
  // Removing the latest visit is the hard case: title and time have to be found again among the
  // visits left, at seconds 200 and 50.
  ASSERT_EQ(store_.Delete("[\"" + std::to_string(newest) + "\"]", &text, &removed), kHistoryOk);
  EXPECT_EQ(Addresses(store_, "example.com/b"), (Rows{b + "|Beta 100% off|2|200"}))
      << "the visit before it gives the title and time again";
  // The most visited first, then the latest.
  Add("https://news.example.com/c", "Gamma again", kT0 + 400);
  // The count outranks the time: "It's quoted" is by far the latest but has one visit, so it comes
  // after both addresses with two. Between those two, second 400 beats second 200.
  EXPECT_EQ(Addresses(store_, "example"),
            (Rows{"https://news.example.com/c|Gamma again|2|400", b + "|Beta 100% off|2|200",
                  "https://example.com/f|It's quoted|1|172810",
                  "https://www.example.com/a|Alpha article|1|100"}));
  // Returns how many visits went: the ones at seconds 200 and 50.
  EXPECT_EQ(store_.DeleteUrl(b), 2);
  EXPECT_TRUE(Addresses(store_, "example.com/b").empty());
  std::vector<std::string> origins;
  ASSERT_EQ(store_.Clear(4, kT0, &origins, &removed), kHistoryOk);
  EXPECT_TRUE(Addresses(store_, "e").empty()) << "cleared with the visits";
  // The address comes back with a count of 1, so nothing of its deleted row was kept.
  Add(b, "Back", kT0 + 5);
  EXPECT_EQ(Addresses(store_, "example"), (Rows{b + "|Back|1|5"}));
}

TEST_F(VisitStoreTest, TheAddressBarsMatchIgnoresCaseAndTakesWildcardsLiterally) {
  // "a%n" and "g_mma" would both find "Gamma_news" if % and _ worked as SQL wildcards, so they
  // must find nothing, while "a_n" occurs in it as written.
  struct Case {
    const char* text;
    Rows rows;
  } cases[] = {
      {"ALPHA ART", {"https://www.example.com/a|Alpha article|1|100"}},
      {"WWW.EXAMPLE", {"https://www.example.com/a|Alpha article|1|100"}},
      {"100%", {"https://example.com/b|Beta 100% off|1|200"}},
      {"a_n", {"https://news.example.com/c|Gamma_news|1|300"}},
      {"a%n", {}},
      {"g_mma", {}},
      {"it's", {"https://example.com/f|It's quoted|1|172810"}},
      {"'; DROP TABLE visits; --", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Addresses(store_, c.text), c.rows);
  }
  EXPECT_EQ(store_.Count(), 6);
}

TEST_F(VisitStoreTest, TheAddressBarsQueryReadsItsRankIndexWithoutSorting) {
  // SQLite names a temporary B-tree in its plan when it has to sort. Its absence, with the rank
  // index named, means the rows are read already in order, so a short list need not visit every
  // match.
  const std::string plan = store_.MatchUrlsPlanForTesting();
  EXPECT_NE(plan.find("visit_urls_rank"), std::string::npos) << plan;
  EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

TEST(VisitStoreFileTest, AFileFromBeforeTheAddressRowsGainsThemOnce) {
  ixo_test::TempDir temp;
  const std::string path = ixo_client::WideToUtf8(temp.Child(L"Visits"));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Built by hand with the visits table alone, so that the store meets a file without address
  // rows.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE visits(id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL,"
                         " title TEXT NOT NULL DEFAULT '', host TEXT NOT NULL DEFAULT '',"
                         " time REAL NOT NULL, transition TEXT NOT NULL DEFAULT 'link',"
                         " favicon_url TEXT NOT NULL DEFAULT '');"
                         "INSERT INTO visits(url, title, time) VALUES"
                         " ('https://a.test/', 'First', 1800000010),"
                         " ('https://a.test/', 'Second', 1800000020),"
                         " ('https://b.test/', 'Bee', 1800000005);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Closed first, so that the store is the only one with the file open.
  sqlite3_close(db);
  // The first pass has to build the rows from the visits: a.test has two, the latest "Second" at
  // 20. It then adds a third visit. The second pass expects exactly 3, which a repeated fill on
  // top of the existing rows would exceed.
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open);
    // Lives for one pass only, so the second pass reads what was written to the file.
    VisitStore store;
    std::string error;
    ASSERT_TRUE(store.Open(path, &error)) << error;
    const std::string expected_a = open == 0 ? "https://a.test/|Second|2|20" : "https://a.test/|Third|3|30";
    EXPECT_EQ(Addresses(store, ".test"), (Rows{expected_a, "https://b.test/|Bee|1|5"}));
    if (open == 0) {
      ASSERT_GT(store.Add("https://a.test/", "Third", kT0 + 30, "link", ""), 0);
    }
  }
}

TEST(VisitStoreHostTest, HostsAreNormalised) {
  struct Case {
    const char* text;
    const char* host;
  } cases[] = {
      {"example.com", "example.com"},
      {"  WWW.Example.COM  ", "example.com"},
      {"https://user:pw@www.example.com:8443/path?q#f", "example.com"},
      {"news.example.com/", "news.example.com"},
      {"localhost", "localhost"},
      {"", ""},
      {"   ", ""},
      {"two words", ""},
      {"a..b", ""},
      {".example.com", ""},
      {"exa%mple.com", ""},
      {"x'; DROP TABLE visits; --", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(VisitStore::NormalizeHost(c.text), c.host);
  }
}

// --- Through the framework ----------------------------------------------------------

class StandInHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { Begin(L""); }
  // Tests call this again to restart the engine on another folder, or on the same one to see what
  // was kept. delegate_ stays, and so do the answers it recorded.
  void Begin(const std::wstring& dir) {
    // Ends the old framework before the new one is made. Assigning alone would build the new one
    // first, and for a moment two would be using the same profile folder.
    fw_.reset();
    IxoStandInFramework::Options o;
    o.show_windows = false;
    o.profile_dir = dir;
    fw_ = std::make_unique<IxoStandInFramework>(o, &delegate_);
    ASSERT_TRUE(fw_->Start());
  }
  // Waits for the request's answer.
  Answer Wait(int64_t id) {
    // EXPECT and not ASSERT, because googletest's fatal checks cannot be used in a function that
    // returns a value.
    EXPECT_GT(id, 0);
    const RecordingEngineDelegate::HistoryAnswer* a = nullptr;
    // The lookup is stored by the condition itself, so after a timeout the pointer is still null
    // and the branch below reports it.
    PumpMessagesUntil([&] { return (a = delegate_.HistoryAnswerTo(id)) != nullptr; }, 5000);
    if (!a) {
      ADD_FAILURE() << "request " << id << " was never answered";
      return {};
    }
    return Parse(a->status, a->data);
  }
  RecordingEngineDelegate delegate_;
  std::unique_ptr<IxoStandInFramework> fw_;
};

TEST_F(StandInHistoryTest, AnswersComeAfterTheCallOnceEach) {
  VisitStore* store = fw_->Visits("Default");
  ASSERT_NE(store, nullptr);
  store->Add("https://a.test/", "A", kT0, "typed", "");
  store->Add("https://b.test/", "B", kT0 + 1, "link", "");
  const int64_t q = fw_->HistoryQuery("Default", R"({"kind":"visits","keyword":"b.test"})");
  // Holds because no messages have been pumped since the call.
  EXPECT_EQ(delegate_.HistoryAnswerTo(q), nullptr) << "never before the call returns";
  Answer a = Wait(q);
  EXPECT_EQ(a.status, kHistoryOk);
  EXPECT_EQ(a.ids, Ids{"2"});
  // Each request its own id, each answered exactly once.
  const int64_t again = fw_->HistoryQuery("Default", R"({"kind":"visits"})");
  EXPECT_NE(again, q);
  EXPECT_EQ(Wait(again).ids, (Ids{"2", "1"}));
  // Leaves time for a second answer to the same request, which the count below would show.
  PumpMessagesUntil([] { return false; }, 100);
  int answers = 0;
  for (const auto& h : delegate_.history_answers) answers += h.request_id == q;
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(fw_->pending_history_requests(), 0u);
}

TEST_F(StandInHistoryTest, ProfilesCancelsAndChangeNotices) {
  fw_->Visits("Default")->Add("https://a.test/", "A", kT0, "typed", "");
  // A profile name is not used as a path: one that climbs out of the folder is answered like any
  // unknown name.
  struct Case {
    const char* profile;
    int32_t status;
  } cases[] = {
      {"Default", kHistoryOk},
      {"Nobody", kHistoryMissingProfile},
      {"..\\..\\Windows", kHistoryMissingProfile},
      {"", kHistoryMissingProfile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    EXPECT_EQ(Wait(fw_->HistoryQuery(c.profile, R"({"kind":"visits"})")).status, c.status);
  }
  // With both arguments null the profile's status wins, so the profile is checked before the
  // query.
  EXPECT_EQ(Wait(fw_->HistoryQuery(nullptr, nullptr)).status, kHistoryMissingProfile);
  EXPECT_EQ(Wait(fw_->HistoryQuery("Default", nullptr)).status, kHistoryInvalidQuery);

  const int64_t cancelled = fw_->HistoryQuery("Default", R"({"kind":"visits"})");
  // Comes in time because the answer is not given within HistoryQuery. A cancelled request is
  // still answered, so a caller waiting on its id is not left hanging.
  fw_->HistoryCancel("Default", cancelled);
  EXPECT_EQ(Wait(cancelled).status, kHistoryCancelled);
  fw_->HistoryCancel("Default", 0);
  fw_->HistoryCancel("Default", 123456);  // never issued: nothing to answer

  delegate_.history_changes.clear();
  Answer gone = Wait(fw_->HistoryDelete("Default", R"(["1"])"));
  EXPECT_EQ(gone.status, kHistoryOk);
  EXPECT_NE(gone.text.find(R"("deleted":["1"])"), std::string::npos) << gone.text;
  // Waited for separately, since the notice need not have arrived together with the answer.
  ASSERT_TRUE(PumpMessagesUntil([&] { return !delegate_.history_changes.empty(); }, 2000));
  EXPECT_EQ(delegate_.history_changes[0], std::make_pair(std::string("Default"), 1));
  // Nothing removed, no notice.
  delegate_.history_changes.clear();
  // The only visit was just deleted, so this succeeds with nothing to remove; the refused period
  // after it must be equally quiet.
  EXPECT_EQ(Wait(fw_->HistoryClear("Default", 4, false)).status, kHistoryOk);
  EXPECT_EQ(Wait(fw_->HistoryClear("Default", 9, false)).status, kHistoryInvalidQuery);
  PumpMessagesUntil([] { return false; }, 100);
  EXPECT_TRUE(delegate_.history_changes.empty());

  EXPECT_STREQ(fw_->HistoryNormalizeHost("https://www.Example.com/x"), "example.com");
  // The store's empty string for an unusable host becomes null at this level.
  EXPECT_EQ(fw_->HistoryNormalizeHost("no such host!"), nullptr);
  EXPECT_EQ(fw_->HistoryNormalizeHost(nullptr), nullptr);
}

TEST_F(StandInHistoryTest, TheVisitsAreKeptInTheProfileFolder) {
  ixo_test::TempDir temp;
  const std::wstring dir = temp.Child(L"User Data");
  Begin(dir);
  ASSERT_NE(fw_->Visits("Default"), nullptr);
  fw_->Visits("Default")->Add("https://kept.test/", "Kept", kT0, "typed", "");
  EXPECT_TRUE(ixo_test::FileExists(dir + L"\\Default\\Visits"));
  // Same folder, new framework: the visit can now only come from the file.
  Begin(dir);
  Answer a = Wait(fw_->HistoryQuery("Default", R"({"kind":"visits"})"));
  EXPECT_EQ(a.ids, Ids{"1"});
  EXPECT_NE(a.text.find("Kept"), std::string::npos);
  // The folder is removed when temp goes out of scope, which is before the fixture's members are
  // destroyed. Windows does not normally delete a file that is still open, so the framework has to
  // let go of it first.
  fw_.reset();
}

// A folder that cannot hold the file: the history is unavailable, one line
// says why, and nothing else breaks.
TEST_F(StandInHistoryTest, AStoreThatCannotOpenAnswersMissingProfile) {
  ixo_test::TempDir temp;
  // A plain file stands where the profile folder should be, so no "Default" folder can be made
  // beneath it. Begin still expects the start to succeed.
  const std::wstring blocker = temp.Child(L"blocked");
  ixo_test::WriteFileBytes(blocker, "a file, not a folder");
  Begin(blocker);
  EXPECT_EQ(fw_->Visits("Default"), nullptr);
  EXPECT_EQ(Wait(fw_->HistoryQuery("Default", R"({"kind":"visits"})")).status,
            kHistoryMissingProfile);
  bool said = false;
  for (const std::string& e : fw_->events()) said = said || e.find("historyUnavailable") != std::string::npos;
  EXPECT_TRUE(said);
  fw_.reset();
}

TEST_F(StandInHistoryTest, TenThousandVisitsAnswerWithinFiftyMilliseconds) {
  VisitStore* store = fw_->Visits("Default");
  ASSERT_NE(store, nullptr);
  // 200 sites in turn, one visit a minute, so the visits span almost seven days and each site has
  // 50.
  for (int i = 0; i < 10000; ++i)
    store->Add("https://site" + std::to_string(i % 200) + ".test/page/" + std::to_string(i),
               "Page number " + std::to_string(i), kT0 + i * 60.0, "link", "");
  ASSERT_EQ(store->Count(), 10000);
  // The expected sizes follow from that: "number 99" occurs in 99, 990 to 999 and 9900 to 9999,
  // which is 111 titles and more than the limit of 100, while site7 has only its 50. A 0 marks the
  // query that answers groups, checked against its limit instead.
  struct Case {
    const char* query;
    size_t visits;
  } cases[] = {
      {R"({"kind":"visits","limit":100})", 100},
      {R"({"kind":"visits","keyword":"number 99","limit":100})", 100},
      {R"({"kind":"visits","host":"site7.test","limit":100})", 50},
      {R"({"kind":"groups","limit":100,"dayStarts":[1800000000,1800086400,1800172800]})", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // The fastest of three: on a busy machine one answer's wall time also
    // counts the time its threads waited for a core.
    double ms = 0;
    Answer a;
    for (int round = 0; round < 3; ++round) {
      // The time covers the whole round trip: the call, the pumping until the delegate has the
      // answer, and the parsing in Wait.
      const auto start = std::chrono::steady_clock::now();
      const int64_t id = fw_->HistoryQuery("Default", c.query);
      a = Wait(id);
      const double took = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - start).count();
      if (round == 0 || took < ms) ms = took;
    }
    std::printf("[figure] 10,000-visit history query %s: %.1f ms\n", c.query, ms);
    EXPECT_EQ(a.status, kHistoryOk);
    if (c.visits) EXPECT_EQ(a.ids.size(), c.visits);
    else EXPECT_EQ(a.groups.size(), 100u);
    EXPECT_LT(ms, 50.0);
  }
}

}  // namespace
}  // namespace ixo_engine
