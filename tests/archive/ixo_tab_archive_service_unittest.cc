// The archive service inside the running client: idle tabs and splits are
// archived after the idle time set through the archive's own setting, come
// back into their window, entries a kill left pending are settled, and an
// unusable database closes no tab.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_state_waits.h"
#include "ixo_archive_coordinator.h"
#include "ixo_archive_test_util.h"
#include "ixo_data_account_controller.h"
#include "ixo_local_store.h"
#include "ixo_space_manager.h"
#include "ixo_space_manager_service.h"
#include "ixo_toast.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;
using ixo_framework::WindowSnapshot;

bool HasTab(const WindowSnapshot* snapshot, const std::string& url) {
  if (!snapshot) return false;
  for (const auto& tab : snapshot->tabs) {
    if (tab.url == url) return true;
  }
  return false;
}

std::string ProfileOf(IxoCoordinator& coordinator, const std::string& space) {
  for (const SpaceSummary& s : coordinator.windows().AllSpaces()) {
    if (s.id == space) return s.profile_id;
  }
  return std::string();
}

// A screenshot of the shell window as the X server shows it.
void Screenshot(HWND window, const wchar_t* name) {
  SetWindowPos(window, HWND_TOP, 30, 30, 1000, 640, SWP_SHOWWINDOW);
  SetForegroundWindow(window);
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        RECT now{};
        GetWindowRect(window, &now);
        return GetForegroundWindow() == window && now.left == 30 && now.right == 1030 &&
               !GetUpdateRect(window, nullptr, FALSE);
      },
      10000))
      << "the shell window never came to the front painted before " << name;
  RECT rect{};
  GetWindowRect(window, &rect);
  const std::wstring path = ixo_test::ExeDir() + L"\\" + name;
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(rect, path)) << "no screenshot " << WideToUtf8(path);
}

class IxoTabArchiveServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    archive_ = built_.archive();
    ASSERT_NE(archive_, nullptr) << "the coordinator does not run the real archive";
    ASSERT_EQ(IxoTabArchive::Instance(), archive_);
    shell_ = built_.OpenShellWindow(&window_);
    ASSERT_NE(shell_, nullptr);
    space_ = shell_->CurrentSpaceId();
    profile_ = ProfileOf(built_.coordinator(), space_);
    ASSERT_FALSE(profile_.empty());
    ASSERT_TRUE(archive_->store().IsOpen());
    ASSERT_TRUE(archive_->started());
  }

  ArchiveCoordinator built_;
  IxoTabArchive* archive_ = nullptr;
  IxoShellWindow* shell_ = nullptr;
  WindowId window_ = 0;
  std::string space_;
  std::string profile_;
};

