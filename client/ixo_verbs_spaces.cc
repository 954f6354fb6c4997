#include "ixo_verbs_spaces.h"

#include <cstdio>
#include <utility>

#include "ixo_analytics_properties.h"
#include "ixo_control_dispatcher.h"
#include "ixo_emoji.h"
#include "ixo_encoding.h"
#include "ixo_glyphs.h"
#include "ixo_local_store.h"
#include "ixo_shell_table.h"
#include "ixo_space_manager.h"
#include "ixo_string_util.h"
#include "ixo_theme.h"

namespace ixo_client {
namespace {

std::string Trimmed(const std::string& text) {
  return std::string(TrimWhitespaceAscii(text, kTrimAll));
}

IxoVerbResult UnknownSpace() { return IxoVerbResult::ErrorNamed("unknown_space"); }

bool IsBuiltInThemeId(const std::string& id) {
  for (const IxoTheme& theme : BuiltinThemes()) {
    if (id == theme.id) return true;
  }
  return false;
}

std::string RandomGlyphIcon() {
  const std::vector<GlyphEntry>& glyphs = GlyphTable::Get();
  if (glyphs.empty()) return kDefaultSpaceIcon;
  return "ixo:" + glyphs[RandUint64InRange(glyphs.size())].name;
}

}  // namespace

std::string ThemeAccentHex(const std::string& theme_id) {
  const COLORREF accent = FindTheme(theme_id).light.accent;
  char text[8];
  std::snprintf(text, sizeof(text), "#%02X%02X%02X", GetRValue(accent), GetGValue(accent),
                GetBValue(accent));
  return text;
}

bool ResolveSpaceThemeArg(const IxoVerbArgs& args, std::string* theme_id, std::string* error) {
  const std::string wanted = Trimmed(args.GetString("themeId"));
  if (!wanted.empty()) {
    const std::string id = ThemeIdForName(wanted);
    if (id.empty()) {
      *error = "unknown_theme";
      return false;
    }
    *theme_id = id;
    return true;
  }
  const std::string hex = Trimmed(args.GetString("colorHex"));
  if (hex.empty()) return true;
  COLORREF colour = 0;
  if (!ParseHexColor(hex, &colour)) {
    *error = "invalid_color";
    return false;
  }
  *theme_id = NearestThemeId(colour);
  return true;
}

bool ResolveSpaceIconArg(const IxoVerbArgs& args, std::string* icon, std::string* error) {
  const std::string wanted = Trimmed(args.GetString("iconName"));
  if (wanted.empty()) return true;
  std::string normalized = NormalizeIconRef(wanted);
  if (normalized.empty()) {
    *error = "invalid_icon";
    return false;
  }
  *icon = std::move(normalized);
  return true;
}

void IxoSpaceVerbs::RegisterAll(IxoControlDispatcher& dispatcher, IxoSpaceVerbs& verbs) {
  using Handler = IxoVerbResult (IxoSpaceVerbs::*)(const IxoVerbContext&);
  static constexpr std::pair<const char*, Handler> kHandlers[] = {
      {"agentSpace.spaces.list", &IxoSpaceVerbs::VerbSpacesList},
      {"agentSpace.spaces.create", &IxoSpaceVerbs::VerbSpacesCreate},
      {"agentSpace.spaces.switch", &IxoSpaceVerbs::VerbSpacesSwitch},
      {"agentSpace.spaces.rename", &IxoSpaceVerbs::VerbSpacesRename},
      {"agentSpace.spaces.delete", &IxoSpaceVerbs::VerbSpacesDelete},
      {"agentSpace.spaces.reorder", &IxoSpaceVerbs::VerbSpacesReorder},
      {"agentSpace.spaces.setTheme", &IxoSpaceVerbs::VerbSpacesSetTheme},
      {"agentSpace.spaces.setIcon", &IxoSpaceVerbs::VerbSpacesSetIcon},
      {"agentSpace.spaces.listTabs", &IxoSpaceVerbs::VerbSpacesListTabs},
      {"agentSpace.spaces.openTab", &IxoSpaceVerbs::VerbSpacesOpenTab},
      {"agentSpace.spaces.focus", &IxoSpaceVerbs::VerbSpacesFocus},
      {"agentSpace.spaces.activate", &IxoSpaceVerbs::VerbSpacesActivate},
      {"agentSpace.spaces.update", &IxoSpaceVerbs::VerbSpacesUpdate},
  };
  for (const auto& [name, handler] : kHandlers) {
    (void)RegisterRegistryVerb(dispatcher, name, [&verbs, handler](const IxoVerbContext& c) {
      return (verbs.*handler)(c);
    });
  }
}

IxoVerbResult IxoSpaceVerbs::VerbSpacesList(const IxoVerbContext& context) {
  IxoSpaceManager* manager = host_.SpaceManager();
  ShellTable& shells = host_.Shells();
  const IxoHostedShell* reference = shells.Resolve(context.args.GetInt64("windowId", 0));
  const std::string shown = reference ? reference->CurrentSpaceId() : std::string();
  const std::string default_id = host_.DefaultSpaceId();
  const std::string app_theme = host_.CurrentThemeId();
  base::ListValue list;
  if (manager) {
    int position = 0;
    for (const IxoSpace& space : manager->spaces) {
      base::DictValue entry;
      entry.Set("id", space.id);
      entry.Set("spaceId", space.id);
      entry.Set("name", space.name);
      entry.Set("profileId", space.profileId);
      entry.Set("colorHex", space.colorHex);
      entry.Set("icon", space.iconName);
      entry.Set("iconName", space.iconName);
      entry.Set("iconText", IconRefText(space.iconName));
      entry.Set("themeId", space.themeId.empty() ? app_theme : space.themeId);
      entry.Set("sortOrder", position++);
      entry.Set("isDefault", space.id == default_id);
      const bool active = reference && space.id == shown;
      entry.Set("active", active);
      entry.Set("isActive", active);
      entry.Set("open", reference != nullptr && reference->HostsSpace(space.id));
      base::ListValue windows;
      for (const auto& [id, shell] : shells.shells()) {
        if (shell.agent || !shell.shell) continue;
        const std::map<std::string, ixo_framework::WindowId> browsers =
            shell.shell->SpaceBrowsers();
        auto it = browsers.find(space.id);
        if (it != browsers.end() && it->second > 0) {
          windows.Append(static_cast<double>(it->second));
        }
      }
      entry.Set("windowIds", std::move(windows));
      list.Append(std::move(entry));
    }
  }
  base::DictValue data;
  data.Set("spaces", std::move(list));
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult IxoSpaceVerbs::VerbSpacesCreate(const IxoVerbContext& context) {
  IxoSpaceManager* manager = host_.SpaceManager();
  if (!manager) return IxoVerbResult::ErrorNamed("not_ready");
  const IxoVerbArgs& args = context.args;
  const bool agent = context.origin != 0;
  const std::string id = NewUuidString();
  std::string name = args.GetString("name");
  if (name.empty()) name = "Space " + std::to_string(manager->spaces.size() + 1);
  std::string profile = args.GetString("profileId");
  if (profile.empty()) profile = "Default";
  if (host_.IsAgentOnlyProfile(profile)) return IxoVerbResult::ErrorNamed("profile_agent_only");

  std::string theme;
  std::string icon;
  if (agent) {
    std::string error;
    if (!ResolveSpaceThemeArg(args, &theme, &error) || !ResolveSpaceIconArg(args, &icon, &error)) {
      return IxoVerbResult::ErrorNamed(error);
    }
    if (theme.empty()) theme = host_.CurrentThemeId();
  } else {
    icon = args.GetString("iconName");
  }
  if (!IsValidIconRef(icon)) icon = RandomGlyphIcon();

  IxoSpace space;
  space.id = id;
  space.name = name;
  space.profileId = profile;
  space.iconName = icon;
  space.colorHex = agent ? ThemeAccentHex(theme) : args.GetString("colorHex");
  space.themeId.clear();
  manager->spaces.push_back(std::move(space));
  host_.SaveSpacesNow();
  if (agent) {
    host_.SetSpaceTheme(id, theme);
  } else {
    const std::string surface = args.GetString("surface");
    if (surface != "undo") {
      host_.Track("spaces", "space_created",
                  AnalyticsSpaceCreatedProps(static_cast<int>(manager->spaces.size()),
                                             profile != "Default", surface));
      host_.RecordFirstTimeAction("space_created");
    }
  }
  host_.RebuildSpacePalettes();
  host_.NotifySpacesChanged(0);
  if (args.GetBool("activate", false)) {
    bool pending = false;
    bool requested = false;
    (void)host_.ShowSpaceInWindow(host_.ForegroundShellId(), id, &pending, &requested);
  }
  base::DictValue data;
  data.Set("id", id);
  data.Set("spaceId", id);
  data.Set("name", name);
  data.Set("profileId", profile);
  if (agent) {
    data.Set("themeId", host_.SpaceThemeId(id));
    data.Set("iconName", icon);
  }
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult IxoSpaceVerbs::VerbSpacesRename(const IxoVerbContext& context) {
  IxoSpaceManager* manager = host_.SpaceManager();
  const std::string id = context.args.GetString("spaceId");
  if (!manager || !manager->FindSpace(id)) return UnknownSpace();
  return IxoVerbResult::Make(host_.RenameSpace(id, context.args.GetString("name")));
}

IxoVerbResult IxoSpaceVerbs::VerbSpacesDelete(const IxoVerbContext& context) {
  IxoSpaceManager* manager = host_.SpaceManager();
  const std::string id = context.args.GetString("spaceId");
  if (IsIncognitoSpace(id)) {
    if (context.origin == 1 && !(context.connection.access & ixo_access::kHost)) {
      return IxoVerbResult::Error(IxoVerbErrorCode::kScopeNotAllowed);
    }
    const bool found = manager && manager->FindSpace(id);
    host_.CloseIncognitoSpace(id);
    return IxoVerbResult::Make(found);
  }
  if (!manager || !manager->FindSpace(id)) return UnknownSpace();
  return IxoVerbResult::Make(manager->DeleteSpace(id));
}

IxoVerbResult IxoSpaceVerbs::VerbSpacesReorder(const IxoVerbContext& context) {
  IxoSpaceManager* manager = host_.SpaceManager();
  const std::string id = context.args.GetString("spaceId");
  if (!manager || !manager->FindSpace(id)) return UnknownSpace();
  const int index = context.args.GetInt("index", -1);
  if (index >= 0) host_.MoveSpace(id, index);
  return IxoVerbResult::Make(index >= 0);
}

IxoVerbResult IxoSpaceVerbs::VerbSpacesSetTheme(const IxoVerbContext& context) {
  IxoSpaceManager* manager = host_.SpaceManager();
  const std::string id = context.args.GetString("spaceId");
  if (!manager || !manager->FindSpace(id)) return UnknownSpace();
  const std::string theme = context.args.GetString("themeId");
  // Ids only, exactly: a display name is refused here.
  const bool result = theme.empty() || IsBuiltInThemeId(theme);
  if (result) host_.SetSpaceTheme(id, theme);
  base::DictValue data;
  data.Set("themeId", host_.SpaceThemeId(id));
  return IxoVerbResult::Make(result, std::move(data));
}

IxoVerbResult IxoSpaceVerbs::VerbSpacesSetIcon(const IxoVerbContext& context) {
  IxoSpaceManager* manager = host_.SpaceManager();
  const std::string id = context.args.GetString("spaceId");
  IxoSpace* space = manager ? manager->FindSpace(id) : nullptr;
  if (!space) return UnknownSpace();
  const std::string icon = context.args.GetString("icon");
  const bool valid = IsValidIconRef(icon);
  if (valid) {
    space->iconName = icon;
    host_.ScheduleSpacesSave();
    NotifyCallbacks(host_.Shells().shells());
  }
  base::DictValue data;
  data.Set("icon", icon);
  return IxoVerbResult::Make(valid, std::move(data));
}

IxoVerbResult IxoSpaceVerbs::VerbSpacesUpdate(const IxoVerbContext& context) {
  IxoSpaceManager* manager = host_.SpaceManager();
  const IxoVerbArgs& args = context.args;
  const std::string id = args.GetString("spaceId");
  if (!manager || !manager->FindSpace(id)) return UnknownSpace();
  std::string theme;
  std::string icon;
  std::string error;
  if (!ResolveSpaceThemeArg(args, &theme, &error) || !ResolveSpaceIconArg(args, &icon, &error)) {
    return IxoVerbResult::ErrorNamed(error);
  }
  bool name_ok = true;
  if (const std::string* name = args.FindString("name"); name && !Trimmed(*name).empty()) {
    name_ok = host_.RenameSpace(id, *name);
  }
  if (!icon.empty()) {
    if (IxoSpace* space = manager->FindSpace(id)) space->iconName = icon;
    host_.ScheduleSpacesSave();
    NotifyCallbacks(host_.Shells().shells());
  }
  if (!theme.empty()) {
    if (IxoSpace* space = manager->FindSpace(id)) space->colorHex = ThemeAccentHex(theme);
    host_.ScheduleSpacesSave();
    host_.SetSpaceTheme(id, theme);
    for (IxoHostedShell* shell : host_.Shells().All()) shell->RefreshLayout();
  }
  base::DictValue data;
  data.Set("spaceId", id);
  const std::string pinned = host_.SpaceThemeId(id);
  data.Set("themeId", pinned.empty() ? host_.CurrentThemeId() : pinned);
  if (!icon.empty()) data.Set("iconName", icon);
  return IxoVerbResult::Make(name_ok, std::move(data));
}

}  // namespace ixo_client
