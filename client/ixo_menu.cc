/*
 * Builds owner-drawn popup menus and handles their measuring, painting, keyboard lookup and
 * fitting. The builder allocates a record for an item, enters its address in a process-wide live
 * set and stores that address as the menu item's data. Windows later hands the address back when
 * the item must be measured or drawn, and it is looked up in the live set before being
 * dereferenced. Fitting writes height overrides into the records and then makes Windows measure
 * again, so it belongs after the items are added. Fonts, brushes, check widths and the last dark
 * mode sit in process-wide state without locks.
 */
#include "ixo_menu.h"

#include "ixo_fonts.h"
#include "ixo_glyphs.h"
#include "ixo_shapes.h"
#include "ixo_text_draw.h"
#include "ixo_text_util.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_set>

namespace ixo_client {

namespace {

// Sent to open menu windows: the first returns the HMENU a window shows, the second takes an item
// position in wParam and selects it.
constexpr UINT kMnGetHMenu = 0x01E1;
constexpr UINT kMnSelectItem = 0x01E5;

// Live records. Item data of other code is never dereferenced: a pointer is
// only read as ours once it is known to be one of these.
std::unordered_set<const MenuItemData*>& LiveRecords() {
  // Allocated once and not deleted, so a builder destroyed during program exit can still erase its
  // records from the set.
  static auto* records = new std::unordered_set<const MenuItemData*>();
  return *records;
}

// Turns raw item data into a record, or null if it is not a live one. The set lookup has to come
// before the tag is read, because a foreign or stale pointer may not be readable at all.
MenuItemData* OurRecord(ULONG_PTR data) {
  auto* item = reinterpret_cast<MenuItemData*>(data);
  if (!item || !LiveRecords().count(item)) return nullptr;
  return item->tag == kMenuItemTag ? item : nullptr;
}

// Converts a length at 96 dpi to pixels. MulDiv rounds to the nearest integer: 9 at 144 dpi is
// 13.5 and gives 14, 5 at 120 dpi is 6.25 and gives 6.
int Dip(int value, int dpi) { return MulDiv(value, dpi, 96); }

int DpiOf(HWND owner) {
  // No owner, or a window for which Windows reports 0, counts as 96 dpi, so scaling never works
  // with a zero dpi from here.
  int dpi = owner ? static_cast<int>(GetDpiForWindow(owner)) : 96;
  return dpi > 0 ? dpi : 96;
}

struct MenuFonts {
  HFONT label;
  HFONT labelBold;
  HFONT shortcut;
  HFONT subtitle;
};

// Fonts are created at the first request for a dpi and kept for the life of the process. Callers
// borrow the handles and must not delete them. The returned reference stays good when other sizes
// are added, since map entries do not move.
const MenuFonts& MenuFontsFor(int dpi) {
  static auto* cache = new std::map<int, MenuFonts>();
  auto it = cache->find(dpi);
  if (it == cache->end()) {
    MenuFonts fonts{CreateUiFont(dpi, 14, 400), CreateUiFont(dpi, 14, 600),
                    CreateUiFont(dpi, 12, 400), CreateUiFont(dpi, 11, 400)};
    it = cache->emplace(dpi, fonts).first;
  }
  return it->second;
}

// Measures in pixels with the given font and then puts the previous font back, so the DC is left
// as it was found. A failed measurement yields 0 because the size starts zeroed.
int TextWidth(HDC dc, HFONT font, const std::wstring& text) {
  if (text.empty()) return 0;
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  return size.cx;
}

// `item` is a position or a command ID depending on `byPosition`. The struct is cleared on each
// call, so after a failure no data from an earlier item is left in it.
bool GetItemType(HMENU menu, UINT item, bool byPosition, MENUITEMINFOW* info) {
  *info = MENUITEMINFOW{};
  info->cbSize = sizeof(*info);
  info->fMask = MIIM_FTYPE | MIIM_DATA | MIIM_SUBMENU | MIIM_ID | MIIM_STATE;
  return GetMenuItemInfoW(menu, item, byPosition, info) != FALSE;
}

MenuItemData* OurItem(HMENU menu, UINT item, bool byPosition) {
  if (!menu) return nullptr;
  MENUITEMINFOW info;
  if (!GetItemType(menu, item, byPosition, &info)) return nullptr;
  // Item data counts as a record only on owner-drawn items; Insert sets that type on everything it
  // adds, separators included.
  if (!(info.fType & MFT_OWNERDRAW)) return nullptr;
  return OurRecord(info.dwItemData);
}

// One brush per colour, kept for the life of the process. A menu goes on using the handle it was
// given as background, so a brush from here must not be deleted.
HBRUSH CachedBrush(COLORREF colour) {
  static auto* brushes = new std::map<COLORREF, HBRUSH>();
  auto it = brushes->find(colour);
  if (it == brushes->end()) it = brushes->emplace(colour, CreateSolidBrush(colour)).first;
  return it->second;
}

int g_dark_mode_applies = 0;
// Empty until the first SetMenuDarkMode and after a reset, which makes the next call apply
// whatever mode it is given.
std::optional<bool> g_last_dark_mode;

}  // namespace

// ----- Builder -----

OwnerDrawMenu::OwnerDrawMenu() = default;

OwnerDrawMenu::~OwnerDrawMenu() {
  // Runs before records_ frees the memory. A message that arrives later for one of these items
  // then finds no live record and is answered with false.
  for (const auto& record : records_) LiveRecords().erase(record.get());
}

// Splits the text at the first tab: "Open\tCtrl+O" becomes label "Open" and shortcut "Ctrl+O".
// Without a tab the whole text is the label. The returned pointer stays valid while records_
// grows, because the vector moves only the unique_ptrs and not the records.
MenuItemData* OwnerDrawMenu::NewRecord(const std::wstring& text, const wchar_t* iconText) {
  auto record = std::make_unique<MenuItemData>();
  size_t tab = text.find(L'\t');
  record->label = text.substr(0, tab);
  if (tab != std::wstring::npos) record->shortcut = text.substr(tab + 1);
  if (iconText) record->iconText = iconText;
  MenuItemData* raw = record.get();
  LiveRecords().insert(raw);
  records_.push_back(std::move(record));
  return raw;
}

// With `byPosition` true, `position` is an index; with false it is the command ID of the item to
// insert in front of.
bool OwnerDrawMenu::Insert(HMENU menu, UINT position, bool byPosition, UINT type, UINT id,
                           HMENU submenu, bool enabled, MenuItemData* item) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA | MIIM_STATE | (submenu ? MIIM_SUBMENU : 0);
  info.fType = type | MFT_OWNERDRAW;
  info.fState = enabled ? 0 : (MFS_DISABLED | MFS_GRAYED);
  info.wID = id;
  info.hSubMenu = submenu;
  // This raw pointer is the only link from the menu to the record; measuring, drawing and lookups
  // all start from it.
  info.dwItemData = reinterpret_cast<ULONG_PTR>(item);
  return InsertMenuItemW(menu, position, byPosition, &info) != FALSE;
}

