/*
 * Answers the session restore's questions from the coordinator's live state and moves the
 * coordinator's lifecycle forward as the restore proceeds. BeginRestoring and Settle compare the
 * numeric order of the lifecycle values first, so a late or repeated call does not move it back.
 * The windowless restore runs beside this: RunAfterRestore queues callbacks and arms a timer,
 * Settle either waits for a window or shortens that timer, and EndWindowlessRestore runs the
 * queue. CaptureWindowGroups works the other way and turns the open windows into groups to be
 * saved.
 */
#include "ixo_coordinator_restore_host.h"

#include <algorithm>
#include <utility>

#include "ixo_coordinator.h"
#include "ixo_logging.h"
#include "ixo_space_kinds.h"

namespace ixo_client {

namespace {

constexpr UINT kWindowlessRestoreMs = 15000;

}  // namespace

std::string IxoCoordinatorRestoreHost::ForegroundSpaceId() {
  HWND foreground = GetForegroundWindow();
  std::string first;
  for (IxoHostedShell* shell : c_.shell_table().Live()) {
    std::string space = shell->CurrentSpaceId();
    if (space.empty() || IsIncognitoSpaceId(space) || IsAgentSpaceId(space)) continue;
    if (foreground && shell->window_handle() == foreground) return space;
    // Keeps the first ordinary Space as a fallback while the loop still looks for the window in
    // front. With windows on A, B and C and B in front the result is B; with another program in
    // front it is A.
    if (first.empty()) first = std::move(space);
  }
  return first;
}

std::string IxoCoordinatorRestoreHost::DefaultSpaceId() {
  return c_.services().space_manager().DefaultSpaceId();
}

bool IxoCoordinatorRestoreHost::HasSpace(const std::string& space_id) {
  std::string profile;
  return c_.services().space_manager().FindSpace(space_id, &profile);
}

void IxoCoordinatorRestoreHost::NotifySpacesChanged() { c_.PublishSpacesAndRules(); }

void IxoCoordinatorRestoreHost::StartRestoreTimer(int milliseconds) {
  // The floor of 1 keeps a negative delay from turning into a huge one in the unsigned cast: -5
  // becomes 1 ms.
  c_.ArmControlTimer(kTimerRestoreFallback, static_cast<UINT>(std::max(milliseconds, 1)));
}

void IxoCoordinatorRestoreHost::StopRestoreTimer() { c_.KillControlTimer(kTimerRestoreFallback); }

bool IxoCoordinatorRestoreHost::PlanRestore(const char* reason) {
  return c_.MoveLifecycle(static_cast<int32_t>(Lifecycle::kRestorePlanned), reason);
}

void IxoCoordinatorRestoreHost::BeginRestoring() {
  if (c_.lifecycle() <= static_cast<int32_t>(Lifecycle::kRestorePlanned)) {
    c_.MoveLifecycle(static_cast<int32_t>(Lifecycle::kRestoring), "parked");
  }
}

bool IxoCoordinatorRestoreHost::IsSettled() {
  return c_.lifecycle() >= static_cast<int32_t>(Lifecycle::kSettled);
}

void IxoCoordinatorRestoreHost::RunAfterRestore(const char* reason,
                                                std::function<void()> callback) {
  const char* why = reason ? reason : "";
  if (active_) {
    LOG(INFO) << "[IxoClient] " << why << " waits for the session restore";
    queued_.push_back(std::move(callback));
    return;
  }
  if (c_.shell_table().Live().empty() && c_.framework() && c_.control_window() &&
      c_.access_mode() != 0 && c_.preferences().data().restore_last_session) {
    LOG(INFO) << "[IxoClient] " << why << " with no user window: restoring";
    queued_.push_back(std::move(callback));
    // Set before the restore begins, so a RunAfterRestore call made from inside it joins the queue
    // instead of starting a second restore.
    active_ = true;
    c_.ArmControlTimer(kTimerWindowlessRestore, kWindowlessRestoreMs);
    if (IxoSessionRestore* restore = session_restore()) restore->BeginWindowlessRestore();
    return;
  }
  callback();
}

void IxoCoordinatorRestoreHost::EndWindowlessRestore(const char* reason) {
  c_.KillControlTimer(kTimerWindowlessRestore);
  active_ = false;
  waiting_ = false;
  // The flags are reset and the queue is emptied before any callback runs. A callback may call
  // RunAfterRestore again, and that must not grow the vector this loop walks.
  std::vector<std::function<void()>> callbacks = std::move(queued_);
  queued_.clear();
  LOG(INFO) << "[IxoClient] windowless restore over (" << (reason ? reason : "")
            << "): " << callbacks.size() << " open(s)";
  for (auto& callback : callbacks) {
    if (callback) callback();
  }
}

void IxoCoordinatorRestoreHost::Settle(const char* reason) {
  c_.window_hosting().RepairColdStart(reason);
  if (IxoSessionRestore* restore = session_restore()) restore->clear_repair_space_id();
  // Once the lifecycle is past kRestoring a further Settle skips this block, so the tab archive is
  // not started again.
  if (c_.lifecycle() <= static_cast<int32_t>(Lifecycle::kRestoring)) {
    c_.MoveLifecycle(static_cast<int32_t>(Lifecycle::kSettled), reason);
    c_.MoveLifecycle(static_cast<int32_t>(Lifecycle::kRunning), "settled");
    c_.services().tab_archive().Start();
  }
  if (active_ && c_.control_window()) {
    if (c_.shell_table().FindRecord(0, c_.services().space_manager().DefaultSpaceId())) {
      // The window-request code ends it when that window arrives or fails.
      waiting_ = true;
    } else {
      c_.ArmControlTimer(kTimerWindowlessRestore, 1);
    }
  }
}

bool IxoCoordinatorRestoreHost::CaptureWindowGroups(std::vector<CapturedGroup>* out) {
  if (!out || c_.window_lifecycle().quit_in_progress() ||
      c_.lifecycle() > static_cast<int32_t>(Lifecycle::kRunning)) {
    return false;
  }
  std::vector<std::pair<int64_t, IxoHostedShell*>> live;
  for (const auto& [id, entry] : c_.shell_table().shells()) {
    if (entry.shell && !entry.agent && !entry.incognito) live.emplace_back(id, entry.shell.get());
  }
  HWND foreground = GetForegroundWindow();
  auto front = std::find_if(live.begin(), live.end(), [&](const auto& item) {
    return foreground && item.second->window_handle() == foreground;
  });
  // Moves the foreground window to the head and keeps the others in order: with 3 in front, 1 2 3
  // 4 becomes 3 1 2 4.
  if (front != live.end()) std::rotate(live.begin(), front, front + 1);

  IxoSpaceManagerService& spaces = c_.services().space_manager();
  std::vector<CapturedGroup> groups;
  for (const auto& [id, shell] : live) {
    if (shell->closing()) continue;
    CapturedGroup group;
    group.slot = id;
    const std::map<std::string, ixo_framework::WindowId> browsers = shell->SpaceBrowsers();
    for (const std::string& space : shell->SpaceOrder()) {
      if (IsAgentSpaceId(space) || IsIncognitoSpaceId(space)) continue;
      auto it = browsers.find(space);
      std::string profile;
      if (it == browsers.end() || it->second < 1 || !spaces.FindSpace(space, &profile)) continue;
      group.windows.push_back(SavedWindow{space, profile, it->second});
    }
    if (group.windows.empty()) continue;
    auto has = [&](const std::string& space) {
      return std::any_of(group.windows.begin(), group.windows.end(),
                         [&](const SavedWindow& w) { return w.space_id == space; });
    };
    const std::string current = shell->CurrentSpaceId();
    const std::string last_user = shell->LastUserSpaceId();
    // The active Space must be among the saved windows. If the window shows an incognito Space,
    // which was filtered out above, the last user Space is taken, and failing that the first saved
    // one.
    group.active_space_id = has(current)     ? current
                            : has(last_user) ? last_user
                                             : group.windows.front().space_id;
    groups.push_back(std::move(group));
  }
  *out = std::move(groups);
  return !out->empty();
}

IxoSessionRestore* IxoCoordinatorRestoreHost::session_restore() { return c_.session_restore(); }

}  // namespace ixo_client
