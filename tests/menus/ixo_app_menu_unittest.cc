/*
 * Tests the application menu and the commands behind it against two recording fakes, one for the
 * engine and one for the shell window. The fixture gives the same fake host to IxoWindowCommands
 * and IxoAppMenu; a test sets the host's public fields, clicks an item by its title path or runs a
 * command by number, and compares the ordered strings the fakes pushed to their two `calls` logs.
 * Item state is read from the real Win32 menu after OnInitMenuPopup or MenuModelJson has refreshed
 * it. Further tests post accelerators through a real window and pump its messages. The last two
 * tests open the popup itself, drive it with synthetic input and judge captured screen pixels, so
 * they need a working display.
 */
#include "ixo_app_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <tuple>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_bookmark_export.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_shell_services.h"
#include "ixo_menus_fakes.h"
#include "ixo_menus_test_window.h"
#include "ixo_spaces_strip_host.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Writes actions to `calls` as "Name(arguments)", so comparing the whole vector checks the order
// and the arguments at once. The two queries, ListExtensionsJson and IsCommandEnabled, leave no
// entry; reading or refreshing a menu therefore does not disturb a log that a test is about to
// compare.
class AppMenuEngine final : public IxoNullFramework {
 public:
  // The fixed id 100 lets a test follow a new tab from the engine to the shell: opening the
  // archived history page must end in "ShowOpenedTab(7,100)" in the host's log.
  void OpenTab(TabId* out, WindowId window, const char* url) override {
    *out = 100;
    calls.push_back("OpenTab(" + std::to_string(window) + "," + url + ")");
  }
  bool ActivateTab(WindowId window, TabId tab) override {
    calls.push_back("ActivateTab(" + std::to_string(window) + "," + std::to_string(tab) + ")");
    return true;
  }
  bool GoBack(WindowId window) override {
    calls.push_back("GoBack(" + std::to_string(window) + ")");
    return true;
  }
  bool GoForward(WindowId window) override {
    calls.push_back("GoForward(" + std::to_string(window) + ")");
    return true;
  }
  bool CloseTab(WindowId window, TabId tab) override {
    calls.push_back("CloseTab(" + std::to_string(window) + "," + std::to_string(tab) + ")");
    return true;
  }
  void CreateProfile(const char* name) override {
    calls.push_back(std::string("CreateProfile(") + name + ")");
  }
  // The pointer leads into `json` itself, so it holds only until a test assigns a new string. A
  // caller has to parse it before control returns to the test.
  const char* ListExtensionsJson(int64_t) override { return json.c_str(); }
  // Logged like an action, because the accelerator test checks that the focus notice reaches the
  // engine before the command that depends on it.
  void NotifyWindowFocus(WindowId window, bool focused) override {
    calls.push_back("NotifyWindowFocus(" + std::to_string(window) + "," +
                    (focused ? "true" : "false") + ")");
  }
  // The answer belongs to a window and command pair. With {9, 35003} in the set, command 35003 is
  // on for window 9 and still off for window 7, which is how the tests tell the focused pane from
  // the shell's own window.
  bool IsCommandEnabled(WindowId window, int32_t command) override {
    return enabledCommands.count({window, command}) != 0;
  }
  // Empty by default, so every engine command reads as disabled until a test lists it.
  // ExecuteCommand does not consult this set: an entry in the log shows what the caller decided,
  // not what the engine would have allowed.
  std::set<std::pair<WindowId, int32_t>> enabledCommands;
  bool ExecuteCommand(WindowId window, int32_t command) override {
    calls.push_back("ExecuteCommand(" + std::to_string(window) + "," + std::to_string(command) +
                    ")");
    return true;
  }
  std::string json = "[]";
  std::vector<std::string> calls;
};

