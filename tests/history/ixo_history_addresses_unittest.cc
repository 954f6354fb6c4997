// The history page's pure rules: which addresses are history addresses and
// which may be opened from it, a URL's host, typed dates, local day starts
// (whatever zone the run has) and the row keys the selection holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_history_page.h"

namespace ixo_client {
namespace {

// The name must end the address or be followed by /, ? or #, so historyx is refused, and both
// schemes are accepted in lower case only. An archived address also counts as a history address,
// so code that needs the difference must ask IsArchivedHistoryUrl.
TEST(HistoryAddresses, HistoryUrlsAreMatchedExactlyAndCaseSensitively) {
  struct Case {
    const char* url;
    bool history;
    bool archived;
  };
  const Case cases[] = {
      {"chrome://history", true, false},
      {"ixo://history", true, false},
      {"ixo://history?q=cats", true, false},
      {"chrome://history/", true, false},
      {"chrome://history#top", true, false},
      {"chrome://history/archived", true, true},
      {"chrome://history/archived#x", true, true},
      {"ixo://history/archived?source=kiosk", true, true},
      {"chrome://historyx", false, false},
      {"CHROME://HISTORY", false, false},
      {"chrome://History/", false, false},
      {"https://example.com/chrome://history/", false, false},
      {"chrome://settings/history", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsHistoryUrl(c.url), c.history);
    EXPECT_EQ(IsArchivedHistoryUrl(c.url), c.archived);
  }
}

// User info is dropped up to the last @ sign, and the host comes back in lower case. A name loses
// its port, while a bracketed address keeps it. Having a host does not make a URL openable: the
// chrome settings page has one and is refused, while a lower-case file URL has none and is
// accepted.
TEST(HistoryAddresses, HostsAndOpenableUrls) {
  struct Case {
    const char* url;
    const char* host;
    bool openable;
  };
  const Case cases[] = {
      {"https://user:pw@WWW.Example.COM:8443/path?q#f", "www.example.com", true},
      {"http://[::1]:8080/x", "[::1]:8080", true},
      {"http://[2001:db8::7]/", "[2001:db8::7]", true},
      {"http://u@[::1]:80", "[::1]:80", true},
      {"http://a@b@c.test/", "c.test", true},
      {"http://", "", false},
      {"https://", "", false},
      {"example.com/path", "", false},
      {"file:///C:/notes.txt", "", true},
      {"FILE:///C:/notes.txt", "", false},
      {"HTTPS://example.com/", "example.com", false},
      {"javascript:alert(1)", "", false},
      {"chrome://settings", "settings", false},
      {"ftp://files.test/", "files.test", false},
      {"ab", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(HistoryUrlHost(c.url), c.host);
    EXPECT_EQ(IsOpenableHistoryUrl(c.url), c.openable);
  }
}

TEST(HistoryAddresses, RowKeysAndUrlsNeverCollide) {
  IxoHistoryRow day;
  EXPECT_EQ(day.Key(), "");
  EXPECT_EQ(day.Url(), "");
  IxoHistoryRow visit;
  visit.kind = kHistoryRowVisit;
  visit.visit.id = "7";
  visit.visit.url = "https://a.test/";
  IxoHistoryRow group;
  group.kind = kHistoryRowGroup;
  // The visit above has the same id; only the group: prefix keeps the two keys apart in a
  // selection.
  group.group.id = "7";
  group.group.latest.url = "https://b.test/";
  IxoHistoryRow archive;
  archive.kind = kHistoryRowArchive;
  archive.archive.id = "arch-1";
  EXPECT_EQ(visit.Key(), "7");
  EXPECT_EQ(group.Key(), "group:7");
  EXPECT_EQ(group.Url(), "https://b.test/");
  EXPECT_EQ(archive.Key(), "arch-1");
  EXPECT_EQ(archive.Url(), "") << "an entry without members opens nothing";
  // The same row now has a URL, so it is derived from the members when asked for, and the first
  // member wins.
  archive.archive.members = {{"https://c.test/", "C"}, {"https://d.test/", "D"}};
  EXPECT_EQ(archive.Url(), "https://c.test/");
}

TEST(HistoryDates, TypedDatesAreLocalMidnightsAndBadOnesAreRefused) {
  double a = 0, b = 0;
  ASSERT_TRUE(ParseHistoryDate(L"2026-03-01", &a));
  ASSERT_TRUE(ParseHistoryDate(L"2026-3-2", &b));
  EXPECT_DOUBLE_EQ(LocalMidnight(a), a);
  // The tolerance of 3600 s admits days of 23 or 25 hours, since the zone may change its clocks
  // between the two dates.
  EXPECT_NEAR(b - a, 86400, 3600) << "one calendar day later";
  EXPECT_DOUBLE_EQ(ShiftLocalMidnight(a, 1), b);
  for (const wchar_t* bad : {L"", L"2026-13-01", L"2026-00-10", L"1969-12-31", L"2026-02-32",
                             L"2026/02/01", L"yesterday", L"2026-02"}) {
    SCOPED_TRACE(bad);
    // A marker value, so that a write on the failure path would show.
    double out = -1;
    EXPECT_FALSE(ParseHistoryDate(bad, &out));
    EXPECT_EQ(out, -1) << "nothing is written for a refused date";
  }
}

TEST(HistoryDates, DayStartsStepOneCalendarDayAndStopAtTheLimit) {
  double begin = 0;
  ASSERT_TRUE(ParseHistoryDate(L"2026-03-01", &begin));
  // The start lies an hour into March 1 and is taken back to that midnight. The end, the midnight
  // of April 1, is excluded, which leaves the 31 days of March.
  const std::vector<double> month = DayStarts(begin + 3600, ShiftLocalMidnight(begin, 31));
  ASSERT_EQ(month.size(), 31u);
  EXPECT_DOUBLE_EQ(month.front(), begin) << "starts at the first day's midnight";
  for (size_t i = 1; i < month.size(); ++i) {
    EXPECT_DOUBLE_EQ(LocalMidnight(month[i]), month[i]);
    EXPECT_GE(month[i] - month[i - 1], 82800);  // 23 h on the spring-forward day
    EXPECT_LE(month[i] - month[i - 1], 90000);  // 25 h on the fall-back day
  }
  // Twenty years would be 7300 days; the list is cut at 4000 entries.
  EXPECT_EQ(DayStarts(begin, begin + 20 * 365 * 86400.0).size(), 4000u);
  EXPECT_TRUE(DayStarts(begin, begin).empty());
}

}  // namespace
}  // namespace ixo_client