// The caller may fill in further fields through the returned pointer, such as subtitle or height,
// before the menu is shown. The pointer is borrowed and ends with the record.
MenuItemData* OwnerDrawMenu::AddItem(HMENU menu, UINT id, const std::wstring& text,
                                     const wchar_t* iconText, bool enabled) {
  MenuItemData* item = NewRecord(text, iconText);
  // The current item count is the index one past the last item, so this appends.
  Insert(menu, static_cast<UINT>(GetMenuItemCount(menu)), true, 0, id, nullptr, enabled, item);
  return item;
}

MenuItemData* OwnerDrawMenu::AddSubmenu(HMENU menu, HMENU submenu, const std::wstring& text,
                                        const wchar_t* iconText, bool enabled) {
  MenuItemData* item = NewRecord(text, iconText);
  item->hasSubmenu = true;
  // Submenu items get command ID 0, so they are told apart by position and not by ID.
  Insert(menu, static_cast<UINT>(GetMenuItemCount(menu)), true, 0, 0, submenu, enabled, item);
  return item;
}

void OwnerDrawMenu::AddSeparator(HMENU menu) {
  MenuItemData* item = NewRecord(std::wstring(), nullptr);
  // The flag in the record drives measuring, drawing and mnemonic search, while MFT_SEPARATOR
  // tells Windows the same thing. Both have to be set.
  item->isSeparator = true;
  Insert(menu, static_cast<UINT>(GetMenuItemCount(menu)), true, MFT_SEPARATOR, 0, nullptr, true,
         item);
}

MenuItemData* OwnerDrawMenu::InsertItemAt(HMENU menu, int position, UINT id,
                                          const std::wstring& text, const wchar_t* iconText,
                                          bool enabled) {
  MenuItemData* item = NewRecord(text, iconText);
  Insert(menu, static_cast<UINT>(position), true, 0, id, nullptr, enabled, item);
  return item;
}

void OwnerDrawMenu::InsertSeparatorBefore(HMENU menu, UINT id) {
  MenuItemData* item = NewRecord(std::wstring(), nullptr);
  item->isSeparator = true;
  // Here `id` names the existing item to insert before; the separator's own ID is 0.
  Insert(menu, id, false, MFT_SEPARATOR, 0, nullptr, true, item);
}

void OwnerDrawMenu::InsertSeparatorAt(HMENU menu, int position) {
  MenuItemData* item = NewRecord(std::wstring(), nullptr);
  item->isSeparator = true;
  Insert(menu, static_cast<UINT>(position), true, MFT_SEPARATOR, 0, nullptr, true, item);
}

