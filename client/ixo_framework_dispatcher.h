// The client's IxoFrameworkDelegate: the 54 slots through which the engine
// calls Ixo. Each slot turns the engine's plain C arguments into client types
// (null strings read as "", rectangles as RECT, arrays as lists, answers into
// sinks only when non-empty) and calls exactly one operation of its Target,
// the coordinator. UI thread; embedded in the coordinator; no state besides
// the target. Nothing thrown below a slot reaches the engine.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_framework.h"

namespace ixo_client {

class IxoFrameworkDispatcher final : public ixo_framework::IxoFrameworkDelegate {
 public:
  using WindowId = ixo_framework::WindowId;
  using TabId = ixo_framework::TabId;

  // What each slot reaches; the coordinator forwards to the component named.
  class Target {
   public:
    virtual void OnFrameworkReady(ixo_framework::IxoFramework* framework,
                                  const char* user_data_dir) = 0;
    virtual void OnBrowserWindowCreated(const ixo_framework::BrowserWindowCreatedInfo& info) = 0;
    virtual bool OnWindowTabEvent(WindowId window, int32_t value) = 0;
    virtual bool OnWindowFullscreenChanged(WindowId window, bool fullscreen,
                                           const RECT& bounds) = 0;
    virtual void OnBrowserWindowClosing(WindowId window) = 0;
    virtual void OnWindowChanged(const ixo_framework::WindowSnapshot& snapshot,
                                 uint8_t change) = 0;
    // The URL-rule router.
    virtual void RouteNavigation(int64_t window, const std::string& space_id,
                                 const std::string& url) = 0;
    virtual void QueueRouteRequest(const std::string& url, const std::string& target,
                                   int64_t window, bool from_address_field) = 0;
    virtual void RouteNavigation2(const std::string& space_id, const std::string& url,
                                  int64_t window) = 0;
    virtual int32_t FocusAddressField(WindowId window) = 0;
    virtual void OnWindowText11(WindowId window, const std::wstring& text) = 0;
    virtual void OnWindowText12(WindowId window, const std::string& text) = 0;
    // `browser_id` null: the engine named no source.
    virtual void OnImportCompleted(const char* browser_id, bool success) = 0;
    virtual void OnWindowBusyChanged(WindowId window, int32_t value) = 0;
    virtual int64_t OnWindowValue15(WindowId window, int32_t value) = 0;
    virtual void OnWindowContentsChanged(WindowId window) = 0;
    virtual void OnExtensionsChanged() = 0;
    // False leaves *frame untouched.
    virtual bool QueryWindowFrame(WindowId window, RECT* frame) = 0;
    // The profile service.
    virtual void OnProfileCreated(const std::string& profile_id, bool agent_only) = 0;
    virtual void OnProfileLoaded(const std::string& profile_id) = 0;
    // The agent idle tracker.
    virtual void AgentActivityBind(int32_t id, const void* value, int64_t handle) = 0;
    virtual void AgentActivityRefresh(int32_t id, const void* value, int64_t handle) = 0;
    virtual void AgentActivityRelease(int64_t handle) = 0;
    virtual void OnDistillable(WindowId window, TabId tab, bool distillable) = 0;
    // The session restore.
    virtual void OnColdStartRestoreReceipt(const std::string& json) = 0;
    virtual void OnColdStartRestorePlan(ixo_framework::ColdStartPlan* plan, bool* armed) = 0;
    // The profile as the engine gave it: a null one is not any profile's name.
    virtual void OnColdStartParked(const std::string& json, const char* profile) = 0;
    // `count` as the engine sent it; `window_ids` the ids that came with it.
    virtual void OnColdStartReplayed(const std::string& profile,
                                     const std::vector<int32_t>& window_ids, int32_t count) = 0;
    // The analytics entry.
    virtual void Track(const std::string& module, const std::string& event,
                       const std::string& properties_json) = 0;
    // The surface coordinator.
    virtual void OnReaderArticle(int64_t id, const std::string& json) = 0;
    virtual void OnReaderContextMenu(WindowId window, TabId tab) = 0;
    virtual void SplitFromSurface(int64_t id, const std::string& text) = 0;
    virtual void ExtensionMessage(int64_t reply_handle, const std::string& sender,
                                  const std::string& type, const std::string& payload) = 0;
    virtual void OnFeedbackRequested() = 0;
    // `logs` null: the engine has no text for the request.
    virtual void FeedbackSystemLogs(int32_t request_id, const std::string* logs) = 0;
    virtual bool OnWindowData35(int32_t id, const void* data, int32_t a, int32_t b) = 0;
    // The account's sign-in.
    virtual bool HandleSignInCallback(const std::string& url) = 0;
    // The engine sync bridge.
    virtual std::string SyncBearerToken() = 0;
    virtual int32_t SyncAccountState(std::string* server, std::string* account) = 0;
    virtual bool SyncProfileStrings(const std::string& profile, std::string* first,
                                    std::string* second) = 0;
    // The preferences' auto picture-in-picture mode: "off", "normal", "parked".
    virtual std::string AutoPictureInPictureMode() = 0;
    // The keyboard accelerator hook; false without one.
    virtual bool OnEngineKey(int32_t virtual_key, bool ctrl, bool shift, bool alt) = 0;
    virtual void RunPageMenuCommand(const std::string& command) = 0;
    virtual void RefreshMediaCards() = 0;
    virtual void OnWindowTabRequest43(WindowId window, TabId tab, TabId opener_tab,
                                      const std::string& text) = 0;
    // Content blocking.
    virtual void OnContentBlockingReply(int64_t request_id, int32_t status,
                                        const std::string& data) = 0;
    virtual void ContentBlockingListsChanged(const std::string& profile_id) = 0;
    virtual void OnWindowCloseSettled(const std::string& close_id) = 0;
    // The history service.
    virtual void OnHistoryQueryResult(int64_t request_id, int32_t status,
                                      const std::string& data) = 0;
    virtual void OnHistoryChanged(const std::string& profile_id, int32_t change_kind) = 0;
    virtual void OnParkedRebuildFailed(const std::string& profile, int32_t parked_window_id,
                                       int32_t reason) = 0;
    // Writes *handled only when it takes the links.
    virtual void OnExternalLinks(const std::vector<std::string>& urls, bool cold_start,
                                 bool* handled) = 0;

