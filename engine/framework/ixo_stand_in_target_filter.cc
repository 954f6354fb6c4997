// The target filter of the agents' DevTools sessions: a filtered session
// lists, discovers, auto-attaches to, attaches to, messages, activates and
// closes only the page targets of tabs in its windows. Anything else it asks
// about is "not found"; anything the browser tells about other targets never
// reaches it, and sessions the browser attaches it to elsewhere are detached.
#include <chrono>

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_stand_in_chromium.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

using ixo_framework::TabId;

// Upper bound on how long TargetVisible holds back a new target. When it runs out, the target is
// judged by what the maps hold then, so one still without a tab counts as hidden.
constexpr auto kMappingWait = std::chrono::seconds(3);

// Repeats the request's id and sessionId so that the agent can match the error to its call; a
// request lacking either gets an answer lacking it too.
std::string ErrorAnswer(const base::DictValue& request, int code, const char* message) {
  base::DictValue error;
  error.Set("code", code);
  error.Set("message", message);
  base::DictValue answer;
  answer.Set("error", std::move(error));
  if (const base::Value* id = request.Find("id")) answer.Set("id", id->Clone());
  if (const std::string* session = request.FindString("sessionId")) answer.Set("sessionId", *session);
  return ixo_client::WriteJsonToString(answer, ixo_client::kJsonDepthLimit).value_or("{}");
}

// The target an event or command is about, null for none.
const std::string* TargetOfParams(const base::DictValue* params) {
  // The returned pointer points into params, so it is good only while the parsed message lives.
  if (!params) return nullptr;
  if (const std::string* id = params->FindString("targetId")) return id;
  const base::DictValue* info = params->FindDict("targetInfo");
  return info ? info->FindString("targetId") : nullptr;
}

}  // namespace

// Sessions store windows, not tabs, so a moved tab is judged by its new window from the next check
// on.
void ChromiumPages::PlaceTab(TabId tab, int64_t window) {
  std::lock_guard<std::mutex> lock(mutex_);
  window_of_tab_[tab] = window;
}

// No set lifts the filter, while an empty set keeps it on and hides every target.
void ChromiumPages::FilterSession(void* session, std::optional<std::set<int64_t>> windows) {
  std::lock_guard<std::mutex> lock(sessions_mutex_);
  // An unregistered pointer is only compared here, never dereferenced.
  if (!sessions_.count(session)) return;
  auto* s = static_cast<AgentSession*>(session);
  std::lock_guard<std::mutex> filter(s->filter_mutex);
  s->filtered = windows.has_value();
  s->windows = windows ? std::move(*windows) : std::set<int64_t>();
}

// Goes from target to tab to window, and a miss at either step means hidden, so a target that
// belongs to no tab is never shown. It takes mutex_, and callers let go of filter_mutex first.
bool ChromiumPages::TargetVisible(const std::set<int64_t>& windows, const std::string& target,
                                  bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (wait) {
    // Waiting releases mutex_, so another thread can fill the map meanwhile. With opening_ at zero
    // there is no wait at all.
    mapped_.wait_for(lock, kMappingWait,
                     [&] { return tab_of_target_.count(target) > 0 || opening_ == 0; });
  }
  auto tab = tab_of_target_.find(target);
  if (tab == tab_of_target_.end()) return false;
  auto window = window_of_tab_.find(tab->second);
  return window != window_of_tab_.end() && windows.count(window->second) > 0;
}

// True sends the message on unchanged; false means it stops here and answer holds the reply for
// the agent.
bool ChromiumPages::PassToBrowser(AgentSession& s, std::string_view message, std::string* answer) {
  std::set<int64_t> windows;
  {
    std::lock_guard<std::mutex> lock(s.filter_mutex);
    if (!s.filtered) return true;
    // A copy, so that the checks below run without holding filter_mutex.
    windows = s.windows;
  }
  std::optional<base::DictValue> request =
      ixo_client::ParseJsonDict(message, 0, ixo_client::kJsonDepthLimit);
  const std::string* method = request ? request->FindString("method") : nullptr;
  if (!method) {
    *answer = R"({"error":{"code":-32700,"message":"Message must be a JSON object"}})";
    return false;
  }
  const base::DictValue* params = request->FindDict("params");
  const std::string* channel = request->FindString("sessionId");
  const std::string* child = params ? params->FindString("sessionId") : nullptr;
  {
    // A session can be named as the message's channel or inside its params. Both are checked
    // before the method is looked at, so this covers commands of every domain.
    std::lock_guard<std::mutex> lock(s.filter_mutex);
    if ((channel && s.hidden_sessions.count(*channel)) ||
        (child && s.hidden_sessions.count(*child))) {
      *answer = ErrorAnswer(*request, -32001, "Session with given id not found.");
      return false;
    }
  }
  if (method->rfind("Target.", 0) != 0) return true;
  // Sessions of the browser itself would see everything again.
  if (*method == "Target.attachToBrowserTarget" || *method == "Target.exposeDevToolsProtocol") {
    *answer = ErrorAnswer(*request, -32000, "Not allowed in this session");
    return false;
  }
  // A hidden target gets the same answer as one that does not exist. Commands that name no target
  // fall through.
  if (const std::string* target = TargetOfParams(params);
      target && !TargetVisible(windows, *target, false)) {
    *answer = ErrorAnswer(*request, -32602, "No target with given id found");
    return false;
  }
  if (*method == "Target.getTargets") {
    const std::optional<int> id = request->FindInt("id");
    // The browser's answer carries no method, only this id, so without an integer id PassToAgent
    // could not tell which answer to filter.
    if (!id) {
      *answer = ErrorAnswer(*request, -32600, "Message must have integer 'id' property");
      return false;
    }
    std::lock_guard<std::mutex> lock(s.filter_mutex);
    s.list_calls.insert(*id);
  }
  return true;
}

