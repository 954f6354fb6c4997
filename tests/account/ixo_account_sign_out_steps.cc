/*
 * Drives the settings window with real clicks and keys, and reports each outcome as a string that
 * is empty on success and otherwise names the step that failed. The public functions all go
 * through ClickAccountPageButton, which first has OpenAccountPage pick the menu entry and click
 * the account card, then waits for the button with the wanted command and clicks it.
 * SignOutInSettings also answers the confirmation, and RenameInSettings goes on to type into the
 * field that the click opens. The settings window is left open.
 */
#include "ixo_account_sign_out_steps.h"

#include <functional>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "common/ixo_when_window_shows.h"
#include "coordinator/ixo_coordinator_test_util.h"
#include "ixo_account_test_support.h"
#include "ixo_coordinator.h"
#include "ixo_i18n.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_settings_window_service.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "settings_window/ixo_settings_item_click.h"

namespace ixo_client {

namespace {

// A process's first settings window was seen to take over 3 s to show on a
// loaded machine, so a 5 s bound left it too little room.
constexpr int kWindowWaitMs = 20000;

// The first item of the open settings window that `match` accepts.
template <typename Match>
const IxoSettingsWindow::Item* SettingsItem(IxoSettingsWindowService& service, Match&& match) {
  IxoSettingsWindow* window = service.window();
  // No window yet counts as no match, so a caller polling with this simply keeps waiting.
  if (!window) return nullptr;
  for (const IxoSettingsWindow::Item& item : window->items()) {
    if (match(item)) return &item;
  }
  return nullptr;
}

// The account page of the settings window, opened from the shell window's
// application menu: "" with `*service` set, else the step that failed.
std::string OpenAccountPage(IxoCoordinator& coordinator, IxoShellWindow& shell,
                            IxoSettingsWindowService** service) {
  const IxoShellLayout layout = shell.hosts()->ComputeLayout(false);
  POINT at{(layout.appMenu.left + layout.appMenu.right) / 2,
           (layout.appMenu.top + layout.appMenu.bottom) / 2};
  // The layout is in client coordinates, while a real click needs a screen position.
  ClientToScreen(shell.window_handle(), &at);
  if (std::string failure = ClickAndPickMenuEntry(at, 1, I18nString("appMenu.settings"));
      !failure.empty()) {
    return "the settings entry: " + failure;
  }
  *service = dynamic_cast<IxoSettingsWindowService*>(&coordinator.services().settings_window());
  if (!*service) return "no settings window service";
  auto card = [](const IxoSettingsWindow::Item& i) { return i.kind == IxoSettingsWindow::AccountCard; };
  if (!ixo_account_test::PumpUntil(
          [&] {
            // The item test comes first because it is null while there is no window, which keeps
            // window() from being dereferenced too early.
            return SettingsItem(**service, card) &&
                   IsWindowVisible((*service)->window()->Hwnd());
          },
          kWindowWaitMs)) {
    return "the settings window did not open";
  }
  if (!ClickSettingsItem((*service)->window(), *SettingsItem(**service, card))) {
    return "the account entry";
  }
  return "";
}

// Opens the account page and clicks its button of `command` (`what` names it
// in a failure); `before`, when given, runs with the settings window first.
std::string ClickAccountPageButton(IxoCoordinator& coordinator, IxoShellWindow& shell,
                                   const char* command, const std::string& what,
                                   const std::function<void(HWND)>& before = nullptr) {
  IxoSettingsWindowService* service = nullptr;
  if (std::string failure = OpenAccountPage(coordinator, shell, &service); !failure.empty()) {
    return failure;
  }
  auto button = [command](const IxoSettingsWindow::Item& i) { return i.command == command; };
  // The card's click changes the page, so the button needs a wait of its own.
  if (!ixo_account_test::PumpUntil([&] { return SettingsItem(*service, button) != nullptr; },
                                   kWindowWaitMs)) {
    return "the account page has no " + what;
  }
  if (before) before(service->window()->Hwnd());
  // Looked up again because `before` may have moved or resized the window, as the dimming test
  // does; it must leave the button on the page.
  if (!ClickSettingsItem(service->window(), *SettingsItem(*service, button))) return "the " + what;
  return "";
}

}  // namespace

// Sets up nothing for the prompt, so a caller that wants to observe it registers before calling.
std::string ClickSignOutInSettings(IxoCoordinator& coordinator, IxoShellWindow& shell,
                                   const std::function<void(HWND)>& before) {
  return ClickAccountPageButton(coordinator, shell, "signout", "sign-out button", before);
}

// `context` must point to a std::wstring that lives as long as the registration.
void KeepPromptMessage(IxoPrompt* prompt, void* context) {
  *static_cast<std::wstring*>(context) = prompt->spec().message;
}

std::string SignOutInSettings(IxoCoordinator& coordinator, IxoShellWindow& shell,
                              std::wstring* message) {
  std::wstring shown;
  SetPromptObserverForTesting(&KeepPromptMessage, &shown);
  // The observer holds the address of `shown`. Declared after it, this guard is destroyed first
  // and clears the observer on every return.
  struct Unobserve {
    ~Unobserve() { SetPromptObserverForTesting(nullptr, nullptr); }
  } unobserve;
  // The prompt's default button is the confirmation.
  WhenWindowShows prompt(L"IxoPrompt", L"", [](HWND window) {
    // The Return key below goes to whichever window has the keyboard, so the prompt must be in
    // front.
    SetForegroundWindow(window);
    UpdateWindow(window);
    RECT area{};
    GetWindowRect(window, &area);
    // Taken before Return, which dismisses the prompt.
    ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\sign-out-confirmation.png");
    ixo_test::RunXdotool(L"key Return");
  });
  if (std::string failure = ClickAccountPageButton(coordinator, shell, "signout", "sign-out button");
      !failure.empty()) {
    return failure;
  }
  // Proves only that the prompt appeared; the tests wait separately for the first-run window.
  if (!ixo_account_test::PumpUntil([&] { return prompt.shown(); }, kWindowWaitMs)) {
    return "no confirmation was asked for";
  }
  if (message) *message = shown;
  return "";
}

std::string SignInInSettings(IxoCoordinator& coordinator, IxoShellWindow& shell) {
  return ClickAccountPageButton(coordinator, shell, "signin", "sign-in button");
}

std::string RenameInSettings(IxoCoordinator& coordinator, IxoShellWindow& shell,
                             const std::wstring& name) {
  if (std::string failure = ClickAccountPageButton(coordinator, shell, "rename", "shown name");
      !failure.empty()) {
    return failure;
  }
  auto* service = dynamic_cast<IxoSettingsWindowService*>(&coordinator.services().settings_window());
  HWND edit = nullptr;
  if (!ixo_account_test::PumpUntil(
          [&] {
            edit = service && service->window() ? service->window()->name_edit() : nullptr;
            // GetFocus sees only the calling thread's focus, so this must run on the thread that
            // owns the field.
            return edit && GetFocus() == edit;
          },
          kWindowWaitMs)) {
    return "no focused name field opened";
  }
  // Selects from the end back to the start, so the old name goes wherever the caret stood.
  if (!ixo_test::SendInputAndWait(L"key End shift+Home BackSpace")) return "emptying the field";
  if (!ixo_test::SendInputAndWait(L"type --delay 20 '" + name + L"'")) return "typing the name";
  if (!ixo_test::SendInputAndWait(L"key Return")) return "Enter";
  // The keys were sent, but the rename may still be pending, so the test polls for the new name.
  return "";
}

}  // namespace ixo_client