// Answers questions from its public fields and logs actions to its own `calls`, apart from the
// engine's log. Many yes/no answers are looked up by name in `flags`, so a test sets a whole
// window state by assigning one set, and any name left out reads as "no".
class FakeAppMenuHost final : public IxoAppMenuHost {
 public:
  HWND Hwnd() override { return hwnd; }
  void Palette(IxoPalette* out) override { *out = MenusTestPalette(); }
  IxoFramework* Framework() override { return framework; }
  // Differs from the engine window id 7 that ActiveBrowserId and FocusedWindowId give. Mixing up
  // the two ids would therefore show in the expected strings, such as "GoBack(7)".
  int64_t ShellWindowId() override { return 5; }
  void SpaceId(std::string* out) override { *out = current; }
  void ActiveBrowserId(int64_t* out) override { *out = 7; }
  ixo_framework::WindowId FocusedPaneWindow() override { return focusedPane; }
  void FocusPage() override { calls.push_back("FocusPage"); }
  int32_t ActiveTabId() override { return activeTab; }
  bool IsIncognito() override { return incognito; }
  bool IsAgentDriven() override { return agentDriven; }
  // Window 9 is the one engine window known here; the Find on page test posts its accelerator with
  // that id.
  bool IsEngineWindowCached(ixo_framework::WindowId window) override { return window == 9; }
  bool OfferFindToOverlay() override { return false; }
  bool OfferReloadToOverlay() override { return false; }
  bool SwitchSpace(const std::string& id) override {
    calls.push_back("SwitchSpace(" + id + ")");
    return true;
  }
  void ShowExtensionAction(const std::string& id) override {
    calls.push_back("ShowExtensionAction(" + id + ")");
  }
  // Just command 1007 gets a shortcut text. The "[Ctrl+1]" marks expected on the Space entries
  // therefore do not come from this method.
  std::optional<std::wstring> CommandShortcutText(int command) override {
    if (command == 1007) return std::wstring(L"Ctrl+T");
    return std::nullopt;
  }
  // Counted instead of logged, so a popup refresh can be proved to sync the tabs without adding
  // entries to `calls`.
  void SyncTabs() override { ++syncs; }
  NavigationStateInfo NavigationState() override { return navigation; }
  bool HasTabs() override { return hasTabs; }
  bool CanAddToSplit() override { return flags.count("split") != 0; }
  bool CanClearTabs() override { return flags.count("clear") != 0; }
  bool CanUndo() override { return flags.count("undo") != 0; }
  bool CanRedo() override { return flags.count("redo") != 0; }
  // The undo text carries a bare ampersand on purpose of the check: Win32 menus read a single "&"
  // as a mnemonic mark, so the label has to come out with "&&", which the popup refresh test
  // verifies.
  void UndoMenuText(std::wstring* out, bool redo) override {
    *out = redo ? L"Redo clearing 3 tabs" : L"Undo clearing 3 tabs & more";
  }
  bool CanCaptureScreenshot() override { return flags.count("capture") != 0; }
  bool IsSidebarShown() override { return flags.count("sidebar") != 0; }
  int32_t ActivePageTabId() override { return 11; }
  bool IsUpdaterAvailable() override { return flags.count("updater") != 0; }
  // The one inverted flag: chat is available unless "noChat" is set, so an empty `flags` still
  // offers it.
  bool ChatAvailable() override { return flags.count("noChat") == 0; }
  bool HasAppServices() override { return flags.count("app") != 0; }
  bool ImportOrMigrationBusy() override { return flags.count("busy") != 0; }
  bool CanStartArcMigration() override { return flags.count("arc") != 0; }
  // Accepts tab 11 alone, the id ActivePageTabId gives. Asking about some other tab gets "no" even
  // with the "folio" flag set.
  bool FolioCanSaveTab(int32_t tab) override { return tab == 11 && flags.count("folio") != 0; }
  std::optional<PreferenceState> Preferences() override { return preferences; }
  void SetLayoutMode(int32_t mode) override {
    calls.push_back("SetLayoutMode(" + std::to_string(mode) + ")");
  }
  void SetAppearanceChoice(int32_t a) override {
    calls.push_back("SetAppearanceChoice(" + std::to_string(a) + ")");
  }
  void SetAlwaysShowBookmarkBar(bool on) override {
    calls.push_back(std::string("SetAlwaysShowBookmarkBar(") + (on ? "true" : "false") + ")");
  }
  void SetShowBookmarkBarOnNewTabPage(bool on) override {
    calls.push_back(std::string("SetShowBookmarkBarOnNewTabPage(") + (on ? "true" : "false") + ")");
  }
  void AgentTasks(std::vector<AgentSpaceSummary>* out) override { *out = agents; }
  void SetAgentSpaceAutoView(bool on) override {
    calls.push_back(std::string("SetAgentSpaceAutoView(") + (on ? "true" : "false") + ")");
  }
  // Logs the offer before answering, so a declined offer is visible too. That lets the back and
  // forward test check the order in which pane, surface and engine are asked.
  bool PaneBackForward(bool forward) override {
    calls.push_back(std::string("PaneBackForward(") + (forward ? "true" : "false") + ")");
    return paneTakes;
  }
  bool NavigateSurface(bool) override {
    calls.push_back("Surface");
    return surfaceTakes;
  }
  // Hands out the address of the fake's own `snapshot`, so tabs a test changes between two
  // commands are seen by the next one. Windows other than 7 get null.
  const WindowSnapshot* CachedWindow(ixo_framework::WindowId window) override {
    return window == 7 && cached ? &snapshot : nullptr;
  }
  const WindowSnapshot* CoordinatorWindow(ixo_framework::WindowId window) override {
    return CachedWindow(window);
  }
  void ShowOpenedTab(ixo_framework::WindowId window, TabId tab) override {
    calls.push_back("ShowOpenedTab(" + std::to_string(window) + "," + std::to_string(tab) + ")");
  }
  // Records how many tabs existed before the reopening, not their ids. With the default empty
  // snapshot the entry reads "ClosedTabReopened(7,0)".
  void ClosedTabReopened(ixo_framework::WindowId window, const std::vector<TabId>& before) override {
    calls.push_back("ClosedTabReopened(" + std::to_string(window) + "," +
                    std::to_string(before.size()) + ")");
  }
  bool RenameSpace(const std::string& id, const std::string& name) override {
    calls.push_back("RenameSpace(" + id + "," + name + ")");
    return true;
  }
  bool DeleteSpace(const std::string& id) override {
    calls.push_back("DeleteSpace(" + id + ")");
    return true;
  }
  // Logs the text the prompt opens with before replacing it, so a test can check the prefilled
  // value. An unset `promptAnswer` stands for a cancelled prompt and leaves the text alone; an
  // empty string is a confirmed prompt with nothing typed and still returns true.
  bool PromptText(const wchar_t*, const wchar_t*, std::wstring* text, const wchar_t*) override {
    calls.push_back("PromptText(" + WideToUtf8(*text) + ")");
    if (!promptAnswer) return false;
    *text = *promptAnswer;
    return true;
  }
  void NewTab() override { calls.push_back("NewTab"); }
  void FocusOmnibox() override { calls.push_back("FocusAddressBar"); }
  void ToggleSidecar() override { calls.push_back("ToggleChatBar"); }
  void OpenCreateSpace() override { calls.push_back("NewSpace"); }
  void PickSpaceIcon() override { calls.push_back("ChangeSpaceIcon"); }
  void ShowSpaceTheme() override { calls.push_back("EditSpaceTheme"); }
  void SplitWithNewTab() override { calls.push_back("SplitWithNewTab"); }
  void ToggleSearchTabs() override { calls.push_back("ToggleSearchTabs"); }
  void ToggleDownloads() override { calls.push_back("ShowDownloads"); }
  void OpenFeedback() override { calls.push_back("OpenFeedback"); }
  void CloseCurrentIncognitoSpace() override { calls.push_back("CloseIncognitoSpace"); }
  void ToggleLibrary() override { calls.push_back("ToggleLibrary"); }
  void RequestAbout() override { calls.push_back("RequestAbout"); }
  void OpenSettings() override { calls.push_back("OpenSettings"); }
  void OpenBrowserImport() override { calls.push_back("OpenBrowserImport"); }
  void NewWindow() override { calls.push_back("NewWindow"); }
  void NewIncognitoSpace() override { calls.push_back("NewIncognitoSpace"); }
  void OpenUrlRules() override { calls.push_back("OpenUrlRules"); }
  void StartArcMigration() override { calls.push_back("StartArcMigration"); }
  void ClearAllTabs() override { calls.push_back("ClearAllTabs"); }
  void UndoClearAllTabs() override { calls.push_back("UndoClearAllTabs"); }
  void RedoClearAllTabs() override { calls.push_back("RedoClearAllTabs"); }
  void EndUndo() override { calls.push_back("EndUndo"); }
  void OpenFolio() override { calls.push_back("OpenFolio"); }
  HWND AddressFieldWindow() override { return nullptr; }
  void ToggleSidebar(bool accel) override {
    calls.push_back(std::string("ToggleSidebar(") + (accel ? "true" : "false") + ")");
  }
  void SelectAdjacentTab(int offset) override {
    calls.push_back("SelectTabOffset(" + std::to_string(offset) + ")");
  }
  void ToggleReader(bool accel) override {
    calls.push_back(std::string("ToggleReaderView(") + (accel ? "true" : "false") + ")");
  }
  void CaptureArea(bool area) override {
    calls.push_back(std::string("CaptureScreenshot(") + (area ? "area" : "page") + ")");
  }
  // True means the selection took the command. Nothing is logged, so the close-tab test recognises
  // this path by both logs staying empty.
  bool CloseSelectedTabs() override { return flags.count("selection") != 0; }
  bool CopySelectedLinks() override { return flags.count("selection") != 0; }
  bool CloseLastIncognitoTab() override { return false; }
  // The window's own slots the menu and its commands do not read.
  void WindowId(int64_t* out) override { *out = 5; }
  ShellSurfaceServices* SurfaceServices() override { return nullptr; }
  ShellSpaceServices* SpaceServices() override { return nullptr; }
  ShellPreferencesHost* PreferenceServices() override { return nullptr; }
  // Present with the app services; what runs through it is the host's own
  // OpenFeedback above.
  ShellAppServices* AppServices() override { return flags.count("app") ? &app : nullptr; }
  struct App final : ShellAppServices {
    void TrackSpaceSwitched() override {}
    void ShowBrowserSpace(int64_t) override {}
    void OpenFeedback(int64_t, const std::string&) override {}
    bool HasUserAccount() override { return false; }
  } app;
  EngineWindowCache* WindowCache() override { return nullptr; }
  void SidebarActiveTabId(int* out) override { *out = activeTab; }
  void FocusedWindowId(int64_t* out) override { *out = 7; }
  void ActiveTabId(int* out) override { *out = activeTab; }
  int Scale(int px) override { return px; }
  void SyncAddressField() override {}
  void AddressState(struct AddressState* out) override { *out = {}; }
  void SidebarTabs(std::vector<SidebarTabEntry>* out) override { out->clear(); }
  bool IsReaderTab() override { return flags.count("readerActive") != 0; }
  bool IsReadablePage() override { return flags.count("readerAvailable") != 0; }
  bool DismissActiveTabSurface() override { return false; }
  void PlaceTabById(ixo_framework::WindowId, TabId) override {}
  bool CaptureFullPage() override { return false; }
  void RunEngineMenuAction(const std::string&) override {}
  // Logs the request even when it then answers false for want of the "app" flag.
  bool QuitApplication() override {
    calls.push_back("QuitApplication");
    return HasAppServices();
  }
  bool CloseTabsReopenable(ixo_framework::WindowId, const std::vector<int32_t>& tabs) override {
    calls.push_back("CloseTabsReopenable(" + std::to_string(tabs.size()) + ")");
    return true;
  }
  bool UpdaterUserAction() override { return flags.count("updater") != 0; }
  void ShowMessage(const std::wstring&, const std::wstring&) override {
    calls.push_back("ShowMessage");
  }
  bool CloseSplitOfTab(int32_t) override { return false; }
  void BeginUndo(const char* label) override {
    calls.push_back(std::string("BeginUndo(") + label + ")");
  }
  void RequestBookmarkActiveTab(ixo_framework::WindowId window) override {
    calls.push_back("RequestBookmarkActiveTab(" + std::to_string(window) + ")");
  }
  // The returned id "F" comes back as the first argument of the later AddBookmark entries, which
  // proves that the bookmarks go into the folder just created.
  std::string CreateBookmarkFolder(const std::string& name) override {
    calls.push_back("CreateBookmarkFolder(" + name + ")");
    return "F";
  }
  // A URL containing "fail" yields an empty id, the sign of a failed add. The attempt is logged
  // either way, so a test can tell a bookmark that failed from one never tried.
  std::string AddBookmark(const std::string& folder, const std::string& title,
                          const std::string& url) override {
    calls.push_back("AddBookmark(" + folder + "," + title + ")");
    return url.find("fail") == std::string::npos ? "B" : "";
  }
  void FolioSaveTab(int32_t tab) override {
    calls.push_back("FolioSaveTab(" + std::to_string(tab) + ")");
  }
  // Logs the attempt before reporting the busy clipboard, so a failed copy shows as a CopyText
  // entry with no toast after it.
  bool CopyText(const std::wstring& text) override {
    calls.push_back("CopyText(" + WideToUtf8(text) + ")");
    return !clipboardBusy;
  }
  bool clipboardBusy = false;
  bool HasSpaceServices() override { return spaceServices; }
  std::vector<AppMenuSpaceRecord> ListSpaceRecords() override { return spaces; }
  std::vector<std::string> StoredSpaceProfiles() override { return storedProfiles; }
  std::string DefaultSpaceId() override { return "default-space"; }
  // The last remaining Space cannot be deleted; which Space is asked about makes no difference
  // here.
  bool CanDeleteSpace(const std::string&) override { return spaces.size() > 1; }
  std::vector<std::string> ProfileLines() override { return profiles; }
  bool SetSpaceProfile(const std::string& space, const std::string& profile) override {
    calls.push_back("SetSpaceProfile(" + space + "," + profile + ")");
    return true;
  }
  bool DeleteProfile(const std::string& profile) override {
    calls.push_back("DeleteProfile(" + profile + ")");
    return true;
  }
  IxoMenuBookmarkSource* BookmarkSource() override { return bookmarkSource; }
  void OpenUrlInShellWindow(const std::string& url) override {
    calls.push_back("OpenUrl(" + url + ")");
  }
  // Runs `duringConfirm` after logging and before answering. A test can thus change Spaces or
  // profiles while the prompt is notionally open, and the caller meets the changed state as soon
  // as it gets its answer.
  bool Confirm(const std::wstring&, const std::wstring&, const wchar_t*, bool) override {
    calls.push_back("Confirm");
    if (duringConfirm) duringConfirm();
    return confirmAnswer;
  }
  std::optional<std::wstring> ChooseExportPath() override { return exportPath; }
  void ShowToast(const std::wstring& title) override {
    calls.push_back("Toast(" + WideToUtf8(title) + ")");
  }

  HWND hwnd = nullptr;
  IxoFramework* framework = nullptr;
  std::string current = "work";
  // Matches ActivePageTabId, so by default the active tab is also the active page. The accelerator
  // test changes it to 12 between the key and its message.
  int32_t activeTab = 11;
  ixo_framework::WindowId focusedPane = 7;
  int syncs = 0;
  NavigationStateInfo navigation;
  bool hasTabs = true;
  std::set<std::string> flags;
  std::optional<PreferenceState> preferences;
  bool paneTakes = false;
  std::vector<AgentSpaceSummary> agents;
  bool surfaceTakes = false;
  bool cached = true;
  // Has no tabs until a test fills it in; commands that look for an existing tab then find none.
  WindowSnapshot snapshot;
  std::optional<std::wstring> promptAnswer;
  bool agentDriven = false;
  bool incognito = false;
  bool spaceServices = true;
  // Two Spaces share profile P1 and none uses P2 or P3, so P1 counts as in use and the other two
  // as free. The third has no name, for which the menu shows a default name formatted from its id,
  // "side".
  std::vector<AppMenuSpaceRecord> spaces = {{"default-space", "Home", "Default", "emoji:1F3E0"},
                                            {"work", "Work & Play", "P1", ""},
                                            {"side", "", "P1", ""}};
  // A line is a profile id, optionally followed by a tab and a display name: "P1\tJob" is listed
  // as "Job" but passed on as P1, while "P3" has no name and is listed by its id.
  std::vector<std::string> profiles = {"Default", "P1\tJob", "P2\tSpare", "P3"};
  // The profiles of the stored Spaces, the ones sync hid on this device too.
  std::vector<std::string> storedProfiles = {"Default", "P1"};
  IxoMenuBookmarkSource* bookmarkSource = nullptr;
  std::optional<std::wstring> exportPath;
  // Has to be reset to null, or replaced, before the next confirmation in the same test, because
  // Confirm runs it every time.
  std::function<void()> duringConfirm;
  bool confirmAnswer = true;
  std::vector<std::string> calls;
};

