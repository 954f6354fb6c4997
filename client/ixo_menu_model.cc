/*
 * Turns a tree of menu items into an owner-drawn Win32 popup, shows it modally and hands back the
 * chosen item's id and values. Each item with an id gets a command number as the tree is built,
 * and the number the popup returns is mapped back to the item through the same list. Looks shared
 * by many menus, such as shortcut text, glyph and danger colouring, come from a table keyed by
 * item id, so builders need to set only what differs. The remaining functions build common items,
 * the bookmark bar's overflow and shortened labels.
 */
#include "ixo_menu_model.h"

#include <iterator>

#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_menu.h"
#include "ixo_modal_loop.h"
#include "ixo_themed_menu.h"

namespace ixo_client {
namespace {

constexpr int32_t kRowHeight = 32;
constexpr int32_t kSubtitleRowHeight = 40;
constexpr int32_t kSubtitleMinWidth = 300;
// Counts bookmarks over the whole overflow tree, not per folder; folders themselves are not
// counted.
constexpr int kBarOverflowMaxBookmarks = 200;
// The top level is depth 0 and a folder is dropped only above this value, so folders at depths 0
// to 3 become submenus, four levels in all. Bookmarks directly inside the fourth level are still
// listed.
constexpr int kBarOverflowMaxFolderDepth = 3;

// Each row holds the item id, the shortcut text to display, whether the command is destructive,
// and the icon glyph. A null shortcut or a zero glyph leaves that part of the menu row as it was.
constexpr MenuCommandDecoration kDecorations[] = {
    {"area.newTab", L"Ctrl+T", false, L'\xE710'},
    {"area.reopen", L"Ctrl+Shift+T", false, L'\xE823'},
    {"area.newRootFolder", nullptr, false, L'\xE8B7'},
    {"area.bookmarkAll", L"Ctrl+Shift+D", false, L'\xE734'},
    {"area.newSpace", nullptr, false, L'\xE710'},
    {"area.renameSpace", nullptr, false, L'\xE8AC'},
    {"area.changeIcon", nullptr, false, L'\xE899'},
    {"area.setTheme", nullptr, false, L'\xE790'},
    {"area.deleteSpace", nullptr, true, L'\xE74D'},
    {"space.new", nullptr, false, L'\xE710'},
    {"tab.pin", nullptr, false, L'\xE718'},
    {"tab.duplicate", nullptr, false, L'\xE8C8'},
    {"tab.copyUrl", L"Ctrl+Shift+C", false, L'\xE71B'},
    {"site.security", nullptr, false, L'\xE72E'},
    {"site.securityWarning", nullptr, true, L'\xEA39'},
    {"tab.moveToNewWindow", nullptr, false, L'\xE8A7'},
    {"edit.undo", L"Ctrl+Z", false, L'\xE7A7'},
    {"edit.cut", L"Ctrl+X", false, L'\xE8C6'},
    {"edit.copy", L"Ctrl+C", false, L'\xE8C8'},
    {"edit.paste", L"Ctrl+V", false, L'\xE77F'},
    {"edit.pasteAndGo", nullptr, false, L'\xE72A'},
    {"edit.delete", nullptr, false, 0},
    {"edit.selectAll", L"Ctrl+A", false, 0},
    {"tab.bookmark", L"Ctrl+D", false, L'\xE734'},
    {"tab.close", L"Ctrl+W", false, L'\xE711'},
    {"tab.closeOthers", nullptr, false, 0},
    {"multi.duplicate", nullptr, false, L'\xE8C8'},
    {"multi.copyLinks", L"Ctrl+Shift+C", false, L'\xE71B'},
    {"multi.addToBookmarks", nullptr, false, L'\xE734'},
    {"multi.close", L"Ctrl+W", false, L'\xE711'},
    {"multi.deleteBookmarks", nullptr, true, L'\xE74D'},
    {"tab.closeBefore", nullptr, false, 0},
    {"tab.closeAfter", nullptr, false, 0},
    {"tab.removeSplit", nullptr, false, 0},
    {"pin.open", nullptr, false, L'\xE8A7'},
    {"pin.copyUrl", nullptr, false, L'\xE71B'},
    {"pin.rename", nullptr, false, L'\xE8AC'},
    {"pin.unpin", nullptr, false, L'\xE77A'},
    {"pin.close", L"Ctrl+W", false, L'\xE711'},
    {"bm.open", nullptr, false, L'\xE8A7'},
    {"bm.copyUrl", nullptr, false, L'\xE71B'},
    {"bm.rename", nullptr, false, L'\xE8AC'},
    {"bm.changeIcon", nullptr, false, L'\xE899'},
    {"bm.newFolder", nullptr, false, L'\xE8B7'},
    {"bm.duplicate", nullptr, false, L'\xE8C8'},
    {"bm.remove", nullptr, true, L'\xE74D'},
    {"bar.newRootFolder", nullptr, false, L'\xE8B7'},
    {"bar.open", nullptr, false, L'\xE774'},
    {"group.rename", nullptr, false, L'\xE8AC'},
    {"group.ungroup", nullptr, false, 0},
    {"group.close", nullptr, true, L'\xE711'},
    {"group.closeBefore", nullptr, false, 0},
    {"group.closeAfter", nullptr, false, 0},
    {"agent.finish", nullptr, true, 0},
    {"feedback.open", L"Enter", false, L'\xE8E5'},
    {"feedback.reveal", nullptr, false, L'\xE838'},
    {"feedback.remove", L"Del", true, L'\xE74D'},
    {"profile.downloads", nullptr, false, L'\xE896'},
    {"profile.bookmarks", nullptr, false, L'\xE734'},
    {"profile.extensions", nullptr, false, L'\xEA86'},
    {"profile.newTab", nullptr, false, L'\xE710'},
    {"profile.newIncognitoSpace", nullptr, false, L'\xED1A'},
    {"profile.newIncognitoWindow", nullptr, false, L'\xED1A'},
    {"profile.settings", nullptr, false, L'\xE713'},
    {"profile.signIn", nullptr, false, L'\xE77B'},
};
// Adding or removing a row needs this count changed with it, or the build fails.
static_assert(std::size(kDecorations) == 65);

// Acts on the last row of the menu, so it must run right after the row is appended and before the
// next one is.
void SetRowState(HMENU menu, const IxoMenuItem& item) {
  const int count = GetMenuItemCount(menu);
  if (count <= 0) return;
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  // MIIM_STATE replaces the row's whole state: flags not set here are cleared, and an enabled,
  // unchecked, non-default item ends up with state 0.
  info.fMask = MIIM_STATE;
  if (!item.enabled) info.fState |= MFS_DISABLED | MFS_GRAYED;
  if (item.checked) info.fState |= MFS_CHECKED;
  if (item.isDefault) info.fState |= MFS_DEFAULT;
  SetMenuItemInfoW(menu, static_cast<UINT>(count - 1), TRUE, &info);
}

// `bookmarks` is one counter shared by all levels of the recursion, while `skip` applies only to
// the entries passed in; nested folders start at 0. Once the limit is reached, later folders are
// dropped along with later bookmarks, but a folder already being filled is still added with the
// children it has.
void AppendOverflow(const std::vector<BookmarkMenuEntry>& entries, size_t skip, int depth,
                    int* bookmarks, std::vector<IxoMenuItem>* out) {
  for (size_t i = skip; i < entries.size(); ++i) {
    if (*bookmarks >= kBarOverflowMaxBookmarks) continue;
    const BookmarkMenuEntry& entry = entries[i];
    if (entry.isFolder) {
      if (depth > kBarOverflowMaxFolderDepth) continue;
      std::vector<IxoMenuItem> children;
      AppendOverflow(entry.children, 0, depth + 1, bookmarks, &children);
      out->emplace_back(EscapeMenuText(entry.title), std::move(children));
      continue;
    }
    // Skipped before the count goes up, so an entry without an address uses up none of the limit.
    if (entry.url.empty()) continue;
    ++*bookmarks;
    // Titles are the user's text: '&' and tabs must show as typed.
    IxoMenuItem item("bar.open", EscapeMenuText(entry.title));
    item.value = entry.id;
    item.value2 = entry.url;
    out->push_back(std::move(item));
  }
}

}  // namespace

// The result points into the static table, so it stays valid and must not be freed. Null means the
// id has no shared decoration, which is not an error.
const MenuCommandDecoration* FindMenuCommandDecoration(const std::string& id) {
  for (const MenuCommandDecoration& row : kDecorations) {
    if (id == row.id) return &row;
  }
  return nullptr;
}

// Recurses depth first, with `commands` shared by all levels so that numbers are unique across the
// whole popup. It stores pointers into `items`, so the tree must neither change nor go away while
// the list is in use. On false the menu may be partly filled, and the caller still has to destroy
// it.
bool BuildOwnerDrawnMenu(HMENU menu, const std::vector<IxoMenuItem>& items,
                         std::vector<const IxoMenuItem*>* commands, OwnerDrawMenu* owner) {
  for (const IxoMenuItem& item : items) {
    if (item.separator) {
      owner->AddSeparator(menu);
      continue;
    }
    if (item.submenu) {
      HMENU popup = CreatePopupMenu();
      if (!popup) return false;
      // Until it is attached, the popup belongs to this call and has to be destroyed here on
      // failure. Once attached, it goes when its parent is destroyed.
      if (!BuildOwnerDrawnMenu(popup, item.children, commands, owner)) {
        DestroyMenu(popup);
        return false;
      }
      // Comparing the row count before and after shows whether the submenu row was really added,
      // and so who owns the popup.
      const int before = GetMenuItemCount(menu);
      MenuItemData* row = owner->AddSubmenu(menu, popup, item.label, nullptr, true);
      if (GetMenuItemCount(menu) != before + 1) {
        DestroyMenu(popup);
        return false;
      }
      row->height = kRowHeight;
      row->iconRef = item.iconText;
      continue;
    }
    // Numbers are the list position plus one, because 0 is what the popup returns when nothing is
    // chosen. The third item with an id gets 3 and is found again as commands[2]. An item without
    // an id keeps 0, so picking it looks like a dismissal.
    UINT number = 0;
    if (!item.id.empty()) {
      commands->push_back(&item);
      number = static_cast<UINT>(commands->size());
    }
    MenuItemData* row = owner->AddItem(menu, number, item.label, nullptr, item.enabled);
    row->height = kRowHeight;
    row->iconRef = item.iconText;
    row->image = item.imagePixels;
    row->imageWidth = item.imageWidth;
    row->imageHeight = item.imageHeight;
    row->subtitle = item.subtitle;
    row->shortcut = item.shortcut;
    if (!item.subtitle.empty()) {
      row->height = kSubtitleRowHeight;
      row->minWidth = kSubtitleMinWidth;
    }
    if (!item.id.empty()) {
      if (const MenuCommandDecoration* decoration = FindMenuCommandDecoration(item.id)) {
        // A shortcut set on the item itself wins over the table's.
        if (row->shortcut.empty() && decoration->shortcut) row->shortcut = decoration->shortcut;
        row->isDanger = decoration->destructive;
        if (decoration->glyph) row->iconText.assign(1, decoration->glyph);
      }
    }
    SetRowState(menu, item);
  }
  return true;
}

// Blocks until the popup closes. An empty pick id means dismissed, no owner window, or a popup
// that could not be built; callers cannot tell these apart. `records` lives to the end of the
// function and so outlasts the popup whose rows it made.
IxoMenuPick ShowMenuModel(const std::vector<IxoMenuItem>& items, const IxoMenuAnchor& anchor) {
  IxoMenuPick pick;
  if (!anchor.owner) return pick;
  HMENU popup = CreatePopupMenu();
  if (!popup) return pick;
  OwnerDrawMenu records;
  std::vector<const IxoMenuItem*> commands;
  if (!BuildOwnerDrawnMenu(popup, items, &commands, &records)) {
    LOG(WARNING) << "[IxoMenuModel] The popup could not be built";
    DestroyMenu(popup);
    return pick;
  }
  if (anchor.palette) {
    ApplyMenuBackground(popup, *anchor.palette);
    SetMenuDarkMode(anchor.palette->dark);
  }
  UINT chosen = 0;
  {
    ModalLoopScope scope = ModalLoopScope::ForActiveWindow();
    // TPM_RETURNCMD is added whatever flags the anchor has, because the choice is read from the
    // return value and not from a WM_COMMAND message.
    chosen = static_cast<UINT>(TrackThemedPopupMenu(popup, anchor.trackFlags | TPM_RETURNCMD,
                                                    anchor.x, anchor.y, 0, anchor.owner, nullptr));
  }
  DestroyMenu(popup);
  // The upper bound keeps an unexpected number from indexing past the list. The strings are
  // copied, so the pick does not depend on `items` afterwards.
  if (chosen != 0 && chosen <= commands.size()) {
    const IxoMenuItem& item = *commands[chosen - 1];
    pick.id = item.id;
    pick.value = item.value;
    pick.value2 = item.value2;
    pick.wideValue = item.wideValue;
  }
  return pick;
}

// All the items share one id, so the caller tells them apart by the picked value.
std::vector<IxoMenuItem> MenuItemsFromChoices(const std::vector<IxoMenuChoice>& choices,
                                              const char* id) {
  std::vector<IxoMenuItem> items;
  items.reserve(choices.size());
  for (const IxoMenuChoice& choice : choices) {
    IxoMenuItem item(id, choice.label);
    item.value = choice.value;
    item.iconText = choice.iconText;
    item.subtitle = choice.subtitle;
    item.shortcut = choice.shortcut;
    items.push_back(std::move(item));
  }
  return items;
}

IxoMenuItem MakeCatalogItem(const char* id, const char* labelKey, bool enabled) {
  IxoMenuItem item(id, I18nString(labelKey));
  item.enabled = enabled;
  return item;
}

IxoMenuItem MakeCommandItemUnless(const char* id, std::wstring label, bool disabled) {
  IxoMenuItem item(id, std::move(label));
  item.enabled = !disabled;
  return item;
}

// State 0 adds nothing, 2 offers unmute and any other value offers mute. With prefix "tab" and
// state 2 the id is "tab.unmute".
void AppendMediaToggleItem(const char* idPrefix, int mediaState, std::vector<IxoMenuItem>* items) {
  if (mediaState == 0) return;
  const bool muted = mediaState == 2;
  items->emplace_back(std::string(idPrefix) + (muted ? ".unmute" : ".mute"),
                      I18nString(muted ? "sidebar.media.unmute" : "sidebar.media.mute"));
}

// With 12 entries and 9 visible, entries 9 to 11 are listed. A visible count at or beyond the size
// gives an empty menu.
std::vector<IxoMenuItem> BookmarkBarOverflowItems(const std::vector<BookmarkMenuEntry>& entries,
                                                  size_t visibleCount) {
  std::vector<IxoMenuItem> items;
  int bookmarks = 0;
  AppendOverflow(entries, visibleCount, 0, &bookmarks, &items);
  return items;
}

// The limit is in UTF-16 units and leaves out the ellipsis, so a cut label can be one unit longer:
// "abcdef" cut at 4 becomes "abcd" plus the ellipsis, 5 units.
std::wstring CutMenuLabel(const std::wstring& label, size_t maxUnits) {
  if (label.size() <= maxUnits) return label;
  size_t cut = maxUnits;
  // A high surrogate at the end would lose its partner.
  if (cut > 0 && IS_HIGH_SURROGATE(label[cut - 1])) --cut;
  return label.substr(0, cut) + L'\x2026';
}

}  // namespace ixo_client
