#include "ixo_agent_overlay_port.h"

#include "ixo_agent_overlay.h"
#include "ixo_shell_window.h"

namespace ixo_client {

void IxoShellAgentOverlayPort::ShowAgentOverlay(IxoHostedShell* shell, const std::string& task_id,
                                                const std::wstring& title,
                                                const std::wstring& text, bool agent_driving,
                                                const std::wstring& mark,
                                                const std::wstring& label, bool needs_attention) {
  ixo_client::ShowAgentOverlay(dynamic_cast<IxoShellWindow*>(shell), task_id, title, text,
                               agent_driving, mark, label, needs_attention);
}

void IxoShellAgentOverlayPort::CloseAgentOverlay() { ixo_client::CloseAgentOverlay(); }

void IxoShellAgentOverlayPort::CloseAgentOverlayForShell(IxoHostedShell* shell) {
  ixo_client::CloseAgentOverlayForShell(dynamic_cast<IxoShellWindow*>(shell));
}

}  // namespace ixo_client