class IxoAppMenuTest : public ::testing::Test {
 protected:
  // The fatal assertion belongs here because the tests pass root() straight to Win32 menu calls;
  // when it fails, gtest skips the test body.
  void SetUp() override {
    host_.framework = &engine_;
    host_.bookmarkSource = &bookmarks_;
    host_.hwnd = window_.hwnd();
    menu_.Attach(window_.hwnd());
    ASSERT_NE(menu_.root(), nullptr);
  }
  // Shows the window in front; where the menu opens, its top right corner.
  POINT ShowWindowForMenu() {
    window_.ShowInFront();
    PumpPending();
    RECT client{};
    GetClientRect(window_.hwnd(), &client);
    // Ten pixels in from the right and top of the client area, converted to screen coordinates
    // because ShowAt takes a screen position. The tests open the menu with alignRight, so it
    // spreads leftwards from this point.
    POINT corner{client.right - 10, 10};
    ClientToScreen(window_.hwnd(), &corner);
    return corner;
  }
  // The submenu of the root titled `title` as parsed menu JSON.
  base::ListValue Submenu(const std::string& title) {
    // The model is read again on every call, so the result follows the host's state at that moment
    // and a test can change a field and simply ask again.
    std::optional<base::Value> parsed = ParseJson(menu_.MenuModelJson(), 0, kJsonDepthLimit);
    const base::ListValue* root = parsed ? base::GetIfList(&*parsed) : nullptr;
    if (root) {
      for (const base::Value& item : *root) {
        const base::DictValue* dict = base::GetIfDict(&item);
        const std::string* name = dict ? dict->FindString("title") : nullptr;
        // Requiring "items" tells a submenu from a plain entry with the same title. The list is
        // cloned because the parsed value that owns it dies when this method returns. If no
        // submenu matches, the caller gets an empty list, which Titles turns into "".
        if (name && *name == title && dict->FindList("items"))
          return dict->FindList("items")->Clone();
      }
    }
    return base::ListValue();
  }
  // Flattens a menu level into one string, so a single comparison covers order, separators and
  // state. A checked entry with a shortcut gives "Work & Play (on) [Ctrl+2]", a greyed one "c
  // (off)", and a separator "---", all joined by " | ".
  static std::string Titles(const base::ListValue& items) {
    std::string out;
    for (const base::Value& item : items) {
      const base::DictValue* dict = base::GetIfDict(&item);
      if (!out.empty()) out += " | ";
      // The mere presence of the key marks a separator; its value is not looked at. Separators
      // carry no title, so this has to come before the title is read.
      if (dict->FindBool("separator")) {
        out += "---";
        continue;
      }
      out += *dict->FindString("title");
      // A missing "enabled" counts as greyed, so an entry must state that it is enabled to be
      // listed without "(off)". A missing "checked" counts as unchecked.
      if (!dict->FindBool("enabled").value_or(false)) out += " (off)";
      if (dict->FindBool("checked").value_or(false)) out += " (on)";
      if (const std::string* shortcut = dict->FindString("shortcut")) out += " [" + *shortcut + "]";
    }
    return out;
  }

  // The order of these members matters. The menu holds pointers to the host and the commands, and
  // the commands hold one to the host, so they are declared after what they point to and are
  // destroyed before it; the window is destroyed last.
  MenusTestWindow window_;
  AppMenuEngine engine_;
  FakeBookmarkSource bookmarks_;
  FakeAppMenuHost host_;
  IxoWindowCommands commands_{&host_};
  IxoAppMenu menu_{&host_, &commands_};
};

// Looks expected texts up by key, as UTF-8 to match the JSON model and the call logs, so the tests
// do not depend on the wording or language of the strings.
std::string Text(const char* key) { return WideToUtf8(I18nString(key)); }

// The items of the submenu titled `title` in `items`; empty when none.
base::ListValue ChildMenu(const base::ListValue& items, const std::string& title) {
  for (const base::Value& item : items) {
    const base::DictValue* dict = base::GetIfDict(&item);
    const std::string* name = dict ? dict->FindString("title") : nullptr;
    if (name && *name == title && dict->FindList("items")) return dict->FindList("items")->Clone();
  }
  return base::ListValue();
}

// In the delete list, a profile in use is greyed and its label replaced by an "in use" text. The
// change list leaves all four selectable and checks "Job", because the current Space "work" runs
// on P1.
TEST_F(IxoAppMenuTest, ProfilesInUseAndDefaultCannotBeDeleted) {
  auto inUse = [](const wchar_t* name) {
    return WideToUtf8(I18nFormat("menuBar.profileInUse", {name})) + " (off)";
  };
  base::ListValue spaces = Submenu(Text("appMenu.spaces"));
  EXPECT_EQ(Titles(ChildMenu(spaces, Text("appMenu.deleteProfile"))),
            inUse(L"Default") + " | " + inUse(L"Job") + " | Spare | P3");
  EXPECT_EQ(Titles(ChildMenu(spaces, Text("appMenu.changeProfile"))),
            "Default | Job (on) | Spare | P3");
  // "Default" stays refused even when no Space uses it.
  host_.spaces.erase(host_.spaces.begin());
  // With the "Home" Space erased and "Default" gone from the stored profiles, nothing uses
  // "Default" any more. It loses the "in use" wording but stays greyed.
  host_.storedProfiles = {"P1"};
  EXPECT_EQ(Titles(ChildMenu(Submenu(Text("appMenu.spaces")), Text("appMenu.deleteProfile"))),
            "Default (off) | " + inUse(L"Job") + " | Spare | P3");
  // A Space sync hid on this device, which the menus do not list, keeps its
  // profile in use.
  host_.storedProfiles = {"P1", "P3"};
  EXPECT_EQ(Titles(ChildMenu(Submenu(Text("appMenu.spaces")), Text("appMenu.deleteProfile"))),
            "Default (off) | " + inUse(L"Job") + " | Spare | " + inUse(L"P3"));
}

TEST_F(IxoAppMenuTest, SpacesAreListedWithNamesShortcutsAndTheCurrentChecked) {
  const std::string titles = Titles(Submenu(Text("appMenu.spaces")));
  // Compared as a part of the whole, because the submenu holds other entries around the Spaces.
  EXPECT_NE(titles.find("Home [Ctrl+1] | Work & Play (on) [Ctrl+2] | " +
                        WideToUtf8(I18nFormat("sidebar.createSpace.defaultName", {L"side"})) +
                        " [Ctrl+3]"),
            std::string::npos)
      << titles;
  // The path uses the title as the user reads it, with a single ampersand, although a Win32 label
  // needs it doubled.
  EXPECT_TRUE(menu_.ClickByPath({Text("appMenu.spaces"), "Work & Play"}));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"SwitchSpace(work)"});
}

// Runs the delete command through one confirmation after another, changing the state while the
// prompt is open. A refusal shows as a log that ends at "Confirm", with no DeleteProfile entry.
TEST_F(IxoAppMenuTest, DeletingAProfileChecksAgainAfterTheConfirmation) {
  const std::string path0 = Text("appMenu.spaces");
  const std::string path1 = Text("appMenu.deleteProfile");
  // "Spare" (P2) is deletable when the menu is built; a Space takes it while
  // the prompt is open.
  host_.duringConfirm = [this] { host_.spaces.push_back({"new", "New", "P2", ""}); };
  // The click returns true because the entry was enabled and its command ran; the command itself
  // then gives up. A false result is kept for entries that were greyed when the menu was built.
  EXPECT_TRUE(menu_.ClickByPath({path0, path1, "Spare"}));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"Confirm"});
  host_.calls.clear();
  host_.duringConfirm = nullptr;
  EXPECT_TRUE(menu_.ClickByPath({path0, path1, "P3"}));
  // With nothing changed during the prompt, the deletion goes through under the profile's id.
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"Confirm", "DeleteProfile(P3)"}));
  host_.calls.clear();
  host_.confirmAnswer = false;
  EXPECT_TRUE(menu_.ClickByPath({path0, path1, "P3"}));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"Confirm"});
  host_.calls.clear();
  host_.confirmAnswer = true;
  // The profile left the list meanwhile.
  host_.duringConfirm = [this] { host_.profiles.pop_back(); };
  EXPECT_TRUE(menu_.ClickByPath({path0, path1, "P3"}));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"Confirm"});
  host_.calls.clear();
  // Sync brought in a Space of "Spare" and hid it on this device meanwhile.
  host_.spaces.pop_back();
  // The Space added in the first step has just been popped, which frees P2 again, and P3 returns
  // to the list. That leaves the change to `storedProfiles` as the sole reason to refuse "Spare"
  // below.
  host_.profiles.push_back("P3");
  host_.duringConfirm = [this] { host_.storedProfiles.push_back("P2"); };
  EXPECT_TRUE(menu_.ClickByPath({path0, path1, "Spare"}));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"Confirm"});
  // Items built as not deletable refuse the click.
  EXPECT_FALSE(menu_.ClickByPath({path0, path1, "Default"}));
}

// Builds a folder "R&D" holding an empty folder and a chain d1 to d7, deeper than the menu goes. A
// link without a title is listed by its URL; one without a URL is left out, since there would be
// nothing to open.
TEST_F(IxoAppMenuTest, BookmarksSubmenuListsFoldersToSixLevelsWithPlaceholders) {
  bookmarks_.Add("", FolderRow("f0", "R&D"));
  bookmarks_.Add("", LinkRow("b0", "", "https://untitled.example/"));
  bookmarks_.Add("", LinkRow("b1", "No URL", ""));
  bookmarks_.Add("f0", FolderRow("empty", "Empty"));
  std::string parent = "f0";
  for (int depth = 1; depth <= 7; ++depth) {
    const std::string id = "d" + std::to_string(depth);
    // Each new folder goes into the one before it, so d7 ends up eight folders deep counting
    // "R&D".
    bookmarks_.Add(parent, FolderRow(id, id));
    parent = id;
  }
  const base::ListValue items = Submenu(Text("appMenu.bookmarks"));
  const std::string titles = Titles(items);
  EXPECT_NE(titles.find("--- | R&D | https://untitled.example/"), std::string::npos) << titles;
  EXPECT_EQ(titles.find("No URL"), std::string::npos);
  // Walk R&D > d1 > ... : folders below depth 5 are cut to the placeholder.
  const base::ListValue* level = nullptr;
  for (const base::Value& item : items) {
    const base::DictValue* dict = base::GetIfDict(&item);
    if (dict->FindString("title") && *dict->FindString("title") == "R&D") {
      level = dict->FindList("items");
    }
  }
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(Titles(*level), "Empty | d1");
  // Depth 1 is the content of "R&D", "Empty | d1". Stepping into d1 gives 2, and so on until d5
  // gives 6, where the placeholder stands in place of d6.
  int depth = 1;
  while (true) {
    // The last entry is the one to follow, because at the first level "Empty" comes before d1. The
    // walk ends at the placeholder, the first last entry without an "items" list.
    const base::DictValue* last = base::GetIfDict(&(*level)[level->size() - 1]);
    const base::ListValue* next = last->FindList("items");
    if (!next) break;
    level = next;
    ++depth;
  }
  EXPECT_EQ(depth, 6);
  EXPECT_EQ(Titles(*level), Text("app.bookmarksMenu.emptyFolderPlaceholder") + " (off)");
  EXPECT_TRUE(menu_.ClickByPath({Text("appMenu.bookmarks"), "https://untitled.example/"}));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"OpenUrl(https://untitled.example/)"});
}

