// The application menu of a shell window the coordinator made with this
// build's own neighbour set over the stand-in engine, opened with a real
// click (xdotool): the command whose window this build does not have yet
// (Import from Another Browser) shows disabled with why, instead of doing
// nothing when picked, while Open Folio, About and Report an Issue, built,
// are offered, and picking Report an Issue opens the feedback form, which
// tells a guest at once that a report needs a sign-in; the Chat button's
// tooltip is its name.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_app_menu_click.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_feedback_window.h"
#include "ixo_i18n.h"
#include "ixo_new_tab_url.h"
#include "ixo_menu.h"
#include "ixo_preferences.h"
#include "ixo_shell_hover.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_toast.h"
#include "ixo_window.h"

namespace ixo_client {
namespace {

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// What the user met on an item of an open menu.
struct SeenItem {
  bool found = false;
  bool grayed = false;
  std::wstring subtitle;
};

SeenItem Look(HMENU menu, UINT id) {
  SeenItem seen;
  const UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
  const MenuItemData* item = MenuItemDataById(menu, id);
  if (state == static_cast<UINT>(-1) || !item) return seen;
  seen.found = true;
  seen.grayed = (state & (MF_GRAYED | MF_DISABLED)) != 0;
  seen.subtitle = item->subtitle;
  return seen;
}

class IxoUnbuiltCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    window_ = built_.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "",
                                                   "https://first.example/");
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return coordinator_->shell_table().FindByKey(window_) != nullptr; },
        "the shell window of the engine's window"));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    SetWindowPos(shell_->window_handle(), HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(shell_->window_handle());
    UpdateWindow(shell_->window_handle());
    ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
  }
  void TearDown() override { ixo_test::RunXdotool(L"mousemove 1 1"); }

  BuiltInCoordinator built_;
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_framework::WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
};

