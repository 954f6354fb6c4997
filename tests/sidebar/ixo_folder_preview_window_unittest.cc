/*
 * Drives the folder preview with real pointer moves and key presses and checks when it opens,
 * where it lands, what it lists and what closes it. TestPreviewHost answers the controller's
 * questions about rows, anchor, permission and icons; the tests change its fields to steer a case
 * and read its counters afterwards. A case puts the pointer on the anchor row, sends a request and
 * waits out the show delay. Input arrives through this thread's messages, so the helpers wait for
 * it before state is read. One test needs no window and checks the last-opened text alone.
 */
#include "ixo_folder_preview_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/ixo_edit_hint.h"
#include "common/ixo_folder_preview_ticks.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_i18n.h"
#include "ixo_popup_owner.h"

namespace ixo_client {
namespace {

// Milliseconds since 1970 (UTC) of a local wall-clock time.
int64_t LocalMs(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0,
                WORD ms = 0) {
  // The 0 fills wDayOfWeek, which sits between month and day in SYSTEMTIME. The time is read in
  // the machine's own zone, so the calendar-day cases below are built for wherever the test runs.
  SYSTEMTIME local{year, month, 0, day, hour, minute, second, ms};
  SYSTEMTIME utc{};
  EXPECT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
  FILETIME file{};
  EXPECT_TRUE(SystemTimeToFileTime(&utc, &file));
  // FILETIME counts 100 ns ticks since 1601 in two 32-bit halves. The high half is widened before
  // the shift, as a 32-bit value can't be shifted by 32. The next line moves the start to 1970 and
  // divides by 10000 ticks per millisecond.
  const int64_t ticks = (static_cast<int64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
  return (ticks - 116444736000000000LL) / 10000;
}

std::wstring Minutes(int n) {
  return I18nFormat("sidebar.folderPreview.lastOpened.minutes", {I18nFormatInteger(n)});
}

// Under an hour the elapsed time decides: 23:59 to 00:10 is 11 minutes, not yesterday. After that
// calendar days count: 23:59 to 01:30 is yesterday though only 91 minutes passed, and 7 March
// 18:00 to 10 March noon is 3 days though less than three full days passed. Gaps below a minute
// and times ahead of now are raised to 1 minute.
TEST(FolderPreviewLastOpenedTest, TextsFollowElapsedTimeAndLocalCalendarDays) {
  const int64_t noon = LocalMs(2026, 3, 10, 12, 0);
  const int64_t midnightPast = LocalMs(2026, 3, 10, 0, 10);
  struct Case {
    int64_t then;
    int64_t now;
    std::wstring text;
  } cases[] = {
      {0, noon, L""},
      {noon - 30 * 1000, noon, Minutes(1)},
      {noon - 3599999, noon, Minutes(59)},
      {noon + 5 * 60 * 1000, noon, Minutes(1)},  // ahead of now
      {noon - 3600 * 1000, noon, I18nPlural("sidebar.folderPreview.lastOpened.hours", 1)},
      {LocalMs(2026, 3, 9, 23, 59), midnightPast, Minutes(11)},
      {LocalMs(2026, 3, 9, 23, 59), LocalMs(2026, 3, 10, 1, 30),
       I18nString("sidebar.folderPreview.lastOpened.yesterday")},
      {LocalMs(2026, 3, 7, 18, 0), noon, I18nPlural("sidebar.folderPreview.lastOpened.days", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FolderPreviewLastOpened(c.then, c.now), c.text) << c.then << " " << c.now;
  }
  EXPECT_NE(Minutes(1), I18nString("sidebar.folderPreview.lastOpened.yesterday"));
}

SidebarRow Page(const std::string& id, const std::string& url, const std::string& title) {
  SidebarRow row;
  row.id = id;
  row.url = url;
  row.title = title;
  return row;
}

// Answers from public fields that the tests overwrite between steps. The controller is given its
// address, so it must outlive the controller; as a fixture member it does, since a test body's
// locals are destroyed first.
class TestPreviewHost : public IxoFolderPreviewHost {
 public:
  HWND Hwnd() override { return owner; }
  IxoPalette* Palette(IxoPalette* out) override {
    *out = palette;
    return out;
  }
  void FolderChildren(std::vector<SidebarRow>* out, const std::string& folderId) override {
    ++childCalls;
    *out = tree[folderId];
  }
  bool AnchorRect(RECT* out, const SidebarItemKey& key) override {
    // False means the row isn't on screen, and out is left untouched. It also covers a request for
    // a folder other than anchorKey.
    if (!anchorShown || key.id != anchorKey) return false;
    *out = anchor;
    return true;
  }
  bool CanShow() override { return canShow; }
  void OpenItem(const SidebarRow& item, int, int) override { opened.push_back(item); }
  void InvalidateOwner() override { ++changed; }
  bool FaviconPixels(const std::string& url, std::vector<uint32_t>* pixels, int* width,
                     int* height) override {
    if (url != iconUrl) return false;
    pixels->assign(16 * 16, 0xff2060d0u);
    *width = 16;
    *height = 16;
    return true;
  }

  HWND owner = nullptr;
  IxoPalette palette;
  std::map<std::string, std::vector<SidebarRow>> tree;
  RECT anchor{};
  std::string anchorKey = "folder";
  bool anchorShown = true;
  bool canShow = true;
  std::vector<SidebarRow> opened;
  int changed = 0;
  int childCalls = 0;
  std::string iconUrl = "https://alpha.example/";
};

class FolderPreviewWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    const RECT bounds{40, 40, 840, 640};
    host_.owner = ixo_sidebar_test::CreatePopupOwner(&bounds);
    ASSERT_TRUE(host_.owner);
    SetForegroundWindow(host_.owner);
    host_.palette.popupBackground = RGB(250, 250, 250);
    host_.palette.ink = RGB(0, 0, 0);
    host_.palette.text = RGB(25, 25, 25);
    host_.palette.textSecondary = RGB(110, 110, 110);
    host_.palette.border = RGB(200, 200, 200);
    // A row in the left part of the owner window.
    host_.anchor = {60, 200, 300, 236};
    SidebarRow split = Page("split", "https://beta.example/one", "Beta one");
    split.secondaryUrl = "https://gamma.example/";
    split.secondaryTitle = "";
    SidebarRow inner;
    inner.id = "inner";
    inner.isFolder = true;
    SidebarRow alpha = Page("a", "https://alpha.example/", "Alpha");
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const int64_t nowMs =
        ((static_cast<int64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime) -
         116444736000000000LL) / 10000;
    // Counted back from the real clock, so the text stays at 20 minutes only if the preview opens
    // within a minute.
    alpha.lastOpened = nowMs - 20 * 60 * 1000;
    host_.tree["folder"] = {alpha, inner, split};
    // The title repeats a URL that has a user name, an IPv6 host and a port; the preview is
    // expected to show just the host, [::1].
    host_.tree["inner"] = {Page("d", "https://user@[::1]:8080/x", "https://user@[::1]:8080/x")};
    ASSERT_TRUE(ixo_test::WaitForForeground(host_.owner));
  }
  void TearDown() override {
    // (900, 700) is outside the owner, which ends at (840, 640), so the pointer doesn't rest on a
    // row when the next test starts.
    ixo_test::RunXdotool(L"mousemove 900 700");
    DestroyWindow(host_.owner);
  }

  // The real pointer to a screen point, returned once this thread has had
  // the move.
  static bool MoveTo(POINT p) {
    return ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(p.x) + L" " +
                                      std::to_wstring(p.y));
  }
  POINT AnchorCentre() const {
    return {(host_.anchor.left + host_.anchor.right) / 2,
            (host_.anchor.top + host_.anchor.bottom) / 2};
  }
  FolderPreviewRequest FolderRequest() const {
    FolderPreviewRequest request;
    request.folderId = "folder";
    request.title = L"Reading";
    return request;
  }
  // Rests the real pointer on the folder row past the delay.
  void RestOnFolder(FolderPreviewController* controller, const FolderPreviewRequest& request) {
    // The pointer goes first because it has to be on the row when the delay ends. A fatal check in
    // here leaves only this helper, so callers check IsOpen() themselves.
    ASSERT_TRUE(MoveTo(AnchorCentre()));
    controller->Request(&request);
    // The end of pending() says only that the wait is over. It also ends when the preview is
    // refused, which a later test relies on.
    ASSERT_TRUE(ixo_test::WaitForState([&] { return !controller->pending(); },
                                       "the folder preview's show delay to end"));
  }
  // Searches top-level windows by class, so it returns null when no preview exists and can't tell
  // two of them apart.
  static HWND PreviewWindow() { return FindWindowExW(nullptr, nullptr, kFolderPreviewClass, nullptr); }

