#include "ixo_account_sign_out_steps.h"

#include "common/ixo_when_window_shows.h"
#include "coordinator/ixo_coordinator_test_util.h"
#include "ixo_account_test_support.h"
#include "ixo_coordinator.h"
#include "ixo_i18n.h"
#include "ixo_settings_window_service.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "settings_window/ixo_settings_item_click.h"

namespace ixo_client {

namespace {

// A process's first settings window was seen to take over 3 s to show on a
// loaded machine, so a 5 s bound left it too little room.
constexpr int kWindowWaitMs = 20000;

}  // namespace

std::string SignOutInSettings(IxoCoordinator& coordinator, IxoShellWindow& shell) {
  const IxoShellLayout layout = shell.hosts()->ComputeLayout(false);
  POINT at{(layout.appMenu.left + layout.appMenu.right) / 2,
           (layout.appMenu.top + layout.appMenu.bottom) / 2};
  ClientToScreen(shell.window_handle(), &at);
  if (std::string failure = ClickAndPickMenuEntry(at, 1, I18nString("appMenu.settings"));
      !failure.empty()) {
    return "the settings entry: " + failure;
  }
  auto* service = dynamic_cast<IxoSettingsWindowService*>(&coordinator.services().settings_window());
  if (!service) return "no settings window service";
  auto item = [&](auto&& match) -> const IxoSettingsWindow::Item* {
    IxoSettingsWindow* w = service->window();
    if (!w) return nullptr;
    for (const IxoSettingsWindow::Item& i : w->items()) {
      if (match(i)) return &i;
    }
    return nullptr;
  };
  auto card = [](const IxoSettingsWindow::Item& i) { return i.kind == IxoSettingsWindow::AccountCard; };
  auto sign_out = [](const IxoSettingsWindow::Item& i) { return i.command == "signout"; };
  if (!ixo_account_test::PumpUntil(
          [&] { return item(card) && IsWindowVisible(service->window()->Hwnd()); },
          kWindowWaitMs)) {
    return "the settings window did not open";
  }
  if (!ClickSettingsItem(service->window(), *item(card))) return "the account entry";
  if (!ixo_account_test::PumpUntil([&] { return item(sign_out) != nullptr; }, kWindowWaitMs)) {
    return "the account page has no sign-out button";
  }
  // The prompt's default button is the confirmation.
  WhenWindowShows prompt(L"IxoPrompt", L"", [](HWND window) {
    SetForegroundWindow(window);
    ixo_test::RunXdotool(L"key Return");
  });
  if (!ClickSettingsItem(service->window(), *item(sign_out))) return "the sign-out button";
  if (!ixo_account_test::PumpUntil([&] { return prompt.shown(); }, kWindowWaitMs)) {
    return "no confirmation was asked for";
  }
  return "";
}

}  // namespace ixo_client
