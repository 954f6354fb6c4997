// IxoUrlRulesList: the scrolling list of the URL rules window, one painted
// card per row with a native EDIT for its text, click targets for the match
// and target menus and removal, drag-reorder and wheel scrolling. Every row
// has its EDIT and click targets; only the cards in view are painted. It owns
// no rows: it reads them from its owner and calls the owner for every change.
// User-interface thread; the owner deletes it.
#pragma once

#include <vector>

#include "ixo_layer_window.h"

namespace ixo_client {

class IxoUrlRulesWindow;

struct UrlRuleRowRects {
  RECT card{};
  RECT matchField{};
  RECT patternBox{};
  RECT patternEdit{};
  RECT removeButton{};
  RECT targetField{};
  RECT targetLabel{};
};

// Rows are this far apart at 96 dpi: 84 of card and 6 of gap.
inline constexpr int kUrlRuleRowPitch = 90;

// The rectangles of row i for a list `width` wide scrolled by `scroll`.
UrlRuleRowRects ComputeUrlRuleRowRects(int i, int width, int scroll, int dpi);
int UrlRulesContentHeight(int rows, int dpi);

// The rows [first, end) whose cards meet a view `height` high scrolled by
// `scroll`.
struct UrlRuleRowRange {
  int first = 0;
  int end = 0;
};
UrlRuleRowRange VisibleUrlRuleRows(int rows, int scroll, int height, int dpi);

class IxoUrlRulesList final : public IxoLayerWindow {
 public:
  // The owner (not owned) outlives the list.
  explicit IxoUrlRulesList(IxoUrlRulesWindow* owner);
  ~IxoUrlRulesList() override;

  [[nodiscard]] bool CreateIn(HWND parent, const RECT& rect);
  void Relayout();
  UrlRuleRowRects RowLayout(int i) const;
  void ScrollRowIntoView(int i);
  void SyncPatternsFromEdits();
  void RefreshBrushes();
  void CreatePatternEdit(int rowId, const std::string& text);
  // The pattern edit of the row, or null when creating it failed.
  HWND EditOfRow(int rowId) const;
  // How many rows have an edit now.
  size_t edit_count() const { return edits_.size(); }
  void ScrollToEnd();

  int scroll_offset() const { return scrollOffset_; }
  int content_height() const { return contentHeight_; }
  int drag_row() const { return dragRow_; }
  bool dragging() const { return dragging_; }

  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnSize(int width, int height) override;
  void OnLButtonDown(int hitIndex, POINT point) override;
  void OnLButtonUp(int hitIndex, POINT point) override;
  void OnMouseWheel(int delta, POINT point) override;
  void OnCaptureLost() override;
  void OnDestroy() override;

 private:
  struct Edit {
    int rowId = 0;
    HWND hwnd = nullptr;
  };
  // A choice field's text and arrow; its box is part of the card's chrome.
  void DrawChoiceField(HDC dc, const RECT& rect, const std::wstring& text);
  // The card's frame and the fields' boxes; `hovered` for the match and
  // target fields.
  void DrawCardChrome(HDC dc, const UrlRuleRowRects& r, const bool hovered[2], COLORREF fill,
                      COLORREF outline, int outlineWidth);
  // Copies the card at rest to `r`; false when the copy cannot be made.
  bool CopyRestingCard(HDC dc, const UrlRuleRowRects& r);
  void DropCardCache();
  COLORREF PatternBoxColour() const;
  int ClientHeight() const;
  UrlRuleRowRange VisibleRows() const;
  void DragTo(int y);

  IxoUrlRulesWindow* owner_;  // Not owned; outlives this.
  std::vector<Edit> edits_;
  HBRUSH backgroundBrush_ = nullptr;
  HBRUSH fieldBrush_ = nullptr;
  int scrollOffset_ = 0;
  int contentHeight_ = 0;
  MouseCapture capture_;
  int dragRow_ = -1;
  POINT pressPoint_{};
  bool dragging_ = false;
  // One card at rest (frame and fields without text), drawn once and copied
  // to every plain row: the rounded shapes cost far more than a copy.
  HDC cardDc_ = nullptr;
  HBITMAP cardBitmap_ = nullptr;
  HGDIOBJ cardOld_ = nullptr;
  SIZE cardSize_{};
};

}  // namespace ixo_client
