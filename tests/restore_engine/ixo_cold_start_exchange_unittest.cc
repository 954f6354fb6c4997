// The cold-start exchange between the session restore and the stand-in engine,
// in process: the plan, the parked and replay reports, the receipt or the
// restore timer in its place, the dropping of unclaimed parked windows and a
// restore record carried from one run into the next.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ixo_cold_start_test_support.h"
#include "ixo_json_writer.h"
#include "ixo_restore_engine.h"
#include "ixo_restore_record.h"
#include "ixo_stand_in_framework.h"
#include "common/ixo_test_util.h"

namespace ixo_restore_engine_test {
namespace {

using ixo_client::IxoFrameworkRestoreEngine;
using ixo_client::IxoRestoreData;
using ixo_client::ParkedWindow;
using ixo_client::SavedWindow;
using ixo_client::WindowGroup;
using ixo_engine::IxoStandInFramework;
using ixo_test::TempDir;

// The id comes before the profile here, unlike in SavedWindow's own field order, so that the
// profile can default to "Default": W("s1", 4) becomes {"s1", "Default", 4}.
SavedWindow W(const char* space, int64_t id, const char* profile = "Default") {
  return SavedWindow{space, profile, id};
}

IxoStandInFramework::Options HiddenWindows() {
  IxoStandInFramework::Options o;
  o.show_windows = false;
  return o;
}

// One run of the client over one engine: the engine, the delegate that
// forwards its cold-start calls, the host and the session restore.
struct ClientRun {
  // The lambda captures this, and fw and delegate hold the addresses of sibling members, so a run
  // must stay where it was built and not be copied or moved.
  explicit ClientRun(const std::wstring& dir)
      : fw(HiddenWindows(), &delegate), engine(&fw), restore(engine, host, [this] { ++changes; }) {
    // The delegate learns its target before the engine starts, so no forwarded call can meet a
    // delegate without one. The record is loaded here too, so a test has to write it before it
    // builds the run.
    delegate.restore = &restore;
    started = fw.Start();
    restore.Load(dir);
  }

  // Runs one control command; "" when it was taken.
  std::string Control(const std::string& line) {
    // The "error: " prefix keeps a refused command distinct from a taken one even when the engine
    // leaves the error text empty.
    std::string error;
    return fw.RunControlCommand(line, &error) ? std::string() : "error: " + error;
  }
  void SessionWindow(int id, const char* profile = "Default", bool lost = false,
                     const char* url = "") {
    // The profile and url are pasted into the JSON unescaped, so they must hold no quotes or
    // backslashes. A failed ASSERT returns from this helper alone, and the calling test runs on.
    ASSERT_EQ(Control("{\"cmd\":\"sessionWindow\",\"id\":" + std::to_string(id) +
                      ",\"profile\":\"" + profile + "\",\"url\":\"" + url + "\"" +
                      (lost ? ",\"lost\":true" : "") + "}"),
              "");
  }
  // Matches a substring of the recorded event text. A needle that spells out a whole JSON object
  // therefore also pins the order of its keys and of the ids in its arrays.
  bool HasEvent(const std::string& needle) const {
    for (const std::string& e : fw.events())
      if (e.find(needle) != std::string::npos) return true;
    return false;
  }
  // Ids come in the engine's map order, not in parking order: a test that parks 7 before 3 expects
  // {3, 7}.
  std::vector<int32_t> EngineParked() const {
    std::vector<int32_t> ids;
    for (const auto& [id, p] : fw.parked()) ids.push_back(id);
    return ids;
  }
  // The client's own view of what is parked, in 64-bit ids. Tests compare it with EngineParked()
  // because a drop has to reach both sides.
  std::vector<int64_t> ClientParked() {
    std::vector<int64_t> ids;
    for (const ParkedWindow& p : restore.model().parked()) ids.push_back(p.window_id);
    return ids;
  }
  // Waits until `count` windows have arrived; answers their restored-from ids.
  std::set<int32_t> RestoredFrom(size_t count) {
    // Arrivals pile up over the whole run, so `count` is the total since the start: a test that
    // has seen two windows asks for 3 to await one more. A timeout is recorded as a failure, but
    // the ids gathered so far are still returned. Duplicates collapse in the set.
    EXPECT_TRUE(PumpUntil([&] { return delegate.arrivals.size() >= count; }));
    std::set<int32_t> ids;
    for (const auto& a : delegate.arrivals) ids.insert(a.restored_from);
    return ids;
  }

