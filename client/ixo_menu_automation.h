// A popup menu as data for automation: the menu JSON of every position
// (separator, or title, enabled, checked, shortcut and either the submenu's
// items or the command id), and running the item a title path names.
// UI thread. Unreadable positions are skipped; a path that names no enabled
// command runs nothing.
#pragma once

#include <string>
#include <vector>

#include "ixo_json_value.h"
#include "ixo_windows.h"

namespace ixo_client {

// Popups at this depth (the root is 0) are written as empty arrays.
inline constexpr int kMenuJsonMaxDepth = 8;

base::ListValue MenuToJson(HMENU menu, int depth);
// MenuToJson(root, 0) written compactly.
std::string MenuJsonText(HMENU root);

class IxoMenuClickHost {
 public:
  // Refreshes a popup exactly as opening it would.
  virtual void OnInitMenuPopup(HMENU popup) = 0;
  // Runs a command; true when it was taken.
  virtual bool ExecuteCommand(UINT id) = 0;

 protected:
  ~IxoMenuClickHost() = default;
};

// Follows the UTF-8 titles from the root, refreshing each popup on the way;
// true only when the path ends on an enabled command that the host took.
bool ClickMenuByPath(HMENU root, const std::vector<std::string>& path, IxoMenuClickHost& host);

}  // namespace ixo_client
