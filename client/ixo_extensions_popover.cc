/*
 * Shows the extensions in a scrolling grid of tiles with pin buttons, above a row that opens the
 * extensions page. One popover exists per process, held in g_instance from a successful open until
 * its window is destroyed, which also deletes the object. Data flows from the engine's JSON
 * through Refresh into entries_, then through LayoutHitRects into the rectangles that painting and
 * clicks share, so a change of entries, scroll row or dpi needs a new layout. While a context menu
 * is open, pendingMenuRequest_ holds its id and blocks clicks and scrolling. Dismissing can delete
 * the object, so handlers copy what they still need beforehand.
 */
#include "ixo_extensions_popover.h"

#include <windowsx.h>

#include <algorithm>

#include "ixo_extension_icons.h"
#include "ixo_extensions_popover_access.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_logging.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_theme.h"

namespace ixo_client {
namespace {

constexpr UINT kRefreshMs = 700;
constexpr int kWidth = 240;
// DT_VCENTER takes effect only together with DT_SINGLELINE.
constexpr UINT kLeftText = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
constexpr UINT kCentredText = kLeftText | DT_CENTER;

IxoExtensionsPopover* g_instance = nullptr;
// Raised before use, so the first id is 1 and 0 stays free to mean that no menu is open. It isn't
// reset between popovers, so a late answer meant for an earlier one can't match.
int64_t g_lastRequest = 0;

int ScaleAt(int value, int dpi) { return MulDiv(value, dpi > 0 ? dpi : 96, 96); }

// Rounds up: with four columns, five entries would need (5 + 3) / 4 = 2 rows.
int Rows(int count) { return (count + kExtensionsPopoverColumns - 1) / kExtensionsPopoverColumns; }

// Weighted mean per channel, rounded by adding half the total: 200 and 100 at 6 to 4 give (1200 +
// 400 + 5) / 10 = 160. The weights must not add up to zero.
COLORREF Mix(COLORREF a, COLORREF b, int weightA, int weightB) {
  const int total = weightA + weightB;
  auto channel = [&](int x, int y) { return (x * weightA + y * weightB + total / 2) / total; };
  return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
             channel(GetBValue(a), GetBValue(b)));
}

// Keeps 40 percent of each channel, rounded: 200 becomes 80.
COLORREF Darker(COLORREF c) {
  auto channel = [](int x) { return static_cast<int>(x * 0.4 + 0.5); };
  return RGB(channel(GetRValue(c)), channel(GetGValue(c)), channel(GetBValue(c)));
}

// Restores the font but leaves the text colour set; each call sets its own. The background mode is
// the caller's, and Paint makes it transparent once.
void DrawLine(HDC dc, const wchar_t* text, RECT rect, HFONT font, COLORREF colour, UINT format) {
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, colour);
  IxoDrawText(dc, text, -1, &rect, format);
  SelectObject(dc, old);
}

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

// The single source of the popover's vertical layout: Resize, LayoutHitRects and Paint all call
// it, so the window size, the clickable row and the drawn row agree.
ExtensionsPopoverGeometry MeasureExtensionsPopover(int count, int dpi) {
  auto S = [dpi](int v) { return ScaleAt(v, dpi); };
  ExtensionsPopoverGeometry g;
  const int rows = std::min(Rows(count), kExtensionsPopoverRowsInView);
  g.width = S(kWidth);
  g.gridTop = S(40);
  // An empty list needs its own height, as the row formula would give -6 at 96 dpi. Two visible
  // rows give 2 * 32 + 6 = 70, which puts settingsTop at 48 + 70 = 118 and the full height at 176.
  g.gridHeight = count <= 0 ? S(100) : rows * S(32) + (rows - 1) * S(6);
  g.settingsTop = S(12) + S(20) + S(8) + S(8) + g.gridHeight;
  g.height = g.settingsTop + S(20) + S(4) + S(22) + S(12);
  g.manageRow = RECT{S(8), g.settingsTop + S(24), S(kWidth) - S(8), g.settingsTop + S(46)};
  return g;
}

