// The archive popover: its row texts, and the real popover opened from a
// shell window's archive button and clicked with real input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_state_waits.h"
#include "ixo_archive_coordinator.h"
#include "ixo_archive_popover.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_preferences.h"
#include "ixo_shell_layout.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_space_manager_service.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

// Builds an ordinary settled record. Kiosk, pending and split fields keep their defaults, so a
// test sets those on the returned value before storing it. `at` is in milliseconds.
IxoTabArchiveRecord Entry(const std::string& id, const std::string& profile,
                          const std::string& space, int64_t at,
                          std::vector<IxoTabArchiveMember> members) {
  IxoTabArchiveRecord record;
  record.id = id;
  record.profileId = profile;
  record.spaceId = space;
  record.archivedAt = at;
  record.members = std::move(members);
  return record;
}

TEST(IxoArchivePopoverTextTest, RowTitlesFallBackFromTitleToHostToAddress) {
  // The user part, path and query go while the port stays. An address without a host gives an
  // empty string, which is what lets a row title fall through to the full address.
  EXPECT_EQ(ArchiveDisplayHost("https://me:pw@example.test:8443/a?b"), "example.test:8443");
  EXPECT_EQ(ArchiveDisplayHost("about:blank"), "");
  EXPECT_EQ(ArchiveDisplayHost("a:"), "");
  // A title is made from the first member, and the other members only add to the count: three
  // members whose first has no title give its host and "+2". The host keeps its capital letter. In
  // the last case the two UTF-8 bytes CF 80 must arrive as the one wide character 03C0, not as
  // two.
  const struct {
    std::vector<IxoTabArchiveMember> members;
    const wchar_t* title;
  } cases[] = {
      {{{"https://a.test/", "Alpha"}}, L"Alpha"},
      {{{"https://u@Host.test:81/x", ""}, {"https://b.test/", "B"}, {"https://c.test/", "C"}},
       L"Host.test:81 +2"},
      {{{"about:blank", ""}}, L"about:blank"},
      {{{"https://a.test/", "\xCF\x80"}, {"https://b.test/", ""}}, L"\x03C0 +1"},
  };
  for (const auto& c : cases) {
    IxoTabArchiveRecord record;
    record.members = c.members;
    EXPECT_EQ(ArchiveRowTitle(record), c.title);
  }
}

class IxoArchivePopoverTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body but still run TearDown, so the bodies use
  // these fields without checking them again.
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    archive_ = built_.archive();
    ASSERT_NE(archive_, nullptr);
    shell_ = built_.OpenShellWindow(&window_);
    ASSERT_NE(shell_, nullptr);
    hwnd_ = shell_->window_handle();
    space_ = shell_->CurrentSpaceId();
    // The window only gives its Space's id; the profile has to be looked up in the list of all
    // Spaces. Entries stored under another profile or Space would not belong to this window's
    // list.
    for (const SpaceSummary& s : built_.coordinator().windows().AllSpaces()) {
      if (s.id == space_) profile_ = s.profile_id;
    }
    ASSERT_FALSE(profile_.empty());
    // The tests click the archive button in the bottom bar, so it is switched on before the layout
    // is refreshed. Without a button ArchiveButton() would get an empty rectangle.
    built_.coordinator().settings_controller().shell_preferences().SetBottomBarShows(kBottomBarArchive, true);
    SetWindowPos(hwnd_, HWND_TOP, 30, 30, 1000, 640, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    shell_->RefreshLayout();
    // Real clicks land on whatever window is on top at that point of the screen. The shell window
    // therefore has to be in front, with no paint outstanding, before a test aims at it.
    ASSERT_TRUE(ArchiveCoordinator::PumpUntil(
        [&] { return GetForegroundWindow() == hwnd_ && !GetUpdateRect(hwnd_, nullptr, FALSE); },
        10000))
        << "the shell window never came to the front painted";
  }
  // The current popover is reached through a static accessor, so one left open would be seen by
  // the next test. This runs before the fixture's members are destroyed, while the shell window
  // and coordinator still exist. The wait covers a dismissal that does not finish within the call.
  void TearDown() override {
    if (IxoArchivePopover* open = IxoArchivePopover::Current()) open->Dismiss();
    EXPECT_TRUE(
        ArchiveCoordinator::PumpUntil([] { return IxoArchivePopover::Current() == nullptr; }, 10000))
        << "the popover never closed";
  }

  // Returns the button's centre in screen coordinates, which the mouse tool needs. The layout is
  // computed anew on each call, so the point follows a moved or resized window. The check is an
  // EXPECT because gtest's fatal ASSERT macros only compile in functions that return void.
  POINT ArchiveButton() {
    RECT r = shell_->hosts()->ComputeLayout(false).archive;
    EXPECT_LT(r.left, r.right) << "no archive button";
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Clicks at `p` and waits until `done`, what the click drives, holds.
  static void Click(POINT p, const std::function<bool()>& done, const char* what) {
    // An ASSERT failing here leaves only this helper, not the calling test, so callers check the
    // outcome again before they use it. Choose a `done` that is false before the click; otherwise
    // the wait says nothing about the click's effect.
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(p.x) + L" " +
                                     std::to_wstring(p.y) + L" click 1"));
    ASSERT_TRUE(ArchiveCoordinator::PumpUntil(done, 10000)) << what;
  }
  // Existing is not enough: the popover must also be shown whole, or a following click or
  // screenshot could come too early.
  static bool PopoverOpen() {
    IxoArchivePopover* open = IxoArchivePopover::Current();
    return open && ixo_test::IsShownWhole(open->Hwnd());
  }
  static bool PopoverClosed() { return IxoArchivePopover::Current() == nullptr; }
  // `row` is the index into entries(). The rectangle is in the popover's client coordinates and is
  // mapped to the screen, so the point holds only while the popover and its rows stay where they
  // are.
  static POINT RowCentre(IxoArchivePopover* popover, int row) {
    RECT r = popover->RowRect(row);
    MapWindowPoints(popover->Hwnd(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  // Declared first, so it is destroyed last among these members. The pointers below are borrowed
  // from it and are never deleted here.
  ArchiveCoordinator built_{ArchiveCoordinator::HiddenEngineWindowsTag{}};
  IxoTabArchive* archive_ = nullptr;
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
  WindowId window_ = 0;
  std::string space_;
  std::string profile_;
};

TEST_F(IxoArchivePopoverTest, TheButtonOpensTheSpacesEntriesAndAClickRestoresOne) {
  IxoTabArchiveRecord kiosk = Entry("k", profile_, space_, 3000, {{"https://kiosk.test/", "Kiosk page"}});
  // A kiosk entry is listed like the others; here it is the newest one that may be shown and so
  // takes row 0.
  kiosk.fromKiosk = true;
  IxoTabArchiveRecord pair = Entry("s", profile_, space_, 2000,
                                   {{"https://left.test/", "Left"}, {"https://right.test/", "Right"}});
  pair.splitLayout = "vertical";
  IxoTabArchiveRecord pending = Entry("p", profile_, space_, 9000, {{"https://p.test/", "P"}});
  // Its time, 9000, is the newest of all, so if pending entries were listed it would head the
  // list.
  pending.isPending = true;
  // The records go in out of time order, so the order seen later cannot come from the order of
  // insertion. The one in the other Space, at 5000, is newer than all three expected rows and
  // would stand out too.
  ASSERT_TRUE(archive_->store().PutAll(
      {Entry("old", profile_, space_, 1000, {{"https://old.test/", ""}}), pair, kiosk, pending,
       Entry("elsewhere", profile_, "other-space", 5000, {{"https://x.test/", "X"}})}));

  Click(ArchiveButton(), PopoverOpen, "the archive button opened nothing");
  IxoArchivePopover* popover = IxoArchivePopover::Current();
  ASSERT_NE(popover, nullptr) << "the archive button opened nothing";
  std::vector<std::string> ids;
  for (const IxoTabArchiveRecord& e : popover->entries()) ids.push_back(e.id);
  // Newest first: 3000, 2000, 1000. The pending entry and the one of the other Space are left out.
  EXPECT_EQ(ids, (std::vector<std::string>{"k", "s", "old"}));
  // Screen readers meet the entries as list items and the footer as a button.
  const HitRect* firstRow = popover->FindHitRect(0);
  // Rows use their index as hit id, starting at 0, while the footer has an id of its own.
  const HitRect* footer = popover->FindHitRect(kArchiveFooterHitId);
  ASSERT_TRUE(firstRow && footer);
  EXPECT_EQ(firstRow->role, kRoleListItem);
  EXPECT_EQ(footer->role, kRoleButton);
  RECT client{};
  GetClientRect(popover->Hwnd(), &client);
  // The width is 280 at 96 dpi and scales with the popover's own dpi: at 144 dpi it would be 420.
  // A client rectangle starts at 0, so its right edge is the width.
  EXPECT_EQ(client.right, popover->Hwnd() ? MulDiv(280, popover->dpi(), 96) : 0);
  RECT frame{};
  GetWindowRect(popover->Hwnd(), &frame);
  RECT button = shell_->hosts()->ComputeLayout(false).archive;
  // GetWindowRect already answers in screen coordinates; the button's rectangle is in the shell
  // window's and must be mapped before the two can be compared.
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&button), 2);
  EXPECT_LE(frame.bottom, button.top) << "the popover does not sit above its button";
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(popover->Hwnd()));
  RECT shot = frame;
  // Widens the picture to take in the button as well as the popover.
  UnionRect(&shot, &shot, &button);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(shot, ixo_test::ExeDir() + L"\\archive-popover.png"));

  // A real click on the split's row brings both panes back into the window.
  const auto restoredRow = [&] {
    // The restore is over when the row has gone, three entries becoming two, and no restore is
    // marked as running. The current popover is fetched anew on each poll, so a popover that
    // closed meanwhile is not touched through the older pointer.
    IxoArchivePopover* open = IxoArchivePopover::Current();
    return open && open->entries().size() == 2 && open->restoring_id().empty();
  };
  // Row 1 is "s", the second newest.
  Click(RowCentre(popover, 1), restoredRow, "the split's row was never restored");
  // Repeats the condition because a failure inside Click would not have stopped this test.
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil(restoredRow, 3000));
  ASSERT_EQ(IxoArchivePopover::Current(), popover) << "the popover closed on a restore";
  EXPECT_FALSE(archive_->store().Get("s"));
  EXPECT_TRUE(popover->error_key().empty());
  const ixo_framework::WindowSnapshot* snapshot = built_.Snapshot(window_);
  ASSERT_NE(snapshot, nullptr);
  int restored = 0;
  for (const auto& tab : snapshot->tabs) {
    if (tab.url == "https://left.test/" || tab.url == "https://right.test/") {
      ++restored;
      EXPECT_FALSE(tab.split_id.empty()) << tab.url << " came back outside its split";
    }
  }
  EXPECT_EQ(restored, 2);

  // The button toggles: a second click closes the popover.
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil([&] { return GetForegroundWindow() == hwnd_; }, 10000))
      << "the shell window never came to the front";
  // Bringing the shell window forward may already have closed the popover. A click would then open
  // it again, so the toggle is only tried while one is open.
  if (IxoArchivePopover::Current()) {
    Click(ArchiveButton(), PopoverClosed, "the second click left the popover open");
    EXPECT_EQ(IxoArchivePopover::Current(), nullptr);
  }
}

