// Recording stand-ins for what the menus reach outside themselves.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ixo_menu_bookmark_source.h"
#include "ixo_menu_commands.h"
#include "ixo_menu_model.h"
#include "ixo_menus_null_engine.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

// A bookmark tree by parent id; records the shell ids it was asked for.
class FakeBookmarkSource final : public IxoMenuBookmarkSource {
 public:
  // The parent's list is created on first use and rows keep the order they were added in. A folder
  // row has no contents of its own: to fill it, call Add again with the folder's id as the parent.
  void Add(const std::string& parent, IxoBookmarkRow row) { children[parent].push_back(row); }
  std::vector<IxoBookmarkRow> ListBookmarkChildren(int64_t shellId,
                                                   const std::string& parentId) override {
    shells.push_back(shellId);
    // Only child listings are counted. ListWindowPins also appends to shells but leaves calls
    // alone, so shells can be longer than calls.
    ++calls;
    // find is used rather than operator[], so asking about an unknown parent adds no entry to
    // children. The caller gets an empty list, the same as for a folder without rows.
    auto it = children.find(parentId);
    return it == children.end() ? std::vector<IxoBookmarkRow>() : it->second;
  }
  // The same pins come back for every shell id; only the recorded id differs.
  std::vector<IxoBookmarkRow> ListWindowPins(int64_t shellId) override {
    shells.push_back(shellId);
    return pins;
  }

  std::map<std::string, std::vector<IxoBookmarkRow>> children;
  std::vector<IxoBookmarkRow> pins;
  std::vector<int64_t> shells;
  int calls = 0;
};

// One word per item: "---" separator, "id" or "!id" (disabled), "id=value",
// "*id" when checked, and "{...}" for a submenu's children.
inline std::string DescribeMenu(const std::vector<IxoMenuItem>& items) {
  // A disabled and checked item "a", a separator and a submenu holding "b" with value "3" come out
  // as "!*a --- {b=3}".
  std::string out;
  for (const IxoMenuItem& item : items) {
    if (!out.empty()) out += ' ';
    // Separator is tested first, then submenu, so the id, value, enabled and checked fields of
    // either kind never reach the text. A submenu without children reads "{}".
    if (item.separator) {
      out += "---";
    } else if (item.submenu) {
      out += "{" + DescribeMenu(item.children) + "}";
    } else {
      // The order is fixed: "!" comes before "*", and both come before the id. Expected strings in
      // tests depend on it.
      if (!item.enabled) out += '!';
      if (item.checked) out += '*';
      out += item.id;
      if (!item.value.empty()) out += "=" + item.value;
    }
  }
  return out;
}

// The braces fill the row by position, so this helper and LinkRow must follow the field order of
// IxoBookmarkRow. A folder has an empty url and true as its last field.
inline IxoBookmarkRow FolderRow(const std::string& id, const std::string& title) {
  return {id, title, "", true};
}
inline IxoBookmarkRow LinkRow(const std::string& id, const std::string& title,
                              const std::string& url) {
  return {id, title, url, false};
}

