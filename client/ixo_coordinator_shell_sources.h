// What the coordinator hands every shell window it creates for its Spaces
// strip and create-Space panel: the Space list, Space themes, profiles and
// Space creation (IxoSpacesHost), and the appearance preferences
// (IxoAppearanceSource); for its Space theme panel the Space themes and the
// appearance choice, for its create-Space forms new profiles, and the width
// and tab-placement preferences its width drags and tab events read and
// store, and which of its tabs agents work in. Owned by the coordinator, outlives its shell windows; UI thread.
#pragma once

#include <string>
#include <vector>

#include "ixo_agent_tab_source.h"
#include "ixo_create_space_profiles.h"
#include "ixo_space_theme_panel.h"
#include "ixo_shell_tab_placement.h"
#include "ixo_shell_width_drags.h"
#include "ixo_spaces_strip_host.h"

namespace ixo_client {

class IxoCoordinator;
struct ShellWindowParams;

class IxoCoordinatorShellSources final : public IxoSpacesHost,
                                         public IxoAppearanceSource,
                                         public IxoSpaceThemeSpaces,
                                         public IxoSpaceThemeAppearance,
                                         public IxoCreateSpaceProfiles,
                                         public ShellWidthPreferences,
                                         public ShellTabPreferences,
                                         public IxoAgentSpaceSource,
                                         public IxoAgentTabSource {
 public:
  explicit IxoCoordinatorShellSources(IxoCoordinator& coordinator) : coordinator_(coordinator) {}
  IxoCoordinatorShellSources(const IxoCoordinatorShellSources&) = delete;
  IxoCoordinatorShellSources& operator=(const IxoCoordinatorShellSources&) = delete;

  // Points the window's strip sources and preferences at this object.
  void Fill(ShellWindowParams* params);

  // IxoSpacesHost
  std::vector<SpaceListEntry> ListSpaces() override;
  std::string SpaceThemeId(const std::string& spaceId) override;
  std::vector<std::string> ListProfiles() override;
  std::string CreateSpaceAndSwitch(int64_t windowId, const NewSpaceRequest& request,
                                   const std::string& surface) override;

  // IxoAgentSpaceSource: the agent Space manager's summaries.
  std::vector<AgentSpaceSummary> ListSummaries(int64_t windowFilter) override;

  // IxoAppearanceSource
  int32_t LayoutMode() override;
  std::string CurrentThemeId() override;
  int32_t AppearanceChoice() override;
  int32_t Saturation() override;

  // IxoSpaceThemeSpaces (SpaceThemeId above); without the Space manager
  // nothing is stored and nothing is found.
  std::optional<SpaceTheme> SpaceThemeOf(const std::string& spaceId) override;
  void SetSpaceTheme(const std::string& spaceId, const SpaceTheme& theme) override;
  void PreviewSpaceTheme(const std::string& spaceId, const SpaceTheme& theme) override;
  std::vector<SpaceTheme> SavedThemePalettes() override;
  void SetSavedThemePalettes(const std::vector<SpaceTheme>& themes) override;

  // IxoSpaceThemeAppearance (CurrentThemeId above).
  void SetAppearanceChoice(int32_t choice) override;

  // IxoCreateSpaceProfiles
  void CreateProfileForWindow(int64_t window_id, const std::string& name_utf8) override;
  // ShellWidthPreferences
  int SidecarWidth() override;
  void SetSidebarWidth(int width) override;
  void SetSidecarWidth(int width) override;

  // ShellTabPreferences
  bool NewTabsAtTop() override;
  bool GroupTabsOpenedFromLinks() override;

  // IxoAgentTabSource
  bool AgentTracksTab(int32_t tab_id) override;
  bool AgentTabLeased(int32_t tab_id) override;
  void TrackAgentTab(int32_t tab_id) override;
  void UntrackAgentTab(int32_t tab_id) override;
  bool IsAgentTab(int32_t tab_id) override;
  bool UserHasControl(int32_t tab_id) override;
  void TakeControl(int32_t tab_id) override;
  void HandBackToAgent(int32_t tab_id) override;

 private:
  // The agent task whose window holds the tab; empty when none.
  std::string AgentTaskOfTab(int32_t tab_id, int32_t* state);

  IxoCoordinator& coordinator_;
};

}  // namespace ixo_client