void OwnerDrawMenu::DeleteItem(HMENU menu, UINT id) {
  // The record is reached through the menu item, so it must be looked up and released before
  // DeleteMenu removes that item. For an item that is not ours the lookup gives null and Release
  // does nothing.
  Release(MenuItemDataById(menu, id));
  DeleteMenu(menu, id, MF_BYCOMMAND);
}

void OwnerDrawMenu::Clear(HMENU menu) {
  // Comes first because DeleteMenu also destroys submenus, after which the records of their items
  // could no longer be reached through the menu.
  ReleaseMenuItems(menu);
  while (GetMenuItemCount(menu) > 0) {
    // Position 0 is deleted repeatedly, as the remaining items move down each time. Stopping at a
    // failure keeps the loop from running forever.
    if (!DeleteMenu(menu, 0, MF_BYPOSITION)) break;
  }
}

void OwnerDrawMenu::ReleaseMenuItems(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW info;
    if (!GetItemType(menu, static_cast<UINT>(i), true, &info)) continue;
    // Descends into submenus of foreign items too, since those may hold records of ours. Depth
    // first, so inner records go before the record of the item that opens them.
    if (info.hSubMenu) ReleaseMenuItems(info.hSubMenu);
    if (MenuItemData* item = OurRecord(info.dwItemData)) {
      Release(item);
      // The item stays; its data must no longer point at the freed record.
      MENUITEMINFOW clear{};
      clear.cbSize = sizeof(clear);
      clear.fMask = MIIM_DATA;
      SetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &clear);
    }
  }
}

// Accepts null and records this builder does not own, and ignores both. After a successful
// release, pointers to the record held elsewhere are dangling.
void OwnerDrawMenu::Release(MenuItemData* item) {
  if (!item) return;
  auto it = std::find_if(records_.begin(), records_.end(),
                         [item](const auto& record) { return record.get() == item; });
  if (it == records_.end()) return;
  // Leaves the live set before the memory is freed, so the set never names a destroyed record.
  LiveRecords().erase(item);
  records_.erase(it);
}

// ----- Lookups and text -----

MenuItemData* MenuItemDataById(HMENU menu, UINT id) { return OurItem(menu, id, false); }

MenuItemData* MenuItemDataAt(HMENU menu, int position) {
  // A negative position would turn into a huge index in the cast to UINT.
  if (position < 0) return nullptr;
  return OurItem(menu, static_cast<UINT>(position), true);
}

std::wstring StripMnemonics(const std::wstring& label) {
  std::wstring out;
  out.reserve(label.size());
  for (size_t i = 0; i < label.size(); ++i) {
    // Drops the '&' and copies the next character unseen, which makes "&&" a single '&'. "&Save &&
    // E&xit" becomes "Save & Exit". A lone '&' at the very end has nothing to mark and is kept.
    if (label[i] == L'&' && i + 1 < label.size()) ++i;
    out.push_back(label[i]);
  }
  return out;
}

wchar_t MenuMnemonicOf(const std::wstring& label) {
  if (label.size() <= 1) return 0;
  // Stops one short of the end, so a trailing '&' marks nothing and label[i + 1] always exists. In
  // "R&&D &x" the pair is skipped as a literal '&' and the result is 'x'.
  for (size_t i = 0; i + 1 < label.size(); ++i) {
    if (label[i] != L'&') continue;
    if (label[i + 1] == L'&') {
      ++i;
      continue;
    }
    return static_cast<wchar_t>(towlower(label[i + 1]));
  }
  return 0;
}

std::wstring MenuItemLabelAt(HMENU menu, int position) {
  // Our own items keep their text in the record; for others the string is fetched from Windows
  // below.
  if (MenuItemData* item = MenuItemDataAt(menu, position)) return StripMnemonics(item->label);
  if (!menu || position < 0) return {};
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STRING;
  // With no buffer set, this first call only reports the length in cch, not counting the
  // terminator.
  if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info) || info.cch == 0) {
    return {};
  }
  std::wstring text(info.cch + 1, L'\0');
  info.dwTypeData = text.data();
  // On the second call cch is the buffer's capacity including the terminator, hence the extra
  // character above.
  info.cch = static_cast<UINT>(text.size());
  if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) return {};
  text.resize(wcsnlen(text.c_str(), text.size()));
  // Cuts the shortcut off at the tab, so the result matches what a record's label would give.
  return StripMnemonics(text.substr(0, text.find(L'\t')));
}

