// Kiosk windows of the built-in coordinator on the stand-in engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/ixo_popup_watch.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_kiosk_window.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

TEST(CoordinatorKioskTest, AKioskWindowOfTheEngineGetsAKioskShellThatOffersTheSpaces) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  const WindowId window = built.engine().OpenWindowForTesting(
      ixo_framework::kKiosk, "Default", "Kiosk page", "https://kiosk.example/");
  ASSERT_GT(window, 0);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return built.coordinator().shell_table().FindKiosk(window) != nullptr; },
      "the kiosk window to be hosted"));
  IxoHostedKiosk* hosted = built.coordinator().shell_table().FindKiosk(window);
  ASSERT_NE(hosted, nullptr);
  HWND hwnd = hosted->window_handle();
  ASSERT_NE(hwnd, nullptr);
  wchar_t name[32] = {};
  // The count includes the terminating null, so at most 30 characters of the class name arrive; a
  // longer name would be cut and fail the comparison below.
  GetClassNameW(hwnd, name, 31);
  EXPECT_STREQ(name, kKioskShellClass);
  const auto* engine_window = built.engine().FindWindow(window);
  ASSERT_NE(engine_window, nullptr);
  // The engine's own top window has to sit inside the shell's window, which shows that the shell
  // hosts this page and was not merely listed in the table for it.
  EXPECT_EQ(GetParent(engine_window->top), hwnd);
  auto* kiosk = dynamic_cast<IxoKioskShell*>(hosted);
  ASSERT_NE(kiosk, nullptr);
  // The Space manager's Spaces are offered, the current one selected.
  EXPECT_FALSE(kiosk->spaces().empty());
  EXPECT_FALSE(kiosk->selected_space().empty());
}

// The Space a kiosk selects is the one the first user window shows: an
// agent's window made before it shows the agent's own Space, no place for
// the page.
TEST(CoordinatorKioskTest, TheSelectedSpaceIsTheFirstUserWindowsNotAnAgentWindows) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  // The agent's window has to be hosted before the user's, so that a kiosk simply taking the first
  // window of the table would pick the wrong Space. The check that `agent` is below `shell_id`
  // keeps this order from being lost unnoticed.
  const int64_t agent = OpenAgentTaskWindow(coordinator, "kiosk-task", "Kiosk Agent");
  ASSERT_GT(agent, 0) << "no agent window";
  const std::string agent_space = coordinator.shell_table().Find(agent)->CurrentSpaceId();
  ASSERT_FALSE(agent_space.empty());

  const WindowId user = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default",
                                                            "First", "https://first.example/");
  ASSERT_GT(user, 0);
  int64_t shell_id = 0;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        // Zero stands for a window the table does not list yet. Id and shell are looked up again
        // at each poll, so no pointer outlives a change of the table.
        shell_id = coordinator.shell_table().IdForKey(user).value_or(0);
        IxoHostedShell* shell = coordinator.shell_table().Find(shell_id);
        return shell && shell->window_handle() && !shell->CurrentSpaceId().empty();
      },
      "the user window to be hosted"));
  ASSERT_LT(agent, shell_id) << "the agent's window comes first in the table";
  const std::string first_space = coordinator.shell_table().Find(shell_id)->CurrentSpaceId();
  // Moving the user window off its first Space makes the expected answer specific: a kiosk that
  // selected the Space the window started on would fail, as only the one it shows now matches
  // `user_space`.
  coordinator.windows().CreateNumberedSpace(shell_id, /*with_new_profile=*/false);
  std::string user_space;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        user_space = coordinator.shell_table().Find(shell_id)->CurrentSpaceId();
        return !user_space.empty() && user_space != first_space;
      },
      "the user window to show a Space of its own"));

  const WindowId window = built.engine().OpenWindowForTesting(
      ixo_framework::kKiosk, "Default", "Kiosk page", "https://kiosk.example/");
  ASSERT_GT(window, 0);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return coordinator.shell_table().FindKiosk(window) != nullptr; },
      "the kiosk window to be hosted"));
  auto* kiosk = dynamic_cast<IxoKioskShell*>(coordinator.shell_table().FindKiosk(window));
  ASSERT_NE(kiosk, nullptr);
  EXPECT_NE(kiosk->selected_space(), agent_space) << "the kiosk offers the agent's Space";
  EXPECT_EQ(kiosk->selected_space(), user_space);
}

