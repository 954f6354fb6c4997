#include "ixo_framework_dispatcher.h"

#include <exception>
#include <optional>
#include <string>

#include "ixo_client_library.h"
#include "ixo_logging.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// Runs one slot; nothing thrown below it reaches the engine.
template <typename F>
void Guarded(const char* slot, F&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoClient] delegate " << slot << " failed: " << e.what();
  } catch (...) {
    LOG(ERROR) << "[IxoClient] delegate " << slot << " failed";
  }
}

}  // namespace

void DeliverAnswer(ixo_framework::AnswerSink* sink, const std::string& text) {
  if (sink && !text.empty()) sink->Answer(text.data(), text.size());
}

void IxoFrameworkDispatcher::Destroy() noexcept {
  // The delegate lives inside its coordinator; the engine never frees it.
}

void IxoFrameworkDispatcher::OnFrameworkReady(ixo_framework::IxoFramework* framework,
                                              const char* user_data_dir) noexcept {
  Guarded("OnFrameworkReady", [&] {
    ConfigureLoggingFromSwitches(Text(user_data_dir));
    target_.OnFrameworkReady(framework, user_data_dir);
  });
}

void IxoFrameworkDispatcher::OnBrowserWindowCreated(
    const ixo_framework::BrowserWindowCreatedInfo* info) noexcept {
  if (!info) return;
  Guarded("OnBrowserWindowCreated", [&] {
    const ixo_framework::BrowserWindowCreatedInfo copy = *info;
    target_.OnBrowserWindowCreated(copy);
  });
}

void IxoFrameworkDispatcher::OnWindowTabEvent(WindowId window, int32_t value,
                                              bool* out) noexcept {
  bool result = false;
  Guarded("OnWindowTabEvent", [&] { result = target_.OnWindowTabEvent(window, value); });
  if (out) *out = result;
}

void IxoFrameworkDispatcher::OnWindowFullscreenChanged(WindowId window, int32_t state, int32_t x,
                                                       int32_t y, int32_t width, int32_t height,
                                                       bool* out) noexcept {
  bool result = false;
  Guarded("OnWindowFullscreenChanged", [&] {
    // In 64 bits so that an engine rectangle near the edge of int cannot wrap.
    const RECT bounds{x, y, static_cast<LONG>(static_cast<int64_t>(x) + width),
                      static_cast<LONG>(static_cast<int64_t>(y) + height)};
    result = target_.OnWindowFullscreenChanged(window, state != 0, bounds);
  });
  if (out) *out = result;
}

void IxoFrameworkDispatcher::OnBrowserWindowClosing(WindowId window) noexcept {
  Guarded("OnBrowserWindowClosing", [&] { target_.OnBrowserWindowClosing(window); });
}

void IxoFrameworkDispatcher::OnWindowChanged(const ixo_framework::EngineWindowRecord* record,
                                             int32_t change_code) noexcept {
  if (!record) return;
  Guarded("OnWindowChanged", [&] {
    const ixo_framework::WindowSnapshot snapshot = ixo_framework::WindowSnapshotFromEngine(*record);
    target_.OnWindowChanged(snapshot, static_cast<uint8_t>(change_code & 0xFF));
  });
}

void IxoFrameworkDispatcher::RouteNavigation(int64_t window, const char* space_id,
                                             const char* url) noexcept {
  Guarded("RouteNavigation",
          [&] { target_.RouteNavigation(window, Text(space_id), Text(url)); });
}

void IxoFrameworkDispatcher::QueueRouteRequest(const char* url, const char* suggested_target,
                                               int64_t window,
                                               int32_t from_address_field) noexcept {
  Guarded("QueueRouteRequest", [&] {
    target_.QueueRouteRequest(Text(url), Text(suggested_target), window,
                              from_address_field != 0);
  });
}

void IxoFrameworkDispatcher::RouteNavigation2(const char* space_id, const char* url,
                                              int64_t window) noexcept {
  Guarded("RouteNavigation2",
          [&] { target_.RouteNavigation2(Text(space_id), Text(url), window); });
}

int32_t IxoFrameworkDispatcher::FocusAddressField(WindowId window) noexcept {
  int32_t result = 0;
  Guarded("FocusAddressField", [&] { result = target_.FocusAddressField(window); });
  return result;
}

