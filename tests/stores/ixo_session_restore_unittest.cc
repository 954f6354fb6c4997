/*
 * Drives IxoSessionRestore through recording fakes: FakeHost answers questions about Spaces,
 * supplies window captures and tracks the lifecycle stage, while FakeEngine and FakePlan log what
 * the restore asks for. A typical case writes a record with LoadGroups, feeds in cold-start
 * callbacks (plan, parked and replayed reports, receipt or timer), sets host_.capture and compares
 * the merged record. Order matters, because slots bind to indexes of the loaded groups and reports
 * are matched against those groups. No clock runs, so tests fire the timer by hand. The last test
 * carries the saved file from one instance to the next.
 */
#include "ixo_session_restore.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ixo_json_writer.h"
#include "ixo_stores_test_util.h"

namespace ixo_client {
namespace {

using ixo_stores_test::LogCapture;
using ixo_stores_test::ReadJsonFile;
using ixo_test::TempDir;
using ixo_test::WriteFileBytes;

// The coordinator as the session restore sees it: Spaces it knows, a scripted
// capture, a timer and a forward-only lifecycle.
class FakeHost : public IxoSessionRestore::Host {
 public:
  std::string ForegroundSpaceId() override { return foreground; }
  std::string DefaultSpaceId() override { return "default-space"; }
  bool HasSpace(const std::string& id) override { return spaces.count(id) > 0; }
  void NotifySpacesChanged() override { ++spaces_notices; }
  // Holds just the latest delay asked for, so a restart shows up as a changed number. Nothing
  // fires by itself; tests call OnRestoreTimer.
  void StartRestoreTimer(int ms) override { timer_ms = ms; }
  void StopRestoreTimer() override { timer_ms = 0; }
  bool PlanRestore(const char* reason) override {
    return Move(1, std::string("plan:") + reason);
  }
  // Accepts stage 0 as well as 1, so a parked report can arrive without a plan. Once settled, the
  // call has no effect.
  void BeginRestoring() override {
    if (stage <= 1) Move(2, "restoring:parked");
  }
  bool IsSettled() override { return stage >= 3; }
  // Each request is logged in settle_calls, but moves grows just on the first transition to stage
  // 3. Comparing the two lists shows repeated settling.
  void Settle(const char* reason) override {
    settle_calls.push_back(reason ? reason : "(null)");
    if (stage <= 2) Move(3, std::string("settled:") + (reason ? reason : ""));
  }
  // Quitting returns false before touching out. An empty capture also returns false, but a group
  // without windows counts as content and returns true.
  bool CaptureWindowGroups(std::vector<CapturedGroup>* out) override {
    if (quitting) return false;
    *out = capture;
    return !out->empty();
  }

  // The same stage is refused too, so a second PlanRestore returns false and leaves no entry in
  // moves.
  bool Move(int to, const std::string& what) {
    if (to <= stage) return false;  // forward only
    stage = to;
    moves.push_back(what);
    return true;
  }

  std::string foreground;
  std::set<std::string> spaces;
  std::vector<CapturedGroup> capture;
  bool quitting = false;
  int spaces_notices = 0;
  int timer_ms = 0;  // 0: stopped
  int stage = 0;     // 0 storesLoaded, 1 planned, 2 restoring, 3 settled/running
  std::vector<std::string> moves;
  std::vector<std::string> settle_calls;
};

class FakeEngine : public IxoRestoreEngine {
 public:
  // null_ids keeps a null pointer apart from an empty list, which the copied vector alone could
  // not show.
  struct Arm {
    std::string profile;
    bool armed;
    std::vector<int> ids;
    bool null_ids;
  };
  // The ids are copied during the call, so the recorded Arm does not depend on how long the
  // caller's array lives.
  void ArmLazyRestore(const char* profile, bool armed, const int* ids,
                      int count) override {
    arms.push_back({profile ? profile : "(null)", armed,
                    ids ? std::vector<int>(ids, ids + count) : std::vector<int>(),
                    ids == nullptr});
  }
  bool DropParkedWindow(const char* profile, int id) override {
    dropped.push_back(std::string(profile) + ":" + std::to_string(id));
    return true;
  }
  std::vector<Arm> arms;
  std::vector<std::string> dropped;
};

// Keeps ids in call order, duplicates included, so tests can check the order in which windows are
// marked eager.
class FakePlan : public ColdStartPlan {
 public:
  void AddEagerWindow(int id) override { eager.push_back(id); }
  std::vector<int> eager;
};

SavedWindow W(const char* space, int64_t id, const char* profile = "Default") {
  return SavedWindow{space, profile, id};
}

// Builds the file contents from the real writer, then sets schema 2 itself because
// IxoRestoreToJson leaves that member out.
std::string RecordJson(const std::vector<WindowGroup>& groups,
                       const std::string& last_active = "") {
  IxoRestoreData data;
  data.groups = groups;
  data.last_active_space_id = last_active;
  base::DictValue json = IxoRestoreToJson(data);
  json.Set("schema", 2);
  std::string text;
  EXPECT_TRUE(WriteJson(json, &text));
  return text;
}

// Parked("Default", {5, 99}) gives [{"profile":"Default","windowIds":[5,99]}]. The profile is
// pasted in without escaping, so it must hold no quotes or backslashes.
std::string Parked(const char* profile, std::vector<int> ids) {
  std::string text = std::string("[{\"profile\":\"") + profile + "\",\"windowIds\":[";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) text += ",";
    text += std::to_string(ids[i]);
  }
  return text + "]}]";
}