// Covers the ways a row can be incomplete. "b" is hidden and so not listed, "c" is disabled and
// greyed, the row without an id and the bare number 7 are skipped, and "c" and "d", lacking a
// usable name, are listed by id. The long id at the end is left out as well, though nothing in its
// row hides it.
TEST_F(IxoAppMenuTest, ExtensionsFollowVisibleAndEnabled) {
  engine_.json =
      R"([{"id":"a","name":"Alpha & Co"},{"id":"b","visible":false},{"id":"c","enabled":false},)"
      R"({"name":"no id"},{"id":"d","name":""},7,{"id":"ihgpdnejclmbokafihgpdnejclmbokac"}])";
  EXPECT_EQ(Titles(Submenu(Text("appMenu.extensions"))),
            Text("appMenu.manageExtensions") + " | --- | Alpha & Co | c (off) | d");
  EXPECT_TRUE(menu_.ClickByPath({Text("appMenu.extensions"), "d"}));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"ShowExtensionAction(d)"});
  // Unparsable JSON counts as no extensions: the manage entry remains, without the separator that
  // would otherwise follow it.
  engine_.json = "not json";
  EXPECT_EQ(Titles(Submenu(Text("appMenu.extensions"))), Text("appMenu.manageExtensions"));
}

// Goes all the way from the menu click to the bytes on disk, which must equal what
// BuildNetscapeBookmarks makes for shell window 5. The folder is temporary, so the file has to be
// read back before `dir` goes out of scope.
TEST_F(IxoAppMenuTest, ExportCommandWritesTheFileThroughTheMenu) {
  ixo_test::TempDir dir;
  bookmarks_.Add("", LinkRow("b", "B", "https://b.example/"));
  host_.exportPath = dir.Child(L"out.html");
  EXPECT_TRUE(menu_.ClickByPath({Text("appMenu.bookmarks"), Text("appMenu.exportBookmarks")}));
  EXPECT_EQ(ixo_test::ReadFileBytes(*host_.exportPath), BuildNetscapeBookmarks(&bookmarks_, 5));
  EXPECT_EQ(host_.calls,
            std::vector<std::string>{"Toast(" + Text("menuBar.bookmarksExported") + ")"});
}

TEST_F(IxoAppMenuTest, RootShowsCommandShortcutsAndUnknownCommandsAreRefused) {
  std::optional<base::Value> parsed = ParseJson(menu_.MenuModelJson(), 0, kJsonDepthLimit);
  ASSERT_TRUE(parsed);
  const base::DictValue* first = base::GetIfDict(&(*base::GetIfList(&*parsed))[0]);
  EXPECT_EQ(*first->FindString("title"), Text("appMenu.newTab"));
  EXPECT_EQ(*first->FindString("shortcut"), "Ctrl+T");
  EXPECT_EQ(*first->FindInt("id"), 1007);
  // False means the number is no command at all. True means just that it was taken, which includes
  // numbers that have nothing to act on, as in the next check.
  EXPECT_FALSE(menu_.ExecuteCommand(4242, false));
  EXPECT_TRUE(menu_.ExecuteCommand(2099, false));  // A Space index past the list does nothing.
  EXPECT_TRUE(host_.calls.empty());
}

// Report an Issue has no glyph in the icon font: it shows the built-in
// insect picture the feedback button shows.
TEST_F(IxoAppMenuTest, ReportAnIssueShowsTheInsectPicture) {
  // Looks the entry up by command id, not by position, so moving it in the menu does not affect
  // this test.
  const MenuItemData* report =
      MenuItemDataById(menu_.root(), static_cast<UINT>(IxoCommand::kReportIssue));
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->glyphMask, BugGlyphMask());
  EXPECT_TRUE(report->iconText.empty());
}

// A posted accelerator remembers the Space and active tab it was pressed in and is compared with
// them when its message arrives. The tests therefore change the host between the post and
// PumpPending, which is when the message is handled.
TEST_F(IxoAppMenuTest, AttributedAcceleratorsRunOnlyInTheStateTheyWerePostedIn) {
  std::vector<WPARAM> commands;
  window_.command = [&](WPARAM wp) { commands.push_back(wp); };
  ASSERT_TRUE(PostAttributedAccelerator(window_.hwnd(), 1007, 0));
  PumpPending();
  // The high word 1 is what Win32 puts in WM_COMMAND for an accelerator, while a menu pick has 0.
  // The receiver can thus still tell a key from a click.
  EXPECT_EQ(commands, std::vector<WPARAM>{MAKEWPARAM(1007, 1)});
  commands.clear();
  // Each of Space, active tab changing between the key and its message drops it.
  ASSERT_TRUE(PostAttributedAccelerator(window_.hwnd(), 1007, 0));
  // Changed after posting and before pumping, so the request was made in "work" and arrives in
  // "side".
  host_.current = "side";
  PumpPending();
  host_.current = "work";
  ASSERT_TRUE(PostAttributedAccelerator(window_.hwnd(), 1007, 0));
  host_.activeTab = 12;
  PumpPending();
  EXPECT_TRUE(commands.empty());
  // Dropped requests must leave the pending list too; otherwise stale entries would pile up with
  // every key pressed during a switch.
  EXPECT_EQ(menu_.pending_count_for_testing(), 0u);
  host_.activeTab = 11;

  // Find on page goes to the engine window that had the focus, while the
  // focus stays where it was.
  ASSERT_TRUE(PostAttributedAccelerator(window_.hwnd(), 1029, 9));
  PumpPending();
  // The window is told it has the focus before the Find command reaches it, and the order is part
  // of the check. Since the engine gets the command directly, the shell window sees no command
  // message.
  EXPECT_EQ(engine_.calls,
            (std::vector<std::string>{"NotifyWindowFocus(9,true)", "ExecuteCommand(9,37000)"}));
  EXPECT_TRUE(commands.empty());
  // Window 0 names no engine window, so the same command takes the usual way to the shell window.
  ASSERT_TRUE(PostAttributedAccelerator(window_.hwnd(), 1029, 0));
  PumpPending();
  EXPECT_EQ(commands, std::vector<WPARAM>{MAKEWPARAM(1029, 1)});
}

// Posting needs a window that has a menu attached; a plain window and a null handle are both
// refused at once instead of queueing something nobody would handle.
TEST_F(IxoAppMenuTest, AcceleratorsNeedAMenuAndDieWithTheWindow) {
  MenusTestWindow plain;
  EXPECT_FALSE(PostAttributedAccelerator(plain.hwnd(), 1007, 0));
  EXPECT_FALSE(PostAttributedAccelerator(nullptr, 1007, 0));
  {
    MenusTestWindow shell;
    IxoAppMenu menu(&host_, &commands_);
    menu.Attach(shell.hwnd());
    ASSERT_TRUE(PostAttributedAccelerator(shell.hwnd(), 1007, 0));
    EXPECT_EQ(menu.pending_count_for_testing(), 1u);
    // The window is destroyed with a request still queued. The pending entry must be gone as soon
    // as DestroyWindow returns, before the following pump could deliver anything.
    DestroyWindow(shell.hwnd());
    EXPECT_EQ(menu.pending_count_for_testing(), 0u);
    PumpPending();
  }
}

// A lookup by command also searches the submenus, so ids inside nested popups can be asked of the
// root.
UINT StateOf(HMENU root, UINT id) { return GetMenuState(root, id, MF_BYCOMMAND); }
bool On(HMENU root, UINT id) { return (StateOf(root, id) & MF_GRAYED) == 0; }
// For an id that is not in the menu GetMenuState returns -1, which has every bit set. Such an id
// reads as checked here and as greyed in On, so a Checked test is best paired with On where the
// entry might be missing.
bool Checked(HMENU root, UINT id) { return (StateOf(root, id) & MF_CHECKED) != 0; }

