// The site-preview store and what it reads: the companion extension's
// answers, URL matching, ISO times, activity and the calendar's lanes; the
// store's describe-then-query exchange through its sink, request ids,
// freshness, late and foreign answers, time-outs, settings and injection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_json_reader.h"
#include "ixo_site_preview_activity.h"
#include "ixo_site_preview_card.h"
#include "ixo_site_preview_messages.h"
#include "ixo_site_preview_store.h"

namespace ixo_client {
namespace {

constexpr int64_t kMs2020 = 1577836800000;  // 2020-01-01T00:00:00Z

// The fraction is cut to milliseconds by place value, so .5 is 500, .05 is 50 and .123456 is 123.
// An offset is subtracted to reach UTC: 12:00+02:00 is 10:00. A time without a zone is refused, as
// is an offset without its colon. Months must be in range, but a day past the end of its month
// rolls over into the next one.
TEST(SitePreviewRecordsTest, IsoTimesReadOnlyInTheirOneShape) {
  const struct {
    const char* text;
    std::optional<int64_t> ms;
  } cases[] = {
      {"2020-01-01T00:00:00Z", kMs2020},
      {"2020-01-01 00:00:00z", kMs2020},
      {"2020-01-01t00:00:00.5Z", kMs2020 + 500},
      {"2020-01-01T00:00:00.05Z", kMs2020 + 50},
      {"2020-01-01T00:00:00.123456Z", kMs2020 + 123},
      {"2020-01-01T00:00:00.Z", kMs2020},
      {"2020-01-01T12:00:00+02:00", kMs2020 + 10 * 3600000LL},
      {"2020-01-01T12:00:00-02:00", kMs2020 + 14 * 3600000LL},
      {"2020-02-31T00:00:00Z", kMs2020 + (31 + 29 + 1) * 86400000LL},  // 2 March of a leap year
      {"2020-01-01T00:00:00", std::nullopt},
      {"2020-01-01T00:00:00+0200", std::nullopt},
      {"2020-13-01T00:00:00Z", std::nullopt},
      {"2020-01-00T00:00:00Z", std::nullopt},
      {"2020-01-01X00:00:00Z", std::nullopt},
      {"20a0-01-01T00:00:00Z", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIsoTime(c.text), c.ms) << c.text;
  // Day 0 is the Unix epoch and earlier dates count down from it, so times before 1970 come out
  // negative.
  EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
  EXPECT_EQ(DaysFromCivil(1969, 12, 31), -1);
}

TEST(SitePreviewRecordsTest, ServiceNamesAndSwitches) {
  // 4 lies outside the known kinds; the name lookup answers with an empty string, so callers get a
  // valid pointer even then.
  EXPECT_STREQ(SitePreviewServiceName(static_cast<SitePreviewServiceKind>(4)), "");
  EXPECT_EQ(ParseSitePreviewServiceKind("googleCalendar"), SitePreviewServiceKind::kGoogleCalendar);
  EXPECT_EQ(ParseSitePreviewServiceKind("Gmail"), std::nullopt);
  EXPECT_EQ(ParseSitePreviewServiceKind(" gmail"), std::nullopt);
  SitePreviewSettings s;
  s.enabled = false;
  // The check for one service reads only that service's own switch. The master switch counts in
  // SitePreviewAnyServiceEnabled, so a caller that needs both has to ask for both.
  EXPECT_TRUE(SitePreviewServiceEnabled(s, SitePreviewServiceKind::kGmail));
  EXPECT_FALSE(SitePreviewAnyServiceEnabled(s));
  // The values are positional, in the order the struct declares its members; a new member in the
  // middle would shift them silently. The last one is true here and still does not count as a
  // service.
  s = SitePreviewSettings{true, false, false, false, false, true};
  EXPECT_FALSE(SitePreviewAnyServiceEnabled(s));
  EXPECT_TRUE(SitePreviewNoServiceSelected(s));
}

SitePreviewCapabilities Described(const std::string& services) {
  SitePreviewDescribeResult result;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so works only in
  // functions returning void.
  EXPECT_TRUE(ParseSitePreviewDescribeResult(
      R"({"requestId":"r","capabilitiesVersion":"v","services":)" + services + "}", &result));
  return {result.capabilitiesVersion, std::move(result.services)};
}

TEST(SitePreviewMessagesTest, UrlsMatchByHostAndPathPrefix) {
  // Spec 0 covers the same host as spec 2 with no path condition. It has no kind and must be
  // skipped, or it would claim the URLs expected to give 2 or -1 below.
  const SitePreviewCapabilities caps = Described(
      R"([{"service":"Gmail","match":[{"host":"mail.example.com"}]},)"
      R"({"service":"notion","match":[{"host":""},{"pathPrefix":"/x"}]},)"
      R"({"service":"gmail","match":[{"host":"MAIL.example.com","pathPrefix":"/mail/"}]},)"
      R"({"service":"linear","match":[{"host":"linear.app","pathPrefix":""}]}])");
  ASSERT_EQ(caps.services.size(), 4u);
  EXPECT_FALSE(caps.services[0].service) << "a capitalised name has no kind";
  EXPECT_TRUE(caps.services[1].matches.empty()) << "empty hosts are dropped";
  // Hosts compare without regard to case, paths with it. User info and port are ignored, and the
  // fragment is no part of the path, so "/x#/mail/" does not match "/mail/". An empty prefix
  // accepts a URL with no path at all. Dot segments are resolved before the prefix is compared:
  // "/mail/../x" becomes "/x" and fails, while "/x/%2e%2E/mail/u" becomes "/mail/u" and matches.
  const struct {
    const char* url;
    int spec;  // -1 none
  } cases[] = {
      {"https://me:pw@Mail.Example.COM:8443/mail/u/0#inbox", 2},
      {"https://mail.example.com/Mail/u/0", -1},
      {"https://mail.example.com/x#/mail/", -1},
      {"https://linear.app?x=/", 3},
      {"https://linear.app", 3},
      {"about:blank", -1},
      {"file:///mail/", -1},
      {"ht", -1},
      // A backslash ends the host as the browser reads it.
      {"https://evil.example\\@mail.example.com/mail/u/0", -1},
      {"https://evil.example\\@linear.app/", -1},
      {"https://linear.app\\@evil.example/", 3},
      {"https://mail.example.com\\mail\\u\\0", 2},
      // Only what a URL parser reads as an http or https address, on its host.
      {"javascript://linear.app\\@x/%0aalert(1)", -1},
      {" javascript:'@linear.app/';alert(1)//://", -1},
      {"\x01javascript:'@mail.example.com/mail/';alert(1)//://", -1},
      {"wss://linear.app/", -1},
      {"ftp://linear.app/", -1},
      {" \tHTTPS://linear.app/ \n", 3},
      {"https://lin\near.app/", 3},
      {"https://linear%2Eapp/", 3},
      {"https:///\\linear.app/", 3},
      {"https://linear.app:x/", -1},
      {"https://linear.app%2f@evil.example/", -1},
      {"https://mail.example.com/mail/../x", -1},
      {"https://mail.example.com/x/%2e%2E/mail/u", 2},
  };
  for (const auto& c : cases) {
    const SitePreviewServiceSpec* spec = MatchSitePreviewService(caps, c.url);
    // The matcher returns a pointer into caps.services, so subtracting the start of the vector
    // gives the index; caps must outlive the pointer.
    EXPECT_EQ(spec ? static_cast<int>(spec - caps.services.data()) : -1, c.spec) << c.url;
  }
}

TEST(SitePreviewMessagesTest, ResultsReadMemberByMember) {
  SitePreviewDescribeResult describe;
  // A version of the wrong type rejects the whole describe answer.
  EXPECT_FALSE(ParseSitePreviewDescribeResult(
      R"({"requestId":"r","capabilitiesVersion":1,"services":[]})", &describe));
  SitePreviewQueryResult q;
  // Only requestId is required of a query answer. The other members keep their defaults when
  // absent, so a reader must check preview before using it.
  ASSERT_TRUE(ParseSitePreviewQueryResult(R"({"requestId":"x"})", &q));
  EXPECT_EQ(q.requestId, "x");
  EXPECT_TRUE(q.capabilitiesVersion.empty() && q.error.empty() && !q.preview);
  EXPECT_FALSE(ParseSitePreviewQueryResult(R"({"requestId":3})", &q));
  EXPECT_EQ(q.requestId, "x") << "a failed parse leaves the record";

  // The service decides which lists are read, so "workspaces" is ignored for Gmail. Bad members
  // are dropped or defaulted one at a time: the element 7 disappears and leaves three accounts,
  // while the counts 2.5 and "3" each become 0 without costing the account.
  std::optional<SitePreview> gmail = ParseSitePreviewJson(
      R"({"service":"gmail","status":{"state":"signedOut"},"workspaces":[{}],"accounts":[)"
      R"({"unreadCount":2.5,"status":{"state":"signedOut","signInUrl":"https://s/"}},)"
      R"({"unreadCount":"3"},7,{"unreadCount":3,"messages":[{"from":{"name":"A"}}]}]})");
  ASSERT_TRUE(gmail);
  EXPECT_EQ(gmail->status.state, SitePreviewStatusState::kFailed) << "signedOut without a URL";
  EXPECT_TRUE(gmail->notionWorkspaces.empty() && gmail->linearWorkspaces.empty());
  ASSERT_EQ(gmail->gmailAccounts.size(), 3u);
  EXPECT_EQ(gmail->gmailAccounts[0].unreadCount, 0);
  EXPECT_EQ(gmail->gmailAccounts[0].status.state, SitePreviewStatusState::kSignedOut);
  EXPECT_EQ(gmail->gmailAccounts[0].status.signInUrl, "https://s/");
  EXPECT_EQ(gmail->gmailAccounts[1].unreadCount, 0);
  EXPECT_EQ(gmail->gmailAccounts[2].unreadCount, 3);
  EXPECT_EQ(gmail->gmailAccounts[2].messages[0].fromName, "A");

  // An icon of kind "data" needs a complete data URL; bare base64 is not enough. An icon that
  // lacks its value falls back to kNone and the page itself is kept.
  std::optional<SitePreview> notion = ParseSitePreviewJson(
      R"({"service":"notion","accounts":[{}],"workspaces":[{"pages":[)"
      R"({"icon":{"kind":"data","dataUrl":"data:image/png;base64,AAECAwQFBgc="},"kind":"database"},)"
      R"({"icon":{"kind":"data","dataUrl":"AAECAwQFBgc="}},{"icon":{"kind":"emoji"}}]}]})");
  ASSERT_TRUE(notion && notion->gmailAccounts.empty() && notion->notionWorkspaces.size() == 1);
  const auto& pages = notion->notionWorkspaces[0].pages;
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].icon.kind, NotionIconKind::kData);
  // The length is given because the first byte is zero; built from the literal alone, the string
  // would be empty.
  EXPECT_EQ(pages[0].icon.value, std::string("\0\1\2\3\4\5\6\7", 8));
  EXPECT_EQ(pages[0].kind, NotionPageKind::kDatabase);
  EXPECT_EQ(pages[1].icon.kind, NotionIconKind::kNone);
  EXPECT_EQ(pages[2].icon.kind, NotionIconKind::kNone);