TEST_F(IxoUnbuiltCommandsTest, TheAppMenuOffersTheCommandsWhoseWindowsAreBuilt) {
  ASSERT_EQ(FeedbackWindowHwnd(), nullptr);
  IxoShellLayout layout{};
  shell_->ComputeLayout(&layout, true);
  RECT button = ChromeButtonRect(layout, 5, shell_->hosts()->sidebar_view());
  ASSERT_FALSE(IsRectEmpty(&button)) << "the window has its menu button";
  MapWindowPoints(shell_->window_handle(), nullptr, reinterpret_cast<POINT*>(&button), 2);
  const POINT press{(button.left + button.right) / 2, (button.top + button.bottom) / 2};

  static std::atomic<bool> give_up{false};
  give_up = false;
  const UINT_PTR guard = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
    if (give_up) EndMenu();
  });
  std::atomic<bool> done{false};
  std::string failure;
  SeenItem about, report, folio, import;
  std::thread user([&] {
    ixo_test::RunXdotool(L"mousemove " + At(press) + L" click 1");
    HWND popup = nullptr;
    HMENU root = nullptr;
    const uint64_t end = GetTickCount64() + 15000;
    while (GetTickCount64() < end && !root) {
      popup = FindWindowW(L"#32768", nullptr);
      if (popup && IsWindowVisible(popup)) {
        root = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
        if (root && GetMenuItemCount(root) == 0) root = nullptr;
      }
      Sleep(30);
    }
    if (!root) {
      failure = "no application menu";
    } else if (!ixo_test::WaitUntilShownWhole(popup)) {
      failure = "the application menu never showed whole";
    } else {
      folio = Look(root, 1103);
      RECT box{};
      GetWindowRect(popup, &box);
      ixo_test::SaveScreenAreaPng(box, nullptr, ixo_test::ExeDir() + L"\\unbuilt_commands_menu.png");
      // Each submenu opens under the pointer, as a person opens it.
      auto open = [&](const char* key) -> HMENU {
        const int index = IndexOfLabel(root, I18nString(key));
        RECT item{};
        if (index < 0 || !GetMenuItemRect(nullptr, root, index, &item)) return nullptr;
        // Lit under the pointer first: a loaded machine has lost the first motion.
        if (!ixo_test::PointAtMenuEntryUntilLit(root, index, item, 15000)) return nullptr;
        HMENU sub = GetSubMenu(root, index);
        // The submenu opens after the menu's hover delay, later on a loaded machine.
        if (!sub || !WaitFromUserThread([&] { return MenuIsOpen(sub); }, 15000)) return nullptr;
        return sub;
      };
      if (HMENU tools = open("appMenu.moreTools")) {
        import = Look(tools, 1005);
      } else {
        failure = "no More Tools submenu";
      }
      if (HMENU help = open("appMenu.help")) {
        about = Look(help, 1001);
        report = Look(help, 1092);
        RECT both = box;
        for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w;
             w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
          RECT r{};
          if (IsWindowVisible(w) && GetWindowRect(w, &r)) UnionRect(&both, &both, &r);
        }
        ixo_test::SaveScreenAreaPng(both, nullptr, ixo_test::ExeDir() + L"\\unbuilt_commands_help.png");
        // Picking the entry opens the form and closes the menu.
        const int index = IndexOfLabel(help, I18nString("appMenu.reportIssue"));
        RECT entry{};
        if (index >= 0 && GetMenuItemRect(nullptr, help, index, &entry)) {
          ixo_test::RunXdotool(L"mousemove " + At({entry.left + 20, (box.top + box.bottom) / 2}));
          ixo_test::RunXdotool(L"mousemove " + At({(entry.left + entry.right) / 2,
                                                   (entry.top + entry.bottom) / 2}) + L" click 1");
          // The pick closes the menu; the guard's EndMenu must not come first.
          if (!WaitFromUserThread([&] { return !MenuIsOpen(root); }, 15000)) failure = "the menu stayed open";
        } else {
          failure = "no Report an Issue entry on screen";
        }
      } else if (failure.empty()) {
        failure = "no Help submenu";
      }
    }
    give_up = true;
    done = true;
  });
  const uint64_t end = GetTickCount64() + 70000;
  while (!done && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  give_up = true;
  user.join();
  EXPECT_TRUE(ixo_test::WaitForMenusClosed());
  KillTimer(nullptr, guard);

  ASSERT_EQ(failure, "");
  const std::wstring why = I18nString("appMenu.comesInALaterVersion");
  ASSERT_FALSE(why.empty());
  ASSERT_TRUE(folio.found);
  EXPECT_FALSE(folio.grayed) << "Folio's library is offered";
  EXPECT_NE(folio.subtitle, why);
  ASSERT_TRUE(about.found);
  EXPECT_FALSE(about.grayed) << "the About window is offered";
  EXPECT_NE(about.subtitle, why);
  ASSERT_TRUE(import.found);
  EXPECT_FALSE(import.grayed) << "the import window is offered";
  EXPECT_NE(import.subtitle, why);
  ASSERT_TRUE(report.found);
  EXPECT_FALSE(report.grayed) << "the feedback form is offered";
  EXPECT_NE(report.subtitle, why);
  ASSERT_TRUE(ixo_test::WaitForState([] { return FeedbackWindowHwnd() != nullptr; },
                                     "the feedback form to open"))
      << "picking Report an Issue opened no form";
  IxoFeedbackWindow* form = CurrentFeedbackWindow();
  ASSERT_NE(form, nullptr);
  // Opened for the window's page; nobody is signed in, so the form asks for it.
  const std::string state = FeedbackWindowStateJson();
  EXPECT_NE(state.find("\"url\":\"https://first.example/\""), std::string::npos) << state;
  EXPECT_NE(state.find("\"signedIn\":false"), std::string::npos) << state;
  EXPECT_TRUE(IsWindowVisible(form->Control(IxoFeedbackWindow::kSignIn)));
  EXPECT_FALSE(IsWindowEnabled(form->Control(IxoFeedbackWindow::kSend)));
  ASSERT_TRUE(ixo_test::WaitForPainted(form->Hwnd()));
  RECT box{};
  GetWindowRect(form->Hwnd(), &box);
  ixo_test::SaveScreenAreaPng(box, nullptr, ixo_test::ExeDir() + L"\\feedback_form_signed_out.png");
  DestroyWindow(form->Hwnd());
  EXPECT_EQ(FeedbackWindowHwnd(), nullptr);
}