class IxoSessionRestoreTest : public testing::Test {
 protected:
  // restore_ takes references to engine_ and host_ and its callback uses changes_. It is declared
  // after all three, so they are built before it and destroyed after it.
  IxoSessionRestoreTest() : restore_(engine_, host_, [this] { ++changes_; }) {}

  // Goes through a real file and Load, so the groups get their indexes as in a normal start. The
  // counter is reset last, so changes made by loading do not count.
  void LoadGroups(const std::vector<WindowGroup>& groups,
                  const std::string& last_active = "") {
    WriteFileBytes(dir_.Child(L"IxoRestore.json"), RecordJson(groups, last_active));
    restore_.Load(dir_.path());
    changes_ = 0;
  }

  TempDir dir_;
  FakeHost host_;
  FakeEngine engine_;
  int changes_ = 0;
  IxoSessionRestore restore_;
};

// Capture and merge.

TEST_F(IxoSessionRestoreTest, EmptyCaptureNeverReplacesTheSavedLayout) {
  LoadGroups({{"s1", {W("s1", 5)}}});
  restore_.CaptureWindows();
  // The first capture failed because it was empty. This one succeeds in the fake but its single
  // group has no windows, and it must not overwrite the layout either.
  host_.capture = {{7, "s1", {}}};
  restore_.CaptureWindows();
  EXPECT_EQ(restore_.record().groups.size(), 1u);
  EXPECT_EQ(changes_, 0);
}

TEST_F(IxoSessionRestoreTest, QuitInProgressCapturesNothing) {
  LoadGroups({{"s1", {W("s1", 5)}}});
  host_.quitting = true;
  // A full capture is ready on purpose: if the false return during quitting were ignored, s9 would
  // replace s1.
  host_.capture = {{7, "s9", {W("s9", 11)}}};
  restore_.CaptureWindows();
  EXPECT_EQ(restore_.record().groups[0].active_space_id, "s1");
}

TEST_F(IxoSessionRestoreTest, BoundGroupKeepsItsParkedWindowsBesideTheLiveOnes) {
  LoadGroups({{"s1", {W("s1", 5), W("s3", 7)}}});
  restore_.OnColdStartParked(Parked("Default", {7}).c_str(), "Default");
  // Binding ties live slot 100 to saved group 0, so the capture merges into that group. Live
  // windows 21 and 22 come first, parked window 7 follows, and window 5, which is not parked,
  // drops out. The active Space comes from the live group.
  restore_.BindSlot(100, 0);
  host_.capture = {{100, "s2", {W("s1", 21), W("s2", 22)}}};
  restore_.CaptureWindows();
  EXPECT_EQ(restore_.record().groups,
            (std::vector<WindowGroup>{{"s2", {W("s1", 21), W("s2", 22), W("s3", 7)}}}));
  EXPECT_GE(changes_, 1);
}

TEST_F(IxoSessionRestoreTest, UnclaimedSavedGroupKeepsOnlyWindowsStillOnTheirWay) {
  LoadGroups({{"a", {W("a", 1)}},
              {"b", {W("b", 2), W("c", 3), W("d", 4, "Work")}},
              {"e", {W("e", 5)}}});
  FakePlan plan;
  bool armed = false;
  host_.spaces = {"a", "b", "c", "d", "e"};
  restore_.OnColdStartRestorePlan(&plan, &armed);  // eager: 1, 2, 5
  // This report settles the question for "Default" alone. Window 4 belongs to "Work", which is
  // still pending, so it stays on its way without being parked.
  restore_.OnColdStartParked(Parked("Default", {3}).c_str(), "Default");
  // "Work" has not reported yet; window 2 arrived and was retired.
  restore_.RetireWindow(2);
  restore_.BindSlot(50, 0);
  host_.capture = {{50, "a", {W("a", 31)}}};
  restore_.CaptureWindows();
  // Group a is bound, so its live window 31 stands in for window 1. In b, window 2 is retired, 3
  // is parked and 4 is awaited. Group e survives because window 5 is eager and has not been
  // retired.
  EXPECT_EQ(restore_.record().groups,
            (std::vector<WindowGroup>{{"a", {W("a", 31)}},
                                      {"b", {W("c", 3), W("d", 4, "Work")}},
                                      {"e", {W("e", 5)}}}));
  // Once the restore finished, only parked windows keep a group alive.
  restore_.Finish("receipt");
  // Finish cleared the eager ids and pending profiles, so windows 4 and 5 lose their reason to
  // stay, while parked window 3 keeps its own.
  restore_.CaptureWindows();
  EXPECT_EQ(restore_.record().groups,
            (std::vector<WindowGroup>{{"a", {W("a", 31)}}, {"b", {W("c", 3)}}}));
}