TEST_F(IxoArchivePopoverTest, TheListScrollsWithinItsLimitAndAFailedRestoreShowsItsError) {
  std::vector<IxoTabArchiveRecord> entries;
  for (int i = 0; i < 12; ++i) {
    // Starting at 10 keeps the ids the same length, "e10" to "e21". The times rise with `i`, so
    // "e21" is the newest and becomes row 0.
    const std::string id = std::string("e").append(std::to_string(10 + i));
    entries.push_back(Entry(id, profile_, space_, 1000 + i,
                            {{"https://site" + std::to_string(i) + ".test/", "Site"}}));
  }
  ASSERT_TRUE(archive_->store().PutAll(entries));
  Click(ArchiveButton(), PopoverOpen, "the archive button opened nothing");
  IxoArchivePopover* popover = IxoArchivePopover::Current();
  ASSERT_NE(popover, nullptr);
  // Fatal, since none of the pixel values that follow would mean anything at another scale.
  ASSERT_EQ(popover->dpi(), 96) << "the geometry below is at 96 dpi";
  const RECT list = popover->ListRect();
  EXPECT_EQ(list.bottom - list.top, 321);
  // The figures belong together: 321 visible plus 111 to scroll is 432, or 12 entries at 36 each.
  // Changing the number of entries or the row height changes this limit.
  EXPECT_EQ(popover->max_scroll(), 111);
  // A wheel delta of -120 is one notch towards the user and moves the list down by 36.
  popover->OnMouseWheel(-120, POINT{});
  EXPECT_EQ(popover->scroll(), 36);
  // Ten more notches would reach 36 + 360 = 396, so the position must stop at 111. Ten notches
  // back would pass below zero and must stop at 0.
  for (int i = 0; i < 10; ++i) popover->OnMouseWheel(-120, POINT{});
  EXPECT_EQ(popover->scroll(), 111);
  for (int i = 0; i < 10; ++i) popover->OnMouseWheel(120, POINT{});
  EXPECT_EQ(popover->scroll(), 0);

  // The entry vanished behind the popover's back: the restore fails and says so.
  ASSERT_TRUE(archive_->store().Delete({popover->entries()[0].id}));
  // The deletion went straight to the store, and row 0 is restored from the list the popover still
  // holds. The error key is expected as soon as the call returns, without pumping messages.
  popover->RestoreRow(0);
  EXPECT_EQ(popover->error_key(), "history.error.unavailable");
  // The error line takes 24 off the list's height, leaving 297.
  EXPECT_EQ(popover->ListRect().bottom - popover->ListRect().top, 321 - 24);
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil(
      [&] { return !GetUpdateRect(popover->Hwnd(), nullptr, FALSE); }, 10000))
      << "the popover never painted its error";
  RECT frame{};
  GetWindowRect(popover->Hwnd(), &frame);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(frame, ixo_test::ExeDir() + L"\\archive-popover-error.png"));
  // Nothing here clears the error: it has to go by itself within the wait, with the popover still
  // open.
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil([&] { return popover->error_key().empty(); }, 4500));

  // Switching the window's Space closes it; another Space id of another window does not.
  CloseArchivePopoverIfOtherSpace(nullptr, "elsewhere");
  // The call closes the popover only when both parts hold: the window is the popover's own and the
  // Space differs from the one listed. This case fails on the window, the next on the Space, and
  // the third meets both.
  EXPECT_EQ(IxoArchivePopover::Current(), popover);
  CloseArchivePopoverIfOtherSpace(hwnd_, space_);
  EXPECT_EQ(IxoArchivePopover::Current(), popover);
  CloseArchivePopoverIfOtherSpace(hwnd_, "elsewhere");
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil(PopoverClosed, 10000))
      << "switching the Space left the popover open";
  EXPECT_EQ(IxoArchivePopover::Current(), nullptr);
}

