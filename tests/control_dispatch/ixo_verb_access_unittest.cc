/*
 * Checks by table how a verb call's payload becomes a target and whether an agent may act on it.
 * ResolveTarget turns the payload into a window, task or Space, and CheckAccess weighs that target
 * against the verb's spec and the agent's access bits. The second table feeds real ResolveTarget
 * results into CheckAccess, so a change in resolution can also move access results.
 */
#include "ixo_verb_access.h"

#include <gtest/gtest.h>

#include "ixo_control_dispatch_fixture.h"
#include "ixo_json_reader.h"

namespace ixo_client {
namespace {

using ixo_test::FakeDispatchHost;
namespace acc = ixo_access;
namespace fl = ixo_verb_flags;

// The literal must parse to a JSON object, as the result is dereferenced unchecked.
base::DictValue Payload(const char* json) { return *ParseJsonDict(json, 0, 20); }

TEST(IxoResolveTargetTest, PayloadKeysResolveToTheirWindowTaskOrSpace) {
  FakeDispatchHost world;
  world.AddStandardShells();
  struct Case {
    const char* payload;
    bool useDefault;
    IxoTargetKind kind;
    int64_t shell, browser;
    const char* task;
    const char* space;
    const char* error;
  };
  // The keys have an order: taskId wins, and an unknown one fails without falling back to
  // windowId. A windowId may name a shell (1 gives browser 11) or a browser, and fractions are
  // cut, so 12.9 means 12, while 1e300 is invalid. A Space beside a window must match it: 12 shows
  // s2, so adding s1 fails although the window's details are still filled in.
  const Case cases[] = {
      {R"({"taskId":"t1"})", false, IxoTargetKind::kAgentTask, 3, 31, "t1", "", ""},
      {R"({"taskId":"sh1"})", false, IxoTargetKind::kShadowTask, 4, 41, "sh1", "", ""},
      {R"({"taskId":"nope","windowId":1})", false, IxoTargetKind::kAgentTask, 0, 0, "nope", "",
       "unknown_task"},
      {R"({"windowId":1})", false, IxoTargetKind::kUser, 1, 11, "", "s1", ""},
      {R"({"windowId":12.9})", false, IxoTargetKind::kUser, 1, 12, "", "s2", ""},
      {R"({"windowId":12,"spaceId":"s1"})", false, IxoTargetKind::kUser, 1, 12, "", "s2",
       "window_not_open"},
      {R"({"windowId":31})", false, IxoTargetKind::kAgentTask, 3, 31, "t1", "", ""},
      {R"({"windowId":41})", false, IxoTargetKind::kShadowTask, 4, 41, "sh1", "", ""},
      {R"({"windowId":99})", false, IxoTargetKind::kUser, 0, 0, "", "", "window_not_open"},
      {R"({"windowId":1e300})", false, IxoTargetKind::kUser, 0, 0, "", "", "invalid_payload"},
      {R"({"space":"s2"})", false, IxoTargetKind::kUser, 1, 12, "", "s2", ""},
      {R"({"spaceId":"gone"})", false, IxoTargetKind::kUser, 0, 0, "", "gone", "space_not_open"},
      {R"({})", true, IxoTargetKind::kUser, 1, 11, "", "s1", ""},
      {R"({})", false, IxoTargetKind::kUser, 0, 0, "", "", "invalid_payload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    const IxoVerbTarget t = ResolveTarget(world, Payload(c.payload), c.useDefault);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.shell, c.shell);
    EXPECT_EQ(t.browserId, c.browser);
    EXPECT_EQ(t.taskId, c.task);
    EXPECT_EQ(t.spaceId, c.space);
    EXPECT_EQ(t.error, c.error);
    // The flag must agree with the error code in both directions, so the table needs no column for
    // it.
    EXPECT_EQ(t.invalidPayload, std::string(c.error) == "invalid_payload");
  }
  // With no shells left, even a call that allows the default window has nothing to resolve to.
  world.shells.clear();
  EXPECT_EQ(ResolveTarget(world, Payload("{}"), true).error, "no_window");
}

TEST(IxoCheckAccessTest, LevelsClassesAndFlagsDecideTheRefusal) {
  FakeDispatchHost world;
  world.AddStandardShells();
  // Makes this guid a folder; "row" is not one, which separates the two guid cases below.
  world.folders.insert("folder-guid");
  const uint32_t plain = AgentAccessBits(false, false);
  const uint32_t spaces = AgentAccessBits(true, false);
  const uint32_t dev = AgentAccessBits(true, true);
  // Each setting only adds bits: 0xC1 to 0xC7 adds 0x06, and 0xC7 to 0xD7 adds 0x10.
  EXPECT_EQ(plain, 0xC1u);
  EXPECT_EQ(spaces, 0xC7u);
  EXPECT_EQ(dev, 0xD7u);
  // An empty code means the call is allowed; owned is the ownership callback's answer, and acting
  // tells whether the capability is handed on.
  struct Case {
    const char* name;
    IxoVerbAccessSpec spec;
    uint32_t access;
    const char* payload;
    bool owned;
    const char* code;
    bool acting;
  };
  // An empty payload resolves to a user target with an error, which level 0 lets through and level
  // 3 refuses as out of scope. On an owned task a user-Space verb passes with plain access, unless
  // kOwnClassOnTask keeps the verb's own class in force. For kOutPathNeedsHost the key's presence
  // counts, not its value, so a null outPath is refused too.
  const Case cases[] = {
      {"level 0 agentSpace", {0, acc::kAgentSpace, 0}, plain, "{}", true, "", false},
      {"task verb on a user target", {3, acc::kAgentSpace, 0}, spaces, "{}", true,
       "scope_not_allowed", false},
      {"task verb on own task", {3, acc::kAgentSpace, 0}, plain, R"({"taskId":"t1"})", true, "",
       false},
      {"task verb on another's task", {3, acc::kAgentSpace, 0}, plain, R"({"taskId":"t1"})",
       false, "not_owner", false},
      {"user verb on task needs only agentSpace", {7, acc::kUserSpaceWrite, fl::kActingCapability},
       plain, R"({"taskId":"t1"})", true, "", false},
      {"a user Space beside the task", {7, acc::kUserSpaceRead, 0}, spaces,
       R"({"taskId":"t1","spaceId":"s1"})", true, "scope_not_allowed", false},
      {"an unknown Space beside the task", {7, acc::kUserSpaceRead, 0}, spaces,
       R"({"taskId":"t1","space":"gone"})", true, "scope_not_allowed", false},
      {"a window id beside the task is the target's to ignore", {7, acc::kUserSpaceWrite, 0},
       plain, R"({"taskId":"t1","windowId":1})", true, "", false},
      {"own class on task", {3, acc::kUserSpaceWrite, fl::kOwnClassOnTask}, plain,
       R"({"taskId":"sh1"})", true, "user_space_operations_disabled", false},
      {"user write without the setting", {7, acc::kUserSpaceWrite, 0}, plain,
       R"({"spaceId":"s1"})", true, "user_space_operations_disabled", false},
      {"user write, acting capability", {7, acc::kUserSpaceWrite, fl::kActingCapability}, spaces,
       R"({"spaceId":"s1"})", true, "", true},
      {"incognito window", {7, acc::kUserSpaceRead, 0}, spaces, R"({"windowId":2})", true,
       "scope_not_allowed", false},
      {"incognito Space", {7, acc::kUserSpaceRead, 0}, spaces,
       R"({"spaceId":"space.incognito.a"})", true, "scope_not_allowed", false},
      {"destructive on user target", {7, acc::kUserSpaceWrite, fl::kDestructiveOnUser}, spaces,
       R"({"spaceId":"s1"})", true, "test_rig_only", false},
      {"outPath needs host", {3, acc::kAgentSpace, fl::kOutPathNeedsHost}, plain,
       R"({"taskId":"t1","outPath":null})", true, "test_rig_only", false},
      {"webPath needs host", {3, acc::kAgentSpace, fl::kOutPathNeedsHost}, plain,
       R"({"taskId":"t1","webPath":"\\\\server\\share\\a.png"})", true, "test_rig_only", false},
      {"no outPath", {3, acc::kAgentSpace, fl::kOutPathNeedsHost}, plain, R"({"taskId":"t1"})",
       true, "", false},
      {"folder guid", {0, acc::kUserSpaceWrite, fl::kFolderGuidDestructive}, spaces,
       R"({"guid":"folder-guid"})", true, "test_rig_only", false},
      {"bookmark guid", {0, acc::kUserSpaceWrite, fl::kFolderGuidDestructive}, spaces,
       R"({"guid":"row"})", true, "", false},
      {"app settings off", {0, acc::kAppSettings, 0}, spaces, "{}", true, "capability_required",
       false},
      {"app settings with developer mode", {0, acc::kAppSettings, 0}, dev, "{}", true, "", false},
      {"host verb", {0, acc::kHost, 0}, dev, "{}", true, "test_rig_only", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const base::DictValue payload = Payload(c.payload);
    // No default window here, so a payload that names nothing stays unresolved instead of landing
    // on the user's window.
    const IxoVerbTarget target = ResolveTarget(world, payload, false);
    const IxoAccessDecision d = CheckAccess(world, c.access, "cap", c.spec, payload, target,
                                            [&](const std::string&) { return c.owned; });
    EXPECT_EQ(d.code, c.code);
    // The capability comes back only for an allowed, flagged verb on a user target; the same flag
    // on the agent's own task leaves it empty.
    EXPECT_EQ(d.actingCapability, c.acting ? "cap" : "");
  }
}

}  // namespace
}  // namespace ixo_client
