// Signing out, starting a sign-in or renaming the account, as a person does
// it: the settings window from the shell window's application menu, its
// account page, the sign-out button and the confirmation, the sign-in button
// or the shown name and its field, each with real input.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace ixo_client {

class IxoCoordinator;
class IxoShellWindow;

// "" once the confirmation was accepted, else the step that failed; the
// confirmation's message in `*message` when given. The settings window stays
// open.
std::string SignOutInSettings(IxoCoordinator& coordinator, IxoShellWindow& shell,
                              std::wstring* message = nullptr);

// "" once the account page's sign-out button was clicked, else the step that
// failed; `before` runs with the settings window just before the click. The
// confirmation is the caller's.
std::string ClickSignOutInSettings(IxoCoordinator& coordinator, IxoShellWindow& shell,
                                   const std::function<void(HWND)>& before);

// "" once the account page's sign-in button was clicked, else the step that
// failed; the login itself is the caller's.
std::string SignInInSettings(IxoCoordinator& coordinator, IxoShellWindow& shell);

// "" once `name` was typed into the account page's name field and Enter
// pressed, else the step that failed.
std::string RenameInSettings(IxoCoordinator& coordinator, IxoShellWindow& shell,
                             const std::wstring& name);

}  // namespace ixo_client
