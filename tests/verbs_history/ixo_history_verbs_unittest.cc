// The history and archive verbs as the test rig calls them on the
// coordinator's own dispatcher over the stand-in engine: queries answered
// from the engine's visit store, the history page a shell window shows, and
// the tab archive's settings, sweep and restore, each checked in the
// product's state; and an agent on the channel refused every one of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_state_waits.h"
#include "ixo_history_page.h"
#include "ixo_history_service.h"
#include "ixo_local_store.h"
#include "ixo_shell_window.h"
#include "ixo_stand_in_visits.h"
#include "ixo_tab_archive.h"
#include "ixo_verbs_history_test_util.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;
using ixo_framework::WindowSnapshot;

// Exact match on the whole URL, so a trailing slash counts. A null snapshot reads as "no such
// tab", which means that a false result alone does not prove the window is still there.
bool HasTab(const WindowSnapshot* snapshot, const std::string& url) {
  if (!snapshot) return false;
  for (const auto& tab : snapshot->tabs) {
    if (tab.url == url) return true;
  }
  return false;
}

// Keeps the order of the answer, which the tests compare as well as the contents. An answer
// without a `visits` list gives an empty vector, the same as an answer with an empty list.
std::vector<std::string> Titles(const base::DictValue& answer) {
  std::vector<std::string> titles;
  if (const base::ListValue* visits = answer.FindList("visits")) {
    for (const base::Value& v : *visits) titles.push_back(StringAt(*v.GetIfDict(), "title"));
  }
  return titles;
}

// Each test gets its own coordinator with one engine window holding one tab, and the ids of the
// space and profile that window belongs to. The verbs are called through the coordinator, and the
// results are then read from the archive, page or window cache directly.
class HistoryVerbsTest : public ::testing::Test {
 protected:
  // The ASSERT lines end SetUp early, and gtest then skips the test body, so the tests may use
  // `shell_` and `profile_` without checking them again.
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    // The id has to be stored before the wait below, because Shell() looks the window up by
    // `window_`. The shell window is not expected to exist as soon as this call returns, hence the
    // polling.
    window_ = built_.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                                   "https://page.test/");
    ASSERT_TRUE(PumpUntil([&] { return Shell() != nullptr; }, 5000));
    shell_ = Shell();
    SetWindowPos(shell_->window_handle(), HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
    // The page verb falls back to the foreground window when its payload names none, and several
    // calls below rely on that. Without the focus they would read some other window or none.
    SetForegroundWindow(shell_->window_handle());
    EXPECT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
    space_ = shell_->CurrentSpaceId();
    // The profile is not known up front: it is taken from the space whose id equals the shell's
    // current one. If no space matches, `profile_` stays empty and the assertion below stops the
    // test.
    for (const SpaceSummary& s : coordinator().windows().AllSpaces()) {
      if (s.id == space_) profile_ = s.profile_id;
    }
    ASSERT_FALSE(profile_.empty());
  }

  IxoCoordinator& coordinator() { return built_.coordinator(); }
  // Null while the table has no entry for the window, and also when the entry is of another type,
  // so it can serve as the condition of a wait.
  IxoShellWindow* Shell() {
    return dynamic_cast<IxoShellWindow*>(coordinator().shell_table().FindByKey(window_));
  }
  // The tests ask for a new snapshot at each check instead of holding the pointer across engine
  // calls, so that they see the tabs as they are at that moment.
  const WindowSnapshot* Snapshot() { return coordinator().window_cache().Find(window_); }
  // The id starts at 0, which callers treat as failure by asserting a value above 0. Posted
  // messages are drained before returning, so that work queued by the opening has run when the
  // caller goes on.
  TabId OpenTab(const std::string& url) {
    TabId tab = 0;
    built_.engine().OpenTab(&tab, window_, url.c_str());
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
    return tab;
  }
  // The pointer form of the cast gives null instead of throwing when the service is some other
  // implementation, and each caller asserts on it first.
  IxoTabArchive* Archive() {
    return dynamic_cast<IxoTabArchive*>(&coordinator().services().tab_archive());
  }
  // `members` is raw JSON pasted in after the profile id, so it must be empty or begin with a
  // comma. With profile `p`, the text `,"limit":2` makes the payload {"profileId":"p","limit":2}.
  base::DictValue Query(const std::string& members) {
    const base::DictValue reply = RigVerb(coordinator(), "agentSpace.history.query",
                                          R"({"profileId":")" + profile_ + "\"" + members + "}");
    // The verb replies first with a `pendingReply` number, and AwaitPending turns that into the
    // real answer. EXPECT is used because an ASSERT cannot stand in a function that returns a
    // value.
    EXPECT_TRUE(reply.FindInt("pendingReply")) << "answered at once: " << Text(reply);
    return AwaitPending(coordinator(), reply);
  }

  BuiltInCoordinator built_;
  WindowId window_ = 0;
  // Borrowed from the coordinator's shell table and not deleted here. `built_` is declared first,
  // so it is destroyed after the other members.
  IxoShellWindow* shell_ = nullptr;
  std::string space_;
  std::string profile_;
};