TEST_F(IxoSessionRestoreTest, RetiredWindowIsNotKeptEvenWhenReportedParkedAgain) {
  LoadGroups({{"a", {W("a", 1)}}, {"b", {W("b", 5)}}});
  restore_.OnColdStartParked(Parked("Default", {5}).c_str(), "Default");
  restore_.RetireWindow(5);
  EXPECT_EQ(restore_.model().FindParked(5), nullptr);
  restore_.OnColdStartParked(Parked("Default", {5}).c_str(), "Default");
  // The model lists window 5 as parked again, yet the capture below still leaves it out:
  // retirement outranks the parked state when groups are merged.
  ASSERT_NE(restore_.model().FindParked(5), nullptr);
  host_.capture = {{4, "b", {W("b", 50)}}};
  restore_.CaptureWindows();
  EXPECT_EQ(restore_.record().groups, (std::vector<WindowGroup>{{"b", {W("b", 50)}}}));
  // A new load forgets the retirement.
  restore_.Load(dir_.path());
  // The file still has the original layout, as nothing saved the captured one. Slot 4 is not bound
  // to a group, so the live b group and the saved one stand side by side.
  restore_.OnColdStartParked(Parked("Default", {5}).c_str(), "Default");
  restore_.CaptureWindows();
  EXPECT_EQ(restore_.record().groups,
            (std::vector<WindowGroup>{{"b", {W("b", 50)}}, {"b", {W("b", 5)}}}));
}

TEST_F(IxoSessionRestoreTest, GroupClosedByTheUserDoesNotComeBack) {
  LoadGroups({{"a", {W("a", 1)}}, {"b", {W("b", 2)}}});
  restore_.OnColdStartParked(
      R"([{"profile":"Default","windowIds":[1,2]}])", "Default");
  restore_.BindSlot(9, 1);
  // Window 2 is still parked, which would normally keep group 1. Closing by the user overrides
  // that for the whole group, while group 0, never bound, stays because of window 1.
  restore_.UnbindSlot(9, /*closed_by_user=*/true);
  host_.capture = {{8, "z", {W("z", 40)}}};
  restore_.CaptureWindows();
  EXPECT_EQ(restore_.record().groups,
            (std::vector<WindowGroup>{{"z", {W("z", 40)}}, {"a", {W("a", 1)}}}));
  // A new load forgets the closing.
  restore_.Load(dir_.path());
  EXPECT_EQ(restore_.record().groups.size(), 2u);
}

TEST_F(IxoSessionRestoreTest, BindSlotIgnoresBadSlotsIndexesAndDoubleBindings) {
  LoadGroups({{"a", {W("a", 1)}}, {"b", {W("b", 2)}}});
  restore_.OnColdStartParked(R"([{"profile":"Default","windowIds":[1,2]}])", "Default");
  // Slot 0 is refused, and so is index 2, since two groups give the indexes 0 and 1. The next
  // call, binding slot 5 to group 0, is the one that takes effect.
  restore_.BindSlot(0, 0);
  restore_.BindSlot(5, 2);
  restore_.BindSlot(5, 0);
  restore_.BindSlot(6, 0);  // index already bound
  restore_.BindSlot(5, 1);  // slot already bound
  // Had slot 6 taken over group 0, parked window 1 would be merged into the x group instead of
  // being listed under its own.
  host_.capture = {{6, "x", {W("x", 9)}}};
  restore_.CaptureWindows();
  // Slot 6 is unbound, so group 0 is still appended on its own.
  EXPECT_EQ(restore_.record().groups,
            (std::vector<WindowGroup>{{"x", {W("x", 9)}},
                                      {"a", {W("a", 1)}},
                                      {"b", {W("b", 2)}}}));
}

TEST_F(IxoSessionRestoreTest, SaveNowCapturesAndWritesTheRecord) {
  LoadGroups({{"a", {W("a", 1)}}});
  host_.capture = {{3, "q", {W("q", 12, "P")}}};
  // No CaptureWindows call comes first, so SaveNow must capture itself. Window 1 is neither parked
  // nor awaited, which leaves q as the single group.
  ASSERT_TRUE(restore_.SaveNow());
  base::DictValue saved = ReadJsonFile(dir_.Child(L"IxoRestore.json"));
  const base::ListValue* groups = saved.FindList("groups");
  ASSERT_NE(groups, nullptr);
  ASSERT_EQ(groups->size(), 1u);
  EXPECT_EQ(*(*groups)[0].GetIfDict()->FindString("activeSpaceId"), "q");
}

TEST_F(IxoSessionRestoreTest, LandingSpacePrefersForegroundThenKnownLastActive) {
  LoadGroups({{"a", {W("a", 1)}}}, "gone");
  // "gone" is the last active Space but the host does not know it, so the default is used. Once
  // known it wins, and a foreground Space beats it without having to be in host_.spaces.
  EXPECT_EQ(restore_.LandingSpaceId(), "default-space");
  host_.spaces = {"gone"};
  EXPECT_EQ(restore_.LandingSpaceId(), "gone");
  host_.foreground = "front";
  EXPECT_EQ(restore_.LandingSpaceId(), "front");
  restore_.RefreshLastActiveSpace();
  EXPECT_EQ(restore_.record().last_active_space_id, "front");
}

TEST_F(IxoSessionRestoreTest, NoteActiveSpaceSignalsOnlyARealChange) {
  LoadGroups({{"a", {W("a", 1)}}}, "a");
  restore_.NoteActiveSpace("a");
  // An empty id is ignored rather than stored; it neither clears the last active Space nor signals
  // a change.
  restore_.NoteActiveSpace("");
  EXPECT_EQ(changes_, 0);
  restore_.NoteActiveSpace("b");
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(restore_.record().last_active_space_id, "b");
}

