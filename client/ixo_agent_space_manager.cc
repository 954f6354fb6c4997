#include "ixo_agent_space_manager.h"

#include <algorithm>
#include <utility>

#include "ixo_agent_identity.h"
#include "ixo_encoding.h"
#include "ixo_json_value.h"
#include "ixo_json_writer.h"
#include "ixo_local_store.h"
#include "ixo_logging.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

namespace {

std::string Compact(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("{}");
}

std::string Compact(const base::ListValue& list) {
  return WriteJsonToString(list, kJsonDepthLimit).value_or("[]");
}

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Summary states: 4 error, 3 completed, 2 user in control, 1 idle, 0 running.
int32_t SummaryState(const AgentSpaceRecord& record) {
  if (record.status == "failed" || record.errorMark) return 4;
  if (record.status == "completed") return 3;
  if (record.ownership == 1) return 2;
  if (record.status == "idle") return 1;
  return 0;
}

}  // namespace

IxoAgentSpaceManager::IxoAgentSpaceManager() : activityTracker_([this] { return NowTick(); }) {}

void IxoAgentSpaceManager::SetOverlayPort(IxoAgentOverlayPort* overlay) {
  overlay_ = overlay ? overlay : &default_overlay_;
}

uint64_t IxoAgentSpaceManager::NowTick() const {
  return host_ ? host_->AgentTickNow() : GetTickCount64();
}

void IxoAgentSpaceManager::Init(ixo_framework::IxoFramework* framework) {
  framework_ = framework;
  activityTracker_.SetCallbacks(
      [this](int32_t) {
        if (host_) host_->NotifyAllShells();
      },
      [this](const std::vector<int32_t>& tabs) {
        if (framework_) {
          framework_->SetAgentClaimedTabs(tabs.empty() ? nullptr : tabs.data(),
                                          static_cast<int32_t>(tabs.size()));
        }
      });
}

void IxoAgentSpaceManager::Bind(int32_t tab, const void* value, int64_t activity) {
  activityTracker_.NoteActivity(tab, value, activity);
}

void IxoAgentSpaceManager::Refresh(int32_t tab, const void* value, int64_t activity) {
  activityTracker_.TouchActivity(tab, value, activity);
}

// ----- Task table -----

AgentSpaceRecord* IxoAgentSpaceManager::FindTask(const std::string& task_id) {
  auto it = tasks_.find(task_id);
  return it == tasks_.end() ? nullptr : &it->second;
}

AgentSpaceRecord& IxoAgentSpaceManager::BindTask(const std::string& task_id, int64_t window_id,
                                                 const std::string& profile_id, bool persistent,
                                                 uint64_t now) {
  if (AgentSpaceRecord* record = FindTask(task_id)) {
    record->windowId = window_id;
    record->status = "running";
    if (!persistent) record->keepAliveDeadline = now + kDefaultKeepAliveMs;
    return *record;
  }
  AgentSpaceRecord record;
  record.taskId = task_id;
  record.spaceId = "agentspace-" + std::to_string(nextSpaceNumber_++);
  int32_t number = 1;
  for (bool taken = true; taken;) {
    taken = false;
    for (const auto& [id, other] : tasks_) {
      if (other.number == number) {
        ++number;
        taken = true;
        break;
      }
    }
  }
  record.number = number;
  record.windowId = window_id;
  record.profileId = profile_id;
  record.status = "running";
  record.persistent = persistent;
  record.keepAliveDeadline = persistent ? 0 : now + kDefaultKeepAliveMs;
  return tasks_[task_id] = std::move(record);
}

void IxoAgentSpaceManager::EraseTask(const std::string& task_id) { tasks_.erase(task_id); }

void IxoAgentSpaceManager::TouchTask(const std::string& task_id, int32_t ttl_seconds,
                                     uint64_t now) {
  AgentSpaceRecord* record = FindTask(task_id);
  if (!record || record->persistent || record->ownership == 1) return;
  if (ttl_seconds <= 0) {
    // A plain ping never shortens what a longer one asked for.
    record->keepAliveDeadline = std::max(record->keepAliveDeadline, now + kDefaultKeepAliveMs);
  } else {
    record->keepAliveDeadline =
        now + static_cast<uint64_t>(std::min(ttl_seconds, kLongestPingSeconds)) * 1000;
  }
}

