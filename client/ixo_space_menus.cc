#include "ixo_space_menus.h"

#include "ixo_command_ids.h"
#include "ixo_i18n.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

constexpr size_t kMaxChoices = 99;
constexpr wchar_t kSubtitleSeparator[] = L"  \x00B7  ";

std::wstring TabsText(int count) {
  return std::to_wstring(count) + (count == 1 ? L" tab" : L" tabs");
}

std::wstring PositionShortcut(size_t position) {
  return position <= 9 ? L"Ctrl+" + std::to_wstring(position) : std::wstring();
}

std::wstring SpaceLabel(const SpaceMenuRecord& space) {
  return EscapeMenuAmpersands(Utf8ToWide(space.name.empty() ? "Space " + space.id : space.name));
}

std::wstring ProfileText(const SpaceMenuRecord& space, const std::vector<std::string>& lines) {
  if (space.incognito) return I18nString("spaces.builtIn.incognito.singleSpaceName");
  for (const std::string& line : lines) {
    const size_t tab = line.find('\t');
    if (line.substr(0, tab) != space.profile) continue;
    return Utf8ToWide(tab == std::string::npos ? line : line.substr(tab + 1));
  }
  return Utf8ToWide(space.profile);
}

const wchar_t* StateWord(int32_t state) {
  switch (state) {
    case 1:
      return L"Idle";
    case 2:
      return L"You have control";
    case 3:
      return L"Done";
    case 4:
      return L"Error";
    default:
      return L"Running";
  }
}

void AppendShortcutItem(std::vector<IxoMenuItem>* items, const char* id, const char* key,
                        const std::wstring& shortcut) {
  IxoMenuItem item(id, I18nString(key));
  item.shortcut = shortcut;
  items->push_back(std::move(item));
}

void MarkValue(std::vector<IxoMenuItem>* items, const std::string& value) {
  for (IxoMenuItem& item : *items) {
    if (item.value == value) {
      item.checked = true;
      item.isDefault = true;
    }
  }
}

}  // namespace

std::wstring EscapeMenuAmpersands(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    out.push_back(c);
    if (c == L'&') out.push_back(L'&');
  }
  return out;
}

std::vector<IxoMenuChoice> SpaceMenuChoices(
    const std::vector<SpaceMenuRecord>& spaces, const std::vector<std::string>& profileLines,
    const std::function<int(const std::string&)>& tabCount) {
  std::vector<IxoMenuChoice> choices;
  for (size_t i = 0; i < spaces.size(); ++i) {
    const SpaceMenuRecord& space = spaces[i];
    IxoMenuChoice choice;
    choice.value = space.id;
    choice.label = SpaceLabel(space);
    choice.iconText = Utf8ToWide(space.icon);
    choice.subtitle = ProfileText(space, profileLines) + kSubtitleSeparator +
                      TabsText(tabCount ? tabCount(space.id) : 0);
    choice.shortcut = PositionShortcut(i + 1);
    choices.push_back(std::move(choice));
  }
  return choices;
}

std::vector<IxoMenuChoice> AgentTaskChoices(const std::vector<AgentTaskSummary>& tasks,
                                            size_t spaceCount,
                                            const std::function<int(const std::string&)>& tabCount,
                                            std::string* selected) {
  std::vector<IxoMenuChoice> choices;
  if (selected) selected->clear();
  for (size_t i = 0; i < tasks.size(); ++i) {
    const AgentTaskSummary& task = tasks[i];
    IxoMenuChoice choice;
    choice.value = task.taskId;
    choice.label = EscapeMenuAmpersands(
        L"R" + std::to_wstring(task.number) + L" \x00B7 " +
        (task.agentName.empty() ? std::wstring(L"Agent") : Utf8ToWide(task.agentName)));
    choice.iconText = task.iconText;
    choice.subtitle = std::wstring(StateWord(task.state)) + kSubtitleSeparator +
                      Utf8ToWide(task.status) + kSubtitleSeparator +
                      TabsText(tabCount ? tabCount(task.spaceId) : 0);
    choice.shortcut = PositionShortcut(spaceCount + i + 1);
    if (task.belongsToThisWindow && selected) *selected = task.taskId;
    choices.push_back(std::move(choice));
  }
  return choices;
}

std::vector<IxoMenuChoice> SpaceChoices(const std::vector<SpaceMenuRecord>& spaces,
                                        const std::string& currentSpaceId, bool includeIncognito) {
  std::vector<IxoMenuChoice> choices;
  for (const SpaceMenuRecord& space : spaces) {
    if (choices.size() >= kMaxChoices) break;
    if (space.id == currentSpaceId || (space.incognito && !includeIncognito)) continue;
    IxoMenuChoice choice;
    choice.value = space.id;
    choice.label = SpaceLabel(space);
    choice.iconText = Utf8ToWide(space.icon);
    choices.push_back(std::move(choice));
  }
  return choices;
}

std::vector<IxoMenuChoice> GroupChoices(const std::vector<GroupHeader>& groups,
                                        const std::vector<std::string>& rowGroupTokens,
                                        const std::string& skipToken) {
  std::vector<IxoMenuChoice> choices;
  for (const GroupHeader& group : groups) {
    if (choices.size() >= kMaxChoices) break;
    if (group.token == skipToken) continue;
    int count = 0;
    for (const std::string& token : rowGroupTokens) count += token == group.token ? 1 : 0;
    IxoMenuChoice choice;
    choice.value = group.token;
    choice.label =
        EscapeMenuAmpersands(group.title.empty() ? std::wstring(L"Untitled") : group.title) +
        L" (" + std::to_wstring(count) + L")";
    choices.push_back(std::move(choice));
  }
  return choices;
}