TEST_F(IxoSessionRestoreTest, FindParkedForSlotPrefersItsGroupAndNeverAnotherSlots) {
  LoadGroups({{"s", {W("s", 1)}}, {"s", {W("s", 2)}}, {"s", {W("s", 3)}}});
  restore_.OnColdStartParked(R"([{"profile":"Default","windowIds":[1,2,3]}])", "Default");
  // Slot 10 owns group 1, so it gets window 2 even though window 1 in group 0 is in the same Space
  // and comes earlier.
  restore_.BindSlot(10, 1);
  ASSERT_NE(restore_.FindParkedForSlot(10, "s"), nullptr);
  EXPECT_EQ(restore_.FindParkedForSlot(10, "s")->window_id, 2);
  restore_.BindSlot(20, 0);
  // Unbound slot: group 0 is bound elsewhere, group 1 too, so group 2.
  ASSERT_NE(restore_.FindParkedForSlot(30, "s"), nullptr);
  EXPECT_EQ(restore_.FindParkedForSlot(30, "s")->window_id, 3);
  restore_.model().RemoveParked(2);
  // Slot 10's own group has none now: never group 0 (slot 20's).
  EXPECT_EQ(restore_.FindParkedForSlot(10, "s")->window_id, 3);
  // Window 1 is still parked, but its group belongs to slot 20. The lookup returns null rather
  // than hand it to slot 10.
  restore_.model().RemoveParked(3);
  EXPECT_EQ(restore_.FindParkedForSlot(10, "s"), nullptr);
}

TEST_F(IxoSessionRestoreTest, SavedEntryOfWindowAndRebuildsInFlightReadTheModel) {
  // Window id 2 appears in both groups. The lookup takes the first match, so it answers Space t
  // and group 0, not v in group 1.
  LoadGroups({{"s", {W("s", 1), W("t", 2)}}, {"u", {W("u", 3), W("v", 2)}}});
  ASSERT_TRUE(restore_.model().SavedEntryOfWindow(2).has_value());
  EXPECT_EQ(restore_.model().SavedEntryOfWindow(2)->space_id, "t");
  EXPECT_EQ(restore_.model().SavedEntryOfWindow(2)->group_index, 0);
  EXPECT_EQ(restore_.model().SavedEntryOfWindow(3)->group_index, 1);
  EXPECT_EQ(restore_.model().SavedEntryOfWindow(3)->profile, "Default");
  EXPECT_FALSE(restore_.model().SavedEntryOfWindow(0).has_value());
  EXPECT_FALSE(restore_.model().SavedEntryOfWindow(9).has_value());

  restore_.OnColdStartParked(R"([{"profile":"Default","windowIds":[3,1]}])", "Default");
  restore_.model().Hold(3);
  restore_.model().Hold(1);
  // The windows were reported and held as 3, then 1, but come back as 1, 3, so callers cannot read
  // the hold order from this list.
  const std::vector<ParkedWindow> held = restore_.model().RebuildsInFlight();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].window_id, 1);
  EXPECT_EQ(held[1].window_id, 3);
  EXPECT_EQ(held[1].space_id, "u");
}

// A parked report that names no profile says nothing of the saved windows
// whose profile is the empty one: they stay kept as still awaited, until a
// report of that profile comes.
TEST_F(IxoSessionRestoreTest, AParkedReportWithoutAProfileLeavesEveryProfileAwaited) {
  LoadGroups({{"a", {W("a", 1, ""), W("b", 2, "")}}});
  FakePlan plan;
  bool armed = false;
  host_.spaces = {"a", "b"};
  restore_.OnColdStartRestorePlan(&plan, &armed);
  // Both Spaces are known, so just the active window is eager. Window 2 can then be kept solely
  // because its profile is awaited, once window 1 is retired.
  ASSERT_EQ(plan.eager, std::vector<int>{1});
  restore_.RetireWindow(1);
  host_.capture = {{9, "c", {W("c", 30)}}};
  LogCapture log;
  // Null means that no profile was named, which differs from the empty string, a valid profile
  // here. The pending set must therefore still contain "".
  restore_.OnColdStartParked("[]", nullptr);
  EXPECT_TRUE(log.Contains("ColdStartParked profile=(null) parked=[]"));
  EXPECT_EQ(restore_.pending_profiles(), (std::set<std::string>{""}));
  restore_.CaptureWindows();
  EXPECT_EQ(restore_.record().groups,
            (std::vector<WindowGroup>{{"c", {W("c", 30)}}, {"a", {W("b", 2, "")}}}));

  // This time the empty profile is named, so it leaves the pending set. Window 2 was not reported
  // parked, and the next capture drops it.
  restore_.OnColdStartParked("[]", "");
  EXPECT_TRUE(log.Contains("ColdStartParked profile= parked=[]"));
  EXPECT_TRUE(restore_.pending_profiles().empty());
  restore_.CaptureWindows();
  EXPECT_EQ(restore_.record().groups, (std::vector<WindowGroup>{{"c", {W("c", 30)}}}));
}

