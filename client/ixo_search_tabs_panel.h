// IxoSearchTabsPanel: the popover over a shell window that finds an open tab,
// a pinned tab, a bookmark or a recently closed tab of its Space by typed
// words and goes to it. At most one exists in the process; it deletes itself
// with its window. UI thread only. Without an engine or coordinator the
// sections they feed stay empty.
#pragma once

#include "ixo_popover.h"

#include <string>
#include <vector>

#include "ixo_search_tabs_rows.h"

namespace ixo_client {

class IxoShellWindow;

// Closes the open panel (whichever window it belongs to), else opens one
// over `shell`.
void ToggleSearchTabsPanel(IxoShellWindow* shell);
// The same for the shell window behind `owner`; nothing for another window.
void ToggleSearchTabsPanelFor(HWND owner);
// Dismisses the open panel when it belongs to `shell`.
void CloseSearchTabsPanelFor(IxoShellWindow* shell);
// The panel of `shell` closed less than `kSearchTabsReopenGuardMs` ago: the
// press on its button whose activation closed it must not open it again.
inline constexpr int kSearchTabsReopenGuardMs = 300;
bool WasSearchTabsPanelJustClosed(const IxoShellWindow* shell);

// The four source lists as the panel reads them for `shell`.
SearchTabsSources LoadSearchTabsSources(IxoShellWindow& shell);

class IxoSearchTabsPanel final : public IxoPopover {
 public:
  // The open panel, or null.
  static IxoSearchTabsPanel* Current();

  IxoSearchTabsPanel(const IxoSearchTabsPanel&) = delete;
  IxoSearchTabsPanel& operator=(const IxoSearchTabsPanel&) = delete;

  void RebuildRows(const std::wstring& query);
  void LayoutRows();
  // Closes the panel, then acts on the selected row; nothing without one.
  void ActivateSelected();

  IxoShellWindow* shell() const { return shell_; }
  HWND search_field() const { return field_; }
  const std::vector<SearchTabsRow>& visible_rows() const { return visible_; }
  int selected_index() const { return selected_; }
  int scroll_offset() const { return scroll_; }

  // IxoWindow.
  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnDpiChanged(int oldDpi) override;
  void ResolvePalette(IxoPalette* out) override;
  void OnHoverChanged(int newIndex, int oldIndex) override;
  void OnLButtonDown(int hitIndex, POINT point) override;
  void OnMouseWheel(int delta, POINT point) override;
  void OnDestroy() override;

 private:
  friend void ToggleSearchTabsPanel(IxoShellWindow* shell);
  friend LRESULT CALLBACK SearchTabsFieldProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR,
                                              DWORD_PTR) noexcept;
  explicit IxoSearchTabsPanel(IxoShellWindow* shell) : shell_(shell) {}
  ~IxoSearchTabsPanel() override;

  RECT ListArea() const;
  RECT FieldRect(int width) const;
  int RowHeight(const SearchTabsRow& row) const;
  int ContentHeight() const;
  void MoveSelection(bool down);

  IxoShellWindow* shell_ = nullptr;  // Not owned; closes this before it goes.
  HWND field_ = nullptr;
  HBRUSH fieldBrush_ = nullptr;
  COLORREF fieldBrushColour_ = 0;
  SearchTabsSources sources_;
  std::vector<SearchTabsRow> visible_;
  int selected_ = -1;
  int scroll_ = 0;
};

// The field's keys; chained with the field's other subclasses (its hint).
LRESULT CALLBACK SearchTabsFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR data) noexcept;

}  // namespace ixo_client