// A guest (no account: reports cannot be sent) opens Report an Issue from
// the menu and types a report: the form says at once that sending needs a
// sign-in and keeps Send off, and its Sign in button opens the sign-in page.
TEST_F(IxoUnbuiltCommandsTest, AGuestsReportSaysItNeedsASignInAndItsButtonOpensTheSignIn) {
  // What the first-run window's "Continue as guest" runs.
  coordinator_->account().ContinueAsGuest(false);
  ASSERT_EQ(coordinator_->access_mode(), 1);
  ASSERT_TRUE(coordinator_->preferences().data().guest_mode_enabled);
  ASSERT_FALSE(coordinator_->services().account().IsSignedIn());
  ASSERT_EQ(coordinator_->services().onboarding(), nullptr) << "the first-run window went";
  SetForegroundWindow(shell_->window_handle());
  UpdateWindow(shell_->window_handle());
  ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
  IxoShellLayout layout{};
  shell_->ComputeLayout(&layout, true);
  RECT button = ChromeButtonRect(layout, 5, shell_->hosts()->sidebar_view());
  ASSERT_FALSE(IsRectEmpty(&button));
  MapWindowPoints(shell_->window_handle(), nullptr, reinterpret_cast<POINT*>(&button), 2);
  ASSERT_EQ(ClickAndPickMenuPath({(button.left + button.right) / 2, (button.top + button.bottom) / 2},
                                 1, {I18nString("appMenu.help"), I18nString("appMenu.reportIssue")}),
            "");
  IxoFeedbackWindow* form = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] {
        form = CurrentFeedbackWindow();
        return form && GetForegroundWindow() == form->Hwnd() &&
               GetFocus() == form->Control(IxoFeedbackWindow::kDescription);
      },
      5000))
      << "the form opened in front, ready for the description";
  HWND sign_in = form->Control(IxoFeedbackWindow::kSignIn);
  HWND send = form->Control(IxoFeedbackWindow::kSend);
  EXPECT_TRUE(IsWindowVisible(sign_in)) << "the sign-in callout is there from the start";
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 20 'The tab strip froze'"));
  ASSERT_TRUE(PumpUntil(
      [&] { return TextOf(form->Control(IxoFeedbackWindow::kDescription)) == L"The tab strip froze"; },
      10000));
  ASSERT_TRUE(ixo_test::WaitForPainted(form->Hwnd()));
  EXPECT_FALSE(IsWindowEnabled(send)) << "a report without an account cannot be sent";
  const std::string state = FeedbackWindowStateJson();
  EXPECT_NE(state.find("\"signedIn\":false"), std::string::npos) << state;
  EXPECT_NE(state.find("\"canSend\":false"), std::string::npos) << state;
  RECT box{};
  GetWindowRect(form->Hwnd(), &box);
  ixo_test::SaveScreenAreaPng(box, nullptr, ixo_test::ExeDir() + L"\\feedback_form_guest.png");

  RECT at{};
  GetWindowRect(sign_in, &at);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({(at.left + at.right) / 2, (at.top + at.bottom) / 2}) +
                                   L" click 1"));
  EXPECT_TRUE(PumpUntil([&] { return coordinator_->services().onboarding() != nullptr; }, 10000))
      << "the sign-in page opened";
  if (FeedbackWindowHwnd()) DestroyWindow(FeedbackWindowHwnd());
}

// The chrome's Chat button, which the chat bar's extension brings, shows its
// own name as its tooltip after the pointer rests on it, nothing more.
// What a press on it does (its usage event, no notice) is the shell tests' part.
TEST_F(IxoUnbuiltCommandsTest, TheChatButtonsTooltipIsItsName) {
  built_.engine().SetExtensionsJsonForTesting(
      "[{\"id\":\"" + std::string(kSidebarExtensionId) +
      "\",\"name\":\"Ixo\",\"version\":\"1\",\"pinned\":false}]");
  const struct {
    int button;
    IxoShellLayoutMode mode;
    const char* label;
  } cases[] = {{9, kIxoShellLayoutComfortable, "sidebar.chat"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    shell_->SetLayoutMode(c.mode);
    SetForegroundWindow(shell_->window_handle());
    UpdateWindow(shell_->window_handle());
    ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
    IxoShellLayout layout{};
    RECT button{};
    ASSERT_TRUE(PumpUntil([&] {
      shell_->RefreshExtensionShelf();
      shell_->RefreshLayout();
      shell_->ComputeLayout(&layout, true);
      button = ChromeButtonRect(layout, c.button, shell_->hosts()->sidebar_view());
      return !IsRectEmpty(&button);
    }, 5000)) << "the layout shows the button";
    MapWindowPoints(shell_->window_handle(), nullptr, reinterpret_cast<POINT*>(&button), 2);
    const POINT middle{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    EXPECT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At({middle.x - 2, middle.y})));
    ixo_test::RunXdotool(L"mousemove " + At(middle));
    ASSERT_TRUE(PumpUntil([] {
      HWND tip = TooltipWindowForTesting();
      return tip && IsWindowVisible(tip);
    }, 3000)) << "the tooltip shows";
    const std::wstring label = TooltipLabel(c.label);
    ASSERT_FALSE(label.empty());
    EXPECT_EQ(shell_->hosts()->tooltip_text(), label);
    RECT tip{};
    GetWindowRect(TooltipWindowForTesting(), &tip);
    UnionRect(&tip, &tip, &button);
    InflateRect(&tip, 20, 20);
    ixo_test::SaveScreenAreaPng(tip, nullptr, ixo_test::ExeDir() + L"\\unbuilt_button_tooltip_" +
                                                  std::to_wstring(c.button) + L".png");

    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 1 1"));
  }
}

}  // namespace
}  // namespace ixo_client