// Menu entries keep the state of their last refresh, so every change to the host is followed by
// OnInitMenuPopup for the popup concerned before its entries are read. The history, layout and
// more-tools popups are refreshed one by one, as they would be when opened.
TEST_F(IxoAppMenuTest, PopupsRefreshTheirItemsFromTheWindowWhenTheyOpen) {
  HMENU root = menu_.root();
  host_.flags = {"clear", "undo", "capture", "readerAvailable", "app", "folio", "sidebar"};
  menu_.OnInitMenuPopup(root);
  EXPECT_GT(host_.syncs, 0);
  // Greyed because "split" is missing from the flags; the entries checked next each have their
  // flag set.
  EXPECT_FALSE(On(root, 1080));
  EXPECT_TRUE(On(root, 1016));
  EXPECT_TRUE(On(root, 1108));
  EXPECT_FALSE(On(root, 1109));
  // The label holds the doubled ampersand that makes Win32 draw a single one.
  EXPECT_EQ(MenuItemDataById(root, 1108)->label, L"Undo clearing 3 tabs && more");
  EXPECT_TRUE(On(root, 1112) && On(root, 1113) && On(root, 1002));
  // A readable page makes the reader entry available but unchecked. Further down, "readerActive"
  // alone keeps it enabled and checks it, so a user can leave the reader even when the page no
  // longer counts as readable.
  EXPECT_TRUE(On(root, 1097));
  EXPECT_FALSE(Checked(root, 1097));
  EXPECT_TRUE(On(root, 1102));
  host_.flags = {"readerActive"};
  menu_.OnInitMenuPopup(root);
  EXPECT_TRUE(On(root, 1097) && Checked(root, 1097));
  // The new flag set lacks "folio", "app" and "clear", so entries that were on after the first
  // refresh have to go back to grey.
  EXPECT_FALSE(On(root, 1102) || On(root, 1002) || On(root, 1016));

  host_.navigation.canGoBack = true;
  menu_.OnInitMenuPopup(menu_.history_menu());
  EXPECT_TRUE(On(root, 1071));
  EXPECT_FALSE(On(root, 1072));
  EXPECT_TRUE(On(root, 1074) && On(root, 1114));

  menu_.OnInitMenuPopup(menu_.layout_menu());  // Without preference services: balanced, system.
  EXPECT_TRUE(Checked(root, 1044) && Checked(root, 1105));
  EXPECT_FALSE(Checked(root, 1046));
  EXPECT_FALSE(On(root, 1047));
  // The first two numbers are the layout mode and the appearance choice, the third field the
  // always-shown bookmark bar. Layout mode 2 checks 1046, greys the sidebar entry 1049 and makes
  // the bookmark bar entry 1047 usable.
  host_.preferences = IxoAppMenuHost::PreferenceState{2, 2, true, false, true, true};
  menu_.OnInitMenuPopup(menu_.layout_menu());
  EXPECT_TRUE(Checked(root, 1046) && Checked(root, 1107));
  EXPECT_FALSE(On(root, 1049));
  EXPECT_TRUE(On(root, 1047) && Checked(root, 1047));

  host_.flags = {"app", "busy", "arc"};
  menu_.OnInitMenuPopup(menu_.more_tools_menu());
  // "busy" stands for an import or migration in progress and greys the browser import, even though
  // the app services are there.
  EXPECT_FALSE(On(menu_.more_tools_menu(), 1005));
  EXPECT_TRUE(On(root, 1115));
  EXPECT_TRUE(On(root, 1098) && Checked(root, 1098));
}

// Every numbered item of `menu` and its submenus: (popup, position, id).
void CollectNumberedItems(HMENU menu, std::vector<std::tuple<HMENU, int, int>>* out) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    // Entries that open a submenu are followed, not recorded, since they carry no command of their
    // own. Positions are kept next to the ids so the caller can read the state at the exact place
    // an entry stands.
    if (HMENU sub = GetSubMenu(menu, i)) {
      CollectNumberedItems(sub, out);
      continue;
    }
    const int id = static_cast<int>(GetMenuItemID(menu, i));
    // Drops separators and entries whose id is not one of the fixed commands.
    if (IsFixedCommand(id)) out->emplace_back(menu, i, id);
  }
}

// Compares two answers that could drift apart: the grey state put on the menu and what IsEnabled
// says for the same command. The three cases are a bare window, one with nearly everything
// available, and an incognito window without Space services while an import is busy.
TEST_F(IxoAppMenuTest, EveryNumberedItemIsGreyExactlyWhenTheWindowsCommandIsDisabled) {
  const struct {
    std::set<std::string> flags;
    bool incognito;
    bool spaceServices;
    std::optional<IxoAppMenuHost::PreferenceState> preferences;
    bool canGoBack;
  } cases[] = {
      {{}, false, true, std::nullopt, false},
      {{"split", "clear", "undo", "redo", "capture", "readerAvailable", "app", "folio", "sidebar",
        "updater", "arc"},
       false,
       true,
       IxoAppMenuHost::PreferenceState{2, 1, true, false, true, false},
       true},
      {{"app", "busy", "noChat"}, true, false,
       IxoAppMenuHost::PreferenceState{0, 2, false, false, false, false}, false},
  };
  // Enabled for window 7, which is also the default focused pane, so it serves both the commands
  // aimed at the pane and those aimed at the shell's window.
  engine_.enabledCommands = {{7, 37000}, {7, 34028}, {7, 38001}};
  for (const auto& c : cases) {
    host_.flags = c.flags;
    host_.incognito = c.incognito;
    host_.spaceServices = c.spaceServices;
    host_.preferences = c.preferences;
    host_.navigation.canGoBack = c.canGoBack;
    (void)menu_.MenuModelJson();  // Opens every popup the way automation reads them.
    std::vector<std::tuple<HMENU, int, int>> items;
    CollectNumberedItems(menu_.root(), &items);
    // Without a lower bound the loop below could pass by checking next to nothing, for instance if
    // the walk stopped at the root. The check for at least one greyed entry after the loop serves
    // the same end.
    ASSERT_GT(items.size(), 60u);
    int disabled = 0;
    for (const auto& [popup, position, id] : items) {
      const bool grey = (GetMenuState(popup, position, MF_BYPOSITION) & MF_GRAYED) != 0;
      disabled += grey ? 1 : 0;
      EXPECT_EQ(grey, !commands_.IsEnabled(static_cast<IxoCommand>(id)))
          << "item " << id << " with flags " << c.flags.size();
    }
    EXPECT_GT(disabled, 0);
  }
}

// In incognito the two Folio entries are removed, not greyed. When they come back they have to
// land right after the library entry again, in the same order, so the positions are compared and
// not just their presence.
TEST_F(IxoAppMenuTest, FolioItemsLeaveAndReturnWithIncognito) {
  HMENU root = menu_.root();
  auto positionOf = [&](UINT id) {
    for (int i = 0; i < GetMenuItemCount(root); ++i) {
      if (GetMenuItemID(root, i) == id) return i;
    }
    // Stands for an entry that is not in the root menu; submenus are not searched.
    return -1;
  };
  const int library = positionOf(1104);
  EXPECT_EQ(positionOf(1102), library + 1);
  EXPECT_EQ(positionOf(1103), library + 2);
  host_.incognito = true;
  menu_.OnInitMenuPopup(root);
  EXPECT_EQ(positionOf(1102), -1);
  EXPECT_EQ(positionOf(1103), -1);
  host_.incognito = false;
  menu_.OnInitMenuPopup(root);
  EXPECT_EQ(positionOf(1102), library + 1);
  EXPECT_EQ(positionOf(1103), library + 2);
}

TEST_F(IxoAppMenuTest, EngineCommandsFollowTheEngineAndTheirPane) {
  // The shell's number maps to the engine's own number plus a choice of target: `focusedPane`
  // sends it to the pane that has the focus, and otherwise it goes to window 7.
  EXPECT_EQ(EngineCommandFor(1029)->engineCommand, 37000);
  EXPECT_TRUE(EngineCommandFor(1029)->focusedPane);
  // Full screen is no engine command: its item stays grey and runs nothing.
  EXPECT_EQ(EngineCommandFor(1035), nullptr);
  EXPECT_EQ(EngineCommandFor(1007), nullptr);
  EXPECT_EQ(EngineCommandFor(1092), nullptr);
  host_.focusedPane = 9;
  // Pane 9 and window 7 get different commands, so reading the state from the wrong window would
  // turn at least one of the three checks below around.
  engine_.enabledCommands = {{9, 35003}, {7, 34028}, {7, 35003}, {9, 34030}, {7, 34030}};
  (void)menu_.MenuModelJson();  // Opens the zoom submenu too.
  EXPECT_NE(StateOf(menu_.root(), 1035) & MF_GRAYED, 0u);
  EXPECT_TRUE(menu_.ExecuteCommand(1035, false));
  EXPECT_TRUE(engine_.calls.empty());
  EXPECT_EQ(StateOf(menu_.root(), 1018) & MF_GRAYED, 0u);  // Print: the focused pane 9.
  EXPECT_NE(StateOf(menu_.root(), 1029) & MF_GRAYED, 0u);  // Find: not enabled for 9.
  EXPECT_EQ(StateOf(menu_.root(), 1011) & MF_GRAYED, 0u);  // Reopen: window 7.
  // Find runs although its entry is grey for pane 9: the grey state does not stop a command
  // reached by number.
  EXPECT_TRUE(menu_.ExecuteCommand(1029, false));
  EXPECT_TRUE(menu_.ExecuteCommand(1011, false));
  EXPECT_EQ(engine_.calls,
            (std::vector<std::string>{"ExecuteCommand(9,37000)", "ExecuteCommand(7,34028)"}));
  // The reopen tells the shell which tabs window 7 had before it.
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"FocusPage", "ClosedTabReopened(7,0)"}));
  engine_.calls.clear();
  // In a window driven by an agent, reopening a tab is accepted and then does nothing, while
  // printing still reaches the engine, because it does not change the tabs.
  host_.agentDriven = true;
  EXPECT_TRUE(menu_.ExecuteCommand(1011, false));  // A tab command: taken, nothing runs.
  EXPECT_TRUE(menu_.ExecuteCommand(1018, false));
  EXPECT_EQ(engine_.calls, std::vector<std::string>{"ExecuteCommand(9,35003)"});
}