void IxoAgentSpaceManager::SetKeepAlive(const std::string& task_id, int32_t seconds,
                                        uint64_t now) {
  AgentSpaceRecord* record = FindTask(task_id);
  if (!record || record->persistent || record->ownership == 1) return;
  const int32_t s = std::clamp(seconds, 1, kLongestPingSeconds);
  record->keepAliveDeadline = now + static_cast<uint64_t>(s) * 1000;
}

void IxoAgentSpaceManager::SetOwnership(const std::string& task_id, int32_t ownership,
                                        uint64_t now) {
  AgentSpaceRecord* record = FindTask(task_id);
  if (!record) return;
  record->ownership = ownership;
  if (ownership == 1) {
    record->keepAliveDeadline = 0;
  } else if (!record->persistent) {
    record->keepAliveDeadline = now + kHandBackKeepAliveMs;
  }
}

void IxoAgentSpaceManager::SetTaskState(const std::string& task_id,
                                        const std::optional<std::string>& caption,
                                        const std::optional<std::string>& state, uint64_t now) {
  AgentSpaceRecord* record = FindTask(task_id);
  if (!record) return;
  if (caption) record->caption = *caption;
  if (!state) return;
  if (*state == "idle") {
    record->status = "idle";
  } else if (*state == "running") {
    record->status = "running";
    if (!record->persistent && record->ownership != 1) {
      record->keepAliveDeadline = now + kDefaultKeepAliveMs;
    }
  }
}

std::vector<std::string> IxoAgentSpaceManager::ExpiredTasks(uint64_t now) const {
  std::vector<std::string> expired;
  for (const auto& [id, record] : tasks_) {
    if (!record.persistent && record.ownership == 0 && record.keepAliveDeadline != 0 &&
        record.keepAliveDeadline <= now) {
      expired.push_back(id);
    }
  }
  return expired;
}

std::string IxoAgentSpaceManager::PushUserMessage(const std::string& task_id,
                                                  const std::string& text, int64_t ts) {
  AgentSpaceRecord* record = FindTask(task_id);
  if (!record) return std::string();
  UserMessage message;
  message.id = UpperAscii(GenerateRandomUuid());
  message.text = text.size() <= kMaxUserMessageBytes ? text : text.substr(0, kMaxUserMessageBytes);
  message.ts = ts;
  record->userMessages.push_back(message);
  while (record->userMessages.size() > kMaxUserMessages) record->userMessages.pop_front();
  return message.id;
}

std::string IxoAgentSpaceManager::DrainUserMessages(const std::string& task_id) {
  base::ListValue list;
  if (AgentSpaceRecord* record = FindTask(task_id)) {
    for (const UserMessage& message : record->userMessages) {
      base::DictValue entry;
      entry.Set("id", message.id);
      entry.Set("text", message.text);
      entry.Set("ts", static_cast<double>(message.ts));
      list.Append(std::move(entry));
    }
    record->userMessages.clear();
  }
  return Compact(list);
}

bool IxoAgentSpaceManager::QueueUserMessage(const std::string& task_id, const std::string& text) {
  if (!FindTask(task_id)) return false;
  const std::string id = PushUserMessage(task_id, text, UnixTimeMs());
  if (id.empty()) return false;
  base::DictValue payload;
  payload.Set("taskId", task_id);
  payload.Set("id", id);
  // The agent hears the whole text even where the queue keeps only its start.
  payload.Set("text", text);
  if (host_) host_->EmitAgentEvent("agentSpace.userMessage", Compact(payload));
  return true;
}

std::string IxoAgentSpaceManager::TasksJson(uint64_t now) const {
  base::ListValue list;
  for (const auto& [id, record] : tasks_) {
    base::DictValue entry;
    entry.Set("taskId", record.taskId);
    entry.Set("spaceId", record.spaceId);
    entry.Set("number", record.number);
    entry.Set("windowId", static_cast<double>(record.windowId));
    entry.Set("ownership", record.ownership == 1 ? "user" : "agent");
    entry.Set("status", record.status);
    entry.Set("caption", record.caption);
    entry.Set("persistent", record.persistent);
    entry.Set("pendingUserMessages", static_cast<int>(record.userMessages.size()));
    entry.Set("agentName", record.agentName);
    if (record.keepAliveDeadline == 0 || record.ownership == 1) {
      entry.Set("keepAliveRemainingSeconds", base::Value());
    } else {
      const int64_t left = static_cast<int64_t>(record.keepAliveDeadline - now);
      entry.Set("keepAliveRemainingSeconds",
                static_cast<int>(record.keepAliveDeadline > now ? left / 1000 : 0));
    }
    list.Append(std::move(entry));
  }
  return Compact(list);
}