// Queries run against the engine's own visit store: the defaults ask for 150
// visits up to now, filters narrow them, and without an engine the answer
// comes at once with status 6.
TEST_F(HistoryVerbsTest, QueriesAnswerFromTheEnginesVisitsWithTheirDefaults) {
  ixo_engine::VisitStore* visits = built_.engine().Visits(profile_);
  ASSERT_NE(visits, nullptr);
  // Visit times are in seconds with a fraction, while the clock gives milliseconds, hence the
  // division.
  const double now = static_cast<double>(UnixTimeMs()) / 1000.0;
  // 160 visits one second apart, from two hours ago backwards. They are all older than the two
  // added next, and there are more of them than the default limit of 150, so the first page has to
  // be cut.
  for (int i = 0; i < 160; ++i) {
    ASSERT_GT(visits->Add("https://many.test/" + std::to_string(i), "Many " + std::to_string(i),
                          now - 7200 - i, "link", ""),
              0);
  }
  ASSERT_GT(visits->Add("https://alpha.test/a", "Alpha page", now - 60, "link", ""), 0);
  ASSERT_GT(visits->Add("https://beta.example/b", "Beta page", now - 120, "link", ""), 0);
  // Stamped an hour ahead: only a query whose end lies beyond it sees it.
  ASSERT_GT(visits->Add("https://later.test/", "Later page", now + 3600, "link", ""), 0);

  // The profile `p` is not one this test set up, yet the refusal expected is about the badly typed
  // field. Field types are judged before the profile is looked up; an unknown profile with a sound
  // payload gets a different answer further down.
  ExpectRefusals(coordinator(), "agentSpace.history.query",
                 {
                     {R"({})", "invalid_payload", "missing required field `profileId`"},
                     {R"({"profileId":""})", "invalid_payload",
                      "field `profileId` must not be empty"},
                     {R"({"profileId":7})", "invalid_payload", "field `profileId` must be a string"},
                     {R"({"profileId":"p","limit":"ten"})", "invalid_payload",
                      "field `limit` must be an integer"},
                     {R"({"profileId":"p","older":1})", "invalid_payload",
                      "field `older` must be a boolean"},
                     {R"({"profileId":"p","dayStarts":{"a":1}})", "invalid_payload",
                      "field `dayStarts` must be a list"},
                     {R"({"profileId":"p","end":"now"})", "invalid_payload",
                      "field `end` must be a number"},
                 });

  base::DictValue plain = Query("");
  // Cut to 400 characters because the answer carries 150 visits and the trace is printed with each
  // failure below.
  SCOPED_TRACE(Text(plain).substr(0, 400));
  EXPECT_EQ(plain.FindBool("ok"), std::optional<bool>(true));
  // `ok` tells whether the verb was carried out and `status` how the history query itself ended.
  // They are checked apart because a query can fail inside a reply that is ok.
  EXPECT_EQ(plain.FindInt("status"), std::optional<int>(kHistoryStatusOk));
  std::vector<std::string> titles = Titles(plain);
  // An ASSERT, since the lines below index into the list.
  ASSERT_EQ(titles.size(), 150u) << "the default limit";
  // The newest visit comes first: Alpha at 60 seconds ago, then Beta at 120. The page stamped an
  // hour ahead would stand before both if the default end were not the present.
  EXPECT_EQ(titles[0], "Alpha page") << "the visit stamped ahead of now was listed";
  EXPECT_EQ(titles[1], "Beta page");
  EXPECT_FALSE(StringAt(plain, "nextCursor").empty()) << "more visits wait";
  const base::DictValue& first = *(*plain.FindList("visits"))[0].GetIfDict();
  EXPECT_EQ(StringAt(first, "url"), "https://alpha.test/a");
  // A missing time reads as 0 and so fails the comparison. The tolerance of one second leaves room
  // for rounding.
  EXPECT_NEAR(first.FindDouble("time").value_or(0), now - 60, 1.0);
  EXPECT_TRUE(plain.FindList("groups") && plain.FindList("groups")->empty());

  // The cursor reads on where the first page stopped.
  base::DictValue more = Query(R"(,"cursor":")" + StringAt(plain, "nextCursor") + "\"");
  // 160 numbered visits plus Alpha and Beta make 162 up to now; 150 were on the first page, which
  // leaves 12.
  EXPECT_EQ(Titles(more).size(), 12u) << Text(more).substr(0, 300);

  // The end, a little over two hours ahead, takes in the visit stamped one hour ahead. The limit
  // of 2 then keeps the two newest, which pushes Beta out.
  EXPECT_EQ(Titles(Query(R"(,"end":)" + std::to_string(now + 7200.5) + R"(,"limit":2)")),
            (std::vector<std::string>{"Later page", "Alpha page"}));
  // An empty `kind` filters nothing out, and a member the verb does not know, `extra`, is passed
  // over without a refusal.
  EXPECT_EQ(Titles(Query(R"(,"keyword":"beta","kind":"","extra":true)")),
            (std::vector<std::string>{"Beta page"}));
  // `dayStarts` must be a list, but a wrongly typed element such as "x" does not make the call
  // fail.
  EXPECT_EQ(Titles(Query(R"(,"host":"beta.example","dayStarts":["x",1.5])")),
            (std::vector<std::string>{"Beta page"}));
  // 90 seconds ago falls between Alpha at 60 and Beta at 120, so only Alpha is late enough. The
  // end still defaults to now and keeps the later page out.
  EXPECT_EQ(Titles(Query(R"(,"begin":)" + std::to_string(now - 90))),
            (std::vector<std::string>{"Alpha page"}));

  // An unknown profile: the engine's status, inside a reply that succeeded.
  base::DictValue unknown = AwaitPending(
      coordinator(),
      RigVerb(coordinator(), "agentSpace.history.query", R"({"profileId":"No such profile"})"));
  EXPECT_EQ(unknown.FindBool("ok"), std::optional<bool>(true)) << Text(unknown);
  EXPECT_EQ(unknown.FindInt("status"), std::optional<int>(kHistoryStatusMissingProfile));

  // Without an engine the service answers before the verb returns.
  IxoHistoryService& service = IxoHistoryService::Instance();
  // The service is a single shared instance, so the engine pointer is saved here and has to be put
  // back after the call.
  ixo_framework::IxoFramework* engine = service.framework();
  service.SetFramework(nullptr);
  const base::DictValue detached = RigVerb(coordinator(), "agentSpace.history.query",
                                           R"({"profileId":")" + profile_ + "\"}");
  // The short limit of 100 is the point of this call: the answer should already be there. Query()
  // is not used because it leaves the wait at its default.
  const base::DictValue answer = AwaitPending(coordinator(), detached, 100);
  // Restored before the checks, and nothing between detaching and this line can return early, so a
  // failed check does not leave the service without its engine.
  service.SetFramework(engine);
  EXPECT_EQ(answer.FindInt("status"), std::optional<int>(kHistoryStatusUnavailable))
      << Text(answer);
  EXPECT_TRUE(Titles(answer).empty());
}

