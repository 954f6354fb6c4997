#include "ixo_bookmark_manager.h"

#include <windowsx.h>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>

#include "ixo_bookmarks_bar.h"
#include "ixo_builtin_icons.h"
#include "ixo_folder_icon_picker.h"
#include "ixo_glyph_masks.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_shapes.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_text_util.h"
#include "ixo_window_effects.h"

namespace ixo_client {
namespace {

constexpr int kHeader = 64;
constexpr int kMargin = 24;
constexpr int kRadius = 6;
constexpr UINT kLine = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

bool Inside(const RECT& r, POINT p) { return !Empty(r) && PtInRect(&r, p) != FALSE; }

void FillSolid(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

}  // namespace

IxoBookmarkManager::~IxoBookmarkManager() {
  if (open_ && edited_) Track("bookmark_manager_edited");
  open_ = false;
  edited_ = false;
  Destroy();
  if (editBrush_) DeleteObject(editBrush_);
  ReleaseEditCanvas(&editCanvas_);
}

SidebarModelHost* IxoBookmarkManager::Coordinator() const {
  return shell_ ? shell_->params().sidebar_model : nullptr;
}

BookmarkFolderListing IxoBookmarkManager::Lister() const {
  SidebarModelHost* coordinator = Coordinator();
  if (!coordinator) return nullptr;
  const int64_t id = shell_->shell_id();
  return [coordinator, id](const std::string& folder) {
    return coordinator->FolderRowsOfWindow(id, folder);
  };
}

std::wstring IxoBookmarkManager::TrimmedSearch() const { return TrimWideWhitespace(search_); }

void IxoBookmarkManager::Track(const char* event) {
  ShellCommandsHost* commands = shell_ ? shell_->commands() : nullptr;
  if (commands) commands->TrackDict("bookmarks", event, base::DictValue());
}

void IxoBookmarkManager::Repaint() {
  if (Hwnd()) Invalidate();
}

void IxoBookmarkManager::Open() {
  if (!shell_) return;
  if (!Hwnd()) {
    HWND host = shell_->window_handle();
    if (!host) return;
    WindowClassSpec spec;
    spec.className = L"IxoBookmarkManager";
    spec.classStyle = CS_DBLCLKS;
    spec.cursor = IDC_ARROW;
    IxoLayerOptions options;
    options.style = WS_CLIPCHILDREN;
    if (Create(spec, host, RECT{}, options)) CreateSearchField();
    if (!Hwnd()) return;
  }
  Reposition();
  Rebuild();
  RefreshWindowPalette(this);
  IxoLayerWindow::Show();
  if (!open_) {
    open_ = true;
    edited_ = false;
    Track("bookmark_manager_opened");
  }
}

void IxoBookmarkManager::Reposition() {
  if (!Hwnd() || !shell_) return;
  SyncDpi();
  SetBoundsClipped(shell_->content_rect());
  BringToFront();
  LayoutHeader();
  Rebuild();
}

void IxoBookmarkManager::Refresh() {
  if (!Hwnd()) return;
  Rebuild();
  RefreshWindowPalette(this);
}

void IxoBookmarkManager::EndOpening() {
  if (open_) {
    open_ = false;
    if (edited_) Track("bookmark_manager_edited");
    edited_ = false;
  }
}

void IxoBookmarkManager::Close() {
  EndOpening();
  if (armed_) EndDrag(false);
  Hide();
}

void IxoBookmarkManager::ResolvePalette(IxoPalette* out) {
  *out = shell_ ? shell_->CurrentPalette() : IxoPalette{};
}

void IxoBookmarkManager::CreateSearchField() {
  if (edit_ || !Hwnd()) return;
  edit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 10, 10,
                          Hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBookmarkSearchFieldId)),
                          GetModuleHandleW(nullptr), nullptr);
  if (!edit_) return;
  SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts().GetUiFont(13, 400)), TRUE);
  SetWindowLongPtrW(edit_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  previousEditProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BookmarkSearchFieldProc)));
}

