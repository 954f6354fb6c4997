// IxoBookmarkManager: the client's own page for the bookmarks of the Space a
// shell window shows, a layer over the window's page area while the active
// tab shows the bookmarks address. Lists the tree or the matches of a search,
// selects, drags, renames, deletes, makes folders and opens bookmarks; every
// change goes to the coordinator as one undo step. One per shell window,
// owned by its pane chrome; UI thread. Without a shell it makes nothing.
#pragma once

#include "ixo_internal_pages.h"

#include "ixo_layer_window.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ixo_bookmark_manager_rows.h"

namespace ixo_client {

class IxoShellWindow;
class SidebarModelHost;

// What the application menu opens.
inline constexpr char kBookmarkManagerUrl[] = "chrome://bookmarks/";

inline constexpr int kBookmarkSearchFieldId = 0x1005;
inline constexpr int kBookmarkNewFolderHitId = -1;
inline constexpr int kBookmarkImportHitId = -2;

class IxoBookmarkManager final : public IxoLayerWindow {
 public:
  explicit IxoBookmarkManager(IxoShellWindow* shell) : shell_(shell) {}
  ~IxoBookmarkManager() override;
  IxoBookmarkManager(const IxoBookmarkManager&) = delete;
  IxoBookmarkManager& operator=(const IxoBookmarkManager&) = delete;

  void Open();
  void Reposition();
  void Refresh();
  void Close();
  // Ends the opening as Close does, leaving the window as it is.
  void EndOpening();
  // Forgets the opening without telling anyone: the window and its
  // coordinator are going away.
  void Abandon() { open_ = edited_ = false; }
  bool IsVisible() const { return IxoLayerWindow::IsVisible(); }

  void Rebuild();
  void LayoutHeader();
  void LayoutRows();
  void HandleClick(POINT point, bool ctrl, bool shift);
  void DragMove(POINT point);
  void EndDrag(bool commit);
  void OnDoubleClick(POINT point);
  void ShowContextMenu(POINT point);
  // Runs one context-menu command on the rows as selected.
  void RunMenuCommand(int command, int row);

  // Edits, each one undo step of the window's Space.
  void NewFolder(const std::string& parent_id);
  void Rename(const BookmarkManagerRow& row);
  void DeleteSelected();
  void MoveTo(const BookmarkManagerDropTarget& target);
  void Import();

  const std::vector<BookmarkManagerRow>& rows() const { return rows_; }
  const std::set<std::string>& selected() const { return selected_; }
  const std::set<std::string>& expanded() const { return expanded_; }
  const std::string& anchor() const { return anchor_; }
  const BookmarkHeaderLayout& header() const { return header_; }
  const BookmarkManagerDropTarget& drop_target() const { return drop_; }
  bool dragging() const { return dragging_; }
  bool is_open() const { return open_; }
  bool edited() const { return edited_; }
  int scroll_offset() const { return scroll_; }
  HWND search_field() const { return edit_; }
  void SetExpanded(const std::string& folder_id, bool expanded);

  // IxoWindow.
  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnSize(int width, int height) override;
  void OnDpiChanged(int oldDpi) override;
  void ResolvePalette(IxoPalette* out) override;
  void OnLButtonDown(int hitIndex, POINT point) override;
  void OnMouseWheel(int delta, POINT point) override;
  bool OnKeyDown(UINT virtualKey) override;

 private:
  friend LRESULT CALLBACK BookmarkSearchFieldProc(HWND, UINT, WPARAM, LPARAM) noexcept;
  SidebarModelHost* Coordinator() const;
  BookmarkFolderListing Lister() const;
  std::wstring TrimmedSearch() const;
  RECT ListArea() const;
  int RowAt(POINT point) const;
  void CreateSearchField();
  void RebuildHitRects();
  void PaintRow(HDC dc, const BookmarkManagerRow& row);
  void ArmDrag(POINT point, const std::string& id);
  void Track(const char* event);
  void Repaint();
  void OpenRowUrls(const BookmarkManagerRow& row);
  void OpenUrl(const std::string& url);
  bool ApplyMove(const std::string& id, bool folder, const BookmarkManagerDropTarget& target);

  IxoShellWindow* shell_ = nullptr;  // Not owned; the pane chrome deletes this first.
  HWND edit_ = nullptr;
  WNDPROC previousEditProc_ = nullptr;
  DibCanvas* editCanvas_ = nullptr;
  COLORREF editBackground_ = static_cast<COLORREF>(-1);
  COLORREF editPlaceholder_ = static_cast<COLORREF>(-1);
  HBRUSH editBrush_ = nullptr;
  COLORREF editBrushColour_ = 0;
  std::wstring search_;
  BookmarkHeaderLayout header_;
  std::vector<BookmarkManagerRow> rows_;
  std::set<std::string> expanded_;
  std::set<std::string> selected_;
  std::string anchor_;
  bool armed_ = false;
  bool dragging_ = false;
  POINT pressPoint_{};
  std::string pressedId_;
  BookmarkManagerDropTarget drop_;
  int scroll_ = 0;
  bool open_ = false;
  bool edited_ = false;
  // Expires with the manager: a close without asking (a quit, a sign-out)
  // may destroy it inside a prompt's loop.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

LRESULT CALLBACK BookmarkSearchFieldProc(HWND edit, UINT message, WPARAM wParam,
                                         LPARAM lParam) noexcept;

}  // namespace ixo_client
