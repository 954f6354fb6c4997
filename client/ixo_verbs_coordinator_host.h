// The Space verbs' view of the client through the Spaces controller: the
// Space manager, shell table, window cache and stores it shares, the windows
// and window requests it reaches, the saves and telemetry it asks for, and the
// dispatcher's pending replies. Made with the dispatcher when the coordinator
// binds it; UI thread.
#pragma once

#include "ixo_verbs_spaces.h"

namespace ixo_client {

class IxoSpacesController;

class IxoCoordinatorSpaceVerbHost final : public IxoSpaceVerbHost {
 public:
  // Both outlive this.
  IxoCoordinatorSpaceVerbHost(IxoSpacesController& spaces, IxoControlDispatcher& dispatcher)
      : spaces_(spaces), dispatcher_(dispatcher) {}
  IxoCoordinatorSpaceVerbHost(const IxoCoordinatorSpaceVerbHost&) = delete;
  IxoCoordinatorSpaceVerbHost& operator=(const IxoCoordinatorSpaceVerbHost&) = delete;

  IxoSpaceManager* SpaceManager() override;
  ShellTable& Shells() override;
  EngineWindowCache& WindowCache() override;
  LocalStore* Store() override;
  ixo_framework::IxoFramework* Framework() override;
  bool RenameSpace(const std::string& space_id, const std::string& name) override;
  void MoveSpace(const std::string& space_id, int index) override;
  void SetSpaceTheme(const std::string& space_id, const std::string& theme_id) override;
  std::string SpaceThemeId(const std::string& space_id) override;
  std::string DefaultSpaceId() override;
  std::string CurrentThemeId() override;
  void CloseIncognitoSpace(const std::string& space_id) override;
  void ScheduleSpacesSave() override;
  void SaveSpacesNow() override;
  void RebuildSpacePalettes() override;
  void NotifySpacesChanged(unsigned event) override;
  void RecordFirstTimeAction(const std::string& action) override;
  void Track(const std::string& module, const std::string& event,
             base::DictValue properties) override;
  bool IsAgentOnlyProfile(const std::string& profile_id) override;
  bool SpaceAndProfileOfWindow(int64_t shell_id, std::string* profile_id,
                               std::string* space_id) override;
  int64_t ForegroundShellId() override;
  bool ShowSpaceInWindow(int64_t shell_id, const std::string& space_id, bool* pending,
                         bool* requested) override;
  void PublishSpaceState() override;
  ixo_framework::WindowId EngineWindowOfShell(int64_t shell_id) override;
  std::string AgentSpaceOfShell(int64_t shell_id) override;
  ixo_framework::TabId ActiveTabOfWindow(ixo_framework::WindowId window) override;
  int64_t BeginPendingReply() override;
  void OpenUserSpaceWindow(const std::string& space_id, const std::string& url, bool activate,
                           int64_t reply_id) override;

 private:
  IxoSpacesController& spaces_;       // Not owned; outlives this.
  IxoControlDispatcher& dispatcher_;  // Not owned; outlives this.
};

}  // namespace ixo_client