// The history page of a shell window: read and driven while it is mounted,
// refused actions while it is not, and still read after it was closed.
TEST_F(HistoryVerbsTest, ThePageVerbReadsAndDrivesTheMountedPageOfTheWindow) {
  // No history page exists yet. A sound `refresh` is therefore refused as not mounted, while
  // `filter` with a bad `ids` is refused for its payload: field types are checked before the page
  // is looked for.
  ExpectRefusals(coordinator(), "agentSpace.history.page",
                 {
                     {R"({"windowId":987654})", "window_not_open", ""},
                     {R"({"windowId":"one"})", "invalid_payload",
                      "field `windowId` must be an integer"},
                     {R"({"action":7})", "invalid_payload", "field `action` must be a string"},
                     {R"({"action":"refresh"})", "not_mounted", ""},
                     {R"({"action":"filter","ids":"a"})", "invalid_payload",
                      "field `ids` must be a list"},
                 });
  // Without a window id: the foreground window, the page not made yet.
  base::DictValue before = RigVerb(coordinator(), "agentSpace.history.page");
  EXPECT_EQ(before.FindBool("ok"), std::optional<bool>(true)) << Text(before);
  // The reply names the window by its shell id, not by the engine's id held in `window_`.
  EXPECT_EQ(before.FindDouble("windowId"), std::optional<double>(shell_->shell_id()));
  EXPECT_EQ(before.FindBool("mounted"), std::optional<bool>(false));
  EXPECT_EQ(before.FindDict("page"), nullptr);

  ixo_engine::VisitStore* visits = built_.engine().Visits(profile_);
  ASSERT_NE(visits, nullptr);
  const double now = static_cast<double>(UnixTimeMs()) / 1000.0;
  // Both visits are stored before the history tab opens, so the page's first load can find them;
  // the wait below counts on exactly two visit rows.
  ASSERT_GT(visits->Add("https://alpha.test/", "Alpha page", now - 30, "link", ""), 0);
  ASSERT_GT(visits->Add("https://beta.test/", "Beta page", now - 20, "link", ""), 0);
  const TabId history_tab = OpenTab("chrome://history/");
  ASSERT_GT(history_tab, 0);
  // The native page stands only over an active history tab, so opening the tab is not enough.
  ASSERT_TRUE(built_.engine().ActivateTab(window_, history_tab));
  // The page object is made on demand, so the pointer is tested before its visibility. The text
  // streamed after the assertion, including the lambda that finds the active tab's URL, is
  // evaluated only on failure.
  ASSERT_TRUE(PumpUntil(
      [&] { return shell_->history_page() && shell_->history_page()->IsVisible(); }, 5000))
      << "the native page did not stand over the history tab; active "
      << [&] {
           for (const auto& t : Snapshot()->tabs) {
             if (t.active) return t.url;
           }
           return std::string("none");
         }();
  const std::string payload = "{\"windowId\":" + std::to_string(window_) + "}";
  ASSERT_TRUE(PumpUntil(
      [&] {
        const base::DictValue r = RigVerb(coordinator(), "agentSpace.history.page", payload);
        const base::DictValue* page = r.FindDict("page");
        // The page loads in the background, so the verb is polled. Comparing the optional with
        // false also rejects a reply that lacks `loading`, which a plain negation of its value
        // would not make clear.
        return page && page->FindBool("loading") == false && page->FindInt("visitRows") == 2;
      },
      8000))
      << Text(RigVerb(coordinator(), "agentSpace.history.page", payload));
  base::DictValue open = RigVerb(coordinator(), "agentSpace.history.page", payload);
  EXPECT_EQ(open.FindDouble("windowId"), std::optional<double>(shell_->shell_id()))
      << "an engine window id names its shell window";
  EXPECT_EQ(open.FindBool("mounted"), std::optional<bool>(true));

  // The page is mounted now, so these are refused for the action or its arguments and no longer
  // with `not_mounted`.
  ExpectRefusals(coordinator(), "agentSpace.history.page",
                 {
                     {R"({"action":"shuffle"})", "invalid_payload", ""},
                     {R"({"action":"context","visitId":"no such visit"})", "unknown_visit", ""},
                     {R"({"action":"filter","range":"fortnight"})", "invalid_payload", ""},
                 });
  base::DictValue filtered =
      RigVerb(coordinator(), "agentSpace.history.page", R"({"action":"filter","keyword":"beta"})");
  // An ok here means the action was accepted. The rows change later, which is why the page itself
  // is polled next.
  EXPECT_EQ(filtered.FindBool("ok"), std::optional<bool>(true)) << Text(filtered);
  ASSERT_TRUE(PumpUntil(
      [&] {
        IxoHistoryPage* page = shell_->history_page();
        // While the page loads, its rows may still be those of the previous filter, so they are
        // not looked at until loading has ended.
        if (!page || page->loading()) return false;
        std::vector<std::string> titles;
        for (const IxoHistoryRow& row : page->rows()) {
          // The page's rows are not all visits, so the other kinds are skipped before comparing.
          // The comparison is exact: it holds only once Alpha is gone and Beta is left alone.
          if (row.kind == kHistoryRowVisit) titles.push_back(row.visit.title);
        }
        return titles == std::vector<std::string>{"Beta page"};
      },
      8000))
      << "the filter did not reach the page";
  // The picture is taken from the screen, so the window must have painted first, or the capture
  // could show stale content.
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  RECT area{};
  GetWindowRect(shell_->window_handle(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\verbs_history_page.png"));

  // Away from the history tab the page hides; its state stays readable.
  const TabId other = Snapshot()->tabs.front().tab_id;
  ASSERT_TRUE(built_.engine().ActivateTab(window_, other));
  ASSERT_TRUE(PumpUntil([&] { return !shell_->history_page()->IsVisible(); }, 5000));
  base::DictValue closed = RigVerb(coordinator(), "agentSpace.history.page");
  EXPECT_EQ(closed.FindBool("mounted"), std::optional<bool>(false)) << Text(closed);
  // Unlike the first call in this test, the page object now exists, so its state is reported
  // although `mounted` is false. The keyword set by the filter is still in it.
  ASSERT_NE(closed.FindDict("page"), nullptr);
  EXPECT_EQ(StringAt(*closed.FindDict("page"), "keyword"), "beta");
  ExpectRefusals(coordinator(), "agentSpace.history.page",
                 {{R"({"action":"refresh"})", "not_mounted", ""}});
}

// The archive's settings, sweep and restore: the values land in the archive,
// a skewed sweep closes idle tabs into its rows and a restore brings one back
// into its window.
TEST_F(HistoryVerbsTest, ArchiveVerbsSetSweepListAndRestoreTheArchivesRows) {
  IxoTabArchive* archive = Archive();
  ASSERT_NE(archive, nullptr) << "the coordinator does not run the real archive";
  ASSERT_TRUE(archive->store().IsOpen());
  // Starting values that differ from those set later, 60 and 720, so that both a refused call that
  // leaks through and an accepted one without effect show up.
  archive->SetDefaultIdleMinutes(360);
  archive->SetProfileIdleMinutes(profile_, 0);

  // The third payload holds a valid `kioskMinutes` next to a `minutes` that has no profile. The
  // whole call is refused, and the checks after the table make sure the valid half was not
  // applied.
  ExpectRefusals(coordinator(), "agentSpace.archive.set",
                 {
                     {R"({})", "invalid_payload", ""},
                     {R"({"profileId":"x"})", "invalid_payload", ""},
                     {R"({"minutes":720,"kioskMinutes":60})", "invalid_payload", ""},
                     {R"({"profileId":"","minutes":720})", "invalid_payload", ""},
                     {R"({"profileId":"x","minutes":"720"})", "invalid_payload",
                      "field `minutes` must be an integer"},
                     {R"({"kioskMinutes":true})", "invalid_payload",
                      "field `kioskMinutes` must be an integer"},
                     {R"({"profileId":["x"],"minutes":720})", "invalid_payload",
                      "field `profileId` must be a string"},
                 });
  EXPECT_EQ(archive->DefaultIdleMinutes(), 360) << "a refused call changed the kiosk value";
  EXPECT_EQ(archive->ProfileIdleMinutes(profile_), 0);

  // `kioskMinutes` sets the archive's default and `minutes` with a profile sets that profile's own
  // value. After each call the other value is checked too, as neither may disturb the other.
  base::DictValue set = RigVerb(coordinator(), "agentSpace.archive.set", R"({"kioskMinutes":60})");
  EXPECT_EQ(set.FindBool("ok"), std::optional<bool>(true)) << Text(set);
  EXPECT_EQ(archive->DefaultIdleMinutes(), 60);
  EXPECT_EQ(archive->ProfileIdleMinutes(profile_), 0);
  set = RigVerb(coordinator(), "agentSpace.archive.set",
                R"({"profileId":")" + profile_ + R"(","minutes":720})");
  EXPECT_EQ(set.FindBool("ok"), std::optional<bool>(true)) << Text(set);
  EXPECT_EQ(archive->ProfileIdleMinutes(profile_), 720);
  EXPECT_EQ(archive->DefaultIdleMinutes(), 60);

  const TabId idle = OpenTab("https://idle.test/");
  ASSERT_GT(idle, 0);
  const TabId kept = Snapshot()->tabs.front().tab_id;
  // Moves the new tab into the background. The skewed sweep below must close that tab and leave
  // this active one open.
  ASSERT_TRUE(built_.engine().ActivateTab(window_, kept));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());

  // Below one the skew counts as none: a tab idle for moments stays.
  base::DictValue run = RigVerb(coordinator(), "agentSpace.archive.run", R"({"skewMs":-5})");
  EXPECT_EQ(run.FindBool("ok"), std::optional<bool>(true)) << Text(run);
  EXPECT_EQ(run.FindInt("archived"), std::optional<int>(0)) << Text(run);
  // Shows that the count of 0 above comes from tabs that were looked at and kept, not from a sweep
  // with nothing to look at.
  EXPECT_GT(run.FindInt("considered").value_or(0), 0) << "the sweep saw no tab";
  EXPECT_TRUE(HasTab(Snapshot(), "https://idle.test/"));
  // A sweep that archives nothing still records when it ran.
  EXPECT_GT(archive->sweep_stats().lastScanAt, 0);

  // 172800000 ms is 48 hours, or 2880 minutes, well past the 720 set for this profile, so a tab
  // left moments ago counts as idle long enough.
  run = RigVerb(coordinator(), "agentSpace.archive.run", R"({"skewMs":172800000})");
  EXPECT_EQ(run.FindInt("archived"), std::optional<int>(1)) << Text(run);
  const base::ListValue* closed = run.FindList("closed");
  ASSERT_TRUE(closed && closed->size() == 1u) << Text(run);
  EXPECT_EQ((*closed)[0].GetString(), "https://idle.test/");
  // The sweep's reply can come before the entry is listed, so the list is polled before its first
  // entry is read.
  ASSERT_TRUE(PumpUntil([&] { return archive->List(profile_).size() == 1u; }, 8000))
      << "the entry never settled";
  EXPECT_FALSE(HasTab(Snapshot(), "https://idle.test/"));
  const std::string entry_id = archive->List(profile_).front().id;

  base::DictValue list = RigVerb(coordinator(), "agentSpace.archive.list",
                                 R"({"profileId":")" + profile_ + "\"}");
  SCOPED_TRACE(Text(list));
  // The two settings made through `agentSpace.archive.set` are read back here through the list
  // verb.
  EXPECT_EQ(list.FindInt("minutes"), std::optional<int>(720));
  EXPECT_EQ(list.FindInt("kioskMinutes"), std::optional<int>(60));
  const base::ListValue* records = list.FindList("records");
  ASSERT_TRUE(records && records->size() == 1u);
  const base::DictValue& record = *(*records)[0].GetIfDict();
  EXPECT_EQ(StringAt(record, "id"), entry_id);
  // The record keeps the space and profile the tab was closed in.
  EXPECT_EQ(StringAt(record, "spaceId"), space_);
  EXPECT_EQ(StringAt(record, "profileId"), profile_);
  EXPECT_EQ(StringAt(record, "reason"), "autoArchived");
  EXPECT_EQ(record.FindBool("fromKiosk"), std::optional<bool>(false));
  EXPECT_EQ(StringAt(record, "splitLayout"), "");
  EXPECT_GT(record.FindDouble("archivedAt").value_or(0), 0);
  const base::ListValue* members = record.FindList("members");
  ASSERT_TRUE(members && members->size() == 1u);
  EXPECT_EQ(StringAt(*(*members)[0].GetIfDict(), "url"), "https://idle.test/");
  const base::DictValue* last = list.FindDict("lastScan");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->FindInt("archived"), std::optional<int>(1));
  // The verb gives the time as a JSON number, so the archive's integer is converted to double
  // before the two are compared.
  EXPECT_EQ(last->FindDouble("at"),
            std::optional<double>(static_cast<double>(archive->sweep_stats().lastScanAt)));
  // Without a profile: every profile's rows, and no profile setting.
  base::DictValue all = RigVerb(coordinator(), "agentSpace.archive.list");
  EXPECT_EQ(all.FindList("records")->size(), 1u);
  // Checks that the member is absent, not that it is zero, so a caller can tell "no profile asked
  // for" from a setting of 0.
  EXPECT_EQ(all.Find("minutes"), nullptr);

  // A list with no string in it, such as [1,2], is refused like an empty one. The call further
  // down mixes a string with a number and goes through.
  ExpectRefusals(coordinator(), "agentSpace.archive.restore",
                 {
                     {R"({"spaceId":"s"})", "invalid_payload", "missing required field `ids`"},
                     {R"({"ids":["a"]})", "invalid_payload", "missing required field `spaceId`"},
                     {R"({"ids":"a","spaceId":"s"})", "invalid_payload",
                      "field `ids` must be a list"},
                     {R"({"ids":["a"],"spaceId":""})", "invalid_payload",
                      "field `spaceId` must not be empty"},
                     {R"({"ids":[],"spaceId":"s"})", "invalid_payload", ""},
                     {R"({"ids":[1,2],"spaceId":"s"})", "invalid_payload", ""},
                 });
  EXPECT_TRUE(archive->store().Get(entry_id)) << "a refused restore touched the row";

  // A non-string id is skipped; the entry comes back into its window.
  base::DictValue restored = AwaitPending(
      coordinator(), RigVerb(coordinator(), "agentSpace.archive.restore",
                             R"({"ids":[")" + entry_id + R"(",1],"spaceId":")" + space_ + "\"}"));
  EXPECT_EQ(restored.FindBool("ok"), std::optional<bool>(true)) << Text(restored);
  EXPECT_EQ(StringAt(restored, "error"), "");
  const base::ListValue* back = restored.FindList("restored");
  ASSERT_TRUE(back && back->size() == 1u) << Text(restored);
  EXPECT_EQ((*back)[0].GetString(), entry_id);
  EXPECT_TRUE(PumpUntil([&] { return HasTab(Snapshot(), "https://idle.test/"); }, 3000));
  // A restore moves the entry: once the tab is back its row is gone from the store, which is what
  // makes the second restore below fail.
  EXPECT_FALSE(archive->store().Get(entry_id)) << "the restored row stayed";

  // An id the archive no longer holds: the failure rides in the answer.
  base::DictValue again = AwaitPending(
      coordinator(), RigVerb(coordinator(), "agentSpace.archive.restore",
                             R"({"ids":[")" + entry_id + R"("],"spaceId":")" + space_ + "\"}"));
  // The payload is well formed, so the verb is not refused. Callers have to read `error` and
  // `restored` to learn that nothing came back.
  EXPECT_EQ(again.FindBool("ok"), std::optional<bool>(true)) << Text(again);
  EXPECT_NE(StringAt(again, "error"), "");
  EXPECT_TRUE(again.FindList("restored") && again.FindList("restored")->empty());
}

