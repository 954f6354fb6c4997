/*
 * Works out which window, browser, task or Space a verb payload is about, then decides whether a
 * connection's access bits cover the call. ResolveTarget notes trouble as an error string inside
 * the target instead of stopping, and CheckAccess takes that target, so resolution has to come
 * first. A string taskId outranks a window number, which outranks a Space, and the default window
 * comes last. CheckAccess tests the kind of target, then task ownership, and the access classes
 * last, so a refusal names the first of these that fails.
 */
#include "ixo_verb_access.h"

#include <cmath>

namespace ixo_client {
namespace {

using Shell = IxoVerbTargetWorld::Shell;

// Truncated toward zero; a value outside 64 bits counts as no window rather
// than an undefined conversion.
int64_t WindowNumber(const base::DictValue& payload, const char* key) {
  const std::optional<double> value = payload.FindDouble(key);
  // The 9.2e18 limit sits just under 2^63 (about 9.223e18), so the cast below cannot overflow. A
  // fraction such as 0.5 becomes 0 and so also reads as no window.
  if (!value || !std::isfinite(*value) || std::fabs(*value) >= 9.2e18) return 0;
  return static_cast<int64_t>(*value);
}

std::string StringMember(const base::DictValue& payload, const char* key) {
  const std::string* value = payload.FindString(key);
  return value ? *value : std::string();
}

void TakeShell(const Shell& shell, IxoVerbTarget* target) {
  target->shell = shell.id;
  target->shellIncognito = shell.incognito;
}

// A task's window is an engine window id. Shell ids come from another
// counter, so taking it as a shell id first would pick whichever shell
// happens to carry the same number (the watcher's, while a task is watched).
bool ResolveTaskWindow(IxoVerbTargetWorld& world, int64_t window, IxoVerbTarget* target) {
  if (std::optional<Shell> shell = world.ShellShowingBrowser(window)) {
    TakeShell(*shell, target);
    target->browserId = window;
    return true;
  }
  bool by_id = false;
  if (std::optional<Shell> shell = world.ResolveShell(window, &by_id)) {
    TakeShell(*shell, target);
    target->browserId = world.EngineWindowOfShellOr(window);
    return true;
  }
  return false;
}

// The kind is set before any lookup, so a task that is not found still reaches CheckAccess as a
// task target (level bit 0x1) with its id, not as a user target.
void ResolveTask(IxoVerbTargetWorld& world, const std::string& task_id, IxoVerbTarget* target) {
  target->taskId = task_id;
  target->kind = IxoTargetKind::kAgentTask;
  // A known agent task settles the matter: if its window does not resolve, the shadow tasks are
  // not tried.
  if (std::optional<int64_t> window = world.AgentTaskWindow(task_id)) {
    if (!ResolveTaskWindow(world, *window, target)) target->error = "unknown_task";
    return;
  }
  if (std::optional<int64_t> window = world.ShadowTaskWindow(task_id)) {
    if (ResolveTaskWindow(world, *window, target)) {
      target->kind = IxoTargetKind::kShadowTask;
      return;
    }
  }
  target->error = "unknown_task";
}

void ResolveWindow(IxoVerbTargetWorld& world, int64_t window, const std::string& space,
                   IxoVerbTarget* target) {
  bool by_shell_id = false;
  const std::optional<Shell> shell = world.ResolveShell(window, &by_shell_id);
  if (!shell) {
    target->error = "window_not_open";
    return;
  }
  TakeShell(*shell, target);
  // A shell id stands for its active browser, while an engine id is kept as given: shell 5 with
  // active browser 40 gives 40, and passing 40 gives 40.
  target->browserId = by_shell_id ? shell->activeBrowser : window;
  if (shell->agent) {
    target->kind = IxoTargetKind::kAgentTask;
    // Shadow tasks are asked first, so a window that both lookups know is a shadow task and needs
    // level bit 0x2 instead of 0x1.
    if (std::string task = world.ShadowTaskAtWindow(target->browserId); !task.empty()) {
      target->kind = IxoTargetKind::kShadowTask;
      target->taskId = task;
    } else {
      target->taskId = world.AgentTaskAtWindow(target->browserId);
    }
    return;
  }
  target->spaceId = world.SpaceShownUnder(shell->id, target->browserId);
  // A Space given beside a window is a condition, not a request to switch. On a mismatch spaceId
  // still holds the Space really shown.
  if (!space.empty() && space != target->spaceId) target->error = "window_not_open";
}

// A Space named beside a task must be the task's own: handlers read it, and
// the access check passed on the task alone. (A window id beside a task is
// ignored: the handlers act on the target's window, and callers pass one.)
bool NamesOnlyTheTask(IxoVerbTargetWorld& world, const base::DictValue& payload,
                      const IxoVerbTarget& target) {
  for (const char* key : {"spaceId", "space"}) {
    const std::string space = StringMember(payload, key);
    if (space.empty()) continue;
    const int64_t browser = world.EngineWindowForSpace(space);
    // An unresolved target has browserId 0, so without the first test a Space with no window would
    // match it.
    if (browser <= 0 || browser != target.browserId) return false;
  }
  return true;
}

}  // namespace

// With both settings off the result is 0x01 | 0x40 | 0x80 = 0xC1; user Spaces add 0x06 and
// developer mode adds 0x10, giving 0xD7 with both.
uint32_t AgentAccessBits(bool user_spaces, bool developer_mode) {
  using namespace ixo_access;
  uint32_t bits = kAgentSpace | kCredentialFill | kCredentialReveal;
  if (user_spaces) bits |= kUserSpaceRead | kUserSpaceWrite;
  if (developer_mode) bits |= kAppSettings;
  return bits;
}

std::string AccessRefusalCode(uint32_t missing) {
  using namespace ixo_access;
  if (missing == 0) return std::string();
  // The order decides which code is shown: missing 0x0C reports the user-Space setting, missing
  // 0x08 alone reports test_rig_only.
  if (missing & (kUserSpaceRead | kUserSpaceWrite)) return "user_space_operations_disabled";
  if (missing & (kDestructive | kHost)) return "test_rig_only";
  return "capability_required";
}

bool IsIncognitoSpace(const std::string& space_id) {
  return space_id.rfind("space.incognito.", 0) == 0;
}

IxoVerbTarget ResolveTarget(IxoVerbTargetWorld& world, const base::DictValue& payload,
                            bool use_default_window) {
  IxoVerbTarget target;
  if (const std::string* task = payload.FindString("taskId")) {
    ResolveTask(world, *task, &target);
    return target;
  }
  std::string space = StringMember(payload, "spaceId");
  // The fallback depends on spaceId not being a string, so an empty spaceId still counts as given
  // and `space` is not read.
  if (!payload.FindString("spaceId")) space = StringMember(payload, "space");
  const int64_t window = WindowNumber(payload, "windowId");
  if (window != 0) {
    ResolveWindow(world, window, space, &target);
    return target;
  }
  if (!space.empty()) {
    target.spaceId = space;
    target.browserId = world.EngineWindowForSpace(space);
    if (target.browserId <= 0) {
      target.error = "space_not_open";
    } else if (std::optional<Shell> shell = world.ShellShowingBrowser(target.browserId)) {
      TakeShell(*shell, &target);
    }
    return target;
  }
  if (!use_default_window) {
    target.error = "invalid_payload";
    target.invalidPayload = true;
    return target;
  }
  const std::optional<Shell> shell = world.FirstLiveShell();
  if (!shell) {
    target.error = "no_window";
    return target;
  }
  TakeShell(*shell, &target);
  target.browserId = shell->activeBrowser;
  target.spaceId = world.CurrentSpaceOf(shell->id);
  return target;
}

IxoAccessDecision CheckAccess(IxoVerbTargetWorld& world, uint32_t connection_access,
                              const std::string& connection_capability,
                              const IxoVerbAccessSpec& spec, const base::DictValue& payload,
                              const IxoVerbTarget& target,
                              const std::function<bool(const std::string&)>& task_accessible) {
  using namespace ixo_access;
  IxoAccessDecision decision;
  const bool host = (connection_access & kHost) != 0;
  uint32_t required = spec.access;
  bool user_side = true;
  std::string space_used;
  if (spec.level != 0) {
    const int kind_bit = target.kind == IxoTargetKind::kAgentTask    ? 0x1
                         : target.kind == IxoTargetKind::kShadowTask ? 0x2
                                                                     : 0x4;
    if ((spec.level & kind_bit) == 0) {
      decision.code = "scope_not_allowed";
      return decision;
    }
    if (target.kind == IxoTargetKind::kUser) {
      if (!host && (target.shellIncognito || IsIncognitoSpace(target.spaceId))) {
        decision.code = "scope_not_allowed";
        return decision;
      }
      if (target.error.empty()) space_used = target.spaceId;
      if (spec.flags & ixo_verb_flags::kDestructiveOnUser) required |= kDestructive;
    } else {
      // Work on a task replaces the verb's own class with kAgentSpace, unless the record asks to
      // keep it.
      required = (spec.flags & ixo_verb_flags::kOwnClassOnTask) ? spec.access : kAgentSpace;
      if (!target.taskId.empty() && !task_accessible(target.taskId)) {
        decision.code = "not_owner";
        return decision;
      }
      if (!host && !NamesOnlyTheTask(world, payload, target)) {
        decision.code = "scope_not_allowed";
        return decision;
      }
      user_side = false;
    }
  }
  // An image path read into the capture is a file read of the caller's
  // choosing (a share's address included), as the output path is a write.
  if ((spec.flags & ixo_verb_flags::kOutPathNeedsHost) &&
      (payload.Find("outPath") || payload.Find("webPath"))) {
    // Added after the target branch, because the task side overwrites `required` and would lose
    // this bit.
    required |= kHost;
  }
  if (spec.flags & ixo_verb_flags::kFolderGuidDestructive) {
    if (const std::string* guid = payload.FindString("guid"); guid && world.IsFolderRow(*guid)) {
      required |= kDestructive;
    }
  }
  // For a verb with class 0x04 that is destructive on user targets, required is 0x0C. An agent
  // with 0xC7 lacks 0x08 and gets test_rig_only; on its own task the same verb needs 0x01 and
  // passes.
  const uint32_t missing = required & ~connection_access;
  if (missing != 0) {
    decision.code = AccessRefusalCode(missing);
    return decision;
  }
  if (!host && user_side && (spec.flags & ixo_verb_flags::kActingCapability)) {
    decision.actingCapability = connection_capability;
  }
  decision.spaceUsed = space_used;
  return decision;
}

}  // namespace ixo_client