void IxoAgentSpaceManager::MarkAgentActive(const std::string& task_id) {
  if (AgentSpaceRecord* record = FindTask(task_id)) {
    SetEngineAgentActive(*record, record->ownership == 0);
  }
}

void IxoAgentSpaceManager::SetEngineAgentActive(const AgentSpaceRecord& record, bool active) {
  if (framework_) framework_->SetAgentActive(record.windowId, active);
}

void IxoAgentSpaceManager::SetEngineWindowOwned(int64_t window_id, bool owned) {
  if (framework_) framework_->SetWindowAgentOwned(window_id, owned);
}

// ----- Windows -----

void IxoAgentSpaceManager::AdoptWindow(bool is_agent_space, const std::string& task_id,
                                       int64_t window_id, const std::string& profile_id,
                                       const std::string& agent_name, bool persistent,
                                       bool incognito, uint64_t now,
                                       std::string* reply_members) {
  if (is_agent_space) {
    AgentSpaceRecord& record = BindTask(task_id, window_id, profile_id, persistent, now);
    record.agentName = agent_name;
    record.errorMessage.clear();
    record.errorMark = false;
    SetEngineWindowOwned(window_id, task_id == watchTask_);
    const std::string space_id = record.spaceId;
    if (host_) {
      host_->NotifyAgentSpacesChanged();
      host_->PostAutoView();
    }
    if (reply_members) {
      std::string quoted;
      EscapeJsonString(space_id, &quoted);
      *reply_members += R"(,"ownership":"agent","spaceId":)" + quoted;
    }
    return;
  }
  ShadowWindowRecord& shadow = shadows_[task_id];
  shadow.taskId = task_id;
  shadow.windowId = window_id;
  SetEngineWindowOwned(window_id, false);
  shadow.profileId = profile_id;
  shadow.incognito = incognito;
  shadow.createdAt = UnixTimeMs();
  shadow.keepAliveDeadline = std::max(shadow.keepAliveDeadline, now + kDefaultKeepAliveMs);
  LOG(INFO) << "[IxoClient] shadow window created: " << task_id << " window=" << window_id
            << (incognito ? " (incognito)" : "");
  if (reply_members) *reply_members += incognito ? R"(,"incognito":true)" : R"(,"incognito":false)";
}

void IxoAgentSpaceManager::RegisterWindow(const AgentWindow& window, std::string* reply_members) {
  AdoptWindow(window.task_window, window.task_id, window.window, window.profile_id,
              window.agent_name, window.persistent, window.incognito, window.now, reply_members);
}

bool IxoAgentSpaceManager::OnWindowClosed(int64_t window_id) {
  for (auto it = shadows_.begin(); it != shadows_.end(); ++it) {
    if (it->second.windowId == window_id) {
      shadows_.erase(it);
      return true;
    }
  }
  for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
    if (it->second.windowId != window_id) continue;
    const std::string task_id = it->first;
    if (task_id == watchTask_) EndWatch(false, std::string());
    tasks_.erase(task_id);
    if (host_) {
      host_->CloseHandoffPrompt(task_id);
      host_->PostAutoView();
    }
    return true;
  }
  return false;
}

void IxoAgentSpaceManager::Tick(uint64_t now) {
  for (const std::string& task_id : ExpiredTasks(now)) {
    LOG(INFO) << "[IxoClient] agent space expired: " << task_id;
    if (!FindTask(task_id)) continue;
    if (host_) host_->CloseHandoffPrompt(task_id);
    DiscardTask(task_id);
  }
  std::vector<std::string> ended;
  for (const auto& [id, shadow] : shadows_) {
    if (shadow.keepAliveDeadline != 0 && shadow.keepAliveDeadline < now) ended.push_back(id);
  }
  for (const std::string& id : ended) CloseShadow(id, "keep-alive expired");
}

