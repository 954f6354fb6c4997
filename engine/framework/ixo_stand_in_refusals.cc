// Operations the stand-in engine does not model: each answers as the engine does
// when it refuses (false, 0, null; out-values zeroed) and, on the UI thread,
// records a "refused" event naming the operation.
#include "ixo_stand_in_framework.h"

namespace ixo_engine {

// Answers calls that have no model behind them by passing the method's own name to Refused and
// returning a zero value, so a caller sees a refusal and not a crash. A few methods do real work
// instead: the tab activity list is built from the window model, the target filter is handed on to
// Chromium, and the two dialog methods share the dialogs_ map, one reading a target's state and
// the other answering it. Strings are returned as pointers into members, so a caller must copy one
// before the next call that rewrites that member.
void IxoStandInFramework::FocusWindowContents(WindowId window) {
  Refused("FocusWindowContents");
}

void IxoStandInFramework::Op4(WindowId window) {
  Refused("Op4");
}

void IxoStandInFramework::ForwardOp19() {
  Refused("ForwardOp19");
}

void IxoStandInFramework::ProfileOp39(const char* profile_id, const char* text, int32_t value) {
  Refused("ProfileOp39");
}

void IxoStandInFramework::ProfileOp41(const char* profile_id, const char* text, int32_t value) {
  Refused("ProfileOp41");
}

// Keeps one colour record per window, the newest replacing the one before. A null record leaves
// the earlier colours in place, and the call is reported as refused either way.
void IxoStandInFramework::SetWindowColors(WindowId window, const WindowColors* colors) {
  // The stand-in draws no frame of its own; the last colours stay for tests.
  if (colors) window_colors_[window] = *colors;
  Refused("SetWindowColors");
}

void IxoStandInFramework::Op48(WindowId window, bool value) {
  Refused("Op48");
}

bool IxoStandInFramework::Op83(int64_t tab_id) {
  Refused("Op83");
  // The empty braces value-initialise the return type, so they mean false here and 0 in the
  // methods that return an integer.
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

bool IxoStandInFramework::Op102(WindowId window, int32_t tab, int32_t request_id) {
  Refused("Op102");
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

void IxoStandInFramework::ShowSiteSecurity(WindowId window) {
  Refused("ShowSiteSecurity");
}

void IxoStandInFramework::SetWindowBackdrop(WindowId window, const BackdropRecord* backdrop) {
  Refused("SetWindowBackdrop");
}

const uint32_t* IxoStandInFramework::GetExtensionIcon(const char* extension_id, int32_t* width, int32_t* height) {
  Refused("GetExtensionIcon");
  // Either size pointer may be null. Both sizes become 0, so they agree with the null pixel
  // pointer.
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

// The extensionMenu event goes out before the refusal is reported, so a test that reads events in
// order meets the target first.
void IxoStandInFramework::ShowExtensionContextMenu(int64_t target, const char* extension_id, int32_t x, int32_t y, void* owner_hwnd, int64_t request_id, ExtensionMenuClosed on_closed) {
  // No menu to show; the window it was asked for is what tests see.
  Event("{\"event\":\"extensionMenu\",\"target\":" + std::to_string(target) + "}");
  Refused("ShowExtensionContextMenu");
}

void IxoStandInFramework::CloseExtensionContextMenu(int64_t target, int64_t request_id) {
  Refused("CloseExtensionContextMenu");
}

// An unknown window gives null, while a known window without tabs gives "[]". The times come from
// polling: a stamp moves here only when this method runs, not at the moment a tab is switched.
const char* IxoStandInFramework::GetTabActivityJson(WindowId window) {
  WindowModel* w = Find(window);
  if (!w) return nullptr;
  // A tab counts as last used when it was last seen active, or first seen.
  const uint64_t now = GetTickCount64();
  answer_ = "[";
  for (size_t i = 0; i < w->tabs.size(); ++i) {
    const TabModel& t = w->tabs[i];
    // try_emplace stores now only for an id it has not met and otherwise keeps the old stamp. The
    // reference lets the next line refresh that stamp in place.
    uint64_t& stamp = active_stamps_.try_emplace(t.id, now).first->second;
    // The active tab is refreshed before the subtraction, so it reports 0. A tab active at a poll
    // at 5000 and in the background at a poll at 8000 reports 3000.
    if (i == w->active) stamp = now;
    if (i > 0) answer_ += ",";
    answer_ += "{\"id\":" + std::to_string(t.id) +
               ",\"lastActiveElapsedMs\":" + std::to_string(now - stamp) +
               ",\"audible\":false,\"capturing\":false,\"sharing\":false,\"fullscreen\":false}";
  }
  answer_ += "]";
  // The pointer is into answer_, which GetSearchTabsJson and ListExtensionsJson also overwrite, so
  // it holds only until one of them or this method runs again.
  return answer_.c_str();
}

int32_t IxoStandInFramework::HistoryDaySpan() {
  Refused("HistoryDaySpan");
  return {};
}

// The sign of count selects the meaning: negative passes no set at all, zero passes an empty set,
// and a positive count passes the listed windows. The empty set and the missing one must stay
// distinct.
void IxoStandInFramework::SetTargetFilter(void* session, const int64_t* window_ids, int32_t count) {
  if (!chromium_ || !session) return;
  if (count < 0) {
    chromium_->FilterSession(session, std::nullopt);
    return;
  }
  std::set<int64_t> windows;
  // A null window_ids stops the loop at once, so it gives an empty set whatever the count.
  // Repeated ids collapse in the set.
  for (int32_t i = 0; window_ids && i < count; ++i) windows.insert(window_ids[i]);
  chromium_->FilterSession(session, std::move(windows));
}

// Null means that no dialog was recorded for the target. A dialog already answered still has an
// entry and returns its closed state.
const char* IxoStandInFramework::GetJavaScriptDialogState(const char* target_id) {
  auto it = dialogs_.find(target_id ? target_id : "");
  if (it == dialogs_.end()) return nullptr;
  // The copy keeps the returned text intact when HandleJavaScriptDialog overwrites the map entry
  // afterwards.
  dialog_state_ = it->second;  // valid until the next call
  return dialog_state_.c_str();
}

// Answers a recorded dialog by queueing the reply in dialog_answers_ and marking the entry closed.
// An unknown target returns false with handled false, and no refusal is reported.
bool IxoStandInFramework::HandleJavaScriptDialog(const char* target_id, bool accept, const char* prompt_text, bool* handled) {
  if (handled) *handled = {};
  auto it = dialogs_.find(target_id ? target_id : "");
  if (it == dialogs_.end()) return {};
  DialogAnswer answer;
  answer.target_id = it->first;
  answer.accept = accept;
  // A null prompt leaves the field as DialogAnswer initialises it. Constructing a string from null
  // would be undefined behaviour.
  if (prompt_text) answer.prompt_text = prompt_text;
  dialog_answers_.push_back(std::move(answer));
  // The entry is replaced, not erased, so a later state query still finds the target and sees that
  // its dialog is no longer open.
  it->second = R"({"found":true,"open":false})";
  if (handled) *handled = true;
  return true;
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
  // Each edge pointer is optional. Those given are zeroed, so a caller that ignores the false
  // result reads an empty rectangle and not stale values.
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
