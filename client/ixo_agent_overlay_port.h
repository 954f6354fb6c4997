// The agent Space manager's overlay calls, on the shell windows' overlay.
#pragma once

#include "ixo_agent_space_manager.h"

namespace ixo_client {

class IxoShellAgentOverlayPort final : public IxoAgentOverlayPort {
 public:
  void ShowAgentOverlay(IxoHostedShell* shell, const std::string& task_id,
                        const std::wstring& title, const std::wstring& text, bool agent_driving,
                        const std::wstring& mark, const std::wstring& label,
                        bool needs_attention) override;
  void CloseAgentOverlay() override;
  void CloseAgentOverlayForShell(IxoHostedShell* shell) override;
};

}  // namespace ixo_client