void ExtensionTileRects(int index, int count, int firstRow, int dpi, RECT* tile, RECT* pin) {
  *tile = RECT{};
  *pin = RECT{};
  // Position within the view; negative for tiles in rows scrolled off the top. Those, and tiles
  // below the view, keep the empty rectangles set above.
  const int k = index - kExtensionsPopoverColumns * firstRow;
  if (index < 0 || index >= count || k < 0 ||
      k >= kExtensionsPopoverColumns * kExtensionsPopoverRowsInView) {
    return;
  }
  auto S = [dpi](int v) { return ScaleAt(v, dpi); };
  // A step of 56 is a 50-wide tile and a gap of 6; the 38 below is 32 and 6.
  const int left = S(12) + (k % kExtensionsPopoverColumns) * S(56);
  const int top = S(40) + (k / kExtensionsPopoverColumns) * S(38);
  *tile = RECT{left, top, left + S(50), top + S(32)};
  // The pin square hangs 4 units past the tile's lower right corner, less than the gap, so it
  // stops short of the next tile. At 96 dpi the first tile is (12, 40, 62, 72) and its pin (50,
  // 60, 66, 76).
  const int right = tile->right + S(4), bottom = tile->bottom + S(4);
  *pin = RECT{right - S(16), bottom - S(16), right, bottom};
}