  std::optional<SitePreview> linear = ParseSitePreviewJson(
      R"({"service":"linear","workspaces":[{"assigned":{"issues":[{"state":{"type":"Started"}},)"
      R"({"state":{"type":"started","name":"In Progress"}}]}}]})");
  ASSERT_TRUE(linear);
  const LinearPreviewWorkspace& w = linear->linearWorkspaces[0];
  // present tells a section that was sent from one that was left out.
  EXPECT_TRUE(w.assigned.present);
  EXPECT_FALSE(w.created.present);
  // State types match by exact case, and an unknown one becomes kOther instead of dropping the
  // issue.
  EXPECT_EQ(w.assigned.issues[0].stateType, LinearStateType::kOther);
  EXPECT_EQ(w.assigned.issues[1].stateType, LinearStateType::kStarted);
  EXPECT_FALSE(ParseSitePreviewJson(R"({"service":"outlook"})"));
}

TEST(SitePreviewCardTest, StateColoursReadOnlyAsHashAndSixHexDigits) {
  // The fallback differs from both valid colours, so a parser that always returned it would fail
  // the first two checks.
  const COLORREF fallback = RGB(1, 2, 3);
  EXPECT_EQ(ParseHexColor("#3366FF", fallback), RGB(0x33, 0x66, 0xFF));
  EXPECT_EQ(ParseHexColor("#a0b1c2", fallback), RGB(0xA0, 0xB1, 0xC2));
  for (const char* bad : {"#36F", "3366FF", "#3366FG", "#3366FF ", ""}) {
    EXPECT_EQ(ParseHexColor(bad, fallback), fallback) << bad;
  }
  SitePreviewRequest a{"P", "https://u/", true, "row", 3, {}, false};
  SitePreviewRequest b = a;
  b.browserId = 9;
  b.anchor = RECT{1, 2, 3, 4};
  EXPECT_TRUE(SameSitePreviewTarget(a, b)) << "window and place are not compared";
  // Whether a row is pinned is part of the target, unlike the window and the anchor.
  b.pinned = false;
  EXPECT_FALSE(SameSitePreviewTarget(a, b));
}

// Writes Unix milliseconds in a form ParseIsoTime reads back to the same value. FILETIME counts
// 100 ns steps from 1601, hence the factor 10000 and the offset to 1970.
std::string Iso(int64_t ms) {
  const int64_t ft = ms * 10000 + 116444736000000000LL;
  FILETIME f{static_cast<DWORD>(ft & 0xFFFFFFFF), static_cast<DWORD>(ft >> 32)};
  SYSTEMTIME t{};
  FileTimeToSystemTime(&f, &t);
  char text[40];
  snprintf(text, sizeof(text), "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", t.wYear, t.wMonth, t.wDay,
           t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  return text;
}

TEST(SitePreviewActivityTest, RecentMailIssuesAndEventsCount) {
  // The activity is computed against a time passed in, so the edges can be tested to the
  // millisecond without reading the clock.
  const int64_t now = kMs2020 + 10 * 3600000LL;
  const int64_t hour = 3600000;
  auto gmail = [&](const std::string& accounts) {
    return *ParseSitePreviewJson(R"({"service":"gmail","accounts":)" + accounts + "}");
  };
  auto message = [&](int64_t at) { return R"({"receivedAt":")" + Iso(at) + R"("})"; };
  // Recent means at most one hour old, with the edge included: the message at now - hour counts,
  // the one a millisecond older does not. Two from the first account and one from the second make
  // 3, so accounts are added up.
  const SitePreview two_and_one = gmail(
      R"([{"status":{"state":"ok"},"messages":[)" + message(now - 60000) + "," +
      message(now - hour) + "," + message(now - hour - 1) + R"(]},{"status":{"state":"ok"},"messages":[)" +
      message(now) + "]}]");
  SitePreviewActivity a = ComputeSiteActivity(&two_and_one, now);
  EXPECT_EQ(a.kind, SitePreviewActivityKind::kGmailRecent);
  EXPECT_EQ(a.count, 3);
  // Unread mail without a recent message still gives a kind of its own.
  const SitePreview older = gmail(R"([{"status":{"state":"ok"},"unreadCount":5}])");
  EXPECT_EQ(ComputeSiteActivity(&older, now).kind, SitePreviewActivityKind::kGmailOlder);
  // An account that is signed out contributes nothing, even with unread mail and a message from
  // this very moment.
  const SitePreview signed_out = gmail(
      R"([{"status":{"state":"signedOut","signInUrl":"x"},"unreadCount":5,"messages":[)" +
      message(now) + "]}]");
  EXPECT_EQ(ComputeSiteActivity(&signed_out, now).kind, SitePreviewActivityKind::kNone);
  EXPECT_EQ(ComputeSiteActivity(nullptr, now).kind, SitePreviewActivityKind::kNone);

  // The same issue is listed as assigned and as created below. It is counted once, by its id.
  const std::string issue = R"({"id":"i1","updatedAt":")" + Iso(now - 600000) + R"("})";
  const SitePreview linear = *ParseSitePreviewJson(
      R"({"service":"linear","workspaces":[{"status":{"state":"ok"},"assigned":{"issues":[)" + issue +
      R"(]},"created":{"issues":[)" + issue + "]}}]}");
  a = ComputeSiteActivity(&linear, now);
  EXPECT_EQ(a.kind, SitePreviewActivityKind::kLinear);
  EXPECT_EQ(a.count, 1);

  auto event = [&](int64_t start) {
    return R"({"start":")" + Iso(start) + R"(","end":")" + Iso(start + hour) + R"("})";
  };
  // The third event began a millisecond ago and is not counted either: only starts from now up to,
  // but not including, one hour ahead matter.
  const SitePreview calendar = *ParseSitePreviewJson(
      R"({"service":"googleCalendar","accounts":[{"status":{"state":"ok"},"events":[)" +
      event(now) + "," + event(now + hour) + "," + event(now - 1) + "]}]}");
  a = ComputeSiteActivity(&calendar, now);
  EXPECT_EQ(a.kind, SitePreviewActivityKind::kCalendar);
  EXPECT_EQ(a.count, 1) << "exactly now counts, an hour from now does not";
}

// Local midnight of the day of `ms`, in UTC milliseconds.
int64_t LocalHour(int64_t day_ms, int hour) {
  const int64_t ft = day_ms * 10000 + 116444736000000000LL;
  FILETIME f{static_cast<DWORD>(ft & 0xFFFFFFFF), static_cast<DWORD>(ft >> 32)};
  SYSTEMTIME utc{}, local{};
  FileTimeToSystemTime(&f, &utc);
  // The hour is replaced in local time and converted back with the zone's rules for that date.
  // Adding hours to a UTC midnight would be wrong in any zone other than UTC.
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  local.wHour = static_cast<WORD>(hour);
  local.wMinute = local.wSecond = local.wMilliseconds = 0;
  TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc);
  SystemTimeToFileTime(&utc, &f);
  return ((static_cast<int64_t>(f.dwHighDateTime) << 32 | f.dwLowDateTime) - 116444736000000000LL) /
         10000;
}

TEST(SitePreviewActivityTest, CalendarEventsGetLanesInTheWindow) {
  const int64_t base = kMs2020 + 15 * 86400000LL;
  const int64_t h = 3600000;
  // Everything below is relative to 08:00 local time, so the test gives the same layout in
  // whichever zone it runs.
  const int64_t eight = LocalHour(base, 8);
  auto ev = [&](int64_t start, int64_t end) {
    return CalendarPreviewEvent{"", "", Iso(start), Iso(end), "", ""};
  };
  // The window is 08:00 to 14:00. The 08:30 event is drawn until 09:00, which frees lane 0 just in
  // time for the 09:00 event. The 09:30 event overlaps that one and takes lane 1. At 10:00 lane 0
  // is free again, so two lanes are enough. The last two events fall outside the window and
  // produce no item.
  const std::vector<CalendarPreviewEvent> events = {
      ev(eight + h / 2, eight + h / 2 + 600000),   // 10 minutes, shown as 30
      ev(eight + h, eight + 2 * h),                // 09:00-10:00
      ev(eight + 3 * h / 2, eight + 5 * h / 2),    // 09:30-10:30
      ev(eight + 2 * h, eight + 3 * h),            // 10:00-11:00 reuses lane 0
      ev(eight + 11 * h / 2, eight + 7 * h),       // 13:30-15:00 cut at 14:00
      ev(eight - 2 * h, eight - h),                // ended
      ev(eight + 24 * h, eight + 25 * h),          // tomorrow
  };
  const CalendarDayLayout layout = BuildCalendarDayLayout(events, eight, 6);
  EXPECT_EQ(layout.windowStartMs, eight);
  ASSERT_EQ(layout.items.size(), 5u);
  EXPECT_EQ(layout.items[0].endMs - layout.items[0].startMs, h / 2);
  EXPECT_EQ(layout.items[1].lane, 0);
  EXPECT_EQ(layout.items[2].lane, 1);
  // eventIndex is the position in the input vector, which lets a caller get from an item back to
  // its event.
  EXPECT_EQ(layout.items[3].eventIndex, 3u);
  EXPECT_EQ(layout.items[3].lane, 0);
  EXPECT_EQ(layout.items[4].endMs, eight + 6 * h);
  EXPECT_EQ(layout.laneCount, 2);
  // Seen at 09:40 an event from 08:00 to 12:00 shows from 09:00.
  const CalendarDayLayout later =
      BuildCalendarDayLayout({ev(eight, eight + 4 * h)}, eight + h + 40 * 60000, 6);
  ASSERT_EQ(later.items.size(), 1u);
  // The item is cut at the start of the window, which is the full hour and not the current time.
  EXPECT_EQ(later.items[0].startMs, eight + h);
  EXPECT_EQ(later.items[0].endMs, eight + 4 * h);
}

// Records what the store sends; answers as told.
class Sink final : public SitePreviewSink {
 public:
  bool Send(const std::string& type, const std::string& json) override {
    sent.push_back({type, json});
    return deliver;
  }
  bool CanSend() override { return visible; }
  void Changed() override { ++changed; }
  // Needs at least one message in sent, since back() on an empty vector is undefined. Gives an
  // empty string if the last message has no id.
  std::string LastId() const {
    std::optional<base::DictValue> d = ParseJsonDict(sent.back().second, 0, 200);
    return d && d->FindString("requestId") ? *d->FindString("requestId") : std::string();
  }
  std::vector<std::pair<std::string, std::string>> sent;
  bool deliver = true;
  bool visible = true;
  int changed = 0;
};

// The tail of a describe answer, starting at the comma after requestId, so that a test can put any
// id in front of it.
constexpr char kDescribe[] =
    R"(,"capabilitiesVersion":"v1","services":[{"service":"gmail","match":[{"host":"mail.test"}],"sections":["inbox","x"]},)"
    R"({"service":"linear","match":[{"host":"linear.test"}]}]})";
// Same profile, different URLs. In key order kIssues comes before kMail, because "linear" sorts
// before "mail"; the tests rely on this when they index sent and the entries.
const SitePreviewKey kMail{"P", "https://mail.test/u/0"};
const SitePreviewKey kIssues{"P", "https://linear.test/a"};

constexpr char kGmailPreview[] =
    R"({"service":"gmail","status":{"state":"ok"},"accounts":[{"status":{"state":"ok"},"unreadCount":1}]})";

// The default version equals the one in kDescribe; any other tells the store that its capabilities
// are out of date.
std::string Answer(const std::string& id, const std::string& version = "v1") {
  return R"({"requestId":")" + id + R"(","capabilitiesVersion":")" + version + R"(","preview":)" +
         kGmailPreview + "}";
}

class SitePreviewStoreTest : public ::testing::Test {
 protected:
  // Answers the pending describe with its own id. The last message sent must be that describe, so
  // call this after a Query or Watch that caused one and before anything else is sent.
  void Describe() {
    ASSERT_FALSE(sink_.sent.empty());
    ASSERT_EQ(sink_.sent.back().first, "sitePreview.describe");
    store_.OnDescribeResult(R"({"requestId":")" + sink_.LastId() + "\"" + kDescribe);
  }
  const SitePreviewEntry* Entry(const SitePreviewKey& k) { return store_.FindEntry(k); }
  Sink sink_;
  // Declared after sink_ because it keeps the sink's address: it is built after the sink and
  // destroyed before it.
  IxoSitePreviewStore store_{&sink_};
};