void IxoAgentSpaceManager::CloseTaskWindow(int64_t window_id) {
  if (IxoHostedShell* shell = host_ ? host_->ShellForAgentWindow(window_id) : nullptr) {
    // The shell table resolves 0 to the first live window: never close that.
    if (window_id > 0) shell->CloseShell();
    return;
  }
  if (framework_ && window_id > 0) framework_->CloseWindow(window_id);
}

void IxoAgentSpaceManager::DiscardTask(const std::string& task_id) {
  AgentSpaceRecord* record = FindTask(task_id);
  if (!record) return;
  const bool lent = task_id == watchTask_ && handedOver_;
  if (task_id == watchTask_) EndWatch(false, std::string());
  record = FindTask(task_id);
  if (!record) return;
  const int64_t window_id = record->windowId;
  // A browser still on its way back (behind a slide) finds no task to return
  // to: its window must report its close to the agent's own window.
  if (lent && host_) host_->LinkWindowToShell(window_id, 0);
  tasks_.erase(task_id);
  if (host_) host_->CloseHandoffPrompt(task_id);
  CloseTaskWindow(window_id);
  if (host_) {
    host_->UpdateHousekeepingTimer();
    host_->NotifyAgentSpacesChanged();
  }
}

// ----- Shadow windows -----

void IxoAgentSpaceManager::ExtendShadowKeepAlive(ShadowWindowRecord& record, int32_t ttl_seconds,
                                                 uint64_t now) {
  const uint64_t asked =
      ttl_seconds <= 0
          ? now + kDefaultKeepAliveMs
          : now + static_cast<uint64_t>(std::min(ttl_seconds, kLongestPingSeconds)) * 1000;
  record.keepAliveDeadline = std::max(record.keepAliveDeadline, asked);
}

void IxoAgentSpaceManager::CloseShadow(const std::string& task_id, const std::string& reason) {
  auto it = shadows_.find(task_id);
  if (it == shadows_.end()) return;
  const int64_t window_id = it->second.windowId;
  shadows_.erase(it);
  LOG(INFO) << "[IxoClient] shadow window closed (" << reason << "): " << task_id;
  CloseTaskWindow(window_id);
  if (host_) host_->UpdateHousekeepingTimer();
}

void IxoAgentSpaceManager::CloseAllShadows(const std::string& reason) {
  std::vector<std::string> ids;
  for (const auto& [id, shadow] : shadows_) ids.push_back(id);
  for (const std::string& id : ids) CloseShadow(id, reason);
}

ShadowWindowRecord* IxoAgentSpaceManager::FindShadowByWindow(int64_t window_id) {
  for (auto& [id, shadow] : shadows_) {
    if (shadow.windowId == window_id) return &shadow;
  }
  return nullptr;
}

ShadowWindowRecord* IxoAgentSpaceManager::FindShadow(const std::string& task_id) {
  auto it = shadows_.find(task_id);
  return it == shadows_.end() ? nullptr : &it->second;
}

std::string IxoAgentSpaceManager::ShadowTaskAtWindow(int64_t window) const {
  for (const auto& [id, shadow] : shadows_) {
    if (shadow.windowId == window) return id;
  }
  return std::string();
}

bool IxoAgentSpaceManager::ShadowUsesProfile(const std::string& profile_id) const {
  for (const auto& [task, shadow] : shadows_) {
    if (shadow.profileId == profile_id) return true;
  }
  return false;
}

int64_t IxoAgentSpaceManager::ShadowWindowOfTask(const std::string& task_id) const {
  auto it = shadows_.find(task_id);
  return it == shadows_.end() ? 0 : it->second.windowId;
}

std::string IxoAgentSpaceManager::AgentNameOfTask(const std::string& task_id) const {
  auto it = tasks_.find(task_id);
  return it == tasks_.end() ? std::string() : it->second.agentName;
}

// ----- Ownership and completion -----