  TestPreviewHost host_;
};

TEST_F(FolderPreviewWindowTest, ARestOnTheFolderOpensItBesideTheRowAndEnterOpensTheWholeSplit) {
  FolderPreviewController controller(&host_);
  ASSERT_TRUE(MoveTo(AnchorCentre()));
  const FolderPreviewRequest request = FolderRequest();
  controller.Request(&request);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(controller.IsOpen()) << "shown before the delay";
  EXPECT_TRUE(controller.pending());
  ASSERT_TRUE(ixo_test::WaitForState([&] { return controller.IsOpen(); }, "the folder preview"));
  IxoFolderPreview* preview = controller.open();
  HWND window = PreviewWindow();
  ASSERT_TRUE(window);
  // The host is notified once on opening; the count reaches 2 after the close at the end.
  EXPECT_EQ(host_.changed, 1);
  // Alpha, the nested page, and both panes of the split.
  ASSERT_EQ(preview->entries().size(), 4u);
  // Entries keep the tree's order, with the subfolder replaced by its page: Alpha, the nested
  // page, Beta one, then the split's second pane, named by its URL's host.
  EXPECT_EQ(preview->entries()[1].display, L"[::1]");
  EXPECT_EQ(preview->entries()[3].display, L"gamma.example");
  EXPECT_FALSE(preview->entries()[0].iconPixels.empty());
  EXPECT_EQ(preview->entries()[0].lastOpened, Minutes(20));
  EXPECT_TRUE(preview->entries()[1].lastOpened.empty());
  RECT r{};
  GetWindowRect(window, &r);
  // The anchor lies in the owner's left half: the popover goes to its right.
  EXPECT_EQ(r.left, host_.anchor.right + 4);
  // The centre of the first list row is 49 + 4 + 22 = 75 px below the window's top, which puts it
  // level with the folder row's centre: 218 - 75 = 143.
  EXPECT_EQ(r.top, AnchorCentre().y - 75);
  EXPECT_EQ(r.right - r.left, 280);
  // 57 is the 49 px above the list plus 4 px of padding at both ends; four rows of 44 bring it to
  // 233.
  EXPECT_EQ(r.bottom - r.top, 57 + 44 * 4);
  ASSERT_TRUE(preview->search_field());
  EXPECT_EQ(GetFocus(), preview->search_field());
  // Across the gap onto the list: it stays, and hover selects the row.
  ASSERT_TRUE(MoveTo({host_.anchor.right + 2, AnchorCentre().y}));
  // The popover's own ticks past its leave delay: only that shows the gap keeps it.
  ASSERT_TRUE(ixo_test::PastFolderPreviewLeaveDelay(controller));
  ASSERT_TRUE(controller.IsOpen());
  // The centre of the second row: 49 px above the list, 4 of padding, one whole row of 44 and half
  // a row.
  ASSERT_TRUE(MoveTo({r.left + 100, r.top + 49 + 4 + 44 + 22}));
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] { return controller.IsOpen() && controller.open()->selected() == 1; },
      "the hovered row to be selected"));
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(r, nullptr, ixo_test::ExeDir() + L"\\folder_preview.png"));

  // Typing filters by title or URL; the window shrinks to the match.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"type gamma"));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return controller.IsOpen() && controller.open()->filtered().size() == 1u; },
      "the list filtered to one row"));
  EXPECT_EQ(controller.open()->selected(), 0);
  GetWindowRect(window, &r);
  EXPECT_EQ(r.bottom - r.top, 57 + 44);
  // A search text keeps it open away from the row.
  ASSERT_TRUE(MoveTo({700, 600}));
  // The popover's own ticks past its leave delay: only that shows it stays open.
  ASSERT_TRUE(ixo_test::PastFolderPreviewLeaveDelay(controller));
  ASSERT_TRUE(controller.IsOpen());
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Return"));
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !controller.IsOpen(); },
                                     "Return to close the preview"));
  EXPECT_FALSE(IsWindow(window));
  ASSERT_EQ(host_.opened.size(), 1u);
  // The entry picked was the split's second pane, yet the host receives the whole stored row with
  // its secondary URL.
  EXPECT_EQ(host_.opened[0].id, "split");
  EXPECT_EQ(host_.opened[0].secondaryUrl, "https://gamma.example/");
  EXPECT_EQ(host_.changed, 2);
}

