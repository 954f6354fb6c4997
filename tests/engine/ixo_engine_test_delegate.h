// A delegate for engine tests: keeps what the stand-in engine reports about
// windows, profiles, cold starts and history answers; every other slot does
// nothing.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ixo_framework.h"

namespace ixo_engine_test {

using namespace ixo_framework;

// Dispatches this thread's messages until `done` holds or `timeout_ms` passes.
inline bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  // The unsigned subtraction below stays right when the tick count wraps: a start of 0xFFFFFFF0
  // and a reading of 0x10 give 0x20, so 32 ms have passed.
  const DWORD start = GetTickCount();
  while (true) {
    MSG msg;
    // The queue is drained before `done` is asked, so the condition sees the effects of each
    // message that was waiting. The dispatched handlers run on this thread, inside this call.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Asked before the clock is read, so the condition is tested at least once even with a timeout
    // of 0, and one that came true late still counts as success. It may pump messages itself, but
    // this loop's timeout can't cut such a nested wait short.
    if (done()) return true;
    if (GetTickCount() - start > timeout_ms) return false;
    // Gives up the processor between rounds. A message arriving now doesn't end the sleep; it
    // waits for the next round.
    Sleep(2);
  }
}

// The engine calls the overrides, which turn their arguments into records that tests read later.
// Strings are copied into std::string, with null mostly stored as "", so a record doesn't depend
// on the caller's buffers. Nothing here is locked, so the callbacks and the code reading the
// records must share a thread. Hooks are optional: each is tested before it is called.
class RecordingEngineDelegate final : public IxoFrameworkDelegate {
 public:
  struct Arrival {
    WindowId window = 0;
    void* hwnd = nullptr;
    uint8_t kind = 0;
    std::string profile;
    bool incognito = false;
    uint64_t token = 0;
    int32_t restored_from = 0;
  };
  struct Change {
    WindowSnapshot snapshot;
    int32_t code = 0;
  };

  // One sequence over several kinds of event, which the separate vectors can't give. It also takes
  // "ready", "receipt" and "profileLoaded:" with the profile id. Window 3 opening, changing and
  // closing reads "created:3", "changed:3", "closing:3".
  std::vector<std::string> order;  // "created:N", "changed:N", "closing:N"
  std::vector<Arrival> arrivals;
  std::vector<WindowId> closings;
  // Grows with every report and is never merged per window, so the current state of a window is
  // its last entry; search from the back.
  std::vector<Change> changes;
  std::vector<std::string> created_profiles;
  std::vector<std::string> receipts;
  // The JSON comes first and the profile second, as in the callback.
  std::vector<std::pair<std::string, std::string>> parked;
  // Filled into each cold-start plan the engine lends.
  std::vector<int32_t> plan_windows;
  // Where the routing calls go; unset ones do nothing.
  std::function<void(int64_t, const char*, const char*)> route_navigation;
  std::function<void(const char*, const char*, int64_t, int32_t)> queue_route_request;
  // The window comes last here but first in route_navigation, and the two strings keep their
  // order. In queue_route_request the URL comes first.
  std::function<void(const char*, const char*, int64_t)> route_navigation2;
  bool plan_armed = false;
  // Runs inside OnBrowserWindowClosing, to call back into the engine.
  std::function<void(WindowId)> on_closing;

  // Null data and empty data both leave `data` as "", and only `null_data` tells them apart.
  // Content blocking replies are kept in this type too.
  struct HistoryAnswer {
    int64_t request_id = 0;
    int32_t status = 0;
    std::string data;
    bool null_data = false;
  };
  std::vector<HistoryAnswer> history_answers;
  std::vector<std::pair<std::string, int32_t>> history_changes;  // profile, kind
  std::vector<std::pair<int64_t, std::string>> reader_articles;  // id, JSON
  int media_changes = 0;
  // The sign-in redirects the engine offered, and the answer each gets.
  std::vector<std::string> sign_in_callbacks;
  bool take_sign_in_callbacks = false;
  std::vector<std::pair<std::string, bool>> imports_completed;  // browser id, success
  std::vector<HistoryAnswer> blocking_answers;  // request id, ok, data
  std::vector<std::string> blocking_lists_changed;
  // The answer to the request, null until it came.
  const HistoryAnswer* HistoryAnswerTo(int64_t request_id) const {
    // The first answer wins if an id was answered twice. The pointer goes into history_answers, so
    // a later answer can invalidate it when the vector grows; look it up again after pumping
    // messages.
    for (const HistoryAnswer& a : history_answers)
      if (a.request_id == request_id) return &a;
    return nullptr;
  }

  // Not owned, and null until OnFrameworkReady has run.
  IxoFramework* framework = nullptr;
  std::string user_data_dir;
  // Runs inside OnFrameworkReady.
  std::function<void(IxoFramework*)> on_ready;