void IxoAgentSpaceManager::EmitOwnershipChanged(const std::string& task_id) {
  const AgentSpaceRecord* record = FindTask(task_id);
  if (!record || !host_) return;
  base::DictValue payload;
  payload.Set("taskId", task_id);
  payload.Set("owner", record->ownership == 1 ? "user" : "agent");
  host_->EmitAgentEvent("agentSpace.ownershipChanged", Compact(payload));
}

void IxoAgentSpaceManager::OwnershipMoved(const std::string& task_id) {
  EmitOwnershipChanged(task_id);
  if (host_) host_->CloseHandoffPrompt(task_id);
  RefreshPill();
  if (host_) host_->NotifyAgentSpacesChanged();
}

void IxoAgentSpaceManager::TakeControl(const std::string& task_id) {
  AgentSpaceRecord* record = FindTask(task_id);
  if (!record) return;
  record->ownership = 1;
  record->keepAliveDeadline = 0;
  SetEngineAgentActive(*record, false);
  OwnershipMoved(task_id);
}

void IxoAgentSpaceManager::HandBack(const std::string& task_id) {
  AgentSpaceRecord* record = FindTask(task_id);
  if (!record) return;
  record->ownership = 0;
  if (!record->persistent) record->keepAliveDeadline = NowTick() + kHandBackKeepAliveMs;
  SetEngineAgentActive(*record, true);
  OwnershipMoved(task_id);
}

void IxoAgentSpaceManager::HandOff(const std::string& task_id, const std::string& message) {
  AgentSpaceRecord* record = FindTask(task_id);
  if (!record) return;
  record->ownership = 1;
  record->keepAliveDeadline = 0;
  SetEngineAgentActive(*record, false);
  EmitOwnershipChanged(task_id);
  RefreshPill();
  if (host_) {
    host_->NotifyAgentSpacesChanged();
    host_->ShowHandoffPrompt(task_id, message);
  }
}

void IxoAgentSpaceManager::TakeOver(const std::string& task_id) {
  AgentSpaceRecord* record = FindTask(task_id);
  if (!record || record->ownership != 1) return;
  const uint64_t now = NowTick();
  SetOwnership(task_id, 0, now);
  SetKeepAlive(task_id, 120, now);
  SetEngineAgentActive(*record, true);
  OwnershipMoved(task_id);
}

void IxoAgentSpaceManager::CompleteTask(const std::string& task_id, bool success, bool keep,
                                        const std::string& message) {
  if (host_) host_->CloseHandoffPrompt(task_id);
  AgentSpaceRecord* record = FindTask(task_id);
  if (!record) return;
  if (!keep || !record->persistent) {
    DiscardTask(task_id);
    return;
  }
  if (task_id == watchTask_) EndWatch(true, std::string());
  record = FindTask(task_id);
  if (!record) return;
  record->status = success ? "completed" : "failed";
  record->caption.clear();
  record->errorMessage = success ? std::string() : message;
  record->ownership = 0;
  record->keepAliveDeadline = 0;
  SetEngineAgentActive(*record, false);
  overlay_->CloseAgentOverlay();
  if (host_) {
    host_->NotifyAgentSpacesChanged();
    host_->PostAutoView();
  }
}

void IxoAgentSpaceManager::FinishTask(const std::string& task_id) {
  CompleteTask(task_id, /*success=*/true, /*keep=*/true, std::string());
}

// ----- Watch mode -----

int64_t IxoAgentSpaceManager::WhereShown(const std::string& task_id, bool* in_flight) {
  bool flight = false;
  int64_t shown = 0;
  IxoHostedShell* showing = host_ ? host_->UserShellShowingTask(task_id) : nullptr;
  if (showing) {
    flight = !handedOver_ || task_id != watchTask_;
    shown = host_->ShellIdOf(showing);
  } else if (!handedOver_ && task_id == watchTask_) {
    shown = watchHostWindow_;
  }
  if (in_flight) *in_flight = flight;
  return shown;
}