// Opens a kiosk page of the engine and waits until its window is in front,
// painted, with its toolbar laid out.
IxoKioskShell* OpenKioskInFront(BuiltInCoordinator& built) {
  const WindowId window = built.engine().OpenWindowForTesting(
      ixo_framework::kKiosk, "Default", "Kiosk page", "https://kiosk.example/page");
  if (window <= 0) return nullptr;
  IxoKioskShell* kiosk = nullptr;
  // ASSERT macros need a void function, so failures here are recorded with EXPECT and a missing
  // kiosk is reported as null, which callers must check. A kiosk that is hosted but does not come
  // to the front or paint in time is still returned, with the test already marked failed.
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] {
        kiosk = dynamic_cast<IxoKioskShell*>(built.coordinator().shell_table().FindKiosk(window));
        return kiosk && kiosk->window_handle() && !kiosk->url().empty();
      },
      "the kiosk window to be hosted with its page"));
  if (!kiosk) return nullptr;
  HWND hwnd = kiosk->window_handle();
  SetForegroundWindow(hwnd);
  EXPECT_TRUE(ixo_test::WaitForForeground(hwnd));
  EXPECT_TRUE(ixo_test::WaitForPainted(hwnd));
  return kiosk;
}

// "x y" of the middle of `rect` of the kiosk's client area, on the screen.
std::wstring ScreenMiddle(IxoKioskShell* kiosk, const RECT& rect) {
  // The mouse is moved in screen coordinates while the layout is in client ones. A button from 10
  // to 30 has its middle at 20; with the client area starting at 100 on the screen, the result is
  // 120.
  POINT middle{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ClientToScreen(kiosk->window_handle(), &middle);
  return std::to_wstring(middle.x) + L" " + std::to_wstring(middle.y);
}

// An empty result covers a clipboard that could not be opened, one without Unicode text and a
// failed lock alike. The text is copied before the clipboard is closed, because the handle stays
// the clipboard's and must be neither freed nor used after that.
std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// Owns the clipboard; when `refuse`, the next window that empties it finds
// it closed under itself (this thread's clipboard, closed by its old owner),
// so the text put next is refused.
struct ClipboardOwner {
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    // EmptyClipboard sends this message to the old owner before the new text is put, so `emptied`
    // tells that a copy was begun, not that it succeeded.
    if (message == WM_DESTROYCLIPBOARD && current) {
      current->emptied = true;
      if (current->refuse) CloseClipboard();
      return 0;
    }
    return DefWindowProcW(hwnd, message, w, l);
  }
  explicit ClipboardOwner(bool refuse_next) : refuse(refuse_next) {
    // Set before the window exists, since Proc reaches the object only through this static
    // pointer. It holds one owner, so two must not be alive at once.
    current = this;
    WNDCLASSW type{};
    type.lpfnWndProc = &Proc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"IxoTestClipboardOwner";
    // The second owner of a test registers the same class name again, which fails harmlessly: the
    // first registration remains, with the same Proc.
    RegisterClassW(&type);
    hwnd = CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           type.hInstance, nullptr);
    if (hwnd && OpenClipboard(hwnd)) {
      // Emptying while the clipboard is open for `hwnd` makes that window the owner, and only the
      // owner is told of the next emptying.
      EmptyClipboard();
      const wchar_t before[] = L"text before";
      // The size is in bytes and takes in the terminating null: 11 characters and the null make 12
      // wide characters, 24 bytes. Clipboard memory has to be movable.
      if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(before))) {
        memcpy(GlobalLock(memory), before, sizeof(before));
        GlobalUnlock(memory);
        // Once accepted, the memory belongs to the system; it is freed here only when it was
        // refused.
        if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
      }
      CloseClipboard();
    }
  }
  ~ClipboardOwner() {
    // Cleared first, so that messages sent while the window is destroyed go to the default
    // procedure and not to an object on its way out.
    current = nullptr;
    if (hwnd) DestroyWindow(hwnd);
  }
  static inline ClipboardOwner* current = nullptr;
  bool refuse;
  bool emptied = false;
  HWND hwnd = nullptr;
};

// The copy-link button's check mark says the link is on the clipboard: a
// clipboard that refuses the text gets no mark.
TEST(CoordinatorKioskTest, TheCopyLinkMarkShowsOnlyWhenTheClipboardTookTheLink) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoKioskShell* kiosk = OpenKioskInFront(built);
  ASSERT_NE(kiosk, nullptr);
  const RECT button = kiosk->Layout().copyLink;
  ASSERT_FALSE(IsRectEmpty(&button));
  const std::wstring at = ScreenMiddle(kiosk, button);
  struct Case {
    const char* name;
    bool refuse;
  };
  for (const Case& c : {Case{"refused", true}, Case{"taken", false}}) {
    SCOPED_TRACE(c.name);
    ClipboardOwner owner(c.refuse);
    ASSERT_NE(GetClipboardOwner(), nullptr);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + at + L" click 1"));
    // The wait is for the emptying, which both cases reach; waiting for the mark would time out in
    // the refused case.
    ASSERT_TRUE(ixo_test::WaitForState([&] { return owner.emptied; },
                                       "the click to empty the clipboard"));
    ASSERT_TRUE(ixo_test::WaitForPainted(kiosk->window_handle()));
    EXPECT_EQ(kiosk->copied(), !c.refuse);
    EXPECT_EQ(ClipboardText() == L"https://kiosk.example/page", !c.refuse);
    if (!c.refuse) {
      RECT area{};
      GetWindowRect(kiosk->window_handle(), &area);
      EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
          area, nullptr, ixo_test::ExeDir() + L"\\ixo_coordinator_kiosk_copied.png"));
      // The mark is temporary, so the picture is taken before this wait.
      EXPECT_TRUE(ixo_test::WaitForState([&] { return !kiosk->copied(); },
                                         "the check mark to go back"));
    }
  }
}

