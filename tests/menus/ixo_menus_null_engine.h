// An engine whose every operation does nothing and answers its empty value;
// tests derive from it and override the operations they watch.
#pragma once

#include "ixo_framework.h"

namespace ixo_client {

using namespace ixo_framework;  // NOLINT: the table's own types, test only.

// Stands in for the whole engine in tests that only care about a few calls. Each body is empty or
// returns a value-initialised result, so numbers come back as 0, flags as false and pointers as
// null. Arguments are neither read nor written, and no state is kept, so a setter never changes
// what a later getter answers. A test derives from it, overrides the calls it wants to record or
// answer, and hands the object over as an IxoFramework. The override keyword on each line turns a
// changed signature in the base into a compile error instead of a silently unused method.
class IxoNullFramework : public IxoFramework {
 public:
  // Answers 0, so code that compares the version with a non-zero number sees a mismatch unless the
  // test overrides this.
  int32_t InterfaceVersion() override { return {}; }
  void NotifyWindowFocus(WindowId, bool) override {}
  void FocusWindowContents(WindowId) override {}
  // Returns 0 and leaves the uint64_t behind the first argument as the caller set it, so a test
  // that reads it afterwards must initialise it first.
  uint64_t OpenBrowserWindow(uint64_t*, const WindowRequestRecord*) override { return {}; }
  void Op4(WindowId) override {}
  // Answers 0 whatever the name, and ListParkedWindowsJson further down answers null, so nothing
  // here ever looks parked.
  int32_t MaterializeParkedWindow(const char*, int32_t) override { return {}; }
  void CloseWindow(WindowId) override {}
  void NavigateWindow(WindowId, const char*) override {}
  void OpenUrlInNewTab(WindowId, const char*) override {}
  // The text answers are null, not an empty string or "[]". Code under test has to check before it
  // builds a std::string or parses, because a std::string made from a null pointer is undefined
  // behaviour.
  const char* ListTabsJson(WindowId) override { return {}; }
  bool MoveTab(WindowId, TabId, WindowId) override { return {}; }
  // Null means that no split id comes back. A test that follows up with the new id, as the
  // multi-selection test does when it expects AddTabToSplit on split-9, needs a derived engine
  // that returns one here.
  const char* CreateSplit(WindowId, TabId, TabId, const char*) override { return {}; }
  // The split edits below answer false, which a caller that checks the result takes as a refusal.
  // Override the one under test to reach the code that runs after a success.
  bool UpdateSplit(WindowId, const char*, const char*, double) override { return {}; }
  bool SwapSplit(WindowId, const char*) override { return {}; }
  bool RemoveSplit(WindowId, const char*) override { return {}; }
  // The array of doubles is not looked at, so this engine notices neither a wrong length nor
  // fractions with a wrong sum.
  bool SetSplitFractions(WindowId, const char*, const double*, int32_t) override { return {}; }
  bool AddTabToSplit(WindowId, const char*, TabId, int32_t) override { return {}; }
  bool RemoveTabFromSplit(WindowId, TabId) override { return {}; }
  bool MoveSplitPane(WindowId, TabId, int32_t) override { return {}; }
  void ForwardOp19() override {}
  void SetProfileRestoreSession(const char*, bool) override {}
  const char* ListTabGroupsJson(WindowId) override { return {}; }
  bool SetTabGroupTitle(WindowId, const char*, const char*) override { return {}; }
  bool SetTabGroupColor(WindowId, const char*, const char*) override { return {}; }
  bool SetTabGroupCollapsed(WindowId, const char*, bool) override { return {}; }
  bool UngroupTabGroup(WindowId, const char*) override { return {}; }
  bool CloseTabGroup(WindowId, const char*) override { return {}; }
  // As with CreateSplit, the null answer gives the caller no id for the new group, so steps that
  // need one must be tested with an override.
  const char* CreateTabGroup(WindowId, const char*) override { return {}; }
  bool AddTabsToGroup(WindowId, const char*, const char*) override { return {}; }
  bool RemoveTabsFromGroup(WindowId, const char*) override { return {}; }
  const char* SetDisplayLanguage(const char*) override { return {}; }
  // Besides the null result, the two int32_t outputs stay unwritten. A caller that works out a
  // buffer size from them before checking the pointer would use whatever they held before.
  const uint32_t* GetFaviconPixels(WindowId, const char*, int32_t*, int32_t*) override {
    return {};
  }
  void DiscardSessionWindows() override {}
  const char* ListProfilesJson() override { return {}; }
  void CreateProfile(const char*) override {}
  void DeleteProfile(const char*) override {}
  void RenameProfile(const char*, const char*) override {}
  // Null here too, so code that reads a window's details from this text takes its no-information
  // path.
  const char* WindowInfoJson(WindowId) override { return {}; }
  const char* ListSearchEnginesJson(const char*) override { return {}; }
  void ProfileOp39(const char*, const char*, int32_t) override {}
  const char* ProfileDownloadDirectory(const char*) override { return {}; }
  void ProfileOp41(const char*, const char*, int32_t) override {}
  // The int32_t array is not copied or kept, so its lifetime after the call does not matter to
  // this engine. An override that records the call must copy the values while the call is running.
  void ArmLazyRestore(const char*, bool, const int32_t*, int32_t) override {}
  void SetPeekViewEnabled(bool, bool) override {}
  void SetAutoPeekSameSiteLinks(bool) override {}
  void SetOpenKioskOnCommandClick(bool) override {}
  void SetWindowColors(WindowId, const WindowColors*) override {}
  void SetUsageStatsConsent(bool) override {}
  void Op48(WindowId, bool) override {}
  void SetSpacesJson(const char*) override {}
  void SetUrlRoutingRules(const char*) override {}
  bool DropParkedWindow(const char*, int32_t) override { return {}; }
  // No depth is counted here or in EndModal, so an unbalanced pair goes unnoticed. A test of the
  // pairing has to record both calls in order.
  void BeginModal() override {}
  const char* Op53(int64_t) override { return {}; }
  void RunDownloadCommand(int64_t, int32_t, const char*) override {}
  const char* ListDownloadsJson(WindowId) override { return {}; }
  bool ControlDownload(WindowId, const char*, const char*) override { return {}; }
  void SetWindowSpace(WindowId, const char*) override {}
  void EndModal() override {}
  void OpenUrlFromAddressField(WindowId, const char*) override {}
  void OpenUrlInWindow(WindowId, const char*) override {}
  // False for each command id, and IsCommandEnabled answers false as well, so menu or key code
  // that asks first finds its commands disabled.
  bool ExecuteCommand(WindowId, int32_t) override { return {}; }
  bool GoBack(WindowId) override { return {}; }
  bool GoForward(WindowId) override { return {}; }
  // GoBack, GoForward, Reload and StopLoading all report false, the answer a caller would also get
  // from an engine that could not do it.
  bool Reload(WindowId, bool) override { return {}; }
  bool StopLoading(WindowId) override { return {}; }
  bool IsCommandEnabled(WindowId, int32_t) override { return {}; }
  bool CanShowReloadMenu(WindowId) override { return {}; }
  void ClearSiteData(WindowId, bool) override {}
  void ShowSiteSecurity(WindowId) override {}
  bool SetSiteBlocking(WindowId, bool) override { return {}; }
  void SetAppearanceChoice(int32_t) override {}
  void GoToNavigationEntry(WindowId, int32_t, int32_t) override {}
  const char* NavigationEntriesJson(WindowId, bool) override { return {}; }
  void Stop(WindowId) override {}
  // The pointed-to ids are not read. An override that wants them should copy as many as the count
  // says before it returns, since the caller may free the array afterwards.
  bool DropTabs(WindowId, const int32_t*, int32_t) override { return {}; }
  bool DuplicateTabs(WindowId, const int32_t*, int32_t) override { return {}; }
  void ReplaceSplitPane(WindowId, const char*, int32_t, TabId, bool) override {}
  bool StartBrowserImport(WindowId, const char*, const char*, const char*) override { return {}; }
  bool ImportBrowserFile(WindowId, const char*) override { return {}; }
  void PrepareBookmarkImport(WindowId) override {}
  const char* ImportBookmarksJson(WindowId) override { return {}; }
  bool SetTabMuted(WindowId, TabId, bool) override { return {}; }
  // False whatever the number passed in, like the other flag answers.
  bool Op83(int64_t) override { return {}; }
  bool SetTabKeepLoaded(WindowId, TabId, bool) override { return {}; }
  const char* ListExtensionsJson(int64_t) override { return {}; }
  bool RevealTab(WindowId, TabId) override { return {}; }
  void Op87(WindowId, const char*, int32_t, int32_t, int32_t, int32_t) override {}
  // Null pixels with both int32_t outputs untouched, the same rule as for GetFaviconPixels.
  const uint32_t* GetTabImagePixels(WindowId, TabId, int32_t*, int32_t*) override { return {}; }
  // Returns 0, so a test that needs to tell the opened panel from a failed call must answer a
  // number of its own.
  int64_t OpenTabAsPanel(WindowId, TabId, TabId) override { return {}; }
  void Op90(WindowId) override {}
  void SetWindowBackdrop(WindowId, const BackdropRecord*) override {}
  // False, and the int64_t output is not set, so a test must not wait for content that belongs to
  // a number read from it.
  bool ExtractReaderContent(TabId, int64_t*, bool) override { return {}; }
  bool ExtractReaderContentForTarget(WindowId, const char*, int64_t) override { return {}; }
  const uint32_t* GetExtensionIcon(const char*, int32_t*, int32_t*) override { return {}; }
  void RunExtensionAction(int64_t, const char*, int32_t, int32_t, int32_t, int32_t) override {}
  void ForwardOp96(const void*, int64_t, int64_t) override {}
  void ReplyToExtension(int64_t, const char*) override {}
  void ReplyToExtensionError(int64_t, const char*) override {}
  // Reports false, so a sender that checks the result sees its message as not delivered.
  bool SendToExtension(const char*, const char*) override { return {}; }
  void SetExtensionPinned(int64_t, const char*, bool) override {}
  bool ForwardOp101(WindowId, int32_t) override { return {}; }
  bool Op102(WindowId, int32_t, int32_t) override { return {}; }
  bool ActivateTab(WindowId, TabId) override { return {}; }
  bool CloseTab(WindowId, TabId) override { return {}; }
  // Null rather than a list of restored tabs, so a caller that matches old tabs to new ones has
  // nothing to match.
  const char* RestoreTabsJson(WindowId, const char*, const char*, const char*) override {
    return {};
  }
  void SetTabBinding(WindowId, TabId, const char*) override {}
  const uint32_t* GetTabFaviconPixels(WindowId, TabId, int32_t*, int32_t*) override { return {}; }
  // False, with the four int32_t outputs left alone. Callers should use the rectangle only after a
  // true answer. PaneScreenRect near the end behaves the same way.
  bool GetTabPaneRect(WindowId, TabId, int32_t*, int32_t*, int32_t*, int32_t*) override {
    return {};
  }
  bool MoveTabIntoGroupAt(WindowId, TabId, TabId, const char*) override { return {}; }
  bool MoveTabIntoGroupAfter(WindowId, TabId, TabId, const char*) override { return {}; }
  // There is no window record behind any id. Code that goes through the pointer without a null
  // check crashes under this engine, so tests that need a snapshot return a record they own and
  // keep alive.
  const EngineWindowRecord* GetWindowSnapshot(WindowId, bool) override { return {}; }
  // The TabId output is not assigned, and the void return gives no other sign, so a caller that
  // reads it sees its own starting value.
  void OpenTab(TabId*, WindowId, const char*) override {}
  // The ExtensionMenuClosed argument is dropped, so it is never called. Code that waits for the
  // menu to close before it releases something keeps waiting unless an override calls it.
  void ShowExtensionContextMenu(int64_t, const char*, int32_t, int32_t, void*, int64_t,
                                ExtensionMenuClosed) override {}
  void CloseExtensionContextMenu(int64_t, int64_t) override {}
  bool UnsplitTab(WindowId, TabId) override { return {}; }
  bool GroupTab(WindowId, TabId) override { return {}; }
  bool UngroupTab(WindowId, TabId) override { return {}; }
  const char* DownloadsJson(WindowId) override { return {}; }
  const char* ListWindowDownloadsJson(WindowId) override { return {}; }
  void RunDownloadAction(WindowId, int32_t, const char*) override {}
  const char* GetMediaSessionsJson() override { return {}; }
  // The media calls that return a flag answer false, while SetMediaMuted returns nothing, so a
  // refused mute cannot be told from a done one.
  bool MediaSessionAction(TabId, int32_t, const char*, double) override { return {}; }
  bool RequestMediaVolume(TabId, const char*) override { return {}; }
  bool SetMediaVolume(TabId, double, const char*) override { return {}; }
  bool OpenExternalUrl(WindowId, const char*) override { return {}; }
  void SetMediaMuted(TabId, bool, const char*) override {}
  void SyncBridgeStart() override {}
  void SyncKeysChanged() override {}
  void ForwardSyncInvalidation(const char*, const char*, const int32_t*, int32_t,
                               const char*) override {}
  const char* GetSyncStatusJson(const char*) override { return {}; }
  const char* GetSiteInfoJson(WindowId, TabId) override { return {}; }
  // Starts nothing, so no suggestions follow from it. Tests of the suggestion list have to supply
  // their own.
  void QueryAutocomplete(WindowId, const char*, bool) override {}
  void StopAutocomplete(WindowId) override {}
  void DeleteSuggestion(WindowId, int32_t) override {}
  bool WindowTakesKeys(WindowId) override { return {}; }
  bool ApplyTabState(WindowId, TabId, const char*, bool) override { return {}; }
  bool OpenSuggestion(WindowId, int32_t, int32_t) override { return {}; }
  bool KeywordSearchAllowed(WindowId) override { return {}; }
  const char* KeywordSearchUrl(WindowId, const char*, const char*) override { return {}; }
  // Answers 0 without opening a tab, and ActivateTabById then answers false for that 0 as for any
  // other id.
  int32_t NewTab(WindowId, const char*) override { return {}; }
  bool ActivateTabById(TabId) override { return {}; }
  const char* GetSearchTabsJson(WindowId) override { return {}; }
  void RestoreClosedSession(WindowId, const char*) override {}
  const char* GetTabActivityJson(WindowId) override { return {}; }
  int32_t HistoryDaySpan() override { return {}; }
  // The sink is not called, neither with data nor with an end, so only the false result tells the
  // caller that nothing will arrive.
  bool DevToolsHttpGet(const char*, DevToolsHttpSink*) override { return {}; }
  void Op147(WindowId, TabId, TabId) override {}
  int64_t ContentBlockingGet(const char*) override { return {}; }
  int64_t ContentBlockingSetMode(const char*, int32_t, bool) override { return {}; }
  int64_t ContentBlockingSetRule(const char*, const char*, bool) override { return {}; }
  int64_t ContentBlockingOp151(const char*, const char*, const char*, const char*) override {
    return {};
  }
  int64_t ContentBlockingOp152(const char*, const char*) override { return {}; }
  int64_t ContentBlockingOp153(const char*, const char*) override { return {}; }
  int64_t ContentBlockingOp154(const char*) override { return {}; }
  void SetCtrlTMode(bool) override {}
  void SetPreferenceFlag(bool) override {}
  void NoteWindowClose(const char*, const int64_t*, int32_t, int64_t, const ParkEntry*,
                       int32_t) override {}
  void ForgetWindow(WindowId) override {}
  // Answers 0 for each query, so two queries cannot be told apart by their result, and
  // HistoryCancel ignores the number it is given.
  int64_t HistoryQuery(const char*, const char*) override { return {}; }
  void HistoryCancel(const char*, int64_t) override {}
  int64_t HistoryDelete(const char*, const char*) override { return {}; }
  // The session is null and the sink stays silent. DevToolsSend and DevToolsCloseSession do not
  // look at the pointer they get, so passing this null back to them has no effect here.
  void* DevToolsOpenSession(const char*, DevToolsSessionSink*) override { return {}; }
  int64_t HistoryClear(const char*, int32_t, bool) override { return {}; }
  const char* HistoryNormalizeHost(const char*) override { return {}; }
  void DevToolsSend(void*, const char*, size_t) override {}
  void DevToolsCloseSession(void*) override {}
  bool CloseTabList(WindowId, const int32_t*, int32_t) override { return {}; }
  void SetTargetFilter(void*, const int64_t*, int32_t) override {}
  int64_t ForwardOp169(const char*, const char*, int64_t) override { return {}; }
  void ForwardOp170(const char*, const char*, int64_t) override {}
  int64_t ForwardOp171(const char*, const char*, int64_t) override { return {}; }
  // Gives a value-initialised TabId for each target, so a lookup never leads to a tab the test has
  // set up.
  TabId TabIdForTarget(const char*) override { return {}; }
  const char* DescribeLoginForm(const char*) override { return {}; }
  bool FillLoginForm(const char*, const char*, const char*, const char*) override { return {}; }
  int64_t ForwardOp175(const char*, const char*, int64_t) override { return {}; }
  void ForwardOp176(const char*, const char*, int64_t) override {}
  int32_t Op177(WindowId) override { return {}; }
  const char* ResolveExternalLinkTarget(const char*) override { return {}; }
  const char* GetJavaScriptDialogState(const char*) override { return {}; }
  // False, and the bool output keeps the value the caller gave it.
  bool HandleJavaScriptDialog(const char*, bool, const char*, bool*) override { return {}; }
  void AgentCommand(const char*) override {}
  const char* ListParkedWindowsJson() override { return {}; }
  void SetAgentActive(WindowId, bool) override {}
  void SetAgentClaimedTabs(const int32_t*, int32_t) override {}
  void SetWindowAgentOwned(WindowId, bool) override {}
  bool AddTabToSplitWithLayout(WindowId, const char*, TabId, const char*) override { return {}; }
  bool SetDefaultSearchEngine(const char*, const char*) override { return {}; }
  bool SetDownloadDirectory(const char*, const char*) override { return {}; }
  // Stays 0 even after SetHistoryRetentionDays(90), because nothing is stored. A round-trip test
  // needs both methods overridden.
  int32_t HistoryRetentionDays() override { return {}; }
  void SetHistoryRetentionDays(int32_t) override {}
  bool PaneScreenRect(WindowId, TabId, int32_t*, int32_t*, int32_t*, int32_t*) override {
    return {};
  }
  // Both this and SetTabSuccessor answer false, so code that places a tab and then checks the
  // result goes down its failure path.
  bool PlaceTabBeside(WindowId, TabId, TabId, const char*) override { return {}; }
  bool SetTabSuccessor(WindowId, TabId, TabId) override { return {}; }
};

}  // namespace ixo_client