// The second click of a double click restores nothing more: only the first
// row comes back, the row that moves up under the pointer stays archived.
// The footer's button closes the popover and opens the archive page.
TEST_F(IxoArchivePopoverTest, ADoubleClickRestoresOneEntryAndTheFooterOpensTheArchivePage) {
  ASSERT_TRUE(archive_->store().PutAll(
      {Entry("n1", profile_, space_, 3000, {{"https://first.test/", "First"}}),
       Entry("n2", profile_, space_, 2000, {{"https://second.test/", "Second"}}),
       Entry("n3", profile_, space_, 1000, {{"https://third.test/", "Third"}})}));
  Click(ArchiveButton(), PopoverOpen, "the archive button opened nothing");
  IxoArchivePopover* popover = IxoArchivePopover::Current();
  ASSERT_NE(popover, nullptr);
  ASSERT_EQ(popover->entries().size(), 3u);
  // Taken once, so both clicks hit the same spot on the screen. After "n1" leaves the list, "n2"
  // is the row lying there.
  const POINT row = RowCentre(popover, 0);
  // Both clicks go out in one command, 80 ms apart, and the wait is on the input. Waiting for the
  // first restore instead could end before the second click had its effect.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(row.x) + L" " +
                                         std::to_wstring(row.y) + L" click --repeat 2 --delay 80 1"));
  ASSERT_EQ(IxoArchivePopover::Current(), popover) << "the popover closed on a restore";
  std::vector<std::string> left;
  for (const IxoTabArchiveRecord& e : popover->entries()) left.push_back(e.id);
  EXPECT_EQ(left, (std::vector<std::string>{"n2", "n3"}));
  EXPECT_FALSE(archive_->store().Get("n1"));
  EXPECT_TRUE(archive_->store().Get("n2")) << "the second click restored the next row";
  const ixo_framework::WindowSnapshot* snapshot = built_.Snapshot(window_);
  ASSERT_NE(snapshot, nullptr);
  int first = 0, second = 0;
  for (const auto& tab : snapshot->tabs) {
    // Counts tabs rather than looking for one, so "n1" restored twice would fail as well.
    first += tab.url == "https://first.test/" ? 1 : 0;
    second += tab.url == "https://second.test/" ? 1 : 0;
  }
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);

  // Read only now, because the list has gone from three rows to two since the popover opened and
  // the button may have moved.
  RECT footer = popover->FooterButtonRect();
  MapWindowPoints(popover->Hwnd(), nullptr, reinterpret_cast<POINT*>(&footer), 2);
  Click(POINT{(footer.left + footer.right) / 2, (footer.top + footer.bottom) / 2}, PopoverClosed,
        "the footer's button left the popover open");
  // The popover's closing does not prove that the page is open, so this is polled separately. A
  // missing snapshot counts as not yet.
  const auto archivePage = [&] {
    const ixo_framework::WindowSnapshot* now = built_.Snapshot(window_);
    if (!now) return false;
    for (const auto& tab : now->tabs) {
      if (tab.url == "chrome://history/archived") return true;
    }
    return false;
  };
  EXPECT_TRUE(ArchiveCoordinator::PumpUntil(archivePage, 5000))
      << "the footer's button opened no archive page";
}

