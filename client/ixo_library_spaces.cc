/*
 * Turns the window's Spaces into cards and places them on a horizontally scrolling strip. A build
 * asks the source for the Spaces, mixes each card's colours, flattens open folders into rows and
 * carries scroll and selection over from the previous cards. Layout then works on those same
 * cards: it writes rectangles and clamped scrolls back into them and returns hit rectangles whose
 * ids pack a kind, a card index and an item index. Those indexes point into the current vectors,
 * so a rebuild has to be followed by a new layout before hits are looked up again.
 */
#include "ixo_library_spaces.h"

#include <algorithm>

#include "ixo_i18n.h"
#include "ixo_placement.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_space_kinds.h"
#include "ixo_spaces_strip_host.h"
#include "ixo_text_conversion.h"
#include "ixo_text_util.h"

namespace ixo_client {
namespace {

// Puts the kind in the top byte of a hit id, leaving bits 16 to 23 for the card and the low 16 for
// the item: kind 8, card 2, tile 5 gives 0x08020005.
int Kind(int kind) { return kind << 24; }

}  // namespace

bool ShellLibrarySpaces::HasSpaces() { return shell_ && shell_->params().spaces; }

std::vector<SpaceListEntry> ShellLibrarySpaces::ListSpaces() {
  if (!HasSpaces()) return {};
  return shell_->params().spaces->ListSpaces();
}

// Without the operations interface each Space gets the window's current palette; without a shell
// the result is a default-constructed one.
IxoPalette ShellLibrarySpaces::PaletteForSpace(const std::string& spaceId) {
  if (shell_ && shell_->params().services.operations) {
    return shell_->params().services.operations->PaletteForSpace(spaceId);
  }
  IxoPalette palette;
  if (shell_) shell_->CurrentPalette(&palette);
  return palette;
}

std::optional<SpaceTheme> ShellLibrarySpaces::GeneratedTheme(const std::string& spaceId) {
  if (!shell_ || !shell_->params().services.operations) return std::nullopt;
  return shell_->params().services.operations->SpaceCustomPalette(spaceId);
}

std::string ShellLibrarySpaces::SpaceThemeId(const std::string& spaceId) {
  if (!HasSpaces()) return {};
  return shell_->params().spaces->SpaceThemeId(spaceId);
}

std::string ShellLibrarySpaces::CurrentThemeId() {
  if (!shell_) return {};
  // Preferences win over the appearance source even when their answer is empty; the second is
  // asked only if the window carries no preferences.
  if (ShellPreferencesHost* preferences = shell_->params().services.preferences) {
    return preferences->CurrentThemeId();
  }
  if (IxoAppearanceSource* appearance = shell_->params().appearance) {
    return appearance->CurrentThemeId();
  }
  return {};
}

bool ShellLibrarySpaces::HasSidebarModel() { return shell_ && shell_->params().sidebar_model; }

std::vector<SidebarRow> ShellLibrarySpaces::PinnedRows(const std::string& spaceId) {
  if (!HasSidebarModel()) return {};
  return shell_->params().sidebar_model->PinnedRowsOfSpace(spaceId);
}

std::vector<SidebarRow> ShellLibrarySpaces::FolderRows(const std::string& spaceId,
                                                       const std::string& folderId) {
  if (!HasSidebarModel()) return {};
  return shell_->params().sidebar_model->FolderRowsOfSpace(spaceId, folderId);
}

bool ShellLibrarySpaces::RenameSpace(const std::string& spaceId, const std::string& name) {
  if (!shell_ || !shell_->params().services.operations) return false;
  return shell_->params().services.operations->RenameSpace(spaceId, name);
}

void CollectTreeRows(LibrarySpacesSource& source, const SpaceListEntry& entry,
                     const std::string& parent, int depth, ExpandedFolderMap& expanded,
                     std::vector<LibraryTreeRow>* out) {
  // operator[] adds an empty set for a Space not seen before. The reference stays valid through
  // the recursion, since std::map nodes do not move.
  const std::set<std::string>& open = expanded[entry.id];
  for (SidebarRow& child : source.FolderRows(entry.id, parent)) {
    const bool isOpen = child.isFolder && open.count(child.id) != 0;
    // Copied before the child is moved into the row, because the recursion below still needs the
    // id as its parent.
    const std::string id = child.id;
    out->push_back(LibraryTreeRow{std::move(child), depth, isOpen, RECT{}});
    // A folder at the depth limit still gets its row and open state, but the descent stops there,
    // which also bounds the recursion.
    if (isOpen && depth < kLibraryTreeMaxDepth) {
      CollectTreeRows(source, entry, id, depth + 1, expanded, out);
    }
  }
}

std::vector<SpaceCard> BuildSpaceCards(LibrarySpacesSource& source,
                                       const IxoPalette& viewPalette,
                                       const std::vector<SpaceCard>& previous,
                                       ExpandedFolderMap& expanded) {
  std::vector<SpaceCard> cards;
  if (!source.HasSpaces()) return cards;
  const bool dark = viewPalette.dark;
  for (const SpaceListEntry& entry : source.ListSpaces()) {
    // Skipped Spaces take no card index, so a card's index can differ from its Space's position in
    // the full list.
    if (entry.isIncognito || IsAgentSpaceId(entry.id)) continue;
    SpaceCard card;
    card.entry = entry;
    card.palette = source.PaletteForSpace(entry.id);
    // A Space's palette is in the person's appearance; over a window in the
    // other one (incognito is always dark) the card is filled for the
    // window's, and the Space's texts would vanish on it.
    if (card.palette.dark != dark) card.palette = viewPalette;
    const std::optional<SpaceTheme> theme = source.GeneratedTheme(entry.id);
    int weight = 204;
    COLORREF colour = 0;
    if (theme) {
      weight = theme->BlendWeight(dark);
      colour = theme->ColorAt(0, dark);
    } else {
      std::string themeId = source.SpaceThemeId(entry.id);
      // A Space without a theme id of its own follows the window's current theme.
      if (themeId.empty()) themeId = source.CurrentThemeId();
      const IxoTheme& builtin = FindTheme(themeId);
      colour = dark ? builtin.dark.base : builtin.light.base;
    }
    card.fill = BlendRgb(colour, viewPalette.background, weight);
    if (theme) {
      card.themePalette.background = card.fill;
      // At least one stop is kept even if the theme reports no colours, and the cap of three
      // bounds the writes into the gradient.
      const int n = std::clamp(theme->ColorCount(), 1, 3);
      card.themePalette.stopCount = n;
      // Each slot gets the flat fill first, so those past stopCount hold a real colour: with two
      // theme colours, slots 0 and 1 are then replaced and the rest stay card.fill.
      for (COLORREF& stop : card.themePalette.gradient) stop = card.fill;
      for (int i = 0; i < n; ++i) {
        card.themePalette.gradient[i] =
            BlendRgb(theme->ColorAt(i, dark), viewPalette.background, theme->BlendWeight(dark));
      }
      card.themePalette.noise = theme->noise;
    }
    card.iconText = Utf8ToWide(entry.iconText);
    if (source.HasSidebarModel()) {
      card.pinned = source.PinnedRows(entry.id);
      CollectTreeRows(source, card.entry, "", 0, expanded, &card.tree);
    }
    // Matched by Space id, as indexes shift when Spaces are added, removed or reordered. The
    // carried scroll may be too large for the new list; LayoutSpaces clamps it.
    for (const SpaceCard& old : previous) {
      if (old.entry.id != entry.id) continue;
      card.listScroll = old.listScroll;
      card.selectedPinned = old.selectedPinned;
      card.selectedRowId = old.selectedRowId;
      break;
    }
    cards.push_back(std::move(card));
  }
  return cards;
}

SpacesLayout LayoutSpaces(std::vector<SpaceCard>& cards, const SpacesLayoutInput& in,
                          const std::function<int(int)>& S) {
  SpacesLayout out;
  const int L = in.content.left, T = in.content.top, R = in.content.right,
            B = in.content.bottom;
  const int slot = S(240) + S(22);
  // The scroll extent counts cards while positions come from in.order, so the order should name
  // each card once.
  const int m = static_cast<int>(cards.size()) + (in.createPanelOpen ? 1 : 0);
  // At scale 1 with content from 0 to 800 and three cards, the strip needs 24 + 48 + 3 * 262 = 858
  // pixels, so it can scroll by 58.
  out.maxStripScroll = std::max(0, L + 2 * S(12) + S(48) + m * slot - R);
  out.stripScroll = std::max(0, std::min(in.stripScroll, out.maxStripScroll));
  const int scroll = out.stripScroll;
  const int cardTop = T + S(12);
  const int cardsBottom = B - (S(14) + S(12));
  const int cardBottom = std::max(cardTop + 1, cardsBottom);
  auto add = [&](const RECT& r, int id, std::wstring name, int role, bool selected) {
    out.hits.push_back(LibraryHitEntry{r, id, std::move(name), role, selected});
  };
  auto clipY = [](RECT r, const RECT& v) {
    r.top = std::max(r.top, v.top);
    r.bottom = std::min(r.bottom, v.bottom);
    return r;
  };
  for (size_t i = 0; i < in.order.size(); ++i) {
    const int k = in.order[i];
    // A stale index is skipped, yet its slot stays empty because positions are derived from i.
    if (k < 0 || k >= static_cast<int>(cards.size())) continue;
    SpaceCard& card = cards[k];
    const int key = (k & 0xFF) << 16;
    int x = 0;
    // The dragged card follows the pointer from its starting slot, whatever place it now has in
    // the order, and its slide fields are left alone.
    if (in.dragging && k == in.draggedCard) {
      x = L + S(12) + in.dragStartSlot * slot + in.dragDx - scroll;
    } else {
      const int x0 = L + S(12) + static_cast<int>(i) * slot - scroll;
      // A slide runs only while the stored target is still this slot. Otherwise the card jumps
      // there and both ends are reset, so whoever starts a slide must set them beforehand.
      if (in.slideRunning && card.slideTargetX == x0) {
        x = Lerp(card.slideStartX, x0, in.slideProgress);
      } else {
        x = x0;
        card.slideStartX = card.slideTargetX = x0;
      }
    }
    card.rect = RECT{x, cardTop, x + S(240), cardBottom};
    const int h = cardTop + S(20);
    const int centre = h + S(34) / 2;
    const RECT icon{x + S(20), centre - S(32) / 2, x + S(20) + S(32), centre + S(32) / 2};
    const RECT themeButton{card.rect.right - S(28) - S(20), centre - S(28) / 2,
                           card.rect.right - S(20), centre + S(28) / 2};
    const RECT name{icon.right + S(10), h, themeButton.left - S(10), h + S(34)};
    out.nameRects[k] = name;
    add(icon, Kind(5) + key, I18nString("library.spaces.editIcon"), 1, false);
    add(name, Kind(6) + key, Utf8ToWide(card.entry.name), 1, false);
    add(themeButton, Kind(7) + key, I18nString("library.spaces.editTheme"), 1, false);
    const int footerBottom = cardBottom - S(20);
    const RECT reorder{x + S(8) + S(12), footerBottom - S(24), x + S(8) + S(12) + S(24),
                       footerBottom};
    const RECT more{card.rect.right - S(8) - S(24), footerBottom - S(24),
                    card.rect.right - S(8), footerBottom};
    add(reorder, Kind(10) + key, I18nString("library.spaces.reorder"), 1, false);
    add(more, Kind(11) + key, I18nString("library.spaces.moreActions"), 1, false);
    // In a card too short for header and footer this rectangle is inverted, and the clip tests
    // below then drop all tiles and rows.
    const RECT v{x + S(8), h + S(34) + S(18), card.rect.right - S(8),
                 cardBottom - S(20) - S(24) - S(8)};
    // Registered ahead of the tiles and rows lying on it, so a lookup that wants the item has to
    // prefer the later entry.
    add(v, Kind(12) + key, L"", 7, false);
    int pinnedHeight = 0;
    if (!card.pinned.empty()) {
      // Rounds up to whole rows of three: 7 tiles make 3 rows, and at scale 1 the height is 8 + 3
      // * 45 + 2 * 8 = 159, with the first 8 being the gap above the tree.
      const int r = (static_cast<int>(card.pinned.size()) + 2) / 3;
      pinnedHeight = S(8) + r * S(45) + (r - 1) * S(8);
    }
    const int contentHeight = pinnedHeight + static_cast<int>(card.tree.size()) * S(36);
    // Written back to the card, so a list that shrank pulls its scroll in: 519 of content in a 400
    // high area allows at most 119.
    card.listScroll = std::max(
        0, std::min(card.listScroll,
                    std::max(0, contentHeight - static_cast<int>(v.bottom - v.top))));
    const int y0 = v.top - card.listScroll;
    const int gridLeft = (v.left + v.right - 3 * S(64) - S(8) - S(8)) / 2;
    const bool selectedCard = k == in.selectedCard;
    for (size_t j = 0; j < card.pinned.size(); ++j) {
      const int col = static_cast<int>(j % 3), row = static_cast<int>(j / 3);
      const int left = gridLeft + (S(64) + S(8)) * col;
      const int top = y0 + (S(45) + S(8)) * row;
      const RECT visible = clipY(RECT{left, top, left + S(64), top + S(45)}, v);
      // Tiles scrolled out of view get no hit, but j keeps counting, so ids still name positions
      // in card.pinned.
      if (visible.top >= visible.bottom) continue;
      const SidebarRow& p = card.pinned[j];
      add(visible, Kind(8) + key + static_cast<int>(j & 0xFFFF),
          Utf8ToWide(p.title.empty() ? p.url : p.title), 3,
          selectedCard && static_cast<int>(j) == card.selectedPinned);
    }
    int y = y0 + pinnedHeight;
    for (size_t j = 0; j < card.tree.size(); ++j) {
      LibraryTreeRow& row = card.tree[j];
      // The row keeps its full, unclipped rectangle even when scrolled away; only the hit entry is
      // clipped to the list area.
      row.rect = RECT{v.left, y, v.right, y + S(36)};
      y += S(36);
      const RECT visible = clipY(row.rect, v);
      if (visible.top >= visible.bottom) continue;
      // Tree rows are matched by id, so the selection follows a row when folders above it open or
      // close. The tile selection is a position instead.
      add(visible, Kind(9) + key + static_cast<int>(j & 0xFFFF),
          Utf8ToWide(row.row.title.empty() ? row.row.url : row.row.title), 3,
          selectedCard && row.row.id == card.selectedRowId);
    }
    out.viewports[k] = v;
  }
  int c = static_cast<int>(in.order.size());
  if (in.createPanelOpen) {
    const int left = L + S(12) + c * slot - scroll;
    out.createPanel = RECT{left, cardTop, left + S(240), std::max(cardTop + 1, cardsBottom)};
    ++c;
  }
  // An open create panel pushes the button one slot on: with three cards at scale 1, no scroll and
  // L at 0, its left edge goes from 798 to 1060.
  const int bx = L + S(12) + c * slot - scroll;
  const int by = (cardsBottom + cardTop) / 2;
  out.newSpaceButton = RECT{bx, by - S(48) / 2, bx + S(48), by + S(48) / 2};
  // While the panel is open the button keeps its rectangle but has no hit entry, so a lookup
  // through hits cannot find it.
  if (!in.createPanelOpen) {
    add(out.newSpaceButton, Kind(4), I18nString("library.spaces.create"), 1, false);
  }
  return out;
}

}  // namespace ixo_client
