// The history service over the stand-in engine's own visit store: requests
// go through the framework, answers come back through the delegate, matched
// to their callbacks once each, cancels, deletions with their change notices,
// and answer texts of every shape parsed into records.
#include "ixo_history_service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ixo_idle_delegate.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_visits.h"

namespace ixo_client {
namespace {

constexpr double kT0 = 1800000000;

// Hands the engine's history answers and notices to the service, as the
// coordinator's delegate does.
class HistoryDelegate final : public ixo_test::IdleFrameworkDelegate {
 public:
  // The id passes through unchanged, because the service uses it to find the waiting callback.
  void OnHistoryQueryResult(int64_t id, int32_t status, const char* data) override {
    IxoHistoryService::Instance().OnQueryResult(id, status, data);
  }
  void OnHistoryChanged(const char* profile, int32_t kind) override {
    IxoHistoryService::Instance().OnHistoryChanged(profile, kind);
  }
};

// Pumps in slices of 10 ms until the condition holds or the time is up. The condition is tested
// once more at the end, so an answer that lands in the last slice still counts.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(10);
  return done();
}

// Keeps the order of the visits, so comparing titles checks the sorting as well as the content.
std::vector<std::string> Titles(const IxoHistoryResults& r) {
  std::vector<std::string> out;
  for (const IxoHistoryVisit& v : r.visits) out.push_back(v.title);
  return out;
}

class HistoryServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ixo_engine::IxoStandInFramework::Options o;
    o.show_windows = false;
    engine_ = std::make_unique<ixo_engine::IxoStandInFramework>(o, &delegate_);
    ASSERT_TRUE(engine_->Start());
    store_ = engine_->Visits("Default");
    ASSERT_NE(store_, nullptr);
    // The order of the adds matters: the deletion test removes id "2" and expects Beta, the second
    // visit, to go. The times are 10 apart, so newest first has one possible order.
    store_->Add("https://a.test/one", "Alpha", kT0, "typed", "");
    store_->Add("https://b.test/two", "Beta 100% off", kT0 + 10, "link", "");
    store_->Add("https://b.test/three", "Gamma_x", kT0 + 20, "link", "");
    service().SetFramework(engine_.get());
  }
  // Runs before the fixture's members are destroyed, so the service lets go of the framework while
  // the engine still exists.
  void TearDown() override { service().SetFramework(nullptr); }
  IxoHistoryService& service() { return IxoHistoryService::Instance(); }

  // Sends one query and pumps until its callback has run. On a timeout the expectation fails and a
  // default result is returned, so the calling test carries on.
  IxoHistoryResults Run(const IxoHistoryQuery& q) {
    // Shared with the callback: an answer after the wait gave up must not
    // write into this returned frame.
    auto out = std::make_shared<std::optional<IxoHistoryResults>>();
    const int64_t id =
        service().Query("Default", q, [out](const IxoHistoryResults& r) { *out = r; });
    EXPECT_GT(id, 0);
    // With an engine attached, the callback must not run inside Query itself; the test without an
    // engine expects the opposite.
    EXPECT_FALSE(out->has_value()) << "answered after the call returned";
    EXPECT_TRUE(PumpUntil([&] { return out->has_value(); }));
    return out->value_or(IxoHistoryResults{});
  }

  // Declared before engine_ so that it is destroyed after it: the engine was given a pointer to
  // this delegate.
  HistoryDelegate delegate_;
  std::unique_ptr<ixo_engine::IxoStandInFramework> engine_;
  ixo_engine::VisitStore* store_ = nullptr;
};