// Every engine call the menus make, as text.
class RecordingEngine final : public IxoNullFramework {
 public:
  // Queued openAnswers are used up before nextTab, and nextTab does not advance meanwhile. With
  // openAnswers {0, 7}, three opens give 0, 7 and 100. The result is set before logging because
  // the logged text ends with it.
  void OpenTab(TabId* out, WindowId window, const char* url) override {
    *out = openAnswers.empty() ? nextTab++ : TakeOpenAnswer();
    Log("OpenTab(" + std::to_string(window) + "," + url + ")=" + std::to_string(*out));
  }
  bool ActivateTab(WindowId window, TabId tab) override {
    Log("ActivateTab(" + std::to_string(window) + "," + std::to_string(tab) + ")");
    return true;
  }
  // The call is logged whatever the answer is. executeAnswer starts as false, unlike the other
  // settable answers of this class, so a test that needs success must set it.
  bool ExecuteCommand(WindowId window, int32_t command) override {
    Log("ExecuteCommand(" + std::to_string(window) + "," + std::to_string(command) + ")");
    return executeAnswer;
  }
  // The window is left out of the text. Every split gets the same id, and as a string literal it
  // stays valid after the call.
  const char* CreateSplit(WindowId, TabId primary, TabId secondary, const char* layout) override {
    Log("CreateSplit(" + std::to_string(primary) + "," + std::to_string(secondary) + "," + layout +
        ")");
    return "split-9";
  }
  bool AddTabToSplit(WindowId, const char* split, TabId tab, int32_t pane) override {
    Log(std::string("AddTabToSplit(") + split + "," + std::to_string(tab) + "," +
        std::to_string(pane) + ")");
    return true;
  }
  // group is appended as a C string, so it must not be null. An empty one leaves nothing between
  // the last comma and the bracket.
  bool PlaceTabBeside(WindowId, TabId tab, TabId anchor, const char* group) override {
    Log("PlaceTabBeside(" + std::to_string(tab) + "," + std::to_string(anchor) + "," + group + ")");
    return true;
  }
  // Logs the window as well as the tabs, for example "DropTabs(7,[3,4])", whereas CloseTabList
  // logs the tabs alone.
  bool DropTabs(WindowId window, const int32_t* tabs, int32_t count) override {
    Log("DropTabs(" + std::to_string(window) + "," + List(tabs, count) + ")");
    return true;
  }
  bool SetTabMuted(WindowId, TabId tab, bool muted) override {
    Log("SetTabMuted(" + std::to_string(tab) + "," + (muted ? "true" : "false") + ")");
    return true;
  }
  bool CloseTabList(WindowId, const int32_t* tabs, int32_t count) override {
    Log("CloseTabList(" + List(tabs, count) + ")");
    return closeListAnswer;
  }
  bool CloseTab(WindowId, TabId tab) override {
    Log("CloseTab(" + std::to_string(tab) + ")");
    return true;
  }

  // tabs arrives here as ready-made text and is logged as given, without the brackets that List
  // puts round an array.
  bool AddTabsToGroup(WindowId, const char* token, const char* tabs) override {
    Log(std::string("AddTabsToGroup(") + token + "," + tabs + ")");
    return true;
  }
  bool SetTabGroupTitle(WindowId, const char* token, const char* title) override {
    Log(std::string("SetTabGroupTitle(") + token + "," + title + ")");
    return true;
  }
  bool SetTabGroupColor(WindowId, const char* token, const char* color) override {
    Log(std::string("SetTabGroupColor(") + token + "," + color + ")");
    return true;
  }
  bool UngroupTabGroup(WindowId, const char* token) override {
    Log(std::string("UngroupTabGroup(") + token + ")");
    return true;
  }
  bool CloseTabGroup(WindowId, const char* token) override {
    Log(std::string("CloseTabGroup(") + token + ")");
    return true;
  }
  // Each new group gets the same token, so two groups made in one test can't be told apart by it.
  const char* CreateTabGroup(WindowId, const char* tabs) override {
    Log(std::string("CreateTabGroup(") + tabs + ")");
    return "g-new";
  }
  bool DuplicateTabs(WindowId, const int32_t* tabs, int32_t count) override {
    Log("DuplicateTabs(" + List(tabs, count) + ")");
    return duplicateAnswer;
  }
  void ClearSiteData(WindowId window, bool cookies) override {
    Log("ClearSiteData(" + std::to_string(window) + "," + (cookies ? "true" : "false") + ")");
  }
  void ShowSiteSecurity(WindowId window) override {
    Log("ShowSiteSecurity(" + std::to_string(window) + ")");
  }
  bool SetSiteBlocking(WindowId window, bool blocking) override {
    Log("SetSiteBlocking(" + std::to_string(window) + "," + (blocking ? "true" : "false") + ")");
    return blockingChanged;
  }
  bool Reload(WindowId window, bool bypass) override {
    Log("Reload(" + std::to_string(window) + "," + (bypass ? "true" : "false") + ")");
    return true;
  }
  void GoToNavigationEntry(WindowId window, int32_t entry, int32_t disposition) override {
    Log("GoToNavigationEntry(" + std::to_string(window) + "," + std::to_string(entry) + "," +
        std::to_string(disposition) + ")");
  }
  // A 2 x 1 icon for URLs beginning with "https://icon".
  const uint32_t* GetFaviconPixels(WindowId, const char* url, int32_t* width,
                                   int32_t* height) override {
    // rfind with position 0 can match only at the start, which makes this a prefix test. On a
    // miss, width and height are left untouched, so callers must check the pointer before reading
    // them.
    if (std::string(url).rfind("https://icon", 0) != 0) return nullptr;
    *width = 2;
    *height = 1;
    // The pixels belong to this object: the pointer is good only while the engine lives, and the
    // caller must not free it.
    return favicon;
  }
  // Must hold width times height entries for the size GetFaviconPixels reports, here 2 x 1. The
  // two values differ, so swapped pixels would show.
  uint32_t favicon[2] = {0xFF112233, 0xFF445566};