void IxoFrameworkDispatcher::OnWindowText11(WindowId window, const char* text) noexcept {
  Guarded("OnWindowText11", [&] { target_.OnWindowText11(window, Utf8ToWide(Text(text))); });
}

void IxoFrameworkDispatcher::OnWindowText12(WindowId window, const char* text) noexcept {
  Guarded("OnWindowText12", [&] { target_.OnWindowText12(window, Text(text)); });
}

void IxoFrameworkDispatcher::OnImportCompleted(const char* browser_id, bool success) noexcept {
  Guarded("OnImportCompleted", [&] { target_.OnImportCompleted(browser_id, success); });
}

void IxoFrameworkDispatcher::OnWindowBusyChanged(WindowId window, int32_t value) noexcept {
  Guarded("OnWindowBusyChanged", [&] { target_.OnWindowBusyChanged(window, value); });
}

int64_t IxoFrameworkDispatcher::OnWindowValue15(WindowId window, int32_t value) noexcept {
  int64_t result = 0;
  Guarded("OnWindowValue15", [&] { result = target_.OnWindowValue15(window, value); });
  return result;
}

void IxoFrameworkDispatcher::OnWindowContentsChanged(WindowId window) noexcept {
  Guarded("OnWindowContentsChanged", [&] { target_.OnWindowContentsChanged(window); });
}

void IxoFrameworkDispatcher::OnExtensionsChanged() noexcept {
  Guarded("OnExtensionsChanged", [&] { target_.OnExtensionsChanged(); });
}

void IxoFrameworkDispatcher::QueryWindowFrame(WindowId window, int32_t* left, int32_t* top,
                                              int32_t* right, int32_t* bottom,
                                              bool* ok) noexcept {
  bool answered = false;
  RECT frame{};
  Guarded("QueryWindowFrame", [&] { answered = target_.QueryWindowFrame(window, &frame); });
  if (ok) *ok = answered;
  if (!answered) return;
  if (left) *left = frame.left;
  if (top) *top = frame.top;
  if (right) *right = frame.right;
  if (bottom) *bottom = frame.bottom;
}

void IxoFrameworkDispatcher::OnProfileCreated(const char* profile_id, bool agent_only) noexcept {
  Guarded("OnProfileCreated", [&] { target_.OnProfileCreated(Text(profile_id), agent_only); });
}

void IxoFrameworkDispatcher::OnProfileLoaded(const char* profile_id) noexcept {
  Guarded("OnProfileLoaded", [&] { target_.OnProfileLoaded(Text(profile_id)); });
}

void IxoFrameworkDispatcher::OnAgentActivity(int32_t id, const void* value,
                                             int64_t handle) noexcept {
  Guarded("OnAgentActivity", [&] { target_.AgentActivityBind(id, value, handle); });
}

void IxoFrameworkDispatcher::OnAgentActivityRefresh(int32_t id, const void* value,
                                                    int64_t handle) noexcept {
  Guarded("OnAgentActivityRefresh", [&] { target_.AgentActivityRefresh(id, value, handle); });
}

void IxoFrameworkDispatcher::OnAgentActivityEnd(int32_t /*ignored*/, int64_t handle) noexcept {
  Guarded("OnAgentActivityEnd", [&] { target_.AgentActivityRelease(handle); });
}

void IxoFrameworkDispatcher::OnDistillable(WindowId window, TabId tab,
                                           bool distillable) noexcept {
  Guarded("OnDistillable", [&] { target_.OnDistillable(window, tab, distillable); });
}

void IxoFrameworkDispatcher::OnColdStartRestoreReceipt(const char* json) noexcept {
  Guarded("OnColdStartRestoreReceipt", [&] { target_.OnColdStartRestoreReceipt(Text(json)); });
}

void IxoFrameworkDispatcher::OnColdStartRestorePlan(ixo_framework::ColdStartPlan* plan,
                                                    bool* armed) noexcept {
  Guarded("OnColdStartRestorePlan", [&] { target_.OnColdStartRestorePlan(plan, armed); });
}