  // The order of these members matters. fw is given the delegate's address, engine gets fw's, and
  // restore takes engine and host, so each must be constructed before the one that uses it.
  // Destruction runs in reverse, so fw goes before the delegate it points to.
  TestHost host;
  ColdStartDelegate delegate;
  IxoStandInFramework fw;
  IxoFrameworkRestoreEngine engine;
  IxoSessionRestore restore;
  int changes = 0;
  // Result of fw.Start(), stored because a gtest ASSERT cannot be used in a constructor; tests
  // check it afterwards.
  bool started = false;
};

// Gives each test its own account directory. The directory belongs to the fixture and not to a
// run, so a test can build one ClientRun after another over it and have the later one load what
// the earlier one saved.
class ColdStartExchangeTest : public testing::Test {
 protected:
  // Writes the restore record of the last session into the account directory.
  void WriteRecord(const std::vector<WindowGroup>& groups, const std::string& last_active = "") {
    // Goes through the client's own conversion and JSON writer, so the file has the form that
    // Load() reads. Call it before constructing a ClientRun, since the constructor does the
    // loading.
    IxoRestoreData data;
    data.groups = groups;
    data.last_active_space_id = last_active;
    base::DictValue json = ixo_client::IxoRestoreToJson(data);
    json.Set("schema", 2);
    std::string text;
    ASSERT_TRUE(ixo_client::WriteJson(json, &text));
    ixo_test::WriteFileBytes(dir_.Child(L"IxoRestore.json"), text);
  }

