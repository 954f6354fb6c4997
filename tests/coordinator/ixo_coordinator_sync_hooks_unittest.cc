// The coordinator's database hooks driven by sync's real data accesses from
// a worker thread, with the closures run on the coordinator's own thread
// while it pumps messages: landed rows reach open tabs and listeners, URL
// rules are announced, deferred saves are written first, and an account
// switch cuts the old hooks off.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "ixo_saved_rows_fixture.h"
#include "ixo_sync_bookmark_access.h"
#include "ixo_sync_url_rule_access.h"

namespace ixo_client {
namespace {

// Hands the worker's closures to the test's thread, which runs them between
// message pumps: the thread the coordinator lives on.
class MainThreadHandOff {
 public:
  SyncRunOnUi Runner() {
    return [this](const std::function<void()>& closure) {
      std::unique_lock<std::mutex> lock(mutex_);
      bool done = false;
      queue_.push_back([&] {
        closure();
        std::lock_guard<std::mutex> inner(mutex_);
        done = true;
        finished_.notify_all();
      });
      finished_.wait(lock, [&] { return done; });
      return true;
    };
  }

  // Runs `work` on a worker thread; this thread runs the closures and pumps.
  void RunOnWorker(const std::function<void()>& work, const std::function<void()>& pump) {
    bool finished = false;
    std::thread worker([&] {
      work();
      std::lock_guard<std::mutex> lock(mutex_);
      finished = true;
    });
    for (;;) {
      std::function<void()> next;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (finished && queue_.empty()) break;
        if (!queue_.empty()) {
          next = std::move(queue_.front());
          queue_.pop_front();
        }
      }
      if (next) {
        next();
      } else {
        pump();
        std::this_thread::yield();
      }
    }
    worker.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable finished_;
  std::deque<std::function<void()>> queue_;
};

struct RecordingListener final : IxoCoordinatorListener {
  void OnCoordinatorEvent(uint32_t event) override { events.push_back(event); }
  bool Saw(uint32_t event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  std::vector<uint32_t> events;
};

class IxoCoordinatorSyncHooksTest : public IxoSavedRowsFixture {
 protected:
  void SetUp() override {
    IxoSavedRowsFixture::SetUp();
    coordinator_->AddListener(&listener_);
  }
  void TearDown() override {
    coordinator_->RemoveListener(&listener_);
    IxoSavedRowsFixture::TearDown();
  }
  void OnWorker(const std::function<void()>& work) {
    hand_off_.RunOnWorker(work, [this] { Pump(); });
  }

  MainThreadHandOff hand_off_;
  RecordingListener listener_;
};

TEST_F(IxoCoordinatorSyncHooksTest, ABookmarkBatchReachesOpenTabsAndListeners) {
  const std::string kept = AddBookmark("", "https://kept.example/");
  const std::string gone = AddBookmark("", "https://gone.example/");
  ASSERT_FALSE(gone.empty());
  const TabId live = FirstTab();
  const TabId stale = OpenTab("https://gone.example/");
  Pump();
  coordinator_->saved_rows().BindTab(window_, live, kept);
  coordinator_->saved_rows().BindTab(window_, stale, gone);
  ASSERT_EQ(Binding(stale), gone);

  BookmarkApplyResult result = BookmarkApplyResult::Failed;
  std::vector<LocalBookmark> rows;
  bool read = false;
  OnWorker([&] {
    IxoSyncBookmarkAccess access(hand_off_.Runner(), coordinator_->sync().MakeLocalStoreHooks());
    read = access.ReadAll(&rows);
    BookmarkApplyOp remove;
    remove.kind = BookmarkApplyOpKind::DeleteRow;
    remove.localGuid = gone;
    result = access.Apply({remove});
  });
  ASSERT_TRUE(read);
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_EQ(result, BookmarkApplyResult::Applied);
  EXPECT_FALSE(coordinator_->sync().writing()) << "lowered after the write";
  EXPECT_EQ(Binding(live), kept);
  EXPECT_EQ(Binding(stale), "") << "the tab of the deleted row lost its binding";
  EXPECT_TRUE(listener_.Saw(kEventSavedRows));
  auto stored = StoredRows();
  EXPECT_EQ(stored->FindItem(gone), nullptr);
  EXPECT_NE(stored->FindItem(kept), nullptr);
}

TEST_F(IxoCoordinatorSyncHooksTest, UrlRulesAreAnnouncedAfterDeferredSavesWereWritten) {
  coordinator_->MarkStoreDirty(kStoreSpaces);
  ASSERT_TRUE(timers_.IsArmed(kTimerDeferredSaves));
  sync::UrlRuleSyncOp arrival;
  arrival.kind = sync::UrlRuleSyncOpKind::UpsertRenumberTarget;
  arrival.syncId = "rule-1";
  arrival.fields = sync::UrlRuleSyncFields{"rule-1", "s2", "Docs.Example", "/guide", true, 0, 5,
                                           6, 7};
  bool not_applied = true;
  sync::UrlRuleApplyError error = sync::UrlRuleApplyError::SyncIdTaken;
  bool read = false;
  OnWorker([&] {
    IxoSyncUrlRuleAccess access(hand_off_.Runner(), coordinator_->sync().MakeLocalStoreHooks());
    std::vector<sync::LocalUrlRule> rules;
    read = access.AllRules(&rules);
    sync::UrlRuleBatchOutcome outcome;
    error = access.Apply({arrival}, {}, &not_applied, &outcome);
  });
  ASSERT_TRUE(read);
  EXPECT_FALSE(timers_.IsArmed(kTimerDeferredSaves)) << "the deferred save ran before the read";
  EXPECT_EQ(error, sync::UrlRuleApplyError::None);
  EXPECT_FALSE(not_applied);
  EXPECT_TRUE(listener_.Saw(kEventSpacesOrRules));
  const std::vector<LocalStoreUrlRule> stored = StoredRows()->UrlRules(false);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].host, "docs.example");
  EXPECT_EQ(stored[0].spaceId, "s2");
  EXPECT_EQ(stored[0].syncId, "rule-1");
}

TEST_F(IxoCoordinatorSyncHooksTest, HooksOfAnotherAccountReachNoDatabase) {
  const std::string account = coordinator_->data_account_id();
  const LocalStoreSyncHooks hooks = coordinator_->sync().MakeLocalStoreHooks();
  coordinator_->data_account().Switch("acct-2", false);
  ASSERT_TRUE(coordinator_->local_store().is_open());
  bool read = true;
  bool not_applied = false;
  OnWorker([&] {
    IxoSyncBookmarkAccess bookmarks(hand_off_.Runner(), hooks);
    std::vector<LocalBookmark> rows;
    read = bookmarks.ReadAll(&rows);
    IxoSyncUrlRuleAccess rules(hand_off_.Runner(), hooks);
    sync::UrlRuleBatchOutcome outcome;
    (void)rules.Apply({}, {}, &not_applied, &outcome);
  });
  EXPECT_FALSE(read);
  EXPECT_TRUE(not_applied);
  EXPECT_FALSE(listener_.Saw(kEventSpacesOrRules));

  coordinator_->data_account().Switch(account, false);
  OnWorker([&] {
    IxoSyncBookmarkAccess bookmarks(hand_off_.Runner(), hooks);
    std::vector<LocalBookmark> rows;
    read = bookmarks.ReadAll(&rows);
  });
  EXPECT_TRUE(read) << "the account of the hooks is current again";
}

}  // namespace
}  // namespace ixo_client
