// The order of both boundary tables is a contract with the other side of the
// boundary: these tests pin every slot to its number, both by the compiler's own
// vtable index of each named operation and by calling each vtable entry of a
// recording implementation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "ixo_framework.h"

namespace ixo_framework {
namespace {

// The vtable index of a virtual member function, as the compiler encodes it in a
// pointer to member (the Itanium layout g++ uses on Windows too): the pointer
// field holds 1 + byte offset into the vtable. -1 when not virtual.
template <typename Pmf>
int SlotOf(Pmf pmf) {
  // A pointer to member is two words in this layout: the pointer field, then an adjustment for
  // `this`. An ABI that packs it differently, such as the one-word form MSVC uses for simple
  // classes, stops the build here instead of letting the decoding below return wrong numbers.
  static_assert(sizeof(Pmf) == 2 * sizeof(void*));
  uintptr_t raw[2];
  // Copying the bytes is the defined way to look inside a pointer to member, since no cast to an
  // integer type exists for it. Both words are copied so that the sizes match, but only raw[0] is
  // used.
  std::memcpy(raw, &pmf, sizeof raw);
  // A non-virtual member stores its real code address here, and that address is even, so a clear
  // low bit means there is no slot. A null pointer to member holds 0 and gives -1 as well. The
  // test relies on the x64 form of the layout; on ARM the virtual bit lives in the adjustment word
  // instead.
  if ((raw[0] & 1) == 0) return -1;
  // Taking away the 1 leaves the byte offset, and dividing by the pointer size turns it into an
  // index. With 8-byte pointers, slot 5 is stored as 1 + 5 * 8 = 41, and (41 - 1) / 8 gives 5
  // back. Slot 0 is stored as 1, which is why it can't be mistaken for a null pointer.
  return static_cast<int>((raw[0] - 1) / sizeof(void*));
}

// One row of a boundary table, holding the same fact from two independent sources, the number
// written by hand and the number the compiler uses, plus the name that the recording classes must
// report. The tests compare these fields with each other and with the row's position.
struct SlotName {
  // The number typed in the table, which is the pinned side of the contract. It must stay a
  // literal: deriving it from the position or from the header would make the comparisons prove
  // nothing.
  int slot;
  // Worked out by SlotOf from the interface declaration, so it moves whenever a virtual function
  // is added, removed or reordered ahead of this one. A value of -1 means the operation is no
  // longer virtual.
  int compiled_slot;
  // Points at a string literal made by IXO_SLOT, which lives as long as the program, so rows can
  // be copied freely without owning the text.
  const char* name;
};

// Writing the operation once yields both the member pointer and its text, so the two can't drift
// apart within a row. An operation that was renamed or removed in the header fails to compile
// here. An overloaded one fails too, because SlotOf can't tell which overload `&Class::op` means,
// so every operation in these tables needs a name of its own.
#define IXO_SLOT(Class, n, op) SlotName{n, SlotOf(&Class::op), #op}

// Shared log for both recording classes. It has no virtual functions, so inheriting from it adds
// no second vtable and leaves the slots of the interface next to it untouched.
class Recorder {
 public:
  void Record(const char* name) { calls.push_back(name); }
  // Holds std::string rather than const char* so that EXPECT_EQ against SlotName::name compares
  // the text. Two char pointers would be compared by address, and equal names from different
  // literals could then count as different. The tests clear it before each call.
  std::vector<std::string> calls;
};

// Implements every framework operation by logging its own name. `override` ties each signature to
// the header, so a changed parameter list or return type breaks the build here, and a function
// can't slip in as a new virtual at the end of the vtable. The order of the overrides has no
// effect on the slots, since each one takes the slot its base declaration has; they are kept in
// slot order for reading. When an operation is renamed, the string passed to Record must be
// changed by hand, as it isn't tied to the function name.
class RecordingFramework final : public IxoFramework, public Recorder {
 public:
  // `return {}` gives the zero value of whatever type the operation returns, here 0 and in the
  // bool operations false. CallSlot calls through a type that returns void, so no test sees the
  // result; the returns exist only to satisfy the signatures.
  int32_t InterfaceVersion() override { Record("InterfaceVersion"); return {}; }
  void NotifyWindowFocus(WindowId window, bool focused) override { Record("NotifyWindowFocus"); }
  void FocusWindowContents(WindowId window) override { Record("FocusWindowContents"); }
  // `out_token` and `request` are null when the call comes through CallSlot. The body must not
  // write the token or read the request, or the vtable test would crash at slot 3 instead of
  // reporting a result.
  uint64_t OpenBrowserWindow(uint64_t* out_token, const WindowRequestRecord* request) override { Record("OpenBrowserWindow"); return {}; }
  // The number in a name such as Op4, ProfileOp39 or ForwardOp96 is the slot it is pinned to.
  // Moving such an operation would make its name wrong as well as its table row.
  void Op4(WindowId window) override { Record("Op4"); }
  int32_t MaterializeParkedWindow(const char* profile_id, int32_t parked_window_id) override { Record("MaterializeParkedWindow"); return {}; }
  void CloseWindow(WindowId window) override { Record("CloseWindow"); }
  void NavigateWindow(WindowId window, const char* url) override { Record("NavigateWindow"); }
  void OpenUrlInNewTab(WindowId window, const char* url) override { Record("OpenUrlInNewTab"); }
  const char* ListTabsJson(WindowId window) override { Record("ListTabsJson"); return nullptr; }
  bool MoveTab(WindowId source, TabId tab, WindowId target) override { Record("MoveTab"); return {}; }
  const char* CreateSplit(WindowId window, TabId primary, TabId secondary, const char* layout) override { Record("CreateSplit"); return nullptr; }
  // Counting `this`, `ratio` is the fifth argument. The Windows x64 convention passes arguments
  // from the fifth on in 8-byte stack cells, even floating-point ones, so the integer zero
  // CallSlot puts there has the bits of 0.0.
  bool UpdateSplit(WindowId window, const char* split_id, const char* layout, double ratio) override { Record("UpdateSplit"); return {}; }
  bool SwapSplit(WindowId window, const char* split_id) override { Record("SwapSplit"); return {}; }
  bool RemoveSplit(WindowId window, const char* split_id) override { Record("RemoveSplit"); return {}; }
  bool SetSplitFractions(WindowId window, const char* split_id, const double* fractions, int32_t count) override { Record("SetSplitFractions"); return {}; }
  bool AddTabToSplit(WindowId window, const char* split_id, TabId tab, int32_t pane_position) override { Record("AddTabToSplit"); return {}; }
  bool RemoveTabFromSplit(WindowId window, TabId tab) override { Record("RemoveTabFromSplit"); return {}; }
  bool MoveSplitPane(WindowId window, TabId tab, int32_t to_pane) override { Record("MoveSplitPane"); return {}; }
  void ForwardOp19() override { Record("ForwardOp19"); }
  void SetProfileRestoreSession(const char* profile_id, bool restore_last_session) override { Record("SetProfileRestoreSession"); }
  const char* ListTabGroupsJson(WindowId window) override { Record("ListTabGroupsJson"); return nullptr; }
  bool SetTabGroupTitle(WindowId window, const char* group_token, const char* title) override { Record("SetTabGroupTitle"); return {}; }
  bool SetTabGroupColor(WindowId window, const char* group_token, const char* color_name) override { Record("SetTabGroupColor"); return {}; }
  bool SetTabGroupCollapsed(WindowId window, const char* group_token, bool collapsed) override { Record("SetTabGroupCollapsed"); return {}; }
  bool UngroupTabGroup(WindowId window, const char* group_token) override { Record("UngroupTabGroup"); return {}; }
  bool CloseTabGroup(WindowId window, const char* group_token) override { Record("CloseTabGroup"); return {}; }
  const char* CreateTabGroup(WindowId window, const char* tab_ids_json) override { Record("CreateTabGroup"); return nullptr; }
  bool AddTabsToGroup(WindowId window, const char* group_token, const char* tab_ids_json) override { Record("AddTabsToGroup"); return {}; }
  bool RemoveTabsFromGroup(WindowId window, const char* tab_ids_json) override { Record("RemoveTabsFromGroup"); return {}; }
  const char* SetDisplayLanguage(const char* locale) override { Record("SetDisplayLanguage"); return nullptr; }
  // The width and height pointers are outputs for the caller in the signature, but they arrive as
  // null in these tests, so the recorder leaves them alone and returns no pixels. The same holds
  // for GetTabImagePixels, GetExtensionIcon and GetTabFaviconPixels.
  const uint32_t* GetFaviconPixels(WindowId window, const char* url, int32_t* width, int32_t* height) override { Record("GetFaviconPixels"); return nullptr; }
  void DiscardSessionWindows() override { Record("DiscardSessionWindows"); }
  const char* ListProfilesJson() override { Record("ListProfilesJson"); return nullptr; }
  void CreateProfile(const char* name) override { Record("CreateProfile"); }
  void DeleteProfile(const char* profile_id) override { Record("DeleteProfile"); }
  void RenameProfile(const char* profile_id, const char* name) override { Record("RenameProfile"); }
  const char* WindowInfoJson(WindowId window) override { Record("WindowInfoJson"); return nullptr; }
  const char* ListSearchEnginesJson(const char* profile_id) override { Record("ListSearchEnginesJson"); return nullptr; }
  void ProfileOp39(const char* profile_id, const char* text, int32_t value) override { Record("ProfileOp39"); }
  const char* ProfileDownloadDirectory(const char* profile_id) override { Record("ProfileDownloadDirectory"); return nullptr; }
  void ProfileOp41(const char* profile_id, const char* text, int32_t value) override { Record("ProfileOp41"); }
  void ArmLazyRestore(const char* profile_id, bool armed, const int32_t* eager_window_ids, int32_t count) override { Record("ArmLazyRestore"); }
  void SetPeekViewEnabled(bool peek, bool auto_peek) override { Record("SetPeekViewEnabled"); }
  void SetAutoPeekSameSiteLinks(bool enabled) override { Record("SetAutoPeekSameSiteLinks"); }
  void SetOpenKioskOnCommandClick(bool enabled) override { Record("SetOpenKioskOnCommandClick"); }
  void SetWindowColors(WindowId window, const WindowColors* colors) override { Record("SetWindowColors"); }
  void SetUsageStatsConsent(bool consent) override { Record("SetUsageStatsConsent"); }
  void Op48(WindowId window, bool value) override { Record("Op48"); }
  void SetSpacesJson(const char* spaces_json) override { Record("SetSpacesJson"); }
  void SetUrlRoutingRules(const char* rules_json) override { Record("SetUrlRoutingRules"); }
  bool DropParkedWindow(const char* profile_id, int32_t parked_window_id) override { Record("DropParkedWindow"); return {}; }
  void BeginModal() override { Record("BeginModal"); }
  const char* Op53(int64_t browser_window_id) override { Record("Op53"); return nullptr; }
  void RunDownloadCommand(int64_t window, int32_t download_id, const char* command) override { Record("RunDownloadCommand"); }
  const char* ListDownloadsJson(WindowId window) override { Record("ListDownloadsJson"); return nullptr; }
  // ControlDownload, RunDownloadCommand and RunDownloadAction are separate operations at slots 56,
  // 54 and 120, with different parameter lists. The exact string in each Record call is what tells
  // them apart in the vtable test, so take care when copying one of these lines.
  bool ControlDownload(WindowId window, const char* guid, const char* action) override { Record("ControlDownload"); return {}; }
  void SetWindowSpace(WindowId window, const char* space_id) override { Record("SetWindowSpace"); }
  void EndModal() override { Record("EndModal"); }
  void OpenUrlFromAddressField(WindowId window, const char* url) override { Record("OpenUrlFromAddressField"); }
  void OpenUrlInWindow(WindowId window, const char* url) override { Record("OpenUrlInWindow"); }
  bool ExecuteCommand(WindowId window, int32_t command) override { Record("ExecuteCommand"); return {}; }
  bool GoBack(WindowId window) override { Record("GoBack"); return {}; }
  bool GoForward(WindowId window) override { Record("GoForward"); return {}; }
  bool Reload(WindowId window, bool bypass_cache) override { Record("Reload"); return {}; }
  bool StopLoading(WindowId window) override { Record("StopLoading"); return {}; }
  bool IsCommandEnabled(WindowId window, int32_t command) override { Record("IsCommandEnabled"); return {}; }
  bool CanShowReloadMenu(WindowId window) override { Record("CanShowReloadMenu"); return {}; }
  void ClearSiteData(WindowId window, bool cookies) override { Record("ClearSiteData"); }
  void ShowSiteSecurity(WindowId window) override { Record("ShowSiteSecurity"); }
  bool SetSiteBlocking(WindowId window, bool blocking) override { Record("SetSiteBlocking"); return {}; }
  void SetAppearanceChoice(int32_t choice) override { Record("SetAppearanceChoice"); }
  void GoToNavigationEntry(WindowId window, int32_t entry_id, int32_t disposition) override { Record("GoToNavigationEntry"); }
  const char* NavigationEntriesJson(WindowId window, bool forward) override { Record("NavigationEntriesJson"); return nullptr; }
  void Stop(WindowId window) override { Record("Stop"); }
  bool DropTabs(WindowId window, const int32_t* tab_ids, int32_t count) override { Record("DropTabs"); return {}; }
  bool DuplicateTabs(WindowId window, const int32_t* tab_ids, int32_t count) override { Record("DuplicateTabs"); return {}; }
  void ReplaceSplitPane(WindowId window, const char* split_id, int32_t pane_index, TabId new_tab, bool keep_replaced) override { Record("ReplaceSplitPane"); }
  bool StartBrowserImport(WindowId window, const char* browser_id, const char* source_profile_dir, const char* items) override { Record("StartBrowserImport"); return {}; }
  bool ImportBrowserFile(WindowId window, const char* path) override { Record("ImportBrowserFile"); return {}; }
  void PrepareBookmarkImport(WindowId window) override { Record("PrepareBookmarkImport"); }
  const char* ImportBookmarksJson(WindowId window) override { Record("ImportBookmarksJson"); return nullptr; }
  bool SetTabMuted(WindowId window, TabId tab, bool muted) override { Record("SetTabMuted"); return {}; }
  bool Op83(int64_t tab_id) override { Record("Op83"); return {}; }
  bool SetTabKeepLoaded(WindowId window, TabId tab, bool keep) override { Record("SetTabKeepLoaded"); return {}; }
  const char* ListExtensionsJson(int64_t tab_or_window_id) override { Record("ListExtensionsJson"); return nullptr; }
  bool RevealTab(WindowId window, TabId tab) override { Record("RevealTab"); return {}; }
  void Op87(WindowId window, const char* action, int32_t x, int32_t y, int32_t width, int32_t height) override { Record("Op87"); }
  const uint32_t* GetTabImagePixels(WindowId window, TabId tab, int32_t* width, int32_t* height) override { Record("GetTabImagePixels"); return nullptr; }
  int64_t OpenTabAsPanel(WindowId window, TabId tab, TabId origin) override { Record("OpenTabAsPanel"); return {}; }
  void Op90(WindowId window) override { Record("Op90"); }
  void SetWindowBackdrop(WindowId window, const BackdropRecord* backdrop) override { Record("SetWindowBackdrop"); }
  bool ExtractReaderContent(TabId tab, int64_t* out_request_id, bool include_html) override { Record("ExtractReaderContent"); return {}; }
  bool ExtractReaderContentForTarget(WindowId window, const char* target_id, int64_t pending_reply_id) override { Record("ExtractReaderContentForTarget"); return {}; }
  const uint32_t* GetExtensionIcon(const char* extension_id, int32_t* width, int32_t* height) override { Record("GetExtensionIcon"); return nullptr; }
  void RunExtensionAction(int64_t target, const char* extension_id, int32_t x, int32_t y, int32_t width, int32_t height) override { Record("RunExtensionAction"); }
  void ForwardOp96(const void* pointer, int64_t a, int64_t b) override { Record("ForwardOp96"); }
  void ReplyToExtension(int64_t reply_handle, const char* json) override { Record("ReplyToExtension"); }
  void ReplyToExtensionError(int64_t reply_handle, const char* message) override { Record("ReplyToExtensionError"); }
  bool SendToExtension(const char* type, const char* json) override { Record("SendToExtension"); return {}; }
  void SetExtensionPinned(int64_t target, const char* extension_id, bool pinned) override { Record("SetExtensionPinned"); }
  bool ForwardOp101(WindowId window, int32_t request_id) override { Record("ForwardOp101"); return {}; }
  bool Op102(WindowId window, int32_t tab, int32_t request_id) override { Record("Op102"); return {}; }
  bool ActivateTab(WindowId window, TabId tab) override { Record("ActivateTab"); return {}; }
  bool CloseTab(WindowId window, TabId tab) override { Record("CloseTab"); return {}; }
  const char* RestoreTabsJson(WindowId window, const char* tabs_json, const char* groups_json, const char* splits_json) override { Record("RestoreTabsJson"); return nullptr; }
  void SetTabBinding(WindowId window, TabId tab, const char* item_id) override { Record("SetTabBinding"); }
  const uint32_t* GetTabFaviconPixels(WindowId window, TabId tab, int32_t* width, int32_t* height) override { Record("GetTabFaviconPixels"); return nullptr; }
  bool GetTabPaneRect(WindowId window, TabId tab, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) override { Record("GetTabPaneRect"); return {}; }
  // This operation and MoveTabIntoGroupAfter have the same parameters and return type. If the
  // header swapped them, everything would still compile and a caller using slot 109 would silently
  // get the other behaviour. Only the slot tests notice: compiled_slot would be 110 where the
  // table says 109, and calling slot 109 would log the wrong name.
  bool MoveTabIntoGroupAt(WindowId window, TabId tab, TabId anchor, const char* group_token) override { Record("MoveTabIntoGroupAt"); return {}; }
  bool MoveTabIntoGroupAfter(WindowId window, TabId tab, TabId anchor, const char* group_token) override { Record("MoveTabIntoGroupAfter"); return {}; }
  const EngineWindowRecord* GetWindowSnapshot(WindowId window, bool fresh) override { Record("GetWindowSnapshot"); return nullptr; }
  // The result goes through `out_tab`, which sits directly after `this` and ahead of the window.
  // Turning it into a return value would shift the window and the url by one position for a caller
  // on the other side, yet the slot would stay 112. The slot tests don't look at parameters; the
  // `override` mismatch here is the only sign of such a change.
  void OpenTab(TabId* out_tab, WindowId window, const char* url) override { Record("OpenTab"); }
  // With seven parameters after `this`, this is the widest framework operation, matched only by
  // OnWindowFullscreenChanged on the delegate. It sets the number of zeros that CallSlot passes.
  // An eighth parameter here would need the Raw type and the call in CallSlot to grow with it.
  void ShowExtensionContextMenu(int64_t target, const char* extension_id, int32_t x, int32_t y, void* owner_hwnd, int64_t request_id, ExtensionMenuClosed on_closed) override { Record("ShowExtensionContextMenu"); }
  void CloseExtensionContextMenu(int64_t target, int64_t request_id) override { Record("CloseExtensionContextMenu"); }
  bool UnsplitTab(WindowId window, TabId tab) override { Record("UnsplitTab"); return {}; }
  bool GroupTab(WindowId window, TabId tab) override { Record("GroupTab"); return {}; }
  bool UngroupTab(WindowId window, TabId tab) override { Record("UngroupTab"); return {}; }
  const char* DownloadsJson(WindowId window) override { Record("DownloadsJson"); return nullptr; }
  const char* ListWindowDownloadsJson(WindowId window) override { Record("ListWindowDownloadsJson"); return nullptr; }
  void RunDownloadAction(WindowId window, int32_t download_id, const char* action) override { Record("RunDownloadAction"); }
  const char* GetMediaSessionsJson() override { Record("GetMediaSessionsJson"); return nullptr; }
  bool MediaSessionAction(TabId tab, int32_t code, const char* session_token, double value) override { Record("MediaSessionAction"); return {}; }
  bool RequestMediaVolume(TabId tab, const char* session_token) override { Record("RequestMediaVolume"); return {}; }
  // Here `volume` is the third argument counting `this`, which the Windows x64 convention passes
  // in a floating-point register. CallSlot passes integers only and never loads that register, so
  // the value is whatever was left there. The recorder must not read it. In MediaSessionAction the
  // double comes fifth and lands on the stack instead.
  bool SetMediaVolume(TabId tab, double volume, const char* session_token) override { Record("SetMediaVolume"); return {}; }
  bool OpenExternalUrl(WindowId window, const char* url) override { Record("OpenExternalUrl"); return {}; }
  void SetMediaMuted(TabId tab, bool muted, const char* session_token) override { Record("SetMediaMuted"); }
  void SyncBridgeStart() override { Record("SyncBridgeStart"); }
  void SyncKeysChanged() override { Record("SyncKeysChanged"); }
  void ForwardSyncInvalidation(const char* account_id, const char* topic_or_hint, const int32_t* data_types, int32_t count, const char* source_or_payload) override { Record("ForwardSyncInvalidation"); }
  const char* GetSyncStatusJson(const char* profile_id) override { Record("GetSyncStatusJson"); return nullptr; }
  const char* GetSiteInfoJson(WindowId window, TabId tab) override { Record("GetSiteInfoJson"); return nullptr; }
  void QueryAutocomplete(WindowId window, const char* text, bool prevent_inline) override { Record("QueryAutocomplete"); }
  void StopAutocomplete(WindowId window) override { Record("StopAutocomplete"); }
  void DeleteSuggestion(WindowId window, int32_t line) override { Record("DeleteSuggestion"); }
  bool WindowTakesKeys(WindowId window) override { Record("WindowTakesKeys"); return {}; }
  bool ApplyTabState(WindowId window, TabId tab, const char* url, bool flag) override { Record("ApplyTabState"); return {}; }
  bool OpenSuggestion(WindowId window, int32_t line, int32_t disposition) override { Record("OpenSuggestion"); return {}; }
  bool KeywordSearchAllowed(WindowId window) override { Record("KeywordSearchAllowed"); return {}; }
  const char* KeywordSearchUrl(WindowId window, const char* keyword, const char* query) override { Record("KeywordSearchUrl"); return nullptr; }
  int32_t NewTab(WindowId window, const char* url) override { Record("NewTab"); return {}; }
  bool ActivateTabById(TabId tab) override { Record("ActivateTabById"); return {}; }
  const char* GetSearchTabsJson(WindowId window) override { Record("GetSearchTabsJson"); return nullptr; }
  void RestoreClosedSession(WindowId window, const char* session_id) override { Record("RestoreClosedSession"); }
  const char* GetTabActivityJson(WindowId window) override { Record("GetTabActivityJson"); return nullptr; }
  int32_t HistoryDaySpan() override { Record("HistoryDaySpan"); return {}; }
  // `sink` is null under CallSlot, so nothing may be appended to it here. The layout of the sink
  // itself is pinned separately, in the first test, because it is an interface with its own
  // vtable.
  bool DevToolsHttpGet(const char* path, DevToolsHttpSink* sink) override { Record("DevToolsHttpGet"); return {}; }
  void Op147(WindowId window, TabId tab, TabId anchor) override { Record("Op147"); }
  int64_t ContentBlockingGet(const char* profile_id) override { Record("ContentBlockingGet"); return {}; }
  int64_t ContentBlockingSetMode(const char* profile_id, int32_t category, bool enabled) override { Record("ContentBlockingSetMode"); return {}; }
  int64_t ContentBlockingSetRule(const char* profile_id, const char* list_id, bool checked) override { Record("ContentBlockingSetRule"); return {}; }
  int64_t ContentBlockingOp151(const char* profile_id, const char* name, const char* url, const char* rules) override { Record("ContentBlockingOp151"); return {}; }
  int64_t ContentBlockingOp152(const char* profile_id, const char* list_id) override { Record("ContentBlockingOp152"); return {}; }
  int64_t ContentBlockingOp153(const char* profile_id, const char* list_ids_json) override { Record("ContentBlockingOp153"); return {}; }
  int64_t ContentBlockingOp154(const char* profile_id) override { Record("ContentBlockingOp154"); return {}; }
  void SetCtrlTMode(bool enabled) override { Record("SetCtrlTMode"); }
  void SetPreferenceFlag(bool sidebar_media_player_enabled) override { Record("SetPreferenceFlag"); }
  void NoteWindowClose(const char* close_id, const int64_t* window_ids, int32_t window_count, int64_t front_window, const ParkEntry* parked, int32_t parked_count) override { Record("NoteWindowClose"); }
  void ForgetWindow(WindowId window) override { Record("ForgetWindow"); }
  int64_t HistoryQuery(const char* profile_id, const char* query_json) override { Record("HistoryQuery"); return {}; }
  void HistoryCancel(const char* profile_id, int64_t request_id) override { Record("HistoryCancel"); }
  int64_t HistoryDelete(const char* profile_id, const char* visit_ids_json) override { Record("HistoryDelete"); return {}; }
  // The null session returned here is never passed on. Each slot is called on its own with zero
  // arguments, so DevToolsSend, DevToolsCloseSession and SetTargetFilter are recorded without any
  // session having been opened, and the order of the calls has no meaning.
  void* DevToolsOpenSession(const char* target_id, DevToolsSessionSink* sink) override { Record("DevToolsOpenSession"); return nullptr; }
  int64_t HistoryClear(const char* profile_id, int32_t period, bool include_site_data) override { Record("HistoryClear"); return {}; }
  const char* HistoryNormalizeHost(const char* text) override { Record("HistoryNormalizeHost"); return nullptr; }
  void DevToolsSend(void* session, const char* message, size_t length) override { Record("DevToolsSend"); }
  void DevToolsCloseSession(void* session) override { Record("DevToolsCloseSession"); }
  bool CloseTabList(WindowId window, const int32_t* tab_ids, int32_t count) override { Record("CloseTabList"); return {}; }
  void SetTargetFilter(void* session, const int64_t* window_ids, int32_t count) override { Record("SetTargetFilter"); }
  // ForwardOp169, ForwardOp171 and ForwardOp175 share one signature, while ForwardOp170 and
  // ForwardOp176 take the same parameters but return nothing. The compiler can't catch a mix-up
  // within either group, so the number in the logged name is what shows that slot 169 really leads
  // to ForwardOp169.
  int64_t ForwardOp169(const char* a, const char* b, int64_t c) override { Record("ForwardOp169"); return {}; }
  void ForwardOp170(const char* a, const char* b, int64_t c) override { Record("ForwardOp170"); }
  int64_t ForwardOp171(const char* a, const char* b, int64_t c) override { Record("ForwardOp171"); return {}; }
  // Returns a TabId by value, which fits the way CallSlot calls it only while that type comes back
  // in a register. A type returned through a hidden pointer would take up an argument position of
  // its own and upset the call.
  TabId TabIdForTarget(const char* target_id) override { Record("TabIdForTarget"); return {}; }
  const char* DescribeLoginForm(const char* target_id) override { Record("DescribeLoginForm"); return nullptr; }
  bool FillLoginForm(const char* target_id, const char* field_token, const char* field_kind, const char* value) override { Record("FillLoginForm"); return {}; }
  int64_t ForwardOp175(const char* a, const char* b, int64_t c) override { Record("ForwardOp175"); return {}; }
  void ForwardOp176(const char* a, const char* b, int64_t c) override { Record("ForwardOp176"); }
  int32_t Op177(WindowId window) override { Record("Op177"); return {}; }
  const char* ResolveExternalLinkTarget(const char* url) override { Record("ResolveExternalLinkTarget"); return nullptr; }
  const char* GetJavaScriptDialogState(const char* target_id) override { Record("GetJavaScriptDialogState"); return nullptr; }
  bool HandleJavaScriptDialog(const char* target_id, bool accept, const char* prompt_text, bool* handled) override { Record("HandleJavaScriptDialog"); return {}; }
  void AgentCommand(const char* capability) override { Record("AgentCommand"); }
  const char* ListParkedWindowsJson() override { Record("ListParkedWindowsJson"); return nullptr; }
  void SetAgentActive(WindowId window, bool active) override { Record("SetAgentActive"); }
  void SetAgentClaimedTabs(const int32_t* tab_ids, int32_t count) override { Record("SetAgentClaimedTabs"); }
  void SetWindowAgentOwned(WindowId window, bool owned) override { Record("SetWindowAgentOwned"); }
  bool AddTabToSplitWithLayout(WindowId window, const char* split_id, TabId tab, const char* layout) override { Record("AddTabToSplitWithLayout"); return {}; }
  bool SetDefaultSearchEngine(const char* profile_id, const char* keyword) override { Record("SetDefaultSearchEngine"); return {}; }
  bool SetDownloadDirectory(const char* profile_id, const char* folder) override { Record("SetDownloadDirectory"); return {}; }
  int32_t HistoryRetentionDays() override { Record("HistoryRetentionDays"); return {}; }
  void SetHistoryRetentionDays(int32_t days) override { Record("SetHistoryRetentionDays"); }
  bool PaneScreenRect(WindowId window, TabId tab, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) override { Record("PaneScreenRect"); return {}; }
  bool PlaceTabBeside(WindowId window, TabId tab, TabId anchor, const char* group_token) override { Record("PlaceTabBeside"); return {}; }
  bool SetTabSuccessor(WindowId window, TabId tab, TabId successor) override { Record("SetTabSuccessor"); return {}; }
};

// The delegate counterpart of RecordingFramework, under the same rules: each body logs its own
// name, touches no argument, and is bound to the header by `override`. It is a separate interface
// with a separate vtable, so its numbers start again at 0 and a slot number means nothing without
// knowing which of the two tables it belongs to.
class RecordingDelegate final : public IxoFrameworkDelegate, public Recorder {
 public:
  // Only logs the call. The test keeps its delegate on the stack and goes on to call slots 1 to 53
  // on the same object, so a body that deleted `this` would break the test at its very first slot.
  void Destroy() override { Record("Destroy"); }
  // The framework pointer is null here, as the two recording classes are never connected. Calling
  // back into it from this body would crash the delegate vtable test.
  void OnFrameworkReady(IxoFramework* framework, const char* user_data_dir) override { Record("OnFrameworkReady"); }
  void OnBrowserWindowCreated(const BrowserWindowCreatedInfo* info) override { Record("OnBrowserWindowCreated"); }
  void OnWindowTabEvent(WindowId window, int32_t value, bool* out) override { Record("OnWindowTabEvent"); }
  // The only delegate operation with seven parameters after `this`, which is the limit of what
  // CallSlot supplies. Its `out` pointer is the last of them and travels on the stack.
  void OnWindowFullscreenChanged(WindowId window, int32_t state, int32_t x, int32_t y, int32_t width, int32_t height, bool* out) override { Record("OnWindowFullscreenChanged"); }
  void OnBrowserWindowClosing(WindowId window) override { Record("OnBrowserWindowClosing"); }
  void OnWindowChanged(const EngineWindowRecord* record, int32_t change_code) override { Record("OnWindowChanged"); }
  void RouteNavigation(int64_t window, const char* space_id, const char* url) override { Record("RouteNavigation"); }
  void QueueRouteRequest(const char* url, const char* suggested_target, int64_t window, int32_t from_address_field) override { Record("QueueRouteRequest"); }
  // The 2 is part of the name and not a slot number; this operation is pinned to slot 9, and
  // RouteNavigation to slot 7. They also order their parameters differently, with the window first
  // in one and last in the other. Making them overloads of a single name would stop IXO_SLOT from
  // compiling.
  void RouteNavigation2(const char* space_id, const char* url, int64_t window) override { Record("RouteNavigation2"); }
  // FocusAddressField, OnWindowValue15 and OnWindowData35 are the three delegate operations that
  // return a value. The others return void, and where they have an answer to give, their
  // signatures carry a pointer for it, such as `bool* out` or an AnswerSink.
  int32_t FocusAddressField(WindowId window) override { Record("FocusAddressField"); return {}; }
  void OnWindowText11(WindowId window, const char* text) override { Record("OnWindowText11"); }
  void OnWindowText12(WindowId window, const char* text) override { Record("OnWindowText12"); }
  void OnImportCompleted(const char* browser_id, bool success) override { Record("OnImportCompleted"); }
  void OnWindowBusyChanged(WindowId window, int32_t value) override { Record("OnWindowBusyChanged"); }
  int64_t OnWindowValue15(WindowId window, int32_t value) override { Record("OnWindowValue15"); return {}; }
  void OnWindowContentsChanged(WindowId window) override { Record("OnWindowContentsChanged"); }
  void OnExtensionsChanged() override { Record("OnExtensionsChanged"); }
  void QueryWindowFrame(WindowId window, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom, bool* ok) override { Record("QueryWindowFrame"); }
  void OnProfileCreated(const char* profile_id, bool agent_only) override { Record("OnProfileCreated"); }
  void OnProfileLoaded(const char* profile_id) override { Record("OnProfileLoaded"); }
  void OnAgentActivity(int32_t id, const void* value, int64_t handle) override { Record("OnAgentActivity"); }
  void OnAgentActivityRefresh(int32_t id, const void* value, int64_t handle) override { Record("OnAgentActivityRefresh"); }
  void OnAgentActivityEnd(int32_t ignored, int64_t handle) override { Record("OnAgentActivityEnd"); }
  void OnDistillable(WindowId window, TabId tab, bool distillable) override { Record("OnDistillable"); }
  void OnColdStartRestoreReceipt(const char* json) override { Record("OnColdStartRestoreReceipt"); }
  // Both pointers are null in the vtable test, so the plan must not be called from here.
  // ColdStartPlan has virtual functions of its own, and a call on a null plan would fail while
  // looking up its vtable.
  void OnColdStartRestorePlan(ColdStartPlan* plan, bool* armed) override { Record("OnColdStartRestorePlan"); }
  void OnColdStartParked(const char* json, const char* profile_id) override { Record("OnColdStartParked"); }
  void TrackEvent(const char* module, const char* event, const char* properties_json) override { Record("TrackEvent"); }
  void OnReaderArticle(int64_t id, const char* json) override { Record("OnReaderArticle"); }
  void OnExtensionMessage(int64_t reply_handle, const char* sender, const char* type, const char* payload) override { Record("OnExtensionMessage"); }
  void OnReaderContextMenu(WindowId window, TabId tab) override { Record("OnReaderContextMenu"); }
  void OnSplitFromSurface(int64_t id, int64_t ignored, const char* text) override { Record("OnSplitFromSurface"); }
  void OnFeedbackRequested() override { Record("OnFeedbackRequested"); }
  void OnFeedbackSystemLogs(int32_t request_id, const char* logs) override { Record("OnFeedbackSystemLogs"); }
  bool OnWindowData35(int32_t id, const void* data, int32_t a, int32_t b) override { Record("OnWindowData35"); return {}; }
  void OnSignInCallback(const char* url, bool* consumed) override { Record("OnSignInCallback"); }
  // Hands its answer back through an AnswerSink instead of a return value. That makes the sink's
  // vtable part of the boundary as well, which is why the first test pins Answer to slot 0.
  void SyncBearerToken(AnswerSink* token) override { Record("SyncBearerToken"); }
  void SyncAccountState(int32_t* state, AnswerSink* server, AnswerSink* account) override { Record("SyncAccountState"); }
  void SyncKeyForProfile(const char* profile_id, AnswerSink* first, AnswerSink* second) override { Record("SyncKeyForProfile"); }
  void QueryAutoPictureInPicture(bool* enabled, bool* parked) override { Record("QueryAutoPictureInPicture"); }
  void OnKeyEvent(int32_t ignored, int32_t virtual_key, bool ctrl, bool shift, bool alt, bool* taken) override { Record("OnKeyEvent"); }
  void OnMediaSessionsChanged() override { Record("OnMediaSessionsChanged"); }
  void OnWindowTabRequest43(WindowId window, TabId tab, TabId opener_tab, const char* text) override { Record("OnWindowTabRequest43"); }
  void OnContentBlockingReply(int64_t request_id, int32_t status, const char* data) override { Record("OnContentBlockingReply"); }
  void ContentBlockingListsChanged(const char* profile_id) override { Record("ContentBlockingListsChanged"); }
  // Keeps its place in the numbering. Dropping it from the interface would move
  // OnWindowCloseSettled from slot 47 to 46, and every later operation down by one with it. It is
  // recorded and tested like the others so that the place can't disappear unnoticed.
  void Reserved46() override { Record("Reserved46"); }
  void OnWindowCloseSettled(const char* close_id) override { Record("OnWindowCloseSettled"); }
  void OnHistoryQueryResult(int64_t request_id, int32_t status, const char* data) override { Record("OnHistoryQueryResult"); }
  void OnHistoryChanged(const char* profile_id, int32_t change_kind) override { Record("OnHistoryChanged"); }
  void OnColdStartReplayed(const char* profile_id, const int32_t* window_ids, int32_t count) override { Record("OnColdStartReplayed"); }
  void OnParkedRebuildFailed(const char* profile_id, int32_t parked_window_id, int32_t reason) override { Record("OnParkedRebuildFailed"); }
  void OnExternalLinks(const char* const* urls, int32_t count, int32_t cold_start, bool* handled) override { Record("OnExternalLinks"); }
  void OnPageMenuCommand(WindowId window, int64_t tab_value, const char* command) override { Record("OnPageMenuCommand"); }
};

// The pinned numbering of the framework interface, read by both the layout test and the vtable
// test. It returns a reference to one shared vector that lives until the program ends, so callers
// can hold on to the reference and to the rows inside it.
const std::vector<SlotName>& FrameworkSlots() {
  // Built once, on the first call. Each row must stand at the position equal to its number, 0 to
  // 193, because the layout test compares the two. A new operation at the end of the interface
  // needs a row here, a recording override and a higher kFrameworkOperationCount. Putting one in
  // the middle changes the number of every operation after it and so breaks the contract with the
  // other side.
  static const std::vector<SlotName> slots = {
    IXO_SLOT(IxoFramework, 0, InterfaceVersion),
    IXO_SLOT(IxoFramework, 1, NotifyWindowFocus),
    IXO_SLOT(IxoFramework, 2, FocusWindowContents),
    IXO_SLOT(IxoFramework, 3, OpenBrowserWindow),
    IXO_SLOT(IxoFramework, 4, Op4),
    IXO_SLOT(IxoFramework, 5, MaterializeParkedWindow),
    IXO_SLOT(IxoFramework, 6, CloseWindow),
    IXO_SLOT(IxoFramework, 7, NavigateWindow),
    IXO_SLOT(IxoFramework, 8, OpenUrlInNewTab),
    IXO_SLOT(IxoFramework, 9, ListTabsJson),
    IXO_SLOT(IxoFramework, 10, MoveTab),
    IXO_SLOT(IxoFramework, 11, CreateSplit),
    IXO_SLOT(IxoFramework, 12, UpdateSplit),
    IXO_SLOT(IxoFramework, 13, SwapSplit),
    IXO_SLOT(IxoFramework, 14, RemoveSplit),
    IXO_SLOT(IxoFramework, 15, SetSplitFractions),
    IXO_SLOT(IxoFramework, 16, AddTabToSplit),
    IXO_SLOT(IxoFramework, 17, RemoveTabFromSplit),
    IXO_SLOT(IxoFramework, 18, MoveSplitPane),
    IXO_SLOT(IxoFramework, 19, ForwardOp19),
    IXO_SLOT(IxoFramework, 20, SetProfileRestoreSession),
    IXO_SLOT(IxoFramework, 21, ListTabGroupsJson),
    IXO_SLOT(IxoFramework, 22, SetTabGroupTitle),
    IXO_SLOT(IxoFramework, 23, SetTabGroupColor),
    IXO_SLOT(IxoFramework, 24, SetTabGroupCollapsed),
    IXO_SLOT(IxoFramework, 25, UngroupTabGroup),
    IXO_SLOT(IxoFramework, 26, CloseTabGroup),
    IXO_SLOT(IxoFramework, 27, CreateTabGroup),
    IXO_SLOT(IxoFramework, 28, AddTabsToGroup),
    IXO_SLOT(IxoFramework, 29, RemoveTabsFromGroup),
    IXO_SLOT(IxoFramework, 30, SetDisplayLanguage),
    IXO_SLOT(IxoFramework, 31, GetFaviconPixels),
    IXO_SLOT(IxoFramework, 32, DiscardSessionWindows),
    IXO_SLOT(IxoFramework, 33, ListProfilesJson),
    IXO_SLOT(IxoFramework, 34, CreateProfile),
    IXO_SLOT(IxoFramework, 35, DeleteProfile),
    IXO_SLOT(IxoFramework, 36, RenameProfile),
    IXO_SLOT(IxoFramework, 37, WindowInfoJson),
    IXO_SLOT(IxoFramework, 38, ListSearchEnginesJson),
    IXO_SLOT(IxoFramework, 39, ProfileOp39),
    IXO_SLOT(IxoFramework, 40, ProfileDownloadDirectory),
    IXO_SLOT(IxoFramework, 41, ProfileOp41),
    IXO_SLOT(IxoFramework, 42, ArmLazyRestore),
    IXO_SLOT(IxoFramework, 43, SetPeekViewEnabled),
    IXO_SLOT(IxoFramework, 44, SetAutoPeekSameSiteLinks),
    IXO_SLOT(IxoFramework, 45, SetOpenKioskOnCommandClick),
    IXO_SLOT(IxoFramework, 46, SetWindowColors),
    IXO_SLOT(IxoFramework, 47, SetUsageStatsConsent),
    IXO_SLOT(IxoFramework, 48, Op48),
    IXO_SLOT(IxoFramework, 49, SetSpacesJson),
    IXO_SLOT(IxoFramework, 50, SetUrlRoutingRules),
    IXO_SLOT(IxoFramework, 51, DropParkedWindow),
    IXO_SLOT(IxoFramework, 52, BeginModal),
    IXO_SLOT(IxoFramework, 53, Op53),
    IXO_SLOT(IxoFramework, 54, RunDownloadCommand),
    IXO_SLOT(IxoFramework, 55, ListDownloadsJson),
    IXO_SLOT(IxoFramework, 56, ControlDownload),
    IXO_SLOT(IxoFramework, 57, SetWindowSpace),
    IXO_SLOT(IxoFramework, 58, EndModal),
    IXO_SLOT(IxoFramework, 59, OpenUrlFromAddressField),
    IXO_SLOT(IxoFramework, 60, OpenUrlInWindow),
    IXO_SLOT(IxoFramework, 61, ExecuteCommand),
    IXO_SLOT(IxoFramework, 62, GoBack),
    IXO_SLOT(IxoFramework, 63, GoForward),
    IXO_SLOT(IxoFramework, 64, Reload),
    IXO_SLOT(IxoFramework, 65, StopLoading),
    IXO_SLOT(IxoFramework, 66, IsCommandEnabled),
    IXO_SLOT(IxoFramework, 67, CanShowReloadMenu),
    IXO_SLOT(IxoFramework, 68, ClearSiteData),
    IXO_SLOT(IxoFramework, 69, ShowSiteSecurity),
    IXO_SLOT(IxoFramework, 70, SetSiteBlocking),
    IXO_SLOT(IxoFramework, 71, SetAppearanceChoice),
    IXO_SLOT(IxoFramework, 72, GoToNavigationEntry),
    IXO_SLOT(IxoFramework, 73, NavigationEntriesJson),
    IXO_SLOT(IxoFramework, 74, Stop),
    IXO_SLOT(IxoFramework, 75, DropTabs),
    IXO_SLOT(IxoFramework, 76, DuplicateTabs),
    IXO_SLOT(IxoFramework, 77, ReplaceSplitPane),
    IXO_SLOT(IxoFramework, 78, StartBrowserImport),
    IXO_SLOT(IxoFramework, 79, ImportBrowserFile),
    IXO_SLOT(IxoFramework, 80, PrepareBookmarkImport),
    IXO_SLOT(IxoFramework, 81, ImportBookmarksJson),
    IXO_SLOT(IxoFramework, 82, SetTabMuted),
    IXO_SLOT(IxoFramework, 83, Op83),
    IXO_SLOT(IxoFramework, 84, SetTabKeepLoaded),
    IXO_SLOT(IxoFramework, 85, ListExtensionsJson),
    IXO_SLOT(IxoFramework, 86, RevealTab),
    IXO_SLOT(IxoFramework, 87, Op87),
    IXO_SLOT(IxoFramework, 88, GetTabImagePixels),
    IXO_SLOT(IxoFramework, 89, OpenTabAsPanel),
    IXO_SLOT(IxoFramework, 90, Op90),
    IXO_SLOT(IxoFramework, 91, SetWindowBackdrop),
    IXO_SLOT(IxoFramework, 92, ExtractReaderContent),
    IXO_SLOT(IxoFramework, 93, ExtractReaderContentForTarget),
    IXO_SLOT(IxoFramework, 94, GetExtensionIcon),
    IXO_SLOT(IxoFramework, 95, RunExtensionAction),
    IXO_SLOT(IxoFramework, 96, ForwardOp96),
    IXO_SLOT(IxoFramework, 97, ReplyToExtension),
    IXO_SLOT(IxoFramework, 98, ReplyToExtensionError),
    IXO_SLOT(IxoFramework, 99, SendToExtension),
    IXO_SLOT(IxoFramework, 100, SetExtensionPinned),
    IXO_SLOT(IxoFramework, 101, ForwardOp101),
    IXO_SLOT(IxoFramework, 102, Op102),
    IXO_SLOT(IxoFramework, 103, ActivateTab),
    IXO_SLOT(IxoFramework, 104, CloseTab),
    IXO_SLOT(IxoFramework, 105, RestoreTabsJson),
    IXO_SLOT(IxoFramework, 106, SetTabBinding),
    IXO_SLOT(IxoFramework, 107, GetTabFaviconPixels),
    IXO_SLOT(IxoFramework, 108, GetTabPaneRect),
    IXO_SLOT(IxoFramework, 109, MoveTabIntoGroupAt),
    IXO_SLOT(IxoFramework, 110, MoveTabIntoGroupAfter),
    IXO_SLOT(IxoFramework, 111, GetWindowSnapshot),
    IXO_SLOT(IxoFramework, 112, OpenTab),
    IXO_SLOT(IxoFramework, 113, ShowExtensionContextMenu),
    IXO_SLOT(IxoFramework, 114, CloseExtensionContextMenu),
    IXO_SLOT(IxoFramework, 115, UnsplitTab),
    IXO_SLOT(IxoFramework, 116, GroupTab),
    IXO_SLOT(IxoFramework, 117, UngroupTab),
    IXO_SLOT(IxoFramework, 118, DownloadsJson),
    IXO_SLOT(IxoFramework, 119, ListWindowDownloadsJson),
    IXO_SLOT(IxoFramework, 120, RunDownloadAction),
    IXO_SLOT(IxoFramework, 121, GetMediaSessionsJson),
    IXO_SLOT(IxoFramework, 122, MediaSessionAction),
    IXO_SLOT(IxoFramework, 123, RequestMediaVolume),
    IXO_SLOT(IxoFramework, 124, SetMediaVolume),
    IXO_SLOT(IxoFramework, 125, OpenExternalUrl),
    IXO_SLOT(IxoFramework, 126, SetMediaMuted),
    IXO_SLOT(IxoFramework, 127, SyncBridgeStart),
    IXO_SLOT(IxoFramework, 128, SyncKeysChanged),
    IXO_SLOT(IxoFramework, 129, ForwardSyncInvalidation),
    IXO_SLOT(IxoFramework, 130, GetSyncStatusJson),
    IXO_SLOT(IxoFramework, 131, GetSiteInfoJson),
    IXO_SLOT(IxoFramework, 132, QueryAutocomplete),
    IXO_SLOT(IxoFramework, 133, StopAutocomplete),
    IXO_SLOT(IxoFramework, 134, DeleteSuggestion),
    IXO_SLOT(IxoFramework, 135, WindowTakesKeys),
    IXO_SLOT(IxoFramework, 136, ApplyTabState),
    IXO_SLOT(IxoFramework, 137, OpenSuggestion),
    IXO_SLOT(IxoFramework, 138, KeywordSearchAllowed),
    IXO_SLOT(IxoFramework, 139, KeywordSearchUrl),
    IXO_SLOT(IxoFramework, 140, NewTab),
    IXO_SLOT(IxoFramework, 141, ActivateTabById),
    IXO_SLOT(IxoFramework, 142, GetSearchTabsJson),
    IXO_SLOT(IxoFramework, 143, RestoreClosedSession),
    IXO_SLOT(IxoFramework, 144, GetTabActivityJson),
    IXO_SLOT(IxoFramework, 145, HistoryDaySpan),
    IXO_SLOT(IxoFramework, 146, DevToolsHttpGet),
    IXO_SLOT(IxoFramework, 147, Op147),
    IXO_SLOT(IxoFramework, 148, ContentBlockingGet),
    IXO_SLOT(IxoFramework, 149, ContentBlockingSetMode),
    IXO_SLOT(IxoFramework, 150, ContentBlockingSetRule),
    IXO_SLOT(IxoFramework, 151, ContentBlockingOp151),
    IXO_SLOT(IxoFramework, 152, ContentBlockingOp152),
    IXO_SLOT(IxoFramework, 153, ContentBlockingOp153),
    IXO_SLOT(IxoFramework, 154, ContentBlockingOp154),
    IXO_SLOT(IxoFramework, 155, SetCtrlTMode),
    IXO_SLOT(IxoFramework, 156, SetPreferenceFlag),
    IXO_SLOT(IxoFramework, 157, NoteWindowClose),
    IXO_SLOT(IxoFramework, 158, ForgetWindow),
    IXO_SLOT(IxoFramework, 159, HistoryQuery),
    IXO_SLOT(IxoFramework, 160, HistoryCancel),
    IXO_SLOT(IxoFramework, 161, HistoryDelete),
    IXO_SLOT(IxoFramework, 162, DevToolsOpenSession),
    IXO_SLOT(IxoFramework, 163, HistoryClear),
    IXO_SLOT(IxoFramework, 164, HistoryNormalizeHost),
    IXO_SLOT(IxoFramework, 165, DevToolsSend),
    IXO_SLOT(IxoFramework, 166, DevToolsCloseSession),
    IXO_SLOT(IxoFramework, 167, CloseTabList),
    IXO_SLOT(IxoFramework, 168, SetTargetFilter),
    IXO_SLOT(IxoFramework, 169, ForwardOp169),
    IXO_SLOT(IxoFramework, 170, ForwardOp170),
    IXO_SLOT(IxoFramework, 171, ForwardOp171),
    IXO_SLOT(IxoFramework, 172, TabIdForTarget),
    IXO_SLOT(IxoFramework, 173, DescribeLoginForm),
    IXO_SLOT(IxoFramework, 174, FillLoginForm),
    IXO_SLOT(IxoFramework, 175, ForwardOp175),
    IXO_SLOT(IxoFramework, 176, ForwardOp176),
    IXO_SLOT(IxoFramework, 177, Op177),
    IXO_SLOT(IxoFramework, 178, ResolveExternalLinkTarget),
    IXO_SLOT(IxoFramework, 179, GetJavaScriptDialogState),
    IXO_SLOT(IxoFramework, 180, HandleJavaScriptDialog),
    IXO_SLOT(IxoFramework, 181, AgentCommand),
    IXO_SLOT(IxoFramework, 182, ListParkedWindowsJson),
    IXO_SLOT(IxoFramework, 183, SetAgentActive),
    IXO_SLOT(IxoFramework, 184, SetAgentClaimedTabs),
    IXO_SLOT(IxoFramework, 185, SetWindowAgentOwned),
    IXO_SLOT(IxoFramework, 186, AddTabToSplitWithLayout),
    IXO_SLOT(IxoFramework, 187, SetDefaultSearchEngine),
    IXO_SLOT(IxoFramework, 188, SetDownloadDirectory),
    IXO_SLOT(IxoFramework, 189, HistoryRetentionDays),
    IXO_SLOT(IxoFramework, 190, SetHistoryRetentionDays),
    IXO_SLOT(IxoFramework, 191, PaneScreenRect),
    IXO_SLOT(IxoFramework, 192, PlaceTabBeside),
    IXO_SLOT(IxoFramework, 193, SetTabSuccessor),
  };
  return slots;
}

// The pinned numbering of the delegate interface, built and shared in the same way as
// FrameworkSlots. The Class argument of each row must name the delegate, as SlotOf reads the index
// from that class.
const std::vector<SlotName>& DelegateSlots() {
  // Rows run from 0 to 53, so the count the layout test expects is 54. Reserved46 has a row like
  // the rest; leaving it out would put OnWindowCloseSettled at position 46 with the number 47, and
  // the position check would fail from there on.
  static const std::vector<SlotName> slots = {
    IXO_SLOT(IxoFrameworkDelegate, 0, Destroy),
    IXO_SLOT(IxoFrameworkDelegate, 1, OnFrameworkReady),
    IXO_SLOT(IxoFrameworkDelegate, 2, OnBrowserWindowCreated),
    IXO_SLOT(IxoFrameworkDelegate, 3, OnWindowTabEvent),
    IXO_SLOT(IxoFrameworkDelegate, 4, OnWindowFullscreenChanged),
    IXO_SLOT(IxoFrameworkDelegate, 5, OnBrowserWindowClosing),
    IXO_SLOT(IxoFrameworkDelegate, 6, OnWindowChanged),
    IXO_SLOT(IxoFrameworkDelegate, 7, RouteNavigation),
    IXO_SLOT(IxoFrameworkDelegate, 8, QueueRouteRequest),
    IXO_SLOT(IxoFrameworkDelegate, 9, RouteNavigation2),
    IXO_SLOT(IxoFrameworkDelegate, 10, FocusAddressField),
    IXO_SLOT(IxoFrameworkDelegate, 11, OnWindowText11),
    IXO_SLOT(IxoFrameworkDelegate, 12, OnWindowText12),
    IXO_SLOT(IxoFrameworkDelegate, 13, OnImportCompleted),
    IXO_SLOT(IxoFrameworkDelegate, 14, OnWindowBusyChanged),
    IXO_SLOT(IxoFrameworkDelegate, 15, OnWindowValue15),
    IXO_SLOT(IxoFrameworkDelegate, 16, OnWindowContentsChanged),
    IXO_SLOT(IxoFrameworkDelegate, 17, OnExtensionsChanged),
    IXO_SLOT(IxoFrameworkDelegate, 18, QueryWindowFrame),
    IXO_SLOT(IxoFrameworkDelegate, 19, OnProfileCreated),
    IXO_SLOT(IxoFrameworkDelegate, 20, OnProfileLoaded),
    IXO_SLOT(IxoFrameworkDelegate, 21, OnAgentActivity),
    IXO_SLOT(IxoFrameworkDelegate, 22, OnAgentActivityRefresh),
    IXO_SLOT(IxoFrameworkDelegate, 23, OnAgentActivityEnd),
    IXO_SLOT(IxoFrameworkDelegate, 24, OnDistillable),
    IXO_SLOT(IxoFrameworkDelegate, 25, OnColdStartRestoreReceipt),
    IXO_SLOT(IxoFrameworkDelegate, 26, OnColdStartRestorePlan),
    IXO_SLOT(IxoFrameworkDelegate, 27, OnColdStartParked),
    IXO_SLOT(IxoFrameworkDelegate, 28, TrackEvent),
    IXO_SLOT(IxoFrameworkDelegate, 29, OnReaderArticle),
    IXO_SLOT(IxoFrameworkDelegate, 30, OnExtensionMessage),
    IXO_SLOT(IxoFrameworkDelegate, 31, OnReaderContextMenu),
    IXO_SLOT(IxoFrameworkDelegate, 32, OnSplitFromSurface),
    IXO_SLOT(IxoFrameworkDelegate, 33, OnFeedbackRequested),
    IXO_SLOT(IxoFrameworkDelegate, 34, OnFeedbackSystemLogs),
    IXO_SLOT(IxoFrameworkDelegate, 35, OnWindowData35),
    IXO_SLOT(IxoFrameworkDelegate, 36, OnSignInCallback),
    IXO_SLOT(IxoFrameworkDelegate, 37, SyncBearerToken),
    IXO_SLOT(IxoFrameworkDelegate, 38, SyncAccountState),
    IXO_SLOT(IxoFrameworkDelegate, 39, SyncKeyForProfile),
    IXO_SLOT(IxoFrameworkDelegate, 40, QueryAutoPictureInPicture),
    IXO_SLOT(IxoFrameworkDelegate, 41, OnKeyEvent),
    IXO_SLOT(IxoFrameworkDelegate, 42, OnMediaSessionsChanged),
    IXO_SLOT(IxoFrameworkDelegate, 43, OnWindowTabRequest43),
    IXO_SLOT(IxoFrameworkDelegate, 44, OnContentBlockingReply),
    IXO_SLOT(IxoFrameworkDelegate, 45, ContentBlockingListsChanged),
    IXO_SLOT(IxoFrameworkDelegate, 46, Reserved46),
    IXO_SLOT(IxoFrameworkDelegate, 47, OnWindowCloseSettled),
    IXO_SLOT(IxoFrameworkDelegate, 48, OnHistoryQueryResult),
    IXO_SLOT(IxoFrameworkDelegate, 49, OnHistoryChanged),
    IXO_SLOT(IxoFrameworkDelegate, 50, OnColdStartReplayed),
    IXO_SLOT(IxoFrameworkDelegate, 51, OnParkedRebuildFailed),
    IXO_SLOT(IxoFrameworkDelegate, 52, OnExternalLinks),
    IXO_SLOT(IxoFrameworkDelegate, 53, OnPageMenuCommand),
  };
  return slots;
}

// Calls vtable entry `slot` of `object` with zero for every argument. Every
// operation here takes at most seven arguments after `this`; under the x64
// calling convention the caller owns the stack, so extra zeros are harmless,
// and the recording implementations read none of them.
void CallSlot(void* object, int slot) {
  using Raw = void (*)(void*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                       intptr_t);
  // The vtable pointer is the first word of an object whose class starts with a virtual interface,
  // so one read yields the table. `object` must be the address of the interface part: the void*
  // parameter hides the real type, and no adjustment can be made here for a pointer to some other
  // base.
  void** vtable = *static_cast<void***>(object);
  // Indexing by hand is what a caller does when it knows only the numbers, and it keeps the
  // compiler from picking the slot itself. For slot 3 it loads the pointer 24 bytes into the
  // table. The index isn't checked, so a number past the end would jump to whatever is stored
  // there. `object` goes first because the callee expects it as `this`.
  reinterpret_cast<Raw>(vtable[slot])(object, 0, 0, 0, 0, 0, 0, 0);
}

// Guards the properties that the numbering rests on, before any single operation is considered.
// The static_asserts fail the build, while the SlotOf checks run with the test. It also covers the
// small helper interfaces, which have no table of their own in this test.
TEST(IxoFrameworkTablesTest, TablesHaveNoDestructorSlotAndOneTablePointer) {
  // In the Itanium layout a virtual destructor takes two vtable entries, one for destroying and
  // one for destroying and freeing. Declared ahead of the operations it would push each of them up
  // by two, so InterfaceVersion would move from slot 0 to slot 2.
  static_assert(!std::has_virtual_destructor_v<IxoFramework>);
  static_assert(!std::has_virtual_destructor_v<IxoFrameworkDelegate>);
  static_assert(!std::has_virtual_destructor_v<AnswerSink>);
  static_assert(!std::has_virtual_destructor_v<ColdStartPlan>);
  // A size of one pointer means the interface holds its vtable pointer and nothing else. A data
  // member or a second polymorphic base would make it larger, and the other side could no longer
  // treat the object as a single table.
  static_assert(sizeof(IxoFramework) == sizeof(void*));
  static_assert(sizeof(IxoFrameworkDelegate) == sizeof(void*));
  // Expecting 0 also proves that the function is virtual, since SlotOf returns -1 otherwise. The
  // number comes from the declaration alone, so no object is needed.
  EXPECT_EQ(SlotOf(&IxoFramework::InterfaceVersion), 0);
  EXPECT_EQ(SlotOf(&IxoFrameworkDelegate::Destroy), 0);
  // These helper interfaces cross the boundary as arguments: AnswerSink in SyncBearerToken,
  // ColdStartPlan in OnColdStartRestorePlan, DevToolsHttpSink in DevToolsHttpGet and
  // DevToolsSessionSink in DevToolsOpenSession. Their callers depend on slot order just as much as
  // the users of the two large tables do.
  EXPECT_EQ(SlotOf(&AnswerSink::Answer), 0);
  EXPECT_EQ(SlotOf(&ColdStartPlan::AddEagerWindow), 0);
  EXPECT_EQ(SlotOf(&DevToolsHttpSink::Append), 0);
  // Destroy is an ordinary virtual operation and takes exactly one slot, unlike a destructor, so
  // OnMessage and OnClosed follow directly at 1 and 2. All three are pinned because swapping any
  // two would still compile.
  EXPECT_EQ(SlotOf(&DevToolsSessionSink::Destroy), 0);
  EXPECT_EQ(SlotOf(&DevToolsSessionSink::OnMessage), 1);
  EXPECT_EQ(SlotOf(&DevToolsSessionSink::OnClosed), 2);
}

// Checks the written numbers against the position in the list and against the compiler, without
// calling anything. A failure here means that the header and the table disagree, whatever the
// recording class does.
TEST(IxoFrameworkTablesTest, EveryFrameworkOperationSitsAtItsDocumentedSlot) {
  const auto& slots = FrameworkSlots();
  // The loop below sees only the rows that exist, so a table cut short at the end would pass it.
  // Comparing with the count from the header closes that gap. ASSERT ends the test at once, since
  // a wrong length makes the checks by position hard to interpret.
  ASSERT_EQ(static_cast<int>(slots.size()), kFrameworkOperationCount);
  for (size_t i = 0; i < slots.size(); ++i) {
    // Catches gaps, repeats and rows out of order. If GoBack were listed twice, as 62, in place of
    // GoForward, the length would still be right and both rows would match the compiler; only
    // position 63 holding the number 62 would give it away.
    EXPECT_EQ(slots[i].slot, static_cast<int>(i)) << slots[i].name;
    // Catches a change in the header. If GoBack and GoForward swapped places there, their compiled
    // slots would be 63 and 62 against the written 62 and 63. EXPECT lets the loop go on, so one
    // run lists every operation that moved, and a long list of names points to an insertion or
    // removal just before the first of them.
    EXPECT_EQ(slots[i].compiled_slot, slots[i].slot) << slots[i].name;
  }
}

// The same comparison for the delegate, against its own table and its own count. It is a separate
// test so that a broken framework table doesn't hide a broken delegate one.
TEST(IxoFrameworkTablesTest, EveryDelegateOperationSitsAtItsDocumentedSlot) {
  const auto& slots = DelegateSlots();
  // This count is separate from the framework's, so an operation added to one interface must not
  // raise the other's constant.
  ASSERT_EQ(static_cast<int>(slots.size()), kDelegateOperationCount);
  for (size_t i = 0; i < slots.size(); ++i) {
    EXPECT_EQ(slots[i].slot, static_cast<int>(i)) << slots[i].name;
    // When only a few rows fail here, operations have traded places; when all rows from some point
    // on fail by the same amount, one was inserted or removed at that point.
    EXPECT_EQ(slots[i].compiled_slot, slots[i].slot) << slots[i].name;
  }
}

// Goes a step beyond the compiled numbers by running the entries of a real vtable, the way a
// caller that knows only slot numbers would. It shows that the function stored at each number is
// the one the row names, and that the calling convention CallSlot assumes works for every
// signature.
TEST(IxoFrameworkTablesTest, EachFrameworkVtableEntryRunsTheNamedOperation) {
  RecordingFramework fw;
  // CallSlot takes a void*, so the conversion to the interface has to happen first, while the
  // compiler still knows the type. Passing &fw directly would work only as long as the interface
  // part sits at the very start of the recording class.
  IxoFramework* base = &fw;
  for (const SlotName& s : FrameworkSlots()) {
    // Without this the names would pile up, and the size check below would fail at the second
    // slot. Clearing also makes sure that the name compared belongs to this call.
    fw.calls.clear();
    CallSlot(base, s.slot);
    // Exactly one entry is expected: none would mean that the slot ran something other than a
    // recorder, and more than one that an override called another operation. It has to be an
    // ASSERT because the next line reads calls[0], which doesn't exist when the log is empty.
    ASSERT_EQ(fw.calls.size(), 1u) << "slot " << s.slot;
    // Compares the text logged by the function that actually ran with the name in the row. A
    // mismatch names both operations, so the output shows what is sitting in the slot as well as
    // what belongs there. A mistyped string in a Record call fails here too, even when the layout
    // is right.
    EXPECT_EQ(fw.calls[0], s.name) << "slot " << s.slot;
  }
}

// Runs all the delegate entries on one object, starting with Destroy at slot 0. This works because
// the recording version of Destroy ends nothing.
TEST(IxoFrameworkTablesTest, EachDelegateVtableEntryRunsTheNamedOperation) {
  RecordingDelegate d;
  // The same conversion as in the framework test, with the delegate interface as the target, so
  // that the first word CallSlot reads is the delegate's vtable pointer.
  IxoFrameworkDelegate* base = &d;
  for (const SlotName& s : DelegateSlots()) {
    d.calls.clear();
    CallSlot(base, s.slot);
    // Stops at the first slot that doesn't log exactly one call, so the slots after it go
    // unchecked in that run. The slot number in the message tells where to look in DelegateSlots.
    ASSERT_EQ(d.calls.size(), 1u) << "slot " << s.slot;
    EXPECT_EQ(d.calls[0], s.name) << "slot " << s.slot;
  }
}

}  // namespace
}  // namespace ixo_framework