TEST_F(SitePreviewStoreTest, AQueryWaitsForTheDescribeAndCarriesTheSpec) {
  EXPECT_EQ(IxoSitePreviewStore::Instance(), &store_);
  store_.Query(kMail, 0);
  EXPECT_TRUE(sink_.sent.empty()) << "no window shows the row";
  store_.Query(kMail, 12);
  store_.Query(kMail, 12);
  ASSERT_EQ(sink_.sent.size(), 1u) << "one describe at a time";
  // rfind with position 0 tests only for a prefix; the rest of the id is left open.
  EXPECT_EQ(sink_.sent[0].second.rfind(R"({"requestId":"ixo-sp-1-)", 0), 0u) << sink_.sent[0].second;
  EXPECT_NE(sink_.sent[0].second.find(R"("windowId":12.0})"), std::string::npos);
  // An answer to another describe is ignored.
  store_.OnDescribeResult(R"({"requestId":"ixo-sp-9-1")" + std::string(kDescribe));
  EXPECT_EQ(store_.StateJson().FindBool("described"), false);
  Describe();
  EXPECT_EQ(store_.StateJson().FindBool("described"), true);
  ASSERT_NE(store_.ServiceFor(kMail.url, 12), nullptr);
  store_.Query(kMail, 12);
  ASSERT_EQ(sink_.sent.size(), 2u);
  // A reference into the vector, valid only until the next Send makes it grow. Its last use comes
  // before the next Query.
  const std::string& q = sink_.sent[1].second;
  EXPECT_EQ(q.rfind(R"({"limit":10,"requestId":"ixo-sp-2-)", 0), 0u) << q;
  // The text can be compared as one piece because the members are written in alphabetical order.
  // The sections come from the describe answer, including "x".
  EXPECT_NE(q.find(R"("sections":["inbox","x"],"service":"gmail","url":"https://mail.test/u/0","windowId":12.0})"),
            std::string::npos)
      << q;
  ASSERT_NE(Entry(kMail), nullptr);
  EXPECT_TRUE(Entry(kMail)->loading);
  // force skips the freshness check but not the wait for a running query.
  store_.Query(kMail, 12, /*force=*/true);
  EXPECT_EQ(sink_.sent.size(), 2u) << "nothing while loading";
}

TEST_F(SitePreviewStoreTest, AnswersAreTakenOnceAndFreshnessHoldsUnforcedQueries) {
  // Watching rows without capabilities sends the describe by itself; no Query is needed.
  store_.Watch(3, {kMail, kIssues});
  Describe();
  // The new capabilities refresh both watched rows, in key order.
  ASSERT_EQ(sink_.sent.size(), 3u);
  EXPECT_NE(sink_.sent[1].second.find("linear.test"), std::string::npos);
  const std::string mail_id = [&] {
    std::optional<base::DictValue> d = ParseJsonDict(sink_.sent[2].second, 0, 200);
    return *d->FindString("requestId");
  }();
  // Text that is not JSON is ignored and leaves the query open, so the real answer on the next
  // line is still accepted.
  store_.OnQueryResult("{not json");
  store_.OnQueryResult(Answer(mail_id));
  ASSERT_TRUE(Entry(kMail)->preview);
  EXPECT_FALSE(Entry(kMail)->loading);
  EXPECT_GT(Entry(kMail)->fetchedAt, 0);
  // A second answer to the same query changes nothing.
  const int changed = sink_.changed;
  // This answer has no preview and would mark the entry failed if it were taken. Its id was used
  // up by the first answer, so it has no effect.
  store_.OnQueryResult(R"({"requestId":")" + mail_id + R"("})");
  EXPECT_EQ(sink_.changed, changed);
  EXPECT_FALSE(Entry(kMail)->failed);
  store_.Query(kMail, 3);
  EXPECT_EQ(sink_.sent.size(), 3u) << "a fresh answer holds an unforced query";
  store_.Query(kMail, 3, true);
  EXPECT_EQ(sink_.sent.size(), 4u);
  // Another capabilities version: the preview is used, the capabilities dropped.
  store_.OnQueryResult(Answer(sink_.LastId(), "v2"));
  EXPECT_TRUE(Entry(kMail)->preview);
  EXPECT_EQ(store_.StateJson().FindBool("described"), false);
  // The entry still holds unread mail, which ComputeSiteActivity alone would report as
  // kGmailOlder. ActivityFor gives kNone now that the capabilities are gone.
  EXPECT_EQ(store_.ActivityFor(kMail).kind, SitePreviewActivityKind::kNone);
}

TEST_F(SitePreviewStoreTest, UndeliveredAndUnansweredQueriesFail) {
  store_.Watch(3, {kMail});
  Describe();
  ASSERT_EQ(sink_.sent.size(), 2u);
  // Unanswered: failed with "timeout" within about 8.5 s; a late answer is dropped.
  const std::string late = sink_.LastId();
  // The deadline lies above the store's own time-out, so the loop ends even if that never fires.
  // Messages are pumped while waiting, because a thread that only slept would not handle its
  // window messages.
  const uint64_t until = GetTickCount64() + 10000;
  while (Entry(kMail)->loading && GetTickCount64() < until) ixo_test::PumpMessagesFor(100);
  EXPECT_FALSE(Entry(kMail)->loading);
  EXPECT_TRUE(Entry(kMail)->failed);
  // The time-out retired this id, so the answer finds no query to complete.
  store_.OnQueryResult(Answer(late));
  EXPECT_FALSE(Entry(kMail)->preview);
  // A refused Send fails the entry inside the call, with no wait for the time-out.
  sink_.deliver = false;
  store_.Query(kMail, 3, true);
  EXPECT_FALSE(Entry(kMail)->loading);
  EXPECT_TRUE(Entry(kMail)->failed);
}

TEST_F(SitePreviewStoreTest, SwitchesDropTheirEntriesAndInjectionLandsAnswers) {
  store_.Watch(3, {kMail, kIssues});
  Describe();
  ASSERT_TRUE(store_.Inject(kMail, kGmailPreview));
  EXPECT_FALSE(Entry(kMail)->loading) << "injection ends the query";
  EXPECT_TRUE(Entry(kMail)->preview);
  // An unreadable preview makes Inject return false, yet it ends the running query all the same.
  EXPECT_FALSE(store_.Inject(kIssues, R"({"service":"outlook"})"));
  EXPECT_FALSE(Entry(kIssues)->loading);
  const SitePreviewKey never{"P", "https://elsewhere.test/"};
  // A key that was never queried gets an entry of its own.
  EXPECT_TRUE(store_.Inject(never, ""));
  // Kept in a variable because entries points into it; a pointer into a temporary would dangle.
  const base::DictValue state = store_.StateJson();
  const base::ListValue* entries = state.FindList("entries");
  ASSERT_NE(entries, nullptr);
  ASSERT_EQ(entries->size(), 3u);
  // Entries are listed in key order, so the "elsewhere" URL comes first.
  EXPECT_EQ((*entries)[0].GetDict().FindString("service"), nullptr) << "never had a service";
  EXPECT_EQ((*entries)[0].GetDict().FindBool("failed"), true);

  // Only showsDot: one notice, no entry touched; the same switches again: nothing.
  SitePreviewSettings s;
  // The other members keep their defaults, which the store also starts with, so this is the only
  // difference it sees.
  s.shows_dot = false;
  int changed = sink_.changed;
  store_.SetSettings(s);
  EXPECT_EQ(sink_.changed, changed + 1);
  store_.SetSettings(s);
  EXPECT_EQ(sink_.changed, changed + 1);
  s.gmail = false;
  store_.SetSettings(s);
  // Switching a service off removes the entries queried for it. They are found by the service
  // recorded in the entry, so one without a service survives.
  EXPECT_EQ(Entry(kMail), nullptr) << "queried as Gmail";
  EXPECT_NE(Entry(kIssues), nullptr);
  EXPECT_NE(Entry(never), nullptr) << "no service: kept";
}

}  // namespace
}  // namespace ixo_client
