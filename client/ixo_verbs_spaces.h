// The Space verbs: reading and editing the user's Spaces (list, create,
// rename, delete, reorder, theme, icon, update) and showing them in windows
// (switch, activate, focus, listTabs, openTab). Handlers reach the Space
// manager, the shell table and the coordinator only through
// IxoSpaceVerbHost. User-interface thread; they keep no state and fail by
// answering a named error.
#pragma once

#include <cstdint>
#include <string>

#include "ixo_framework.h"
#include "ixo_json_value.h"
#include "ixo_verb_registry.h"

namespace ixo_client {

class EngineWindowCache;
class IxoControlDispatcher;
class IxoSpaceManager;
class LocalStore;
class ShellTable;

class IxoSpaceVerbHost {
 public:
  // Null while no Space manager exists.
  virtual IxoSpaceManager* SpaceManager() = 0;
  virtual ShellTable& Shells() = 0;
  virtual EngineWindowCache& WindowCache() = 0;
  // Null while no store is open.
  virtual LocalStore* Store() = 0;
  // Null without an engine.
  virtual ixo_framework::IxoFramework* Framework() = 0;

  virtual bool RenameSpace(const std::string& space_id, const std::string& name) = 0;
  virtual void MoveSpace(const std::string& space_id, int index) = 0;
  // An empty theme id clears the Space's pin.
  virtual void SetSpaceTheme(const std::string& space_id, const std::string& theme_id) = 0;
  virtual std::string SpaceThemeId(const std::string& space_id) = 0;
  virtual std::string DefaultSpaceId() = 0;
  // The app-wide theme of the preferences.
  virtual std::string CurrentThemeId() = 0;
  virtual void CloseIncognitoSpace(const std::string& space_id) = 0;
  // The Spaces store: written a little later / at once.
  virtual void ScheduleSpacesSave() = 0;
  virtual void SaveSpacesNow() = 0;
  virtual void RebuildSpacePalettes() = 0;
  virtual void NotifySpacesChanged(unsigned event) = 0;
  virtual void RecordFirstTimeAction(const std::string& action) = 0;
  virtual void Track(const std::string& module, const std::string& event,
                     base::DictValue properties) = 0;
  virtual bool IsAgentOnlyProfile(const std::string& profile_id) = 0;
  // The shell window's Space and profile; false for an unknown or incognito one.
  virtual bool SpaceAndProfileOfWindow(int64_t shell_id, std::string* profile_id,
                                       std::string* space_id) {
    return false;
  }
  // The foreground live shell window, else the first live one; 0 none.
  virtual int64_t ForegroundShellId() = 0;
  // Shows the Space in the shell window (0: the first live one) or asks the
  // engine for its browser there; `requested` says a browser was asked for
  // and `pending` whether the switch still waits for it.
  virtual bool ShowSpaceInWindow(int64_t shell_id, const std::string& space_id, bool* pending,
                                 bool* requested) = 0;
  virtual void PublishSpaceState() = 0;
  virtual ixo_framework::WindowId EngineWindowOfShell(int64_t shell_id) = 0;
  // The agent Space whose task window is the shell window; "" none.
  virtual std::string AgentSpaceOfShell(int64_t shell_id) = 0;
  // The active tab of the engine window; 0 none.
  virtual ixo_framework::TabId ActiveTabOfWindow(ixo_framework::WindowId window) = 0;
  // Answers the pending reply later, through the dispatcher.
  virtual int64_t BeginPendingReply() = 0;
  virtual void OpenUserSpaceWindow(const std::string& space_id, const std::string& url,
                                   bool activate, int64_t reply_id) = 0;

 protected:
  ~IxoSpaceVerbHost() = default;
};

// The handlers, one per verb; the dispatcher has validated the payload and
// checked access before each runs.
class IxoSpaceVerbs {
 public:
  explicit IxoSpaceVerbs(IxoSpaceVerbHost& host) : host_(host) {}
  IxoSpaceVerbs(const IxoSpaceVerbs&) = delete;
  IxoSpaceVerbs& operator=(const IxoSpaceVerbs&) = delete;

  // Registers every handler below with the dispatcher; `verbs` outlives it.
  static void RegisterAll(IxoControlDispatcher& dispatcher, IxoSpaceVerbs& verbs);

  IxoVerbResult VerbSpacesList(const IxoVerbContext& context);
  IxoVerbResult VerbSpacesCreate(const IxoVerbContext& context);
  IxoVerbResult VerbSpacesRename(const IxoVerbContext& context);
  IxoVerbResult VerbSpacesDelete(const IxoVerbContext& context);
  IxoVerbResult VerbSpacesReorder(const IxoVerbContext& context);
  IxoVerbResult VerbSpacesSetTheme(const IxoVerbContext& context);
  IxoVerbResult VerbSpacesSetIcon(const IxoVerbContext& context);
  IxoVerbResult VerbSpacesUpdate(const IxoVerbContext& context);
  // Space windows (ixo_verbs_space_windows.cc).
  IxoVerbResult VerbSpacesSwitch(const IxoVerbContext& context);
  IxoVerbResult VerbSpacesActivate(const IxoVerbContext& context);
  IxoVerbResult VerbSpacesFocus(const IxoVerbContext& context);
  IxoVerbResult VerbSpacesListTabs(const IxoVerbContext& context);
  IxoVerbResult VerbSpacesOpenTab(const IxoVerbContext& context);

  // Services of the URL rule and pinned tab verbs (ixo_verbs_space_services.cc).
  // Waits for the URL rule verbs: an id a rule may route to.
  bool IsKnownSpaceId(const std::string& space_id);
  // Waits for the pinned tab verbs. Empty profile: the foreground window's
  // profile and Space (false without one or for an incognito Space); else the
  // Space a user window shows for that profile, or its first Space, or empty.
  bool ResolveProfileSpace(const std::string& profile_id, std::string* out_profile,
                           std::string* out_space);

 private:
  // The engine window of the target's user Space; 0 with the error name.
  int64_t TargetBrowser(const IxoVerbTarget& target, std::string* space_id,
                        std::string* error) const;

  IxoSpaceVerbHost& host_;  // Not owned; outlives this.
};

// The theme a create or update call asks for: "themeId" by id or name, else
// "colorHex" snapped to the nearest theme. False with the error name.
bool ResolveSpaceThemeArg(const IxoVerbArgs& args, std::string* theme_id, std::string* error);
// The canonical icon reference of "iconName"; false with the error name.
bool ResolveSpaceIconArg(const IxoVerbArgs& args, std::string* icon, std::string* error);
// "#RRGGBB" of the built-in theme's accent.
std::string ThemeAccentHex(const std::string& theme_id);

}  // namespace ixo_client