TEST_F(IxoTabArchiveServiceTest, IdleTabsAndASplitAreArchivedAndComeBackIntoTheirWindow) {
  ixo_engine::IxoStandInFramework& engine = built_.engine();
  const TabId lone = built_.OpenTab(window_, "https://lone.test/");
  const TabId left = built_.OpenTab(window_, "https://left.test/");
  const TabId right = built_.OpenTab(window_, "https://right.test/");
  ASSERT_NE(engine.CreateSplit(window_, left, right, "horizontal"), nullptr);
  const TabId kept = built_.Snapshot(window_)->tabs.front().tab_id;
  ASSERT_TRUE(built_.ActivateTab(window_, kept)) << "the kept tab never became active";

  int notified = 0;
  const int32_t listener = archive_->AddListener([&notified] { ++notified; });
  // One second of idle time: the setting's negative form counts seconds.
  archive_->SetProfileIdleMinutes(profile_, -1);
  EXPECT_EQ(archive_->ProfileIdleMinutes(profile_), -1);
  EXPECT_EQ(archive_->sweep_period(), 1000u);
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil([&] { return archive_->List(profile_).size() == 2; },
                                            8000))
      << "archived: " << archive_->List(profile_).size();
  archive_->RemoveListener(listener);
  EXPECT_GT(notified, 0);
  // A second of idle time would also take the tabs the steps below open or
  // bring back, whenever a busy machine leaves a second between two steps.
  archive_->SetProfileIdleMinutes(profile_, 60);

  // The user is told on the window showing the profile; its button opens the archive page.
  Toast* toast = CurrentToast();
  ASSERT_NE(toast, nullptr) << "no toast after the archiving";
  EXPECT_EQ(toast->owner(), shell_->window_handle());
  ASSERT_TRUE(toast->has_action_button());
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(toast->Hwnd())) << "the toast never faded in";
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return !GetUpdateRect(shell_->window_handle(), nullptr, FALSE); }, 10000))
      << "the shell window never painted under the toast";
  RECT shell_rect{};
  GetWindowRect(shell_->window_handle(), &shell_rect);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(shell_rect, toast->Hwnd(),
                                          ixo_test::ExeDir() + L"\\archive-toast.png"));
  // The layered toast takes no synthetic clicks under Wine: its button is
  // pressed through the toast's own click handler, as the toast tests do.
  toast->OnLButtonUp(0, POINT{});
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil(
      [&] { return HasTab(built_.Snapshot(window_), "chrome://history/archived"); }, 3000))
      << "the toast's button opened no archive page";

  const WindowSnapshot* after = built_.Snapshot(window_);
  ASSERT_NE(after, nullptr);
  EXPECT_FALSE(HasTab(after, "https://lone.test/"));
  EXPECT_FALSE(HasTab(after, "https://left.test/"));
  EXPECT_FALSE(HasTab(after, "https://right.test/"));
  EXPECT_TRUE(HasTab(after, "https://page.test/")) << "the active tab was archived";
  EXPECT_TRUE(archive_->being_archived().empty());

  const std::vector<IxoTabArchiveRecord> entries = archive_->List(profile_);
  const IxoTabArchiveRecord* split = nullptr;
  const IxoTabArchiveRecord* single = nullptr;
  for (const IxoTabArchiveRecord& e : entries) (e.members.size() == 2 ? split : single) = &e;
  ASSERT_NE(split, nullptr);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(split->members[0].url, "https://left.test/");
  EXPECT_EQ(split->members[1].url, "https://right.test/");
  EXPECT_EQ(split->splitLayout, "horizontal");
  EXPECT_EQ(split->reason, "autoArchived");
  EXPECT_EQ(split->spaceId, space_);
  EXPECT_EQ(single->members[0].url, "https://lone.test/");
  EXPECT_GT(single->lastActiveAt, 0);
  EXPECT_LE(single->lastActiveAt, single->archivedAt);
  (void)lone;

  // The split comes back as a split of its window and is gone from the archive.
  const std::string split_id = split->id;
  std::set<std::string> restored;
  std::string error = "none";
  archive_->Restore({split_id}, space_, [&](const std::set<std::string>& ids, const std::string& e) {
    restored = ids;
    error = e;
  });
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil([&] { return error != "none"; }, 3000));
  EXPECT_EQ(error, "");
  EXPECT_EQ(restored, std::set<std::string>{split_id});
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil(
      [&] {
        const WindowSnapshot* now = built_.Snapshot(window_);
        return HasTab(now, "https://left.test/") && HasTab(now, "https://right.test/");
      },
      10000))
      << "the split's tabs never came back";
  const WindowSnapshot* back = built_.Snapshot(window_);
  ASSERT_TRUE(HasTab(back, "https://left.test/"));
  ASSERT_TRUE(HasTab(back, "https://right.test/"));
  const ixo_framework::WindowSnapshotTab* active = nullptr;
  for (const auto& tab : back->tabs) {
    if (tab.active) active = &tab;
  }
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->url, "https://left.test/");
  bool found_split = false;
  for (const auto& s : back->splits) {
    std::vector<std::string> urls;
    for (const auto& tab : back->tabs) {
      if (tab.split_id == s.split_id) urls.push_back(tab.url);
    }
    if (urls == std::vector<std::string>{"https://left.test/", "https://right.test/"}) {
      found_split = true;
      EXPECT_EQ(s.layout, 1) << "the split lost its layout";
    }
  }
  EXPECT_TRUE(found_split) << "the two panes came back as separate tabs";
  EXPECT_FALSE(archive_->store().Get(split_id));
  EXPECT_EQ(archive_->List(profile_).size(), 1u);
  Screenshot(shell_->window_handle(), L"archive-restored-split.png");
}