std::vector<IxoMenuItem> BuildSpaceMenu(const std::vector<IxoMenuChoice>& spaces,
                                        const std::vector<IxoMenuChoice>& agents,
                                        const std::string& selectedTask,
                                        const std::string& currentSpaceId, bool withNewItems,
                                        bool withNewProfileItem) {
  std::vector<IxoMenuItem> items = MenuItemsFromChoices(spaces, "space.switch");
  MarkValue(&items, currentSpaceId);
  if (!agents.empty()) {
    items.push_back(IxoMenuItem::InitSeparator());
    std::vector<IxoMenuItem> tasks = MenuItemsFromChoices(agents, "agent.watch");
    MarkValue(&tasks, selectedTask);
    for (IxoMenuItem& task : tasks) items.push_back(std::move(task));
  }
  if (withNewItems) {
    items.push_back(IxoMenuItem::InitSeparator());
    items.push_back(MakeCatalogItem("space.new", "contextMenu.newSpace"));
    items.back().iconText = L"\xE710";
    if (withNewProfileItem) {
      items.push_back(
          MakeCatalogItem("space.newWithProfile", "contextMenu.newSpaceWithNewProfile"));
    }
  }
  return items;
}

std::vector<IxoMenuItem> BuildProfileMenu(const ProfileMenuContext& context) {
  std::vector<IxoMenuItem> items;
  AppendShortcutItem(&items, "profile.downloads", "profile.menu.downloads", context.downloads);
  AppendShortcutItem(&items, "profile.bookmarks", "profile.menu.bookmarks", context.bookmarks);
  AppendShortcutItem(&items, "profile.extensions", "profile.menu.extensions", context.extensions);
  items.push_back(IxoMenuItem::InitSeparator());
  AppendShortcutItem(&items, "profile.newTab", "profile.menu.newTab", context.newTab);
  AppendShortcutItem(&items, "profile.newIncognitoSpace", "profile.menu.newIncognitoSpace",
                     context.newIncognitoSpace);
  AppendShortcutItem(&items, "profile.newIncognitoWindow", "profile.menu.newIncognitoWindow",
                     context.newIncognitoWindow);
  items.push_back(IxoMenuItem::InitSeparator());
  AppendShortcutItem(&items, "profile.settings", "profile.menu.settings", context.settings);
  if (!context.signedIn) AppendShortcutItem(&items, "profile.signIn", "profile.menu.signIn", L"");
  return items;
}

std::wstring AppCommandShortcutText(const std::optional<std::wstring>& preferenceShortcut,
                                    const char* labelKey) {
  if (preferenceShortcut) return *preferenceShortcut;
  const std::wstring label = I18nString(labelKey);
  const size_t tab = label.find(L'\t');
  return tab == std::wstring::npos ? std::wstring() : label.substr(tab + 1);
}

ProfileMenuContext ProfileMenuContextOf(IxoAppMenuHost& host, bool signedIn) {
  auto text = [&](IxoCommand command, const char* key) {
    return AppCommandShortcutText(host.CommandShortcutText(ToInt(command)), key);
  };
  ProfileMenuContext context;
  context.downloads = text(IxoCommand::kDownloads, "appMenu.downloads");
  context.bookmarks = text(IxoCommand::kBookmarkManager, "appMenu.bookmarkManager");
  context.extensions = text(IxoCommand::kManageExtensions, "appMenu.manageExtensions");
  context.newTab = text(IxoCommand::kNewTab, "appMenu.newTab");
  context.newIncognitoSpace = text(IxoCommand::kNewIncognitoSpace, "appMenu.newIncognitoSpace");
  context.newIncognitoWindow = text(IxoCommand::kNewIncognitoWindow, "appMenu.newIncognitoWindow");
  context.settings = text(IxoCommand::kOpenSettings, "appMenu.settings");
  context.signedIn = signedIn;
  return context;
}

bool RunSpaceMenuPick(IxoSpaceMenuCommands& commands, const IxoMenuPick& pick) {
  if (pick.id == "space.new") {
    commands.OpenCreateSpaceFlyout();
  } else if (pick.id == "agent.watch") {
    commands.WatchAgentTask(pick.value);
  } else if (pick.id == "space.switch") {
    commands.SwitchSpace(pick.value);
  } else if (pick.id == "space.newWithProfile") {
    commands.NewSpaceWithNewProfile();
  } else {
    return false;
  }
  return true;
}

bool RunProfileMenuPick(IxoSpaceMenuCommands& commands, const IxoMenuPick& pick) {
  static const struct {
    const char* id;
    IxoCommand command;
  } kAppCommands[] = {{"profile.newTab", IxoCommand::kNewTab},
                      {"profile.settings", IxoCommand::kOpenSettings},
                      {"profile.bookmarks", IxoCommand::kBookmarkManager},
                      {"profile.extensions", IxoCommand::kManageExtensions},
                      {"profile.newIncognitoSpace", IxoCommand::kNewIncognitoSpace},
                      {"profile.newIncognitoWindow", IxoCommand::kNewIncognitoWindow}};
  if (pick.id == "profile.signIn") {
    commands.RequestSignIn();
    return true;
  }
  if (pick.id == "profile.downloads") {
    commands.ShowLibraryDownloads();
    return true;
  }
  for (const auto& row : kAppCommands) {
    if (pick.id == row.id) return commands.RunAppCommand(ToInt(row.command));
  }
  return false;
}

}  // namespace ixo_client
