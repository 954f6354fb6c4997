/*
 * Holds the fixed table of agent verbs and runs calls against it. FindVerb picks a record by name
 * and by which keys the payload carries, AccessSpec hands its level, classes and flags to the
 * access check, and RunRegistryVerb validates the payload, calls the bound handler and fills in a
 * reason for failures. RegisterRegistryVerb ties a handler to an existing record, so a verb has to
 * be in the table before a handler can be attached. The table is constant data; the bound handlers
 * live in the dispatcher.
 */
#include "ixo_verb_registry.h"

#include <string>
#include <utility>

#include "ixo_control_dispatcher.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"

namespace ixo_client {
namespace {

// Parameter lists, named after their record's position.
constexpr IxoVerbParam kParams0[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
    {"ttlSeconds", IxoVerbKind::kNumber, false, ""},
};

// For agentSpace.create. A caller may send `profileName` instead of `profileId`; handlers find
// either under `profileId`, and `profileId` wins when both are present.
constexpr IxoVerbParam kParams4[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
    {"profileId", IxoVerbKind::kString, false, "profileName"},
    {"agentProfile", IxoVerbKind::kBoolean, false, ""},
    {"persistent", IxoVerbKind::kBoolean, false, ""},
    {"agentName", IxoVerbKind::kString, false, ""},
};

// For agentSpace.complete. Apart from taskId all fields are optional, so a missing `keep` can be
// told from false with GetOptionalBool.
constexpr IxoVerbParam kParams5[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
    {"status", IxoVerbKind::kString, false, ""},
    {"keep", IxoVerbKind::kBoolean, false, ""},
    {"message", IxoVerbKind::kString, false, ""},
};

// For agentSpace.getOwnership, a level 0 verb: CheckAccess runs no target or ownership test, and
// taskId may be left out.
constexpr IxoVerbParam kParams6[] = {
    {"taskId", IxoVerbKind::kString, false, ""},
};

// For agentSpace.handoff. Level 3 limits it to task targets; a user window is refused with
// scope_not_allowed.
constexpr IxoVerbParam kParams7[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
    {"message", IxoVerbKind::kString, false, ""},
};

constexpr IxoVerbParam kParams8[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
};

// For agentSpace.setState. Validate checks that `state` is a string, not which words it may hold.
constexpr IxoVerbParam kParams9[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
    {"caption", IxoVerbKind::kString, false, ""},
    {"state", IxoVerbKind::kString, false, ""},
};

// For agentSpace.log. `text` and `entries` are both optional, so a payload with neither still
// passes Validate.
constexpr IxoVerbParam kParams10[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
    {"text", IxoVerbKind::kString, false, ""},
    {"entries", IxoVerbKind::kList, false, ""},
    {"kind", IxoVerbKind::kString, false, ""},
    {"detail", IxoVerbKind::kString, false, ""},
    {"agent", IxoVerbKind::kString, false, ""},
    {"touch", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.markError; `message` may be missing or empty, since only required strings must
// have content.
constexpr IxoVerbParam kParams11[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
    {"message", IxoVerbKind::kString, false, ""},
};

constexpr IxoVerbParam kParams12[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
};

// For agentSpace.userMessage. It needs kHost, which AgentAccessBits does not grant, so agents get
// test_rig_only even for their own task.
constexpr IxoVerbParam kParams13[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
    {"text", IxoVerbKind::kString, true, ""},
};

// For agentSpace.openTab. An empty url is refused here, but its form is not checked.
constexpr IxoVerbParam kParams14[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
    {"url", IxoVerbKind::kString, true, ""},
};

// For agentSpace.panelSize, open to task targets only (level 3).
constexpr IxoVerbParam kParams16[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
};

// For agentSpace.cursor. Both coordinates must be present, and 0 counts as present. kNumber keeps
// fractions when read with GetDouble.
constexpr IxoVerbParam kParams17[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
    {"x", IxoVerbKind::kNumber, true, ""},
    {"y", IxoVerbKind::kNumber, true, ""},
};

// For agentSpace.effect. Which of the numbers a `kind` needs is not expressed here, so a call with
// `kind` alone passes Validate.
constexpr IxoVerbParam kParams18[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
    {"kind", IxoVerbKind::kString, true, ""},
    {"x", IxoVerbKind::kNumber, false, ""},
    {"y", IxoVerbKind::kNumber, false, ""},
    {"w", IxoVerbKind::kNumber, false, ""},
    {"h", IxoVerbKind::kNumber, false, ""},
    {"dy", IxoVerbKind::kNumber, false, ""},
};

// For agentSpace.captureWindow, whose 0x8 flag makes CheckAccess demand kHost when outPath or
// webPath is present, whatever its type. That test looks up these exact keys, so an alias added
// here would not be seen by it.
constexpr IxoVerbParam kParams19[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
    {"outPath", IxoVerbKind::kString, false, ""},
    {"webPath", IxoVerbKind::kString, false, ""},
};

// For agentSpace.readerArticle. `space` has to stay the alias of spaceId, because ResolveTarget
// and NamesOnlyTheTask look for those two keys by name in the raw payload.
constexpr IxoVerbParam kParams20[] = {
    {"taskId", IxoVerbKind::kString, false, ""},
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"targetId", IxoVerbKind::kString, false, ""},
    {"includeHTML", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.readerDocument. On a user target it needs kUserSpaceRead, on a task just
// kAgentSpace.
constexpr IxoVerbParam kParams21[] = {
    {"taskId", IxoVerbKind::kString, false, ""},
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"targetId", IxoVerbKind::kString, false, ""},
    {"includeHTML", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.shadow.create. Flag 0x20 keeps the verb's own classes on a task, so an agent
// without user-Space rights is refused though the target is its own.
constexpr IxoVerbParam kParams24[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
    {"profileId", IxoVerbKind::kString, false, "profileName"},
    {"agentProfile", IxoVerbKind::kBoolean, false, ""},
    {"incognito", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.shadow.openTab, with classes 0x01 | 0x04 = 0x05. An agent holding 0xC1 lacks 0x04
// and gets user_space_operations_disabled.
constexpr IxoVerbParam kParams25[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
    {"url", IxoVerbKind::kString, true, ""},
};

// For agentSpace.shadow.ping. The fields match the keyed agentSpace.ping record, but this one also
// needs kUserSpaceWrite.
constexpr IxoVerbParam kParams26[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
    {"ttlSeconds", IxoVerbKind::kNumber, false, ""},
};

// For agentSpace.shadow.close. Unlike create, openTab and ping it needs only kAgentSpace, so an
// agent can still close its shadow window once user-Space rights are switched off.
constexpr IxoVerbParam kParams27[] = {
    {"taskId", IxoVerbKind::kString, true, ""},
};

// For agentSpace.resolveTabIds. The list is optional, and GetStringList gives an empty vector for
// both a missing and an empty list.
constexpr IxoVerbParam kParams28[] = {
    {"targetIds", IxoVerbKind::kStringList, false, ""},
};

// For agentSpace.getJavaScriptDialogState. ResolveTarget does not read targetId, so the access
// stage decides on kAgentSpace alone.
constexpr IxoVerbParam kParams29[] = {
    {"targetId", IxoVerbKind::kString, true, ""},
};

// For agentSpace.handleJavaScriptDialog. `accept` is optional, so its default is the handler's
// choice; a string such as "true" is refused.
constexpr IxoVerbParam kParams30[] = {
    {"targetId", IxoVerbKind::kString, true, ""},
    {"accept", IxoVerbKind::kBoolean, false, ""},
    {"promptText", IxoVerbKind::kString, false, ""},
};

// For agentSpace.contentBlocking.get. Like the other records with kHost it answers an agent
// connection with test_rig_only.
constexpr IxoVerbParam kParams33[] = {
    {"profileId", IxoVerbKind::kString, true, ""},
    {"refresh", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.contentBlocking.set. The settings are all optional and independent here; nothing
// in the list ties `checked` to `list` or `enabled` to `category`.
constexpr IxoVerbParam kParams34[] = {
    {"profileId", IxoVerbKind::kString, true, ""},
    {"category", IxoVerbKind::kString, false, ""},
    {"enabled", IxoVerbKind::kBoolean, false, ""},
    {"list", IxoVerbKind::kString, false, ""},
    {"checked", IxoVerbKind::kBoolean, false, ""},
    {"download", IxoVerbKind::kStringList, false, ""},
    {"refreshLists", IxoVerbKind::kBoolean, false, ""},
    {"addCustomList", IxoVerbKind::kObject, false, ""},
    {"removeCustomList", IxoVerbKind::kString, false, ""},
};

// For agentSpace.contentBlocking.siteMenu. An absent `blocking` differs from false if read with
// GetOptionalBool.
constexpr IxoVerbParam kParams35[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"blocking", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.history.page. `begin` and `end` are strings here but numbers in kParams37, so the
// two payloads are not interchangeable. spaceId has no alias, so a `space` key is not found
// through it.
constexpr IxoVerbParam kParams36[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"action", IxoVerbKind::kString, false, ""},
    {"keyword", IxoVerbKind::kString, false, ""},
    {"host", IxoVerbKind::kString, false, ""},
    {"range", IxoVerbKind::kString, false, ""},
    {"begin", IxoVerbKind::kString, false, ""},
    {"end", IxoVerbKind::kString, false, ""},
    {"grouped", IxoVerbKind::kBoolean, false, ""},
    {"source", IxoVerbKind::kString, false, ""},
    {"ids", IxoVerbKind::kStringList, false, ""},
    {"all", IxoVerbKind::kBoolean, false, ""},
    {"spaceId", IxoVerbKind::kString, false, ""},
    {"period", IxoVerbKind::kInteger, false, ""},
    {"includeSiteData", IxoVerbKind::kBoolean, false, ""},
    {"groupId", IxoVerbKind::kString, false, ""},
    {"visitId", IxoVerbKind::kString, false, ""},
};

// For agentSpace.history.query. `dayStarts` is a plain list whose elements Validate does not
// check, and `limit` has no range check.
constexpr IxoVerbParam kParams37[] = {
    {"profileId", IxoVerbKind::kString, true, ""},
    {"kind", IxoVerbKind::kString, false, ""},
    {"keyword", IxoVerbKind::kString, false, ""},
    {"host", IxoVerbKind::kString, false, ""},
    {"begin", IxoVerbKind::kNumber, false, ""},
    {"end", IxoVerbKind::kNumber, false, ""},
    {"dayStarts", IxoVerbKind::kList, false, ""},
    {"groupId", IxoVerbKind::kString, false, ""},
    {"anchorVisitId", IxoVerbKind::kString, false, ""},
    {"older", IxoVerbKind::kBoolean, false, ""},
    {"cursor", IxoVerbKind::kString, false, ""},
    {"limit", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.archive.list; without a profileId the call still passes Validate.
constexpr IxoVerbParam kParams38[] = {
    {"profileId", IxoVerbKind::kString, false, ""},
};

// For agentSpace.archive.set. Zero and negative minutes pass Validate, and GetInt reads 1.9 as 1.
constexpr IxoVerbParam kParams39[] = {
    {"profileId", IxoVerbKind::kString, false, ""},
    {"minutes", IxoVerbKind::kInteger, false, ""},
    {"kioskMinutes", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.archive.run. Read with GetInt, the skew stops at 2147483647 ms, a little under 25
// days; GetInt64 goes further.
constexpr IxoVerbParam kParams40[] = {
    {"skewMs", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.archive.restore. `ids` must be a list but may be empty, since the non-empty rule
// covers strings only.
constexpr IxoVerbParam kParams41[] = {
    {"ids", IxoVerbKind::kStringList, true, ""},
    {"spaceId", IxoVerbKind::kString, true, ""},
};

// For agentSpace.shortcuts.rebind. Only `name` is required, so a call can carry `restore` without
// any key.
constexpr IxoVerbParam kParams43[] = {
    {"name", IxoVerbKind::kString, true, ""},
    {"vk", IxoVerbKind::kInteger, false, ""},
    {"ctrl", IxoVerbKind::kBoolean, false, ""},
    {"shift", IxoVerbKind::kBoolean, false, ""},
    {"alt", IxoVerbKind::kBoolean, false, ""},
    {"restore", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.screenshot.capture. `rect` must be an object; a list of four numbers is refused.
constexpr IxoVerbParam kParams44[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"mode", IxoVerbKind::kString, false, "full"},
    {"rect", IxoVerbKind::kObject, false, ""},
};

// For agentSpace.screenshot.export. Both strings must be non-empty, but an unknown format gets
// past Validate.
constexpr IxoVerbParam kParams46[] = {
    {"format", IxoVerbKind::kString, true, ""},
    {"path", IxoVerbKind::kString, true, ""},
};

// For agentSpace.sitePreview.state, where the window may be left out, unlike in inject below.
constexpr IxoVerbParam kParams47[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.sitePreview.inject. A windowId of 0 satisfies "required" here, yet WindowNumber's
// callers read 0 as no window.
constexpr IxoVerbParam kParams48[] = {
    {"windowId", IxoVerbKind::kInteger, true, ""},
    {"url", IxoVerbKind::kString, true, ""},
    {"preview", IxoVerbKind::kObject, false, ""},
};

// For agentSpace.sitePreview.setSettings. GetOptionalBool tells a switch that was not sent from
// one sent as false.
constexpr IxoVerbParam kParams49[] = {
    {"enabled", IxoVerbKind::kBoolean, false, ""},
    {"gmail", IxoVerbKind::kBoolean, false, ""},
    {"googleCalendar", IxoVerbKind::kBoolean, false, ""},
    {"linear", IxoVerbKind::kBoolean, false, ""},
    {"notion", IxoVerbKind::kBoolean, false, ""},
    {"showsDot", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.screenshot.close, though its record sits apart from the other screenshot verbs.
constexpr IxoVerbParam kParams50[] = {
    {"discard", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.lazyRestore.restore. `eagerWindowIds` is a kList, so numbers in it have to be
// read through FindList; GetStringList would drop them.
constexpr IxoVerbParam kParams52[] = {
    {"profile", IxoVerbKind::kString, false, ""},
    {"armed", IxoVerbKind::kBoolean, false, ""},
    {"eagerWindowIds", IxoVerbKind::kList, false, ""},
};

// For agentSpace.lazyRestore.materialize; both fields are needed, and an empty profile is refused.
constexpr IxoVerbParam kParams53[] = {
    {"profile", IxoVerbKind::kString, true, ""},
    {"windowId", IxoVerbKind::kInteger, true, ""},
};

// For agentSpace.lazyRestore.drop, with the same fields as materialize.
constexpr IxoVerbParam kParams54[] = {
    {"profile", IxoVerbKind::kString, true, ""},
    {"windowId", IxoVerbKind::kInteger, true, ""},
};

// For agentSpace.spaces.list. The class is kAgentSpace, so an agent may list Spaces even with
// user-Space operations off.
constexpr IxoVerbParam kParams55[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.spaces.create. `displayName` and `profileName` are read as name and profileId
// when those are missing, and a wrong type under an alias is reported with the declared name.
constexpr IxoVerbParam kParams56[] = {
    {"name", IxoVerbKind::kString, false, "displayName"},
    {"profileId", IxoVerbKind::kString, false, "profileName"},
    {"themeId", IxoVerbKind::kString, false, ""},
    {"colorHex", IxoVerbKind::kString, false, ""},
    {"iconName", IxoVerbKind::kString, false, ""},
    {"activate", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.spaces.switch. Neither field is required, so an empty payload passes Validate.
constexpr IxoVerbParam kParams57[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
};

// For agentSpace.spaces.rename. spaceId is optional, so a call without it is not stopped here,
// unlike in update.
constexpr IxoVerbParam kParams58[] = {
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"name", IxoVerbKind::kString, false, "displayName"},
};

// For agentSpace.spaces.delete, which needs 0x04 | 0x08. An agent with user-Space rights gets
// test_rig_only; one without gets user_space_operations_disabled, because that code is tested
// first.
constexpr IxoVerbParam kParams59[] = {
    {"spaceId", IxoVerbKind::kString, false, "space"},
};

// For agentSpace.spaces.reorder. The index is checked for type only, so negative and too large
// positions pass.
constexpr IxoVerbParam kParams60[] = {
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"index", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.spaces.setTheme. themeId has to stay optional: an empty id clears the pin, and
// Validate would refuse an empty required string.
constexpr IxoVerbParam kParams61[] = {
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"themeId", IxoVerbKind::kString, false, ""},
};

// For agentSpace.spaces.setIcon. The form of the icon reference is not checked here.
constexpr IxoVerbParam kParams62[] = {
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"icon", IxoVerbKind::kString, false, ""},
};

// For agentSpace.spaces.listTabs. taskId is not declared, but ResolveTarget reads the raw payload,
// so a string taskId still aims the call at a task.
constexpr IxoVerbParam kParams63[] = {
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"windowId", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.spaces.openTab. With both a window and a Space, ResolveWindow demands that the
// window shows that Space, else the target gets window_not_open.
constexpr IxoVerbParam kParams64[] = {
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"url", IxoVerbKind::kString, true, ""},
    {"activate", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.spaces.activate. A `space` key satisfies the required spaceId, since Validate
// looks it up with its alias.
constexpr IxoVerbParam kParams66[] = {
    {"spaceId", IxoVerbKind::kString, true, "space"},
};

// For agentSpace.spaces.update. With spaceId alone the call passes, as the four things to change
// are optional.
constexpr IxoVerbParam kParams67[] = {
    {"spaceId", IxoVerbKind::kString, true, "space"},
    {"name", IxoVerbKind::kString, false, "displayName"},
    {"themeId", IxoVerbKind::kString, false, ""},
    {"colorHex", IxoVerbKind::kString, false, ""},
    {"iconName", IxoVerbKind::kString, false, ""},
};

// For agentSpace.profiles.create. The record lacks the 0x1 flag, so CheckAccess returns no acting
// capability for it.
constexpr IxoVerbParam kParams69[] = {
    {"name", IxoVerbKind::kString, false, "displayName"},
    {"agentOnly", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.profiles.rename. The declared name is `id` and `profileId` is the alias, the
// reverse of how other lists name a profile, so handlers must ask for `id`.
constexpr IxoVerbParam kParams70[] = {
    {"id", IxoVerbKind::kString, false, "profileId"},
    {"name", IxoVerbKind::kString, false, "displayName"},
};

// For agentSpace.profiles.delete. `confirm` may be missing as far as Validate goes; the listed
// confirm_required has to come from the handler.
constexpr IxoVerbParam kParams71[] = {
    {"id", IxoVerbKind::kString, false, "profileId"},
    {"confirm", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.urlRules.add. A rule needs both a Space and a host; pathPrefix may be missing or
// empty.
constexpr IxoVerbParam kParams73[] = {
    {"spaceId", IxoVerbKind::kString, true, "space"},
    {"host", IxoVerbKind::kString, true, ""},
    {"pathPrefix", IxoVerbKind::kString, false, ""},
    {"ask", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.urlRules.update. Nothing is required, not even `id`, so unchanged fields can be
// left out.
constexpr IxoVerbParam kParams74[] = {
    {"id", IxoVerbKind::kString, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"host", IxoVerbKind::kString, false, ""},
    {"pathPrefix", IxoVerbKind::kString, false, ""},
    {"ask", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.urlRules.delete. It needs kDestructive beside kUserSpaceWrite, so no setting in
// AgentAccessBits opens it to an agent.
constexpr IxoVerbParam kParams75[] = {
    {"id", IxoVerbKind::kString, false, ""},
};

// For agentSpace.pinned.scope.set. A missing scope and an unknown word both pass Validate.
constexpr IxoVerbParam kParams77[] = {
    {"scope", IxoVerbKind::kString, false, ""},
};

// For agentSpace.pinned.list, whose flag 0x4 is kDefaultWindow. With a default window allowed,
// ResolveTarget takes the first live shell when no target is named.
constexpr IxoVerbParam kParams78[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.pinned.open. Flags 0x5 are kActingCapability and kDefaultWindow; the capability
// is handed over only for non-host calls on the user's side.
constexpr IxoVerbParam kParams79[] = {
    {"guid", IxoVerbKind::kString, false, ""},
};

// For agentSpace.pinned.add. Neither title nor url is required.
constexpr IxoVerbParam kParams80[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"title", IxoVerbKind::kString, false, ""},
    {"url", IxoVerbKind::kString, false, ""},
};

// For agentSpace.pinned.remove, a level 0 verb that has no target check but still needs
// kUserSpaceWrite.
constexpr IxoVerbParam kParams81[] = {
    {"guid", IxoVerbKind::kString, false, ""},
};

// For the agentSpace.bookmarks.list record keyed on windowId. FindVerb picks it only when the
// payload has that key, so here Validate can fail on the type of windowId but not on its absence.
constexpr IxoVerbParam kParams82[] = {
    {"windowId", IxoVerbKind::kInteger, true, ""},
    {"parentGuid", IxoVerbKind::kString, false, ""},
};

// For the keyless agentSpace.bookmarks.list record, used when the payload has no windowId; it goes
// by Space instead.
constexpr IxoVerbParam kParams83[] = {
    {"spaceId", IxoVerbKind::kString, false, "space"},
};

// For the agentSpace.bookmarks.add record keyed on windowId. The url is optional here, while the
// keyless record below insists on one.
constexpr IxoVerbParam kParams84[] = {
    {"windowId", IxoVerbKind::kInteger, true, ""},
    {"title", IxoVerbKind::kString, false, ""},
    {"url", IxoVerbKind::kString, false, ""},
    {"parentGuid", IxoVerbKind::kString, false, ""},
    {"folder", IxoVerbKind::kBoolean, false, ""},
};

// For the keyless agentSpace.bookmarks.add record. Adding a windowId to such a payload switches
// the call to the record above and its rules.
constexpr IxoVerbParam kParams85[] = {
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"url", IxoVerbKind::kString, true, ""},
    {"title", IxoVerbKind::kString, false, ""},
    {"parentGuid", IxoVerbKind::kString, false, ""},
    {"index", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.bookmarks.addFolder. It is level 0, so a task target does not lower the class:
// kUserSpaceWrite is always needed.
constexpr IxoVerbParam kParams86[] = {
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"title", IxoVerbKind::kString, true, ""},
    {"parentGuid", IxoVerbKind::kString, false, ""},
    {"index", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.bookmarks.update. Empty optional strings pass, so FindString can tell "set to
// empty" from "not sent".
constexpr IxoVerbParam kParams87[] = {
    {"guid", IxoVerbKind::kString, true, ""},
    {"title", IxoVerbKind::kString, false, ""},
    {"icon", IxoVerbKind::kString, false, ""},
    {"layout", IxoVerbKind::kString, false, ""},
    {"url", IxoVerbKind::kString, false, ""},
};

// For agentSpace.bookmarks.move. Parent and index are both optional, so a guid alone passes
// Validate.
constexpr IxoVerbParam kParams88[] = {
    {"guid", IxoVerbKind::kString, true, ""},
    {"parentGuid", IxoVerbKind::kString, false, ""},
    {"index", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.bookmarks.remove. Flag 0x10 makes CheckAccess look up the raw `guid` and add
// kDestructive for a folder. An alias declared here would not be seen by that lookup.
constexpr IxoVerbParam kParams89[] = {
    {"guid", IxoVerbKind::kString, false, ""},
};

// For agentSpace.pinnedTabs.list; a missing profileId is allowed.
constexpr IxoVerbParam kParams90[] = {
    {"profileId", IxoVerbKind::kString, false, ""},
};

// For agentSpace.pinnedTabs.add. Here the url must be present and non-empty, unlike in
// agentSpace.pinned.add.
constexpr IxoVerbParam kParams91[] = {
    {"profileId", IxoVerbKind::kString, false, ""},
    {"url", IxoVerbKind::kString, true, ""},
    {"title", IxoVerbKind::kString, false, ""},
    {"index", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.pinnedTabs.update; title and url may each be left out.
constexpr IxoVerbParam kParams92[] = {
    {"guid", IxoVerbKind::kString, true, ""},
    {"title", IxoVerbKind::kString, false, ""},
    {"url", IxoVerbKind::kString, false, ""},
};

constexpr IxoVerbParam kParams93[] = {
    {"guid", IxoVerbKind::kString, true, ""},
};

// For agentSpace.rows.reorder. Neither field is required, so an empty payload gets as far as the
// handler.
constexpr IxoVerbParam kParams94[] = {
    {"guid", IxoVerbKind::kString, false, ""},
    {"index", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.emoji.list. `limit` is a kNumber, yet Accepts treats that the same as kInteger;
// only the sentence shown on failure differs.
constexpr IxoVerbParam kParams96[] = {
    {"group", IxoVerbKind::kString, false, ""},
    {"limit", IxoVerbKind::kNumber, false, ""},
};

// For agentSpace.close. Flags 0x7 include kDestructiveOnUser: closing a user window needs 0x04 |
// 0x08, closing a window of the agent's own task just kAgentSpace.
constexpr IxoVerbParam kParams98[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.navigate. When several targets are named, ResolveTarget takes taskId first and
// ignores windowId, whatever the order of this list.
constexpr IxoVerbParam kParams99[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"url", IxoVerbKind::kString, false, ""},
};

// For agentSpace.window.profile. On a task, a Space named as well must be shown by the task's own
// window, or a non-host call is refused.
constexpr IxoVerbParam kParams100[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
};

// For agentSpace.window.layout, with the same target rules as window.profile.
constexpr IxoVerbParam kParams101[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
};

constexpr IxoVerbParam kParams102[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
};

// For agentSpace.window.setBounds. A user window needs kAppSettings, which agents hold in
// developer mode; a task window needs only kAgentSpace. Negative sizes pass Validate.
constexpr IxoVerbParam kParams103[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"x", IxoVerbKind::kNumber, false, ""},
    {"y", IxoVerbKind::kNumber, false, ""},
    {"width", IxoVerbKind::kNumber, false, ""},
    {"height", IxoVerbKind::kNumber, false, ""},
};

// For agentSpace.window.handle, which needs kHost although its neighbours are open to agents.
constexpr IxoVerbParam kParams104[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.menu.list, a read that needs less than menu.click below.
constexpr IxoVerbParam kParams105[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
};

// For agentSpace.menu.click. Flags 0x25 include kOwnClassOnTask, so kAppSettings is needed even on
// the agent's own task. Elements of `path` that are not strings vanish in GetStringList, which
// shortens the path.
constexpr IxoVerbParam kParams106[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"path", IxoVerbKind::kStringList, false, ""},
};

// For agentSpace.tabs.list. Its record has no kDefaultWindow flag, unlike the window and menu
// reads.
constexpr IxoVerbParam kParams107[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.tabs.new; the url may be missing, while agentSpace.spaces.openTab demands one.
constexpr IxoVerbParam kParams108[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"url", IxoVerbKind::kString, false, ""},
};

// For agentSpace.tabs.activate. The index is optional, so GetOptionalInt is needed to tell a
// missing one from 0.
constexpr IxoVerbParam kParams109[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"index", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.tabs.close. Flag 0x2 adds kDestructive on a user window, so agents can close tabs
// in their own tasks only.
constexpr IxoVerbParam kParams110[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"index", IxoVerbKind::kInteger, false, ""},
};

constexpr IxoVerbParam kParams111[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"index", IxoVerbKind::kInteger, false, ""},
};

constexpr IxoVerbParam kParams112[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"index", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.tabs.move. Nothing here demands both positions or keeps them within the tab
// count.
constexpr IxoVerbParam kParams113[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"from", IxoVerbKind::kInteger, false, ""},
    {"to", IxoVerbKind::kInteger, false, ""},
};

constexpr IxoVerbParam kParams114[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"index", IxoVerbKind::kInteger, false, ""},
};

constexpr IxoVerbParam kParams115[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"index", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.tabs.storeSplit. Equal indexes for the two sides are not caught by Validate.
constexpr IxoVerbParam kParams116[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"indexA", IxoVerbKind::kInteger, false, ""},
    {"indexB", IxoVerbKind::kInteger, false, ""},
    {"asBookmark", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.nav.state, which reads and so needs kUserSpaceRead on a user window; the other
// nav verbs need kUserSpaceWrite.
constexpr IxoVerbParam kParams117[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
};

constexpr IxoVerbParam kParams118[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
};

constexpr IxoVerbParam kParams119[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.nav.reload; bypassCache must be a real boolean, so 1 is refused.
constexpr IxoVerbParam kParams120[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"bypassCache", IxoVerbKind::kBoolean, false, ""},
};

constexpr IxoVerbParam kParams121[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
};

constexpr IxoVerbParam kParams122[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.groups.rename. The color, collapse, ungroup and close records use the same five
// fields, so Validate does not say which one a verb needs.
constexpr IxoVerbParam kParams123[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"groupId", IxoVerbKind::kString, false, ""},
    {"title", IxoVerbKind::kString, false, ""},
    {"color", IxoVerbKind::kString, false, ""},
    {"collapsed", IxoVerbKind::kBoolean, false, ""},
};

constexpr IxoVerbParam kParams124[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"groupId", IxoVerbKind::kString, false, ""},
    {"title", IxoVerbKind::kString, false, ""},
    {"color", IxoVerbKind::kString, false, ""},
    {"collapsed", IxoVerbKind::kBoolean, false, ""},
};

constexpr IxoVerbParam kParams125[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"groupId", IxoVerbKind::kString, false, ""},
    {"title", IxoVerbKind::kString, false, ""},
    {"color", IxoVerbKind::kString, false, ""},
    {"collapsed", IxoVerbKind::kBoolean, false, ""},
};

constexpr IxoVerbParam kParams126[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"groupId", IxoVerbKind::kString, false, ""},
    {"title", IxoVerbKind::kString, false, ""},
    {"color", IxoVerbKind::kString, false, ""},
    {"collapsed", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.groups.close. It differs from the other group changes in flag 0x2, which bars
// agents from closing groups in user windows.
constexpr IxoVerbParam kParams127[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"groupId", IxoVerbKind::kString, false, ""},
    {"title", IxoVerbKind::kString, false, ""},
    {"color", IxoVerbKind::kString, false, ""},
    {"collapsed", IxoVerbKind::kBoolean, false, ""},
};

constexpr IxoVerbParam kParams128[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
};

// For agentSpace.tabGroups.create. tabIds may be missing or empty as far as Validate goes.
constexpr IxoVerbParam kParams129[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"tabIds", IxoVerbKind::kList, false, ""},
    {"title", IxoVerbKind::kString, false, ""},
    {"color", IxoVerbKind::kString, false, ""},
};

// For agentSpace.tabGroups.update. `token` must be non-empty; fields to change can be left out.
constexpr IxoVerbParam kParams130[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"token", IxoVerbKind::kString, true, ""},
    {"title", IxoVerbKind::kString, false, ""},
    {"color", IxoVerbKind::kString, false, ""},
    {"collapsed", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.tabGroups.addTabs. The token is required but the tabs are not.
constexpr IxoVerbParam kParams131[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"token", IxoVerbKind::kString, true, ""},
    {"tabIds", IxoVerbKind::kList, false, ""},
};

// For agentSpace.tabGroups.removeTabs. No group token is declared, so the tabs alone say what to
// change.
constexpr IxoVerbParam kParams132[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"tabIds", IxoVerbKind::kList, false, ""},
};

constexpr IxoVerbParam kParams133[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"token", IxoVerbKind::kString, true, ""},
};

// For agentSpace.tabGroups.close. Same fields as ungroup, but flag 0x2 also asks for kDestructive
// on a user target.
constexpr IxoVerbParam kParams134[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"token", IxoVerbKind::kString, true, ""},
};

constexpr IxoVerbParam kParams135[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
};

// For agentSpace.splitView.create. The tabs can come as a primary and secondary id or as a list;
// Validate accepts both forms, one or neither.
constexpr IxoVerbParam kParams136[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"primaryTabId", IxoVerbKind::kInteger, false, ""},
    {"secondaryTabId", IxoVerbKind::kInteger, false, ""},
    {"tabIds", IxoVerbKind::kList, false, ""},
    {"layout", IxoVerbKind::kString, false, ""},
};

// For agentSpace.splitView.update. How `ratio` and `fractions` fit the number of panes is not
// checked here; the record lists separate codes for that.
constexpr IxoVerbParam kParams137[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"splitId", IxoVerbKind::kString, true, ""},
    {"layout", IxoVerbKind::kString, false, ""},
    {"ratio", IxoVerbKind::kNumber, false, ""},
    {"fractions", IxoVerbKind::kList, false, ""},
};

// For agentSpace.splitView.swap; splitId has to be a non-empty string, so a number is refused.
constexpr IxoVerbParam kParams138[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"splitId", IxoVerbKind::kString, true, ""},
};

constexpr IxoVerbParam kParams139[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"splitId", IxoVerbKind::kString, true, ""},
};

// For agentSpace.downloads.list. The download records have flags 0, so even the changing ones get
// no acting capability from CheckAccess.
constexpr IxoVerbParam kParams140[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
};

// For agentSpace.downloads.get, which needs a guid but only kUserSpaceRead on a user target.
constexpr IxoVerbParam kParams141[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"guid", IxoVerbKind::kString, true, ""},
};

constexpr IxoVerbParam kParams142[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"guid", IxoVerbKind::kString, true, ""},
};

constexpr IxoVerbParam kParams143[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"guid", IxoVerbKind::kString, true, ""},
};

constexpr IxoVerbParam kParams144[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"guid", IxoVerbKind::kString, true, ""},
};

// For agentSpace.downloads.remove. Without flag 0x2 it needs kUserSpaceWrite on a user target, not
// kDestructive.
constexpr IxoVerbParam kParams145[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
    {"spaceId", IxoVerbKind::kString, false, "space"},
    {"taskId", IxoVerbKind::kString, false, ""},
    {"guid", IxoVerbKind::kString, true, ""},
};

// For agentSpace.layout.set. Reading the layout takes kUserSpaceRead, changing it takes
// kAppSettings, which comes with developer mode.
constexpr IxoVerbParam kParams147[] = {
    {"mode", IxoVerbKind::kString, false, ""},
    {"sidebarWidth", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.theme.set, also under kAppSettings; either field can be sent alone.
constexpr IxoVerbParam kParams149[] = {
    {"themeId", IxoVerbKind::kString, false, ""},
    {"appearance", IxoVerbKind::kString, false, ""},
};

constexpr IxoVerbParam kParams150[] = {
    {"profileId", IxoVerbKind::kString, false, ""},
};

// For agentSpace.settings.set. Validate walks these 33 names and ignores other keys in the
// payload, so the refusal of forbidden settings that the record describes cannot come from it. A
// new setting needs a line here and a higher count in the record.
constexpr IxoVerbParam kParams151[] = {
    {"saturation", IxoVerbKind::kInteger, false, ""},
    {"alwaysShowFullUrl", IxoVerbKind::kBoolean, false, ""},
    {"showTabPreviews", IxoVerbKind::kBoolean, false, ""},
    {"showOpenTabIndicators", IxoVerbKind::kBoolean, false, ""},
    {"tabSwitcherIncludesAllSpaces", IxoVerbKind::kBoolean, false, ""},
    {"dimUnloadedTabIcons", IxoVerbKind::kBoolean, false, ""},
    {"keepPinnedTabsLoaded", IxoVerbKind::kBoolean, false, ""},
    {"sidebarBottomBarShowsProfile", IxoVerbKind::kBoolean, false, ""},
    {"sidebarBottomBarShowsDownloads", IxoVerbKind::kBoolean, false, ""},
    {"sidebarBottomBarShowsFeedback", IxoVerbKind::kBoolean, false, ""},
    {"sidebarBottomBarShowsChat", IxoVerbKind::kBoolean, false, ""},
    {"sidebarBottomBarShowsArchive", IxoVerbKind::kBoolean, false, ""},
    {"topBarShowsChat", IxoVerbKind::kBoolean, false, ""},
    {"sidebarTransparency", IxoVerbKind::kInteger, false, ""},
    {"translucentFrame", IxoVerbKind::kBoolean, false, ""},
    {"pageMargin", IxoVerbKind::kBoolean, false, ""},
    {"sidebarSpaceStripPosition", IxoVerbKind::kString, false, ""},
    {"windowMaterial", IxoVerbKind::kString, false, ""},
    {"restoreLastSession", IxoVerbKind::kBoolean, false, ""},
    {"historyRetentionDays", IxoVerbKind::kInteger, false, ""},
    {"peekViewEnabled", IxoVerbKind::kBoolean, false, ""},
    {"autoPeekViewEnabled", IxoVerbKind::kBoolean, false, ""},
    {"autoPeekSameSiteLinksEnabled", IxoVerbKind::kBoolean, false, ""},
    {"peekPanelSize", IxoVerbKind::kString, false, ""},
    {"openKioskOnCtrlAltClick", IxoVerbKind::kBoolean, false, ""},
    {"openExternalLinksInKiosk", IxoVerbKind::kBoolean, false, ""},
    {"newTabBehavior", IxoVerbKind::kString, false, ""},
    {"newTabsAtTop", IxoVerbKind::kBoolean, false, ""},
    {"developerMode", IxoVerbKind::kBoolean, false, ""},
    {"section", IxoVerbKind::kString, false, ""},
    {"profileId", IxoVerbKind::kString, false, ""},
    {"searchEngine", IxoVerbKind::kString, false, ""},
    {"downloadDirectory", IxoVerbKind::kString, false, ""},
};

// For agentSpace.feedback.open. Flags 0x24 keep kAppSettings on a task too, so an agent outside
// developer mode gets capability_required for any target.
constexpr IxoVerbParam kParams154[] = {
    {"windowId", IxoVerbKind::kInteger, false, ""},
};

// For agentSpace.feedback.form; `send` is optional, so filling the form in and sending it can be
// separate calls.
constexpr IxoVerbParam kParams155[] = {
    {"description", IxoVerbKind::kString, false, ""},
    {"url", IxoVerbKind::kString, false, ""},
    {"attachFiles", IxoVerbKind::kStringList, false, ""},
    {"send", IxoVerbKind::kBoolean, false, ""},
};

// For agentSpace.feedback.setAccount. It needs kHost, while the other feedback verbs need
// kAppSettings.
constexpr IxoVerbParam kParams156[] = {
    {"userId", IxoVerbKind::kString, false, ""},
    {"email", IxoVerbKind::kString, false, ""},
};

// For agentSpace.onboarding.drive. `value` must be a string whatever the action, so numbers and
// booleans have to be sent as text.
constexpr IxoVerbParam kParams163[] = {
    {"action", IxoVerbKind::kString, true, ""},
    {"value", IxoVerbKind::kString, false, ""},
};

// For agentSpace.sync.setProfileKey. Only profileId is required; an empty passphrase passes
// Validate.
constexpr IxoVerbParam kParams165[] = {
    {"profileId", IxoVerbKind::kString, true, ""},
    {"uuid", IxoVerbKind::kString, false, ""},
    {"passphrase", IxoVerbKind::kString, false, ""},
};

constexpr IxoVerbParam kParams168[] = {
    {"action", IxoVerbKind::kString, true, ""},
    {"value", IxoVerbKind::kString, false, ""},
};

constexpr IxoVerbParam kParams171[] = {
    {"action", IxoVerbKind::kString, true, ""},
    {"value", IxoVerbKind::kString, false, ""},
};

constexpr IxoVerbParam kParams174[] = {
    {"action", IxoVerbKind::kString, true, ""},
    {"value", IxoVerbKind::kString, false, ""},
};

// For agentSpace.sync.keyOp. `op` selects the work, and what each op needs of the optional fields
// is not checked here. `confirm` is a string, not a boolean as in profiles.delete.
constexpr IxoVerbParam kParams175[] = {
    {"op", IxoVerbKind::kString, true, ""},
    {"requestId", IxoVerbKind::kString, false, ""},
    {"code", IxoVerbKind::kString, false, ""},
    {"confirm", IxoVerbKind::kString, false, ""},
    {"decisions", IxoVerbKind::kList, false, ""},
};

// For credentials.get. AgentAccessBits grants kCredentialReveal under both settings, so the class
// check does not stop an agent; the record's text places the user's approval behind it. `query`
// must be an object, and a call with neither query nor domain passes Validate.
constexpr IxoVerbParam kParams177[] = {
    {"query", IxoVerbKind::kObject, false, ""},
    {"domain", IxoVerbKind::kString, false, ""},
    {"mode", IxoVerbKind::kString, false, ""},
    {"fields", IxoVerbKind::kStringList, false, ""},
    {"purpose", IxoVerbKind::kString, false, ""},
};

// For credentials.autofill. Both `token` and `targetId` must be non-empty. It runs under
// kCredentialFill, a separate bit from the one for revealing.
constexpr IxoVerbParam kParams179[] = {
    {"query", IxoVerbKind::kObject, false, ""},
    {"domain", IxoVerbKind::kString, false, ""},
    {"token", IxoVerbKind::kString, true, ""},
    {"targetId", IxoVerbKind::kString, true, ""},
    {"field", IxoVerbKind::kString, false, ""},
    {"allowCrossOrigin", IxoVerbKind::kBoolean, false, ""},
};

// For notification.show. All fields are optional, and expiresInSeconds keeps its fraction when
// read with GetDouble.
constexpr IxoVerbParam kParams180[] = {
    {"title", IxoVerbKind::kString, false, ""},
    {"message", IxoVerbKind::kString, false, ""},
    {"buttonTitle", IxoVerbKind::kString, false, ""},
    {"expiresInSeconds", IxoVerbKind::kNumber, false, ""},
};

// One record per verb, or two where a key in the payload changes the meaning, as with
// agentSpace.ping with and without taskId. Level bits say which targets CheckAccess allows: 3 is
// agent and shadow tasks, 7 adds user targets, 0 skips the target checks. The count after a
// parameter list must equal its length: too small leaves fields unchecked, too large reads past
// the array. Gaps in the kParams numbers are records without parameters. Keep the trailing
// position comments and the list names in step when inserting a record.
constexpr IxoVerbSpec kRegistry[] = {
    {"agentSpace.ping", "taskId", 3, ixo_access::kAgentSpace, 0, kParams0, 2, false, "unknown_task not_owner", "Refreshes a task's keep-alive."},  // 0
    {"agentSpace.ping", "", 0, ixo_access::kAgentSpace, 0, nullptr, 0, false, "", "Liveness probe: the app phase and how many saves are still coalescing."},  // 1
    {"agentSpace.list", "", 0, ixo_access::kAgentSpace, 0, nullptr, 0, false, "", ""},  // 2
    {"agentSpace.capabilities", "", 0, ixo_access::kAgentSpace, 0, nullptr, 0, false, "", "What this connection may do: its capability bits, its tasks, the protocol version and every verb name it may call."},  // 3
    {"agentSpace.create", "", 3, ixo_access::kAgentSpace, 0, kParams4, 5, false, "invalid_payload not_owner busy create_failed create_timeout profile_not_agent_allowed", "Binds a task to an agent Space, creating its hidden window when there is none (or the old one went tabless)."},  // 4
    {"agentSpace.complete", "", 3, ixo_access::kAgentSpace, 0, kParams5, 4, false, "invalid_payload unknown_task not_owner", ""},  // 5
    {"agentSpace.getOwnership", "", 0, ixo_access::kAgentSpace, 0, kParams6, 1, false, "", ""},  // 6
    {"agentSpace.handoff", "", 3, ixo_access::kAgentSpace, 0, kParams7, 2, false, "unknown_task not_owner", ""},  // 7
    {"agentSpace.takeover", "", 3, ixo_access::kAgentSpace, 0, kParams8, 1, false, "unknown_task not_owner", ""},  // 8
    {"agentSpace.setState", "", 3, ixo_access::kAgentSpace, 0, kParams9, 3, false, "invalid_payload unknown_task not_owner", ""},  // 9
    {"agentSpace.log", "", 3, ixo_access::kAgentSpace, 0, kParams10, 7, false, "invalid_payload unknown_task not_owner", ""},  // 10
    {"agentSpace.markError", "", 3, ixo_access::kAgentSpace, 0, kParams11, 2, false, "invalid_payload unknown_task not_owner", ""},  // 11
    {"agentSpace.readUserMessages", "", 3, ixo_access::kAgentSpace, 0, kParams12, 1, false, "invalid_payload unknown_task not_owner", ""},  // 12
    {"agentSpace.userMessage", "", 0, ixo_access::kHost, 0, kParams13, 2, false, "invalid_payload unknown_task test_rig_only", ""},  // 13
    {"agentSpace.openTab", "", 3, ixo_access::kAgentSpace, 0, kParams14, 2, false, "invalid_payload unknown_task not_owner", ""},  // 14
    {"agentSpace.listProfiles", "", 0, ixo_access::kAgentSpace, 0, nullptr, 0, false, "", ""},  // 15
    {"agentSpace.panelSize", "", 3, ixo_access::kAgentSpace, 0, kParams16, 1, false, "unknown_task no_visible_panel", ""},  // 16
    {"agentSpace.cursor", "", 3, ixo_access::kAgentSpace, 0, kParams17, 3, false, "invalid_payload unknown_task not_owner", ""},  // 17
    {"agentSpace.effect", "", 3, ixo_access::kAgentSpace, 0, kParams18, 7, false, "invalid_payload unknown_task not_owner", ""},  // 18
    {"agentSpace.captureWindow", "", 3, ixo_access::kAgentSpace, 0x8, kParams19, 3, false, "invalid_payload unknown_task no_window capture_failed test_rig_only", ""},  // 19
    {"agentSpace.readerArticle", "", 7, ixo_access::kUserSpaceRead, 0, kParams20, 5, false, "unknown_task window_not_open space_not_open unknown_target timeout scope_not_allowed", ""},  // 20
    {"agentSpace.readerDocument", "", 7, ixo_access::kUserSpaceRead, 0, kParams21, 5, false, "unknown_task window_not_open space_not_open unknown_target timeout scope_not_allowed", ""},  // 21
    {"agentSpace.shadow.list", "taskId", 3, ixo_access::kAgentSpace | ixo_access::kUserSpaceRead, 0x20, nullptr, 0, false, "unknown_task user_space_operations_disabled", "The caller's live shadow windows (every one, with the host capability), refusing a task that does not exist."},  // 22
    {"agentSpace.shadow.list", "", 0, ixo_access::kAgentSpace | ixo_access::kUserSpaceRead, 0, nullptr, 0, false, "user_space_operations_disabled", ""},  // 23
    {"agentSpace.shadow.create", "", 3, ixo_access::kAgentSpace | ixo_access::kUserSpaceWrite, 0x20, kParams24, 4, false, "invalid_payload not_owner busy create_failed create_timeout shadow_incognito_mismatch profile_not_agent_allowed user_space_operations_disabled", ""},  // 24
    {"agentSpace.shadow.openTab", "", 3, ixo_access::kAgentSpace | ixo_access::kUserSpaceWrite, 0x20, kParams25, 2, false, "invalid_payload unknown_task not_owner user_space_operations_disabled", ""},  // 25
    {"agentSpace.shadow.ping", "", 3, ixo_access::kAgentSpace | ixo_access::kUserSpaceWrite, 0x20, kParams26, 2, false, "invalid_payload unknown_task not_owner user_space_operations_disabled", ""},  // 26
    {"agentSpace.shadow.close", "", 3, ixo_access::kAgentSpace, 0, kParams27, 1, false, "invalid_payload unknown_task not_owner", ""},  // 27
    {"agentSpace.resolveTabIds", "", 0, ixo_access::kAgentSpace, 0, kParams28, 1, false, "", ""},  // 28
    {"agentSpace.getJavaScriptDialogState", "", 0, ixo_access::kAgentSpace, 0, kParams29, 1, false, "invalid_payload unknown_target scope_not_allowed", ""},  // 29
    {"agentSpace.handleJavaScriptDialog", "", 0, ixo_access::kAgentSpace, 0, kParams30, 3, false, "invalid_payload unknown_target scope_not_allowed", ""},  // 30
    {"agentSpace.telemetry.status", "", 0, ixo_access::kAgentSpace, 0, nullptr, 0, false, "", "What the outbound telemetry pipeline is doing."},  // 31
    {"agentSpace.analytics.list", "", 0, ixo_access::kHost, 0, nullptr, 0, false, "test_rig_only", ""},  // 32
    {"agentSpace.contentBlocking.get", "", 0, ixo_access::kHost, 0, kParams33, 2, false, "test_rig_only invalid_payload", ""},  // 33
    {"agentSpace.contentBlocking.set", "", 0, ixo_access::kHost, 0, kParams34, 9, false, "test_rig_only invalid_payload not_ready", ""},  // 34
    {"agentSpace.contentBlocking.siteMenu", "", 0, ixo_access::kHost, 0, kParams35, 2, false, "test_rig_only window_not_open", ""},  // 35
    {"agentSpace.history.page", "", 0, ixo_access::kHost, 0, kParams36, 16, false, "test_rig_only window_not_open not_mounted invalid_payload", ""},  // 36
    {"agentSpace.history.query", "", 0, ixo_access::kHost, 0, kParams37, 12, false, "test_rig_only", ""},  // 37
    {"agentSpace.archive.list", "", 0, ixo_access::kHost, 0, kParams38, 1, false, "test_rig_only", ""},  // 38
    {"agentSpace.archive.set", "", 0, ixo_access::kHost, 0, kParams39, 3, false, "test_rig_only invalid_payload", ""},  // 39
    {"agentSpace.archive.run", "", 0, ixo_access::kHost, 0, kParams40, 1, false, "test_rig_only", ""},  // 40
    {"agentSpace.archive.restore", "", 0, ixo_access::kHost, 0, kParams41, 2, false, "test_rig_only invalid_payload", ""},  // 41
    {"agentSpace.shortcuts.list", "", 0, ixo_access::kHost, 0, nullptr, 0, false, "test_rig_only", ""},  // 42
    {"agentSpace.shortcuts.rebind", "", 0, ixo_access::kHost, 0, kParams43, 6, false, "test_rig_only invalid_payload", ""},  // 43
    {"agentSpace.screenshot.capture", "", 0, ixo_access::kHost, 0, kParams44, 3, false, "test_rig_only window_not_open invalid_payload", ""},  // 44
    {"agentSpace.screenshot.state", "", 0, ixo_access::kHost, 0, nullptr, 0, false, "test_rig_only", ""},  // 45
    {"agentSpace.screenshot.export", "", 0, ixo_access::kHost, 0, kParams46, 2, false, "test_rig_only invalid_payload", ""},  // 46
    {"agentSpace.sitePreview.state", "", 0, ixo_access::kHost, 0, kParams47, 1, false, "test_rig_only window_not_open not_ready", ""},  // 47
    {"agentSpace.sitePreview.inject", "", 0, ixo_access::kHost, 0, kParams48, 3, false, "test_rig_only window_not_open invalid_payload not_ready", ""},  // 48
    {"agentSpace.sitePreview.setSettings", "", 0, ixo_access::kHost, 0, kParams49, 6, false, "test_rig_only", ""},  // 49
    {"agentSpace.screenshot.close", "", 0, ixo_access::kHost, 0, kParams50, 1, false, "test_rig_only", ""},  // 50
    {"agentSpace.lazyRestore.ghosts", "", 0, ixo_access::kHost, 0, nullptr, 0, false, "test_rig_only no_framework", ""},  // 51
    {"agentSpace.lazyRestore.restore", "", 0, ixo_access::kHost, 0, kParams52, 3, false, "test_rig_only no_framework", ""},  // 52
    {"agentSpace.lazyRestore.materialize", "", 0, ixo_access::kHost, 0, kParams53, 2, false, "test_rig_only no_framework invalid_payload", ""},  // 53
    {"agentSpace.lazyRestore.drop", "", 0, ixo_access::kHost, 0, kParams54, 2, false, "test_rig_only no_framework invalid_payload", ""},  // 54
    {"agentSpace.spaces.list", "", 0, ixo_access::kAgentSpace, 0, kParams55, 1, false, "", "Lists the user's Spaces in strip order, with which the reference window shows and hosts."},  // 55
    {"agentSpace.spaces.create", "", 0, ixo_access::kUserSpaceWrite, 0x1, kParams56, 6, false, "invalid_payload unknown_theme invalid_color invalid_icon profile_agent_only user_space_operations_disabled", "Creates a Space at the end of the list, optionally showing it in the foreground window."},  // 56
    {"agentSpace.spaces.switch", "", 0, ixo_access::kUserSpaceWrite, 0x1, kParams57, 2, false, "user_space_operations_disabled scope_not_allowed", "Shows a Space in a window, asking the engine for its browser there when needed."},  // 57
    {"agentSpace.spaces.rename", "", 0, ixo_access::kUserSpaceWrite, 0x1, kParams58, 2, false, "unknown_space user_space_operations_disabled", "Renames a Space; an empty name is refused."},  // 58
    {"agentSpace.spaces.delete", "", 0, ixo_access::kUserSpaceWrite | ixo_access::kDestructive, 0, kParams59, 1, false, "unknown_space user_space_operations_disabled test_rig_only", "Deletes a Space (never the only one) or closes an incognito Space."},  // 59
    {"agentSpace.spaces.reorder", "", 0, ixo_access::kUserSpaceWrite, 0x1, kParams60, 2, false, "unknown_space user_space_operations_disabled", "Moves a Space to a position in the list."},  // 60
    {"agentSpace.spaces.setTheme", "", 0, ixo_access::kUserSpaceWrite, 0x1, kParams61, 2, false, "unknown_space user_space_operations_disabled", "Pins a built-in theme on a Space, or clears the pin with an empty id."},  // 61
    {"agentSpace.spaces.setIcon", "", 0, ixo_access::kUserSpaceWrite, 0x1, kParams62, 2, false, "unknown_space user_space_operations_disabled", "Sets a Space's icon to an ixo: or emoji: reference."},  // 62
    {"agentSpace.spaces.listTabs", "", 7, ixo_access::kUserSpaceRead, 0, kParams63, 2, false, "space_not_open window_not_open user_space_operations_disabled", "Lists the tabs of a Space's window with their kind."},  // 63
    {"agentSpace.spaces.openTab", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams64, 4, false, "invalid_payload unknown_space window_not_open create_failed create_timeout user_space_operations_disabled", "Opens a URL as a new tab in a Space's window, opening the window when it has none."},  // 64
    {"agentSpace.spaces.focus", "", 0, ixo_access::kAgentSpace, 0, nullptr, 0, false, "no_window", "What the foreground window shows: its Space, whether it is an agent's or incognito, and its active tab."},  // 65
    {"agentSpace.spaces.activate", "", 0, ixo_access::kUserSpaceWrite, 0x1, kParams66, 1, false, "invalid_payload unknown_space no_focused_window user_space_operations_disabled", "Brings a Space on screen: in a window that hosts it, else in the foreground window."},  // 66
    {"agentSpace.spaces.update", "", 0, ixo_access::kUserSpaceWrite, 0x1, kParams67, 5, false, "invalid_payload unknown_space unknown_theme invalid_color invalid_icon user_space_operations_disabled", "Changes a Space's name, theme and icon in one call, validating all before writing any."},  // 67
    {"agentSpace.profiles.list", "", 0, ixo_access::kAgentSpace, 0, nullptr, 0, false, "", ""},  // 68
    {"agentSpace.profiles.create", "", 0, ixo_access::kUserSpaceWrite, 0, kParams69, 2, false, "duplicate_name user_space_operations_disabled create_timeout", ""},  // 69
    {"agentSpace.profiles.rename", "", 0, ixo_access::kUserSpaceWrite, 0, kParams70, 2, false, "user_space_operations_disabled", ""},  // 70
    {"agentSpace.profiles.delete", "", 0, ixo_access::kUserSpaceWrite, 0, kParams71, 2, false, "profile_in_use profile_not_agent_only unknown_profile delete_failed confirm_required user_space_operations_disabled", ""},  // 71
    {"agentSpace.urlRules.list", "", 0, ixo_access::kUserSpaceRead, 0, nullptr, 0, false, "user_space_operations_disabled", ""},  // 72
    {"agentSpace.urlRules.add", "", 0, ixo_access::kUserSpaceWrite, 0, kParams73, 4, false, "invalid_payload unknown_space user_space_operations_disabled", ""},  // 73
    {"agentSpace.urlRules.update", "", 0, ixo_access::kUserSpaceWrite, 0, kParams74, 5, false, "invalid_payload unknown_rule unknown_space user_space_operations_disabled", ""},  // 74
    {"agentSpace.urlRules.delete", "", 0, ixo_access::kUserSpaceWrite | ixo_access::kDestructive, 0, kParams75, 1, false, "invalid_payload unknown_rule test_rig_only user_space_operations_disabled", ""},  // 75
    {"agentSpace.pinned.scope.get", "", 0, ixo_access::kUserSpaceRead, 0, nullptr, 0, false, "user_space_operations_disabled", ""},  // 76
    {"agentSpace.pinned.scope.set", "", 0, ixo_access::kUserSpaceWrite, 0, kParams77, 1, false, "user_space_operations_disabled migration_running", ""},  // 77
    {"agentSpace.pinned.list", "", 7, ixo_access::kUserSpaceRead, 0x4, kParams78, 1, false, "user_space_operations_disabled", ""},  // 78
    {"agentSpace.pinned.open", "", 7, ixo_access::kUserSpaceWrite, 0x5, kParams79, 1, false, "unknown_pin window_not_open user_space_operations_disabled", ""},  // 79
    {"agentSpace.pinned.add", "", 7, ixo_access::kUserSpaceWrite, 0x5, kParams80, 3, false, "user_space_operations_disabled", ""},  // 80
    {"agentSpace.pinned.remove", "", 0, ixo_access::kUserSpaceWrite, 0, kParams81, 1, false, "user_space_operations_disabled", ""},  // 81
    {"agentSpace.bookmarks.list", "windowId", 7, ixo_access::kUserSpaceRead, 0x4, kParams82, 2, false, "user_space_operations_disabled", ""},  // 82
    {"agentSpace.bookmarks.list", "", 7, ixo_access::kUserSpaceRead, 0x4, kParams83, 1, false, "unknown_space user_space_operations_disabled", ""},  // 83
    {"agentSpace.bookmarks.add", "windowId", 7, ixo_access::kUserSpaceWrite, 0x5, kParams84, 5, false, "user_space_operations_disabled", ""},  // 84
    {"agentSpace.bookmarks.add", "", 7, ixo_access::kUserSpaceWrite, 0x5, kParams85, 5, false, "invalid_payload unknown_space unknown_folder create_failed user_space_operations_disabled", ""},  // 85
    {"agentSpace.bookmarks.addFolder", "", 0, ixo_access::kUserSpaceWrite, 0, kParams86, 4, false, "invalid_payload unknown_space unknown_folder create_failed user_space_operations_disabled", ""},  // 86
    {"agentSpace.bookmarks.update", "", 0, ixo_access::kUserSpaceWrite, 0, kParams87, 5, false, "invalid_payload unknown_bookmark user_space_operations_disabled", ""},  // 87
    {"agentSpace.bookmarks.move", "", 0, ixo_access::kUserSpaceWrite, 0, kParams88, 3, false, "invalid_payload unknown_bookmark user_space_operations_disabled", ""},  // 88
    {"agentSpace.bookmarks.remove", "", 0, ixo_access::kUserSpaceWrite, 0x10, kParams89, 1, false, "test_rig_only user_space_operations_disabled", "Removes a stored row; a FOLDER also needs the destructive capability."},  // 89
    {"agentSpace.pinnedTabs.list", "", 0, ixo_access::kUserSpaceRead, 0, kParams90, 1, false, "no_window user_space_operations_disabled", ""},  // 90
    {"agentSpace.pinnedTabs.add", "", 0, ixo_access::kUserSpaceWrite, 0, kParams91, 4, false, "invalid_payload no_window create_failed user_space_operations_disabled", ""},  // 91
    {"agentSpace.pinnedTabs.update", "", 0, ixo_access::kUserSpaceWrite, 0, kParams92, 3, false, "invalid_payload unknown_pin user_space_operations_disabled", ""},  // 92
    {"agentSpace.pinnedTabs.remove", "", 0, ixo_access::kUserSpaceWrite, 0, kParams93, 1, false, "invalid_payload unknown_pin user_space_operations_disabled", ""},  // 93
    {"agentSpace.rows.reorder", "", 0, ixo_access::kUserSpaceWrite, 0, kParams94, 2, false, "user_space_operations_disabled", ""},  // 94
    {"agentSpace.emoji.groups", "", 0, ixo_access::kUserSpaceRead, 0, nullptr, 0, false, "user_space_operations_disabled", ""},  // 95
    {"agentSpace.emoji.list", "", 0, ixo_access::kUserSpaceRead, 0, kParams96, 2, false, "user_space_operations_disabled", ""},  // 96
    {"agentSpace.newWindow", "", 0, ixo_access::kUserSpaceWrite, 0, nullptr, 0, false, "user_space_operations_disabled", ""},  // 97
    {"agentSpace.close", "", 7, ixo_access::kUserSpaceWrite, 0x7, kParams98, 1, false, "test_rig_only user_space_operations_disabled", ""},  // 98
    {"agentSpace.navigate", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams99, 4, false, "window_not_open user_space_operations_disabled", ""},  // 99
    {"agentSpace.window.profile", "", 7, ixo_access::kUserSpaceRead, 0x4, kParams100, 3, false, "user_space_operations_disabled", ""},  // 100
    {"agentSpace.window.layout", "", 7, ixo_access::kUserSpaceRead, 0x4, kParams101, 3, false, "user_space_operations_disabled", ""},  // 101
    {"agentSpace.window.bounds", "", 7, ixo_access::kUserSpaceRead, 0x4, kParams102, 3, false, "user_space_operations_disabled", ""},  // 102
    {"agentSpace.window.setBounds", "", 7, ixo_access::kAppSettings, 0x4, kParams103, 5, false, "capability_required", ""},  // 103
    {"agentSpace.window.handle", "", 0, ixo_access::kHost, 0, kParams104, 1, false, "test_rig_only window_not_open", ""},  // 104
    {"agentSpace.menu.list", "", 7, ixo_access::kUserSpaceRead, 0x4, kParams105, 3, false, "user_space_operations_disabled", ""},  // 105
    {"agentSpace.menu.click", "", 7, ixo_access::kAppSettings, 0x25, kParams106, 2, false, "capability_required", ""},  // 106
    {"agentSpace.tabs.list", "", 7, ixo_access::kUserSpaceRead, 0, kParams107, 1, false, "user_space_operations_disabled", ""},  // 107
    {"agentSpace.tabs.new", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams108, 2, false, "user_space_operations_disabled", ""},  // 108
    {"agentSpace.tabs.activate", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams109, 2, false, "user_space_operations_disabled", ""},  // 109
    {"agentSpace.tabs.close", "", 7, ixo_access::kUserSpaceWrite, 0x3, kParams110, 2, false, "test_rig_only user_space_operations_disabled", ""},  // 110
    {"agentSpace.tabs.split", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams111, 2, false, "user_space_operations_disabled", ""},  // 111
    {"agentSpace.tabs.unsplit", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams112, 2, false, "user_space_operations_disabled", ""},  // 112
    {"agentSpace.tabs.move", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams113, 3, false, "user_space_operations_disabled", ""},  // 113
    {"agentSpace.tabs.group", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams114, 2, false, "user_space_operations_disabled", ""},  // 114
    {"agentSpace.tabs.ungroup", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams115, 2, false, "user_space_operations_disabled", ""},  // 115
    {"agentSpace.tabs.storeSplit", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams116, 4, false, "user_space_operations_disabled", ""},  // 116
    {"agentSpace.nav.state", "", 7, ixo_access::kUserSpaceRead, 0, kParams117, 1, false, "user_space_operations_disabled", ""},  // 117
    {"agentSpace.nav.back", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams118, 1, false, "user_space_operations_disabled", ""},  // 118
    {"agentSpace.nav.forward", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams119, 1, false, "user_space_operations_disabled", ""},  // 119
    {"agentSpace.nav.reload", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams120, 2, false, "user_space_operations_disabled", ""},  // 120
    {"agentSpace.nav.stop", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams121, 1, false, "user_space_operations_disabled", ""},  // 121
    {"agentSpace.groups.list", "", 7, ixo_access::kUserSpaceRead, 0, kParams122, 1, false, "user_space_operations_disabled", ""},  // 122
    {"agentSpace.groups.rename", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams123, 5, false, "user_space_operations_disabled", ""},  // 123
    {"agentSpace.groups.color", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams124, 5, false, "user_space_operations_disabled", ""},  // 124
    {"agentSpace.groups.collapse", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams125, 5, false, "user_space_operations_disabled", ""},  // 125
    {"agentSpace.groups.ungroup", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams126, 5, false, "user_space_operations_disabled", ""},  // 126
    {"agentSpace.groups.close", "", 7, ixo_access::kUserSpaceWrite, 0x3, kParams127, 5, false, "test_rig_only user_space_operations_disabled", ""},  // 127
    {"agentSpace.tabGroups.list", "", 7, ixo_access::kUserSpaceRead, 0, kParams128, 3, false, "space_not_open window_not_open user_space_operations_disabled", ""},  // 128
    {"agentSpace.tabGroups.create", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams129, 6, false, "space_not_open create_failed user_space_operations_disabled", ""},  // 129
    {"agentSpace.tabGroups.update", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams130, 7, false, "invalid_payload space_not_open user_space_operations_disabled", ""},  // 130
    {"agentSpace.tabGroups.addTabs", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams131, 5, false, "invalid_payload space_not_open user_space_operations_disabled", ""},  // 131
    {"agentSpace.tabGroups.removeTabs", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams132, 4, false, "space_not_open user_space_operations_disabled", ""},  // 132
    {"agentSpace.tabGroups.ungroup", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams133, 4, false, "invalid_payload space_not_open user_space_operations_disabled", ""},  // 133
    {"agentSpace.tabGroups.close", "", 7, ixo_access::kUserSpaceWrite, 0x3, kParams134, 4, false, "invalid_payload space_not_open test_rig_only user_space_operations_disabled", ""},  // 134
    {"agentSpace.splitView.list", "", 7, ixo_access::kUserSpaceRead, 0, kParams135, 3, false, "space_not_open window_not_open user_space_operations_disabled", ""},  // 135
    {"agentSpace.splitView.create", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams136, 7, false, "invalid_payload space_not_open create_failed user_space_operations_disabled", ""},  // 136
    {"agentSpace.splitView.update", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams137, 7, false, "invalid_payload fraction_count_mismatch ratio_requires_pair space_not_open user_space_operations_disabled", ""},  // 137
    {"agentSpace.splitView.swap", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams138, 4, false, "invalid_payload space_not_open user_space_operations_disabled", ""},  // 138
    {"agentSpace.splitView.remove", "", 7, ixo_access::kUserSpaceWrite, 0x1, kParams139, 4, false, "invalid_payload space_not_open user_space_operations_disabled", ""},  // 139
    {"agentSpace.downloads.list", "", 7, ixo_access::kUserSpaceRead, 0, kParams140, 3, false, "space_not_open window_not_open user_space_operations_disabled", ""},  // 140
    {"agentSpace.downloads.get", "", 7, ixo_access::kUserSpaceRead, 0, kParams141, 4, false, "invalid_payload unknown_download space_not_open user_space_operations_disabled", ""},  // 141
    {"agentSpace.downloads.pause", "", 7, ixo_access::kUserSpaceWrite, 0, kParams142, 4, false, "invalid_payload unknown_download space_not_open user_space_operations_disabled", ""},  // 142
    {"agentSpace.downloads.resume", "", 7, ixo_access::kUserSpaceWrite, 0, kParams143, 4, false, "invalid_payload unknown_download space_not_open user_space_operations_disabled", ""},  // 143
    {"agentSpace.downloads.cancel", "", 7, ixo_access::kUserSpaceWrite, 0, kParams144, 4, false, "invalid_payload unknown_download space_not_open user_space_operations_disabled", ""},  // 144
    {"agentSpace.downloads.remove", "", 7, ixo_access::kUserSpaceWrite, 0, kParams145, 4, false, "invalid_payload unknown_download space_not_open user_space_operations_disabled", ""},  // 145
    {"agentSpace.layout.get", "", 0, ixo_access::kUserSpaceRead, 0, nullptr, 0, false, "user_space_operations_disabled", ""},  // 146
    {"agentSpace.layout.set", "", 0, ixo_access::kAppSettings, 0, kParams147, 2, false, "capability_required", ""},  // 147
    {"agentSpace.theme.get", "", 0, ixo_access::kUserSpaceRead, 0, nullptr, 0, false, "user_space_operations_disabled", ""},  // 148
    {"agentSpace.theme.set", "", 0, ixo_access::kAppSettings, 0, kParams149, 2, false, "capability_required", ""},  // 149
    {"agentSpace.settings.get", "", 0, ixo_access::kUserSpaceRead, 0, kParams150, 1, false, "user_space_operations_disabled", ""},  // 150
    {"agentSpace.settings.set", "", 0, ixo_access::kAppSettings, 0, kParams151, 33, false, "capability_required pref_not_agent_settable", "Changes app settings. developerMode / allowAgentUserSpaces / testRig / analyticsEnabled are never an agent's to set — a payload carrying one is refused whole."},  // 151
    {"agentSpace.settings.open", "", 0, ixo_access::kAppSettings, 0, nullptr, 0, false, "capability_required", ""},  // 152
    {"agentSpace.feedback.status", "", 0, ixo_access::kAppSettings, 0, nullptr, 0, false, "capability_required", ""},  // 153
    {"agentSpace.feedback.open", "", 7, ixo_access::kAppSettings, 0x24, kParams154, 1, false, "capability_required window_not_open", ""},  // 154
    {"agentSpace.feedback.form", "", 0, ixo_access::kAppSettings, 0, kParams155, 4, false, "capability_required", ""},  // 155
    {"agentSpace.feedback.setAccount", "", 0, ixo_access::kHost, 0, kParams156, 2, false, "test_rig_only", ""},  // 156
    {"agentSpace.account.status", "", 0, ixo_access::kHost, 0, nullptr, 0, false, "test_rig_only", ""},  // 157
    {"agentSpace.account.signIn", "", 0, ixo_access::kHost, 0, nullptr, 0, false, "test_rig_only window_not_open", ""},  // 158
    {"agentSpace.account.cancelSignIn", "", 0, ixo_access::kHost, 0, nullptr, 0, false, "test_rig_only", ""},  // 159
    {"agentSpace.account.signOut", "", 0, ixo_access::kHost, 0, nullptr, 0, false, "test_rig_only", ""},  // 160
    {"agentSpace.kiosk.list", "", 0, ixo_access::kHost, 0, nullptr, 0, false, "test_rig_only", ""},  // 161
    {"agentSpace.onboarding.status", "", 0, ixo_access::kHost, 0, nullptr, 0, false, "test_rig_only", ""},  // 162
    {"agentSpace.onboarding.drive", "", 0, ixo_access::kHost, 0, kParams163, 2, false, "test_rig_only not_open wrong_page unknown_action", ""},  // 163
    {"agentSpace.sync.status", "", 0, ixo_access::kHost, 0, nullptr, 0, false, "test_rig_only", ""},  // 164
    {"agentSpace.sync.setProfileKey", "", 0, ixo_access::kHost, 0, kParams165, 3, false, "test_rig_only invalid_payload", ""},  // 165
    {"agentSpace.sync.setup.open", "", 0, ixo_access::kHost, 0, nullptr, 0, false, "test_rig_only no_key_layer", ""},  // 166
    {"agentSpace.sync.setup.status", "", 0, ixo_access::kHost, 0, nullptr, 0, false, "test_rig_only not_open", ""},  // 167
    {"agentSpace.sync.setup.drive", "", 0, ixo_access::kHost, 0, kParams168, 2, false, "test_rig_only not_open wrong_page unknown_action invalid_value busy undecided", ""},  // 168
    {"agentSpace.import.open", "", 0, ixo_access::kHost, 0, nullptr, 0, false, "test_rig_only not_open", ""},  // 169
    {"agentSpace.import.status", "", 0, ixo_access::kHost, 0, nullptr, 0, false, "test_rig_only not_open", ""},  // 170
    {"agentSpace.import.drive", "", 0, ixo_access::kHost, 0, kParams171, 2, false, "test_rig_only not_open wrong_phase unknown_action invalid_value nothing_selected", ""},  // 171
    {"agentSpace.migration.open", "", 0, ixo_access::kHost, 0, nullptr, 0, false, "test_rig_only not_open", ""},  // 172
    {"agentSpace.migration.status", "", 0, ixo_access::kHost, 0, nullptr, 0, false, "test_rig_only not_open", ""},  // 173
    {"agentSpace.migration.drive", "", 0, ixo_access::kHost, 0, kParams174, 2, false, "test_rig_only not_open unknown_action invalid_value disabled busy stale cancelled unavailable", ""},  // 174
    {"agentSpace.sync.keyOp", "", 0, ixo_access::kHost, 0, kParams175, 5, false, "test_rig_only invalid_payload no_key_layer", ""},  // 175
    {"credentials.status", "", 0, ixo_access::kAgentSpace, 0, nullptr, 0, false, "not_installed", ""},  // 176
    {"credentials.get", "", 0, ixo_access::kCredentialReveal, 0, kParams177, 5, true, "invalid_payload fill_requires_autofill not_installed not_ready not_found ambiguous provider_error user_denied capability_required", "Reveals a credential TO the agent, behind the user's approval."},  // 177
    {"credentials.getTotp", "", 0, ixo_access::kCredentialReveal, 0, nullptr, 0, false, "totp_not_supported", ""},  // 178
    {"credentials.autofill", "", 0, ixo_access::kCredentialFill, 0, kParams179, 6, true, "invalid_payload not_installed not_ready not_found ambiguous provider_error not_a_login field_unavailable origin_mismatch origin_changed user_denied target_not_found page_not_found autofill_not_available capability_required scope_not_allowed", ""},  // 179
    {"notification.show", "", 0, ixo_access::kAgentSpace, 0, kParams180, 4, false, "invalid_params agent_session_required", ""},  // 180
};

}  // namespace

// Gives the least class that can be enough for the verb. If it accepts task targets and does not
// keep its own class there, CheckAccess asks only for kAgentSpace on a task. For example,
// agentSpace.tabs.list (level 7, class 0x02) gives 0x01, while agentSpace.menu.click keeps 0x10
// because of its 0x20 flag.
uint32_t IxoVerbSpec::EffectiveAccess() const {
  if ((level & 0x3u) != 0 && (flags & ixo_verb_flags::kOwnClassOnTask) == 0) {
    return ixo_access::kAgentSpace;
  }
  return access;
}

// The access check sees these three values and nothing else of the record, so its outcome cannot
// depend on the parameter list, the key or the error names.
IxoVerbAccessSpec IxoVerbSpec::AccessSpec() const {
  IxoVerbAccessSpec spec;
  spec.level = static_cast<int>(level);
  spec.access = access;
  spec.flags = static_cast<uint32_t>(flags);
  return spec;
}

// The span points at constant data with static lifetime, so callers may keep it and pointers to
// its records.
std::span<const IxoVerbSpec> VerbRegistry() { return std::span<const IxoVerbSpec>(kRegistry); }

// A record whose key is in the payload wins over the keyless one wherever the two stand in the
// table. For agentSpace.ping, a payload with taskId gives the first record and an empty payload
// the second. Null means the name is unknown, or that its records all have keys and the payload
// carries none of them.
const IxoVerbSpec* FindVerb(std::string_view name, const base::DictValue& payload) {
  const IxoVerbSpec* keyless = nullptr;
  for (const IxoVerbSpec& spec : kRegistry) {
    if (spec.name != name) continue;
    if (spec.key.empty()) {
      if (!keyless) keyless = &spec;
    } else if (payload.Find(spec.key)) {
      return &spec;
    }
  }
  return keyless;
}

// Runs one call in three steps: validate the payload, call the handler, then give a bare failure a
// reason. The target is expected to be resolved already. The handler is called even if the target
// carries an error, so a verb that can work without a window may still succeed, and a handler that
// needs one has to check for itself.
IxoVerbResult RunRegistryVerb(const IxoVerbSpec& spec, const IxoVerbFunction& handler,
                              const IxoAgentConnection& connection, const IxoVerbTarget& target,
                              const base::DictValue& payload, int32_t origin, uint64_t now_ms) {
  const IxoVerbArgs args = spec.Args(payload);
  IxoVerbResult result;
  std::string field;
  std::string message;
  // A rejected payload does not reach the handler, so handlers can rely on required fields being
  // there and on declared kinds.
  if (!args.Validate(&field, &message)) {
    result = IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
    result.message = std::move(message);
  } else {
    result = handler(IxoVerbContext{connection, target, args, spec, origin, now_ms});
  }
  // Leaves alone successes, replies that are still pending and failures that already state a
  // reason; what remains gets a reason here.
  if (!result.ok && result.pendingReplyId == 0 && result.reason.empty()) {
    if (!target.error.empty() && !target.invalidPayload) {
      // The target's error replaces the code as well, so a handler can return a plain failure for
      // a missing window and the caller still sees window_not_open. This also applies to a payload
      // that failed validation: its message stays, but the target's error takes over the code.
      result.code = ParseVerbErrorCode(target.error);
      result.reason = target.error;
    } else {
      // Also the path for a target with no usable address in the payload: invalidPayload is set
      // then, and the result's own code gives the reason.
      result.reason = std::string(VerbErrorCodeName(result.code));
    }
  }
  return result;
}

// Finds the shell window a call belongs to, or 0 when there is none to name.
int64_t ShellWindowOfCall(const IxoVerbContext& context) {
  if (context.target.shell != 0) return context.target.shell;
  // A task whose shell is unknown gives 0 instead of the payload's windowId, because a window id
  // beside a task does not say where the task lives.
  if (context.target.kind != IxoTargetKind::kUser) return 0;
  // For a user target without a shell the number is passed on as the caller sent it, so it may
  // name a window that is not open or be an engine window id.
  return context.args.GetInt64("windowId", 0);
}

std::string VerbReplyText(const IxoVerbResult& result) {
  // A pending reply is sent without the message, as its real answer comes later under
  // pendingReplyId.
  if (result.message.empty() || result.pendingReplyId != 0) return result.ToJsonText();
  // The connection side turns it into the error object's message.
  base::DictValue reply = result.ToJson();
  reply.Set("message", result.message);
  std::string text;
  // If the reply with the message cannot be written, the plain form is sent, so the caller loses
  // the sentence but still gets an answer.
  return WriteJson(reply, &text) ? text : result.ToJsonText();
}

// Binds the keyless record of a name. For a verb with two records, such as
// agentSpace.bookmarks.add, the keyed one needs its own call to the overload that takes a key.
bool RegisterRegistryVerb(IxoControlDispatcher& dispatcher, std::string_view name,
                          IxoVerbFunction handler) {
  return RegisterRegistryVerb(dispatcher, name, std::string_view(), std::move(handler));
}

// Name and key must both match exactly. For agentSpace.ping, the key "taskId" binds the keep-alive
// record and an empty key the liveness probe. False means nothing was bound.
bool RegisterRegistryVerb(IxoControlDispatcher& dispatcher, std::string_view name,
                          std::string_view key, IxoVerbFunction handler) {
  // An empty handler is turned away before the search and without a log line, so only the return
  // value tells of it.
  if (!handler) return false;
  for (const IxoVerbSpec& spec : kRegistry) {
    if (spec.name != name || spec.key != key) continue;
    // The handler is moved from here, so the search has to end with this match; a second binding
    // would receive an emptied function.
    dispatcher.BindRecordHandler(spec, std::move(handler));
    return true;
  }
  // A misspelled verb name shows up at this point. RegisterVerbMembers drops the return value, so
  // for verbs registered through it this log line is the only sign.
  LOG(ERROR) << "[IxoAgent] no verb record " << name << (key.empty() ? "" : "/")
             << key << " to register";
  return false;
}

}  // namespace ixo_client
