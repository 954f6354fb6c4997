// The Space-area menu of the sidebar's tab area, its Space-area button and a
// Space's pip: what the menu offers (from a context the shell fills), how it
// is shown with the toolkit's themed menu, and what each command does.
// Texts built from synced Space or profile names take them as placeholder
// arguments, never as format strings. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <string>
#include <utility>
#include <vector>

namespace ixo_client {

struct SpaceListEntry;

struct SpaceAreaMenuContext {
  bool incognito = false;
  bool incognitoSpace = false;
  bool noTabs = false;
  bool canReopen = false;
  int layoutMode = 1;
  bool canDelete = false;
  bool profileChangeable = false;
  std::string currentProfile;
  std::vector<std::pair<std::string, std::string>> profiles;  // {id, name}
  bool spaceVariant = false;
  bool buttonVariant = false;
  bool barMenu = false;
  bool profileShown = true;
  bool downloadsShown = true;
  bool archiveShown = false;
  bool feedbackShown = true;
  bool barChatAvailable = false;
  bool barChatShown = true;
  bool toolbarChatAvailable = false;
  bool toolbarChatShown = true;
};

// Bottom-bar button indexes of the preference.
inline constexpr int kBarProfile = 0;
inline constexpr int kBarDownloads = 1;
inline constexpr int kBarFeedback = 2;
inline constexpr int kBarChat = 3;
inline constexpr int kBarToolbarChat = 4;
inline constexpr int kBarArchive = 5;

// The coordinator's side of the menu; null members of the shell: no menu.
class IxoSpaceAreaMenuServices {
 public:
  virtual std::vector<SpaceListEntry> ListSpaces() = 0;
  // "<profile id>\t<display name>" per profile.
  virtual std::vector<std::string> ListProfiles() = 0;
  virtual std::string CurrentSpaceId() = 0;
  virtual bool CanDeleteSpace(const std::string& spaceId) = 0;
  virtual void SetSpaceProfile(const std::string& spaceId, const std::string& profileId) = 0;
  // False when the preferences are not available.
  virtual bool HasPreferences() = 0;
  virtual bool BarButtonShown(int index) = 0;
  virtual void SetBarButtonShown(int index, bool shown) = 0;
  virtual void SetLayoutMode(int mode) = 0;
  virtual void NewTab() = 0;

 protected:
  ~IxoSpaceAreaMenuServices() = default;
};

struct SpaceAreaWindowFacts {
  bool incognitoWindow = false;
  bool noTabs = false;
  bool canReopen = false;
  int layoutMode = 1;
  bool sidebarExtension = false;
};

SpaceAreaMenuContext FillSpaceAreaMenuContext(IxoSpaceAreaMenuServices& services,
                                              const SpaceAreaWindowFacts& facts,
                                              const std::string& spaceId, bool spaceVariant,
                                              bool buttonVariant);

// "a\tb" -> {a, b}; no tab -> {text, text}; an empty id -> nothing.
bool SplitProfileEntry(const std::string& text, std::pair<std::string, std::string>* out);

struct SpaceAreaMenuItem {
  std::string id;     // "area.*"; empty for a separator
  std::string value;  // the pick's value
  std::wstring label;
  bool checked = false;
};

// The confirmation title for moving a Space to the profile `label`.
std::wstring ProfileChangeTitle(const std::string& label);

// Runs a picked command that needs no further window; false for the ones
// the window runs itself (prompts, panels and the application menu).
bool RunSpaceAreaCommand(IxoSpaceAreaMenuServices& services, const SpaceAreaMenuItem& pick);

}  // namespace ixo_client
