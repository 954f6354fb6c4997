// Owner-drawn Win32 popup menus: the record behind every item, the builder
// that owns those records, measuring and drawing at any DPI, mnemonics,
// shrinking long menus to the monitor, Home/End selection and the theming of
// the menu frame. User-interface thread only. Messages for items that are not
// ours answer false so the owner can pass them on.
#pragma once

#include "ixo_glyph_masks.h"
#include "ixo_theme.h"
#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ixo_client {

inline constexpr uint32_t kMenuItemTag = 0x504D4E55;  // "PMNU"

struct MenuItemData {
  uint32_t tag = kMenuItemTag;
  std::wstring label;
  std::wstring shortcut;
  std::wstring subtitle;
  std::wstring iconText;
  std::wstring iconRef;
  std::vector<uint8_t> image;  // Premultiplied BGRA, top row first.
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  const CoverageMask* glyphMask = nullptr;  // Not owned.
  bool isSeparator = false;
  bool hasSubmenu = false;
  bool isDanger = false;
  bool isHeader = false;
  bool isRadio = false;
  int32_t height = 34;         // At 96 dpi.
  int32_t heightOverride = 0;  // At 96 dpi; 0 = none. Only FitMenuToMonitor writes it.
  int32_t minWidth = 0;        // At 96 dpi; 0 = none.
};

// Owns the records of the items it adds; menus hold raw pointers to them and
// must not outlive them. A failed insertion still leaves the record owned here.
class OwnerDrawMenu {
 public:
  OwnerDrawMenu();
  OwnerDrawMenu(const OwnerDrawMenu&) = delete;
  OwnerDrawMenu& operator=(const OwnerDrawMenu&) = delete;
  ~OwnerDrawMenu();

  MenuItemData* AddItem(HMENU menu, UINT id, const std::wstring& text, const wchar_t* iconText,
                        bool enabled);
  MenuItemData* AddSubmenu(HMENU menu, HMENU submenu, const std::wstring& text,
                           const wchar_t* iconText, bool enabled);
  void AddSeparator(HMENU menu);
  MenuItemData* InsertItemAt(HMENU menu, int position, UINT id, const std::wstring& text,
                             const wchar_t* iconText, bool enabled);
  void InsertSeparatorBefore(HMENU menu, UINT id);
  void InsertSeparatorAt(HMENU menu, int position);
  void DeleteItem(HMENU menu, UINT id);
  void Clear(HMENU menu);
  void ReleaseMenuItems(HMENU menu);
  void Release(MenuItemData* item);

  size_t record_count() const { return records_.size(); }

 private:
  MenuItemData* NewRecord(const std::wstring& text, const wchar_t* iconText);
  bool Insert(HMENU menu, UINT position, bool byPosition, UINT type, UINT id, HMENU submenu,
              bool enabled, MenuItemData* item);

  std::vector<std::unique_ptr<MenuItemData>> records_;
};

MenuItemData* MenuItemDataById(HMENU menu, UINT id);
MenuItemData* MenuItemDataAt(HMENU menu, int position);
std::wstring MenuItemLabelAt(HMENU menu, int position);
std::wstring EscapeMenuText(const std::wstring& text);
// The label with '&' mnemonics removed ("&&" shows as "&").
std::wstring StripMnemonics(const std::wstring& label);
// The mnemonic character of a label (lowered), 0 when it has none.
wchar_t MenuMnemonicOf(const std::wstring& label);

bool MeasureMenuItem(HWND owner, MEASUREITEMSTRUCT* measure);
bool DrawMenuItem(HWND owner, const DRAWITEMSTRUCT* draw, const IxoPalette& palette);
LRESULT MenuCharToItem(HMENU menu, wchar_t ch);
RECT FitImageRect(const RECT& area, int width, int height);

// The check-mark width Windows reserves before owner-drawn items at a dpi.
int MenuCheckWidth(int dpi);

struct MenuFitItem {
  bool isSeparator = false;
  int32_t height = 34;
};
// The heightOverride of each item for a work area height: all 0 when the
// menu fits, else compressed separators and items scaled down to at least 24.
std::vector<int32_t> ComputeMenuFit(const std::vector<MenuFitItem>& items, int workHeight, int dpi);

void ApplyMenuBackground(HMENU menu, const IxoPalette& palette);
void SetMenuDarkMode(bool dark);
bool MenuHasBackgroundBrush(HMENU menu);
void FitMenuToMonitor(HMENU menu, HMONITOR monitor, int dpi);
// The same fit for `height` pixels of room (a menu opened at a point has
// only the room on one side of it).
void FitMenuToHeight(HMENU menu, int height, int dpi);
bool SelectEdgeItem(bool last);

// Counts how often the theme library was asked to change the menu mode, for
// tests on machines where the library lacks the two exports.
int MenuDarkModeApplyCountForTesting();
// Forgets the remembered mode so the next SetMenuDarkMode applies again.
void ResetMenuDarkModeForTesting();

}  // namespace ixo_client