TEST_F(IxoTabArchiveServiceTest, RestoreRefusalsNameTheirReason) {
  IxoTabArchiveRecord pending;
  pending.id = "pending";
  pending.profileId = profile_;
  pending.spaceId = space_;
  pending.members.push_back({"https://p.test/", "P"});
  pending.isPending = true;
  ASSERT_TRUE(archive_->store().Put(pending));
  IxoTabArchiveRecord other = pending;
  other.id = "other";
  other.profileId = "Elsewhere";
  other.isPending = false;
  ASSERT_TRUE(archive_->store().Put(other));
  // A Space of this profile that sync hides on this device takes no restore.
  IxoSpaceManager* manager = built_.coordinator().services().space_manager().manager();
  ASSERT_NE(manager, nullptr);
  IxoSpace hidden_fields;
  hidden_fields.name = "Hidden here";
  hidden_fields.profileId = profile_;
  const std::string hidden = manager->AddRestoredSpace(hidden_fields);
  ASSERT_FALSE(hidden.empty());
  manager->SetHiddenSpaceIds({hidden});
  ASSERT_EQ(manager->FindSpace(hidden), nullptr);
  IxoTabArchiveRecord mine = other;
  mine.id = "mine";
  mine.profileId = profile_;
  mine.spaceId = hidden;
  ASSERT_TRUE(archive_->store().Put(mine));
  const struct {
    std::vector<std::string> ids;
    std::string space;
    const char* error;
  } cases[] = {
      {{"pending"}, space_, "history.error.unavailable"},
      {{"missing"}, space_, "history.error.unavailable"},
      {{"other"}, space_, "history.error.archiveSpaceMissing"},
      {{"other"}, "space.incognito.1", "history.error.archiveSpaceMissing"},
      {{"mine"}, hidden, "history.error.archiveSpaceMissing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ids.front() + " into " + c.space);
    std::string error = "none";
    archive_->Restore(c.ids, c.space, [&](const std::set<std::string>& ids, const std::string& e) {
      EXPECT_TRUE(ids.empty());
      error = e;
    });
    EXPECT_EQ(error, c.error);
  }
  EXPECT_TRUE(archive_->store().Get("pending"));
  EXPECT_TRUE(archive_->store().Get("other"));
  EXPECT_TRUE(archive_->store().Get("mine"));
  EXPECT_TRUE(archive_->restore_queue().empty());
}

// An entry named twice in one request comes back twice, and the request
// reports success: every entry it named was restored.
TEST_F(IxoTabArchiveServiceTest, AnEntryNamedTwiceIsRestoredAndReportedWithoutAnError) {
  IxoTabArchiveRecord entry;
  entry.id = "twice";
  entry.profileId = profile_;
  entry.spaceId = space_;
  entry.members.push_back({"https://twice.test/", "Twice"});
  ASSERT_TRUE(archive_->store().Put(entry));
  std::set<std::string> restored;
  std::string error = "none";
  archive_->Restore({"twice", "twice"}, space_,
                    [&](const std::set<std::string>& ids, const std::string& e) {
                      restored = ids;
                      error = e;
                    });
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil([&] { return error != "none"; }, 3000));
  EXPECT_EQ(error, "");
  EXPECT_EQ(restored, std::set<std::string>{"twice"});
  EXPECT_FALSE(archive_->store().Get("twice"));
  auto copies = [&] {
    int count = 0;
    if (const WindowSnapshot* now = built_.Snapshot(window_)) {
      for (const auto& tab : now->tabs) count += tab.url == "https://twice.test/";
    }
    return count;
  };
  EXPECT_TRUE(ArchiveCoordinator::PumpUntil([&] { return copies() == 2; }, 3000))
      << "copies open: " << copies();
}