void IxoFrameworkDispatcher::OnColdStartParked(const char* json,
                                               const char* profile_id) noexcept {
  Guarded("OnColdStartParked", [&] {
    target_.OnColdStartParked(json ? std::string(json) : std::string("[]"), profile_id);
  });
}

void IxoFrameworkDispatcher::TrackEvent(const char* module, const char* event,
                                        const char* properties_json) noexcept {
  Guarded("TrackEvent",
          [&] { target_.Track(Text(module), Text(event), Text(properties_json)); });
}

void IxoFrameworkDispatcher::OnReaderArticle(int64_t id, const char* json) noexcept {
  Guarded("OnReaderArticle", [&] { target_.OnReaderArticle(id, Text(json)); });
}

void IxoFrameworkDispatcher::OnExtensionMessage(int64_t reply_handle, const char* sender,
                                                const char* type, const char* payload) noexcept {
  Guarded("OnExtensionMessage", [&] {
    target_.ExtensionMessage(reply_handle, Text(sender), Text(type),
                             payload ? std::string(payload) : std::string("{}"));
  });
}

void IxoFrameworkDispatcher::OnReaderContextMenu(WindowId window, TabId tab) noexcept {
  Guarded("OnReaderContextMenu", [&] { target_.OnReaderContextMenu(window, tab); });
}

void IxoFrameworkDispatcher::OnSplitFromSurface(int64_t id, int64_t /*ignored*/,
                                                const char* text) noexcept {
  Guarded("OnSplitFromSurface", [&] { target_.SplitFromSurface(id, Text(text)); });
}

void IxoFrameworkDispatcher::OnFeedbackRequested() noexcept {
  Guarded("OnFeedbackRequested", [&] { target_.OnFeedbackRequested(); });
}

void IxoFrameworkDispatcher::OnFeedbackSystemLogs(int32_t request_id, const char* logs) noexcept {
  Guarded("OnFeedbackSystemLogs", [&] {
    // A null text stays null: the report then goes without system logs.
    const std::optional<std::string> text =
        logs ? std::optional<std::string>(logs) : std::nullopt;
    target_.FeedbackSystemLogs(request_id, text ? &*text : nullptr);
  });
}

bool IxoFrameworkDispatcher::OnWindowData35(int32_t id, const void* data, int32_t a,
                                            int32_t b) noexcept {
  bool taken = false;
  Guarded("OnWindowData35", [&] { taken = target_.OnWindowData35(id, data, a, b); });
  return taken;
}

void IxoFrameworkDispatcher::OnSignInCallback(const char* url, bool* consumed) noexcept {
  bool result = false;
  Guarded("OnSignInCallback", [&] { result = target_.HandleSignInCallback(Text(url)); });
  if (consumed) *consumed = result;
}

void IxoFrameworkDispatcher::SyncBearerToken(ixo_framework::AnswerSink* token) noexcept {
  Guarded("SyncBearerToken", [&] { DeliverAnswer(token, target_.SyncBearerToken()); });
}

void IxoFrameworkDispatcher::SyncAccountState(int32_t* state, ixo_framework::AnswerSink* server,
                                              ixo_framework::AnswerSink* account) noexcept {
  int32_t result = 0;
  std::string server_text;
  std::string account_text;
  Guarded("SyncAccountState",
          [&] { result = target_.SyncAccountState(&server_text, &account_text); });
  if (state) *state = result;
  Guarded("SyncAccountState", [&] {
    DeliverAnswer(server, server_text);
    DeliverAnswer(account, account_text);
  });
}

void IxoFrameworkDispatcher::SyncKeyForProfile(const char* profile_id,
                                               ixo_framework::AnswerSink* first,
                                               ixo_framework::AnswerSink* second) noexcept {
  Guarded("SyncKeyForProfile", [&] {
    std::string a;
    std::string b;
    if (!target_.SyncProfileStrings(Text(profile_id), &a, &b)) return;
    DeliverAnswer(first, a);
    DeliverAnswer(second, b);
  });
}

void IxoFrameworkDispatcher::QueryAutoPictureInPicture(bool* enabled, bool* parked) noexcept {
  std::string mode = "off";
  Guarded("QueryAutoPictureInPicture", [&] { mode = target_.AutoPictureInPictureMode(); });
  if (enabled) *enabled = mode != "off";
  if (parked) *parked = mode == "parked";
}