// Makes arbitrary text fit for use as an item label. "R&D\tx" becomes "R&&D x": the tab cannot be
// taken for the start of a shortcut, and StripMnemonics turns "&&" back into "&".
std::wstring EscapeMenuText(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    if (c == L'\t') {
      out.push_back(L' ');
    } else if (c == L'&') {
      out.append(L"&&");
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Produces the answer to WM_MENUCHAR: the item's position in the low word and MNC_EXECUTE in the
// high word, or 0 when nothing matches. Both sides are lowered, so 'S' and 's' find the same item.
// If two items share a mnemonic, the first one wins.
LRESULT MenuCharToItem(HMENU menu, wchar_t ch) {
  const wchar_t wanted = static_cast<wchar_t>(towlower(ch));
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MenuItemData* item = MenuItemDataAt(menu, i);
    if (!item || item->isSeparator) continue;
    wchar_t mnemonic = MenuMnemonicOf(item->label);
    if (mnemonic != 0 && mnemonic == wanted) return MAKELRESULT(i, MNC_EXECUTE);
  }
  return 0;
}

RECT FitImageRect(const RECT& area, int width, int height) {
  const int w = area.right - area.left;
  const int h = area.bottom - area.top;
  // A picture that fits and fills at least 7/8 of both sides keeps its own size and is centred;
  // otherwise the whole area is returned and the picture is scaled to it. For a 16 pixel area, 14
  // gives 112 >= 112 and stays unscaled with a 1 pixel margin, while 13 gives 104 and is scaled.
  if (width > 0 && height > 0 && width <= w && height <= h && width * 8 >= w * 7 &&
      height * 8 >= h * 7) {
    const int x = area.left + (w - width) / 2;
    const int y = area.top + (h - height) / 2;
    return RECT{x, y, x + width, y + height};
  }
  return area;
}

// ----- Measuring -----

int MenuCheckWidth(int dpi) {
  // Computed once per dpi and then reused, including a width that came from the fallback.
  static auto* cache = new std::map<int, int>();
  auto it = cache->find(dpi);
  if (it != cache->end()) return it->second;
  int width = 0;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0,
                                 static_cast<UINT>(dpi))) {
    HFONT font = CreateFontIndirectW(&metrics.lfMenuFont);
    HDC dc = GetDC(nullptr);
    if (font && dc) {
      static const wchar_t kLetters[] =
          L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
      HGDIOBJ old = SelectObject(dc, font);
      SIZE size{};
      if (GetTextExtentPoint32W(dc, kLetters, 52, &size) && size.cx > 0) {
        // 52 letters divided by 26 gives twice the average letter width, and the next line rounds
        // odd results up to even. A total of 390 gives 15 and then 16; 364 gives 14 and stays.
        width = size.cx / 26;
        width += width & 1;
      }
      // The font must be out of the DC before DeleteObject below, since a selected font is not to
      // be deleted.
      SelectObject(dc, old);
    }
    if (dc) ReleaseDC(nullptr, dc);
    if (font) DeleteObject(font);
  }
  // Reached with 0 whenever a step above failed; the system's check-mark metric then stands in.
  if (width <= 0) width = GetSystemMetricsForDpi(SM_CXMENUCHECK, static_cast<UINT>(dpi));
  cache->emplace(dpi, width);
  return width;
}

// Fills in width and height in pixels at the owner's dpi. The margins used here must stay equal to
// those in DrawMenuItem, or text gets cut off or the menu grows too wide.
bool MeasureMenuItem(HWND owner, MEASUREITEMSTRUCT* measure) {
  if (!measure || measure->CtlType != ODT_MENU) return false;
  MenuItemData* item = OurRecord(measure->itemData);
  if (!item) return false;
  const int dpi = DpiOf(owner);
  if (item->isSeparator) {
    measure->itemHeight = static_cast<UINT>(Dip(item->heightOverride > 0 ? item->heightOverride : 9, dpi));
    // Separators ask for no width, so only real items decide how wide the menu becomes.
    measure->itemWidth = 0;
    return true;
  }
  const MenuFonts& fonts = MenuFontsFor(dpi);
  HDC dc = GetDC(owner);
  // 40 is the left margin 12, the icon 16 and the gap 12 from DrawMenuItem. Measuring uses the
  // bold font even for plain labels, which leaves room for the bold drawing of a checked item with
  // an icon reference.
  int w = Dip(40, dpi) + TextWidth(dc, fonts.labelBold, StripMnemonics(item->label));
  if (!item->subtitle.empty()) {
    w = std::max(w, Dip(40, dpi) + TextWidth(dc, fonts.subtitle, item->subtitle));
  }
  if (!item->shortcut.empty()) w += Dip(28, dpi) + TextWidth(dc, fonts.shortcut, item->shortcut);
  if (dc) ReleaseDC(owner, dc);
  const int v = std::max(Dip(item->minWidth, dpi), w + Dip(item->hasSubmenu ? 20 : 12, dpi));
  // Windows adds the check-mark width to what is reported here, so it is taken off first. At 96
  // dpi a 100 pixel label without shortcut needs 40 + 100 + 12 = 152; with a check width of 14 the
  // reported width is 138.
  measure->itemWidth = static_cast<UINT>(std::max(0, v - MenuCheckWidth(dpi)));
  measure->itemHeight =
      static_cast<UINT>(Dip(item->heightOverride > 0 ? item->heightOverride : item->height, dpi));
  return true;
}

// ----- Drawing -----