  std::vector<std::string> calls;
  // Tab ids for the next OpenTab calls, taken from the front; once they run out, nextTab supplies
  // the ids.
  std::vector<TabId> openAnswers;
  TabId nextTab = 100;
  bool executeAnswer = false;
  bool closeListAnswer = true;
  bool duplicateAnswer = true;
  bool blockingChanged = true;

 private:
  void Log(std::string call) { calls.push_back(std::move(call)); }
  // Needs a non-empty openAnswers, since front() on an empty vector is undefined. OpenTab checks
  // this before calling.
  TabId TakeOpenAnswer() {
    TabId tab = openAnswers.front();
    openAnswers.erase(openAnswers.begin());
    return tab;
  }
// GCC 12 reports false positives here inside libstdc++'s inlined string
// code (wchar.h, char_traits.h); every test including this would show them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#pragma GCC diagnostic ignored "-Wrestrict"
  static std::string List(const int32_t* tabs, int32_t count) {
    std::string out = "[";
    // The comma goes before each number except the first, so {3, 4} gives "[3,4]". With a count of
    // zero tabs is never read and the result is "[]".
    for (int32_t i = 0; i < count; ++i) out += (i ? "," : "") + std::to_string(tabs[i]);
    return out + "]";
  }
#pragma GCC diagnostic pop
};