// Print hands the focused pane to the engine, whose print dialog answers;
// the new tab page, or a window with no page, prints nothing, and no notice
// shows in any case.
TEST_F(IxoAppMenuTest, PrintHandsOnlyAPageToTheEngine) {
  struct Case {
    const char* name;
    ixo_framework::WindowId pane;
    const wchar_t* url;
    bool handed;
  };
  const Case cases[] = {
      {"a web page", 9, L"https://a.example/", true},
      {"no page", 0, L"https://a.example/", false},
      {"the new tab page", 9, L"chrome://newtab/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.calls.clear();
    engine_.calls.clear();
    host_.focusedPane = c.pane;
    host_.navigation.url = c.url;
    // Print stays enabled for pane 9 in every case, so when nothing is handed over the cause is
    // the missing pane or the page's URL, not the engine's verdict.
    engine_.enabledCommands.clear();
    engine_.enabledCommands.insert({9, 35003});
    EXPECT_TRUE(menu_.ExecuteCommand(1018, true));
    EXPECT_EQ(engine_.calls, c.handed ? std::vector<std::string>{"ExecuteCommand(9,35003)"}
                                      : std::vector<std::string>{});
    EXPECT_TRUE(host_.calls.empty()) << "no notice";
  }
}

// First come commands that are accepted yet leave both logs empty in this default state, then
// numbers that are refused: 1000 and 1116 lie just outside the fixed commands, and 2100 just past
// the numbers kept for Spaces.
TEST_F(IxoAppMenuTest, FixedCommandsAnswerAndAct) {
  for (int id :
       {1020, 1025, 1028, 1030, 1031, 1035, 1043, 1051, 1073, 1088, 1090, 1094, 1095, 1096,
        1099}) {
    EXPECT_TRUE(menu_.ExecuteCommand(id, false)) << id;
  }
  for (int id : {1000, 1116, 2100}) EXPECT_FALSE(menu_.ExecuteCommand(id, false)) << id;
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_TRUE(engine_.calls.empty());

  // Next and previous Space cycle; a current Space missing from the list
  // counts as the first.
  EXPECT_TRUE(menu_.ExecuteCommand(1057, false));
  // The fake does not change `current` when asked to switch, so both steps start from "work": next
  // gives "side", previous gives "default-space". With the missing Space "gone" counted as the
  // first, next gives "work" and previous wraps round to "side".
  EXPECT_TRUE(menu_.ExecuteCommand(1058, false));
  host_.current = "gone";
  EXPECT_TRUE(menu_.ExecuteCommand(1057, false));
  EXPECT_TRUE(menu_.ExecuteCommand(1058, false));
  EXPECT_TRUE(menu_.ExecuteCommand(1063, false));  // Ctrl+5 with three Spaces.
  EXPECT_EQ(host_.calls,
            (std::vector<std::string>{"SwitchSpace(side)", "SwitchSpace(default-space)",
                                      "SwitchSpace(work)", "SwitchSpace(side)"}));
  host_.calls.clear();
  // With a single Space the next one would be the current one, so no switch is requested.
  host_.spaces.resize(1);
  EXPECT_TRUE(menu_.ExecuteCommand(1057, false));
  EXPECT_TRUE(host_.calls.empty());
}

TEST_F(IxoAppMenuTest, HistoryPageIsReusedUnlessArchivedOrIncognito) {
  ixo_framework::WindowSnapshotTab page;
  page.tab_id = 3;
  // Shares its beginning with the history URL without being the history page, so a plain prefix
  // match would wrongly pick tab 3. The second tab has a path and a query after the host and must
  // match.
  page.url = "chrome://historyish";
  ixo_framework::WindowSnapshotTab history;
  history.tab_id = 4;
  history.url = "chrome://history/?q=a";
  host_.snapshot.tabs = {page, history};
  EXPECT_TRUE(menu_.ExecuteCommand(1074, false));
  EXPECT_EQ(engine_.calls, std::vector<std::string>{"ActivateTab(7,4)"});
  engine_.calls.clear();
  // The archived view always opens a tab of its own, although tab 4 already shows history, and the
  // shell is then told to show the new tab.
  EXPECT_TRUE(menu_.ExecuteCommand(1114, false));
  EXPECT_EQ(engine_.calls, std::vector<std::string>{"OpenTab(7,chrome://history/archived)"});
  EXPECT_EQ(host_.calls, std::vector<std::string>{"ShowOpenedTab(7,100)"});
  engine_.calls.clear();
  // In incognito the open history tab is passed over and a new one requested, even though the
  // snapshot still lists it.
  host_.incognito = true;
  EXPECT_TRUE(menu_.ExecuteCommand(1074, false));
  EXPECT_EQ(engine_.calls, std::vector<std::string>{"OpenTab(7,chrome://history/)"});
}

// The chain is pane, then surface, then engine, and it stops at the first one to accept. With
// `surfaceTakes` set the engine is not called; with `paneTakes` set as well, the surface is not
// even asked.
TEST_F(IxoAppMenuTest, BackAndForwardGoToPanesAndSurfacesFirst) {
  EXPECT_TRUE(menu_.ExecuteCommand(1071, false));
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"PaneBackForward(false)", "Surface"}));
  EXPECT_EQ(engine_.calls, std::vector<std::string>{"GoBack(7)"});
  host_.calls.clear();
  engine_.calls.clear();
  host_.surfaceTakes = true;
  EXPECT_TRUE(menu_.ExecuteCommand(1072, false));
  EXPECT_TRUE(engine_.calls.empty());
  host_.paneTakes = true;
  host_.calls.clear();
  EXPECT_TRUE(menu_.ExecuteCommand(1072, false));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"PaneBackForward(true)"});
}

// Rename prompts with the current name before it acts, delete asks for confirmation first, and
// creating a profile prompts with an empty field. The new profile goes to the engine, so it
// appears in that log and not in the host's.
TEST_F(IxoAppMenuTest, SpaceAndPreferenceCommands) {
  host_.promptAnswer = L"Office";
  EXPECT_TRUE(menu_.ExecuteCommand(1053, false));
  EXPECT_TRUE(menu_.ExecuteCommand(1056, false));
  EXPECT_TRUE(menu_.ExecuteCommand(1069, false));
  EXPECT_EQ(host_.calls,
            (std::vector<std::string>{"PromptText(Work & Play)", "RenameSpace(work,Office)",
                                      "Confirm", "DeleteSpace(work)", "PromptText()"}));
  EXPECT_EQ(engine_.calls, std::vector<std::string>{"CreateProfile(Office)"});
  host_.calls.clear();
  EXPECT_TRUE(menu_.ExecuteCommand(1047, false));  // Without preference services: nothing.
  EXPECT_TRUE(menu_.ExecuteCommand(1045, false));
  host_.preferences = IxoAppMenuHost::PreferenceState{1, 0, false, false, true, true};
  EXPECT_TRUE(menu_.ExecuteCommand(1047, false));  // Not the comfortable layout: nothing.
  EXPECT_TRUE(menu_.ExecuteCommand(1046, false));
  EXPECT_TRUE(menu_.ExecuteCommand(1107, false));
  EXPECT_TRUE(menu_.ExecuteCommand(1098, false));
  EXPECT_TRUE(menu_.ExecuteCommand(1048, false));  // Not the comfortable layout: nothing.
  // Mode 2 is the comfortable layout, in which the two bookmark bar commands work. Both stored
  // settings are false, so toggling them asks for true; the agent auto-view was true and was asked
  // to become false.
  host_.preferences->layoutMode = 2;
  EXPECT_TRUE(menu_.ExecuteCommand(1047, false));
  EXPECT_TRUE(menu_.ExecuteCommand(1048, false));
  EXPECT_EQ(host_.calls,
            (std::vector<std::string>{
                "SetLayoutMode(2)", "SetAppearanceChoice(2)", "SetAgentSpaceAutoView(false)",
                "SetAlwaysShowBookmarkBar(true)", "SetShowBookmarkBarOnNewTabPage(true)"}));
}

TEST_F(IxoAppMenuTest, AgentSpacesFollowTheUsersSpacesAfterASeparator) {
  // The first agent has no title and no icon, so both fall back: the name becomes "R4 · Agent"
  // from its number 4, and the icon the default glyph, which is a surrogate pair and takes two
  // wchar_t on Windows. The second shows its own title.
  host_.agents = {{"task-1", "agent-1", L"", 4, L""},
                  {"task-2", "agent-2", L"Scout & Co", 5, L"\xE99A"}};
  const std::vector<AppMenuSpaceEntry> entries = commands_.ListSpaceEntries();
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[3].name, L"R4 \x00B7 Agent");
  EXPECT_TRUE(entries[3].agent);
  EXPECT_EQ(entries[3].iconText, L"\xD83E\xDD16");
  const std::string titles = Titles(Submenu(Text("appMenu.spaces")));
  // Shortcut numbers run on across the separator: three user Spaces take Ctrl+1 to Ctrl+3 and the
  // agents Ctrl+4 and Ctrl+5.
  EXPECT_NE(
      titles.find(" [Ctrl+3] | --- | R4 \xC2\xB7 Agent [Ctrl+4] | R5 \xC2\xB7 Scout & Co [Ctrl+5]"),
      std::string::npos)
      << titles;
  host_.current = "side";
  // From "side", the third entry, next leads to the fourth. The switch uses the agent's Space id
  // "agent-1", not its task id.
  EXPECT_TRUE(menu_.ExecuteCommand(1057, false));  // Agent Spaces join the cycle.
  EXPECT_EQ(host_.calls, std::vector<std::string>{"SwitchSpace(agent-1)"});
}

TEST_F(IxoAppMenuTest, WindowCommandsReachTheirHostActions) {
  host_.flags = {"app"};
  // One row for each command with the exact host calls it must make. An empty list, as for 1108,
  // still demands that the command is accepted; it has no effect there because the "undo" flag is
  // not set.
  const struct {
    int id;
    bool accelerator;
    std::vector<std::string> calls;
  } cases[] = {
      {1001, false, {"RequestAbout"}},
      {1002, false, {"OpenSettings"}},
      {1003, false, {"ShowMessage"}},
      {1005, false, {"OpenBrowserImport"}},
      {1006, false, {"QuitApplication"}},
      {1007, false, {"NewTab"}},
      {1008, false, {"NewWindow"}},
      {1010, false, {"NewIncognitoSpace"}},
      {1013, false, {"FocusAddressBar"}},
      // A shortcut may reveal the floating sidebar; a pick never does.
      {1049, true, {"ToggleSidebar(true)"}},
      {1049, false, {"ToggleSidebar(false)"}},
      {1050, false, {"ToggleChatBar"}},
      {1052, false, {"NewSpace"}},
      {1054, false, {"ChangeSpaceIcon"}},
      {1055, false, {"EditSpaceTheme"}},
      {1068, false, {"OpenUrlRules"}},
      {1080, false, {"SplitWithNewTab"}},
      {1081, false, {"SelectTabOffset(1)"}},
      {1082, false, {"SelectTabOffset(-1)"}},
      {1085, false, {"ToggleSearchTabs"}},
      {1089, false, {"ShowDownloads"}},
      {1092, false, {"OpenFeedback"}},
      {1097, false, {"ToggleReaderView(false)"}},
      {1101, false, {"CloseIncognitoSpace"}},
      {1103, false, {"OpenFolio"}},
      {1104, false, {"ToggleLibrary"}},
      {1108, false, {}},
      {1112, false, {"CaptureScreenshot(page)"}},
      {1113, false, {"CaptureScreenshot(area)"}},
      {1115, false, {"StartArcMigration"}},
      {1075,
       false,
       {"BeginUndo(spaceUndo.action.addBookmark)", "RequestBookmarkActiveTab(7)", "EndUndo"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    host_.calls.clear();
    EXPECT_TRUE(menu_.ExecuteCommand(c.id, c.accelerator));
    EXPECT_EQ(host_.calls, c.calls);
  }
  host_.calls.clear();
  // None of these are refused: a command that finds its services missing still returns true, so
  // the caller treats it as handled.
  host_.flags.clear();  // Without the app services the commands that need them do nothing.
  for (int id : {1001, 1002, 1005, 1008, 1068, 1115}) EXPECT_TRUE(menu_.ExecuteCommand(id, false));
  EXPECT_TRUE(host_.calls.empty());
  host_.agentDriven = true;
  EXPECT_TRUE(menu_.ExecuteCommand(1007, false));
  EXPECT_TRUE(menu_.ExecuteCommand(1008, false));
  EXPECT_TRUE(host_.calls.empty());
  // Repeats 1008 with the services back while the window is still driven by an agent. Opening a
  // new window is therefore not held back by the agent, unlike 1007 just above; the earlier
  // silence of 1008 came from the missing "app" flag.
  host_.flags = {"app"};
  EXPECT_TRUE(menu_.ExecuteCommand(1008, false));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"NewWindow"});
}

