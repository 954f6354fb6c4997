// The commands the shell window's row menus run (IxoMenuCommands): sidebar
// edits through the window's sidebar view, saved-row and bookmark edits
// through the coordinator's sidebar host, the multi-selection, and the
// prompts, pickers and toasts of the window toolkit over the shell window.
// Owned by the window's menus. UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ixo_menu_bookmark_source.h"
#include "ixo_menu_commands.h"
#include "ixo_shell_window_menus.h"

namespace ixo_client {

class IxoShellWindowRowCommands final : public IxoShellMenuShared<IxoMenuCommands> {
 public:
  explicit IxoShellWindowRowCommands(IxoShellWindowMenus& menus);
  ~IxoShellWindowRowCommands();

  bool HostsBrowser(ixo_framework::WindowId window) override;
  int32_t ActiveTabId() override;
  bool PinRow(const std::string& key) override;
  bool ClosePaneTabs(const std::string& key) override;
  bool MakeSplit(int32_t firstTab, const std::string& key, const std::string& layout) override;
  bool Unsplit(const std::string& key) override;
  bool ReversePanes(const std::string& key) override;
  bool MovePane(const std::string& key, int32_t from, int32_t to) override;
  bool SetSplitLayout(const std::string& key, const std::string& layout) override;
  bool AddToGroup(const std::string& key, const std::string& groupToken) override;
  bool RemoveFromGroup(const std::string& key) override;
  bool BookmarkRow(const std::string& key) override;
  bool MoveToSpace(const std::string& key, const std::string& spaceId, bool copy) override;
  bool SplitTabWith(ixo_framework::WindowId window, ixo_framework::TabId tab,
                    ixo_framework::TabId other) override;
  void UnbindTab(ixo_framework::WindowId window, ixo_framework::TabId tab) override;
  bool HasBookmarkServices() override;
  std::string AddBookmark(const std::string& parentId, const std::string& title,
                          const std::string& url) override;
  std::string CreateBookmarkFolder(const std::string& parentId, const std::string& name) override;
  bool HasAgentServices() override;
  void HandBackToAgent(ixo_framework::TabId tab) override;
  void TakeControl(ixo_framework::TabId tab) override;
  void OpenItem(const std::string& guid, const std::string& url) override;
  bool DeleteRow(const std::string& key) override;
  bool RenameItem(const std::string& guid, const std::string& title) override;
  bool SetItemIcon(const std::string& guid, const std::string& icon) override;
  bool SetItemUrl(const std::string& guid, const std::string& url) override;
  std::vector<SplitPane> SplitPanes(const std::string& guid) override;
  bool SetSplitPanes(const std::string& guid, const std::vector<SplitPane>& panes) override;
  void PickSuccessorTab(ixo_framework::WindowId window, ixo_framework::TabId tab) override;
  bool DuplicateItem(const std::string& guid) override;
  void ClearMultiSelection() override;
  bool MoveRowToFolder(const std::string& key, const std::string& folderId) override;
  bool MoveManyToSpace(const std::vector<std::string>& keys, const std::string& spaceId,
                       bool copy) override;
  void InvalidateModel() override;
  void ExpandFolder(const std::string& guid) override;
  bool PromptName(const wchar_t* title, const wchar_t* label, std::wstring* text) override;
  bool PromptAddress(const wchar_t* title, const wchar_t* label, std::wstring* text) override;
  bool PromptPaneFields(const wchar_t* title, const wchar_t* subtitle,
                        std::vector<PaneField>* fields) override;
  bool ConfirmDestructive(const std::wstring& title, const std::wstring& message,
                          const wchar_t* confirmLabel) override;
  std::string ChooseIcon(const RECT& rowRectInClient, const std::string& current,
                         bool folder) override;

  // --- Beyond the row menus: the application menu's and the Space menus'.
  // The coordinator's bookmarks of the window's Space; null without them.
  IxoMenuBookmarkSource* BookmarkSource();
  void OpenUrlInShellWindow(const std::string& url);
  void RequestBookmarkActiveTab(ixo_framework::WindowId window);
  bool Confirm(const std::wstring& title, const std::wstring& message,
               const wchar_t* confirmLabel, bool destructive);
  bool PromptText(const wchar_t* title, const wchar_t* message, std::wstring* text,
                  const wchar_t* confirmLabel);
  std::optional<std::wstring> ChooseExportPath();
  bool CloseSelectedTabs();
  bool CopySelectedTabUrls();

 private:
  // One edit of the sidebar through the view, for the row with the key text.
  bool ApplyEdit(const SidebarEdit& edit);

  std::unique_ptr<IxoSidebarModelBookmarkSource> bookmark_source_;
};

}  // namespace ixo_client