  void OnFrameworkReady(IxoFramework* fw, const char* dir) override {
    // The fields and the "ready" entry are set before the hook runs, so on_ready can already use
    // them.
    framework = fw;
    user_data_dir = dir ? dir : "";
    order.push_back("ready");
    if (on_ready) on_ready(fw);
  }
  void OnBrowserWindowCreated(const BrowserWindowCreatedInfo* info) override {
    Arrival a;
    a.window = info->window_id;
    a.hwnd = info->hwnd;
    a.kind = info->kind;
    a.profile = info->profile ? info->profile : "";
    a.incognito = info->incognito != 0;
    a.token = info->token;
    a.restored_from = info->restored_from;
    // Recorded before on_created runs, so the hook finds this window in both lists. It is handed
    // the local copy, which stays valid even if the hook makes another window arrive and the
    // vector reallocates.
    arrivals.push_back(a);
    order.push_back("created:" + std::to_string(a.window));
    if (on_created) on_created(a);
  }
  // Runs inside OnBrowserWindowCreated, as a host taking the window in.
  std::function<void(const Arrival&)> on_created;
  void OnBrowserWindowClosing(WindowId window) override {
    closings.push_back(window);
    order.push_back("closing:" + std::to_string(window));
    // Runs last, so anything the hook causes in the engine is recorded after this closing.
    if (on_closing) on_closing(window);
  }
  // Runs inside OnWindowChanged before the record is copied.
  std::function<void(const EngineWindowRecord*)> on_changed;

  void OnWindowChanged(const EngineWindowRecord* record, int32_t code) override {
    // Should the hook lead to another change being reported, that inner change lands in `changes`
    // and `order` ahead of this one.
    if (on_changed) on_changed(record);
    changes.push_back({WindowSnapshotFromEngine(*record), code});
    order.push_back("changed:" + std::to_string(record->window_id));
  }
  // Runs inside OnProfileCreated with the reported id.
  std::function<void(const std::string&)> on_profile_created;

  void OnProfileCreated(const char* profile_id, bool agent_only) override {
    created_profiles.push_back(profile_id ? profile_id : "");
    if (on_profile_created) on_profile_created(created_profiles.back());
  }
  void OnColdStartRestorePlan(ColdStartPlan* plan, bool* armed) override {
    // The same ids go into every plan, as plan_windows is not emptied. With no plan, `armed` is
    // still answered.
    if (plan)
      for (int32_t id : plan_windows) plan->AddEagerWindow(id);
    if (armed) *armed = plan_armed;
  }
  // Runs inside OnColdStartRestoreReceipt with the receipt.
  std::function<void(const std::string&)> on_receipt;
  void OnColdStartRestoreReceipt(const char* json) override {
    receipts.push_back(json ? json : "");
    order.push_back("receipt");
    if (on_receipt) on_receipt(receipts.back());
  }
  void OnColdStartParked(const char* json, const char* profile) override {
    parked.emplace_back(json ? json : "", profile ? profile : "");
  }