// Every history and archive verb belongs to the test rig: an admitted agent
// is refused each one, whatever its payload, and changes nothing.
TEST_F(HistoryVerbsTest, AnAgentIsRefusedEveryHistoryAndArchiveVerb) {
  IxoTabArchive* archive = Archive();
  ASSERT_NE(archive, nullptr);
  // Chosen so that a call that got through would show: the agent asks for 60 where 360 stands, and
  // its 48-hour skew exceeds the 720 minutes of this profile.
  archive->SetDefaultIdleMinutes(360);
  archive->SetProfileIdleMinutes(profile_, 720);
  const TabId idle = OpenTab("https://idle.test/");
  ASSERT_TRUE(built_.engine().ActivateTab(window_, Snapshot()->tabs.front().tab_id));
  // Confirms that the tab just activated is not the idle one. Otherwise the idle tab would be
  // active, and its survival at the end would prove little.
  ASSERT_NE(idle, Snapshot()->tabs.front().tab_id);
  // Both agent settings are switched on, so the refusals below cannot be put down to agent access
  // being off.
  coordinator().preferences().SetCdpAgentAccessEnabled(true);
  coordinator().preferences().SetAgentUserSpaceOperationsEnabled(true);
  IxoControlServer& server = ServerOf(coordinator());
  ixo_test::ControlRelay relay(server.pipe_name());
  // All seven calls go in one batch and the replies are matched by position. The six history and
  // archive verbs come first, and `agentSpace.spaces.list`, which an agent may call, comes last as
  // the control.
  std::optional<base::DictValue> out = ixo_test::RunAgentCalls(
      relay.port(), server.token_for_testing(),
      R"([{"type":"agentSpace.history.page","payload":{}},)"
      R"({"type":"agentSpace.history.query","payload":{"profileId":")" + profile_ + R"("}},)"
      R"({"type":"agentSpace.archive.list","payload":{}},)"
      R"({"type":"agentSpace.archive.set","payload":{"kioskMinutes":60}},)"
      R"({"type":"agentSpace.archive.run","payload":{"skewMs":172800000}},)"
      R"({"type":"agentSpace.archive.restore","payload":{"ids":["a"],"spaceId":"s"}},)"
      R"({"type":"agentSpace.spaces.list"}])");
  ASSERT_TRUE(out);
  SCOPED_TRACE(Text(*out));
  const base::ListValue* replies = out->FindList("replies");
  ASSERT_TRUE(replies && replies->size() == 7u);
  // Indexes 0 to 5 are the refused verbs; index 6 is the control call, checked on its own below.
  for (size_t i = 0; i < 6; ++i) {
    const base::DictValue* reply = (*replies)[i].GetIfDict();
    ASSERT_NE(reply, nullptr) << i;
    EXPECT_EQ(reply->FindBool("ok"), std::optional<bool>(false)) << i;
    const std::string* code = reply->FindStringByDottedPath("error.code");
    // The code is the same for each verb, even where the payload would be valid on the rig. A
    // missing code reads as an empty string and fails the check without a null dereference.
    EXPECT_EQ(code ? *code : "", "test_rig_only") << i;
  }
  const base::DictValue* caps = (*replies)[6].GetIfDict();
  ASSERT_TRUE(caps && caps->FindBool("ok") == true) << "the channel itself works";
  // A refusal in the reply is not enough by itself, so the last three checks look at the setting,
  // the open tab and the archive's rows to see that no call took effect.
  EXPECT_EQ(archive->DefaultIdleMinutes(), 360) << "a refused agent changed the setting";
  EXPECT_TRUE(HasTab(Snapshot(), "https://idle.test/")) << "a refused agent ran a sweep";
  EXPECT_TRUE(archive->List("").empty());
}

}  // namespace
}  // namespace ixo_client