TEST_F(IxoTabArchiveServiceTest, ClosedTabsAreSavedOnlyWhileTheProfileArchives) {
  IxoTabArchiveRecord closed;
  closed.profileId = profile_;
  closed.spaceId = space_;
  closed.members.push_back({"https://closed.test/", "Closed"});
  EXPECT_TRUE(archive_->SaveClosed({closed}).empty());
  archive_->SetProfileIdleMinutes(profile_, 720);
  const std::vector<std::string> ids = archive_->SaveClosed({closed});
  ASSERT_EQ(ids.size(), 1u);
  ASSERT_EQ(archive_->List(profile_).size(), 1u);
  EXPECT_EQ(archive_->List(profile_)[0].reason, "manuallyArchived");
  archive_->Remove(ids);
  EXPECT_TRUE(archive_->List("").empty());
}

// --- The sign-in gate ------------------------------------------------------------

// The archive's toast on a window that goes behind the gate goes with it, and
// tabs archived behind the gate raise none over it: its button would open the
// archive page in the hidden window of the signed-out session.
TEST_F(IxoTabArchiveServiceTest, NoArchiveToastStaysOrComesOverTheSignInGate) {
  IxoCoordinator& coordinator = built_.coordinator();
  ASSERT_EQ(coordinator.access_mode(), 2);
  const HWND hwnd = shell_->window_handle();
  const TabId kept = built_.Snapshot(window_)->tabs.front().tab_id;
  built_.OpenTab(window_, "https://before.test/");
  ASSERT_TRUE(built_.ActivateTab(window_, kept)) << "the kept tab never became active";
  archive_->SetProfileIdleMinutes(profile_, -1);
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil([] { return CurrentToast() != nullptr; }, 8000))
      << "no toast after the archiving";
  ASSERT_EQ(CurrentToast()->owner(), hwnd);
  const HWND toast = CurrentToast()->Hwnd();
  ASSERT_TRUE(IsWindowVisible(toast));

  coordinator.SignOut();
  ASSERT_EQ(coordinator.access_mode(), 0);
  ASSERT_FALSE(IsWindowVisible(hwnd)) << "the window stayed out";
  EXPECT_EQ(CurrentToast(), nullptr) << "the toast stayed over the gate";
  EXPECT_FALSE(IsWindow(toast) && IsWindowVisible(toast));

  // The archive goes on behind the gate; the tab it takes there tells no one.
  const TabId behind = built_.OpenTab(window_, "https://behind.test/");
  ASSERT_TRUE(built_.ActivateTab(window_, kept)) << "the kept tab never became active again";
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil(
      [&] { return !built_.FindTab(window_, behind) && archive_->pending_queue().empty(); }, 8000))
      << "the idle tab behind the gate was not archived";
  archive_->SetProfileIdleMinutes(profile_, 60);
  bool listed = false;
  for (const IxoTabArchiveRecord& entry : archive_->List(profile_)) {
    listed = listed || entry.members.at(0).url == "https://behind.test/";
  }
  EXPECT_TRUE(listed) << "the tab behind the gate left no entry";
  // The toast is raised in the sweep that closed the tab, before it went.
  EXPECT_EQ(CurrentToast(), nullptr) << "a toast came over the gate";
}

// --- A kill between writing and confirming -----------------------------------

