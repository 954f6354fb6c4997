// IxoDownloadsPopover: the panel above a shell window's downloads button that
// lists the downloads of its engine window, one row each with the file's
// icon, name, status, progress or details and up to three action buttons,
// and a footer button to the full downloads list. The list is re-read twice
// a second while open. UI thread; at most one per process, deleted with its
// window. Without a framework it shows the empty list.
#pragma once

#include "ixo_popover.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_download_items.h"
#include "ixo_framework.h"

namespace ixo_client {

// Hit ids: row i is 8i, its button k is 8i + 1 + k, the footer button this.
inline constexpr int kDownloadsFooterHitId = -1;

// One line of a download surface in `font` and `colour`.
void DrawDownloadLine(HDC dc, const std::wstring& text, RECT rect, HFONT font, COLORREF colour,
                      UINT format);
// The 1-pixel outline of a download surface whose corners the system did not round.
void StrokeDownloadSurfaceBorder(HDC dc, const RECT& client, COLORREF colour);

class IxoDownloadsPopover final : public IxoPopover {
 public:
  // Opens the popover above `anchor` (screen coordinates), left edges
  // aligned, or closes the open one; a click that just closed it does not
  // reopen it.
  static void Toggle(HWND owner, const RECT& anchor, const IxoPalette& palette,
                     ixo_framework::IxoFramework* framework, ixo_framework::WindowId window);
  static IxoDownloadsPopover* Current();

  IxoDownloadsPopover(const IxoDownloadsPopover&) = delete;
  IxoDownloadsPopover& operator=(const IxoDownloadsPopover&) = delete;

  void Refresh();

  const std::vector<DownloadItem>& items() const { return items_; }
  int scroll() const { return scroll_; }
  int max_scroll() const { return maxScroll_; }
  int hover_row() const { return hoverRow_; }
  int hover_button() const { return hoverButton_; }
  bool footer_hovered() const { return footerHovered_; }
  ixo_framework::WindowId window_id() const { return windowId_; }
  // Client rectangles of row i's box and of its button k (empty when none).
  RECT RowRect(int row) const;
  RECT ButtonRect(int row, int button) const;
  RECT FooterButtonRect();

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
  IxoDownloadsPopover(ixo_framework::IxoFramework* framework, ixo_framework::WindowId window);
  ~IxoDownloadsPopover() override = default;

  RECT ListRect() const;
  void RebuildHitRects();
  void ApplyHover(int hitIndex);
  void PaintRow(HDC dc, int row, const RECT& list);
  void PaintFooter(HDC dc, const RECT& client);

  ixo_framework::IxoFramework* framework_ = nullptr;  // Not owned; may be null.
  ixo_framework::WindowId windowId_ = 0;
  IxoPopupAnchor anchor_;
  WindowTimer refreshTimer_;
  std::vector<DownloadItem> items_;
  std::string lastJson_;
  FileIconCache icons_;
  int scroll_ = 0;
  int maxScroll_ = 0;
  int hoverRow_ = -1;
  int hoverButton_ = -1;
  bool footerHovered_ = false;
};

}  // namespace ixo_client