namespace {

// `rect` is passed by value, so the drawing call can change it without affecting the caller. The
// font is restored afterwards, but text colour and background mode stay set on the DC.
void DrawLine(HDC dc, HFONT font, COLORREF colour, const std::wstring& text, RECT rect,
              UINT format) {
  if (text.empty() || rect.right <= rect.left) return;
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
  SelectObject(dc, old);
}

// Picks one source in a fixed order: icon reference, check mark, image, glyph mask, icon text. A
// chosen branch returns even when its drawing fails, so two sources are never painted over each
// other. An item with an icon reference thus shows no check mark; DrawMenuItem makes its label
// bold instead.
void DrawItemIcon(HDC dc, const MenuItemData& item, const RECT& square, bool checked, bool enabled,
                  COLORREF textColour, const IxoPalette& palette, int dpi) {
  if (!item.iconRef.empty()) {
    if (DrawCroppedGlyph(dc, square, item.iconRef, Dip(14, dpi), textColour)) return;
    // A single private-use character is drawn as a font glyph in the text colour size of 16; other
    // references go to the emoji drawing.
    if (item.iconRef.size() == 1 && IsPrivateUseGlyph(item.iconRef)) {
      DrawGlyph(dc, &square, item.iconRef, Dip(16, dpi), textColour);
    } else {
      DrawEmoji(dc, &square, item.iconRef, Dip(14, dpi), textColour);
    }
    return;
  }
  if (checked) {
    const COLORREF colour = enabled ? palette.accent : textColour;
    if (item.isRadio) {
      RECT dot = square;
      // Takes 4 off each side, leaving a dot 8 wide in the 16 square at 96 dpi.
      InflateRect(&dot, -Dip(4, dpi), -Dip(4, dpi));
      FillEllipse(dc, &dot, colour);
    } else {
      DrawGlyph(dc, &square, std::wstring(1, L'\xE73E'), Dip(12, dpi), colour);
    }
    return;
  }
  // The buffer must hold exactly four bytes per pixel, for example 1024 for 16 x 16. On a mismatch
  // the image is passed over and the next source is tried.
  if (item.imageWidth > 0 && item.imageHeight > 0 &&
      item.image.size() == static_cast<size_t>(item.imageWidth) * item.imageHeight * 4) {
    RECT fit = FitImageRect(square, item.imageWidth, item.imageHeight);
    if (!DrawPixelsScaled(dc, &fit, item.image.data(), item.imageWidth, item.imageHeight) &&
        fit.right - fit.left == item.imageWidth && fit.bottom - fit.top == item.imageHeight) {
      // Without the scaling renderer an unscaled picture can still be blended.
      BlendPixels(dc, &fit, item.image.data(), item.imageWidth, item.imageHeight);
    }
    return;
  }
  if (item.glyphMask) {
    const int size = Dip(16, dpi);
    std::vector<uint8_t> pixels = ScaleGlyphMask(*item.glyphMask, textColour, size);
    if (pixels.size() == static_cast<size_t>(size) * size * 4) {
      BlendPixels(dc, &square, pixels.data(), size, size);
    }
    return;
  }
  if (!item.iconText.empty()) DrawGlyph(dc, &square, item.iconText, Dip(16, dpi), textColour);
}

// Windows draws a themed submenu arrow after the item; Wine copies a bitmap
// in the system's colours there (a white box on a dark menu). Wine exports
// its version from ntdll; Windows never does.
bool SystemArrowUnthemed() {
  static const bool unthemed =
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return unthemed;
}

// Where the system's arrow is unthemed: a chevron in the item's colours at
// its right end, and that strip left out of the DC's clip.
void DrawSubmenuArrow(HDC dc, const RECT& rc, COLORREF colour, int dpi) {
  const int strip = std::max(Dip(20, dpi), GetSystemMetricsForDpi(SM_CXMENUCHECK, static_cast<UINT>(dpi)) + Dip(4, dpi));
  const int half = Dip(4, dpi);
  // Centres the chevron 12 from the right edge. At 96 dpi it starts at right - 14 and its tip lies
  // at right - 10.
  const int x = rc.right - Dip(12, dpi) - half / 2;
  const int y = (rc.top + rc.bottom) / 2;
  if (HPEN pen = CreatePen(PS_SOLID, std::max(1, Dip(1, dpi)), colour)) {
    HGDIOBJ old = SelectObject(dc, pen);
    const POINT points[] = {{x, y - half}, {x + half, y}, {x, y + half}};
    Polyline(dc, points, 3);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  // Must follow the chevron, because nothing drawn on this DC afterwards reaches the strip, and
  // that is what keeps the system's arrow out.
  ExcludeClipRect(dc, rc.right - strip, rc.top, rc.right, rc.bottom);
}

}  // namespace

// Paints from back to front: background, highlight, icon, texts, submenu arrow. Returns false
// without touching the DC when the item is not ours.
bool DrawMenuItem(HWND owner, const DRAWITEMSTRUCT* draw, const IxoPalette& palette) {
  if (!draw || draw->CtlType != ODT_MENU) return false;
  MenuItemData* item = OurRecord(draw->itemData);
  if (!item) return false;
  const int dpi = DpiOf(owner);
  HDC dc = draw->hDC;
  const RECT rc = draw->rcItem;
  const COLORREF ink = palette.ink;
  const COLORREF surface = palette.popupBackground;
  const bool dark = palette.dark;

  // The whole item is repainted each time, which also wipes the highlight left from an earlier
  // selected state.
  FillSolidRect(dc, &rc, surface);
  if (item->isSeparator) {
    const int y = (rc.top + rc.bottom) / 2;
    RECT line{rc.left + Dip(12, dpi), y, rc.right - Dip(12, dpi), y + 1};
    if (line.right > line.left) FillSolidRect(dc, &line, BlendRgb(ink, surface, 18));
    return true;
  }

  const bool disabled = (draw->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
  const bool selected = (draw->itemState & ODS_SELECTED) != 0;
  const bool checked = (draw->itemState & ODS_CHECKED) != 0;
  // Disabled items and headers can still be selected by Windows but show no highlight.
  if (selected && !disabled && !item->isHeader) {
    RECT hover = rc;
    InflateRect(&hover, -Dip(4, dpi), -Dip(2, dpi));
    FillRoundRect(dc, &hover, Dip(4, dpi), BlendRgb(ink, surface, dark ? 15 : 11));
  }

  COLORREF text;
  // The order decides when several states apply: a disabled danger item looks disabled, and a
  // header keeps its header colour even when disabled.
  if (item->isHeader) {
    text = BlendRgb(ink, surface, 107);
  } else if (disabled) {
    text = BlendRgb(ink, surface, 92);
  } else if (item->isDanger) {
    text = palette.danger;
  } else {
    text = BlendRgb(ink, surface, dark ? 230 : 222);
  }
  const COLORREF secondary = BlendRgb(ink, surface, disabled ? 92 : 107);

  const int icon = Dip(16, dpi);
  const int iconTop = (rc.top + rc.bottom - icon) / 2;
  const RECT square{rc.left + Dip(12, dpi), iconTop, rc.left + Dip(12, dpi) + icon, iconTop + icon};
  DrawItemIcon(dc, *item, square, checked, !disabled, text, palette, dpi);

  const MenuFonts& fonts = MenuFontsFor(dpi);
  // Text begins at 12 + 16 + 12 = 40 and ends 20 or 12 before the right edge, the same figures
  // MeasureMenuItem adds up.
  RECT area{square.right + Dip(12, dpi), rc.top, rc.right - Dip(item->hasSubmenu ? 20 : 12, dpi),
            rc.bottom};
  HFONT labelFont = (checked && !item->iconRef.empty()) ? fonts.labelBold : fonts.label;
  RECT labelArea = area;
  if (!item->shortcut.empty()) {
    // Ends the label 28 before the shortcut, the gap that was added when measuring, so a long
    // label gets an ellipsis instead of running into it.
    labelArea.right -= TextWidth(dc, fonts.shortcut, item->shortcut) + Dip(28, dpi);
  }
  // Labels are passed with their '&' still in place. DT_HIDEPREFIX drops the underline while
  // Windows asks for hidden accelerators, yet the '&' is still not shown.
  const UINT prefix = (draw->itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0;
  if (item->subtitle.empty()) {
    DrawLine(dc, labelFont, text, item->label, labelArea,
             DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | prefix);
  } else {
    const int middle = (rc.top + rc.bottom) / 2;
    RECT upper = labelArea;
    // Label and subtitle meet at a line just below the middle, one aligned to its bottom and the
    // other to its top. For a height of 34 at 96 dpi the middle is 17 and both meet at 18.
    upper.bottom = middle + Dip(1, dpi);
    DrawLine(dc, labelFont, text, item->label, upper,
             DT_SINGLELINE | DT_BOTTOM | DT_END_ELLIPSIS | prefix);
    RECT lower = labelArea;
    lower.top = middle + Dip(1, dpi);
    // DT_NOPREFIX shows an '&' in the subtitle literally; the shortcut below is treated the same
    // way.
    DrawLine(dc, fonts.subtitle, secondary, item->subtitle, lower,
             DT_SINGLELINE | DT_TOP | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  if (!item->shortcut.empty()) {
    // Uses the full text area and not labelArea, since the shortcut sits in the part that was
    // taken from the label.
    DrawLine(dc, fonts.shortcut, secondary, item->shortcut, area,
             DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
  }
  // Has to be the last step, as it shrinks the DC's clip region.
  if (item->hasSubmenu && SystemArrowUnthemed()) DrawSubmenuArrow(dc, rc, secondary, dpi);
  return true;
}

// ----- Frame and fitting -----

void ApplyMenuBackground(HMENU menu, const IxoPalette& palette) {
  if (menu) {
    MENUINFO info{};
    info.cbSize = sizeof(info);
    // Submenus attached at this moment get the brush too; one attached later needs another call.
    info.fMask = MIM_BACKGROUND | MIM_APPLYTOSUBMENUS;
    info.hbrBack = CachedBrush(palette.popupBackground);
    SetMenuInfo(menu, &info);
  }
  // Runs for a null menu as well, because the dark mode is a setting of the process and not of one
  // menu.
  SetMenuDarkMode(palette.dark);
}

void SetMenuDarkMode(bool dark) {
  // Repeated calls with the same mode cost nothing and are not counted.
  if (g_last_dark_mode && *g_last_dark_mode == dark) return;
  // Remembered and counted before the library is loaded, so both happen even where the library or
  // its functions are not available.
  g_last_dark_mode = dark;
  ++g_dark_mode_applies;
  // Only the system directory: a uxtheme.dll planted beside the program
  // must never be loaded.
  static HMODULE theme = LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!theme) return;
  using SetPreferredAppModeFn = int(WINAPI*)(int);
  using FlushMenuThemesFn = void(WINAPI*)();
  // Both functions are fetched by ordinal, and each is called only if the lookup finds it.
  if (auto set_mode = reinterpret_cast<SetPreferredAppModeFn>(
          reinterpret_cast<void*>(GetProcAddress(theme, MAKEINTRESOURCEA(135))))) {
    set_mode(dark ? 2 : 3);
  }
  if (auto flush = reinterpret_cast<FlushMenuThemesFn>(
          reinterpret_cast<void*>(GetProcAddress(theme, MAKEINTRESOURCEA(136))))) {
    flush();
  }
}

int MenuDarkModeApplyCountForTesting() { return g_dark_mode_applies; }
// The apply count is not reset, so tests should compare it before and after a call.
void ResetMenuDarkModeForTesting() { g_last_dark_mode.reset(); }

bool MenuHasBackgroundBrush(HMENU menu) {
  if (!menu) return false;
  MENUINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIM_BACKGROUND;
  return GetMenuInfo(menu, &info) && info.hbrBack != nullptr;
}

std::vector<int32_t> ComputeMenuFit(const std::vector<MenuFitItem>& items, int workHeight,
                                    int dpi) {
  // Zero means no override, so returning this vector untouched leaves every item at its natural
  // height.
  std::vector<int32_t> overrides(items.size(), 0);
  const int available = workHeight - Dip(12, dpi);
  int64_t separators = 0;
  int64_t s = 0;
  int64_t t = 0;
  for (const MenuFitItem& item : items) {
    if (item.isSeparator) {
      ++separators;
      s += Dip(9, dpi);
    } else {
      t += Dip(item.height, dpi);
    }
  }
  // Sums are in pixels at the given dpi. Example at 96 dpi with a height of 312: 300 are
  // available, while ten items of 34 and one separator need 349, so shrinking starts.
  if (t + s <= available) return overrides;
  // Room for the items once separators are cut to 5, here 300 - 5 = 295. It is held at 0 or more
  // when separators alone use up the space.
  const int64_t room = std::max<int64_t>(0, available - separators * Dip(5, dpi));
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].isSeparator) {
      overrides[i] = 5;
    } else if (t > 0) {
      // room / t is a pure ratio, so the result stays in 96 dpi units: 295 * 34 / 340 gives 29,
      // and the menu then needs 10 * 29 + 5 = 295. With the floor of 24 a very long menu can still
      // be taller than the room.
      int64_t h = std::max<int64_t>(24, room * items[i].height / t);
      // An item that would not get smaller keeps its own height through 0. That covers items
      // already below 24 and the case where shrinking the separators was enough.
      overrides[i] = h < items[i].height ? static_cast<int32_t>(h) : 0;
    }
  }
  return overrides;
}

void FitMenuToMonitor(HMENU menu, HMONITOR monitor, int dpi) {
  if (!menu || !monitor || dpi == 0) return;
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info)) return;
  // The work area leaves out the taskbar. If the monitor cannot be queried, the heights stay as
  // they were.
  FitMenuToHeight(menu, info.rcWork.bottom - info.rcWork.top, dpi);
}

