// The two places where the rows of the data account are replaced underneath
// open tabs: the guest data hand-over at sign-in and a sync landing rows. Tab
// bindings are read back from the stand-in engine, rows from the account's
// database.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ixo_saved_rows_fixture.h"
#include "ixo_split_member_id.h"

namespace ixo_client {
namespace {

constexpr char kGuest[] = "default-account-id";

class IxoCoordinatorGuestHandOverTest : public IxoSavedRowsFixture {
 protected:
  void SetUp() override {
    IxoSavedRowsFixture::SetUp();
    ASSERT_EQ(coordinator_->data_account_id(), kGuest);
  }
  // Opens the account's database, runs `fill` on it, and goes back to the guest.
  void PrepareAccount(const std::string& account, const std::function<void()>& fill) {
    // The switch comes first because rows added by `fill` go into whichever account's store is
    // open at that moment.
    coordinator_->data_account().Switch(account, false);
    // A failed ASSERT here returns from this helper only, and `fill` is then skipped while the
    // calling test runs on.
    ASSERT_TRUE(coordinator_->local_store().is_open());
    // The Space may be there already from an earlier visit.
    (void)coordinator_->local_store().AddSpace("s1", "Default", "One", "#000000", "", 1);
    fill();
    coordinator_->data_account().Switch(kGuest, false);
    ASSERT_EQ(coordinator_->data_account_id(), kGuest);
  }
  // Begin, the data-account switch, end: as the guest-mode exit runs them.
  void HandOver(const std::string& account) {
    // Begin runs while the old data account is still current, and End once the new one is. The
    // cases below that start signed in, or that name the guest as target, rely on this to show
    // that no move happens.
    coordinator_->import_controller().BeginGuestHandOver(account);
    coordinator_->data_account().Switch(account, true);
    coordinator_->import_controller().EndGuestHandOver(account);
  }
  std::string BindingIn(WindowId window, TabId tab) const {
    const auto* cached = coordinator_->window_cache().FindTab(window, tab);
    // The marker keeps a tab missing from the cache apart from a tab with an empty binding, so a
    // check for "" can't pass on a tab that was never cached.
    return cached ? cached->tag : "<not cached>";
  }
  int StepCount(const std::string& prefix) const {
    return static_cast<int>(std::count_if(
        services_->steps.begin(), services_->steps.end(),
        [&prefix](const std::string& step) { return step.rfind(prefix, 0) == 0; }));
  }
};

TEST_F(IxoCoordinatorGuestHandOverTest, LoadingTheStoresResumesAMigrationBeforeTheStoreOpens) {
  // The ready sequence loaded the stores once, for the guest, with the
  // catalogue's folder title, while the account's store was still closed.
  EXPECT_EQ(services_->guest_resumes,
            std::vector<std::string>{"default-account-id 'Imported from Guest' dir"});
}

TEST_F(IxoCoordinatorGuestHandOverTest, TabsFollowTheirRowsNewIdsAndBindingsToLostRowsGo) {
  std::string moved;
  std::string kept;
  PrepareAccount("acct-1", [&] {
    moved = AddBookmark("", "https://moved.example/");
    kept = AddBookmark("", "https://kept.example/");
  });
  // Stops here if PrepareAccount gave up before filling, since an empty id would make the binding
  // checks below meaningless.
  ASSERT_FALSE(moved.empty());
  const TabId third_pane = FirstTab();
  const TabId same_id = OpenTab("https://kept.example/");
  const TabId lost = OpenTab("https://lost.example/");
  const WindowId other = engine_->OpenWindowForTesting(ixo_framework::kNotHosted, "Default", "",
                                                       "https://other.example/");
  Pump();
  // BindingIn reads the window cache, so the second window has to be in it before its tab is bound
  // and checked.
  coordinator_->window_cache().Refresh(engine_.get(), other);
  const TabId other_tab = engine_->FindWindow(other)->tabs.front().id;
  // The binding carries a pane suffix after the row id. Index 2 gives "#c", so "guest-row#c" has
  // to become the moved row's id plus "#c": the id changes and the pane stays.
  coordinator_->saved_rows().BindTab(window_, third_pane, SplitMemberIdAt("guest-row", 2));
  coordinator_->saved_rows().BindTab(window_, same_id, kept);
  coordinator_->saved_rows().BindTab(window_, lost, "guest-lost");
  coordinator_->saved_rows().BindTab(other, other_tab, "guest-row");
  // The pairs map old row ids to new ones. "guest-lost" is left out on purpose, so its tab has
  // nothing to follow and its binding is cleared.
  services_->guest_result = {1, {{"guest-row", moved}, {kept, kept}}, {}, ""};
  // Cleared after the preparation, so the counts below cover the hand-over alone.
  services_->steps.clear();

  HandOver("acct-1");
  EXPECT_EQ(StepCount("guest-migrate acct-1 'Imported from Guest' dir"), 1)
      << "once, with the guest database closed while it moves";
  // The count above would also accept a step ending in "store-open", so this one rules that out.
  EXPECT_EQ(StepCount("guest-migrate acct-1 'Imported from Guest' dir store-open"), 0);
  EXPECT_EQ(BindingIn(window_, third_pane), moved + "#c");
  EXPECT_EQ(BindingIn(other, other_tab), moved) << "each window's tabs, each refreshed";
  EXPECT_EQ(BindingIn(window_, same_id), kept);
  EXPECT_EQ(BindingIn(window_, lost), "") << "its row is not in the account";
  EXPECT_EQ(StepCount("guest-cleanup acct-1"), 1);
  EXPECT_EQ(coordinator_->data_account_id(), "acct-1");
}

// Every case offers the pair "a" to "b", so a wrongly applied result would show up as the binding
// "b".
TEST_F(IxoCoordinatorGuestHandOverTest, WithoutAMoveTheEndOnlySweepsStaleBindings) {
  struct Case {
    const char* name;
    std::string from;  // the data account at the begin
    std::string to;
    GuestMigrationResult result;
    bool migrates;
    const char* error_line;
  };
  const std::vector<Case> cases = {
      {"already signed in", "acct-1", "acct-2", {1, {{"a", "b"}}, {}, ""}, false, nullptr},
      {"the guest as target", kGuest, kGuest, {1, {{"a", "b"}}, {}, ""}, false, nullptr},
      {"nothing to move", kGuest, "acct-1", {0, {{"a", "b"}}, {}, ""}, true, nullptr},
      {"a failed move", kGuest, "acct-1", {2, {{"a", "b"}}, {}, "disk full"}, true,
       "[IxoClient] guest data not moved: disk full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    coordinator_->data_account().Switch(c.from, false);
    const std::string live = AddBookmark("", "https://live.example/");
    PrepareAccount(c.to, [] {});
    // PrepareAccount leaves the guest as the data account, so the case's starting account is
    // restored before the hand-over.
    coordinator_->data_account().Switch(c.from, false);
    const TabId tab = FirstTab();
    const TabId stale = OpenTab("https://stale.example/");
    Pump();
    // With the guest as target the row `live` is still in the store afterwards and its binding
    // must survive the sweep. In the other cases "a" names no row, so it is expected to end up
    // empty.
    coordinator_->saved_rows().BindTab(window_, tab, c.to == c.from ? live : "a");
    coordinator_->saved_rows().BindTab(window_, stale, "missing-row");
    services_->guest_result = c.result;
    services_->steps.clear();
    ScopedLogCapture log;
    HandOver(c.to);
    EXPECT_EQ(StepCount("guest-migrate"), c.migrates ? 1 : 0);
    EXPECT_EQ(StepCount("guest-cleanup"), 0);
    EXPECT_EQ(BindingIn(window_, stale), "");
    EXPECT_EQ(BindingIn(window_, tab), c.to == c.from ? live : "")
        << "nothing was re-bound";
    if (c.error_line) {
      EXPECT_NE(log.Text().find(c.error_line), std::string::npos);
    }
    engine_->CloseTab(window_, stale);
    Pump();
  }
}

TEST_F(IxoCoordinatorGuestHandOverTest, AFailedCleanUpIsLoggedAndNotTriedAgain) {
  PrepareAccount("acct-1", [] {});
  services_->guest_result = {1, {}, {}, ""};
  services_->guest_cleanup_succeeds = false;
  services_->steps.clear();
  ScopedLogCapture log;
  HandOver("acct-1");
  // The second End has no matching Begin, and the cleanup count must stay at one although the
  // first attempt failed.
  coordinator_->import_controller().EndGuestHandOver("acct-1");
  EXPECT_EQ(StepCount("guest-cleanup acct-1"), 1);
  EXPECT_NE(log.Text().find(
                "[IxoClient] guest directory cleanup deferred: the guest directory is busy"),
            std::string::npos);
}

TEST_F(IxoCoordinatorGuestHandOverTest, RowsLandedBySyncDropStaleBindingsAndRefreshEverything) {
  struct Listener final : IxoCoordinatorListener {
    void OnCoordinatorEvent(uint32_t event) override { events.push_back(event); }
    std::vector<uint32_t> events;
  } listener;
  coordinator_->AddListener(&listener);
  int refreshed = 0;
  // The callback counts refreshes through a reference to a local, and the listener is a local too,
  // so both are removed before the test returns.
  coordinator_->shell_table().Add(
      40, std::make_unique<TestShell>(), [&refreshed](IxoHostedShell*) { ++refreshed; }, false,
      false);
  const std::string row = AddBookmark("", "https://synced.example/");
  const TabId live = FirstTab();
  const TabId stale = OpenTab("https://stale.example/");
  Pump();
  // Index 1 gives the suffix "#b". The sweep has to find the row by the id before the suffix, or
  // this live binding would be dropped as stale.
  coordinator_->saved_rows().BindTab(window_, live, SplitMemberIdAt(row, 1));
  coordinator_->saved_rows().BindTab(window_, stale, "deleted-by-sync");

  coordinator_->spaces().OnLocalDataLanded();
  EXPECT_EQ(Binding(live), row + "#b");
  EXPECT_EQ(Binding(stale), "");
  EXPECT_EQ(refreshed, 1);
  EXPECT_NE(std::find(listener.events.begin(), listener.events.end(), kEventSavedRows),
            listener.events.end());
  coordinator_->RemoveListener(&listener);
  coordinator_->shell_table().Remove(40);
}

}  // namespace
}  // namespace ixo_client
