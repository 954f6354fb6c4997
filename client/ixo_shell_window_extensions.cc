// The shell window's extensions: its pinned-extension shelf kept in step with
// the engine, the extensions popover under its button, and the slots' clicks.
#include "ixo_shell_window.h"

#include "ixo_extensions_popover.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_pane_chrome.h"
#include "ixo_shell_hover.h"
#include "ixo_shell_window_extensions.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"

namespace ixo_client {

// Connects the pinned-extension shelf to the shell window in both directions. The shelf asks its
// host for the framework and the engine window and reports changes back through it, which lays out
// the address field and repaints. The shelf is made on first use by extension_shelf(); painting
// and the const readers do not create it and treat a missing one as empty. Presses find a slot by
// its rectangle, convert that to screen coordinates and hand the extension's id to the engine,
// which runs the action or shows the menu.
ixo_framework::IxoFramework* IxoShellExtensionShelfHost::ShelfFramework() {
  return shell_.Framework();
}

ixo_framework::WindowId IxoShellExtensionShelfHost::ShelfEngineWindow() {
  return shell_.ActiveBrowserId();
}

// The field layout and the repaint follow each change, because an icon or badge can change while
// the count stays the same; only the model's invalidation depends on the count.
void IxoShellExtensionShelfHost::OnShelfChanged(bool countChanged) {
  HWND hwnd = shell_.window_handle();
  if (!hwnd) return;
  // The slots take room from the address field.
  if (IxoOmniboxSessionAccess* omnibox = shell_.omnibox_session()) omnibox->LayoutField();
  InvalidateRect(hwnd, nullptr, FALSE);
  // Only the performance sidebar holds the slots among its rows.
  if (countChanged && shell_.layout_mode() == kIxoShellLayoutPerformance) {
    shell_.InvalidateModel();
  }
}

void IxoShellExtensionShelfHost::OnSidebarExtensionChanged() {
  // The panes' new tab pages offer the chat with the extension.
  if (PaneChrome* chrome = shell_.pane_chrome()) chrome->Refresh();
}

IxoExtensionShelf& IxoShellWindow::extension_shelf() {
  if (!shelf_) {
    // The host comes first because the shelf is constructed with a reference to it, and it must
    // live as long as the shelf does.
    shelf_host_ = std::make_unique<IxoShellExtensionShelfHost>(*this);
    shelf_ = std::make_unique<IxoExtensionShelf>(*shelf_host_);
  }
  return *shelf_;
}

// Zero before the shelf exists. SlotAt then tests no slot, which is what lets PressExtensionSlotAt
// use shelf_ without a null check of its own.
int IxoShellWindow::ShelfShownCount() const { return shelf_ ? shelf_->shown_count() : 0; }

bool IxoShellWindow::ChatAvailable() const {
  // Only a window opened incognito goes without; an incognito Space shown in a
  // regular window keeps what the engine lists for its browser.
  return shelf_ && shelf_->model().sidebarExtensionPresent && !params_.incognito;
}

// Creates the shelf if there is none yet, after which painting and the const readers have
// something to show.
void IxoShellWindow::RefreshExtensionShelf() { extension_shelf().Refresh(); }

void IxoShellWindow::PaintExtensionShelfOver(HDC dc, const IxoShellLayout& layout,
                                             const IxoPalette& palette) {
  if (!shelf_) return;
  ShelfPaintStyle style;
  style.dpi = dpi_;
  const ShellChromeFonts& fonts = paint_fonts_.For(dpi_);
  style.glyphFont = fonts.extensionGlyph;
  style.badgeFont = fonts.badge;
  // The highlighted index counts as a slot only when the element is a shelf icon; for other kinds
  // it would mark an unrelated slot.
  if (hosts_ && hosts_->HighlightedElementKind() == kHoverShelfIcon) {
    style.hoveredSlot = hosts_->HighlightedElementIndex();
  }
  PaintExtensionShelf(dc, layout, palette, shelf_->model(), style);
}

// One icon for each entry of the model, in the model's order, so an icon's index is also its
// entry's index.
std::vector<PinnedExtensionIcon> IxoShellWindow::PinnedExtensionIcons() const {
  std::vector<PinnedExtensionIcon> icons;
  if (!shelf_) return icons;
  for (const ShelfEntry& entry : shelf_->model().entries) {
    PinnedExtensionIcon icon;
    icon.pixels = entry.iconPixels;
    icon.width = entry.iconWidth;
    icon.height = entry.iconHeight;
    icon.greyed = entry.action.grayscale;
    icon.badge = entry.action.badgeText;
    icon.badgeFill = entry.action.badgeBackground;
    icon.badgeText = entry.action.badgeTextColor;
    icons.push_back(std::move(icon));
  }
  return icons;
}

std::string IxoShellWindow::ExtensionShelfJson(bool floatingPanel) {
  IxoShellLayout layout;
  // Stays null when the panel is not asked for or there are no hosts, and the answer then
  // describes the shelf in the window itself.
  HWND panel = floatingPanel && hosts_ ? hosts_->floating().window() : nullptr;
  if (panel && IsWindow(panel) && hwnd_) {
    ComputeLayout(&layout, /*allowFloating=*/true);
    RECT bounds{};
    GetWindowRect(panel, &bounds);
    POINT origin{0, 0};
    ClientToScreen(hwnd_, &origin);
    // The panel's top relative to the shell's client area: a panel at screen y 180 over a client
    // area starting at 140 gives 40.
    const ShelfFloatingPanel floating{reinterpret_cast<int64_t>(panel), bounds.top - origin.y};
    // Qualified because the member of the same name would otherwise hide the free function.
    return ixo_client::ExtensionShelfJson(layout, extension_shelf().model(), dpi_, &floating);
  }
  ComputeLayout(&layout, /*allowFloating=*/false);
  return ixo_client::ExtensionShelfJson(layout, extension_shelf().model(), dpi_, nullptr);
}

namespace {

// Through the floating panel while the press came from it.
RECT ChromeRectToScreen(IxoShellWindowHosts* hosts, HWND shell, const RECT& client) {
  if (!hosts) {
    RECT screen = client;
    // The RECT is passed as two points, its top-left and bottom-right corners. With the client
    // area at (300, 200), {100, 8, 124, 32} becomes {400, 208, 424, 232}.
    MapWindowPoints(shell, nullptr, reinterpret_cast<POINT*>(&screen), 2);
    return screen;
  }
  const POINT topLeft = hosts->ClientPointToScreen(POINT{client.left, client.top});
  const POINT bottomRight = hosts->ClientPointToScreen(POINT{client.right, client.bottom});
  return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

}  // namespace

void IxoShellWindow::ToggleExtensionsPopover(const RECT& buttonClient, int32_t activeTab,
                                             const IxoPalette& palette) {
  // Tab ids start at 1 here, so zero or less means there is no tab to open the popover for.
  if (!hwnd_ || !Framework() || activeTab <= 0) return;
  const RECT screen = ChromeRectToScreen(hosts_.get(), hwnd_, buttonClient);
  IxoExtensionsPopover::Toggle(hwnd_, screen, palette, Framework(), activeTab);
}

namespace {

// The first slot containing the point, -1 for none.
int SlotAt(const IxoShellLayout& layout, POINT client, int count, RECT* slot) {
  // On a miss `slot` is left holding the last rectangle tested, so callers use it only with an
  // index of 0 or more. PtInRect leaves out the right and bottom edges, so a point on the border
  // of two touching slots belongs to the second.
  for (int i = 0; i < count; ++i) {
    *slot = ShelfIconRect(layout, i, count);
    if (PtInRect(slot, client)) return i;
  }
  return -1;
}

}  // namespace

void IxoShellWindow::PressExtensionSlotAt(const IxoShellLayout& layout, POINT client,
                                          int32_t activeTab) {
  RECT slotClient{};
  const int slot = SlotAt(layout, client, ShelfShownCount(), &slotClient);
  if (slot < 0 || !hwnd_) return;
  const ShelfEntry& entry = shelf_->model().entries[slot];
  // An action that cannot run here opens the extension's menu instead. With no framework that call
  // returns without showing anything.
  if (!entry.action.enabled || !Framework() || activeTab <= 0) {
    ShowExtensionMenu(slot, slotClient);
    return;
  }
  const RECT screen = ChromeRectToScreen(hosts_.get(), hwnd_, slotClient);
  // A copy: running the action may refresh the shelf.
  const std::string id = entry.id;
  // The engine gets a position and a size, not two corners: {400, 208, 424, 232} is passed as 400,
  // 208, 24, 24.
  Framework()->RunExtensionAction(activeTab, id.c_str(), screen.left, screen.top,
                                  screen.right - screen.left, screen.bottom - screen.top);
}

void IxoShellWindow::ShowExtensionMenuAt(const IxoShellLayout& layout, POINT client) {
  RECT slotClient{};
  const int slot = SlotAt(layout, client, ShelfShownCount(), &slotClient);
  if (slot >= 0) ShowExtensionMenu(slot, slotClient);
}

void IxoShellWindow::ShowExtensionMenu(int slot, const RECT& slotClient) {
  const ixo_framework::WindowId active = ActiveBrowserId();
  if (!shelf_ || !Framework() || active <= 0 || !hwnd_) return;
  // The menu belongs to the pane that has the focus, as reload's step does.
  const ixo_framework::WindowId pane = menus_ ? menus_->MapToFocusedPane(active) : 0;
  // Zero from the mapping means no separate pane, and the menu then goes to the active browser.
  const ixo_framework::WindowId window = pane > 0 ? pane : active;
  // Checked here as well, since the index reads the model's entries directly below.
  if (slot < 0 || slot >= shelf_->shown_count()) return;
  const RECT screen = ChromeRectToScreen(hosts_.get(), hwnd_, slotClient);
  // The menu opens from the slot's bottom-left corner.
  const POINT at{screen.left, screen.bottom};
  const std::string id = shelf_->model().entries[slot].id;
  // The request id and the closing callback both come from the popover, so a menu opened from a
  // slot reports its end there too.
  Framework()->ShowExtensionContextMenu(window, id.c_str(), at.x, at.y, hwnd_,
                                        IxoExtensionsPopover::NextMenuRequestId(),
                                        &IxoExtensionsPopover::OnContextMenuClosed);
}

}  // namespace ixo_client