// A command runs from the menu, a shortcut, a button or automation alike.
// Whether the menu offers it and what a run does are decided apart: a grey
// item still runs when reached another way, and some offered items do
// nothing in the window's state.
TEST_F(IxoAppMenuTest, WhatTheMenuOffersAndWhatACommandRunsAreDecidedApart) {
  // Differs from the other cases in its layout mode of 2, which greys the sidebar entry while its
  // shortcut still works.
  const IxoAppMenuHost::PreferenceState comfortable{2, 0, false, false, false, false};
  const struct {
    int id;
    std::set<std::string> flags;
    bool incognito;
    std::optional<IxoAppMenuHost::PreferenceState> preferences;
    bool enabled;
    std::vector<std::string> calls;
  } cases[] = {
      {1092, {"app"}, false, std::nullopt, true, {"OpenFeedback"}},
      {1092, {}, false, std::nullopt, true, {"OpenFeedback"}},
      {1016, {"app", "clear"}, false, std::nullopt, true, {"ClearAllTabs"}},
      {1016, {"clear"}, false, std::nullopt, false, {}},
      {1108, {"app", "undo"}, false, std::nullopt, true, {"UndoClearAllTabs"}},
      {1108, {"undo"}, false, std::nullopt, false, {}},
      {1109, {"app", "redo"}, false, std::nullopt, true, {"RedoClearAllTabs"}},
      {1109, {"redo"}, false, std::nullopt, false, {}},
      {1102, {"folio"}, false, std::nullopt, true, {"FolioSaveTab(11)"}},
      // Folio's verdict greys the item only; a shortcut still hands it the tab.
      {1102, {}, false, std::nullopt, false, {"FolioSaveTab(11)"}},
      {1102, {"folio"}, true, std::nullopt, true, {}},  // Folio keeps no incognito pages.
      {1103, {}, false, std::nullopt, true, {"OpenFolio"}},
      {1103, {}, true, std::nullopt, true, {}},
      {1049, {}, false, std::nullopt, true, {"ToggleSidebar(true)"}},
      {1049, {}, false, comfortable, false, {"ToggleSidebar(true)"}},
      {1050, {}, false, std::nullopt, true, {"ToggleChatBar"}},
      {1050, {"noChat"}, false, std::nullopt, false, {"ToggleChatBar"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << (c.incognito ? " incognito" : "") << " "
                                      << c.flags.size() << " flags"
                                      << (c.preferences ? " comfortable" : ""));
    host_.flags = c.flags;
    host_.incognito = c.incognito;
    host_.preferences = c.preferences;
    host_.calls.clear();
    // The two results are compared with separate columns and neither is derived from the other.
    // Row 1050 with "noChat" is greyed and still runs, while 1103 in incognito is offered and does
    // nothing.
    EXPECT_EQ(commands_.IsEnabled(static_cast<IxoCommand>(c.id)), c.enabled);
    EXPECT_TRUE(menu_.ExecuteCommand(c.id, /*fromAccelerator=*/true));
    EXPECT_EQ(host_.calls, c.calls);
  }
}

TEST_F(IxoAppMenuTest, CopyUrlAndBookmarkAllTabs) {
  host_.navigation.url = L"https://a.example/";
  EXPECT_TRUE(menu_.ExecuteCommand(1023, false));
  EXPECT_EQ(host_.calls,
            (std::vector<std::string>{"CopyText(https://a.example/)",
                                      "Toast(" + Text("app.copyTabURLsToast.single") + ")"}));
  host_.calls.clear();
  // A clipboard that cannot be taken copies nothing, so no toast says it did.
  host_.clipboardBusy = true;
  EXPECT_TRUE(menu_.ExecuteCommand(1023, false));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"CopyText(https://a.example/)"});
  host_.clipboardBusy = false;
  host_.calls.clear();
  // Without a URL there is nothing to copy, so the clipboard is not touched and no toast appears.
  host_.navigation.url.clear();
  EXPECT_TRUE(menu_.ExecuteCommand(1023, false));
  EXPECT_TRUE(host_.calls.empty());

  ixo_framework::WindowSnapshotTab a;
  a.title = "A";
  a.url = "https://a.example/";
  ixo_framework::WindowSnapshotTab none;
  none.title = "No URL";
  ixo_framework::WindowSnapshotTab failing;
  failing.title = "F";
  failing.url = "https://fail.example/";
  // One tab succeeds, one has no URL and one fails. The second gets no AddBookmark call, the third
  // is tried and returns no id, so the toast reports 1 bookmark, not 2 or 3.
  host_.snapshot.tabs = {a, none, failing};
  host_.promptAnswer = L"Trip";
  EXPECT_TRUE(menu_.ExecuteCommand(1076, false));
  EXPECT_EQ(host_.calls,
            (std::vector<std::string>{
                "PromptText(" + Text("menuBar.savedTabs") + ")", "CreateBookmarkFolder(Trip)",
                "AddBookmark(F,A)", "AddBookmark(F,F)",
                "Toast(" + WideToUtf8(I18nFormat("menuBar.tabsBookmarkedToast", {L"1"})) + ")"}));
  host_.calls.clear();
  // An empty name ends the command after the prompt: the one logged call is PromptText, and no
  // folder is created.
  host_.promptAnswer = L"";
  EXPECT_TRUE(menu_.ExecuteCommand(1076, false));
  EXPECT_EQ(host_.calls.size(), 1u);
}

// Three ways to close, in order of preference: the selected tabs, the shell's close that can be
// undone, and the engine's plain close. Each setup below rules out the way before it.
TEST_F(IxoAppMenuTest, CloseTabPrefersTheSelectionThenTheReopenableClose) {
  host_.flags = {"selection"};
  EXPECT_TRUE(menu_.ExecuteCommand(1015, false));
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_TRUE(engine_.calls.empty());
  host_.flags = {"app"};
  ixo_framework::WindowSnapshotTab active;
  // Has to equal the host's active tab, so that the command finds the tab in the snapshot and can
  // read its tag.
  active.tab_id = 11;
  host_.snapshot.tabs = {active};
  EXPECT_TRUE(menu_.ExecuteCommand(1015, false));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"CloseTabsReopenable(1)"});
  host_.calls.clear();
  host_.snapshot.tabs[0].tag = "pinned-row";  // Bound tabs close in the engine.
  EXPECT_TRUE(menu_.ExecuteCommand(1015, false));
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_EQ(engine_.calls, std::vector<std::string>{"CloseTab(7,11)"});
}

// ShowAt does not return while the menu is open, so all steps are scheduled beforehand and run as
// timers inside the menu's own message loop. The second step is nested in the first to leave the
// submenu time to open after the keys are sent.
TEST_F(IxoAppMenuTest, ScreenshotsOfTheRootAndTheSpacesSubmenu) {
  const POINT corner = ShowWindowForMenu();
  bool rootSaved = false;
  bool spacesSaved = false;
  window_.After(350, [&] {
    // "#32768" is the window class Windows uses for popup menus.
    HWND popup = FindWindowW(L"#32768", nullptr);
    RECT area{};
    if (popup && GetWindowRect(popup, &area)) {
      rootSaved =
          ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\ixo_app_menu.png");
    }
    // Down past New Tab ... to the Spaces submenu (the tenth row), then open it.
    ixo_test::RunXdotool(L"key --delay 30 Down Down Down Down Down Down Down Down Down Right");
    window_.After(350, [&] {
      RECT all{};
      HWND found = nullptr;
      // The submenu is the second menu window; capture both side by side.
      for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w;
           w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
        RECT r{};
        if (!IsWindowVisible(w) || !GetWindowRect(w, &r)) continue;
        // The first visible menu seeds the rectangle and later ones widen it, so the picture spans
        // the root and the submenu together.
        if (!found) all = r;
        UnionRect(&all, &all, &r);
        found = w;
      }
      if (found) {
        spacesSaved = ixo_test::SaveScreenAreaPng(
            all, nullptr, ixo_test::ExeDir() + L"\\ixo_app_menu_spaces.png");
      }
      // Runs whether or not anything was captured, because the menu has to close for ShowAt to
      // return and the test to go on.
      EndMenu();
    });
  });
  menu_.ShowAt(corner.x, corner.y, /*alignRight=*/true);
  EXPECT_FALSE(menu_.showing());
  EXPECT_TRUE(rootSaved);
  EXPECT_TRUE(spacesSaved);
}

// The open menu window whose menu has an entry labelled `label`, and the
// entry's index; null when no menu shows one.
HWND MenuWindowWith(const std::wstring& label, HMENU* menu, int* index) {
  for (HWND popup = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); popup;
       popup = FindWindowExW(nullptr, popup, L"#32768", nullptr)) {
    // A menu window does not expose its HMENU directly, so it is asked by message. When called
    // from another thread, the thread running the menu answers it, which works as long as its loop
    // is turning.
    HMENU m = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    if (!IsWindowVisible(popup) || !m) continue;
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
      const MenuItemData* item = MenuItemDataAt(m, i);
      // Compares with the stored label, in which ampersands are doubled, so a label containing one
      // has to be passed in that form. The two outputs are written on a match and otherwise left
      // as they were.
      if (item && item->label == label) {
        *menu = m;
        *index = i;
        return popup;
      }
    }
  }
  return nullptr;
}

