// The application menu of a shell window: a root popup with eleven submenus,
// owner-drawn, built when the window attaches it; the Spaces (with the
// change- and delete-profile submenus), bookmarks and extensions submenus are
// rebuilt each time they open, and their dynamic command ids index lists kept
// here. Automation lists and clicks it as data. UI thread; owned by the shell
// window. A root that could not be created leaves an empty, inert menu.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_app_menu_host.h"
#include "ixo_menu.h"
#include "ixo_window_commands.h"

namespace ixo_client {

// A shortcut the keyboard hook recognised, kept until its posted message
// arrives, with the window state at the moment the key was pressed.
struct PendingAccelerator {
  int command = 0;
  std::string spaceId;
  int64_t spaceEngineWindow = 0;
  int32_t activeTabId = 0;
  int64_t targetEngineWindow = 0;
  HWND focus = nullptr;
};

inline constexpr UINT_PTR kAppMenuSubclassId = 0x49584F41;

// Posts the command to the shell window's application menu, to run only if
// the window still shows the same Space, engine window and active tab when
// it arrives. wParam of the posted message is the token of the record kept
// here; the command arrives as WM_COMMAND with the accelerator origin.
// `engineWindow` is the engine window a find-on-page key was meant for (0:
// the page of the focused pane). False when the window has no application
// menu or posting failed.
bool PostAttributedAccelerator(HWND shell, int command, int64_t engineWindow);
// The registered message "Ixo.AppMenu.AttributedAccelerator"; 0 when it
// could not be registered.
UINT AttributedAcceleratorMessage();

class IxoAppMenu {
 public:
  // The window's commands decide what its items offer and run their picks.
  IxoAppMenu(IxoAppMenuHost* host, IxoWindowCommands* commands);
  IxoAppMenu(const IxoAppMenu&) = delete;
  IxoAppMenu& operator=(const IxoAppMenu&) = delete;
  ~IxoAppMenu();

  void Attach(HWND shell);
  // As Attach, for a window whose own procedure hands the menu the
  // attributed-accelerator message: no subclass sits in front of its other
  // messages (under Wine each subclassed message asks the server for the
  // subclass property three times).
  void AttachToOwnDispatch(HWND shell);
  void ShowAt(int x, int y, bool alignRight);
  void OnInitMenuPopup(HMENU menu);
  // True for the commands this menu runs (whether or not anything happened):
  // its dynamic items here, the fixed range through the window's commands.
  bool ExecuteCommand(int id, bool fromAccelerator);

  // The posted shortcut's record is taken whatever happens; it runs only
  // when the window state still matches.
  void OnAttributedAccelerator(uint64_t token);
  uint64_t StorePendingAccelerator(PendingAccelerator record);
  void ErasePendingAccelerator(uint64_t token) { pending_.erase(token); }
  // A rebuilt menu takes over the shortcuts posted to the one it replaces:
  // their messages are still on their way.
  void TakePendingAcceleratorsFrom(IxoAppMenu& old) { pending_.merge(old.pending_); }
  void DetachWindow();
  size_t pending_count_for_testing() const { return pending_.size(); }

  // The menu as automation reads and clicks it (agentSpace.menu.list and
  // agentSpace.menu.click).
  std::string MenuModelJson();
  // Runs the item's command in the call: a prompt it asks is answered before
  // this returns. `may_run` (when set) answers whether the leaf's command id
  // may run; a refused leaf fails the click.
  bool ClickByPath(const std::vector<std::string>& path,
                   const std::function<bool(int)>& may_run = nullptr);

  bool showing() const { return showing_; }
  HMENU root() const { return root_; }
  HMENU spaces_menu() const { return spaces_; }
  HMENU bookmarks_menu() const { return bookmarks_; }
  HMENU extensions_menu() const { return extensions_; }
  HMENU delete_profile_menu() const { return deleteProfile_; }
  HMENU history_menu() const { return history_; }
  HMENU layout_menu() const { return layout_; }
  HMENU more_tools_menu() const { return moreTools_; }

 private:
  void CreateMenus();
  void Build();
  void BuildSpacesMenu();
  void BuildBookmarksMenu();
  void BuildExtensionsMenu();
  void RefreshRoot();
  void RefreshHistory();
  void RefreshLayoutMenu();
  void RefreshMoreTools();
  // Enables or greys each command item of the popup (not its submenus) as
  // the window's commands answer now.
  void RefreshEnabled(HMENU menu);
  void SyncFolioItems(bool present);
  void SetChecked(HMENU menu, IxoCommand id, bool checked);
  void AddBookmarkFolderItems(HMENU menu, const std::string& folderId, int depth);
  std::wstring CommandLabel(int id, const char* key);
  MenuItemData* Add(HMENU menu, IxoCommand id, const char* key, wchar_t glyph, bool plain = false);
  void DeleteProfileCommand(size_t index);
  // The profiles a Space holds, shown here or hidden on this device by sync.
  std::set<std::string> ProfilesInUse() const;
  void ChangeProfileCommand(size_t index);

  std::map<uint64_t, PendingAccelerator> pending_;
  IxoAppMenuHost* host_;  // Not owned; the shell window outlives this.
  IxoWindowCommands* commands_;  // Not owned; outlives this.
  OwnerDrawMenu items_;
  HWND shell_ = nullptr;
  bool subclassed_ = false;
  HMENU root_ = nullptr;
  HMENU spaces_ = nullptr;
  HMENU changeProfile_ = nullptr;
  HMENU deleteProfile_ = nullptr;
  HMENU history_ = nullptr;
  HMENU bookmarks_ = nullptr;
  HMENU extensions_ = nullptr;
  HMENU zoom_ = nullptr;
  HMENU layout_ = nullptr;
  HMENU appearance_ = nullptr;
  HMENU moreTools_ = nullptr;
  HMENU help_ = nullptr;
  bool showing_ = false;
  std::vector<std::string> spaceIds_;
  std::vector<std::string> profileIds_;
  std::vector<std::wstring> profileNames_;
  std::vector<std::string> bookmarkUrls_;
  std::vector<std::string> extensionIds_;
};

}  // namespace ixo_client