   protected:
    ~Target() = default;
  };

  // `target` is not owned and outlives this (it embeds this).
  explicit IxoFrameworkDispatcher(Target& target) : target_(target) {}
  IxoFrameworkDispatcher(const IxoFrameworkDispatcher&) = delete;
  IxoFrameworkDispatcher& operator=(const IxoFrameworkDispatcher&) = delete;

  void Destroy() noexcept override;
  void OnFrameworkReady(ixo_framework::IxoFramework* framework,
                        const char* user_data_dir) noexcept override;
  void OnBrowserWindowCreated(const ixo_framework::BrowserWindowCreatedInfo* info) noexcept override;
  void OnWindowTabEvent(WindowId window, int32_t value, bool* out) noexcept override;
  void OnWindowFullscreenChanged(WindowId window, int32_t state, int32_t x, int32_t y,
                                 int32_t width, int32_t height, bool* out) noexcept override;
  void OnBrowserWindowClosing(WindowId window) noexcept override;
  void OnWindowChanged(const ixo_framework::EngineWindowRecord* record,
                       int32_t change_code) noexcept override;
  void RouteNavigation(int64_t window, const char* space_id, const char* url) noexcept override;
  void QueueRouteRequest(const char* url, const char* suggested_target, int64_t window,
                         int32_t from_address_field) noexcept override;
  void RouteNavigation2(const char* space_id, const char* url, int64_t window) noexcept override;
  int32_t FocusAddressField(WindowId window) noexcept override;
  void OnWindowText11(WindowId window, const char* text) noexcept override;
  void OnWindowText12(WindowId window, const char* text) noexcept override;
  void OnImportCompleted(const char* browser_id, bool success) noexcept override;
  void OnWindowBusyChanged(WindowId window, int32_t value) noexcept override;
  int64_t OnWindowValue15(WindowId window, int32_t value) noexcept override;
  void OnWindowContentsChanged(WindowId window) noexcept override;
  void OnExtensionsChanged() noexcept override;
  void QueryWindowFrame(WindowId window, int32_t* left, int32_t* top, int32_t* right,
                        int32_t* bottom, bool* ok) noexcept override;
  void OnProfileCreated(const char* profile_id, bool agent_only) noexcept override;
  void OnProfileLoaded(const char* profile_id) noexcept override;
  void OnAgentActivity(int32_t id, const void* value, int64_t handle) noexcept override;
  void OnAgentActivityRefresh(int32_t id, const void* value, int64_t handle) noexcept override;
  void OnAgentActivityEnd(int32_t ignored, int64_t handle) noexcept override;
  void OnDistillable(WindowId window, TabId tab, bool distillable) noexcept override;
  void OnColdStartRestoreReceipt(const char* json) noexcept override;
  void OnColdStartRestorePlan(ixo_framework::ColdStartPlan* plan, bool* armed) noexcept override;
  void OnColdStartParked(const char* json, const char* profile_id) noexcept override;
  void TrackEvent(const char* module, const char* event,
                  const char* properties_json) noexcept override;
  void OnReaderArticle(int64_t id, const char* json) noexcept override;
  void OnExtensionMessage(int64_t reply_handle, const char* sender, const char* type,
                          const char* payload) noexcept override;
  void OnReaderContextMenu(WindowId window, TabId tab) noexcept override;
  void OnSplitFromSurface(int64_t id, int64_t ignored, const char* text) noexcept override;
  void OnFeedbackRequested() noexcept override;
  void OnFeedbackSystemLogs(int32_t request_id, const char* logs) noexcept override;
  bool OnWindowData35(int32_t id, const void* data, int32_t a, int32_t b) noexcept override;
  void OnSignInCallback(const char* url, bool* consumed) noexcept override;
  void SyncBearerToken(ixo_framework::AnswerSink* token) noexcept override;
  void SyncAccountState(int32_t* state, ixo_framework::AnswerSink* server,
                        ixo_framework::AnswerSink* account) noexcept override;
  void SyncKeyForProfile(const char* profile_id, ixo_framework::AnswerSink* first,
                         ixo_framework::AnswerSink* second) noexcept override;
  void QueryAutoPictureInPicture(bool* enabled, bool* parked) noexcept override;
  void OnKeyEvent(int32_t ignored, int32_t virtual_key, bool ctrl, bool shift, bool alt,
                  bool* taken) noexcept override;
  void OnMediaSessionsChanged() noexcept override;
  void OnWindowTabRequest43(WindowId window, TabId tab, TabId opener_tab,
                            const char* text) noexcept override;
  void OnContentBlockingReply(int64_t request_id, int32_t status,
                              const char* data) noexcept override;
  void ContentBlockingListsChanged(const char* profile_id) noexcept override;
  void Reserved46() noexcept override;
  void OnWindowCloseSettled(const char* close_id) noexcept override;
  void OnHistoryQueryResult(int64_t request_id, int32_t status,
                            const char* data) noexcept override;
  void OnHistoryChanged(const char* profile_id, int32_t change_kind) noexcept override;
  void OnColdStartReplayed(const char* profile_id, const int32_t* window_ids,
                           int32_t count) noexcept override;
  void OnParkedRebuildFailed(const char* profile_id, int32_t parked_window_id,
                             int32_t reason) noexcept override;
  void OnExternalLinks(const char* const* urls, int32_t count, int32_t cold_start,
                       bool* handled) noexcept override;
  void OnPageMenuCommand(WindowId window, int64_t tab_value,
                         const char* command) noexcept override;

 private:
  Target& target_;
};

// Calls the sink with the text when both are non-empty / non-null.
void DeliverAnswer(ixo_framework::AnswerSink* sink, const std::string& text);

}  // namespace ixo_client
