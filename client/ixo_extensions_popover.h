// IxoExtensionsPopover: the panel under (or above) a window's extensions
// button that lists the engine's extensions as icon tiles, pins them to the
// shelf, runs their actions and opens their menus. Every fact comes from the
// engine and every change goes back to it; the list is re-read every 700 ms.
// UI thread; at most one per process, deleted with its window. Without a
// framework it shows an empty list and ignores clicks.
#pragma once

#include "ixo_popover.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_extension_shelf_model.h"
#include "ixo_framework.h"

namespace ixo_client {

struct ExtensionEntry {
  std::string id;
  std::wstring name;
  bool pinned = false;
  ExtensionActionState action;
  RECT cellRect{};  // Client coordinates; empty when scrolled out of view.
  RECT pinRect{};
};

// Hit ids: tile 2i, its pin button 2i + 1, the manage row this one.
inline constexpr int kExtensionsManageHitId = 0x100000;
inline constexpr int kExtensionsPopoverColumns = 4;
inline constexpr int kExtensionsPopoverRowsInView = 4;

// The panel's measures for `count` entries at `dpi`, each length scaled on
// its own.
struct ExtensionsPopoverGeometry {
  int width = 0;
  int height = 0;
  int gridTop = 0;
  int gridHeight = 0;
  int settingsTop = 0;
  RECT manageRow{};
};
ExtensionsPopoverGeometry MeasureExtensionsPopover(int count, int dpi);
// The tile and pin rectangles of entry `index` with `firstRow` scrolled to
// the top; both empty when the entry is out of view.
void ExtensionTileRects(int index, int count, int firstRow, int dpi, RECT* tile, RECT* pin);
// The extensions of the engine's list, built-in ones skipped, in list order.
std::vector<ExtensionEntry> ParseExtensionEntries(const char* json);

class IxoExtensionsPopover final : public IxoPopover {
 public:
  // Opens the popover, or closes the open one; a click that just closed the
  // owner's popover does not reopen it.
  static void Toggle(HWND owner, const RECT& anchor, const IxoPalette& palette,
                     ixo_framework::IxoFramework* framework, int64_t targetId);
  // Re-reads the open popover's list; nothing when none is open.
  static void RefreshOpen();
  // The open popover, or null.
  static IxoExtensionsPopover* Current();
  // The engine closed the context menu of `requestId`.
  static void OnContextMenuClosed(int64_t requestId) noexcept;
  // The next id of the process's extension context menu requests (from 1).
  static int64_t NextMenuRequestId();

  IxoExtensionsPopover(const IxoExtensionsPopover&) = delete;
  IxoExtensionsPopover& operator=(const IxoExtensionsPopover&) = delete;

  void Refresh();

  const std::vector<ExtensionEntry>& entries() const { return entries_; }
  int first_row() const { return firstRow_; }
  int hovered_entry() const { return hoveredEntry_; }
  int64_t pending_menu_request() const { return pendingMenuRequest_; }
  // The id every extension operation of the popover is addressed to.
  int64_t target_id() const { return targetId_; }

  // IxoWindow.
  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnDpiChanged(int oldDpi) override;
  void OnHoverChanged(int newIndex, int oldIndex) override;
  void OnLButtonUp(int hitIndex, POINT point) override;
  void OnMouseWheel(int delta, POINT point) override;
  void OnTimerFired(UINT_PTR id) override;
  void OnDestroy() override;

 private:
  IxoExtensionsPopover(ixo_framework::IxoFramework* framework, int64_t targetId);
  ~IxoExtensionsPopover() override = default;

  int RowCount() const;
  int MaxFirstRow() const;
  void Resize();
  void LayoutHitRects();
  void ApplyHover(int hitIndex);
  void ShowContextMenu(int entry, POINT screen);
  void PaintTile(HDC dc, const ExtensionEntry& entry, bool hovered);

  ixo_framework::IxoFramework* framework_ = nullptr;  // Not owned; may be null.
  int64_t targetId_ = 0;
  IxoPopupAnchor anchor_;
  WindowTimer refreshTimer_;
  std::vector<ExtensionEntry> entries_;
  std::string lastJson_;
  int firstRow_ = 0;
  int hoveredEntry_ = -1;
  bool pinHovered_ = false;
  bool manageHovered_ = false;
  int64_t pendingMenuRequest_ = 0;
};

}  // namespace ixo_client
