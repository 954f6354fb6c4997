/*
 * Walks a Win32 menu by position, either to write it out as JSON or to follow a path of titles
 * down to one command. Both walks take a row's flags, id and submenu from one helper and its text
 * from MenuItemLabelAt, so a title copied from the JSON can serve as a path step. Writing never
 * calls the host, while following a path has it refresh each popup before that popup's rows are
 * counted, as a refresh may change them.
 */
#include "ixo_menu_automation.h"

#include "ixo_json_writer.h"
#include "ixo_menu.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

struct PositionInfo {
  bool separator = false;
  bool enabled = false;
  bool checked = false;
  UINT id = 0;
  HMENU submenu = nullptr;
};

// TRUE selects the row by position rather than by command id, so separators and submenu rows can
// be read too. On failure `out` is left untouched.
bool ReadPosition(HMENU menu, int position, PositionInfo* out) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
  if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) return false;
  out->separator = (info.fType & MFT_SEPARATOR) != 0;
  out->enabled = (info.fState & (MFS_DISABLED | MFS_GRAYED)) == 0;
  out->checked = (info.fState & MFS_CHECKED) != 0;
  out->id = info.wID;
  out->submenu = info.hSubMenu;
  return true;
}

}  // namespace

base::ListValue MenuToJson(HMENU menu, int depth) {
  base::ListValue items;
  if (depth >= kMenuJsonMaxDepth || !menu) return items;
  // The count is -1 when the call fails; the loop then runs zero times and the array stays empty.
  const int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    PositionInfo info;
    if (!ReadPosition(menu, position, &info)) continue;
    base::DictValue item;
    if (info.separator) {
      item.Set("separator", true);
      items.Append(std::move(item));
      continue;
    }
    item.Set("title", WideToUtf8(MenuItemLabelAt(menu, position)));
    item.Set("enabled", info.enabled);
    item.Set("checked", info.checked);
    if (const MenuItemData* record = MenuItemDataAt(menu, position)) {
      if (!record->shortcut.empty()) item.Set("shortcut", WideToUtf8(record->shortcut));
    }
    if (info.submenu) {
      item.Set("items", MenuToJson(info.submenu, depth + 1));
    } else {
      item.Set("id", static_cast<int>(info.id));
    }
    items.Append(std::move(item));
  }
  return items;
}

std::string MenuJsonText(HMENU root) {
  std::string text;
  // A failed write still gives the caller valid JSON.
  if (!WriteJson(MenuToJson(root, 0), &text)) text = "[]";
  return text;
}

bool ClickMenuByPath(HMENU root, const std::vector<std::string>& path, IxoMenuClickHost& host) {
  if (!root || path.empty()) return false;
  host.OnInitMenuPopup(root);
  HMENU menu = root;
  for (size_t i = 0; i < path.size(); ++i) {
    const std::wstring title = Utf8ToWide(path[i]);
    const bool last = i + 1 == path.size();
    const int count = GetMenuItemCount(menu);
    PositionInfo info;
    bool found = false;
    for (int position = 0; position < count && !found; ++position) {
      // The first readable match ends the search, so of two rows with the same title the upper one
      // is taken, even when it is disabled.
      found = MenuItemLabelAt(menu, position) == title && ReadPosition(menu, position, &info) &&
              !info.separator;
    }
    if (!found) return false;
    // Submenus may only be intermediate steps and commands only the last one: a path that stops on
    // a submenu fails, and so does one with titles left over after a command.
    if (info.submenu) {
      if (last) return false;
      host.OnInitMenuPopup(info.submenu);
      menu = info.submenu;
      continue;
    }
    if (!last || !info.enabled) return false;
    return host.ExecuteCommand(info.id);
  }
  return false;
}

}  // namespace ixo_client