  TempDir dir_;
};

// Two saved groups {s1: 4 in s1, 5 in s2} and {s3: 6 in s3}.
std::vector<WindowGroup> TwoGroups() {
  // The string that opens each group is its active Space. Window 5 sits in s2 while its group
  // shows s1, so it can be parked, whereas 4 and 6 are in their groups' active Spaces and are
  // reopened at once.
  return {{"s1", {W("s1", 4), W("s2", 5)}}, {"s3", {W("s3", 6)}}};
}

// The plan, the parked report and the receipt all run inside the coldStart command, so the host's
// moves can be checked as soon as Control() returns. The reopened windows may arrive later through
// the message queue, which is why RestoredFrom() pumps.
TEST_F(ColdStartExchangeTest, ArmedPlanReopensActiveWindowsParksTheRestAndSettlesOnTheReceipt) {
  WriteRecord(TwoGroups());
  ClientRun run(dir_.path());
  ASSERT_TRUE(run.started);
  run.host.spaces = {"s1", "s2", "s3"};
  for (int id : {4, 5, 6}) run.SessionWindow(id);

  ASSERT_EQ(run.Control("{\"cmd\":\"coldStart\"}"), "");

  EXPECT_TRUE(run.HasEvent("{\"event\":\"coldStartPlan\",\"eager\":[4,6],\"armed\":true}"));
  EXPECT_EQ(run.host.moves, (std::vector<std::string>{"planned:armed", "restoring:parked",
                                                      "settled:receipt"}));
  EXPECT_EQ(run.EngineParked(), (std::vector<int32_t>{5}));
  ASSERT_EQ(run.ClientParked(), (std::vector<int64_t>{5}));
  EXPECT_EQ(run.restore.model().parked()[0].space_id, "s2");
  EXPECT_EQ(run.restore.model().parked()[0].group_index, 0);
  // The parked id is also entered in the restore record under its profile, so it is not lost when
  // the record is next saved.
  EXPECT_EQ(run.restore.record().parked.at("Default"), (std::vector<int64_t>{5}));
  EXPECT_NE(run.restore.last_receipt().find("\"restoredAny\":true"), std::string::npos);
  // Settling clears the plan's working state: no eager ids are left and no profile is still
  // awaited.
  EXPECT_TRUE(run.restore.eager_window_ids().empty());
  EXPECT_TRUE(run.restore.pending_profiles().empty());
  // Window 5 is claimed by the first saved group, so settling leaves it parked.
  EXPECT_FALSE(run.HasEvent("dropParked"));
  EXPECT_EQ(run.RestoredFrom(2), (std::set<int32_t>{4, 6}));

  // The parked window the client answers for its Space is one the engine rebuilds.
  const ParkedWindow* parked = run.restore.FindParkedForSlot(1, "s2");
  ASSERT_NE(parked, nullptr);
  // The client keeps 64-bit ids while the engine takes 32-bit ones, hence the cast. A return of 0
  // means that the window is being rebuilt.
  EXPECT_EQ(run.fw.MaterializeParkedWindow(parked->profile.c_str(),
                                           static_cast<int32_t>(parked->window_id)), 0);
  EXPECT_EQ(run.RestoredFrom(3), (std::set<int32_t>{4, 5, 6}));
}

TEST_F(ColdStartExchangeTest, WindowsOfSpacesTheSpaceManagerLacksAreReopenedAtOnce) {
  WriteRecord(TwoGroups());
  ClientRun run(dir_.path());
  run.host.spaces = {"s1", "s3"};  // s2 is gone
  for (int id : {4, 5, 6}) run.SessionWindow(id);

  ASSERT_EQ(run.Control("{\"cmd\":\"coldStart\"}"), "");

  // Windows of active Spaces come first, in group order, and the one whose Space is gone is
  // appended: 4 and 6, then 5. A parked window waits for a visit to its Space, and s2 can no
  // longer be visited.
  EXPECT_TRUE(run.HasEvent("{\"event\":\"coldStartPlan\",\"eager\":[4,6,5],\"armed\":true}"));
  EXPECT_TRUE(run.EngineParked().empty());
  EXPECT_TRUE(run.ClientParked().empty());
  EXPECT_EQ(run.RestoredFrom(3), (std::set<int32_t>{4, 5, 6}));
}

TEST_F(ColdStartExchangeTest, WithoutSavedGroupsThePlanIsNotArmedAndTheEngineReopensEverything) {
  // No record was written, so Load() finds no groups and the plan sets no filter on the engine.
  ClientRun run(dir_.path());
  for (int id : {2, 3}) run.SessionWindow(id);

  ASSERT_EQ(run.Control("{\"cmd\":\"coldStart\"}"), "");

  EXPECT_TRUE(run.HasEvent("{\"event\":\"coldStartPlan\",\"eager\":[],\"armed\":false}"));
  // The parked report still comes, with nothing in it, and the exchange passes through the same
  // states as an armed one.
  EXPECT_EQ(run.host.moves, (std::vector<std::string>{"planned:unfiltered", "restoring:parked",
                                                      "settled:receipt"}));
  EXPECT_FALSE(run.restore.armed());
  EXPECT_FALSE(run.host.timer_running());
  EXPECT_TRUE(run.EngineParked().empty());
  EXPECT_EQ(run.RestoredFrom(2), (std::set<int32_t>{2, 3}));
}

// A session that comes back takes the start-up page's place: the next window
// asked for, an incognito one as an incognito Space asks, opens no start page,
// while without a session the first window asked for shows it.
TEST_F(ColdStartExchangeTest, AStartPageOpensOnlyWhereNoSessionCameBack) {
  for (const bool session : {true, false}) {
    SCOPED_TRACE(session ? "a session came back" : "no session");
    ClientRun run(dir_.path());
    run.fw.SetStartPage("Welcome", "file:///welcome.html");
    if (session) {
      run.SessionWindow(2, "Default", false, "https://a.example/");
      ASSERT_EQ(run.Control("{\"cmd\":\"coldStart\"}"), "");
      // The restored window has to arrive before `before` is counted. Otherwise it could satisfy
      // the wait below and be taken for the requested window.
      ASSERT_EQ(run.RestoredFrom(1), (std::set<int32_t>{2}));
    }
    const size_t before = run.delegate.arrivals.size();
    ixo_framework::WindowRequestRecord request{};
    request.kind = ixo_framework::kUser;
    request.incognito = session ? 1 : 0;
    request.profile_id = "Default";
    uint64_t token = 0;
    ASSERT_NE(run.fw.OpenBrowserWindow(&token, &request), 0u);
    ASSERT_TRUE(PumpUntil([&] { return run.delegate.arrivals.size() > before; }));
    const auto* window = run.fw.FindWindow(run.delegate.arrivals.back().window);
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->tabs.empty());
    // One comparison serves both passes: the first tab must show the start page without a session
    // and must not show it with one.
    EXPECT_EQ(window->tabs.front().url == "file:///welcome.html", !session);
  }
}

TEST_F(ColdStartExchangeTest, ReceiptReasonFollowsWhatTheEngineRestored) {
  // The only saved window was lost by the engine: nothing comes back.
  WriteRecord({{"s1", {W("s1", 4)}}}, "s1");
  ClientRun run(dir_.path());
  run.host.spaces = {"s1"};
  run.SessionWindow(4, "Default", /*lost=*/true);

  ASSERT_EQ(run.Control("{\"cmd\":\"coldStart\"}"), "");

  // The receipt is carried inside the event as a JSON string, so its quotes are escaped there and
  // the needle needs the backslashes too.
  EXPECT_TRUE(run.HasEvent("\\\"eagerFilterMatchedNothing\\\":true"));
  EXPECT_EQ(run.host.moves.back(), "settled:matchednothing");
  // Neither reopened nor parked while armed: the landing Space is repaired.
  EXPECT_EQ(run.restore.repair_space_id(), "s1");
}

TEST_F(ColdStartExchangeTest, ReplayOfAnotherProfileLeavesTheLandingSpaceAlone) {
  WriteRecord({{"s1", {W("s1", 4)}}, {"w1", {W("w1", 8, "Work")}}}, "s1");
  ClientRun run(dir_.path());
  run.host.spaces = {"s1", "w1"};
  // Work reports first: its replay, without the landing window, is not the
  // landing profile's.
  run.SessionWindow(8, "Work", /*lost=*/true);
  run.SessionWindow(4);

  ASSERT_EQ(run.Control("{\"cmd\":\"coldStart\"}"), "");

  EXPECT_EQ(run.restore.repair_space_id(), "");
  // One lost window does not make the outcome "matchednothing": window 4 of the other profile came
  // back, so the receipt counts as a normal one.
  EXPECT_EQ(run.host.moves.back(), "settled:receipt");
}

TEST_F(ColdStartExchangeTest, MissingReceiptFinishesOnTheRestoreTimerAndDropsUnclaimedWindows) {
  WriteRecord({{"s1", {W("s1", 4), W("s2", 5)}}});
  ClientRun run(dir_.path());
  run.host.spaces = {"s1", "s2"};
  run.SessionWindow(4);
  run.SessionWindow(5);
  run.SessionWindow(9);  // no saved group claims it

  ASSERT_EQ(run.Control("{\"cmd\":\"coldStart\",\"receipt\":false}"), "");

  EXPECT_EQ(run.host.moves, (std::vector<std::string>{"planned:armed", "restoring:parked"}));
  // Window 9 is not on the eager list, so the engine parks it along with 5. Unclaimed windows are
  // held until the exchange settles and are not dropped on the parked report.
  EXPECT_EQ(run.EngineParked(), (std::vector<int32_t>{5, 9}));
  // The parked report restarted the timer at two seconds.
  run.host.Advance(1999, run.restore);
  EXPECT_FALSE(run.host.IsSettled());
  EXPECT_EQ(run.EngineParked(), (std::vector<int32_t>{5, 9}));
  EXPECT_TRUE(run.restore.armed());

  // The host's clock moves only through Advance(), so no real time passes. This last millisecond
  // completes the 2000.
  run.host.Advance(1, run.restore);
  EXPECT_EQ(run.host.moves.back(), "settled:fallback");
  EXPECT_FALSE(run.restore.armed());
  EXPECT_FALSE(run.host.timer_running());
  // Settling on the timer does the same clean-up as a receipt: 9 goes because no group names it,
  // and 5 stays for its Space.
  EXPECT_EQ(run.EngineParked(), (std::vector<int32_t>{5}));
  EXPECT_TRUE(run.HasEvent("{\"event\":\"dropParked\",\"id\":9,\"profile\":\"Default\","
                           "\"dropped\":true}"));
  EXPECT_EQ(run.ClientParked(), (std::vector<int64_t>{5}));
}

TEST_F(ColdStartExchangeTest, ParkedWindowsOfEveryProfileSurviveTheLaterProfilesReports) {
  WriteRecord({{"s1", {W("s1", 4), W("s2", 5)}}, {"w1", {W("w1", 8, "Work"), W("w2", 9, "Work")}}});
  ClientRun run(dir_.path());
  run.host.spaces = {"s1", "s2", "w1", "w2"};
  for (int id : {4, 5}) run.SessionWindow(id);
  for (int id : {8, 9}) run.SessionWindow(id, "Work");

  ASSERT_EQ(run.Control("{\"cmd\":\"coldStart\",\"receipt\":false}"), "");

  // Both profiles have reported: none is awaited, and Work's report kept
  // Default's parked window.
  EXPECT_TRUE(run.restore.pending_profiles().empty());
  EXPECT_EQ(run.ClientParked(), (std::vector<int64_t>{5, 9}));
  // Parked ids are recorded per profile, so Work's report fills its own entry and leaves Default's
  // {5} untouched.
  EXPECT_EQ(run.restore.record().parked,
            (std::map<std::string, std::vector<int64_t>>{{"Default", {5}}, {"Work", {9}}}));
  run.host.Advance(2000, run.restore);
  EXPECT_EQ(run.host.moves.back(), "settled:fallback");
  EXPECT_EQ(run.EngineParked(), (std::vector<int32_t>{5, 9}));
}

TEST_F(ColdStartExchangeTest, PlanWithoutAnyReportFallsBackAfterFourSeconds) {
  WriteRecord({{"s1", {W("s1", 4)}}});
  ClientRun run(dir_.path());
  run.host.spaces = {"s1"};

  ASSERT_EQ(run.Control("{\"cmd\":\"coldStartPlan\"}"), "");  // the plan alone

  EXPECT_TRUE(run.HasEvent("{\"event\":\"coldStartPlan\",\"eager\":[4],\"armed\":true}"));
  // Without a parked report the timer keeps its first length of 4000 ms. It would be cut to 2000
  // ms if a report came in.
  run.host.Advance(3999, run.restore);
  EXPECT_FALSE(run.host.IsSettled());
  run.host.Advance(1, run.restore);
  // No "restoring:parked" appears between the two moves, because the fallback goes straight from
  // planned to settled.
  EXPECT_EQ(run.host.moves, (std::vector<std::string>{"planned:armed", "settled:fallback"}));
}

TEST_F(ColdStartExchangeTest, UnclaimedParkedWindowsAreDroppedAtTheReceiptAndAtOnceWhenSettled) {
  WriteRecord({{"s1", {W("s1", 4), W("s2", 5)}}});
  ClientRun run(dir_.path());
  run.host.spaces = {"s1", "s2"};
  run.SessionWindow(4);
  // A saved window is matched by profile and id together. The record has 5 under "Default", so
  // Work's 5 is parked by the engine but claimed by no group.
  run.SessionWindow(5, "Work");  // saved under another profile: not the saved window
  run.SessionWindow(9);

  ASSERT_EQ(run.Control("{\"cmd\":\"coldStart\"}"), "");

  EXPECT_EQ(run.host.moves.back(), "settled:receipt");
  EXPECT_TRUE(run.EngineParked().empty());
  EXPECT_TRUE(run.HasEvent("{\"event\":\"dropParked\",\"id\":5,\"profile\":\"Work\","
                           "\"dropped\":true}"));
  EXPECT_TRUE(run.HasEvent("{\"event\":\"dropParked\",\"id\":9,\"profile\":\"Default\","
                           "\"dropped\":true}"));
  EXPECT_TRUE(run.restore.model().unclaimed().empty());

  // Settled: a later report's unclaimed window goes at once.
  ASSERT_EQ(run.Control("{\"cmd\":\"parkWindow\",\"id\":12,\"profile\":\"Default\"}"), "");
  std::string report = run.fw.ParkedListJson();
  ASSERT_EQ(report, "[{\"profile\":\"Default\",\"windowIds\":[12]}]");
  // The test delivers this report itself, standing in for the engine. The local string keeps the
  // text alive for the length of the call.
  run.restore.OnColdStartParked(report.c_str(), "Default");
  EXPECT_TRUE(run.EngineParked().empty());
}

TEST_F(ColdStartExchangeTest, ForgottenSpaceTakesItsParkedWindowOutOfTheEngine) {
  WriteRecord(TwoGroups());
  ClientRun run(dir_.path());
  run.host.spaces = {"s1", "s2", "s3"};
  for (int id : {4, 5, 6}) run.SessionWindow(id);
  ASSERT_EQ(run.Control("{\"cmd\":\"coldStart\"}"), "");
  ASSERT_EQ(run.EngineParked(), (std::vector<int32_t>{5}));

  // Forgetting a Space has to clean up three places: the engine's parked window, the client's
  // model and the saved group. The group itself survives, since window 4 in s1 remains in it.
  run.restore.ForgetSpace("s2");

  EXPECT_TRUE(run.EngineParked().empty());
  EXPECT_TRUE(run.ClientParked().empty());
  EXPECT_EQ(run.restore.record().groups, (std::vector<WindowGroup>{{"s1", {W("s1", 4)}},
                                                                   {"s3", {W("s3", 6)}}}));
}

TEST_F(ColdStartExchangeTest, WindowlessRestoreArmsTheEngineWhichBringsBackItsEagerParkedWindow) {
  WriteRecord(TwoGroups());
  ClientRun run(dir_.path());
  run.host.spaces = {"s1", "s2", "s3"};
  for (int id : {4, 5, 6}) run.SessionWindow(id);
  ASSERT_EQ(run.Control("{\"cmd\":\"coldStart\"}"), "");
  ASSERT_EQ(run.RestoredFrom(2), (std::set<int32_t>{4, 6}));
  ASSERT_EQ(run.EngineParked(), (std::vector<int32_t>{5}));

  run.host.spaces.erase("s2");  // its window can no longer wait for a visit
  // The eager list is worked out anew from the Spaces that exist now, so 5 turns from parked to
  // eager.
  run.restore.BeginWindowlessRestore();

  const auto& lazy = run.fw.lazy_restore();
  ASSERT_TRUE(lazy.asked);
  EXPECT_EQ(lazy.profile, "");
  EXPECT_TRUE(lazy.armed);
  // The list names 4 and 6 as well, although they are already open. The engine acts on 5, the one
  // it still has parked.
  EXPECT_EQ(lazy.eager, (std::vector<int32_t>{4, 6, 5}));
  EXPECT_TRUE(run.EngineParked().empty());
  EXPECT_EQ(run.RestoredFrom(3), (std::set<int32_t>{4, 5, 6}));
}

TEST_F(ColdStartExchangeTest, WindowlessRestoreWithoutSavedGroupsDisarmsTheEngine) {
  ClientRun run(dir_.path());
  run.restore.BeginWindowlessRestore();
  const auto& lazy = run.fw.lazy_restore();
  // The engine must be called even when there is nothing to filter, so that it is told explicitly
  // that it is not armed.
  ASSERT_TRUE(lazy.asked);
  EXPECT_FALSE(lazy.armed);
  EXPECT_TRUE(lazy.eager.empty());
  EXPECT_TRUE(run.HasEvent("{\"event\":\"armLazyRestore\",\"profile\":\"\",\"armed\":false,"
                           "\"eager\":[]}"));
}

TEST_F(ColdStartExchangeTest, EngineDropsOnlyTheParkedWindowOfTheNamedProfile) {
  ClientRun run(dir_.path());
  ASSERT_EQ(run.Control("{\"cmd\":\"parkWindow\",\"id\":7,\"profile\":\"Work\"}"), "");
  ASSERT_EQ(run.Control("{\"cmd\":\"parkWindow\",\"id\":3,\"profile\":\"Default\"}"), "");
  // The list is ordered by profile, not by parking time: Work's window was parked first and is
  // listed second.
  EXPECT_STREQ(run.fw.ListParkedWindowsJson(),
               "[{\"profile\":\"Default\",\"windowIds\":[3]},"
               "{\"profile\":\"Work\",\"windowIds\":[7]}]");
  // Id 7 is parked, but under Work, so naming Default must not touch it. An unknown id gets the
  // same false, and both windows remain.
  EXPECT_FALSE(run.engine.DropParkedWindow("Default", 7));
  EXPECT_FALSE(run.engine.DropParkedWindow("Default", 99));
  EXPECT_EQ(run.EngineParked(), (std::vector<int32_t>{3, 7}));
  EXPECT_TRUE(run.engine.DropParkedWindow("Work", 7));
  EXPECT_EQ(run.EngineParked(), (std::vector<int32_t>{3}));
}

// Covers a missing id, zero, an id above the 32-bit maximum of 2147483647, and a kind one past
// 255.
TEST_F(ColdStartExchangeTest, BadSessionWindowCommandsChangeNothing) {
  ClientRun run(dir_.path());
  const struct {
    const char* line;
    const char* error_part;
  } cases[] = {
      {"{\"cmd\":\"sessionWindow\"}", "bad \"id\""},
      {"{\"cmd\":\"sessionWindow\",\"id\":0}", "bad \"id\""},
      {"{\"cmd\":\"sessionWindow\",\"id\":3000000000}", "bad \"id\""},
      {"{\"cmd\":\"sessionWindow\",\"id\":4,\"kind\":256}", "bad \"kind\""},
  };
  for (const auto& c : cases) {
    std::string error = run.Control(c.line);
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.line << " -> " << error;
  }
  // The last case has a valid id of 4, so an empty list also shows that a command is checked in
  // full before anything is stored.
  EXPECT_TRUE(run.fw.session_windows().empty());
}

TEST(IxoFrameworkRestoreEngineTest, WithoutAnEngineNothingIsDropped) {
  // Built without a framework, the engine has nothing to forward to: arming must simply return,
  // and a drop must report false.
  IxoFrameworkRestoreEngine engine;
  int ids[] = {3};
  engine.ArmLazyRestore("", true, ids, 1);
  EXPECT_FALSE(engine.DropParkedWindow("Default", 3));
}

TEST_F(ColdStartExchangeTest, RecordSavedInOneRunIsPlannedFromInTheNext) {
  struct Opened {
    int32_t id;
    std::string profile;
    std::string url;
  };
  // Lives outside the first run's scope and holds copies of the strings, because the window
  // records they come from belong to that run's engine.
  std::vector<Opened> opened;
  {
    // The inner scope ends the first client and its engine before the second one loads the same
    // directory.
    ClientRun first(dir_.path());
    ASSERT_TRUE(first.started);
    first.host.spaces = {"s1", "s2", "s3"};
    WindowId a = first.fw.OpenWindowForTesting(0, "Default", "A", "https://a.example/");
    WindowId b = first.fw.OpenWindowForTesting(0, "Default", "B", "https://b.example/");
    WindowId c = first.fw.OpenWindowForTesting(0, "Work", "C", "https://c.example/");
    // Each capture entry is a slot, its active Space and its windows. b sits in s2 while slot 1
    // shows s1, which makes it the window to be parked in the next run.
    first.host.capture = {{1, "s1", {W("s1", a), W("s2", b)}}, {2, "s3", {W("s3", c, "Work")}}};
    ASSERT_TRUE(first.restore.SaveNow());
    for (WindowId id : {a, b, c}) {
      const auto* w = first.fw.FindWindow(id);
      ASSERT_NE(w, nullptr);
      opened.push_back({static_cast<int32_t>(id), w->profile, w->tabs[0].url});
    }
  }
  ASSERT_TRUE(ixo_test::FileExists(dir_.Child(L"IxoRestore.json")));

  ClientRun next(dir_.path());
  ASSERT_TRUE(next.started);
  next.host.spaces = {"s1", "s2", "s3"};
  for (const Opened& o : opened) next.SessionWindow(o.id, o.profile.c_str(), false, o.url.c_str());

  ASSERT_EQ(next.Control("{\"cmd\":\"coldStart\"}"), "");

  const int32_t a = opened[0].id, b = opened[1].id, c = opened[2].id;
  EXPECT_TRUE(next.HasEvent("\"eager\":[" + std::to_string(a) + "," + std::to_string(c) +
                            "],\"armed\":true"));
  EXPECT_EQ(next.EngineParked(), (std::vector<int32_t>{b}));
  // Slot 7 has been bound to no group, yet the parked window is still found through its Space.
  const ParkedWindow* parked = next.restore.FindParkedForSlot(7, "s2");
  ASSERT_NE(parked, nullptr);
  EXPECT_EQ(parked->window_id, b);
  EXPECT_EQ(next.fw.parked().at(b).url, "https://b.example/");
  EXPECT_EQ(next.RestoredFrom(2), (std::set<int32_t>{a, c}));

  // The coordinator takes the reopened windows into shell windows of their
  // saved groups; the parked one stays in the record until it is rebuilt.
  std::map<int32_t, WindowId> reopened;
  for (const auto& arrival : next.delegate.arrivals) {
    EXPECT_GT(arrival.window, c);  // new ids never reuse the last session's
    reopened[arrival.restored_from] = arrival.window;
    // The old id is retired before the save below, since the record has to name the reopened
    // window in its place.
    next.restore.RetireWindow(arrival.restored_from);
  }
  // Ties the new slots to the saved groups by index, so that what slot 10 shows updates group 0
  // and slot 11 group 1, instead of standing beside them as new groups.
  next.restore.BindSlot(10, 0);
  next.restore.BindSlot(11, 1);
  next.host.capture = {{10, "s1", {W("s1", reopened[a])}},
                       {11, "s3", {W("s3", reopened[c], "Work")}}};
  ASSERT_TRUE(next.restore.SaveNow());
  // The capture has no entry for b, yet group 0 must still list it: saving merges the open windows
  // with those that are parked.
  EXPECT_EQ(next.restore.record().groups,
            (std::vector<WindowGroup>{{"s1", {W("s1", reopened[a]), W("s2", b)}},
                                      {"s3", {W("s3", reopened[c], "Work")}}}));
}

}  // namespace
}  // namespace ixo_restore_engine_test