// The Space menu acts on the Space a person picked, though the list under it
// changed while it was open; a Space gone meanwhile takes nothing.
TEST(CoordinatorKioskTest, TheSpaceMenuMovesIntoThePickedSpaceThoughTheListChanged) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  const WindowId user = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default",
                                                            "First", "https://first.example/");
  ASSERT_GT(user, 0);
  int64_t shell_id = 0;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        shell_id = coordinator.shell_table().IdForKey(user).value_or(0);
        IxoHostedShell* shell = coordinator.shell_table().Find(shell_id);
        return shell && shell->window_handle() && !shell->CurrentSpaceId().empty();
      },
      "the user window to be hosted"));
  const auto current = [&] { return coordinator.shell_table().Find(shell_id)->CurrentSpaceId(); };
  // With the Space the window began on, this makes at least four. The first case deletes one, and
  // the second still needs three offered: the largest index is 1, and the size must exceed 2.
  for (int made = 0; made < 3; ++made) {
    const std::string before = current();
    coordinator.windows().CreateNumberedSpace(shell_id, /*with_new_profile=*/false);
    ASSERT_TRUE(ixo_test::WaitForState([&] { return current() != before; },
                                       "the user window to show its new Space"));
  }
  IxoKioskShell* kiosk = OpenKioskInFront(built);
  ASSERT_NE(kiosk, nullptr);

  struct Case {
    const char* name;
    size_t deleted;  // entry deleted while the menu is open
    size_t picked;   // entry picked from the open menu
  };
  for (const Case& c : {Case{"the picked Space went away", 0, 0},
                        Case{"an earlier Space went away", 0, 1}}) {
    SCOPED_TRACE(c.name);
    kiosk->RefreshFromEngine();
    // A copy, taken before the menu opens: it keeps the ids in the order the menu shows them,
    // whatever happens to the kiosk's list afterwards.
    const std::vector<KioskSpaceEntry> offered = kiosk->spaces();
    ASSERT_GT(offered.size(), std::max(c.deleted, c.picked) + 1);
    const std::string shown = current();
    const std::string gone = offered[c.deleted].id;
    // Neither the deleted nor the picked Space may be the one on show, or the window would have to
    // leave it for another reason, or a successful pick would change nothing to see.
    ASSERT_NE(gone, shown);
    ASSERT_NE(offered[c.picked].id, shown);
    ASSERT_TRUE(ixo_test::WaitForPainted(kiosk->window_handle()));
    const RECT arrow = kiosk->Layout().splitArrow;
    ASSERT_FALSE(IsRectEmpty(&arrow));
    bool deleted = false;
    {
      ixo_test::PopupWatch watch(12000);
      watch.onOpen = [&](HWND) {
        // Another device deletes a Space; the page updates.
        deleted = coordinator.space_undo().DeleteSpace(gone);
        // The list now shrinks under the open menu. With A, B, C offered and A deleted, index 1 of
        // the new list is C, while the person still picks B; a pick resolved by position would
        // land in the wrong Space.
        kiosk->OnWindowChanged();
        std::wstring keys = L"key";
        // The first Down highlights the first entry, so entry 0 takes one press and entry 1 takes
        // two.
        for (size_t down = 0; down <= c.picked; ++down) keys += L" Down";
        ixo_test::RunXdotool(keys + L" Return");
      };
      ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenMiddle(kiosk, arrow) + L" click 1"));
      // Both halves are needed: before the click no menu is open either, and a count of openings
      // alone would be met while the menu is still up.
      ASSERT_TRUE(ixo_test::WaitForState([&] { return watch.openings() > 0 && !watch.open(); },
                                         "the Space menu to open and close"));
    }
    // Also false when the menu never opened and the callback did not run.
    ASSERT_TRUE(deleted) << "the Space " << gone << " was not deleted";
    ASSERT_TRUE(ixo_test::WaitForMenusClosed());
    if (c.picked == c.deleted) {
      EXPECT_EQ(current(), shown) << "the page moved into another Space";
    } else {
      const std::string picked = offered[c.picked].id;
      EXPECT_TRUE(ixo_test::WaitForState([&] { return current() == picked; },
                                         "the user window to show the picked Space"))
          << "shows " << current();
    }
  }
}

}  // namespace
}  // namespace ixo_client
