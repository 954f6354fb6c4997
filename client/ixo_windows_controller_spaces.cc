// Space operations the shell windows ask for: switching and creating Spaces
// through the in-process automation verbs, incognito Spaces, Spaces in a new
// profile and further windows.
#include "ixo_windows_controller.h"

#include <cstdint>
#include <utility>

#include "ixo_control_dispatcher_service.h"
#include "ixo_coordinator_context.h"
#include "ixo_engine_profiles_service.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_neighbour_services.h"
#include "ixo_new_space_fields.h"
#include "ixo_shell_table.h"
#include "ixo_space_kinds.h"
#include "ixo_space_manager_service.h"

namespace ixo_client {
namespace {

// Ordinary Spaces are created and switched by building a JSON payload and running a verb through
// the control dispatcher, whose text reply carries the new id. Incognito Spaces go straight to the
// Space manager, while new profiles and browsers are handed to the host. A creation that yields an
// empty id stops there, so no switch, theme or move is attempted for a Space that does not exist.
constexpr size_t kVerbReplyDepth = 200;
constexpr char kNewWindowRepairReason[] = "New Window from a slot with no browser";

std::string CompactJson(const base::DictValue& dict) {
  std::string json;
  // Keeps the payload parsable when writing fails, so the verb sees an object without fields
  // instead of broken text.
  if (!WriteJson(dict, &json)) json = "{}";
  return json;
}

// The "id" of a verb's answer; "" when it refused.
std::string IdOfReply(const std::string& reply) {
  // Unparsable text, a missing "id" and an "id" that is not a string all end as the empty string.
  std::optional<base::DictValue> answer = ParseJsonDict(reply, 0, kVerbReplyDepth);
  const std::string* id = answer ? answer->FindString("id") : nullptr;
  return id ? *id : std::string();
}

}  // namespace

std::vector<SpaceSummary> IxoWindowsController::AllSpaces() const {
  std::vector<SpaceSummary> spaces = context_.services.space_manager().AllSpaces();
  // The flag is derived from the id here, overwriting whatever the manager's summaries carried.
  for (SpaceSummary& space : spaces) space.incognito = IsIncognitoSpaceId(space.id);
  return spaces;
}

void IxoWindowsController::SwitchWindowToSpace(int64_t shell_window_id,
                                               const std::string& space_id) {
  base::DictValue payload;
  // An integer where it fits; beyond, a double is still exact below 2^53.
  if (shell_window_id >= INT32_MIN && shell_window_id <= INT32_MAX) {
    payload.Set("windowId", static_cast<int>(shell_window_id));
  } else {
    payload.Set("windowId", static_cast<double>(shell_window_id));
  }
  payload.Set("spaceId", space_id);
  (void)context_.services.control_dispatcher().RunVerbText("agentSpace.spaces.switch",
                                                     CompactJson(payload), 0, 0);
}

void IxoWindowsController::CreateNumberedSpace(int64_t shell_window_id, bool with_new_profile) {
  IxoSpaceManagerService& spaces = context_.services.space_manager();
  // Counts the listed Spaces: with three of them the new one is number 4.
  const std::string number = std::to_string(spaces.SpaceIds().size() + 1);
  std::string profile = "Default";
  if (IxoHostedShell* shell = context_.shell_table.Resolve(shell_window_id)) {
    std::string shown_profile;
    // The new Space inherits the profile of the Space the window shows; "Default" remains if the
    // window or its Space cannot be found.
    if (spaces.FindSpace(shell->CurrentSpaceId(), &shown_profile)) profile = shown_profile;
  }
  if (with_new_profile && context_.framework) {
    PendingProfileCreation creation;
    creation.name = "Ixo Space " + number;
    creation.context = shell_window_id;
    // Only a request is queued here. The window id travels along as context, and the kind marks it
    // as a Space for that window, so this method returns before any profile or Space exists.
    creation.kind = kCreationSpaceInWindow;
    host_.QueueProfileCreation(std::move(creation));
    return;
  }
  base::DictValue payload;
  payload.Set("name", "Space " + number);
  payload.Set("profileId", profile);
  const std::string id = IdOfReply(context_.services.control_dispatcher().RunVerbText(
      "agentSpace.spaces.create", CompactJson(payload), 0, 0));
  if (!id.empty()) SwitchWindowToSpace(shell_window_id, id);
}

void IxoWindowsController::OpenIncognitoSpace(int64_t shell_window_id) {
  IxoHostedShell* resolved = context_.shell_table.Resolve(shell_window_id);
  IxoHostedShell* target = resolved;
  int64_t target_id = 0;
  for (const auto& [id, entry] : context_.shell_table.shells()) {
    // Finds the table entry of the resolved shell, because only the entry carries the agent and
    // incognito flags and the id needed for the switch. An agent or incognito window is refused as
    // a target.
    if (entry.shell.get() == resolved) {
      if (entry.agent || entry.incognito) target = nullptr;
      target_id = id;
      break;
    }
  }
  if (!target) {
    // Second choice: the first ordinary shell that already has a window. Both target and target_id
    // must be set together, since the switch goes by id and the raise by pointer.
    for (const auto& [id, entry] : context_.shell_table.shells()) {
      if (entry.agent || entry.incognito || !entry.shell || !entry.shell->window_handle()) {
        continue;
      }
      target = entry.shell.get();
      target_id = id;
      break;
    }
  }
  const std::string space_id = context_.services.space_manager().CreateIncognitoSpace();
  if (space_id.empty()) {
    LOG(WARNING) << "[IxoClient] no incognito Space was made";
    return;
  }
  if (target) {
    SwitchWindowToSpace(target_id, space_id);
    // Raised only when another window took over from the one that asked; otherwise the Space would
    // appear where the user is not looking.
    if (target != resolved) target->BringToFront();
    return;
  }
  // No ordinary window is left to show the Space, so a browser is requested for it.
  WindowRequest request;
  request.space_id = space_id;
  (void)host_.RequestBrowser(WindowRequestKind::kSpaceBrowser, "Default", /*incognito=*/true,
                       /*anchor=*/0, std::move(request));
}

void IxoWindowsController::CloseIncognitoSpace(const std::string& space_id) {
  IxoSpaceManagerService& spaces = context_.services.space_manager();
  std::string profile;
  // An ordinary or unknown Space id ends here, so this method cannot close a normal Space.
  if (space_id.size() < kIncognitoSpacePrefix.size() || !IsIncognitoSpaceId(space_id) ||
      !spaces.FindSpace(space_id, &profile)) {
    return;
  }
  // Copies: showing another Space may change the table.
  std::vector<std::pair<int64_t, IxoHostedShell*>> windows;
  for (const auto& [id, entry] : context_.shell_table.shells()) {
    if (!entry.agent && entry.shell) windows.emplace_back(id, entry.shell.get());
  }
  for (const auto& [id, shell] : windows) {
    // The id is looked up before the copied pointer is used, because an earlier turn of the loop
    // may have removed that window from the table.
    if (!context_.shell_table.Find(id) || shell->CurrentSpaceId() != space_id) continue;
    std::string fallback = shell->PreviousSpaceId();
    // The previous Space may be gone by now, in which case the default one is shown. The profile
    // is only filled because FindSpace returns it; its value is not used.
    if (fallback.empty() || !spaces.FindSpace(fallback, &profile)) {
      fallback = spaces.DefaultSpaceId();
    }
    ShowSpaceInWindow(id, fallback, nullptr, nullptr, nullptr);
  }
  for (const auto& [id, shell] : windows) {
    // This pass also reaches windows that hold the Space without showing it. It runs after the
    // switch, so that a window is not asked to release the Space it still presents, and before the
    // manager closes the Space.
    if (context_.shell_table.Find(id) == shell && shell->HostsSpace(space_id)) {
      shell->ReleaseSpace(space_id);
    }
  }
  spaces.CloseIncognitoSpace(space_id);
  // Published last, so that what goes out reflects the closed Space.
  host_.PublishSpacesAndRules();
}

void IxoWindowsController::CreateProfileForWindow(int64_t shell_window_id,
                                                  const std::string& name) {
  if (name.empty()) return;
  PendingProfileCreation creation;
  creation.name = name;
  creation.context = shell_window_id;
  // Differs from the kind used by CreateNumberedSpace: the name is the caller's own and no Space
  // name is prepared.
  creation.kind = kCreationContinueInWindow;
  host_.QueueProfileCreation(std::move(creation));
}

std::string IxoWindowsController::CreateSpaceAndSwitch(int64_t shell_window_id,
                                                 const NewSpaceFields& fields,
                                                 const char* surface) {
  return CreateSpaceFromFields(shell_window_id, fields, surface, /*switch_to_it=*/true);
}

std::string IxoWindowsController::CreateSpaceInBackground(int64_t shell_window_id,
                                                    const NewSpaceFields& fields,
                                                    const char* surface) {
  return CreateSpaceFromFields(shell_window_id, fields, surface, /*switch_to_it=*/false);
}

std::string IxoWindowsController::CreateSpaceFromFields(int64_t shell_window_id,
                                                  const NewSpaceFields& fields,
                                                  const char* surface, bool switch_to_it) {
  base::DictValue payload;
  // Optional fields are left out when empty instead of being sent as empty strings; profileId and
  // surface are always present.
  if (!fields.name.empty()) payload.Set("name", fields.name);
  payload.Set("profileId", fields.profile_id.empty() ? std::string("Default") : fields.profile_id);
  if (!fields.icon_name.empty()) payload.Set("iconName", fields.icon_name);
  if (!fields.color_hex.empty()) payload.Set("colorHex", fields.color_hex);
  payload.Set("surface", surface ? surface : "");
  const std::string id = IdOfReply(context_.services.control_dispatcher().RunVerbText(
      "agentSpace.spaces.create", CompactJson(payload), 0, 0));
  if (id.empty()) return std::string();
  IxoSpaceManagerService& spaces = context_.services.space_manager();
  // Theme, palette and position need the new id, so they follow the creation. The saturation is
  // applied only together with a theme id.
  if (!fields.theme_id.empty()) spaces.SetSpaceTheme(id, fields.theme_id, fields.saturation);
  if (fields.palette) spaces.SetSpaceThemePalette(id, *fields.palette);
  if (!fields.place_after.empty()) {
    const std::vector<std::string> visible = spaces.SpaceIds();
    for (size_t i = 0; i < visible.size(); ++i) {
      // The new Space goes one place behind the named one: a match at index 2 moves it to 3. If
      // the named Space is not listed, it stays where creation put it.
      if (visible[i] != fields.place_after) continue;
      (void)spaces.MoveSpace(id, static_cast<int>(i + 1));
      break;
    }
  }
  if (switch_to_it) {
    SwitchWindowToSpace(shell_window_id, id);
  } else {
    // No switch follows in this case, so the shells are notified explicitly of the new Space.
    NotifyCallbacks(context_.shell_table.shells());
  }
  return id;
}

void IxoWindowsController::NewWindowFromSlot(int64_t shell_window_id) {
  IxoHostedShell* shell = context_.shell_table.Resolve(shell_window_id);
  // The presented engine window, else the first one in Space order.
  const ixo_framework::WindowId opener = shell ? shell->ActiveBrowserId() : 0;
  // Without an engine window there is nothing to open from, so the host's cold-start repair runs
  // in place of a browser request.
  if (opener <= 0) {
    host_.RepairColdStart(kNewWindowRepairReason);
    return;
  }
  (void)host_.RequestBrowser(WindowRequestKind::kUser, std::string(), /*incognito=*/false, opener,
                       WindowRequest());
}

}  // namespace ixo_client