TEST_F(IxoSessionRestoreTest, GhostRebuildFailureKeepsOrDropsTheHeldRecord) {
  LoadGroups({{"s", {W("s", 1), W("t", 2)}}});
  restore_.OnColdStartParked(R"([{"profile":"Default","windowIds":[1,2]}])", "Default");
  restore_.model().Hold(1);
  restore_.model().Hold(2);
  LogCapture log;
  // A refusal for now keeps the parked record so the rebuild can be tried again. The Space id is
  // returned in both this case and the next, where the record is dropped.
  EXPECT_EQ(restore_.GhostRebuildFailed("Default", 1, GhostRebuildOutcome::kRefusedForNow), "s");
  EXPECT_NE(restore_.model().FindParked(1), nullptr);
  EXPECT_EQ(restore_.GhostRebuildFailed("Default", 2, GhostRebuildOutcome::kNoSuchGhost), "t");
  EXPECT_EQ(restore_.model().FindParked(2), nullptr);
  // An outcome value outside the enum is handled as noSuchGhost, and an unknown window gives an
  // empty Space id, logged as (none). Neither stops the failure from being recorded.
  EXPECT_EQ(restore_.GhostRebuildFailed(nullptr, 77, static_cast<GhostRebuildOutcome>(9)), "");
  EXPECT_TRUE(log.Contains(
      "ghost rebuild failed: profile=Default window=1 reason=refusedForNow space=s record kept"));
  EXPECT_TRUE(log.Contains("window=2 reason=noSuchGhost space=t record dropped"));
  EXPECT_TRUE(log.Contains("window=77 reason=noSuchGhost space=(none) record dropped"));
  ASSERT_EQ(restore_.rebuild_failures().size(), 3u);
  EXPECT_TRUE(restore_.rebuild_failures()[0].record_kept);
  EXPECT_EQ(restore_.rebuild_failures()[2].space_id, "");
  // One notice for the kept record plus two for the dropped ones: the host is told about each
  // failure, even for a window nobody knew.
  EXPECT_EQ(host_.spaces_notices, 1 + 2);

  // Three failures are listed already, so 16 more make 19. The list holds 16, so the oldest three
  // fall out and window 100 is now at the front.
  for (int i = 0; i < 16; ++i) {
    restore_.GhostRebuildFailed("x", 100 + i, GhostRebuildOutcome::kNoSuchGhost);
  }
  ASSERT_EQ(restore_.rebuild_failures().size(), 16u);
  EXPECT_EQ(restore_.rebuild_failures().front().window_id, 100);
}

TEST_F(IxoSessionRestoreTest, ForgetSpaceDropsItsParkedWindowsAndEmptiedGroups) {
  // Window 2 sits in t and is not parked, so it shows that forgetting s touches just the windows
  // of s.
  LoadGroups({{"s", {W("s", 1)}}, {"t", {W("t", 2), W("s", 3)}}});
  restore_.OnColdStartParked(R"([{"profile":"Default","windowIds":[1,3]}])", "Default");
  changes_ = 0;
  restore_.ForgetSpace("s");
  EXPECT_EQ(engine_.dropped, (std::vector<std::string>{"Default:1", "Default:3"}));
  EXPECT_EQ(restore_.record().groups, (std::vector<WindowGroup>{{"t", {W("t", 2)}}}));
  EXPECT_EQ(changes_, 1);
  // The record dropped the emptied group, but the model keeps both entries, so t is still at index
  // 1 for any slot bound by index.
  EXPECT_EQ(restore_.model().saved_groups().size(), 2u);  // indexes stay valid
}

TEST_F(IxoSessionRestoreTest, WindowlessRestoreOffersTheLayoutAgain) {
  LoadGroups({});
  LogCapture log;
  // An empty layout still reaches the engine, as an explicit call with armed false, null ids and
  // an empty profile.
  restore_.BeginWindowlessRestore();
  ASSERT_EQ(engine_.arms.size(), 1u);
  EXPECT_FALSE(engine_.arms[0].armed);
  EXPECT_TRUE(engine_.arms[0].null_ids);
  EXPECT_EQ(engine_.arms[0].profile, "");
  EXPECT_TRUE(log.Contains("windowless restore: armed=0 space=default-space eager=0"));

  LoadGroups({{"a", {W("a", 4), W("b", 5)}}});
  host_.spaces = {"a"};
  // Window 4 is eager as the active window and 5 because Space b is unknown to the host. The
  // engine is armed, but the cold-start state and its timer stay off.
  restore_.BeginWindowlessRestore();
  ASSERT_EQ(engine_.arms.size(), 2u);
  EXPECT_TRUE(engine_.arms[1].armed);
  EXPECT_EQ(engine_.arms[1].ids, (std::vector<int>{4, 5}));
  EXPECT_FALSE(restore_.armed());
  EXPECT_EQ(host_.timer_ms, 0);
}

// The cold-start plan.

TEST_F(IxoSessionRestoreTest, PlanWithoutSavedGroupsIsNotArmed) {
  LoadGroups({});
  FakePlan plan;
  bool armed = false;
  LogCapture log;
  // A record that was read but has no groups is logged as "not loaded". The lifecycle still
  // advances, with "unfiltered" as the reason, and no timer is needed.
  restore_.OnColdStartRestorePlan(&plan, &armed);
  EXPECT_FALSE(armed);
  EXPECT_TRUE(plan.eager.empty());
  EXPECT_EQ(host_.moves, (std::vector<std::string>{"plan:unfiltered"}));
  EXPECT_EQ(host_.timer_ms, 0);
  EXPECT_TRUE(log.Contains("[IxoClient] ColdStartRestorePlan: NOT armed (records not loaded)"));
}