// The empty search field shows its grey hint ("Search Reading") while it has
// the keys; typing takes it away, and the keys that close the preview from
// inside the field close it with its hint.
TEST_F(FolderPreviewWindowTest, TheEmptySearchFieldShowsItsHintUntilSomethingIsTyped) {
  // Polls for up to 4 seconds and pumps messages between checks, because the field's typing and
  // painting are handled on this thread. The condition is evaluated once more after the deadline.
  auto waitFor = [](const std::function<bool()>& done) {
    const uint64_t until = GetTickCount64() + 4000;
    while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
    return done();
  };
  for (const wchar_t* closing : {L"key Escape", L"key Return"}) {
    SCOPED_TRACE(closing);
    FolderPreviewController controller(&host_);
    const FolderPreviewRequest request = FolderRequest();
    RestOnFolder(&controller, request);
    ASSERT_TRUE(waitFor([&] { return controller.IsOpen(); }));
    HWND field = controller.open()->search_field();
    ASSERT_TRUE(waitFor([&] { return GetFocus() == field; }));
    EXPECT_TRUE(waitFor([&] { return ixo_test::EditHintShows(field); })) << "no hint";
    RECT r{};
    GetWindowRect(PreviewWindow(), &r);
    ASSERT_TRUE(
        ixo_test::SaveScreenAreaPng(r, nullptr, ixo_test::ExeDir() + L"\\folder_preview_hint.png"));
    ASSERT_TRUE(ixo_test::RunXdotool(L"type a"));
    ASSERT_TRUE(waitFor([&] { return GetWindowTextLengthW(field) == 1; }));
    EXPECT_TRUE(waitFor([&] { return ixo_test::EditHintInk(field) == 0; }))
        << "the hint stays over the typed text";
    ASSERT_TRUE(ixo_test::RunXdotool(closing));
    // The handle was taken before the close, so this shows that the field was destroyed with the
    // preview, not just hidden.
    EXPECT_TRUE(waitFor([&] { return !controller.IsOpen() && !IsWindow(field); }));
  }
}