LRESULT CALLBACK BookmarkSearchFieldProc(HWND edit, UINT message, WPARAM wParam,
                                         LPARAM lParam) noexcept {
  try {
    auto* self = reinterpret_cast<IxoBookmarkManager*>(GetWindowLongPtrW(edit, GWLP_USERDATA));
    if (!self) return DefWindowProcW(edit, message, wParam, lParam);
    if (self->shell_) {
      if (message == WM_ERASEBKGND) return 1;
      if (message == WM_PAINT) {
        IxoPalette p;
        self->ResolvePalette(&p);
        self->editBackground_ = p.pressed;
        self->editPlaceholder_ = p.textTertiary;
        if (PaintEditWithPlaceholder(edit, self->previousEditProc_, p.pressed, &self->editCanvas_,
                                     L"Search bookmarks", p.textTertiary)) {
          return 0;
        }
      }
    }
    const LRESULT result =
        self->previousEditProc_
            ? CallWindowProcW(self->previousEditProc_, edit, message, wParam, lParam)
            : DefWindowProcW(edit, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
      self->edit_ = nullptr;
      return result;
    }
    if (IsEditRepaintMessage(message, wParam) && IsWindow(edit)) ::InvalidateRect(edit, nullptr, FALSE);
    return result;
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoBookmarkManager] search field: " << e.what();
    return 0;
  } catch (...) {
    LOG(ERROR) << "[IxoBookmarkManager] search field failed";
    return 0;
  }
}

void IxoBookmarkManager::LayoutHeader() {
  if (!Hwnd()) return;
  RECT client{};
  GetClientRect(Hwnd(), &client);
  header_ = ComputeBookmarkHeader(client, dpi());
  if (!edit_) return;
  int textHeight = Scale(16);
  if (HDC dc = GetDC(nullptr)) {
    HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(13, 400));
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(dc, &metrics)) textHeight = metrics.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
  const RECT& box = header_.searchBox;
  const int height = std::min<int>(box.bottom - box.top - 2, textHeight);
  const int centre = client.top + Scale(kHeader) / 2;
  SetWindowPos(edit_, nullptr, box.left + Scale(8), centre - height / 2,
               std::max<int>(0, box.right - box.left - 2 * Scale(8)), height,
               SWP_NOACTIVATE | SWP_NOZORDER);
}

void IxoBookmarkManager::Rebuild() {
  rows_.clear();
  if (!Hwnd()) {
    ClearHitRects();
    return;
  }
  const std::wstring query = TrimmedSearch();
  if (!query.empty()) {
    // The coordinator searches its store in one pass; a host that only lists
    // folders is walked one folder at a time.
    const std::wstring lowered = LowerEachUnit(query);
    SidebarModelHost* coordinator = Coordinator();
    if (coordinator && !coordinator->SearchBookmarksOfWindow(shell_->shell_id(), lowered, &rows_)) {
      AppendBookmarkSearchMatches(Lister(), "", lowered, &rows_);
    }
  } else if (const BookmarkFolderListing list = Lister()) {
    AppendBookmarkFolderRows(list, "", 0, expanded_, &rows_);
  }
  LayoutRows();
}

void IxoBookmarkManager::LayoutRows() {
  if (Hwnd()) {
    RECT client{};
    GetClientRect(Hwnd(), &client);
    scroll_ = LayoutBookmarkRows(&rows_, client, scroll_, dpi());
  }
  RebuildHitRects();
}

RECT IxoBookmarkManager::ListArea() const {
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  client.top += Scale(kHeader);
  return client;
}

void IxoBookmarkManager::RebuildHitRects() {
  ClearHitRects();
  const RECT list = ListArea();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const BookmarkManagerRow& row = rows_[i];
    RECT visible{};
    if (!IntersectRect(&visible, &row.rowRect, &list)) continue;
    AddHitRect(row.rowRect, static_cast<int>(i), row.title, row.isFolder ? 7 : 3,
               selected_.count(row.id) != 0, true, false);
  }
  AddHitRect(header_.newFolder, kBookmarkNewFolderHitId, L"New Folder", 1, false, true, false);
  if (!Empty(header_.import)) {
    AddHitRect(header_.import, kBookmarkImportHitId, I18nString("appMenu.importFromBrowser"), 1,
               false, true, false);
  }
}

int IxoBookmarkManager::RowAt(POINT point) const {
  if (!Inside(ListArea(), point)) return -1;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (Inside(rows_[i].rowRect, point)) return static_cast<int>(i);
  }
  return -1;
}