// Keeps the engine's order and, unlike the shelf, also lists unpinned extensions and those with
// hidden actions. Elements without an id are dropped; a missing name stays empty.
std::vector<ExtensionEntry> ParseExtensionEntries(const char* json) {
  std::vector<ExtensionEntry> entries;
  std::optional<base::Value> parsed = ParseJson(json ? json : "[]", 0, kJsonDepthLimit);
  const base::ListValue* list = parsed ? base::GetIfList(&*parsed) : nullptr;
  if (!list) return entries;
  for (const base::Value& element : *list) {
    const base::DictValue* extension = base::GetIfDict(&element);
    const std::string* id = extension ? extension->FindString("id") : nullptr;
    if (!id || BuiltinExtensionIds(*id)) continue;
    ExtensionEntry entry;
    entry.id = *id;
    if (const std::string* name = extension->FindString("name")) entry.name = Utf8ToWide(*name);
    entry.pinned = extension->FindBool("pinned").value_or(false);
    entry.action = ReadExtensionActionState(*extension);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// --- The process's popover.

IxoExtensionsPopover::IxoExtensionsPopover(ixo_framework::IxoFramework* framework,
                                           int64_t targetId)
    : framework_(framework), targetId_(targetId) {}

IxoExtensionsPopover* IxoExtensionsPopover::Current() { return g_instance; }

int64_t IxoExtensionsPopover::NextMenuRequestId() { return ++g_lastRequest; }

void IxoExtensionsPopover::Toggle(HWND owner, const RECT& anchor, const IxoPalette& palette,
                                  ixo_framework::IxoFramework* framework, int64_t targetId) {
  if (g_instance) {
    g_instance->Dismiss();
    return;
  }
  // OnDestroy notes the dismissal for this owner, so the click that has just closed the popover
  // doesn't open it again at once.
  if (WasPopoverJustDismissed(owner, 300)) return;
  auto* popover = new IxoExtensionsPopover(framework, targetId);
  IxoPopupAnchor& a = popover->anchor_;
  a.rect = anchor;
  RECT ownerRect{};
  if (owner) GetWindowRect(owner, &ownerRect);
  // Chosen by the half of the owner the anchor lies in: for an owner from 100 to 700 the middle is
  // 400, so an anchor at 650 gives 1. Without an owner the middle is 0.
  a.side = anchor.top >= (ownerRect.top + ownerRect.bottom) / 2 ? 1 : 0;
  a.alignment = 0;
  a.gap = 8;
  a.flip = true;
  a.clamp = true;
  a.useOwnerMonitor = true;
  WindowClassSpec spec;
  spec.className = L"IxoExtensionsPopover";
  spec.cursor = IDC_ARROW;
  // The 1 by 1 size is a placeholder until the entries and the window's dpi are known.
  // deleteOnDestroy isn't set yet, so a failed open has to delete the object here.
  if (!popover->Open(spec, owner, SIZE{1, 1}, a, IxoPopoverOptions{})) {
    delete popover;
    return;
  }
  popover->deleteOnDestroy = true;
  g_instance = popover;
  IxoPalette popoverPalette;
  MakePopoverPalette(&popoverPalette, palette);
  popover->SetPalette(popoverPalette);
  popover->Refresh();
  popover->Resize();
  popover->LayoutHitRects();
  // Shown only after sizing and layout, so it doesn't appear at the placeholder size.
  popover->Show();
  popover->refreshTimer_ = WindowTimer(popover);
  popover->refreshTimer_.Start(kRefreshMs, /*coalescable=*/false);
}

void IxoExtensionsPopover::RefreshOpen() {
  if (g_instance) g_instance->Refresh();
}

void IxoExtensionsPopoverRefresh::RefreshOpen() { IxoExtensionsPopover::RefreshOpen(); }

void IxoExtensionsPopover::OnContextMenuClosed(int64_t requestId) noexcept {
  try {
    IxoExtensionsPopover* self = g_instance;
    // Ignores an answer for another request, or one arriving after the popover is gone.
    if (!self || requestId == 0 || requestId != self->pendingMenuRequest_) return;
    // Cleared before Dismiss; otherwise OnDestroy would ask the engine to close a menu that is
    // already closed.
    self->pendingMenuRequest_ = 0;
    // If the popover still has the foreground it stays, with its list read again in case the menu
    // changed something. Otherwise the user has gone elsewhere and it closes.
    if (self->Hwnd() && GetForegroundWindow() == self->Hwnd()) {
      self->Refresh();
    } else {
      self->Dismiss();
    }
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoExtensionsPopover] menu closed: " << e.what();
  }
}

int IxoExtensionsPopover::RowCount() const { return Rows(static_cast<int>(entries_.size())); }

int IxoExtensionsPopover::MaxFirstRow() const {
  return std::max(RowCount() - kExtensionsPopoverRowsInView, 0);
}

void IxoExtensionsPopover::Refresh() {
  const char* answer = framework_ ? framework_->ListExtensionsJson(targetId_) : nullptr;
  // The engine owns the text; it is copied before anything else runs.
  std::string json = answer ? answer : "[]";
  // Makes an idle timer tick cheap: the same text means no parsing, layout or repaint. An empty
  // list goes through in full each time.
  if (json == lastJson_ && !entries_.empty()) return;
  lastJson_ = std::move(json);
  entries_ = ParseExtensionEntries(lastJson_.c_str());
  // A shorter list may have fewer rows than were scrolled past; clamping before layout keeps the
  // view on existing ones.
  firstRow_ = std::clamp(firstRow_, 0, MaxFirstRow());
  if (!Hwnd()) return;
  Resize();
  LayoutHitRects();
  Invalidate();
}

void IxoExtensionsPopover::Resize() {
  const ExtensionsPopoverGeometry g =
      MeasureExtensionsPopover(static_cast<int>(entries_.size()), dpi());
  Reposition(anchor_, SIZE{g.width, g.height});
}

void IxoExtensionsPopover::LayoutHitRects() {
  ClearHitRects();
  const int count = static_cast<int>(entries_.size());
  for (int i = 0; i < count; ++i) {
    ExtensionEntry& entry = entries_[i];
    ExtensionTileRects(i, count, firstRow_, dpi(), &entry.cellRect, &entry.pinRect);
    if (IsEmpty(entry.cellRect)) continue;
    // Tile i gets the even id 2 * i and its pin the next odd one, so entry 3 owns 6 and 7.
    // Scrolled-out tiles add nothing, so a position in HitRects() isn't an entry index and callers
    // must go through the id.
    AddHitRect(entry.cellRect, 2 * i, entry.name, 1, false, true, false);
    AddHitRect(entry.pinRect, 2 * i + 1,
               I18nString(entry.pinned ? "extensions.popover.unpinButtonTooltip"
                                       : "extensions.popover.pinButtonTooltip"),
               2, entry.pinned, true, false);
  }
  const ExtensionsPopoverGeometry g = MeasureExtensionsPopover(count, dpi());
  AddHitRect(g.manageRow, kExtensionsManageHitId,
             I18nString("extensions.list.manageExtensionsButton"), 1, false, true, false);
}

// Takes a position in HitRects() and decodes the id stored there: 7 gives entry 3 with its pin.
// The fields are cleared first, so a miss leaves nothing hovered. The manage id is tested before
// halving because it doesn't stand for an entry.
void IxoExtensionsPopover::ApplyHover(int hitIndex) {
  hoveredEntry_ = -1;
  pinHovered_ = false;
  manageHovered_ = false;
  const std::vector<HitRect>& rects = HitRects();
  if (hitIndex < 0 || hitIndex >= static_cast<int>(rects.size())) return;
  const int id = rects[hitIndex].id;
  if (id == kExtensionsManageHitId) {
    manageHovered_ = true;
    return;
  }
  hoveredEntry_ = id / 2;
  pinHovered_ = (id % 2) == 1;
}

void IxoExtensionsPopover::OnHoverChanged(int newIndex, int) {
  ApplyHover(newIndex);
  Invalidate();
}

void IxoExtensionsPopover::OnLButtonUp(int hitIndex, POINT) {
  // Resolves the target from the click itself, so a hover state left from an earlier position
  // isn't acted on.
  ApplyHover(hitIndex);
  if (pendingMenuRequest_ != 0 || !framework_) return;
  // Dismissing deletes this popover: what the engine call needs is copied
  // first and no member is read after it.
  ixo_framework::IxoFramework* framework = framework_;
  const int64_t target = targetId_;
  if (manageHovered_) {
    Dismiss();
    ixo_framework::TabId tab = 0;
    framework->OpenTab(&tab, target, "chrome://extensions");
    return;
  }
  if (hoveredEntry_ < 0 || hoveredEntry_ >= static_cast<int>(entries_.size())) return;
  ExtensionEntry& entry = entries_[hoveredEntry_];
  if (pinHovered_) {
    framework->SetExtensionPinned(target, entry.id.c_str(), !entry.pinned);
    // Flipped here so the pin shows its new state without waiting for the next refresh. The new
    // layout is needed too, as the tooltip text is stored with the hit rectangle.
    entry.pinned = !entry.pinned;
    LayoutHitRects();
    Invalidate();
    return;
  }
  RECT screen = entry.cellRect;
  // Done while the window still exists, since the action needs the tile's screen position after
  // Dismiss. The two points are the rectangle's corners.
  MapWindowPoints(Hwnd(), nullptr, reinterpret_cast<POINT*>(&screen), 2);
  // A disabled action isn't run; the click opens the extension's menu at the tile's lower left
  // corner instead.
  if (!entry.action.enabled) {
    ShowContextMenu(hoveredEntry_, POINT{screen.left, screen.bottom});
    return;
  }
  // `entry` refers into entries_, which goes away with the popover.
  const std::string id = entry.id;
  Dismiss();
  framework->RunExtensionAction(target, id.c_str(), screen.left, screen.top,
                                screen.right - screen.left, screen.bottom - screen.top);
}

void IxoExtensionsPopover::ShowContextMenu(int entry, POINT screen) {
  if (!framework_ || pendingMenuRequest_ != 0) return;
  if (entry < 0 || entry >= static_cast<int>(entries_.size())) return;
  // Set before the engine call, because a close reported during that call must already find its id
  // here. The extension id is copied for the same reason.
  pendingMenuRequest_ = NextMenuRequestId();
  const std::string id = entries_[entry].id;
  // The engine may report the menu closed before it returns, which can
  // dismiss (and delete) this popover.
  framework_->ShowExtensionContextMenu(targetId_, id.c_str(), screen.x, screen.y, Hwnd(),
                                       pendingMenuRequest_, &IxoExtensionsPopover::OnContextMenuClosed);
}

void IxoExtensionsPopover::OnMouseWheel(int delta, POINT) {
  if (pendingMenuRequest_ != 0) return;
  // Wheel up is positive and lowers the row: from row 1, a delta of -120 asks for row 2, limited
  // to the last full view.
  const int row = std::clamp(firstRow_ - delta / WHEEL_DELTA, 0, MaxFirstRow());
  if (row == firstRow_) return;
  firstRow_ = row;
  LayoutHitRects();
  Invalidate();
}

void IxoExtensionsPopover::OnTimerFired(UINT_PTR id) {
  if (id == refreshTimer_.id()) Refresh();
}

void IxoExtensionsPopover::OnDpiChanged(int) {
  // The window size and the stored rectangles are in device pixels, so both are worked out again.
  Resize();
  LayoutHitRects();
}

LRESULT IxoExtensionsPopover::OnMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                        bool* handled) {
  switch (message) {
    case WM_ACTIVATEAPP:
      // Another application became active while the menu was open, so the popover closes. Nothing
      // may touch a member after Dismiss, hence the direct return.
      if (wParam == FALSE && pendingMenuRequest_ != 0) {
        *handled = true;
        Dismiss();
        return 0;
      }
      break;
    case WM_ACTIVATE: {
      // Without a menu, losing activation is left to the base class.
      if (LOWORD(wParam) != WA_INACTIVE || pendingMenuRequest_ == 0) break;
      // The engine's context menu shares our root owner: the popover stays.
      HWND activated = reinterpret_cast<HWND>(lParam);
      if (activated && owner() &&
          GetAncestor(activated, GA_ROOTOWNER) == GetAncestor(owner(), GA_ROOTOWNER)) {
        *handled = true;
        return 0;
      }
      break;
    }
    case WM_RBUTTONUP: {
      *handled = true;
      const POINT client{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const int index = HitTest(client);
      const std::vector<HitRect>& rects = HitRects();
      if (index < 0 || index >= static_cast<int>(rects.size()) ||
          rects[index].id == kExtensionsManageHitId) {
        return 0;
      }
      POINT screen = client;
      ClientToScreen(Hwnd(), &screen);
      // Halving the id makes a right click on the tile or on its pin open the same extension's
      // menu. The hit test needs client coordinates, the menu screen ones.
      ShowContextMenu(rects[index].id / 2, screen);
      return 0;
    }
    default:
      break;
  }
  return IxoPopover::OnMessage(message, wParam, lParam, handled);
}

void IxoExtensionsPopover::OnDestroy() {
  refreshTimer_.Stop();
  if (pendingMenuRequest_ != 0) {
    const int64_t request = pendingMenuRequest_;
    // Cleared before the engine is told, so a close report sent back during the call finds no
    // match and can't dismiss a popover that is already being destroyed.
    pendingMenuRequest_ = 0;
    if (framework_) framework_->CloseExtensionContextMenu(targetId_, request);
  }
  NoteDismissedPopover(owner());
  // A popover that never became the current one must not clear another's pointer.
  if (g_instance == this) g_instance = nullptr;
}

// --- Painting.

void IxoExtensionsPopover::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const IxoPalette& p = palette();
  const int W = client.right;
  FillSolidRect(dc, &client, p.surface);
  OutlineWhenSquare(dc, client);
  SetBkMode(dc, TRANSPARENT);
  HFONT heading = fonts().Get(FontKey{15, 600, L"Segoe UI Semibold"});
  DrawLine(dc, I18nString("extensions.popover.browserExtensionsSectionTitle"),
           RECT{Scale(12), Scale(12), W - Scale(12), Scale(32)}, heading, p.text, kLeftText);
  const int count = static_cast<int>(entries_.size());
  const ExtensionsPopoverGeometry g = MeasureExtensionsPopover(count, dpi());
  if (count == 0) {
    DrawLine(dc, I18nString("extensions.popover.emptyMessage"),
             RECT{0, Scale(40), W, Scale(140)}, fonts().GetUiFont(13, 400), p.textSecondary,
             kCentredText);
  }
  for (int i = 0; i < count; ++i) {
    if (!IsEmpty(entries_[i].cellRect)) PaintTile(dc, entries_[i], i == hoveredEntry_);
  }
  const int rows = RowCount();
  if (rows > kExtensionsPopoverRowsInView) {
    // The thumb's share of the track is the share of rows in view, but at least 16 units. If three
    // rows fit, six rows on a 108 track give a length of 54; at the last first row, 3, the offset
    // is 54 * 3 / 3 = 54, so it ends at the track's bottom. The divisor is above zero because of
    // the enclosing test.
    const int length = std::max(g.gridHeight * kExtensionsPopoverRowsInView / rows, Scale(16));
    const int offset =
        (g.gridHeight - length) * firstRow_ / (rows - kExtensionsPopoverRowsInView);
    const RECT thumb{W - Scale(6), g.gridTop + offset, W - Scale(3), g.gridTop + offset + length};
    FillPill(dc, &thumb, Mix(p.textSecondary, p.surface, 1, 1));
  }
  DrawLine(dc, I18nString("extensions.popover.settingsHeading"),
           RECT{Scale(12), g.settingsTop, W - Scale(12), g.settingsTop + Scale(20)}, heading,
           p.text, kLeftText);
  const RECT& row = g.manageRow;
  if (manageHovered_) FillRoundRect(dc, &row, Scale(6), p.hover);
  DrawLine(dc, I18nString("extensions.list.manageExtensionsButton"),
           RECT{row.left + Scale(4), row.top, row.right - Scale(4) - Scale(16), row.bottom},
           fonts().GetUiFont(13, 400), p.textSecondary, kLeftText);
  DrawLine(dc, L"\xE76C", RECT{row.right - Scale(20), row.top, row.right - Scale(4), row.bottom},
           fonts().Get(FontKey{12, 400, IconFontFace()}),
           Mix(p.textSecondary, manageHovered_ ? p.hover : p.surface, 6, 4), kCentredText);
}

