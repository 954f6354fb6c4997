// The preference-driven fields of a shell window's layout input: the bottom
// bar's buttons, the chat button of the top bar, where new tabs and the
// Spaces strip go and the page margin. Without preferences they stay off.
#pragma once

#include "ixo_shell_layout.h"

namespace ixo_client {

class IxoPreferencesInterface;

struct ShellLayoutWindowState {
  bool maximized = false;
  // The window or its page is fullscreen.
  bool fullscreen = false;
};

void FillLayoutPreferences(const IxoPreferencesInterface* preferences,
                           const ShellLayoutWindowState& window, ShellLayoutInput* in);

}  // namespace ixo_client