void IxoBookmarkManager::SetExpanded(const std::string& folder_id, bool expanded) {
  if (expanded) {
    expanded_.insert(folder_id);
  } else {
    expanded_.erase(folder_id);
  }
  Rebuild();
  Repaint();
}

void IxoBookmarkManager::Paint(HDC dc, const RECT&) {
  if (!shell_) return;
  IxoPalette p;
  ResolvePalette(&p);
  if (edit_ && (p.pressed != editBackground_ || p.textTertiary != editPlaceholder_)) {
    ::InvalidateRect(edit_, nullptr, FALSE);
  }
  RECT client{};
  GetClientRect(Hwnd(), &client);
  FillSolid(dc, client, p.background);
  SetBkMode(dc, TRANSPARENT);
  DrawTextInFont(dc, L"Bookmarks", header_.title, fonts().GetUiFont(20, 600), p.text,
         DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  HFONT small = fonts().GetUiFont(12, 400);
  auto button = [&](const RECT& r, int id, const std::wstring& label) {
    const int hover = hover_index();
    const bool hovered = hover >= 0 && hover < static_cast<int>(HitRects().size()) &&
                         HitRects()[hover].id == id;
    FillRoundRect(dc, &r, Scale(kRadius), hovered ? p.pressed : p.hover);
    StrokeRoundRect(dc, &r, Scale(kRadius), p.border, 1);
    DrawTextInFont(dc, label, r, small, p.text, kLine | DT_CENTER);
  };
  if (!Empty(header_.import)) {
    button(header_.import, kBookmarkImportHitId, I18nString("bookmarkManager.import"));
  }
  button(header_.newFolder, kBookmarkNewFolderHitId, L"New Folder");
  if (edit_ && !Empty(header_.searchBox)) {
    FillRoundRect(dc, &header_.searchBox, Scale(kRadius), p.pressed);
    StrokeRoundRect(dc, &header_.searchBox, Scale(kRadius), p.border, 1);
  }
  FillSolid(dc, header_.divider, p.divider);

  const RECT list = ListArea();
  HFONT text = fonts().GetUiFont(13, 400);
  if (rows_.empty()) {
    DrawTextInFont(dc, TrimmedSearch().empty() ? L"No bookmarks yet" : L"No bookmarks match your search",
           list, text, p.textTertiary, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
    return;
  }
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, list.left, list.top, list.right, list.bottom);
  for (const BookmarkManagerRow& row : rows_) {
    if (row.rowRect.bottom >= list.top && list.bottom >= row.rowRect.top) PaintRow(dc, row);
  }
  if (dragging_ && drop_.valid) {
    if (drop_.intoRow >= 0 && drop_.intoRow < static_cast<int>(rows_.size())) {
      StrokeRoundRect(dc, &rows_[drop_.intoRow].rowRect, Scale(kRadius), p.accent, 2);
    } else {
      const RECT bar{drop_.lineX, drop_.lineY - 1, client.right - Scale(kMargin), drop_.lineY + 1};
      FillSolid(dc, bar, p.accent);
    }
  }
  RestoreDC(dc, saved);
}

void IxoBookmarkManager::PaintRow(HDC dc, const BookmarkManagerRow& row) {
  const IxoPalette& p = palette();
  const RECT& r = row.rowRect;
  if (selected_.count(row.id)) {
    FillRoundRect(dc, &r, Scale(kRadius), p.pressed);
    StrokeRoundRect(dc, &r, Scale(kRadius), p.accent, 1);
  }
  HFONT text = fonts().GetUiFont(13, 400);
  const bool searching = !TrimmedSearch().empty();
  if (row.isFolder && !searching) {
    DrawTextInFont(dc, row.expanded ? L"\x25BE" : L"\x25B8", row.expanderRect, text, p.textSecondary,
           DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  }
  const int middle = (r.top + r.bottom) / 2;
  const int iconLeft = r.left + Scale(4) + Scale(14) + Scale(6) + Scale(18) * row.depth;
  const RECT icon{iconLeft, middle - Scale(8), iconLeft + Scale(16), middle + Scale(8)};
  if (row.isFolder) {
    std::string name = CanonicalFolderIcon(row.iconName);
    if (name == "default") name = row.expanded ? "folder-open" : "folder-closed";
    if (const CoverageMask* mask = LookupBuiltinIcon(name)) {
      const int size = Scale(16);
      const std::vector<uint8_t> pixels = ScaleGlyphMask(*mask, p.textSecondary, size);
      BlendPixels(dc, &icon, pixels.data(), size, size);
    }
  } else {
    DrawFaviconOver(dc, icon, row.favicon, row.faviconWidth, row.faviconHeight,
                    selected_.count(row.id) ? p.pressed : p.background);
  }
  int x = icon.right + Scale(8);
  if (!row.secondaryUrl.empty()) {
    auto extra = [&](const std::vector<uint8_t>& pixels, int w, int h) {
      if (pixels.empty() || w <= 0 || h <= 0) return;
      const RECT slot{x, icon.top, x + Scale(16), icon.bottom};
      DrawFaviconOver(dc, slot, pixels, w, h, selected_.count(row.id) ? p.pressed : p.background);
      x += Scale(16) + Scale(8);
    };
    extra(row.secondaryFavicon, row.secondaryFaviconWidth, row.secondaryFaviconHeight);
    for (const BookmarkManagerPane& pane : row.extraPanes) extra(pane.favicon, pane.width, pane.height);
  }
  const int boundary = r.left + (r.right - r.left) * 45 / 100;
  DrawTextInFont(dc, row.title, RECT{x, r.top, boundary - Scale(24), r.bottom}, text, p.text, kLine);
  std::wstring detail;
  if (row.isFolder) {
    detail = std::to_wstring(row.childCount) + (row.childCount == 1 ? L" item" : L" items");
  } else {
    detail = Utf8ToWide(row.url);
    if (!row.secondaryUrl.empty()) {
      detail += L"  |  " + Utf8ToWide(row.secondaryUrl);
      for (const BookmarkManagerPane& pane : row.extraPanes) detail += L"  |  " + Utf8ToWide(pane.url);
    }
  }
  DrawTextInFont(dc, detail, RECT{boundary, r.top, r.right, r.bottom}, fonts().GetUiFont(12, 400),
         p.textSecondary, kLine);
}

void IxoBookmarkManager::OnSize(int, int) {
  LayoutHeader();
  Rebuild();
  Repaint();
}

void IxoBookmarkManager::OnDpiChanged(int) {
  if (edit_) {
    SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts().GetUiFont(13, 400)), TRUE);
  }
  LayoutHeader();
  Rebuild();
}

