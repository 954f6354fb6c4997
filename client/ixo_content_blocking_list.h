// IxoContentBlockingList: the painted, scrolling list of the content blocking
// window: a card of the category's built-in lists, a heading and a card of
// the user's own lists with the add-filter button; each row a check box, a
// download or remove button and an information button. Mouse and keyboard.
// It owns no data: every rebuild reads the service through its owner, and
// every action goes to the service or the owner. UI thread; the owner deletes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_content_blocking.h"
#include "ixo_layer_window.h"

namespace ixo_client {

class IxoContentBlockingWindow;

struct IxoContentBlockingListItem {
  enum Kind : int32_t { Checkbox = 1, Action = 2, Info = 3, AddFilter = 4 };
  enum ActionKind : int32_t { None = 0, Download = 1, Remove = 3 };
  Kind kind = Checkbox;
  RECT bounds{};
  std::string listId;
  std::wstring label;
  bool checked = false;
  bool enabled = true;
  ActionKind action = None;
  bool dividerAbove = false;
  int dividerY = 0;
};

struct IxoContentBlockingListRow {
  RECT bounds{};
  std::wstring title;
  std::wstring subtitle;
  bool dividerAbove = false;
  bool downloading = false;
  int64_t downloadedBytes = 0;
  int64_t totalBytes = -1;
};

class IxoContentBlockingList final : public IxoLayerWindow {
 public:
  // The owner (not owned) outlives the list.
  explicit IxoContentBlockingList(IxoContentBlockingWindow* owner);
  ~IxoContentBlockingList() override;

  void Rebuild();
  void Activate(int index);
  void MoveFocus(int step);

  const std::vector<IxoContentBlockingListItem>& items() const { return items_; }
  const std::vector<IxoContentBlockingListRow>& rows() const { return rows_; }
  int focused_index() const { return focusedIndex_; }
  bool focus_visible() const { return focusVisible_; }
  int scroll_offset() const { return scrollOffset_; }
  int content_height() const { return contentHeight_; }

  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnSize(int width, int height) override;
  void OnHoverChanged(int newIndex, int oldIndex) override;
  void OnLButtonUp(int hitIndex, POINT point) override;
  void OnMouseWheel(int delta, POINT point) override;
  bool OnKeyDown(UINT virtualKey) override;
  // Arrows and typed characters reach the list; Tab, Enter and Escape do not.
  LRESULT GetDlgCode() override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

 private:
  struct Key {
    int kind = 0;
    std::string listId;
  };
  void AddRow(const IxoContentBlockingListInfo& list, int y, int width, bool dividerAbove);
  int ClientHeight() const;
  void ScrollTo(int offset);

  IxoContentBlockingWindow* owner_;  // Not owned; outlives this.
  std::vector<IxoContentBlockingListItem> items_;
  std::vector<IxoContentBlockingListRow> rows_;
  std::vector<RECT> cards_;
  RECT customHeaderRect_{};
  int scrollOffset_ = 0;
  int contentHeight_ = 0;
  int focusedIndex_ = -1;
  bool focusVisible_ = false;
};

}  // namespace ixo_client