// Where the open menus show on the screen, all of them.
RECT OpenMenusArea() {
  // Starts empty, which UnionRect ignores, so the first menu sets the area. The result stays empty
  // when no menu is visible.
  RECT all{};
  for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w;
       w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
    RECT r{};
    if (IsWindowVisible(w) && GetWindowRect(w, &r)) UnionRect(&all, &all, &r);
  }
  return all;
}

// What is wrong with the submenu arrow at the right end of a row, seen as
// `pixels` (the row's rectangle `row`, row by row): "" when that end shows
// only the row's own fill, the menu's background and a small chevron. The
// system's arrow is a box of its own colours there.
std::string ArrowFault(const std::vector<COLORREF>& pixels, const RECT& row, COLORREF background) {
  const int w = row.right - row.left;
  const int h = row.bottom - row.top;
  // Also guards the indexing below, which reaches 30 columns in from the right edge and relies on
  // exactly w times h pixels. A failed capture thus gives a message instead of an out-of-range
  // read.
  if (w < 40 || h < 8 || pixels.size() != static_cast<size_t>(w) * h)
    return "the row was not captured";
  // Left of the arrow and right of the short label: the row's fill.
  const COLORREF fill = pixels[static_cast<size_t>(h / 2) * w + (w - 30)];
  int foreign = 0;
  for (int y = 0; y < h; ++y) {
    // Looks at the last 20 columns. In a row 22 high that is 440 pixels, of which a thin chevron
    // may colour at most 48.
    for (int x = w - 20; x < w; ++x) {
      const COLORREF c = pixels[static_cast<size_t>(y) * w + x];
      if (c == RGB(255, 255, 255)) return "white where the arrow is";
      if (c != fill && c != background) ++foreign;
    }
  }
  // Zero is a fault too: an arrow that was not drawn would otherwise pass as one in the right
  // colours.
  if (foreign == 0) return "no arrow shows";
  // A chevron of two short strokes (and the fill's rounded corners), not a box.
  if (foreign > 48) return std::to_string(foreign) + " pixels of a box where the arrow is";
  return "";
}

// On a dark menu the Bookmarks submenu's separator before a folder is a thin
// line, and a folder's submenu arrow a chevron in the menu's colours, not the
// system's white box, whether the row is lit or not: seen on the X server's
// picture, the submenus opened by the pointer.
TEST_F(IxoAppMenuTest, TheBookmarksSubmenusSeparatorAndArrowsAreDrawnInTheMenusColours) {
  bookmarks_.Add("", FolderRow("f0", "Reading"));
  bookmarks_.Add("f0", LinkRow("b0", "Inside", "https://inside.example/"));
  bookmarks_.Add("", LinkRow("b1", "Outside", "https://outside.example/"));
  // The popup opens for real here, so the window has to pass the popup message on; no test code
  // calls the refresh directly.
  window_.initMenuPopup = [&](HMENU popup) { menu_.OnInitMenuPopup(popup); };
  const POINT corner = ShowWindowForMenu();

  // Static because the timer callback must be a lambda without captures to convert to a Win32
  // function pointer. Being static it keeps its value between runs, hence the reset on the next
  // line.
  static std::atomic<bool> give_up{false};
  give_up = false;
  // EndMenu has to run on the thread that owns the menu, so the helper thread just sets the flag
  // and this timer, served by the menu's message loop, acts on it. It is also what gets the test
  // out of ShowAt when a step fails.
  const UINT_PTR guard = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
    if (give_up) EndMenu();
  });
  // This and the buffers below are written by the helper thread and read by the test after join(),
  // so they need no lock.
  std::string failure;
  std::vector<COLORREF> row;
  std::vector<COLORREF> litRow;
  std::vector<COLORREF> separator;
  std::vector<COLORREF> folderMenu;
  RECT folderRect{};
  RECT separatorArea{};
  // A second thread plays the user, because this one is held inside ShowAt until the menu closes.
  std::thread user([&] {
    // Polls for up to 10 seconds and returns null on a timeout, so a menu that never shows becomes
    // a failure message and not a hang.
    auto wait_for = [&](const std::wstring& label, HMENU* menu, int* index) {
      HWND popup = nullptr;
      const uint64_t end = GetTickCount64() + 10000;
      while (!(popup = MenuWindowWith(label, menu, index)) && GetTickCount64() < end) Sleep(20);
      return popup;
    };
    auto point_at = [](const RECT& r) {
      ixo_test::RunXdotool(L"mousemove " + std::to_wstring((r.left + r.right) / 2) + L" " +
                           std::to_wstring((r.top + r.bottom) / 2));
    };
    // Waits up to 5 seconds for the entry's highlight, as the pointer's move takes a while to
    // arrive. Sending the key earlier could act on some other entry.
    auto lit = [](HMENU menu, int index) {
      const uint64_t by = GetTickCount64() + 5000;
      auto on = [&] { return (GetMenuState(menu, index, MF_BYPOSITION) & MF_HILITE) != 0; };
      while (!on() && GetTickCount64() < by) Sleep(20);
      return on();
    };
    HMENU root = nullptr;
    int bookmarksRow = -1;
    if (!wait_for(I18nString("appMenu.bookmarks"), &root, &bookmarksRow)) {
      failure = "the menu shows no Bookmarks entry";
      give_up = true;
      return;
    }
    if (!ixo_test::MoveOntoMenuEntry(root, bookmarksRow)) {
      failure = "the menu never showed its Bookmarks entry whole";
      give_up = true;
      return;
    }
    // Lit under the pointer, the entry opens its submenu with the Right key.
    if (!lit(root, bookmarksRow)) {
      failure = "the Bookmarks entry never lit";
      give_up = true;
      return;
    }
    ixo_test::RunXdotool(L"key Right");
    HMENU sub = nullptr;
    int folder = -1;
    HWND shown = wait_for(L"Reading", &sub, &folder);
    RECT separatorRect{};
    MENUITEMINFOW before{sizeof(before), MIIM_FTYPE};
    // The order of these conditions matters: `folder` has to be at least 1 before folder - 1 is
    // used as a position, and the type is read before it is tested.
    if (!shown || folder < 1 || !GetMenuItemInfoW(sub, folder - 1, TRUE, &before) ||
        !(before.fType & MFT_SEPARATOR)) {
      failure = "the submenu shows no separator before its folder";
    } else if (!GetMenuItemRect(nullptr, sub, folder, &folderRect) ||
               !GetMenuItemRect(nullptr, sub, folder - 1, &separatorRect)) {
      failure = "the submenu's rows have no place on the screen";
    } else {
      // Painted once the window has no painting left to do (the menu's
      // loop on the test's thread answers the paint it is sent).
      UpdateWindow(shown);
      if (!ixo_test::WaitUntilShownWhole(shown)) failure = "the submenu never showed whole";
      // A strip one pixel wide, 20 pixels in from the left, as tall as the separator entry. Each
      // captured pixel therefore stands for one row of it, which the counting at the end relies
      // on.
      separatorArea = {separatorRect.left + 20, separatorRect.top, separatorRect.left + 21,
                       separatorRect.bottom};
      // Taken before the pointer moves onto the folder, so it shows the row unlit; `litRow` is
      // taken from the same rectangle afterwards.
      row = ixo_test::XScreenAreaPixels(folderRect);
      separator = ixo_test::XScreenAreaPixels(separatorArea);
      ixo_test::SaveXScreenAreaPng(OpenMenusArea(),
                                   ixo_test::ExeDir() + L"\\ixo_app_menu_bookmarks.png");
      // The folder lit under the pointer opens its own submenu.
      point_at(folderRect);
      HMENU inner = nullptr;
      int inside = -1;
      HWND innerShown = nullptr;
      // The submenu is waited for only once the row is lit, since it is the pointer resting there
      // that opens it.
      if (!lit(sub, folder) || !(innerShown = wait_for(L"Inside", &inner, &inside))) {
        failure = "the folder never lit and opened under the pointer";
      } else {
        UpdateWindow(shown);
        UpdateWindow(innerShown);
        if (!ixo_test::WaitUntilShownWhole(innerShown)) failure = "the folder's menu never showed";
        litRow = ixo_test::XScreenAreaPixels(folderRect);
        RECT innerRect{};
        GetWindowRect(innerShown, &innerRect);
        folderMenu = ixo_test::XScreenAreaPixels(innerRect);
        ixo_test::SaveXScreenAreaPng(OpenMenusArea(),
                                     ixo_test::ExeDir() + L"\\ixo_app_menu_bookmarks_lit.png");
      }
    }
    // Reached after success and after the later failures alike, so the menu closes either way; the
    // early returns above set the flag themselves.
    give_up = true;
  });
  menu_.ShowAt(corner.x, corner.y, /*alignRight=*/true);
  // Covers the menu closing by itself before the helper is done. The helper's own waits have time
  // limits, so the join below comes to an end.
  give_up = true;
  user.join();
  // The timer has no window, so it is stopped by the id SetTimer returned. This comes after the
  // join, when nothing needs the menu closed any more.
  KillTimer(nullptr, guard);
  // Checked before the pixels, because a step that failed leaves the captures empty and would
  // produce misleading colour errors.
  ASSERT_EQ(failure, "");

  const COLORREF background = MenusTestPalette().popupBackground;
  EXPECT_EQ(ArrowFault(row, folderRect, background), "") << "the folder's row";
  EXPECT_EQ(ArrowFault(litRow, folderRect, background), "") << "the folder's row, lit";
  // The folder's own menu, made as its parent opened, is dark to its edges.
  ASSERT_FALSE(folderMenu.empty());
  // A single pure white pixel fails this, so none of the test palette's colours that show in this
  // menu may be pure white.
  EXPECT_EQ(std::count(folderMenu.begin(), folderMenu.end(), RGB(255, 255, 255)), 0)
      << "white around the folder menu's items";
  ASSERT_FALSE(separator.empty());
  int lineRows = 0;
  int whiteRows = 0;
  // White rows count in both totals, as white differs from the background. A separator of 9 rows
  // drawn properly gives 1 and 0; a white bar filling it gives 9 and 9.
  for (COLORREF c : separator) {
    if (c == RGB(255, 255, 255)) ++whiteRows;
    if (c != background) ++lineRows;
  }
  EXPECT_EQ(whiteRows, 0) << "a white bar where the separator is";
  EXPECT_EQ(lineRows, 1) << "the separator is one thin line; of its "
                         << separatorArea.bottom - separatorArea.top << " rows " << lineRows
                         << " are not the menu's";
}

}  // namespace
}  // namespace ixo_client