void IxoAgentSpaceManager::Watch(const std::string& task_id, int64_t shell_window_id) {
  AgentSpaceRecord* record = FindTask(task_id);
  if (!record || !host_) return;
  const bool already_watched = task_id == watchTask_;
  int64_t target_id = shell_window_id;
  IxoHostedShell* asking = host_->ShellForWindow(shell_window_id);
  if (asking && asking->IsAgentShell() && watchHostWindow_ != 0) target_id = watchHostWindow_;

  bool in_flight = false;
  const int64_t shown_in = WhereShown(task_id, &in_flight);
  if (shown_in != 0 && shown_in != target_id) {
    if (in_flight) {
      LOG(INFO) << "[IxoAgent] watch " << task_id
                << ": browser still in flight back to its shell, ignoring";
      return;
    }
    LOG(INFO) << "[IxoAgent] watch " << task_id
              << ": on screen in another window, surfacing it there";
    IxoHostedShell* front = host_->UserShellShowingTask(task_id);
    if (!front) front = host_->ShellForAgentWindow(record->windowId);
    if (front) front->BringToFront();
    if ((record = FindTask(task_id)) && record->errorMark) {
      record->errorMark = false;
      host_->NotifyAgentSpacesChanged();
    }
    return;
  }

  IxoHostedShell* target = host_->ShellForWindow(target_id);
  const bool reuse = handedOver_ && !already_watched && target && target_id == watchHostWindow_ &&
                     target->HandedOverTask() == watchTask_;
  if (!reuse) {
    if (!watchTask_.empty()) EndWatch(true, std::string());
    if (already_watched) {
      // Watching the watched task again from its own window switches it off.
      RefreshPill();
      return;
    }
  }
  record = FindTask(task_id);
  if (!record) return;
  IxoHostedShell* agent_shell = host_->ShellForAgentWindow(record->windowId);
  if (!agent_shell || !agent_shell->IsAgentShell()) return;
  record->errorMark = false;
  target = host_->ShellForWindow(target_id);

  HWND browser = nullptr;
  bool tried = false;
  if (target && !target->IsAgentShell() && target->window_handle() &&
      (reuse || target->HandedOverTask().empty())) {
    tried = true;
    browser = agent_shell->DetachAgentBrowser(reuse, target->window_handle());
    if (reuse && !browser) {
      LOG(INFO) << "[IxoAgent] watch " << task_id
                << ": no browser to hand over to, keeping the watch";
      return;
    }
  }
  if (browser) {
    target->AdoptAgentBrowser(record->spaceId, record->windowId, browser, task_id);
    host_->LinkWindowToShell(record->windowId, target_id);
    watchHostWindow_ = target_id;
    handedOver_ = true;
  } else {
    RECT rect{};
    if (tried && target && GetWindowRect(target->window_handle(), &rect)) {
      agent_shell->ShowAgentShell(true, &rect, target->window_handle());
      watchHostWindow_ = target_id;
    } else {
      agent_shell->ShowAgentShell(true, nullptr, nullptr);
    }
    handedOver_ = false;
  }
  watchTask_ = task_id;
  SetEngineWindowOwned(record->windowId, true);
  RefreshPill();
  host_->NotifyAgentSpacesChanged();
}

int64_t IxoAgentSpaceManager::EndWatch(bool hide_agent_shell, const std::string& restore_space_id) {
  if (watchTask_.empty()) return 0;
  // Cleared before calling out: a browser coming back meanwhile finds no watch.
  const std::string task = std::exchange(watchTask_, std::string());
  const bool handed = std::exchange(handedOver_, false);
  const int64_t host_window = std::exchange(watchHostWindow_, 0);
  overlay_->CloseAgentOverlay();
  if (!host_) return host_window;
  IxoHostedShell* shell = host_->ShellForWindow(host_window);
  if (handed) {
    if (shell && shell->HandedOverTask() == task) shell->ReturnAgentBrowser(restore_space_id);
  } else {
    const AgentSpaceRecord* record = FindTask(task);
    if (hide_agent_shell && record) {
      const int64_t window_id = record->windowId;
      if (IxoHostedShell* agent_shell = host_->ShellForAgentWindow(window_id)) {
        if (agent_shell->IsAgentShell()) agent_shell->ShowAgentShell(false, nullptr, nullptr);
      }
      SetEngineWindowOwned(window_id, false);
    }
    shell = host_->ShellForWindow(host_window);
    if (shell && !shell->IsAgentShell()) shell->ActivateUnlessAgent();
  }
  host_->NotifyAgentSpacesChanged();
  return host_window;
}