void FitMenuToHeight(HMENU menu, int height, int dpi) {
  if (!menu || dpi == 0) return;
  const int count = GetMenuItemCount(menu);
  std::vector<MenuItemData*> records;
  std::vector<MenuFitItem> items;
  for (int i = 0; i < count; ++i) {
    MenuItemData* item = MenuItemDataAt(menu, i);
    // One item that is not ours cancels the fit before any record has been changed. Submenus are
    // not visited and need a call of their own.
    if (!item) return;
    records.push_back(item);
    // Takes the natural height and not the current override, so repeated fits do not shrink
    // further and a larger height restores the full size.
    items.push_back(MenuFitItem{item->isSeparator, item->height});
  }
  std::vector<int32_t> overrides = ComputeMenuFit(items, height, dpi);
  bool changed = false;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i]->heightOverride != overrides[i]) {
      records[i]->heightOverride = overrides[i];
      changed = true;
    }
  }
  // When the overrides stay the same, the item types are not rewritten and no new measuring is
  // triggered.
  if (!changed) return;
  // Writing the type back makes Windows send WM_MEASUREITEM again.
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW type{};
    type.cbSize = sizeof(type);
    type.fMask = MIIM_FTYPE;
    if (GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &type)) {
      SetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &type);
    }
  }
}

