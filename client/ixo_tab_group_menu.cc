/*
 * Builds the menu of a tab group and carries out the pick made from it. BuildTabGroupMenu puts a
 * string id on the command items, and for a colour also its name as the value; RunTabGroupCommand
 * gets both back in the pick and hands them to RunGroupEdit, which compares the id and calls the
 * engine. The colour table serves both ends, the menu's choices and the check of the picked name.
 * The closing picks need the host's snapshots to find tabs, while the other edits work from the
 * group token alone.
 */
#include "ixo_tab_group_menu.h"

#include "ixo_i18n.h"
#include "ixo_tab_menu_commands.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_framework::IxoFramework;
using ixo_framework::TabId;
using ixo_framework::WindowId;

// The label also decides whether a pick gets an undo step: null, as for group.newTab or
// group.close, means the caller opens none.
const char* UndoLabelOf(const std::string& id) {
  if (id == "group.rename") return "spaceUndo.action.renameGroup";
  if (id == "group.ungroup") return "spaceUndo.action.ungroup";
  if (id == "group.color") return "spaceUndo.action.changeGroupColor";
  return nullptr;
}

bool RunGroupEdit(IxoMenuCommands& host, IxoFramework* framework, WindowId window,
                  const std::string& token, const std::wstring& title, const IxoMenuPick& pick) {
  const std::string& id = pick.id;
  if (id == "group.newTab") {
    // The id stays 0 when the engine opens no tab, and then nothing is grouped. Tab 42 goes out as
    // the list text "[42]". Either way the pick counts as run.
    TabId tab = 0;
    framework->OpenTab(&tab, window, "");
    if (tab > 0) {
      const std::string list = "[" + std::to_string(tab) + "]";
      framework->AddTabsToGroup(window, token.c_str(), list.c_str());
    }
    return true;
  }
  if (id == "group.rename") {
    // The prompt starts from the current title and edits it in place. A cancelled prompt leaves
    // the group's title alone, yet the pick still counts as run.
    std::wstring text = title;
    if (host.PromptName(I18nString("sidebar.tabGroupContextMenu.renameAction"),
                        I18nString("sidebar.groupName"), &text)) {
      framework->SetTabGroupTitle(window, token.c_str(), WideToUtf8(text).c_str());
    }
    return true;
  }
  if (id == "group.color") {
    for (const TabGroupColor& color : TabGroupColors()) {
      // Only the nine names the engine knows go out.
      if (pick.value == color.name) {
        framework->SetTabGroupColor(window, token.c_str(), color.name);
        return true;
      }
    }
    return false;
  }
  if (id == "group.ungroup") {
    framework->UngroupTabGroup(window, token.c_str());
    return true;
  }
  const std::set<int> tabs = TabIdsOfGroup(host.CoordinatorWindow(window), token);
  if (id == "group.close") {
    // A tab closed since the cache's last report is left out of the record
    // kept for reopening.
    const std::vector<int32_t> ascending =
        TabsTheEngineHolds(host, window, std::vector<int32_t>(tabs.begin(), tabs.end()));
    // The plain group close takes over when the host declines the reopenable one, or when the
    // filter leaves no tab, as it does for a window without a cached snapshot.
    if (ascending.empty() || !host.CloseTabsReopenable(window, ascending)) {
      framework->CloseTabGroup(window, token.c_str());
    }
    return true;
  }
  if (id == "group.closeBefore" || id == "group.closeAfter") {
    CloseTabsBeside(host, window, tabs, id == "group.closeAfter");
    return true;
  }
  return false;
}

}  // namespace

const std::vector<TabGroupColor>& TabGroupColors() {
  // A COLORREF holds red in its lowest byte, so the entry for red, 2437337 or 0x2530D9, is red D9,
  // green 30, blue 25. Built once on first use; the returned reference stays valid.
  static const std::vector<TabGroupColor> colors = {
      {"grey", 9143936},    {"blue", 15233818}, {"red", 2437337},
      {"yellow", 44025},    {"green", 3702808}, {"pink", 8657104},
      {"purple", 16007841}, {"cyan", 8616704},  {"orange", 4100346},
  };
  return colors;
}

std::vector<TabGroupColorChoice> TabGroupColorChoices(COLORREF current) {
  std::vector<TabGroupColorChoice> choices;
  for (const TabGroupColor& color : TabGroupColors()) {
    choices.push_back({color.name, color.value == current});
  }
  return choices;
}

std::vector<IxoMenuItem> BuildTabGroupMenu(const std::vector<TabGroupColorChoice>& colors,
                                           const DirectionalCloseFlags& flags) {
  std::vector<IxoMenuItem> items;
  items.emplace_back("group.newTab", I18nString("contextMenu.newTabInGroup"));
  items.emplace_back("group.rename", I18nString("contextMenu.renameGroup"));
  std::vector<IxoMenuItem> colorItems;
  for (const TabGroupColorChoice& choice : colors) {
    const std::string key = "tabs.tabGroup.colorName." + choice.name;
    // The colours share one id and differ only in value, so RunGroupEdit must look at the value to
    // tell them apart.
    IxoMenuItem item("group.color", I18nString(key.c_str()));
    item.value = choice.name;
    item.checked = choice.checked;
    colorItems.push_back(std::move(item));
  }
  items.emplace_back(I18nString("contextMenu.changeColor"), std::move(colorItems));
  items.push_back(IxoMenuItem::InitSeparator());
  items.emplace_back("group.ungroup", I18nString("contextMenu.ungroup"));
  items.emplace_back("group.close", I18nString("contextMenu.closeGroup"));
  AppendDirectionalCloseItems(flags, "group.closeBefore", "group.closeAfter",
                              flags.horizontal ? "sidebar.tabGroupContextMenu.closeTabsToLeft"
                                               : "sidebar.tabGroupContextMenu.closeTabsAbove",
                              flags.horizontal ? "sidebar.tabGroupContextMenu.closeTabsToRight"
                                               : "sidebar.tabGroupContextMenu.closeTabsBelow",
                              &items);
  return items;
}

std::set<int> TabIdsOfGroup(const ixo_framework::WindowSnapshot* snapshot,
                            const std::string& token) {
  std::set<int> tabs;
  // Without the token check, an empty token would match every tab whose own group token is empty.
  if (!snapshot || token.empty()) return tabs;
  for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) {
    if (tab.group_token == token) tabs.insert(tab.tab_id);
  }
  return tabs;
}

bool RunTabGroupCommand(IxoMenuCommands& host, WindowId window, const std::string& token,
                        const std::wstring& title, const IxoMenuPick& pick) {
  if (window <= 0 || pick.id.empty() || !host.HostsBrowser(window)) return false;
  IxoFramework* framework = host.Framework();
  if (!framework) return false;
  const char* undo = host.HasBookmarkServices() ? UndoLabelOf(pick.id) : nullptr;
  if (undo) host.BeginUndo(undo);
  const bool ran = RunGroupEdit(host, framework, window, token, title, pick);
  // RunGroupEdit's early returns all come back here, so a step that was begun is also ended when
  // the edit did nothing.
  if (undo) host.EndUndo();
  return ran;
}

}  // namespace ixo_client
