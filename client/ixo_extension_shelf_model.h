// The extensions the user pinned, in the engine's pinned order, as the shell
// window's shelf shows them; the state of an extension's toolbar action read
// from the engine's JSON; and the test for the product's built-in extensions,
// which no extension list shows. UI thread; pure over the engine's answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ixo_framework.h"
#include "ixo_json_value.h"
#include "ixo_new_tab_url.h"
#include "ixo_windows.h"

namespace ixo_client {

// Exactly 32 bytes and one of the four built-in ids: the companion, the
// sidebar (kSidebarExtensionId), the reader and a hidden helper extension.
bool BuiltinExtensionIds(std::string_view id);

struct ExtensionActionState {
  std::wstring badgeText;
  COLORREF badgeBackground = RGB(0x42, 0x85, 0xF4);
  COLORREF badgeTextColor = RGB(0xFF, 0xFF, 0xFF);
  bool visible = true;
  bool enabled = true;
  bool grayscale = false;
};
ExtensionActionState ReadExtensionActionState(const base::DictValue& extension);

struct ShelfEntry {
  std::string id;
  std::vector<uint8_t> iconPixels;  // Premultiplied BGRA; empty without an icon.
  int32_t iconWidth = 0;
  int32_t iconHeight = 0;
  ExtensionActionState action;
};

struct ExtensionShelfModel {
  std::vector<ShelfEntry> entries;  // Ascending "pinnedIndex"; equal ones keep list order.
  int32_t pinnedCount = 0;
  bool sidebarExtensionPresent = false;
};

// From the engine's extension list of the window (null answer: none); icons
// asked of the engine per entry. Empty without a framework or window.
ExtensionShelfModel BuildExtensionShelfModel(ixo_framework::IxoFramework* framework,
                                             ixo_framework::WindowId window);

struct ShelfModelChange {
  bool changed = false;
  bool countChanged = false;
};
// Icon pixels are not compared; their sizes are.
ShelfModelChange CompareShelfModels(const ExtensionShelfModel& before,
                                    const ExtensionShelfModel& after);

}  // namespace ixo_client