// The account's database folder, made before the client first runs.
std::wstring MakeAccountDb(const std::wstring& user_data) {
  const std::wstring db = ArchiveCoordinator::AccountDb(user_data);
  for (size_t at = user_data.size() + 1; at != std::wstring::npos; at = db.find(L'\\', at + 1)) {
    CreateDirectoryW(db.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryW(db.c_str(), nullptr);
  return db;
}

void WritePendingEntries(const std::wstring& user_data) {
  const std::wstring db = MakeAccountDb(user_data);
  IxoTabArchiveStore store;
  ASSERT_TRUE(store.Open(WideToUtf8(db)));
  ASSERT_TRUE(store.SetPreference("Default", 720, UnixTimeMs()));
  for (const char* url : {"https://page.test/", "https://gone.test/"}) {
    IxoTabArchiveRecord record;
    record.id = std::string("left-") + (url[8] == 'p' ? "open" : "closed");
    record.profileId = "Default";
    record.spaceId = kDefaultSpaceId;
    record.archivedAt = UnixTimeMs();
    record.members.push_back({url, "T"});
    record.isPending = true;
    ASSERT_TRUE(store.Put(record));
  }
}

TEST(IxoTabArchiveKillTest, EntriesLeftPendingAreConfirmedOrDroppedAtTheFirstSweep) {
  ArchiveCoordinator built(WritePendingEntries);
  ASSERT_TRUE(built.started());
  IxoTabArchive* archive = built.archive();
  ASSERT_TRUE(archive->store().IsOpen());
  WindowId window = 0;
  IxoShellWindow* shell = built.OpenShellWindow(&window);
  ASSERT_NE(shell, nullptr);
  ASSERT_EQ(shell->CurrentSpaceId(), kDefaultSpaceId);
  // Hidden while pending.
  EXPECT_TRUE(archive->List("").empty());
  archive->Sweep(0);
  // The page that is still open loses its entry; the one whose tab is gone
  // keeps it, now restorable.
  EXPECT_FALSE(archive->store().Get("left-open"));
  std::optional<IxoTabArchiveRecord> kept = archive->store().Get("left-closed");
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->isPending);
  ASSERT_EQ(archive->List("Default").size(), 1u);
  EXPECT_TRUE(HasTab(built.Snapshot(window), "https://page.test/"));

  // Read back from the file by the sqlite3 tool.
  (void)archive->store().Open(std::string());
  UnixScratchDir copy;
  ASSERT_TRUE(CopyFileW((ArchiveCoordinator::AccountDb(built.user_data()) + L"\\TabArchive.sqlite").c_str(),
                        (copy.path() + L"\\TabArchive.sqlite").c_str(), FALSE));
  EXPECT_EQ(copy.Sqlite("TabArchive.sqlite", "SELECT id, isPending FROM tabArchive;"),
            "left-closed|0\n");
}

// A shell window whose second tab, at `url`, the archive takes at once while
// the engine refuses its first `refusals` closings: the tab, its profile and
// the id of the entry waiting for the closing.
struct HeldClosing {
  WindowId window = 0;
  TabId tab = 0;
  std::string profile;
  std::string id;
};

void ArchiveWithClosingsRefused(ArchiveCoordinator& built, const std::string& url, int refusals,
                                HeldClosing* out) {
  ASSERT_TRUE(built.started());
  IxoTabArchive* archive = built.archive();
  IxoShellWindow* shell = built.OpenShellWindow(&out->window);
  ASSERT_NE(shell, nullptr);
  out->profile = ProfileOf(built.coordinator(), shell->CurrentSpaceId());
  out->tab = built.OpenTab(out->window, url);
  ASSERT_TRUE(built.ActivateTab(out->window, built.Snapshot(out->window)->tabs.front().tab_id));
  built.engine().RefuseOperationForTesting("CloseTab", refusals);
  archive->SetProfileIdleMinutes(out->profile, -1);
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil([&] { return !archive->pending_queue().empty(); }, 5000));
  out->id = archive->pending_queue().front().record.id;
}

TEST(IxoTabArchiveKillTest, ATabClosedBeforeTheKillIsNotLostWhenTheEngineNeverConfirms) {
  ArchiveCoordinator built;
  IxoTabArchive* archive = built.archive();
  // The engine refuses every close: the entry is withdrawn after its wait,
  // and the tab stays open.
  HeldClosing held;
  ASSERT_NO_FATAL_FAILURE(ArchiveWithClosingsRefused(built, "https://stays.test/", 1000, &held));
  ASSERT_TRUE(archive->store().Get(held.id));
  EXPECT_TRUE(archive->store().Get(held.id)->isPending);
  EXPECT_TRUE(archive->List(held.profile).empty()) << "an unconfirmed entry is listed";
  EXPECT_TRUE(HasTab(built.Snapshot(held.window), "https://stays.test/"));
}

