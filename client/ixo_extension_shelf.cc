/*
 * Keeps a window's extension row current, paints it and reports where it sits. Refresh builds a
 * new model, compares it with the held one, stores it and then calls the host, so a callback that
 * reads model() sees the new state. Painting and the JSON writers are free functions that hold no
 * state: they take the layout and model as arguments, pairing cell i with entry i. The layout
 * handed in must therefore belong to the same model.
 */
#include "ixo_extension_shelf.h"

#include <cstring>

#include "ixo_extension_icons.h"
#include "ixo_json_writer.h"
#include "ixo_shapes.h"
#include "ixo_shell_hover.h"
#include "ixo_sidebar_paint.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

bool Present(const RECT& r) { return r.left < r.right && r.top < r.bottom; }

}  // namespace

ShelfModelChange IxoExtensionShelf::Refresh() {
  ExtensionShelfModel next =
      BuildExtensionShelfModel(host_.ShelfFramework(), host_.ShelfEngineWindow());
  const ShelfModelChange change = CompareShelfModels(model_, next);
  // Worked out before the move below, which overwrites the old flag.
  const bool sidebarChanged = model_.sidebarExtensionPresent != next.sidebarExtensionPresent;
  model_ = std::move(next);
  if (sidebarChanged) host_.OnSidebarExtensionChanged();
  // A flip of the sidebar flag also sets `changed`, so that case makes both host calls, the
  // sidebar one first.
  if (change.changed) host_.OnShelfChanged(change.countChanged);
  return change;
}

void PaintExtensionShelf(HDC dc, const IxoShellLayout& layout, const IxoPalette& palette,
                         const ExtensionShelfModel& model, const ShelfPaintStyle& style) {
  if (!dc || !layout.narrowSidebar || layout.extensionCells.empty() || model.entries.empty()) {
    return;
  }
  // Scales 96-dpi units: at 144 dpi, S(6) is 9. A dpi of zero or less counts as 96.
  auto S = [&](int v) { return MulDiv(v, style.dpi > 0 ? style.dpi : 96, 96); };
  const int count = static_cast<int>(model.entries.size());
  // The shorter of the two lists ends the loop, so a layout made for fewer slots leaves the later
  // entries undrawn.
  for (int i = 0; i < count && i < static_cast<int>(layout.extensionCells.size()); ++i) {
    const RECT& slot = layout.extensionCells[i];
    if (!Present(slot)) continue;
    const ShelfEntry& entry = model.entries[i];
    const COLORREF slotColour = i == style.hoveredSlot ? palette.pressed : palette.hover;
    FillRoundRect(dc, &slot, S(6), slotColour);
    const int cx = (slot.left + slot.right) / 2, cy = (slot.top + slot.bottom) / 2;
    RECT icon{cx - S(8), cy - S(8), cx + S(8), cy + S(8)};
    if (entry.iconPixels.empty()) {
      // The old font is put back only if one was selected here; without a glyph font the glyph
      // uses whatever font the DC holds.
      HGDIOBJ old = style.glyphFont ? SelectObject(dc, style.glyphFont) : nullptr;
      const int oldMode = SetBkMode(dc, TRANSPARENT);
      const COLORREF oldColour = SetTextColor(dc, palette.textSecondary);
      IxoDrawText(dc, L"\xEA86", 1, &icon, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      SetTextColor(dc, oldColour);
      SetBkMode(dc, oldMode);
      if (old) SelectObject(dc, old);
    } else {
      // `grey` has to outlive `bytes`, which refers either to it or to the model's own pixels; the
      // model's copy stays in colour.
      const std::vector<uint8_t> grey =
          entry.action.grayscale ? GrayscaleIconPixels(entry.iconPixels) : std::vector<uint8_t>();
      const std::vector<uint8_t>& bytes = entry.action.grayscale ? grey : entry.iconPixels;
      // Drawn as the sidebar draws favicons, over the slot's own colour.
      SidebarPixels pixels;
      pixels.width = entry.iconWidth;
      pixels.height = entry.iconHeight;
      // Four bytes make one pixel: a 16 by 16 icon has 1024 bytes and gives 256 elements.
      pixels.pixels.resize(bytes.size() / 4);
      std::memcpy(pixels.pixels.data(), bytes.data(), pixels.pixels.size() * 4);
      DrawFaviconBitmap(dc, icon, pixels, std::wstring(), palette.textSecondary, slotColour);
    }
    // Comes after both branches so that the badge lies over the icon or the glyph.
    DrawExtensionBadge(dc, icon, entry.action, style.badgeFont, style.dpi);
  }
}

base::DictValue ShelfRectJson(int yOffset, const RECT& rect) {
  RECT r = rect;
  // A rectangle without width, such as one the layout left at zero, keeps its place, so it still
  // reads as zeros in the output.
  if (r.left < r.right) {
    r.top += yOffset;
    r.bottom += yOffset;
  }
  base::DictValue out;
  out.Set("x", static_cast<int>(r.left));
  out.Set("y", static_cast<int>(r.top));
  out.Set("width", static_cast<int>(r.right - r.left));
  out.Set("height", static_cast<int>(r.bottom - r.top));
  return out;
}

std::string ExtensionShelfJson(const IxoShellLayout& layout, const ExtensionShelfModel& model,
                               int dpi, const ShelfFloatingPanel* floating) {
  // Subtracting the panel's top turns window coordinates into panel ones: with the panel at 48, a
  // rectangle at y 60 is reported at 12. Only y moves, so textRight needs no shift.
  const int offset = floating ? -floating->panelOffset : 0;
  base::DictValue out;
  out.Set("floating", floating != nullptr);
  // Window handles fit a double exactly; the verb's readers take a number.
  if (floating) out.Set("panelHwnd", static_cast<double>(floating->panelHwnd));
  const int shown = static_cast<int>(model.entries.size());
  out.Set("pinnedCount", static_cast<int>(model.pinnedCount));
  out.Set("shownCount", shown);
  out.Set("inShelf", layout.narrowSidebar);
  out.Set("extensionsButton", ShelfRectJson(offset, layout.extensions));
  out.Set("urlField", ShelfRectJson(offset, layout.urlField));
  out.Set("fieldStrip", ShelfRectJson(offset, layout.pinnedExtensions));
  out.Set("shelf", ShelfRectJson(offset, layout.extensionGrid));
  out.Set("favorites", ShelfRectJson(offset, layout.pinnedGrid));
  out.Set("fieldShown", layout.pinnedExtensionCount);
  // Text ends at the nearest element inside the field, less a margin. For a field from 100 to 500,
  // a strip at 400 and a button at 460, the edge is 400 and the result at 96 dpi is 392. Empty
  // rectangles and those starting outside the field don't count.
  int textRight = layout.urlField.right;
  for (const RECT* edge : {&layout.pinnedExtensions, &layout.extensions}) {
    if (edge->left < edge->right && edge->left > layout.urlField.left && edge->left < textRight) {
      textRight = edge->left;
    }
  }
  out.Set("textRight", textRight - MulDiv(8, dpi > 0 ? dpi : 96, 96));
  base::ListValue slots;
  for (int i = 0; i < shown; ++i) {
    base::DictValue slot = ShelfRectJson(offset, ShelfIconRect(layout, i, shown));
    slot.Set("id", model.entries[i].id);
    slots.Append(std::move(slot));
  }
  out.Set("slots", std::move(slots));
  std::string text;
  if (!WriteJson(out, &text)) return "{}";
  return text;
}

}  // namespace ixo_client