TEST_F(IxoSessionRestoreTest, PlanWithoutAPlanObjectIsNotArmedEvenWithGroups) {
  LoadGroups({{"a", {W("a", 4)}}});
  bool armed = false;
  LogCapture log;
  restore_.OnColdStartRestorePlan(nullptr, &armed);
  EXPECT_FALSE(armed);
  EXPECT_TRUE(log.Contains("NOT armed (records loaded)"));
}

TEST_F(IxoSessionRestoreTest, ArmedPlanMarksActiveWindowsThenUnknownSpaces) {
  LoadGroups({{"s1", {W("s1", 4), W("s2", 5)}}, {"s3", {W("s3", 6), W("s4", 0)}}});
  host_.spaces = {"s1", "s3"};
  FakePlan plan;
  bool armed = false;
  LogCapture log;
  restore_.OnColdStartRestorePlan(&plan, &armed);
  EXPECT_TRUE(armed);
  // The active windows of both groups come first, 4 and 6, then those in unknown Spaces, which
  // adds 5. The window with id 0 is also in an unknown Space but is never offered.
  EXPECT_EQ(plan.eager, (std::vector<int>{4, 6, 5}));
  EXPECT_EQ(host_.moves, (std::vector<std::string>{"plan:armed"}));
  // Arming starts the timer at 4000 ms; a parked report later restarts it at 2000 ms.
  EXPECT_EQ(host_.timer_ms, 4000);
  EXPECT_TRUE(restore_.armed());
  EXPECT_EQ(restore_.pending_profiles(), (std::set<std::string>{"Default"}));
  EXPECT_TRUE(log.Contains("ColdStartRestorePlan: armed space=default-space eager=4"));
}

TEST_F(IxoSessionRestoreTest, ParkedReportsMoveToRestoringAndRestartTheTimer) {
  LoadGroups({{"a", {W("a", 4), W("b", 5)}}});
  host_.spaces = {"a", "b"};
  FakePlan plan;
  bool armed = false;
  restore_.OnColdStartRestorePlan(&plan, &armed);
  restore_.OnColdStartParked(Parked("Default", {5, 99}).c_str(), "Default");
  EXPECT_EQ(host_.moves, (std::vector<std::string>{"plan:armed", "restoring:parked"}));
  EXPECT_EQ(host_.timer_ms, 2000);
  EXPECT_TRUE(restore_.pending_profiles().empty());
  ASSERT_NE(restore_.model().FindParked(5), nullptr);
  EXPECT_EQ(restore_.model().FindParked(5)->space_id, "b");
  // The record stores the report as it came, with 99 included, although no saved window matches
  // that id. The model knows just window 5 with its Space.
  EXPECT_EQ(restore_.record().parked.at("Default"), (std::vector<int64_t>{5, 99}));
  // The unclaimed 99 waits for the end of the restore.
  EXPECT_TRUE(engine_.dropped.empty());
}

TEST_F(IxoSessionRestoreTest, MissingReceiptIsCoveredByTheTimerFallback) {
  LoadGroups({{"a", {W("a", 4)}}});
  host_.spaces = {"a"};
  FakePlan plan;
  bool armed = false;
  restore_.OnColdStartRestorePlan(&plan, &armed);
  // Saved windows are matched by profile as well as id, so window 4 under "Other" is not the one
  // saved under "Default".
  restore_.OnColdStartParked(R"([{"profile":"Other","windowIds":[4,8]}])", "Other");
  ASSERT_EQ(host_.timer_ms, 2000);
  // No receipt ever comes; the coordinator's timer fires.
  restore_.OnRestoreTimer();
  // The fallback does the full ending: it stops the timer, disarms, settles, clears the eager ids
  // and drops the unclaimed windows.
  EXPECT_EQ(host_.timer_ms, 0);
  EXPECT_FALSE(restore_.armed());
  EXPECT_EQ(host_.moves.back(), "settled:fallback");
  EXPECT_TRUE(restore_.eager_window_ids().empty());
  // Window 4 belongs to "Default" in the saved group, so both are unclaimed.
  EXPECT_EQ(engine_.dropped, (std::vector<std::string>{"Other:4", "Other:8"}));
}

TEST_F(IxoSessionRestoreTest, ReceiptReasonsFollowTheReceiptText) {
  // A filter that matched nothing outranks restoredAny. Without it, just a boolean false means
  // nothing was restored, so an absent member or the string "no" gives "receipt". Text that is no
  // JSON object, or null, counts as nothing restored.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"eagerFilterMatchedNothing":true,"restoredAny":true})", "matchednothing"},
      {R"({"restoredAny":false})", "nothingrestored"},
      {"{}", "receipt"},
      {"x", "nothingrestored"},
      {nullptr, "nothingrestored"},
      {R"({"restoredAny":"no"})", "receipt"},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(text ? text : "(null)");
    // Each case needs fresh fakes, since the lifecycle moves forward only and settle_calls would
    // otherwise pile up.
    FakeHost host;
    FakeEngine engine;
    IxoSessionRestore restore(engine, host, [] {});
    restore.OnColdStartReceipt(text);
    ASSERT_EQ(host.settle_calls.size(), 1u);
    EXPECT_EQ(host.settle_calls[0], reason);
    // The raw text is kept even when it cannot be parsed; null becomes an empty string.
    EXPECT_EQ(restore.last_receipt(), text ? text : "");
  }
}