LRESULT IxoBookmarkManager::OnMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                      bool* handled) {
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == kBookmarkSearchFieldId && edit_) {
        const int length = GetWindowTextLengthW(edit_);
        std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(edit_, text.data(), length + 1)));
        search_ = std::move(text);
        scroll_ = 0;
        Rebuild();
        RefreshWindowPalette(this);
        *handled = true;
        return 0;
      }
      break;
    case WM_CTLCOLOREDIT:
      if (shell_) {
        IxoPalette p;
        ResolvePalette(&p);
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, p.text);
        SetBkColor(dc, p.pressed);
        if (!editBrush_ || editBrushColour_ != p.pressed) {
          if (editBrush_) DeleteObject(editBrush_);
          editBrush_ = CreateSolidBrush(p.pressed);
          editBrushColour_ = p.pressed;
        }
        *handled = true;
        return reinterpret_cast<LRESULT>(editBrush_);
      }
      break;
    case WM_MOUSEMOVE:
      if (armed_) {
        DragMove(point);
        *handled = true;
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (armed_) {
        EndDrag(true);
        *handled = true;
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
      if (armed_ && reinterpret_cast<HWND>(lParam) != Hwnd()) EndDrag(false);
      break;
    case WM_LBUTTONDBLCLK:
      OnDoubleClick(point);
      *handled = true;
      return 0;
    case WM_RBUTTONUP:
      ShowContextMenu(point);
      *handled = true;
      return 0;
    default:
      break;
  }
  return IxoLayerWindow::OnMessage(message, wParam, lParam, handled);
}

