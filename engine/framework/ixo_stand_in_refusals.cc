// Operations the stand-in engine does not model: each answers as the engine does
// when it refuses (false, 0, null; out-values zeroed) and, on the UI thread,
// records a "refused" event naming the operation.
#include "ixo_stand_in_framework.h"

namespace ixo_engine {

void IxoStandInFramework::NotifyWindowFocus(WindowId window, bool focused) {
  Refused("NotifyWindowFocus");
}

void IxoStandInFramework::FocusWindowContents(WindowId window) {
  Refused("FocusWindowContents");
}

void IxoStandInFramework::Op4(WindowId window) {
  Refused("Op4");
}

void IxoStandInFramework::ForwardOp19() {
  Refused("ForwardOp19");
}

const char* IxoStandInFramework::ListTabGroupsJson(WindowId window) {
  Refused("ListTabGroupsJson");
  return nullptr;
}

bool IxoStandInFramework::UngroupTabGroup(WindowId window, const char* group_token) {
  Refused("UngroupTabGroup");
  return {};
}

bool IxoStandInFramework::CloseTabGroup(WindowId window, const char* group_token) {
  Refused("CloseTabGroup");
  return {};
}

void IxoStandInFramework::ProfileOp39(const char* profile_id, const char* text, int32_t value) {
  Refused("ProfileOp39");
}

void IxoStandInFramework::ProfileOp41(const char* profile_id, const char* text, int32_t value) {
  Refused("ProfileOp41");
}

void IxoStandInFramework::SetWindowColors(WindowId window, const WindowColors* colors) {
  Refused("SetWindowColors");
}

void IxoStandInFramework::Op48(WindowId window, bool value) {
  Refused("Op48");
}

const char* IxoStandInFramework::Op53(int64_t browser_window_id) {
  Refused("Op53");
  return nullptr;
}

void IxoStandInFramework::RunDownloadCommand(int64_t window, int32_t download_id, const char* command) {
  Refused("RunDownloadCommand");
}

const char* IxoStandInFramework::ListDownloadsJson(WindowId window) {
  Refused("ListDownloadsJson");
  return nullptr;
}

bool IxoStandInFramework::ControlDownload(WindowId window, const char* guid, const char* action) {
  Refused("ControlDownload");
  return {};
}

bool IxoStandInFramework::StartBrowserImport(WindowId window, const char* browser_id, const char* source_profile_dir, const char* items) {
  Refused("StartBrowserImport");
  return {};
}

bool IxoStandInFramework::ImportBrowserFile(WindowId window, const char* path) {
  Refused("ImportBrowserFile");
  return {};
}

void IxoStandInFramework::PrepareBookmarkImport(WindowId window) {
  Refused("PrepareBookmarkImport");
}

const char* IxoStandInFramework::ImportBookmarksJson(WindowId window) {
  Refused("ImportBookmarksJson");
  return "[{\"title\":\"\",\"children\":[]}]";  // never null
}

bool IxoStandInFramework::Op83(int64_t tab_id) {
  Refused("Op83");
  return {};
}

void IxoStandInFramework::Op87(WindowId window, const char* action, int32_t x, int32_t y, int32_t width, int32_t height) {
  Refused("Op87");
}

void IxoStandInFramework::Op90(WindowId window) {
  Refused("Op90");
}

void IxoStandInFramework::ForwardOp96(const void* pointer, int64_t a, int64_t b) {
  Refused("ForwardOp96");
}

void IxoStandInFramework::ReplyToExtension(int64_t reply_handle, const char* json) {
  Refused("ReplyToExtension");
}

void IxoStandInFramework::ReplyToExtensionError(int64_t reply_handle, const char* message) {
  Refused("ReplyToExtensionError");
}

bool IxoStandInFramework::ForwardOp101(WindowId window, int32_t request_id) {
  Refused("ForwardOp101");
  return {};
}

bool IxoStandInFramework::Op102(WindowId window, int32_t tab, int32_t request_id) {
  Refused("Op102");
  return {};
}


bool IxoStandInFramework::UnsplitTab(WindowId window, TabId tab) {
  Refused("UnsplitTab");
  return {};
}

bool IxoStandInFramework::GroupTab(WindowId window, TabId tab) {
  Refused("GroupTab");
  return {};
}

bool IxoStandInFramework::UngroupTab(WindowId window, TabId tab) {
  Refused("UngroupTab");
  return {};
}

void IxoStandInFramework::SyncBridgeStart() {
  Refused("SyncBridgeStart");
}

void IxoStandInFramework::SyncKeysChanged() {
  Refused("SyncKeysChanged");
}

void IxoStandInFramework::ForwardSyncInvalidation(const char* account_id, const char* topic_or_hint, const int32_t* data_types, int32_t count, const char* source_or_payload) {
  Refused("ForwardSyncInvalidation");
}

const char* IxoStandInFramework::GetSiteInfoJson(WindowId window, TabId tab) {
  Refused("GetSiteInfoJson");
  return nullptr;
}

void IxoStandInFramework::Op147(WindowId window, TabId tab, TabId anchor) {
  Refused("Op147");
}

int64_t IxoStandInFramework::ContentBlockingGet(const char* profile_id) {
  Refused("ContentBlockingGet");
  return {};
}

int64_t IxoStandInFramework::ContentBlockingSetMode(const char* profile_id, int32_t category, bool enabled) {
  Refused("ContentBlockingSetMode");
  return {};
}

int64_t IxoStandInFramework::ContentBlockingSetRule(const char* profile_id, const char* list_id, bool checked) {
  Refused("ContentBlockingSetRule");
  return {};
}

int64_t IxoStandInFramework::ContentBlockingOp151(const char* profile_id, const char* name, const char* url, const char* rules) {
  Refused("ContentBlockingOp151");
  return {};
}

int64_t IxoStandInFramework::ContentBlockingOp152(const char* profile_id, const char* list_id) {
  Refused("ContentBlockingOp152");
  return {};
}

int64_t IxoStandInFramework::ContentBlockingOp153(const char* profile_id, const char* list_ids_json) {
  Refused("ContentBlockingOp153");
  return {};
}

int64_t IxoStandInFramework::ContentBlockingOp154(const char* profile_id) {
  Refused("ContentBlockingOp154");
  return {};
}

int64_t IxoStandInFramework::HistoryQuery(const char* profile_id, const char* query_json) {
  Refused("HistoryQuery");
  return {};
}

void IxoStandInFramework::HistoryCancel(const char* profile_id, int64_t request_id) {
  Refused("HistoryCancel");
}

int64_t IxoStandInFramework::HistoryDelete(const char* profile_id, const char* visit_ids_json) {
  Refused("HistoryDelete");
  return {};
}

int64_t IxoStandInFramework::HistoryClear(const char* profile_id, int32_t period, bool include_site_data) {
  Refused("HistoryClear");
  return {};
}

const char* IxoStandInFramework::HistoryNormalizeHost(const char* text) {
  Refused("HistoryNormalizeHost");
  return nullptr;
}

bool IxoStandInFramework::CloseTabList(WindowId window, const int32_t* tab_ids, int32_t count) {
  Refused("CloseTabList");
  return {};
}

int64_t IxoStandInFramework::ForwardOp169(const char* a, const char* b, int64_t c) {
  Refused("ForwardOp169");
  return {};
}

void IxoStandInFramework::ForwardOp170(const char* a, const char* b, int64_t c) {
  Refused("ForwardOp170");
}

int64_t IxoStandInFramework::ForwardOp171(const char* a, const char* b, int64_t c) {
  Refused("ForwardOp171");
  return {};
}

int64_t IxoStandInFramework::ForwardOp175(const char* a, const char* b, int64_t c) {
  Refused("ForwardOp175");
  return {};
}

void IxoStandInFramework::ForwardOp176(const char* a, const char* b, int64_t c) {
  Refused("ForwardOp176");
}

void IxoStandInFramework::DiscardSessionWindows() {
  Refused("DiscardSessionWindows");
}

bool IxoStandInFramework::CanShowReloadMenu(WindowId window) {
  Refused("CanShowReloadMenu");
  return {};
}

void IxoStandInFramework::ClearSiteData(WindowId window, bool cookies) {
  Refused("ClearSiteData");
}

void IxoStandInFramework::ShowSiteSecurity(WindowId window) {
  Refused("ShowSiteSecurity");
}

bool IxoStandInFramework::SetSiteBlocking(WindowId window, bool blocking) {
  Refused("SetSiteBlocking");
  return {};
}

void IxoStandInFramework::GoToNavigationEntry(WindowId window, int32_t entry_id, int32_t disposition) {
  Refused("GoToNavigationEntry");
}

const char* IxoStandInFramework::NavigationEntriesJson(WindowId window, bool forward) {
  Refused("NavigationEntriesJson");
  return nullptr;
}

bool IxoStandInFramework::DropTabs(WindowId window, const int32_t* tab_ids, int32_t count) {
  Refused("DropTabs");
  return {};
}

bool IxoStandInFramework::DuplicateTabs(WindowId window, const int32_t* tab_ids, int32_t count) {
  Refused("DuplicateTabs");
  return {};
}

void IxoStandInFramework::ReplaceSplitPane(WindowId window, const char* split_id, int32_t pane_index, TabId new_tab, bool keep_replaced) {
  Refused("ReplaceSplitPane");
}

bool IxoStandInFramework::SetTabMuted(WindowId window, TabId tab, bool muted) {
  Refused("SetTabMuted");
  return {};
}

bool IxoStandInFramework::SetTabKeepLoaded(WindowId window, TabId tab, bool keep) {
  Refused("SetTabKeepLoaded");
  return {};
}

bool IxoStandInFramework::RevealTab(WindowId window, TabId tab) {
  Refused("RevealTab");
  return {};
}

int64_t IxoStandInFramework::OpenTabAsPanel(WindowId window, TabId tab, TabId origin) {
  Refused("OpenTabAsPanel");
  return {};
}

void IxoStandInFramework::SetWindowBackdrop(WindowId window, const BackdropRecord* backdrop) {
  Refused("SetWindowBackdrop");
}

bool IxoStandInFramework::ExtractReaderContent(TabId tab, int64_t* out_request_id, bool include_html) {
  Refused("ExtractReaderContent");
  if (out_request_id) *out_request_id = {};
  return {};
}

bool IxoStandInFramework::ExtractReaderContentForTarget(WindowId window, const char* target_id, int64_t pending_reply_id) {
  Refused("ExtractReaderContentForTarget");
  return {};
}

const uint32_t* IxoStandInFramework::GetExtensionIcon(const char* extension_id, int32_t* width, int32_t* height) {
  Refused("GetExtensionIcon");
  if (width) *width = {};
  if (height) *height = {};
  return nullptr;
}

void IxoStandInFramework::RunExtensionAction(int64_t target, const char* extension_id, int32_t x, int32_t y, int32_t width, int32_t height) {
  Refused("RunExtensionAction");
}

void IxoStandInFramework::SetExtensionPinned(int64_t target, const char* extension_id, bool pinned) {
  Refused("SetExtensionPinned");
}

void IxoStandInFramework::ShowExtensionContextMenu(int64_t target, const char* extension_id, int32_t x, int32_t y, void* owner_hwnd, int64_t request_id, ExtensionMenuClosed on_closed) {
  Refused("ShowExtensionContextMenu");
}

void IxoStandInFramework::CloseExtensionContextMenu(int64_t target, int64_t request_id) {
  Refused("CloseExtensionContextMenu");
}

const char* IxoStandInFramework::ListWindowDownloadsJson(WindowId window) {
  Refused("ListWindowDownloadsJson");
  return nullptr;
}

void IxoStandInFramework::RunDownloadAction(WindowId window, int32_t download_id, const char* action) {
  Refused("RunDownloadAction");
}

const char* IxoStandInFramework::GetMediaSessionsJson() {
  Refused("GetMediaSessionsJson");
  return nullptr;
}

bool IxoStandInFramework::MediaSessionAction(TabId tab, int32_t code, const char* session_token, double value) {
  Refused("MediaSessionAction");
  return {};
}

bool IxoStandInFramework::RequestMediaVolume(TabId tab, const char* session_token) {
  Refused("RequestMediaVolume");
  return {};
}

bool IxoStandInFramework::SetMediaVolume(TabId tab, double volume, const char* session_token) {
  Refused("SetMediaVolume");
  return {};
}

void IxoStandInFramework::SetMediaMuted(TabId tab, bool muted, const char* session_token) {
  Refused("SetMediaMuted");
}

void IxoStandInFramework::QueryAutocomplete(WindowId window, const char* text, bool prevent_inline) {
  Refused("QueryAutocomplete");
}

void IxoStandInFramework::StopAutocomplete(WindowId window) {
  Refused("StopAutocomplete");
}

void IxoStandInFramework::DeleteSuggestion(WindowId window, int32_t line) {
  Refused("DeleteSuggestion");
}

bool IxoStandInFramework::OpenSuggestion(WindowId window, int32_t line, int32_t disposition) {
  Refused("OpenSuggestion");
  return {};
}

bool IxoStandInFramework::KeywordSearchAllowed(WindowId window) {
  Refused("KeywordSearchAllowed");
  return {};
}

const char* IxoStandInFramework::KeywordSearchUrl(WindowId window, const char* keyword, const char* query) {
  Refused("KeywordSearchUrl");
  return nullptr;
}

int32_t IxoStandInFramework::NewTab(WindowId window, const char* url) {
  Refused("NewTab");
  return {};
}

bool IxoStandInFramework::ActivateTabById(TabId tab) {
  Refused("ActivateTabById");
  return {};
}

const char* IxoStandInFramework::GetSearchTabsJson(WindowId window) {
  Refused("GetSearchTabsJson");
  return nullptr;
}

void IxoStandInFramework::RestoreClosedSession(WindowId window, const char* session_id) {
  Refused("RestoreClosedSession");
}

const char* IxoStandInFramework::GetTabActivityJson(WindowId window) {
  Refused("GetTabActivityJson");
  return nullptr;
}

int32_t IxoStandInFramework::HistoryDaySpan() {
  Refused("HistoryDaySpan");
  return {};
}

void IxoStandInFramework::SetTargetFilter(void* session, const int64_t* window_ids, int32_t count) {

}

const char* IxoStandInFramework::DescribeLoginForm(const char* target_id) {
  return "";  // never null
}

bool IxoStandInFramework::FillLoginForm(const char* target_id, const char* field_token, const char* field_kind, const char* value) {
  return {};
}

const char* IxoStandInFramework::GetJavaScriptDialogState(const char* target_id) {
  return nullptr;
}

bool IxoStandInFramework::HandleJavaScriptDialog(const char* target_id, bool accept, const char* prompt_text, bool* handled) {
  if (handled) *handled = {};
  return {};
}

void IxoStandInFramework::AgentCommand(const char* capability) {
  Refused("AgentCommand");
}

void IxoStandInFramework::SetAgentActive(WindowId window, bool active) {
  Refused("SetAgentActive");
}

void IxoStandInFramework::SetAgentClaimedTabs(const int32_t* tab_ids, int32_t count) {
  Refused("SetAgentClaimedTabs");
}

void IxoStandInFramework::SetWindowAgentOwned(WindowId window, bool owned) {
  Refused("SetWindowAgentOwned");
}

bool IxoStandInFramework::AddTabToSplitWithLayout(WindowId window, const char* split_id, TabId tab, const char* layout) {
  Refused("AddTabToSplitWithLayout");
  return {};
}

bool IxoStandInFramework::SetDefaultSearchEngine(const char* profile_id, const char* keyword) {
  Refused("SetDefaultSearchEngine");
  return {};
}

bool IxoStandInFramework::SetDownloadDirectory(const char* profile_id, const char* folder) {
  Refused("SetDownloadDirectory");
  return {};
}

int32_t IxoStandInFramework::HistoryRetentionDays() {
  Refused("HistoryRetentionDays");
  return {};
}

void IxoStandInFramework::SetHistoryRetentionDays(int32_t days) {
  Refused("SetHistoryRetentionDays");
}

bool IxoStandInFramework::PaneScreenRect(WindowId window, TabId tab, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  Refused("PaneScreenRect");
  if (left) *left = {};
  if (top) *top = {};
  if (right) *right = {};
  if (bottom) *bottom = {};
  return {};
}

bool IxoStandInFramework::PlaceTabBeside(WindowId window, TabId tab, TabId anchor, const char* group_token) {
  Refused("PlaceTabBeside");
  return {};
}

}  // namespace ixo_engine