// A Space shown in another window comes into this one with its browser:
// presenting it closes the popover, which listed the Space before. The other
// window switching its own Space leaves this window's popover open.
TEST_F(IxoArchivePopoverTest, ASpaceComingInFromAnotherWindowClosesItAndThatWindowsSwitchDoesNot) {
  WindowId other_window = 0;
  IxoShellWindow* other = built_.OpenShellWindow(&other_window, "https://other.test/");
  ASSERT_NE(other, nullptr);
  // This window overlaps the shell window on the screen, from x 700 to 1030. Placing it at the
  // bottom without activating it keeps it from covering the spot to be clicked.
  SetWindowPos(other->window_handle(), HWND_BOTTOM, 700, 120, 520, 480, SWP_NOACTIVATE);
  IxoSpaceManagerService& spaces = built_.coordinator().services().space_manager();
  SpaceRestoreRecord record;
  record.profileId = profile_;
  record.name = "Elsewhere";
  const std::string elsewhere = spaces.CreateSpaceFrom(record);
  record.name = "Next";
  const std::string next = spaces.CreateSpaceFrom(record);
  ASSERT_FALSE(elsewhere.empty() || next.empty());
  IxoWindowsController& windows = built_.coordinator().windows();
  // The other window hosts two Spaces, this one's and the one it goes back to.
  const std::string other_space = other->CurrentSpaceId();
  // A failed ASSERT in this lambda leaves only the lambda, so calls are wrapped in
  // ASSERT_NO_FATAL_FAILURE to stop the test. The last wait lets messages posted by the switch be
  // handled; without it, a check that the popover is still open could pass before a late closing
  // arrived.
  const auto show = [&](WindowId window, IxoShellWindow* shell, const std::string& space) {
    ASSERT_TRUE(windows.ShowSpaceInWindow(window, space, nullptr, nullptr, nullptr));
    ASSERT_TRUE(
        ArchiveCoordinator::PumpUntil([&] { return shell->CurrentSpaceId() == space; }, 5000));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  };
  // Going there and back before the popover opens means that the later switch in this window is
  // between two Spaces it has already shown.
  ASSERT_NO_FATAL_FAILURE(show(other_window, other, elsewhere));
  ASSERT_NO_FATAL_FAILURE(show(other_window, other, other_space));
  SetForegroundWindow(hwnd_);
  shell_->RefreshLayout();
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil(
      [&] { return GetForegroundWindow() == hwnd_ && !GetUpdateRect(hwnd_, nullptr, FALSE); },
      10000));

  Click(ArchiveButton(), PopoverOpen, "the archive button opened nothing");
  IxoArchivePopover* open = IxoArchivePopover::Current();
  ASSERT_NE(open, nullptr);
  ASSERT_NO_FATAL_FAILURE(show(other_window, other, elsewhere));
  EXPECT_EQ(IxoArchivePopover::Current(), open) << "the other window's switch closed the popover";
  // At this moment "Elsewhere" is on show in the other window, so this call is the one that brings
  // it across.
  ASSERT_TRUE(windows.ShowSpaceInWindow(window_, elsewhere, nullptr, nullptr, nullptr));
  ASSERT_TRUE(
      ArchiveCoordinator::PumpUntil([&] { return shell_->CurrentSpaceId() == elsewhere; }, 5000));
  EXPECT_TRUE(ArchiveCoordinator::PumpUntil(PopoverClosed, 2000))
      << "the window shows another Space and still lists the one before";
}

