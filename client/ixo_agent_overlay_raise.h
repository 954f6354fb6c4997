// The watched task's overlay lifted again over the other children of its
// shell window, for the shell's restack.
#pragma once

namespace ixo_client {

class IxoShellWindow;

// Puts the overlay over `shell`'s pane pages again (they come to the top on
// each restack and would hide the fog and the pill); nothing for another shell.
void RaiseAgentOverlayOver(IxoShellWindow* shell);

}  // namespace ixo_client