void IxoAgentSpaceManager::OnBrowserReturned(const std::string& task_id, HWND browser_window) {
  AgentSpaceRecord* record = FindTask(task_id);
  if (!record) return;
  if (host_) {
    IxoHostedShell* agent_shell = host_->ShellForAgentWindow(record->windowId);
    if (browser_window && IsWindow(browser_window) && agent_shell) {
      agent_shell->ReattachAgentBrowser(browser_window);
    }
    host_->LinkWindowToShell(record->windowId, 0);
  }
  SetEngineWindowOwned(record->windowId, false);
  if (task_id == watchTask_) {
    watchTask_.clear();
    watchHostWindow_ = 0;
    handedOver_ = false;
    overlay_->CloseAgentOverlay();
  }
  if (host_) host_->NotifyAgentSpacesChanged();
}

void IxoAgentSpaceManager::RefreshPill() {
  const AgentSpaceRecord* record = watchTask_.empty() ? nullptr : FindTask(watchTask_);
  if (!record || !host_) {
    overlay_->CloseAgentOverlay();
    return;
  }
  IxoHostedShell* shell = handedOver_ ? host_->ShellForWindow(watchHostWindow_)
                                      : host_->ShellForAgentWindow(record->windowId);
  if (!shell) {
    overlay_->CloseAgentOverlay();
    return;
  }
  const AgentIdentity identity = IdentifyAgent(record->agentName);
  const bool user_has_control = record->ownership == 1;
  std::wstring text = Utf8ToWide(record->caption);
  if (text.empty()) text = user_has_control ? L"Agent paused" : L"Agent is working\u2026";
  if (record->status == "failed") text = L"\u26A0 " + text;
  shell->SetAgentDriving(!user_has_control);
  const std::wstring mark = identity.id.empty() ? std::wstring() : AgentMarkForId(identity.id);
  std::wstring label = L"Running";
  if (user_has_control) {
    label = L"You have control";
  } else if (record->status == "completed") {
    label = L"Done";
  } else if (record->status == "failed") {
    label = L"Error";
  }
  overlay_->ShowAgentOverlay(shell, watchTask_, Utf8ToWide(identity.displayName), text,
                             !user_has_control, mark, label, /*needs_attention=*/false);
}

void IxoAgentSpaceManager::DropOverlayOn(IxoHostedShell* shell) {
  overlay_->CloseAgentOverlayForShell(shell);
}

std::vector<AgentSpaceSummary> IxoAgentSpaceManager::ListSummaries(int64_t window_filter) const {
  auto* self = const_cast<IxoAgentSpaceManager*>(this);
  std::vector<AgentSpaceSummary> summaries;
  for (const auto& [id, record] : tasks_) {
    if (window_filter != 0) {
      const int64_t shown = self->WhereShown(id, nullptr);
      if (shown != 0 && shown != window_filter) continue;
    }
    const AgentIdentity identity = IdentifyAgent(record.agentName);
    AgentSpaceSummary summary;
    summary.taskId = id;
    summary.spaceId = record.spaceId;
    summary.agentName = Utf8ToWide(identity.displayName);
    summary.number = record.number;
    summary.iconText = identity.id.empty() ? std::wstring(L"\xD83E\xDD16")
                                           : AgentMarkForId(identity.id);
    summary.detail = Utf8ToWide(record.caption);
    summary.profileId = record.profileId;
    summary.presented = id == watchTask_;
    summary.state = SummaryState(record);
    summaries.push_back(std::move(summary));
  }
  std::stable_sort(summaries.begin(), summaries.end(),
                   [](const AgentSpaceSummary& a, const AgentSpaceSummary& b) {
                     return a.number < b.number;
                   });
  return summaries;
}

std::vector<IxoAgentSpacesAccess::AgentSpace> IxoAgentSpaceManager::AgentSpaces() const {
  std::vector<AgentSpace> spaces;
  for (const auto& [id, record] : tasks_) {
    AgentSpace space;
    space.task_id = id;
    space.space_id = record.spaceId;
    space.status = record.status;
    space.state = record.ownership;
    space.engine_window = record.windowId;
    space.ordinal = record.number;
    space.profile_id = record.profileId;
    spaces.push_back(std::move(space));
  }
  return spaces;
}

}  // namespace ixo_client