void IxoBookmarkManager::OnLButtonDown(int, POINT point) {
  SetFocus(Hwnd());
  HandleClick(point, GetKeyState(VK_CONTROL) < 0, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
}

void IxoBookmarkManager::OnMouseWheel(int delta, POINT) {
  const int before = scroll_;
  scroll_ -= delta / 2;
  LayoutRows();
  if (scroll_ != before) Repaint();
}

bool IxoBookmarkManager::OnKeyDown(UINT key) {
  if (key == VK_ESCAPE) {
    if (armed_) {
      EndDrag(false);
      return true;
    }
    if (!selected_.empty()) {
      selected_.clear();
      RebuildHitRects();
      Repaint();
      return true;
    }
    return IxoLayerWindow::OnKeyDown(key);
  }
  if (key == 'A' && GetKeyState(VK_CONTROL) < 0) {
    for (const BookmarkManagerRow& row : rows_) selected_.insert(row.id);
    anchor_ = rows_.empty() ? std::string() : rows_.front().id;
    RebuildHitRects();
    Repaint();
    return true;
  }
  if (key == VK_DELETE) {
    DeleteSelected();
    return true;
  }
  return IxoLayerWindow::OnKeyDown(key);
}

void IxoBookmarkManager::HandleClick(POINT point, bool ctrl, bool shift) {
  if (Inside(header_.newFolder, point)) {
    NewFolder("");
    return;
  }
  if (Inside(header_.import, point)) {
    Import();
    return;
  }
  const int i = RowAt(point);
  if (i < 0) {
    selected_.clear();
    RebuildHitRects();
    Repaint();
    return;
  }
  const BookmarkManagerRow& row = rows_[i];
  const bool searching = !TrimmedSearch().empty();
  if (row.isFolder && !searching && Inside(row.expanderRect, point)) {
    SetExpanded(row.id, !row.expanded);
    return;
  }
  if (ctrl) {
    if (selected_.erase(row.id) == 0) {
      selected_.insert(row.id);
      anchor_ = row.id;
    }
  } else if (shift && !anchor_.empty()) {
    const auto at = std::find_if(rows_.begin(), rows_.end(),
                                 [&](const BookmarkManagerRow& r) { return r.id == anchor_; });
    if (at != rows_.end()) {
      const int a = static_cast<int>(at - rows_.begin());
      selected_.clear();
      for (int k = std::min(a, i); k <= std::max(a, i); ++k) selected_.insert(rows_[k].id);
    }
  } else if (selected_.count(row.id) && selected_.size() >= 2 && !searching) {
    ArmDrag(point, row.id);
  } else {
    selected_ = {row.id};
    anchor_ = row.id;
    if (!searching) ArmDrag(point, "");
  }
  RebuildHitRects();
  Repaint();
}

void IxoBookmarkManager::ArmDrag(POINT point, const std::string& id) {
  armed_ = true;
  dragging_ = false;
  pressPoint_ = point;
  pressedId_ = id;
  drop_ = BookmarkManagerDropTarget{};
  if (Hwnd()) ::SetCapture(Hwnd());
}

void IxoBookmarkManager::DragMove(POINT point) {
  if (!armed_) return;
  if (!dragging_) {
    if (std::abs(point.x - pressPoint_.x) < GetSystemMetrics(SM_CXDRAG) &&
        std::abs(point.y - pressPoint_.y) < GetSystemMetrics(SM_CYDRAG)) {
      return;
    }
    dragging_ = true;
  }
  drop_ = ComputeBookmarkDropTarget(rows_, point, ListArea(),
                                    BookmarkDraggedRootIds(rows_, selected_));
  Repaint();
}

void IxoBookmarkManager::EndDrag(bool commit) {
  const BookmarkManagerDropTarget target = drop_;
  const std::string pressed = pressedId_;
  const bool wasDragging = dragging_;
  armed_ = false;
  dragging_ = false;
  pressedId_.clear();
  drop_ = BookmarkManagerDropTarget{};
  if (Hwnd() && GetCapture() == Hwnd()) ReleaseCapture();
  if (wasDragging) {
    if (commit && target.valid && shell_) MoveTo(target);
  } else if (commit && !pressed.empty()) {
    selected_ = {pressed};
    anchor_ = pressed;
    RebuildHitRects();
  }
  Repaint();
}

}  // namespace ixo_client