namespace {

// Pairs a visible popup window with the menu it shows: the menu is needed for inspecting items,
// the window for receiving the selection message.
struct OpenMenu {
  HWND window;
  HMENU menu;
};

BOOL CALLBACK CollectMenuWindow(HWND window, LPARAM param) {
  wchar_t name[16] = {};
  // "#32768" is the system's window class for menus. A longer class name is cut to fit the buffer
  // and still does not match.
  if (IsWindowVisible(window) && GetClassNameW(window, name, 16) && wcscmp(name, L"#32768") == 0) {
    auto* menus = reinterpret_cast<std::vector<OpenMenu>*>(param);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(window, kMnGetHMenu, 0, 0));
    if (menu) menus->push_back(OpenMenu{window, menu});
  }
  // TRUE keeps the enumeration going, so submenus that are open at the same time are collected
  // too.
  return TRUE;
}

// Looks at direct children only; deeper levels are found by SelectEdgeItem walking the chain step
// by step.
bool IsSubmenuOf(HMENU child, HMENU parent) {
  const int count = GetMenuItemCount(parent);
  for (int i = 0; i < count; ++i) {
    if (GetSubMenu(parent, i) == child) return true;
  }
  return false;
}

bool HasHighlight(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    // For an item with a submenu the high byte holds the submenu's item count; MF_HILITE lies in
    // the low byte, so the test works for both kinds.
    if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_HILITE) return true;
  }
  return false;
}