TEST_F(FolderPreviewWindowTest, NothingShowsWhenThePointerLeftOrTheFolderIsEmptyOrRefused) {
  FolderPreviewController controller(&host_);
  FolderPreviewRequest request = FolderRequest();
  // Off the row when the delay ends.
  const auto delayEnded = [&] {
    return ixo_test::WaitForState([&] { return !controller.pending(); },
                                  "the folder preview's show delay to end");
  };
  ASSERT_TRUE(MoveTo({700, 600}));
  controller.Request(&request);
  ASSERT_TRUE(delayEnded());
  EXPECT_FALSE(controller.IsOpen());
  // Back on the row, so from here on the pointer's place can't be what keeps the preview shut.
  ASSERT_TRUE(MoveTo(AnchorCentre()));
  // A null request cancels the wait.
  controller.Request(&request);
  controller.Request(nullptr);
  EXPECT_FALSE(controller.pending());
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(controller.IsOpen());
  // The host refuses.
  host_.canShow = false;
  controller.Request(&request);
  ASSERT_TRUE(delayEnded());
  EXPECT_FALSE(controller.IsOpen());
  host_.canShow = true;
  // Only empty subfolders.
  host_.tree["hollow"] = {host_.tree["folder"][1]};
  // The hollow folder holds just this subfolder, so with its page gone no page is left at any
  // depth.
  host_.tree["inner"].clear();
  // The anchor has to follow the new folder. Otherwise AnchorRect would return false and the
  // preview could stay shut for that reason instead of for its empty rows.
  host_.anchorKey = "hollow";
  request.folderId = "hollow";
  controller.Request(&request);
  ASSERT_TRUE(delayEnded());
  EXPECT_FALSE(controller.IsOpen());
  EXPECT_FALSE(PreviewWindow());
  EXPECT_EQ(host_.changed, 0);
}

