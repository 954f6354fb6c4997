// The Space menu (the user's Spaces with profile and tab count, the running
// agent tasks, new Space), the profile menu, and the choice lists the row
// menus' move-to submenus offer (other Spaces, tab groups). Builders are
// pure; the runners act through IxoSpaceMenuCommands. UI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ixo_app_menu_host.h"
#include "ixo_menu_model.h"

namespace ixo_client {

struct SpaceMenuRecord {
  std::string id;
  std::string name;  // UTF-8.
  std::string profile;
  std::string icon;  // drawn text: an emoji or an icon-font glyph
  bool incognito = false;
};

struct AgentTaskSummary {
  std::string taskId;
  std::string spaceId;
  std::string agentName;
  std::string status;
  std::wstring iconText;
  int32_t number = 0;
  int32_t state = 0;  // 1 idle, 2 user has control, 3 done, 4 error, else running.
  bool belongsToThisWindow = false;
};

struct GroupHeader {
  std::string token;
  std::wstring title;
};

std::wstring EscapeMenuAmpersands(const std::wstring& text);

// All Spaces for the Space menu; `tabCount` answers a Space's tabs in this
// window.
std::vector<IxoMenuChoice> SpaceMenuChoices(const std::vector<SpaceMenuRecord>& spaces,
                                            const std::vector<std::string>& profileLines,
                                            const std::function<int(const std::string&)>& tabCount);
// The agent tasks, shortcuts continuing after `spaceCount` Spaces; the last
// task of this window goes to *selected.
std::vector<IxoMenuChoice> AgentTaskChoices(const std::vector<AgentTaskSummary>& tasks,
                                            size_t spaceCount,
                                            const std::function<int(const std::string&)>& tabCount,
                                            std::string* selected);
// The other Spaces (incognito ones only when asked), at most 99.
std::vector<IxoMenuChoice> SpaceChoices(const std::vector<SpaceMenuRecord>& spaces,
                                        const std::string& currentSpaceId, bool includeIncognito);
// The tab groups but `skipToken`, each with its tab count, at most 99;
// `rowGroupTokens` holds the group token of every tab row.
std::vector<IxoMenuChoice> GroupChoices(const std::vector<GroupHeader>& groups,
                                        const std::vector<std::string>& rowGroupTokens,
                                        const std::string& skipToken);

std::vector<IxoMenuItem> BuildSpaceMenu(const std::vector<IxoMenuChoice>& spaces,
                                        const std::vector<IxoMenuChoice>& agents,
                                        const std::string& selectedTask,
                                        const std::string& currentSpaceId, bool withNewItems,
                                        bool withNewProfileItem);

struct ProfileMenuContext {
  std::wstring downloads;
  std::wstring bookmarks;
  std::wstring extensions;
  std::wstring newTab;
  std::wstring newIncognitoSpace;
  std::wstring newIncognitoWindow;
  std::wstring settings;
  bool signedIn = false;
};
std::vector<IxoMenuItem> BuildProfileMenu(const ProfileMenuContext& context);
// The preference's shortcut for the command when it names one, else the
// catalogue label's text after its first TAB.
std::wstring AppCommandShortcutText(const std::optional<std::wstring>& preferenceShortcut,
                                    const char* labelKey);
// The profile menu's context from the host's shortcut answers.
ProfileMenuContext ProfileMenuContextOf(IxoAppMenuHost& host, bool signedIn);

class IxoSpaceMenuCommands {
 public:
  virtual void OpenCreateSpaceFlyout() = 0;
  virtual void WatchAgentTask(const std::string& taskId) = 0;
  virtual void SwitchSpace(const std::string& spaceId) = 0;
  virtual void NewSpaceWithNewProfile() = 0;
  virtual void RequestSignIn() = 0;
  virtual void ShowLibraryDownloads() = 0;
  // The application menu's command; false without the menu.
  virtual bool RunAppCommand(int command) = 0;

 protected:
  ~IxoSpaceMenuCommands() = default;
};

// False when the pick is none of the menu's.
bool RunSpaceMenuPick(IxoSpaceMenuCommands& commands, const IxoMenuPick& pick);
bool RunProfileMenuPick(IxoSpaceMenuCommands& commands, const IxoMenuPick& pick);

}  // namespace ixo_client