// A closing still unconfirmed when the data account changes (a sign-out and
// the next access) is settled in the archive it was written to.
TEST(IxoTabArchiveAccountTest, AClosingConfirmedAfterAnAccountSwitchStaysInItsOwnArchive) {
  ArchiveCoordinator built;
  IxoTabArchive* archive = built.archive();
  // The engine holds the first close, so the entry waits for its confirmation.
  HeldClosing held;
  ASSERT_NO_FATAL_FAILURE(ArchiveWithClosingsRefused(built, "https://leaving.test/", 1, &held));
  IxoDataAccountController& accounts = built.coordinator().data_account();
  const std::string first = accounts.account_id();
  accounts.Switch("other-account", true);
  ASSERT_EQ(accounts.account_id(), "other-account");
  ASSERT_TRUE(archive->store().IsOpen());
  // The old session's tab goes now, as the discard of a signed-out session
  // closes it.
  ASSERT_TRUE(built.engine().CloseTab(held.window, held.tab));
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil(
      [&] { return !built.FindTab(held.window, held.tab) && archive->pending_queue().empty(); },
      5000));
  EXPECT_FALSE(archive->store().Get(held.id))
      << "the entry was written into the next account's archive";
  EXPECT_TRUE(archive->List("").empty());
  // Back in its own account the entry is settled there and restorable.
  accounts.Switch(first, true);
  archive->Sweep(0);
  std::optional<IxoTabArchiveRecord> kept = archive->store().Get(held.id);
  ASSERT_TRUE(kept) << "the entry left its own account's archive";
  EXPECT_FALSE(kept->isPending);
  ASSERT_EQ(archive->List(held.profile).size(), 1u);
  EXPECT_EQ(archive->List(held.profile)[0].members.at(0).url, "https://leaving.test/");
}

// --- An unusable database --------------------------------------------------------

void WriteCorruptArchive(const std::wstring& user_data) {
  const std::wstring db = MakeAccountDb(user_data);
  ixo_test::WriteFileBytes(db + L"\\TabArchive.sqlite", std::string(8192, '\x5a'));
}

TEST(IxoTabArchiveDatabaseTest, ACorruptArchiveLeavesEveryTabOpenAndTheFileAlone) {
  ArchiveCoordinator built(WriteCorruptArchive);
  ASSERT_TRUE(built.started());
  IxoTabArchive* archive = built.archive();
  EXPECT_FALSE(archive->store().IsOpen());
  WindowId window = 0;
  IxoShellWindow* shell = built.OpenShellWindow(&window);
  ASSERT_NE(shell, nullptr);
  const std::string profile = ProfileOf(built.coordinator(), shell->CurrentSpaceId());
  built.OpenTab(window, "https://one.test/");
  built.OpenTab(window, "https://two.test/");
  archive->SetProfileIdleMinutes(profile, -1);
  EXPECT_EQ(archive->ProfileIdleMinutes(profile), 0);
  archive->Sweep(86400000);
  // A tab the sweep took would wait in the queue until its close came back;
  // once the queue is empty and what it posted handled, nothing more comes.
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil([&] { return archive->pending_queue().empty(); },
                                            10000))
      << "the queued archives never ended";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(HasTab(built.Snapshot(window), "https://one.test/"));
  EXPECT_TRUE(HasTab(built.Snapshot(window), "https://two.test/"));
  EXPECT_TRUE(archive->pending_queue().empty());
  EXPECT_TRUE(archive->List("").empty());
  EXPECT_EQ(ixo_test::ReadFileBytes(ArchiveCoordinator::AccountDb(built.user_data()) +
                                    L"\\TabArchive.sqlite"),
            std::string(8192, '\x5a'));
}

}  // namespace
}  // namespace ixo_client
