// Verb targets and the access check: which window, browser, task or Space a
// verb call is about, and whether an agent connection may make that call.
// Pure logic over IxoVerbTargetWorld (the shell table, tasks and Spaces as the
// dispatcher sees them); user-interface thread. Nothing here throws or logs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ixo_json_value.h"

namespace ixo_client {

// Access classes of verbs and of connections.
namespace ixo_access {
constexpr uint32_t kAgentSpace = 0x01;
constexpr uint32_t kUserSpaceRead = 0x02;
constexpr uint32_t kUserSpaceWrite = 0x04;
constexpr uint32_t kDestructive = 0x08;
constexpr uint32_t kAppSettings = 0x10;
constexpr uint32_t kHost = 0x20;
constexpr uint32_t kCredentialFill = 0x40;
constexpr uint32_t kCredentialReveal = 0x80;
constexpr uint32_t kAll = 0xFFFFFFFFu;
}  // namespace ixo_access

// Verb record flags the access stage reads.
namespace ixo_verb_flags {
constexpr uint32_t kActingCapability = 0x01;
constexpr uint32_t kDestructiveOnUser = 0x02;
constexpr uint32_t kDefaultWindow = 0x04;
constexpr uint32_t kOutPathNeedsHost = 0x08;
constexpr uint32_t kFolderGuidDestructive = 0x10;
constexpr uint32_t kOwnClassOnTask = 0x20;
}  // namespace ixo_verb_flags

// An agent connection's classes under the current settings; agents never hold
// destructive or host.
uint32_t AgentAccessBits(bool user_spaces, bool developer_mode);

// The code an agent is refused with for the classes it lacks; empty for none.
std::string AccessRefusalCode(uint32_t missing);

// What the access stage needs of a verb's registry record.
struct IxoVerbAccessSpec {
  int level = 0;  // bit 0x1 agent task, 0x2 shadow task, 0x4 user target
  uint32_t access = ixo_access::kAgentSpace;
  uint32_t flags = 0;
};

enum class IxoTargetKind : int { kAgentTask = 0, kShadowTask = 1, kUser = 2 };

struct IxoVerbTarget {
  int64_t shell = 0;  // shell window id; 0 when none
  bool shellIncognito = false;
  int64_t browserId = 0;
  IxoTargetKind kind = IxoTargetKind::kUser;
  std::string taskId;
  std::string spaceId;
  std::string error;  // empty when resolved
  bool invalidPayload = false;
};

// The shell table, agent tasks and Spaces as target resolution reads them.
class IxoVerbTargetWorld {
 public:
  struct Shell {
    int64_t id = 0;  // shell window id
    bool agent = false;
    bool incognito = false;
    int64_t activeBrowser = 0;
  };
  // Accepts a shell window id or an engine window id; `by_shell_id` says which.
  virtual std::optional<Shell> ResolveShell(int64_t window, bool* by_shell_id) = 0;
  virtual std::optional<Shell> ShellShowingBrowser(int64_t browser_id) = 0;
  virtual std::optional<Shell> FirstLiveShell() = 0;
  virtual std::string SpaceShownUnder(int64_t shell_id, int64_t browser_id) = 0;
  virtual std::string CurrentSpaceOf(int64_t shell_id) = 0;
  // 0 or less when no window shows the Space.
  virtual int64_t EngineWindowForSpace(const std::string& space_id) = 0;
  // The task window id of an agent task / the shadow window id of a shadow task.
  virtual std::optional<int64_t> AgentTaskWindow(const std::string& task_id) = 0;
  virtual std::optional<int64_t> ShadowTaskWindow(const std::string& task_id) = 0;
  virtual std::string AgentTaskAtWindow(int64_t browser_id) = 0;
  virtual std::string ShadowTaskAtWindow(int64_t browser_id) = 0;
  virtual int64_t EngineWindowOfShellOr(int64_t window) = 0;
  virtual bool IsFolderRow(const std::string& guid) = 0;

 protected:
  ~IxoVerbTargetWorld() = default;
};

IxoVerbTarget ResolveTarget(IxoVerbTargetWorld& world, const base::DictValue& payload,
                            bool use_default_window);

struct IxoAccessDecision {
  std::string code;              // empty when allowed
  std::string actingCapability;  // told to the engine around the handler
  std::string spaceUsed;         // a user Space the call works in
};

// For agent connections only. `task_accessible` answers the ownership rule.
IxoAccessDecision CheckAccess(IxoVerbTargetWorld& world, uint32_t connection_access,
                              const std::string& connection_capability,
                              const IxoVerbAccessSpec& spec, const base::DictValue& payload,
                              const IxoVerbTarget& target,
                              const std::function<bool(const std::string&)>& task_accessible);

bool IsIncognitoSpace(const std::string& space_id);

}  // namespace ixo_client