// The popover lists the Space the window shows: the window presenting
// another of its Spaces by any way, not only a switch from the window's own
// controls, closes it.
TEST_F(IxoArchivePopoverTest, TheWindowPresentingAnotherOfItsSpacesClosesIt) {
  SpaceRestoreRecord record;
  record.name = "Extra";
  record.profileId = profile_;
  const std::string extra = built_.coordinator().services().space_manager().CreateSpaceFrom(record);
  ASSERT_FALSE(extra.empty());
  IxoWindowsController& windows = built_.coordinator().windows();
  // Shows the extra Space once and returns, so that its browser is already hosted when the popover
  // is open. The first showing is waited for; the return is checked at once, since that Space was
  // hosted from the start.
  ASSERT_TRUE(windows.ShowSpaceInWindow(window_, extra, nullptr, nullptr, nullptr));
  ASSERT_TRUE(
      ArchiveCoordinator::PumpUntil([&] { return shell_->CurrentSpaceId() == extra; }, 5000));
  ASSERT_TRUE(windows.ShowSpaceInWindow(window_, space_, nullptr, nullptr, nullptr));
  ASSERT_EQ(shell_->CurrentSpaceId(), space_);
  SetForegroundWindow(hwnd_);
  shell_->RefreshLayout();
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil([&] { return GetForegroundWindow() == hwnd_; }, 3000));

  Click(ArchiveButton(), PopoverOpen, "the archive button opened nothing");
  IxoArchivePopover* open = IxoArchivePopover::Current();
  ASSERT_NE(open, nullptr) << "the archive button opened nothing";
  // A switch that presents nothing in this window (an agent's Space no agent
  // reports any more) leaves it open.
  EXPECT_EQ(shell_->SwitchSpace("agentspace-gone"), 0);
  // Lets anything the refused switch may have posted be handled first, so that the popover still
  // being open means something.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(IxoArchivePopover::Current(), open);
  EXPECT_EQ(shell_->CurrentSpaceId(), space_);
  // The Space's browser is already hosted: the window presents it.
  ASSERT_TRUE(windows.ShowSpaceInWindow(window_, extra, nullptr, nullptr, nullptr));
  EXPECT_EQ(shell_->CurrentSpaceId(), extra);
  EXPECT_TRUE(
      ArchiveCoordinator::PumpUntil([] { return IxoArchivePopover::Current() == nullptr; }, 2000));
}

}  // namespace
}  // namespace ixo_client