// Queries are mostly answered from the public fields, which a test sets beforehand, and actions
// are appended to calls as text. Methods whose outcome a test may vary return a field; the other
// bool actions return Log's constant true.
class RecordingMenuCommands final : public IxoMenuCommands {
 public:
  // Differs from the default window id 7, so code that mixes up the two ids produces a visibly
  // different value.
  int64_t ShellWindowId() override { return 5; }
  HWND Hwnd() override { return nullptr; }
  IxoFramework* Framework() override { return framework; }
  bool HostsBrowser(WindowId id) override { return hosted && id == window; }
  // Hands out a pointer to the member, not a copy, so later changes to snapshot show through
  // pointers already given out. Any other window id, or cached set to false, gives null.
  const WindowSnapshot* CachedWindow(WindowId id) override {
    return id == window && cached ? &snapshot : nullptr;
  }
  // Shares the cached flag, so clearing it makes both lookups return null; the two can't be set
  // apart.
  const WindowSnapshot* CoordinatorWindow(WindowId id) override { return CachedWindow(id); }
  int32_t ActiveTabId() override { return activeTab; }
  bool IsAgentDriven() override { return agentDriven; }
  bool PinRow(const std::string& key) override { return Log("PinRow(" + key + ")"); }
  bool ClosePaneTabs(const std::string& key) override { return Log("ClosePaneTabs(" + key + ")"); }
  bool MakeSplit(int32_t first, const std::string& key, const std::string& layout) override {
    return Log("MakeSplit(" + std::to_string(first) + "," + key + "," + layout + ")");
  }
  bool Unsplit(const std::string& key) override { return Log("Unsplit(" + key + ")"); }
  bool ReversePanes(const std::string& key) override { return Log("ReversePanes(" + key + ")"); }
  bool MovePane(const std::string& key, int32_t from, int32_t to) override {
    return Log("MovePane(" + key + "," + std::to_string(from) + "," + std::to_string(to) + ")");
  }
  bool SetSplitLayout(const std::string& key, const std::string& layout) override {
    return Log("SetSplitLayout(" + key + "," + layout + ")");
  }
  bool AddToGroup(const std::string& key, const std::string& token) override {
    return Log("AddToGroup(" + key + "," + token + ")");
  }
  bool RemoveFromGroup(const std::string& key) override {
    return Log("RemoveFromGroup(" + key + ")");
  }
  bool BookmarkRow(const std::string& key) override { return Log("BookmarkRow(" + key + ")"); }
  bool MoveToSpace(const std::string& key, const std::string& space, bool copy) override {
    return Log("MoveToSpace(" + key + "," + space + "," + (copy ? "copy" : "move") + ")");
  }
  bool SplitTabWith(WindowId, TabId tab, TabId other) override {
    return Log("SplitTabWith(" + std::to_string(tab) + "," + std::to_string(other) + ")");
  }
  void UnbindTab(WindowId, TabId tab) override { Log("UnbindTab(" + std::to_string(tab) + ")"); }
  bool HasBookmarkServices() override { return bookmarks; }
  // Begin and end are separate entries in calls, so a test can see which actions fall between
  // them. Nothing here checks that they are paired.
  void BeginUndo(const char* label) override { Log(std::string("BeginUndo(") + label + ")"); }
  void EndUndo() override { Log("EndUndo()"); }
  std::string AddBookmark(const std::string& parent, const std::string& title,
                          const std::string& url) override {
    Log("AddBookmark(" + parent + "," + title + "," + url + ")");
    return "bm-new";
  }
  // Unlike the fixed id from AddBookmark, this one can be changed through folderAnswer. The call
  // is logged whatever the answer is.
  std::string CreateBookmarkFolder(const std::string& parent, const std::string& name) override {
    Log("CreateBookmarkFolder(" + parent + "," + name + ")");
    return folderAnswer;
  }
  bool HasAgentServices() override { return agent; }
  void HandBackToAgent(TabId tab) override { Log("HandBackToAgent(" + std::to_string(tab) + ")"); }
  void TakeControl(TabId tab) override { Log("TakeControl(" + std::to_string(tab) + ")"); }
// GCC 12 reports false positives here inside libstdc++'s inlined string
// code (wchar.h, char_traits.h); every test including this would show them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#pragma GCC diagnostic ignored "-Wrestrict"
  bool CloseTabsReopenable(WindowId, const std::vector<int32_t>& tabs) override {
    // Returns before logging, so a refused call leaves no trace in calls, unlike DeleteRow, which
    // logs even when it answers false.
    if (!appServices) return false;
    std::string list;
    // A number's text is never empty, so an empty list means the first tab and needs no comma. {3,
    // 4} gives "CloseTabsReopenable(3,4)", without the square brackets used in RecordingEngine.
    for (int32_t t : tabs) list += (list.empty() ? "" : ",") + std::to_string(t);
    return Log("CloseTabsReopenable(" + list + ")");
  }
#pragma GCC diagnostic pop
  void OpenItem(const std::string& guid, const std::string& url) override {
    Log("OpenItem(" + guid + "," + url + ")");
  }
  bool DeleteRow(const std::string& key) override {
    Log("DeleteRow(" + key + ")");
    return deleteAnswer;
  }
  bool RenameItem(const std::string& guid, const std::string& title) override {
    return Log("RenameItem(" + guid + "," + title + ")");
  }
  bool SetItemIcon(const std::string& guid, const std::string& icon) override {
    return Log("SetItemIcon(" + guid + "," + icon + ")");
  }
  bool SetItemUrl(const std::string& guid, const std::string& url) override {
    return Log("SetItemUrl(" + guid + "," + url + ")");
  }
  // Returns a copy of the same panes for every guid. SetSplitPanes only logs and does not update
  // splitPanes, so a later read still gives what the test put there.
  std::vector<SplitPane> SplitPanes(const std::string& guid) override {
    Log("SplitPanes(" + guid + ")");
    return splitPanes;
  }
  bool SetSplitPanes(const std::string& guid, const std::vector<SplitPane>& panes) override {
    std::string list;
    // The leading bar also divides the guid from the first pane: guid "g" with panes A and B gives
    // "SetSplitPanes(g|A=u1|B=u2)", and no panes gives "SetSplitPanes(g)".
    for (const SplitPane& pane : panes) list += "|" + pane.title + "=" + pane.url;
    return Log("SetSplitPanes(" + guid + list + ")");
  }
  void PickSuccessorTab(WindowId, TabId tab) override {
    Log("PickSuccessorTab(" + std::to_string(tab) + ")");
  }
  bool DuplicateItem(const std::string& guid) override {
    return Log("DuplicateItem(" + guid + ")");
  }
  void ExpandFolder(const std::string& guid) override { Log("ExpandFolder(" + guid + ")"); }
  void ShowToast(const std::wstring& title) override {
    // calls holds narrow strings, so wide text is converted before it is logged.
    Log("ShowToast(" + WideToUtf8(title) + ")");
  }
  void ClearMultiSelection() override { Log("ClearMultiSelection()"); }
  bool MoveRowToFolder(const std::string& key, const std::string& folder) override {
    return Log("MoveRowToFolder(" + key + "," + folder + ")");
  }
  bool MoveManyToSpace(const std::vector<std::string>& keys, const std::string& space,
                       bool copy) override {
    std::string list;
    // Each key ends with a semicolon and the space follows directly: keys "a" and "b" moved to "s"
    // read "MoveManyToSpace(a;b;s,move)".
    for (const std::string& key : keys) list += key + ";";
    return Log("MoveManyToSpace(" + list + space + "," + (copy ? "copy" : "move") + ")");
  }
  void InvalidateModel() override { Log("InvalidateModel()"); }
  bool ConfirmDestructive(const std::wstring& title, const std::wstring& message,
                          const wchar_t*) override {
    // Only the name is logged. The wording goes to confirmTitle and confirmMessage, which are
    // stored even when the answer is no and are overwritten by the next confirmation.
    Log("ConfirmDestructive");
    confirmTitle = title;
    confirmMessage = message;
    return confirmAnswer;
  }
  bool PromptAddress(const wchar_t*, const wchar_t*, std::wstring* text) override {
    // Logged before the answer replaces it, so the entry shows the text the caller offered. When
    // no answer is set, that text stays as it was and the result is false.
    Log("PromptAddress(" + WideToUtf8(*text) + ")");
    if (!addressAnswer) return false;
    *text = *addressAnswer;
    return true;
  }
  bool PromptPaneFields(const wchar_t*, const wchar_t* subtitle,
                        std::vector<PaneField>* fields) override {
    Log("PromptPaneFields(" + std::to_string(fields->size()) + ")");
    // Copied before the answers are written, so seenFields keeps what the caller offered, even if
    // the prompt is then declined.
    seenFields = *fields;
    seenSubtitle = subtitle;
    if (!fieldAnswers) return false;
    // Stops at the shorter list: with three fields and one answer, only the first field changes
    // and the other two keep their contents. Extra answers are ignored.
    for (size_t i = 0; i < fields->size() && i < fieldAnswers->size(); ++i) {
      (*fields)[i].name = (*fieldAnswers)[i].first;
      (*fields)[i].url = (*fieldAnswers)[i].second;
    }
    return true;
  }
  std::string ChooseIcon(const RECT&, const std::string& current, bool folder) override {
    Log("ChooseIcon(" + current + (folder ? ",folder" : "") + ")");
    return iconAnswer;
  }
  bool PromptName(const wchar_t*, const wchar_t*, std::wstring* text) override {
    // The incoming text is not part of the entry, unlike in PromptAddress, so a test can't check
    // the suggested name through calls.
    Log("PromptName");
    if (!promptAnswer) return false;
    *text = *promptAnswer;
    return true;
  }
  // Goes to copied and not to calls, so its order relative to the logged actions is not recorded.
  bool CopyText(const std::wstring& text) override {
    copied.push_back(text);
    return true;
  }