  void Destroy() override { }
  void OnWindowTabEvent(WindowId window, int32_t value, bool* out) override { }
  void OnWindowFullscreenChanged(WindowId window, int32_t state, int32_t x, int32_t y, int32_t width, int32_t height, bool* out) override { }
  void RouteNavigation(int64_t window, const char* space_id, const char* url) override {
    if (route_navigation) route_navigation(window, space_id, url);
  }
  void QueueRouteRequest(const char* url, const char* suggested_target, int64_t window, int32_t from_address_field) override {
    if (queue_route_request) queue_route_request(url, suggested_target, window, from_address_field);
  }
  void RouteNavigation2(const char* space_id, const char* url, int64_t window) override {
    if (route_navigation2) route_navigation2(space_id, url, window);
  }
  int32_t FocusAddressField(WindowId window) override { return {}; }
  void OnWindowText11(WindowId window, const char* text) override {
    status_texts.push_back({window, text ? text : ""});
  }
  void OnWindowText12(WindowId window, const char* text) override {
    suggestions.push_back({window, text ? text : ""});
  }
  // A null id is kept as "<null>" so that a test can tell it from an empty one; OnReaderArticle
  // does the same.
  void OnImportCompleted(const char* browser_id, bool success) override {
    imports_completed.emplace_back(browser_id ? browser_id : "<null>", success);
  }
  void OnWindowBusyChanged(WindowId window, int32_t value) override { }
  int64_t OnWindowValue15(WindowId window, int32_t value) override { return {}; }
  void OnWindowContentsChanged(WindowId window) override { }
  void OnExtensionsChanged() override { }
  // The outputs, `ok` included, keep whatever the caller put in them.
  void QueryWindowFrame(WindowId window, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom, bool* ok) override { }
  // Leaves a trace only in `order`; created_profiles holds created profiles, not loaded ones.
  void OnProfileLoaded(const char* profile_id) override {
    order.push_back(std::string("profileLoaded:") + (profile_id ? profile_id : ""));
  }
  void OnAgentActivity(int32_t id, const void* value, int64_t handle) override { }
  void OnAgentActivityRefresh(int32_t id, const void* value, int64_t handle) override { }
  void OnAgentActivityEnd(int32_t ignored, int64_t handle) override { }
  void OnDistillable(WindowId window, TabId tab, bool distillable) override { }
  void TrackEvent(const char* module, const char* event, const char* properties_json) override { }
  void OnReaderArticle(int64_t id, const char* json) override {
    reader_articles.emplace_back(id, json ? json : "<null>");
  }
  void OnExtensionMessage(int64_t reply_handle, const char* sender, const char* type, const char* payload) override { }
  void OnReaderContextMenu(WindowId window, TabId tab) override { }
  void OnSplitFromSurface(int64_t id, int64_t ignored, const char* text) override { }
  void OnFeedbackRequested() override { }
  void OnFeedbackSystemLogs(int32_t request_id, const char* logs) override { }
  bool OnWindowData35(int32_t id, const void* data, int32_t a, int32_t b) override { return {}; }
  // `consumed` is written on every call, false as well as true, and must not be null.
  void OnSignInCallback(const char* url, bool* consumed) override {
    sign_in_callbacks.push_back(url ? url : "");
    *consumed = take_sign_in_callbacks;
  }
  // Nothing is appended to the sink, so no token is supplied.
  void SyncBearerToken(AnswerSink* token) override { }
  void SyncAccountState(int32_t* state, AnswerSink* server, AnswerSink* account) override { }
  void SyncKeyForProfile(const char* profile_id, AnswerSink* first, AnswerSink* second) override { }
  void QueryAutoPictureInPicture(bool* enabled, bool* parked) override { }
  void OnKeyEvent(int32_t ignored, int32_t virtual_key, bool ctrl, bool shift, bool alt, bool* taken) override { }
  void OnMediaSessionsChanged() override { ++media_changes; }
  void OnWindowTabRequest43(WindowId window, TabId tab, TabId opener_tab, const char* text) override {
    opened_tabs.push_back({window, tab, opener_tab, text ? text : ""});
  }
  // The status goes in unchanged, and the fourth field records whether the data pointer was null.
  void OnContentBlockingReply(int64_t request_id, int32_t status, const char* data) override {
    blocking_answers.push_back({request_id, status, data ? data : "", data == nullptr});
  }
  void ContentBlockingListsChanged(const char* profile_id) override {
    blocking_lists_changed.push_back(profile_id ? profile_id : "");
  }
  void Reserved46() override { }
  void OnWindowCloseSettled(const char* close_id) override { }
  void OnHistoryQueryResult(int64_t request_id, int32_t status, const char* data) override {
    history_answers.push_back({request_id, status, data ? data : "", data == nullptr});
  }
  void OnHistoryChanged(const char* profile_id, int32_t change_kind) override {
    history_changes.emplace_back(profile_id ? profile_id : "", change_kind);
  }
  void OnColdStartReplayed(const char* profile_id, const int32_t* window_ids, int32_t count) override { }
  void OnParkedRebuildFailed(const char* profile_id, int32_t parked_window_id, int32_t reason) override { }
  // Tabs the engine said a page opened (slot 43), in order.
  struct OpenedTab {
    WindowId window;
    TabId tab;
    TabId opener;
    std::string text;
  };
  std::vector<OpenedTab> opened_tabs;
  // Links handed over by the engine; taken when take_external_links is set.
  std::vector<std::string> external_links;
  std::vector<std::pair<WindowId, std::string>> suggestions;  // window, JSON
  std::vector<std::pair<WindowId, std::string>> status_texts;  // window, text
  // Describes the latest OnExternalLinks call only, while external_links gathers the links of all
  // calls.
  bool external_links_cold = false;
  bool take_external_links = false;
  void OnExternalLinks(const char* const* urls, int32_t count, int32_t cold_start, bool* handled) override {
    // A null array adds nothing whatever the count says. A null entry is kept as "", so positions
    // still match the engine's array.
    for (int32_t i = 0; urls && i < count; ++i) external_links.push_back(urls[i] ? urls[i] : "");
    external_links_cold = cold_start != 0;
    // When the links aren't taken, `handled` is left as the caller set it, unlike `consumed` in
    // OnSignInCallback.
    if (take_external_links && handled) *handled = true;
  }
  void OnPageMenuCommand(WindowId window, int64_t tab_value, const char* command) override { }
};

}  // namespace ixo_engine_test