TEST_F(FolderPreviewWindowTest, LeavingBothClosesItAndTheSameFolderIsNotReopened) {
  FolderPreviewController controller(&host_);
  const FolderPreviewRequest request = FolderRequest();
  RestOnFolder(&controller, request);
  ASSERT_TRUE(controller.IsOpen());
  IxoFolderPreview* first = controller.open();
  const int calls = host_.childCalls;
  // Hovering the open folder again neither waits nor reopens.
  controller.Request(&request);
  EXPECT_FALSE(controller.pending());
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(controller.open(), first);
  EXPECT_EQ(host_.childCalls, calls);
  ASSERT_TRUE(MoveTo({700, 600}));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(controller.IsOpen()) << "closed before the leave delay";
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !controller.IsOpen(); },
                                     "the preview to close once the pointer left"));
  EXPECT_FALSE(PreviewWindow());
  // A row that scrolls out of the sidebar closes it at the next tick.
  RestOnFolder(&controller, request);
  // A folder that has closed can open again; the request is ignored only while that folder is
  // already open.
  ASSERT_TRUE(controller.IsOpen());
  // The pointer still rests on the row, so the close has to come from AnchorRect returning false.
  host_.anchorShown = false;
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !controller.IsOpen(); },
                                     "the preview to close at the next tick"));
}

TEST_F(FolderPreviewWindowTest, TwelveRowsScrollAndTheSelectionWrapsAround) {
  std::vector<SidebarRow> many;
  for (int i = 0; i < 12; ++i) {
    many.push_back(Page("p" + std::to_string(i), "https://site" + std::to_string(i) + ".example/",
                        "Page " + std::to_string(i)));
  }
  host_.tree["folder"] = many;
  // A row in the owner's right half: the popover goes to the left.
  host_.anchor = {560, 200, 800, 236};
  FolderPreviewController controller(&host_);
  const FolderPreviewRequest request = FolderRequest();
  RestOnFolder(&controller, request);
  ASSERT_TRUE(controller.IsOpen());
  IxoFolderPreview* preview = controller.open();
  RECT r{};
  GetWindowRect(preview->Hwnd(), &r);
  // The row's centre, 680, is right of the owner's centre, 440, so the window ends 4 px before the
  // row, at 556.
  EXPECT_EQ(r.right, host_.anchor.left - 4);
  EXPECT_EQ(r.bottom - r.top, 277);
  // The largest scroll offset is the content height less the capped window height: 8 + 49 + 528 -
  // 277 = 308.
  const int overflow = 2 * 4 + 49 + 44 * 12 - 277;
  // Going up from the top wraps to the last row and scrolls to the end; one step down wraps back
  // to row 0 and offset 0.
  preview->MoveSelection(-1);
  EXPECT_EQ(preview->selected(), 11);
  EXPECT_EQ(preview->scroll(), overflow);
  preview->MoveSelection(1);
  EXPECT_EQ(preview->selected(), 0);
  EXPECT_EQ(preview->scroll(), 0);
  // One wheel notch scrolls one row.
  SendMessageW(preview->Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)),
               MAKELPARAM(r.left + 10, r.top + 100));
  // SendMessageW returns after the window has handled the wheel, so the offset can be read at
  // once. A delta of -120 is one notch towards the user and moves the list on by 44 px.
  EXPECT_EQ(preview->scroll(), 44);
  ASSERT_TRUE(ixo_test::WaitForPainted(preview->Hwnd()));
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(r, nullptr,
                                          ixo_test::ExeDir() + L"\\folder_preview_scrolled.png"));
  // Spaces only: the full list and no selection; no match: the no-results height.
  SetWindowTextW(preview->search_field(), L"   ");
  EXPECT_EQ(preview->filtered().size(), 12u);
  EXPECT_EQ(preview->selected(), -1);
  SetWindowTextW(preview->search_field(), L"zzz");
  EXPECT_TRUE(preview->filtered().empty());
  GetWindowRect(preview->Hwnd(), &r);
  EXPECT_EQ(r.bottom - r.top, 89);
  ASSERT_TRUE(ixo_test::WaitForPainted(preview->Hwnd()));
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(r, nullptr,
                                          ixo_test::ExeDir() + L"\\folder_preview_empty.png"));
  SetWindowTextW(preview->search_field(), L"");
  EXPECT_EQ(preview->filtered().size(), 12u);
  controller.Close();
  EXPECT_FALSE(controller.IsOpen());
  EXPECT_FALSE(PreviewWindow());
}

}  // namespace
}  // namespace ixo_client