TEST_F(IxoSessionRestoreTest, ReceiptReplacesParkedStateAndTimerStillFiresOnce) {
  LoadGroups({{"a", {W("a", 4), W("b", 5)}}});
  host_.spaces = {"a", "b"};
  FakePlan plan;
  bool armed = false;
  restore_.OnColdStartRestorePlan(&plan, &armed);
  restore_.OnColdStartParked(Parked("Default", {5}).c_str(), "Default");
  // The receipt brings its own parked list. Window 5 is claimed by group a, 66 by none, so
  // settling drops 66.
  restore_.OnColdStartReceipt(
      R"({"restoredAny":true,"parked":[{"profile":"Default","windowIds":[5,66]}]})");
  EXPECT_EQ(host_.moves.back(), "settled:receipt");
  EXPECT_EQ(engine_.dropped, std::vector<std::string>{"Default:66"});
  // A receipt does not disarm, so the timer can still fire. The restore then asks to settle a
  // second time, which the host accepts without another move.
  EXPECT_TRUE(restore_.armed());
  restore_.OnRestoreTimer();
  EXPECT_EQ(host_.settle_calls, (std::vector<std::string>{"receipt", "fallback"}));
  EXPECT_EQ(engine_.dropped.size(), 1u);  // nothing new to drop
}

TEST_F(IxoSessionRestoreTest, DisarmStopsTheTimerOnce) {
  LoadGroups({{"a", {W("a", 4)}}});
  FakePlan plan;
  bool armed = false;
  restore_.OnColdStartRestorePlan(&plan, &armed);
  restore_.Disarm();
  EXPECT_FALSE(restore_.armed());
  EXPECT_EQ(host_.timer_ms, 0);
  // 123 is a marker: another StopRestoreTimer call would set it to 0, and a restart would set the
  // delay asked for.
  host_.timer_ms = 123;
  restore_.Disarm();
  EXPECT_EQ(host_.timer_ms, 123);
  // Parked reports while not armed do not start the timer.
  restore_.OnColdStartParked("[]", "Default");
  EXPECT_EQ(host_.timer_ms, 123);
}

TEST_F(IxoSessionRestoreTest, AfterSettlingUnclaimedParkedWindowsAreDroppedAtOnce) {
  LoadGroups({{"a", {W("a", 4)}}});
  restore_.OnColdStartReceipt("{}");
  ASSERT_TRUE(host_.IsSettled());
  // After settling there is no end of restore to wait for, so unclaimed ids go to the engine right
  // away. Id 0 is passed on as well, as no saved window claims it.
  restore_.OnColdStartParked(Parked("Default", {4, 0, 12}).c_str(), "Default");
  EXPECT_EQ(engine_.dropped, (std::vector<std::string>{"Default:0", "Default:12"}));
  // A later report replaces the unclaimed list.
  engine_.dropped.clear();
  restore_.OnColdStartParked(Parked("Default", {4}).c_str(), "Default");
  EXPECT_TRUE(engine_.dropped.empty());
}

TEST_F(IxoSessionRestoreTest, EarlierReportsUnclaimedWindowIsNotDroppedAtFinish) {
  LoadGroups({{"a", {W("a", 4)}}});
  restore_.OnColdStartParked(Parked("Default", {13}).c_str(), "Default");
  // This second report for the same profile replaces the first one's unclaimed list, so 13 is
  // forgotten and Finish has nothing to drop.
  restore_.OnColdStartParked(Parked("Default", {4}).c_str(), "Default");
  restore_.Finish("receipt");
  EXPECT_TRUE(engine_.dropped.empty());
}

TEST_F(IxoSessionRestoreTest, FinishForAWindowKeepsEagerIdsAndPendingProfiles) {
  LoadGroups({{"a", {W("a", 4)}}, {"b", {W("b", 9, "Work")}}});
  host_.spaces = {"a", "b"};
  FakePlan plan;
  bool armed = false;
  restore_.OnColdStartRestorePlan(&plan, &armed);
  // The reason "window" settles the lifecycle but leaves the eager ids and pending profiles alone,
  // as other windows may still be on their way.
  restore_.Finish("window");
  EXPECT_EQ(host_.moves.back(), "settled:window");
  EXPECT_FALSE(restore_.eager_window_ids().empty());
  EXPECT_EQ(restore_.pending_profiles().size(), 2u);
  host_.capture = {{1, "z", {W("z", 30)}}};
  restore_.CaptureWindows();
  // The three groups are the live z plus the saved a and b, whose windows are both still eager.
  EXPECT_EQ(restore_.record().groups.size(), 3u);
  // The host is already settled, yet this call still has work to do: it clears the awaited state,
  // so the next capture keeps z alone.
  restore_.Finish("receipt");
  EXPECT_TRUE(restore_.eager_window_ids().empty());
  restore_.CaptureWindows();
  EXPECT_EQ(restore_.record().groups.size(), 1u);
}

