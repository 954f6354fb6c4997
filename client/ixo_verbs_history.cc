#include "ixo_verbs_history.h"

#include "ixo_history_page.h"
#include "ixo_shell_table.h"
#include "ixo_shell_window.h"
#include "ixo_verb_registry.h"

namespace ixo_client {

bool RegisterHistoryPageVerb(IxoControlDispatcher& dispatcher, ShellTable& shells) {
  return RegisterRegistryVerb(
      dispatcher, "agentSpace.history.page", [&shells](const IxoVerbContext& c) {
        const int64_t window =
            c.target.shell != 0 ? c.target.shell : c.args.GetInt64("windowId", 0);
        auto* shell = dynamic_cast<IxoShellWindow*>(shells.Resolve(window));
        if (!shell || shell->closing()) return IxoVerbResult::ErrorNamed("window_not_open");
        IxoHistoryPage* page = shell->history_page();
        if (!page || !page->Hwnd() || !page->IsVisible()) {
          return IxoVerbResult::ErrorNamed("not_mounted");
        }
        const std::string action = c.args.GetString("action");
        if (!action.empty()) {
          std::string error;
          if (!page->RunAutomationAction(action, c.args.payload(), &error)) {
            return IxoVerbResult::ErrorNamed(error.empty() ? "invalid_payload" : error);
          }
          // The action may have hidden or replaced what the window shows.
          shell = dynamic_cast<IxoShellWindow*>(shells.Resolve(window));
          page = shell ? shell->history_page() : nullptr;
          if (!page) return IxoVerbResult::ErrorNamed("not_mounted");
        }
        return IxoVerbResult::Ok(page->AutomationState());
      });
}

}  // namespace ixo_client