TEST_F(HistoryServiceTest, QueriesPageThroughTheEngineAndTakeWildcardsLiterally) {
  IxoHistoryQuery q;
  q.kind = "visits";
  IxoHistoryResults all = Run(q);
  EXPECT_EQ(all.status, kHistoryStatusOk);
  EXPECT_EQ(Titles(all), (std::vector<std::string>{"Gamma_x", "Beta 100% off", "Alpha"}));
  EXPECT_EQ(all.visits[2].url, "https://a.test/one");
  EXPECT_DOUBLE_EQ(all.visits[2].time, kT0);
  // Three visits fit in the default page of 50, so there is no next page to point to.
  EXPECT_TRUE(all.nextCursor.empty());

  struct Case {
    const char* keyword;
    const char* host;
    std::vector<std::string> titles;
  };
  // As SQL LIKE patterns, "%" would match all three titles and "G_mma" would match "Gamma_x".
  // Taken literally, "%" finds only Beta and "G_mma" finds nothing. The row with the quote must
  // likewise be searched as plain text.
  const Case cases[] = {
      {"100%", "", {"Beta 100% off"}},
      {"%", "", {"Beta 100% off"}},
      {"G_mma", "", {}},
      {"_", "", {"Gamma_x"}},
      {"", "b.test", {"Gamma_x", "Beta 100% off"}},
      {"' OR 1=1 --", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    q.keyword = c.keyword;
    q.host = c.host;
    EXPECT_EQ(Titles(Run(q)), c.titles);
  }

  // A page of one carries a cursor that the next request passes back.
  q.keyword.clear();
  q.host.clear();
  q.limit = 1;
  std::vector<std::string> paged;
  // One visit a page takes three pages, Gamma_x, Beta, Alpha. The bound of five leaves room for an
  // empty last page and stops a cursor that never runs out from looping forever.
  for (int i = 0; i < 5; ++i) {
    IxoHistoryResults page = Run(q);
    ASSERT_EQ(page.status, kHistoryStatusOk);
    for (const std::string& t : Titles(page)) paged.push_back(t);
    if (page.nextCursor.empty()) break;
    q.cursor = page.nextCursor;
  }
  EXPECT_EQ(paged, Titles(all));
}

TEST_F(HistoryServiceTest, CancelledAnswersArriveOnceAndDeletionsNotifyObservers) {
  IxoHistoryQuery q;
  q.kind = "visits";
  std::vector<int> statuses;
  const int64_t id =
      service().Query("Default", q, [&](const IxoHistoryResults& r) { statuses.push_back(r.status); });
  // No messages are pumped between the query and the cancel. The callback is still owed one call,
  // with the cancelled status.
  service().Cancel("Default", id);
  ASSERT_TRUE(PumpUntil([&] { return !statuses.empty(); }));
  EXPECT_EQ(statuses, std::vector<int>{kHistoryStatusCancelled});
  // A second answer under the same id is nobody's.
  service().OnQueryResult(id, kHistoryStatusOk, "{\"visits\":[{\"id\":\"9\"}]}");
  EXPECT_EQ(statuses.size(), 1u);
  EXPECT_EQ(service().pending_count(), 0u);

  // Observers hear the engine's notice; one removed by an earlier callback
  // of the same notice is not called.
  std::vector<std::string> heard;
  // Captured by reference, because the first observer is registered before the second one's id is
  // known. The id is filled in before the deletion that sets off the notice.
  int second = 0;
  const int first = service().AddObserver([&](const std::string& profile, int kind) {
    heard.push_back(profile + ":" + std::to_string(kind));
    service().RemoveObserver(second);
  });
  second = service().AddObserver([&](const std::string&, int) { heard.push_back("second"); });
  IxoHistoryDeletion deletion;
  bool deleted = false;
  service().Delete("Default", {"2", "77"}, [&](const IxoHistoryDeletion& d) {
    deletion = d;
    deleted = true;
  });
  // The deletion's answer and the change notice arrive separately, so the wait needs both.
  ASSERT_TRUE(PumpUntil([&] { return deleted && !heard.empty(); }));
  EXPECT_EQ(deletion.status, kHistoryStatusOk);
  EXPECT_EQ(deletion.deleted, std::vector<std::string>{"2"});
  // An id the store does not hold is reported as already gone, not as an error of the whole
  // request.
  EXPECT_EQ(deletion.alreadyGone, std::vector<std::string>{"77"});
  EXPECT_EQ(heard, std::vector<std::string>{"Default:1"});
  service().RemoveObserver(first);
  EXPECT_EQ(Titles(Run(q)), (std::vector<std::string>{"Gamma_x", "Alpha"}));

  // Clearing all time leaves nothing.
  int cleared = -1;
  service().Clear("Default", 4, false, [&](int status) { cleared = status; });
  ASSERT_TRUE(PumpUntil([&] { return cleared >= 0; }));
  EXPECT_EQ(cleared, kHistoryStatusOk);
  EXPECT_TRUE(Run(q).visits.empty());
  EXPECT_EQ(service().NormalizeHost("WWW.B.Test"), engine_->HistoryNormalizeHost("WWW.B.Test"));
  EXPECT_EQ(service().NormalizeHost("not a host"), "");
}

// Each callback runs before its call returns, and 0 is never the id of a request sent to an
// engine. The status goes back to -1 before each call, so a callback that did not run would show.
TEST(HistoryServiceWithoutEngine, AnswersUnavailableAtOnceWithRequestIdZero) {
  IxoHistoryService& service = IxoHistoryService::Instance();
  service.SetFramework(nullptr);
  int status = -1;
  EXPECT_EQ(service.Query("Default", {}, [&](const IxoHistoryResults& r) { status = r.status; }), 0);
  EXPECT_EQ(status, kHistoryStatusUnavailable);
  status = -1;
  EXPECT_EQ(service.Delete("Default", {"1"}, [&](const IxoHistoryDeletion& d) { status = d.status; }),
            0);
  EXPECT_EQ(status, kHistoryStatusUnavailable);
  status = -1;
  EXPECT_EQ(service.Clear("Default", 0, false, [&](int s) { status = s; }), 0);
  EXPECT_EQ(status, kHistoryStatusUnavailable);
  EXPECT_EQ(service.NormalizeHost("example.com"), "");
  EXPECT_FALSE(service.IsAvailable());
}

TEST(HistoryAnswerText, EveryShapeBecomesRecordsOrNothing) {
  IxoHistoryResults r = ParseHistoryResults(
      0, R"({"visits":[{"id":"1","url":"u","title":"t","time":5},7,{"id":"2","time":1.5}],)"
         R"("groups":[{"id":"g","dayStart":100,"count":3.9},{"id":"h","latest":{"id":"9","time":2}}],)"
         R"("nextCursor":"c"})");
  ASSERT_EQ(r.visits.size(), 2u) << "the element that is no object is skipped";
  EXPECT_DOUBLE_EQ(r.visits[0].time, 5.0);
  EXPECT_EQ(r.visits[1].url, "");
  ASSERT_EQ(r.groups.size(), 2u);
  // A fractional count is cut, not rounded: 3.9 becomes 3.
  EXPECT_EQ(r.groups[0].count, 3);
  EXPECT_EQ(r.groups[0].latest.id, "");
  EXPECT_DOUBLE_EQ(r.groups[0].latest.time, 0);
  EXPECT_EQ(r.groups[1].latest.id, "9");
  EXPECT_EQ(r.nextCursor, "c");
  // A wrong top-level type, empty text, broken JSON and a wrong member type all give empty
  // records, while the status passed in is kept.
  for (const char* text : {"[]", "", "not json", "{\"visits\":{}}"}) {
    SCOPED_TRACE(text);
    IxoHistoryResults bad = ParseHistoryResults(3, text);
    EXPECT_EQ(bad.status, 3);
    EXPECT_TRUE(bad.visits.empty() && bad.groups.empty() && bad.nextCursor.empty());
  }
  // The number 2 is dropped rather than turned into "2", and the absent alreadyGone list reads as
  // empty.
  IxoHistoryDeletion d = ParseHistoryDeletion(0, R"({"deleted":["1",2,"3"],"failed":["4"]})");
  EXPECT_EQ(d.deleted, (std::vector<std::string>{"1", "3"}));
  EXPECT_TRUE(d.alreadyGone.empty());
  EXPECT_EQ(d.failed, std::vector<std::string>{"4"});

  IxoHistoryQuery q;
  q.kind = "groups";
  // JSON has no NaN, so the time is written as 0.0.
  q.begin = std::nan("");
  q.dayStarts = {1, 2};
  // The exact text is compared: every field is present even when empty, and the keys are in
  // alphabetical order.
  EXPECT_EQ(HistoryQueryJson(q),
            R"({"anchorVisitId":"","begin":0.0,"cursor":"","dayStarts":[1.0,2.0],"end":0.0,"groupId":"",)"
            R"("host":"","keyword":"","kind":"groups","limit":50,"older":true})");
}

}  // namespace
}  // namespace ixo_client