TEST_F(IxoSessionRestoreTest, LostLandingWindowIsRepairedOnlyForItsProfile) {
  LoadGroups({{"a", {W("a", 4, "P")}}}, "a");
  host_.spaces = {"a"};
  FakePlan plan;
  bool armed = false;
  restore_.OnColdStartRestorePlan(&plan, &armed);
  int other[] = {7};
  // A replay for profile Q says nothing about window 4, which belongs to P, so no repair is due
  // yet.
  restore_.OnColdStartReplayed("Q", other, 1);
  EXPECT_EQ(restore_.repair_space_id(), "");
  LogCapture log;
  // Now P itself reports, with window 7 but not 4, and 4 was not parked either. Its Space is
  // marked for repair and 4 leaves the eager ids.
  restore_.OnColdStartReplayed("P", other, 1);
  EXPECT_EQ(restore_.repair_space_id(), "a");
  EXPECT_EQ(restore_.eager_window_ids().count(4), 0u);
  EXPECT_TRUE(log.Contains("cold start repair due: Space a lost window 4"));
  EXPECT_TRUE(log.Contains("ColdStartReplayed profile=P count=1"));
}

TEST_F(IxoSessionRestoreTest, LandingWindowThatWasParkedOrReplayedNeedsNoRepair) {
  LoadGroups({{"a", {W("a", 4, "P")}}}, "a");
  host_.spaces = {"a"};
  FakePlan plan;
  bool armed = false;
  restore_.OnColdStartRestorePlan(&plan, &armed);
  // The duplicate id is deliberate: seeing window 4 twice must count the same as seeing it once.
  int landing[] = {4, 4};
  restore_.OnColdStartReplayed("P", landing, 2);
  EXPECT_EQ(restore_.repair_space_id(), "");
  int none[] = {8};
  restore_.OnColdStartReplayed("P", none, 1);  // 4 is accounted for already
  EXPECT_EQ(restore_.repair_space_id(), "");
  // A null profile with null ids and a count of 0 must be accepted and change nothing.
  restore_.OnColdStartReplayed(nullptr, nullptr, 0);
  EXPECT_EQ(restore_.repair_space_id(), "");
}

}  // namespace
}  // namespace ixo_client

namespace ixo_client {
namespace {

// Two runs: the first restores a saved layout with the engine, the user opens
// a new Space window, the record is saved; the second run plans from it.
TEST(IxoSessionRestoreRunsTest, LayoutSavedInOneRunIsPlannedInTheNext) {
  TempDir dir;
  WriteFileBytes(dir.Child(L"IxoRestore.json"),
                 RecordJson({{"work", {W("work", 11, "P"), W("mail", 12, "P")}},
                             {"home", {W("home", 21, "Q")}}},
                            "work"));
  {
    // The first run lives in its own scope with its own fakes, so just the file in dir reaches the
    // second run.
    FakeHost host;
    FakeEngine engine;
    host.spaces = {"work", "mail", "home"};
    IxoSessionRestore restore(engine, host, [] {});
    restore.Load(dir.path());
    FakePlan plan;
    bool armed = false;
    restore.OnColdStartRestorePlan(&plan, &armed);
    ASSERT_TRUE(armed);
    // These are the active windows of the two groups. Window 12 is in a known Space, so it is left
    // to be parked.
    EXPECT_EQ(plan.eager, (std::vector<int>{11, 21}));
    restore.OnColdStartParked(Parked("P", {12}).c_str(), "P");
    int replayed_p[] = {11};
    restore.OnColdStartReplayed("P", replayed_p, 1);
    restore.OnColdStartParked("[]", "Q");
    int replayed_q[] = {21};
    restore.OnColdStartReplayed("Q", replayed_q, 1);
    // The engine's new windows arrive, restored from the saved ones.
    restore.RetireWindow(11);
    // Each new window retires the saved one it came from, then its slot is bound to that saved
    // group's index. Without the retirement, the old entry could still count as on its way.
    restore.BindSlot(1, 0);
    restore.RetireWindow(21);
    restore.BindSlot(2, 1);
    restore.OnColdStartReceipt(
        R"({"restoredAny":true,"parked":[{"profile":"P","windowIds":[12]}]})");
    EXPECT_EQ(host.moves, (std::vector<std::string>{"plan:armed", "restoring:parked",
                                                   "settled:receipt"}));
    EXPECT_EQ(restore.repair_space_id(), "");
    host.foreground = "home";
    // The capture lists home before work, the reverse of the saved order. Slot bindings rather
    // than positions decide that parked window 12 joins the work group.
    host.capture = {{2, "home", {W("home", 201, "Q"), W("new", 202, "Q")}},
                    {1, "work", {W("work", 101, "P")}}};
    restore.RefreshLastActiveSpace();
    ASSERT_TRUE(restore.SaveNow());
    EXPECT_TRUE(engine.dropped.empty());
  }
  FakeHost host;
  FakeEngine engine;
  host.spaces = {"work", "mail", "home", "new"};
  IxoSessionRestore restore(engine, host, [] {});
  restore.Load(dir.path());
  EXPECT_EQ(restore.record().last_active_space_id, "home");
  // Group order follows the capture. Window 12 was never rebuilt but is still parked, so it was
  // saved after live window 101, while 11 and 21 gave way to their new ids.
  EXPECT_EQ(restore.record().groups,
            (std::vector<WindowGroup>{
                {"home", {W("home", 201, "Q"), W("new", 202, "Q")}},
                {"work", {W("work", 101, "P"), W("mail", 12, "P")}}}));
  FakePlan plan;
  bool armed = false;
  restore.OnColdStartRestorePlan(&plan, &armed);
  // The second run plans with the new ids. Windows 202 and 12 are not active and their Spaces are
  // known, so they are not marked eager.
  EXPECT_EQ(plan.eager, (std::vector<int>{201, 101}));
}

}  // namespace
}  // namespace ixo_client