// Separators and our headers are skipped. Disabled items count as selectable, as do items of other
// code that are not separators.
bool IsSelectable(HMENU menu, int position) {
  MENUITEMINFOW info;
  if (!GetItemType(menu, static_cast<UINT>(position), true, &info)) return false;
  if (info.fType & MFT_SEPARATOR) return false;
  if (MenuItemData* item = (info.fType & MFT_OWNERDRAW) ? OurRecord(info.dwItemData) : nullptr) {
    if (item->isSeparator || item->isHeader) return false;
  }
  return true;
}

}  // namespace

// Moves the selection to the first or last selectable item of the menu in use. It must run on the
// thread that shows the menu, since only that thread's windows are searched. Returns false when no
// menu is open or it has nothing to select.
bool SelectEdgeItem(bool last) {
  std::vector<OpenMenu> open;
  EnumThreadWindows(GetCurrentThreadId(), CollectMenuWindow, reinterpret_cast<LPARAM>(&open));
  if (open.empty()) return false;
  const OpenMenu* root = nullptr;
  for (const OpenMenu& candidate : open) {
    bool isChild = false;
    for (const OpenMenu& other : open) {
      // The root is the first open menu that is not a direct submenu of another open one.
      if (other.menu != candidate.menu && IsSubmenuOf(candidate.menu, other.menu)) isChild = true;
    }
    if (!isChild) {
      root = &candidate;
      break;
    }
  }
  if (!root) return false;
  // Holds pointers into `open`, which therefore must not change from here on.
  std::vector<const OpenMenu*> chain{root};
  // Follows open submenus from the root downwards. The size limit ends the walk even if menus were
  // to refer to each other in a circle.
  for (bool grew = true; grew && chain.size() <= open.size();) {
    grew = false;
    for (const OpenMenu& next : open) {
      if (next.menu != chain.back()->menu && IsSubmenuOf(next.menu, chain.back()->menu)) {
        chain.push_back(&next);
        grew = true;
        break;
      }
    }
  }
  const OpenMenu* target = root;
  // Searches from the deepest menu back to the root. A submenu that is open but has no highlighted
  // item is passed over, so the parent where the highlight still sits is used; with no highlight
  // at all the root is the target.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (HasHighlight((*it)->menu)) {
      target = *it;
      break;
    }
  }
  const int count = GetMenuItemCount(target->menu);
  for (int step = 0; step < count; ++step) {
    // With five items, `last` visits positions 4, 3, 2, 1, 0; otherwise the order is 0 to 4.
    const int position = last ? count - 1 - step : step;
    if (IsSelectable(target->menu, position)) {
      SendMessageW(target->window, kMnSelectItem, static_cast<WPARAM>(position), 0);
      return true;
    }
  }
  return false;
}

}  // namespace ixo_client
