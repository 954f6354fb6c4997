// Whether the window's active tab can be shown as an article.
#pragma once

namespace ixo_client {

class IxoShellWindow;

// The first sidebar row marked active decides: true when the engine reported
// its tab distillable; false without a sidebar view or an active row.
bool ActiveRowDistillable(IxoShellWindow& shell);

}  // namespace ixo_client