void IxoFrameworkDispatcher::OnKeyEvent(int32_t /*ignored*/, int32_t virtual_key, bool ctrl,
                                        bool shift, bool alt, bool* taken) noexcept {
  bool result = false;
  Guarded("OnKeyEvent", [&] { result = target_.OnEngineKey(virtual_key, ctrl, shift, alt); });
  if (taken) *taken = result;
}

void IxoFrameworkDispatcher::OnMediaSessionsChanged() noexcept {
  Guarded("OnMediaSessionsChanged", [&] { target_.RefreshMediaCards(); });
}

void IxoFrameworkDispatcher::OnWindowTabRequest43(WindowId window, TabId tab, TabId opener_tab,
                                                  const char* text) noexcept {
  Guarded("OnWindowTabRequest43",
          [&] { target_.OnWindowTabRequest43(window, tab, opener_tab, Text(text)); });
}

void IxoFrameworkDispatcher::OnContentBlockingReply(int64_t request_id, int32_t status,
                                                    const char* data) noexcept {
  Guarded("OnContentBlockingReply",
          [&] { target_.OnContentBlockingReply(request_id, status, Text(data)); });
}

void IxoFrameworkDispatcher::ContentBlockingListsChanged(const char* profile_id) noexcept {
  Guarded("ContentBlockingListsChanged",
          [&] { target_.ContentBlockingListsChanged(Text(profile_id)); });
}

// Slot 46 keeps the table's numbering; the engine sends nothing there.
void IxoFrameworkDispatcher::Reserved46() noexcept {}

void IxoFrameworkDispatcher::OnWindowCloseSettled(const char* close_id) noexcept {
  Guarded("OnWindowCloseSettled", [&] { target_.OnWindowCloseSettled(Text(close_id)); });
}

void IxoFrameworkDispatcher::OnHistoryQueryResult(int64_t request_id, int32_t status,
                                                  const char* data) noexcept {
  Guarded("OnHistoryQueryResult",
          [&] { target_.OnHistoryQueryResult(request_id, status, Text(data)); });
}

void IxoFrameworkDispatcher::OnHistoryChanged(const char* profile_id,
                                              int32_t change_kind) noexcept {
  Guarded("OnHistoryChanged", [&] { target_.OnHistoryChanged(Text(profile_id), change_kind); });
}

void IxoFrameworkDispatcher::OnColdStartReplayed(const char* profile_id,
                                                 const int32_t* window_ids,
                                                 int32_t count) noexcept {
  Guarded("OnColdStartReplayed", [&] {
    std::vector<int32_t> ids;
    if (window_ids && count > 0) ids.assign(window_ids, window_ids + count);
    target_.OnColdStartReplayed(Text(profile_id), ids, count);
  });
}

void IxoFrameworkDispatcher::OnParkedRebuildFailed(const char* profile_id,
                                                   int32_t parked_window_id,
                                                   int32_t reason) noexcept {
  Guarded("OnParkedRebuildFailed",
          [&] { target_.OnParkedRebuildFailed(Text(profile_id), parked_window_id, reason); });
}

void IxoFrameworkDispatcher::OnExternalLinks(const char* const* urls, int32_t count,
                                             int32_t cold_start, bool* handled) noexcept {
  Guarded("OnExternalLinks", [&] {
    std::vector<std::string> list;
    if (urls && count > 0) {
      for (int32_t i = 0; i < count; ++i) {
        if (urls[i] && urls[i][0] != '\0') list.emplace_back(urls[i]);
      }
    }
    target_.OnExternalLinks(list, cold_start != 0, handled);
  });
}

void IxoFrameworkDispatcher::OnPageMenuCommand(WindowId window, int64_t tab_value,
                                               const char* command) noexcept {
  Guarded("OnPageMenuCommand", [&] {
    const std::string text = Text(command);
    LOG(INFO) << "[IxoClient] page menu " << text << " win=" << window << " tab=" << tab_value;
    target_.RunPageMenuCommand(text);
  });
}

}  // namespace ixo_client