void IxoExtensionsPopover::PaintTile(HDC dc, const ExtensionEntry& entry, bool hovered) {
  const IxoPalette& p = palette();
  const COLORREF tileColour = hovered ? p.pressed : p.hover;
  FillRoundRect(dc, &entry.cellRect, Scale(8), tileColour);
  const int size = Scale(18);
  const int cx = (entry.cellRect.left + entry.cellRect.right) / 2;
  const int cy = (entry.cellRect.top + entry.cellRect.bottom) / 2;
  // The far edges are built from the near ones so the square measures exactly `size` even when
  // that is odd: 27 at 144 dpi runs from cx - 13 to cx + 14. The blend below is given size by size
  // pixels and needs that match.
  const RECT icon{cx - size / 2, cy - size / 2, cx - size / 2 + size, cy - size / 2 + size};
  int32_t width = 0, height = 0;
  // Asked for at each paint, as the entries carry no pixels.
  const uint32_t* pixels =
      framework_ ? framework_->GetExtensionIcon(entry.id.c_str(), &width, &height) : nullptr;
  if (pixels && width > 0 && height > 0) {
    std::vector<uint8_t> shrunk =
        ShrinkIconPixels(reinterpret_cast<const uint8_t*>(pixels), width, height, size);
    if (entry.action.grayscale) shrunk = GrayscaleIconPixels(shrunk);
    BlendPixels(dc, &icon, shrunk.data(), size, size);
  } else {
    // The glyph has no pixels to turn grey, so it is faded halfway into the tile instead.
    const COLORREF glyph =
        entry.action.grayscale ? Mix(p.textSecondary, tileColour, 1, 1) : p.textSecondary;
    DrawLine(dc, L"\xEA86", icon, fonts().Get(FontKey{14, 400, IconFontFace()}), glyph,
             kCentredText);
  }
  DrawExtensionBadge(dc, icon, entry.action, fonts().Get(FontKey{8, 600, L"Segoe UI Semibold"}),
                     dpi());
  // Drawn last to lie over the icon and badge. A pinned extension keeps its pin on black at all
  // times; an unpinned one shows it only under the pointer, on a darker shade of the tile.
  if (hovered || entry.pinned) {
    FillRoundRect(dc, &entry.pinRect, Scale(8), entry.pinned ? RGB(0, 0, 0) : Darker(tileColour));
    DrawLine(dc, L"\xE718", entry.pinRect, fonts().Get(FontKey{9, 400, IconFontFace()}),
             RGB(255, 255, 255), kCentredText);
  }
}

}  // namespace ixo_client
