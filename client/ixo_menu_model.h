// Menus as values: a builder turns a small state record into a vector of
// IxoMenuItem, ShowMenuModel shows it as an owner-drawn popup in a nested modal
// loop and answers the chosen item's id and values. User-interface thread only.
// Nothing shown (null owner, failed popup) answers an empty pick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_theme.h"
#include "ixo_windows.h"

namespace ixo_client {

class OwnerDrawMenu;

struct IxoMenuItem {
  IxoMenuItem() = default;
  IxoMenuItem(std::string commandId, std::wstring text)
      : id(std::move(commandId)), label(std::move(text)) {}
  IxoMenuItem(std::wstring text, std::vector<IxoMenuItem> items)
      : label(std::move(text)), submenu(true), children(std::move(items)) {}
  static IxoMenuItem InitSeparator() {
    IxoMenuItem item;
    item.separator = true;
    return item;
  }

  std::string id;
  std::string value;
  std::string value2;
  std::wstring wideValue;
  std::wstring label;  // Text after the first tab is dropped.
  bool enabled = true;
  bool checked = false;
  bool isDefault = false;
  bool separator = false;
  bool submenu = false;
  std::wstring iconText;
  std::wstring subtitle;
  std::wstring shortcut;
  std::vector<uint8_t> imagePixels;  // 4 bytes per pixel, top row first.
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  std::vector<IxoMenuItem> children;
};

struct IxoMenuChoice {
  std::string value;
  std::wstring label;
  std::wstring iconText;
  std::wstring subtitle;
  std::wstring shortcut;
};

struct IxoMenuAnchor {
  HWND owner = nullptr;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t trackFlags = 0;
  const IxoPalette* palette = nullptr;  // Not owned; outlives ShowMenuModel.
};

struct IxoMenuPick {
  std::string id;  // Empty: nothing was chosen.
  std::string value;
  std::string value2;
  std::wstring wideValue;
};

struct MenuCommandDecoration {
  const char* id;
  const wchar_t* shortcut;  // Null when the command shows none.
  bool destructive;
  wchar_t glyph;  // 0 when none.
};

// The decoration row of a well-known id, null for any other id.
const MenuCommandDecoration* FindMenuCommandDecoration(const std::string& id);

// Appends the items to `menu`, numbering command items with a non-empty id
// 1, 2, 3 ... depth-first across submenus into `commands`. False when a
// submenu could not be created or appended.
bool BuildOwnerDrawnMenu(HMENU menu, const std::vector<IxoMenuItem>& items,
                         std::vector<const IxoMenuItem*>* commands, OwnerDrawMenu* owner);

IxoMenuPick ShowMenuModel(const std::vector<IxoMenuItem>& items, const IxoMenuAnchor& anchor);

std::vector<IxoMenuItem> MenuItemsFromChoices(const std::vector<IxoMenuChoice>& choices,
                                              const char* id);
// A command item labelled with the catalogue text of `labelKey`.
IxoMenuItem MakeCatalogItem(const char* id, const char* labelKey, bool enabled = true);
IxoMenuItem MakeCommandItemUnless(const char* id, std::wstring label, bool disabled);

// Media state of a menu's target: 0 unknown, 2 muted, anything else audible.
void AppendMediaToggleItem(const char* idPrefix, int mediaState, std::vector<IxoMenuItem>* items);

// Not the painted bar's BookmarkBarEntry: both are seen together by the shell window.
struct BookmarkMenuEntry {
  std::string id;
  std::string url;
  std::wstring title;
  bool isFolder = false;
  std::vector<BookmarkMenuEntry> children;
};

// The entries that did not fit on the bar: folders to depth 3 as submenus,
// at most 200 bookmarks in all, each "bar.open" with its id and URL.
std::vector<IxoMenuItem> BookmarkBarOverflowItems(const std::vector<BookmarkMenuEntry>& entries,
                                                  size_t visibleCount);

// `label` cut to at most `maxUnits` UTF-16 units without splitting a
// surrogate pair, with U+2026 appended when anything was cut.
std::wstring CutMenuLabel(const std::wstring& label, size_t maxUnits);

}  // namespace ixo_client