// False drops the message. Only the answer to a noted Target.getTargets is rewritten in place;
// whatever else passes does so as it came.
bool ChromiumPages::PassToAgent(AgentSession& s, std::string* message) {
  std::set<int64_t> windows;
  {
    std::lock_guard<std::mutex> lock(s.filter_mutex);
    if (!s.filtered) return true;
    windows = s.windows;
  }
  std::optional<base::DictValue> parsed =
      ixo_client::ParseJsonDict(*message, 0, ixo_client::kJsonDepthLimit);
  if (!parsed) return false;
  const std::string* channel = parsed->FindString("sessionId");
  // A message with an id answers a call; one without is an event and is handled further down.
  if (const std::optional<int> id = parsed->FindInt("id")) {
    {
      std::lock_guard<std::mutex> lock(s.filter_mutex);
      if (channel && s.hidden_sessions.count(*channel)) return false;
      // Answers to the detach calls sent at the end of this method, which the agent never made.
      // Erasing tests and forgets the id in one step.
      if (s.own_calls.erase(*id)) return false;
      if (!s.list_calls.erase(*id)) return true;
    }
    base::DictValue* result = parsed->FindDict("result");
    base::ListValue* infos = result ? result->FindList("targetInfos") : nullptr;
    // An error answer has no list to filter.
    if (!infos) return true;
    base::ListValue kept;
    std::vector<std::string> shown;
    for (const base::Value& info : *infos) {
      const base::DictValue* dict = info.GetIfDict();
      const std::string* target = dict ? dict->FindString("targetId") : nullptr;
      if (target && TargetVisible(windows, *target, false)) {
        kept.Append(info.Clone());
        shown.push_back(*target);
      }
    }
    // With windows {7}, a list of targets in windows 7, 9 and 7 keeps the first and third. Both
    // are then noted as announced, so that their end is reported later.
    result->Set("targetInfos", std::move(kept));
    {
      std::lock_guard<std::mutex> lock(s.filter_mutex);
      s.announced.insert(shown.begin(), shown.end());
    }
    *message = ixo_client::WriteJsonToString(*parsed, ixo_client::kJsonDepthLimit).value_or("{}");
    return true;
  }
  const std::string* method = parsed->FindString("method");
  const base::DictValue* params = parsed->FindDict("params");
  const std::string* child = params ? params->FindString("sessionId") : nullptr;
  {
    std::lock_guard<std::mutex> lock(s.filter_mutex);
    if (channel && s.hidden_sessions.count(*channel)) return false;
    if (child && s.hidden_sessions.count(*child)) {
      // The hidden session is over, so its id is forgotten, but the agent was never told of it and
      // does not hear of its end either.
      if (method && *method == "Target.detachedFromTarget") s.hidden_sessions.erase(*child);
      return false;
    }
  }
  if (!method || method->rfind("Target.", 0) != 0) return true;
  const std::string* target = TargetOfParams(params);
  if (!target) return true;
  if (*method == "Target.targetDestroyed" || *method == "Target.targetCrashed") {
    // Its tab may be gone already; what was shown is told of its end.
    std::lock_guard<std::mutex> lock(s.filter_mutex);
    // The first destroy event erases the entry and passes; a repeat finds nothing and is dropped.
    // A crash leaves the entry, so the destroy event after it still passes.
    if (*method == "Target.targetDestroyed") return s.announced.erase(*target) > 0;
    return s.announced.count(*target) > 0;
  }
  // These events can arrive before the target's tab is mapped, so they alone wait; others are
  // judged at once.
  const bool fresh = *method == "Target.targetCreated" || *method == "Target.attachedToTarget";
  if (TargetVisible(windows, *target, fresh)) {
    std::lock_guard<std::mutex> lock(s.filter_mutex);
    s.announced.insert(*target);
    return true;
  }
  if (*method == "Target.attachedToTarget" && child) {
    int64_t id = 0;
    {
      std::lock_guard<std::mutex> lock(s.filter_mutex);
      // Both ids are recorded before the detach is sent, so that neither the session's messages
      // nor the answer can slip past the checks above.
      s.hidden_sessions.insert(*child);
      id = s.next_own_call++;
      s.own_calls.insert(id);
    }
    std::string detach = "{\"id\":" + std::to_string(id) +
                         ",\"method\":\"Target.detachFromTarget\",\"params\":{\"sessionId\":" +
                         JsonQuote(*child) + "}";
    // The detach must go through the session that reported the attachment, which is a nested one
    // when the event had a channel.
    if (channel) detach += ",\"sessionId\":" + JsonQuote(*channel);
    detach += "}";
    s.socket.SendText(detach);
  }
  return false;
}

}  // namespace ixo_engine