  // Not owned: nothing here deletes it, so whoever sets it must keep the engine alive while it is
  // in use. Framework() returns null until then.
  IxoFramework* framework = nullptr;
  WindowId window = 7;
  bool hosted = true;
  bool cached = true;
  WindowSnapshot snapshot;
  int32_t activeTab = 0;
  bool agentDriven = false;
  bool bookmarks = true;
  bool agent = true;
  bool appServices = true;
  std::string folderAnswer = "folder-new";
  // Unset means the prompt is declined. A set but empty string is different: it counts as accepted
  // with empty text. The same goes for addressAnswer.
  std::optional<std::wstring> promptAnswer;
  std::optional<std::wstring> addressAnswer;
  // Each pair is a name, then a url, matched to the prompt's fields by position.
  std::optional<std::vector<std::pair<std::wstring, std::wstring>>> fieldAnswers;
  std::vector<SplitPane> splitPanes;
  std::vector<PaneField> seenFields;
  std::wstring seenSubtitle;
  std::string iconAnswer;
  bool deleteAnswer = true;
  bool confirmAnswer = true;
  std::wstring confirmTitle;
  std::wstring confirmMessage;
  std::vector<std::string> calls;
  std::vector<std::wstring> copied;

 private:
  // The constant true lets a method log and report success in one return statement.
  bool Log(std::string call) {
    calls.push_back(std::move(call));
    return true;
  }
};

}  // namespace ixo_client
