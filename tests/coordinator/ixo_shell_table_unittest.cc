#include "ixo_shell_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ixo_coordinator_fixture.h"

namespace ixo_client {
namespace {

// A shell that counts its destruction.
class FakeShell final : public TestShell {
 public:
  FakeShell(int id, std::vector<int>* destroyed) : id_(id), destroyed_(destroyed) {}
  ~FakeShell() override {
    if (destroyed_) destroyed_->push_back(id_);
  }
  int id() const { return id_; }

 private:
  int id_;
  std::vector<int>* destroyed_;
};

class FakeKiosk final : public IxoHostedKiosk {
 public:
  explicit FakeKiosk(std::vector<int>* destroyed) : destroyed_(destroyed) {}
  ~FakeKiosk() override { destroyed_->push_back(-1); }
  HWND window_handle() const override { return nullptr; }
  void SetTargetSpace(const std::string&) override {}
  void OnWindowChanged() override {}

 private:
  std::vector<int>* destroyed_;
};

int IdOf(IxoHostedShell* shell) { return shell ? static_cast<FakeShell*>(shell)->id() : 0; }

WindowRequest Request(WindowRequestKind kind, uint64_t deadline, bool with_url = false) {
  WindowRequest r;
  r.kind = kind;
  r.deadline = deadline;
  if (with_url) r.urls.push_back("https://a.example/");
  return r;
}

class ShellTableTest : public ::testing::Test {
 protected:
  IxoHostedShell* Add(int64_t id, bool agent = false, bool incognito = false) {
    return table_.Add(id, std::make_unique<FakeShell>(static_cast<int>(id), &destroyed_),
                      nullptr, agent, incognito);
  }
  std::vector<int> destroyed_;
  ShellTable table_;
};

TEST_F(ShellTableTest, AddUnderExistingIdDestroysTheEarlierShell) {
  Add(5);
  table_.Add(5, std::make_unique<FakeShell>(55, &destroyed_), nullptr, false, false);
  EXPECT_EQ(destroyed_, std::vector<int>{5});
  EXPECT_EQ(IdOf(table_.Find(5)), 55);
}

TEST_F(ShellTableTest, RemoveDropsLinksAndCloseGroupsButNotKiosks) {
  Add(5);
  Add(6);
  table_.Link(100, 5);
  table_.Link(101, 5);
  table_.Link(102, 6);
  table_.SetCloseGroup("close-a", 5);
  table_.SetCloseGroup("close-b", 6);
  table_.PutKiosk(100, std::make_unique<FakeKiosk>(&destroyed_));

  std::optional<ShellTable::Entry> entry = table_.Remove(5);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(IdOf(entry->shell.get()), 5);
  EXPECT_TRUE(destroyed_.empty()) << "the caller owns the removed shell";
  EXPECT_EQ(table_.IdForKey(100), std::nullopt);
  EXPECT_EQ(table_.IdForKey(101), std::nullopt);
  EXPECT_EQ(table_.IdForKey(102), std::optional<int64_t>(6));
  EXPECT_EQ(table_.CloseGroupShell("close-a"), 0);
  EXPECT_EQ(table_.CloseGroupShell("close-b"), 6);
  EXPECT_NE(table_.FindKiosk(100), nullptr);
  EXPECT_FALSE(table_.Remove(5).has_value());
}

TEST_F(ShellTableTest, LinksIgnoreIdsBelowOne) {
  Add(5);
  table_.Link(100, 0);
  table_.Link(0, 5);
  table_.Link(-4, 5);
  EXPECT_EQ(table_.IdForKey(100), std::nullopt);
  EXPECT_EQ(table_.IdForKey(0), std::nullopt);
  EXPECT_EQ(table_.IdForKey(-4), std::nullopt);
}

TEST_F(ShellTableTest, ResolveZeroSkipsAgentAndIncognitoShells) {
  Add(3, /*agent=*/true);
  Add(4, false, /*incognito=*/true);
  EXPECT_EQ(table_.Resolve(0), nullptr);
  EXPECT_EQ(table_.FirstLiveId(), 0);
  Add(9);
  EXPECT_EQ(IdOf(table_.Resolve(0)), 9);
  EXPECT_EQ(IdOf(table_.Resolve(3)), 3);
  table_.Link(200, 4);
  EXPECT_EQ(IdOf(table_.Resolve(200)), 4);
  EXPECT_EQ(table_.Resolve(201), nullptr);
  EXPECT_TRUE(table_.IsAgent(3));
  EXPECT_TRUE(table_.IsIncognito(4));
  EXPECT_FALSE(table_.IsAgent(77));
  std::vector<int> live;
  for (IxoHostedShell* s : table_.Live()) live.push_back(IdOf(s));
  EXPECT_EQ(live, std::vector<int>{9});
  std::vector<int> all;
  for (IxoHostedShell* s : table_.All()) all.push_back(IdOf(s));
  EXPECT_EQ(all, (std::vector<int>{3, 4, 9}));
}

TEST_F(ShellTableTest, IdOfNamesTheListedShellOfAnyKindAndZeroForOthers) {
  IxoHostedShell* agent = Add(3, /*agent=*/true);
  IxoHostedShell* incognito = Add(4, false, /*incognito=*/true);
  IxoHostedShell* user = Add(9);
  // A shell id that differs from the engine window it is linked from.
  table_.Link(300, 9);
  EXPECT_EQ(table_.IdOf(agent), 3);
  EXPECT_EQ(table_.IdOf(incognito), 4);
  EXPECT_EQ(table_.IdOf(user), 9);
  EXPECT_EQ(table_.IdOf(nullptr), 0);
  FakeShell stranger(77, nullptr);
  EXPECT_EQ(table_.IdOf(&stranger), 0);
  std::optional<ShellTable::Entry> removed = table_.Remove(9);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(table_.IdOf(removed->shell.get()), 0) << "a removed shell is not listed";
}

TEST_F(ShellTableTest, SeventeenExpiredSpaceRequestsKeepTheSixteenLargestTokensAsLate) {
  for (uint64_t token = 1; token <= 17; ++token) {
    table_.AddRequest(token, Request(WindowRequestKind::kSpaceBrowser, 100, /*with_url=*/true));
  }
  table_.AddRequest(50, Request(WindowRequestKind::kSpaceBrowser, 0, true));   // no deadline
  table_.AddRequest(51, Request(WindowRequestKind::kSpaceBrowser, 101, true)); // not yet
  table_.AddRequest(52, Request(WindowRequestKind::kUser, 50));                // expired, not late
  table_.AddTakeover(7, Request(WindowRequestKind::kSpaceBrowser, 90));

  std::vector<WindowRequest> expired = table_.TakeExpiredRequests(100);
  EXPECT_EQ(expired.size(), 19u);
  EXPECT_EQ(expired.back().deadline, 90u) << "take-overs come after the pending requests";
  EXPECT_FALSE(table_.TakeLateRequest(1).has_value());
  for (uint64_t token = 2; token <= 17; ++token) {
    EXPECT_TRUE(table_.TakeLateRequest(token).has_value()) << token;
  }
  EXPECT_FALSE(table_.TakeLateRequest(52).has_value());
  EXPECT_TRUE(table_.TakeRequest(50).has_value());
  EXPECT_TRUE(table_.TakeRequest(51).has_value());
  EXPECT_FALSE(table_.TakeTakeover(7).has_value());
}

TEST_F(ShellTableTest, RequestLookupsMatchKindSlotAndSpace) {
  WindowRequest a = Request(WindowRequestKind::kSpaceBrowser, 0);
  a.slot = 5;
  a.space_id = "";
  WindowRequest b = a;
  b.space_id = "space-b";
  WindowRequest agent = Request(WindowRequestKind::kAgentShadow, 0);
  agent.task_id = "task-1";
  table_.AddRequest(0, a);  // token 0 is ignored
  EXPECT_EQ(table_.FindRecord(5, ""), nullptr);
  WindowRequest a_later = a;
  a.profile_id = "first";
  a_later.profile_id = "later";
  table_.AddRequest(6, a_later);
  table_.AddRequest(3, b);
  table_.AddRequest(4, a);
  table_.AddRequest(9, agent);
  ASSERT_NE(table_.FindRecord(5, ""), nullptr);
  EXPECT_EQ(table_.FindRecord(5, "")->profile_id, "first") << "first in token order";
  EXPECT_EQ(table_.FindRecord(5, "space-b")->space_id, "space-b");
  EXPECT_EQ(table_.FindRecord(6, "space-b"), nullptr);
  EXPECT_TRUE(table_.HasTextRecord("task-1"));
  EXPECT_FALSE(table_.HasTextRecord(""));
  EXPECT_FALSE(table_.HasTextRecord("task-2"));
  table_.AddTakeover(0, a);
  EXPECT_EQ(table_.FindTakeover(5, ""), nullptr);
  WindowRequest user = Request(WindowRequestKind::kUser, 0);
  user.slot = 5;
  table_.AddTakeover(8, user);
  EXPECT_NE(table_.FindTakeover(5, ""), nullptr) << "take-overs match without the kind test";
}

TEST_F(ShellTableTest, CallbacksRunInIdOrderAndUnpausedSkipsIncognito) {
  std::vector<int> seen;
  auto record = [&seen](IxoHostedShell* s) { seen.push_back(IdOf(s)); };
  table_.Add(8, std::make_unique<FakeShell>(8, nullptr), record, false, false);
  table_.Add(2, std::make_unique<FakeShell>(2, nullptr), record, false, true);
  table_.Add(5, std::make_unique<FakeShell>(5, nullptr), nullptr, false, false);
  NotifyCallbacks(table_.shells());
  EXPECT_EQ(seen, (std::vector<int>{2, 8}));
  seen.clear();
  NotifyUnpausedCallbacks(table_.shells());
  EXPECT_EQ(seen, std::vector<int>{8});
}

TEST_F(ShellTableTest, DestroyingTheTableDestroysShellsAndKiosks) {
  {
    ShellTable table;
    table.Add(1, std::make_unique<FakeShell>(1, &destroyed_), nullptr, false, false);
    table.PutKiosk(4, std::make_unique<FakeKiosk>(&destroyed_));
    table.PutKiosk(4, std::make_unique<FakeKiosk>(&destroyed_));
    EXPECT_EQ(destroyed_, std::vector<int>{-1}) << "a replaced kiosk is destroyed";
    std::unique_ptr<IxoHostedKiosk> taken = table.TakeKiosk(4);
    EXPECT_NE(taken, nullptr);
    table.PutKiosk(5, std::move(taken));
  }
  EXPECT_EQ(destroyed_, (std::vector<int>{-1, -1, 1}));
}

}  // namespace
}  // namespace ixo_client
