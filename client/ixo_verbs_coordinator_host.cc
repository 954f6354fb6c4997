#include "ixo_verbs_coordinator_host.h"

#include <utility>

#include "ixo_control_dispatcher.h"
#include "ixo_coordinator_context.h"
#include "ixo_coordinator_events.h"
#include "ixo_coordinator_reactions.h"
#include "ixo_neighbour_services.h"
#include "ixo_preferences.h"
#include "ixo_shell_table.h"
#include "ixo_space_manager.h"
#include "ixo_spaces_controller.h"
#include "ixo_window_hosting_controller.h"
#include "ixo_windows_controller.h"

namespace ixo_client {

IxoSpaceManager* IxoCoordinatorSpaceVerbHost::SpaceManager() {
  return spaces_.context().services.space_manager().manager();
}

ShellTable& IxoCoordinatorSpaceVerbHost::Shells() { return spaces_.context().shell_table; }

EngineWindowCache& IxoCoordinatorSpaceVerbHost::WindowCache() {
  return spaces_.context().window_cache;
}

LocalStore* IxoCoordinatorSpaceVerbHost::Store() { return &spaces_.context().local_store; }

ixo_framework::IxoFramework* IxoCoordinatorSpaceVerbHost::Framework() {
  return spaces_.context().framework;
}

bool IxoCoordinatorSpaceVerbHost::RenameSpace(const std::string& space_id,
                                              const std::string& name) {
  IxoSpaceManager* manager = SpaceManager();
  return manager && manager->RenameSpace(space_id, name);
}

void IxoCoordinatorSpaceVerbHost::MoveSpace(const std::string& space_id, int index) {
  spaces_.MoveSpace(space_id, index);
}

void IxoCoordinatorSpaceVerbHost::SetSpaceTheme(const std::string& space_id,
                                                const std::string& theme_id) {
  if (IxoSpaceManager* manager = SpaceManager()) manager->SetSpaceThemeId(space_id, theme_id);
}

std::string IxoCoordinatorSpaceVerbHost::SpaceThemeId(const std::string& space_id) {
  IxoSpaceManager* manager = SpaceManager();
  return manager && manager->FindSpace(space_id) ? manager->SpaceThemeId(space_id)
                                                 : std::string();
}

std::string IxoCoordinatorSpaceVerbHost::DefaultSpaceId() {
  return spaces_.context().services.space_manager().DefaultSpaceId();
}

std::string IxoCoordinatorSpaceVerbHost::CurrentThemeId() {
  return spaces_.context().preferences.CurrentThemeId();
}

void IxoCoordinatorSpaceVerbHost::CloseIncognitoSpace(const std::string& space_id) {
  spaces_.windows().CloseIncognitoSpace(space_id);
}

void IxoCoordinatorSpaceVerbHost::ScheduleSpacesSave() {
  spaces_.host().MarkStoreDirty(kStoreSpaces);
}

void IxoCoordinatorSpaceVerbHost::SaveSpacesNow() { spaces_.host().SaveStoreNow(kStoreSpaces); }

void IxoCoordinatorSpaceVerbHost::RebuildSpacePalettes() {
  spaces_.context().services.space_manager().RebuildPalettes();
}

void IxoCoordinatorSpaceVerbHost::NotifySpacesChanged(unsigned event) {
  // Through the manager, so every observer of the Spaces learns it.
  if (IxoSpaceManager* manager = SpaceManager()) {
    manager->Notify(event);
  } else {
    spaces_.reactions().OnSpacesChanged(event);
  }
}

void IxoCoordinatorSpaceVerbHost::RecordFirstTimeAction(const std::string& action) {
  spaces_.host().NoteFirstTimeAction(action);
}

void IxoCoordinatorSpaceVerbHost::Track(const std::string& module, const std::string& event,
                                        base::DictValue properties) {
  spaces_.host().TrackDict(module, event, std::move(properties));
}

bool IxoCoordinatorSpaceVerbHost::IsAgentOnlyProfile(const std::string& profile_id) {
  return spaces_.context().preferences.IsAgentOnlyProfile(
      profile_id, spaces_.context().services.profiles().ProfileNameById(profile_id));
}

bool IxoCoordinatorSpaceVerbHost::SpaceAndProfileOfWindow(int64_t shell_id,
                                                          std::string* profile_id,
                                                          std::string* space_id) {
  return spaces_.windows().SpaceAndProfileOfWindow(shell_id, profile_id, space_id);
}

int64_t IxoCoordinatorSpaceVerbHost::ForegroundShellId() {
  const IxoHostedShell* shell = spaces_.windows().ForegroundShellWindow();
  if (!shell) return 0;
  for (const auto& [id, entry] : spaces_.context().shell_table.shells()) {
    if (entry.shell.get() == shell) return id;
  }
  return 0;
}

bool IxoCoordinatorSpaceVerbHost::ShowSpaceInWindow(int64_t shell_id, const std::string& space_id,
                                                    bool* pending, bool* requested) {
  return spaces_.windows().ShowSpaceInWindow(shell_id, space_id, pending, requested, nullptr);
}

void IxoCoordinatorSpaceVerbHost::PublishSpaceState() { spaces_.host().PublishSpacesAndRules(); }

ixo_framework::WindowId IxoCoordinatorSpaceVerbHost::EngineWindowOfShell(int64_t shell_id) {
  return spaces_.windows().EngineWindowOfShell(shell_id);
}

std::string IxoCoordinatorSpaceVerbHost::AgentSpaceOfShell(int64_t shell_id) {
  const IxoHostedShell* shell = spaces_.context().shell_table.Find(shell_id);
  if (!shell) return std::string();
  const ixo_framework::WindowId window = spaces_.windows().EngineWindowOfShell(shell_id);
  for (const IxoAgentSpacesAccess::AgentSpace& task :
       spaces_.context().services.agent_spaces().AgentSpaces()) {
    if (task.engine_window == window || task.engine_window == shell_id) {
      return shell->CurrentSpaceId();
    }
  }
  return std::string();
}

ixo_framework::TabId IxoCoordinatorSpaceVerbHost::ActiveTabOfWindow(
    ixo_framework::WindowId window) {
  return spaces_.windows().ActiveTabOfWindow(window);
}

int64_t IxoCoordinatorSpaceVerbHost::BeginPendingReply() {
  return dispatcher_.BeginPendingReply(false, false);
}

void IxoCoordinatorSpaceVerbHost::OpenUserSpaceWindow(const std::string& space_id,
                                                      const std::string& url, bool activate,
                                                      int64_t reply_id) {
  spaces_.window_hosting().OpenUserSpaceWindow(space_id, url, activate, reply_id);
}

}  // namespace ixo_client
