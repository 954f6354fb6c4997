// What the row menus of the sidebar ask of their shell window, its sidebar
// view and the coordinator, besides the engine they call directly. The shell
// window implements it; every edit of the Space's sidebar is one call, which
// the sidebar view turns into one sidebar operation (one undo step where the
// operation has a label). UI thread. Operations of a missing coordinator
// interface answer false or empty and do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_windows.h"

namespace ixo_client {

class IxoMenuCommands {
 public:
  virtual int64_t ShellWindowId() = 0;
  virtual HWND Hwnd() = 0;
  // The engine framework; null when gone.
  virtual ixo_framework::IxoFramework* Framework() = 0;
  // The shell window still hosts a browser with that engine window id.
  virtual bool HostsBrowser(ixo_framework::WindowId window) = 0;
  // The engine's record of the window; null when none.
  virtual const ixo_framework::WindowSnapshot* CachedWindow(ixo_framework::WindowId window) = 0;
  // The coordinator's cached record of the window, which trails the engine
  // until its next report; null when not cached.
  virtual const ixo_framework::WindowSnapshot* CoordinatorWindow(ixo_framework::WindowId window) = 0;
  // The tab the sidebar view records as the window's active tab (0 when none).
  virtual int32_t ActiveTabId() = 0;
  virtual bool IsAgentDriven() = 0;

  // Sidebar edits of the row with the key text.
  virtual bool PinRow(const std::string& key) = 0;
  virtual bool ClosePaneTabs(const std::string& key) = 0;
  virtual bool MakeSplit(int32_t firstTab, const std::string& key, const std::string& layout) = 0;
  virtual bool Unsplit(const std::string& key) = 0;
  virtual bool ReversePanes(const std::string& key) = 0;
  virtual bool MovePane(const std::string& key, int32_t from, int32_t to) = 0;
  virtual bool SetSplitLayout(const std::string& key, const std::string& layout) = 0;
  // An empty token makes a new group.
  virtual bool AddToGroup(const std::string& key, const std::string& groupToken) = 0;
  virtual bool RemoveFromGroup(const std::string& key) = 0;
  virtual bool BookmarkRow(const std::string& key) = 0;
  virtual bool MoveToSpace(const std::string& key, const std::string& spaceId, bool copy) = 0;
  // The sidebar view's split of a tab with another and its unbinding.
  virtual bool SplitTabWith(ixo_framework::WindowId window, ixo_framework::TabId tab,
                            ixo_framework::TabId other) = 0;
  virtual void UnbindTab(ixo_framework::WindowId window, ixo_framework::TabId tab) = 0;

  // Coordinator: bookmark services, undo, agent control, reopenable close.
  virtual bool HasBookmarkServices() = 0;
  virtual void BeginUndo(const char* labelKey) = 0;
  virtual void EndUndo() = 0;
  virtual std::string AddBookmark(const std::string& parentId, const std::string& title,
                                  const std::string& url) = 0;
  virtual std::string CreateBookmarkFolder(const std::string& parentId,
                                           const std::string& name) = 0;
  virtual bool HasAgentServices() = 0;
  virtual void HandBackToAgent(ixo_framework::TabId tab) = 0;
  virtual void TakeControl(ixo_framework::TabId tab) = 0;
  // False without the app-services interface; then the caller closes them.
  virtual bool CloseTabsReopenable(ixo_framework::WindowId window,
                                   const std::vector<int32_t>& tabs) = 0;

  // Saved rows (pinned tabs, bookmarks, folders) by guid, through the
  // coordinator's bookmark services; the sidebar view opens and deletes them.
  virtual void OpenItem(const std::string& guid, const std::string& url) = 0;
  virtual bool DeleteRow(const std::string& key) = 0;
  virtual bool RenameItem(const std::string& guid, const std::string& title) = 0;
  virtual bool SetItemIcon(const std::string& guid, const std::string& icon) = 0;
  virtual bool SetItemUrl(const std::string& guid, const std::string& url) = 0;
  struct SplitPane {
    std::string title;  // UTF-8.
    std::string url;
  };
  virtual std::vector<SplitPane> SplitPanes(const std::string& guid) = 0;
  virtual bool SetSplitPanes(const std::string& guid, const std::vector<SplitPane>& panes) = 0;
  virtual void PickSuccessorTab(ixo_framework::WindowId window, ixo_framework::TabId tab) = 0;
  virtual bool DuplicateItem(const std::string& guid) = 0;
  // The sidebar view's multi-selection, the move of a saved row into a
  // bookmark folder ("" is the top level), the move or copy of several rows
  // to a Space in one edit, and the window model's refresh.
  virtual void ClearMultiSelection() = 0;
  virtual bool MoveRowToFolder(const std::string& key, const std::string& folderId) = 0;
  virtual bool MoveManyToSpace(const std::vector<std::string>& keys, const std::string& spaceId,
                               bool copy) = 0;
  virtual void InvalidateModel() = 0;
  // Shows the folder open in the sidebar.
  virtual void ExpandFolder(const std::string& guid) = 0;

  // The modal prompts: a name (trimmed, at most 100 code points), an address
  // (neither trimmed nor limited), one name and address per pane (trimmed;
  // every address non-empty), the icon picker (empty: dismissed); and the
  // clipboard.
  virtual bool PromptName(const wchar_t* title, const wchar_t* label, std::wstring* text) = 0;
  virtual bool PromptAddress(const wchar_t* title, const wchar_t* label, std::wstring* text) = 0;
  struct PaneField {
    std::wstring nameLabel;
    std::wstring urlLabel;
    std::wstring name;
    std::wstring url;
  };
  virtual bool PromptPaneFields(const wchar_t* title, const wchar_t* subtitle,
                                std::vector<PaneField>* fields) = 0;
  // The destructive confirmation prompt; true only when confirmed.
  virtual bool ConfirmDestructive(const std::wstring& title, const std::wstring& message,
                                  const wchar_t* confirmLabel) = 0;
  // The folder icons for a bookmark folder, else the icon picker's icons.
  virtual std::string ChooseIcon(const RECT& rowRectInClient, const std::string& current,
                                 bool folder) = 0;
  // True once the text is on the clipboard.
  virtual bool CopyText(const std::wstring& text) = 0;
  // A toast over the shell window with the title for 3000 ms.
  virtual void ShowToast(const std::wstring& title) = 0;

 protected:
  ~IxoMenuCommands() = default;
};

// A Space undo step around a scope, opened only with the coordinator's
// bookmark services; closed on every path out of the scope.
class MenuUndoStep {
 public:
  MenuUndoStep(IxoMenuCommands& host, const char* label)
      : host_(host), open_(host.HasBookmarkServices()) {
    if (open_) host_.BeginUndo(label);
  }
  ~MenuUndoStep() {
    if (open_) host_.EndUndo();
  }
  MenuUndoStep(const MenuUndoStep&) = delete;
  MenuUndoStep& operator=(const MenuUndoStep&) = delete;

 private:
  IxoMenuCommands& host_;  // Not owned; outlives this.
  bool open_;
};

}  // namespace ixo_client
