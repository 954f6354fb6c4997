// The shell window as its folder preview and site-preview card see it.
#include <algorithm>

#include "ixo_modal_loop.h"
#include "ixo_sidebar_actions.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"

namespace ixo_client {

IxoPalette* IxoShellWindowHosts::Palette(IxoPalette* out) {
  *out = CurrentPalette();
  return out;
}

void IxoShellWindowHosts::FolderChildren(std::vector<SidebarRow>* out,
                                         const std::string& folderId) {
  out->clear();
  if (params_.sidebar_model) {
    *out = params_.sidebar_model->FolderRowsOfWindow(params_.shell_id, folderId);
  }
}

void IxoShellWindowHosts::UpdateFolderPreview(const HoverTarget& target) {
  if (!view_ || params_.agent) return;
  FolderPreviewRequest request;
  bool wanted = false;
  if (!view_->IsDragActive() && !view_->PressDragPending()) {
    const auto& rows = view_->BookmarkRows();
    if (target.kind == kSidebarElementRootRow && view_->HasRootRow()) {
      request.kind = 1;
      request.title = view_->RootRowTitle();
      wanted = true;
    } else if (target.kind == kSidebarElementBookmarkRow && target.index >= 0 &&
               target.index < static_cast<int>(rows.size()) && rows[target.index].folder) {
      request.kind = 0;
      request.folderId = rows[target.index].itemId;
      request.title = rows[target.index].title;
      wanted = true;
    }
  }
  if (!wanted && !folderPreview_) return;
  if (!folderPreview_) folderPreview_ = std::make_unique<FolderPreviewController>(this);
  folderPreview_->Request(wanted ? &request : nullptr);
}

bool IxoShellWindowHosts::ItemScreenRect(RECT client, RECT* out) {
  if (!hwnd_ || !IsWindowVisible(hwnd_) || IsIconic(hwnd_) || IsRectEmpty(&client)) return false;
  HWND from = hwnd_;
  if (sidebar_hidden()) {
    if (!floating_.window() || !IsWindowVisible(floating_.window())) return false;
    from = floating_.window();
  }
  MapWindowPoints(from, nullptr, reinterpret_cast<POINT*>(&client), 2);
  *out = client;
  return true;
}

bool IxoShellWindowHosts::AnchorRect(RECT* out, const SidebarItemKey& key) {
  RECT r{};
  if (!view_ || !out) return false;
  // The view refuses an open folder and anything that is no folder row.
  if (!view_->FolderPreviewAnchor(key.kind == SidebarItemKind::kSpace, key.id, &r)) return false;
  return ItemScreenRect(r, out);
}

bool IxoShellWindowHosts::CanShow() {
  FolderPreviewGate gate;
  gate.shellAndView = hwnd_ && view_;
  if (!gate.shellAndView) return false;
  HWND foreground = GetForegroundWindow();
  gate.foregroundIsShell = foreground == hwnd_ || (foreground && foreground == floating_.window());
  if (HWND focus = GetFocus(); focus && GetAncestor(focus, GA_ROOTOWNER) == hwnd_) {
    wchar_t name[64] = {};
    GetClassNameW(focus, name, 64);
    gate.focusedClassInShell = name;
  }
  GUITHREADINFO info{sizeof(info)};
  if (GetGUIThreadInfo(GetCurrentThreadId(), &info)) {
    gate.menuMode = (info.flags & (GUI_INMENUMODE | GUI_SYSTEMMENUMODE | GUI_POPUPMENUMODE)) != 0;
  }
  gate.modalLoop = IsInModalLoop(hwnd_) > 0;
  gate.rowDragPending = view_->PressDragPending();
  return FolderPreviewMayShow(gate);
}

void IxoShellWindowHosts::OpenItem(const SidebarRow& item, int, int) {
  if (!view_ || item.isFolder || item.id.empty()) return;
  // The row as stored, every pane of a saved split with it: the folder is
  // closed, so the view has no record of the row to find them in.
  SidebarStoredRow row;
  row.guid = item.id;
  row.url = item.url;
  row.title = item.title;
  row.urlB = item.secondaryUrl;
  row.titleB = item.secondaryTitle;
  row.icon = item.icon;
  row.splitLayout = item.layout;
  for (const SidebarRowPane& extra : item.extraPanes) {
    SidebarStoredPane pane;
    pane.url = extra.url;
    pane.title = extra.title;
    row.panes.push_back(std::move(pane));
  }
  view_->OpenRowFromPreview(row);
}

void IxoShellWindowHosts::InvalidateOwner() {
  if (!hwnd_ || !view_ || !folderPreview_) return;
  // The row the open preview belongs to.
  const FolderPreviewRequest& shown = folderPreview_->shown();
  const int kind = shown.kind == 1 ? kSidebarElementRootRow : kSidebarElementBookmarkRow;
  const int index = shown.kind == 1 ? 0 : FindItemById(view_->BookmarkRows(), shown.folderId);
  if (index < 0) return;
  const RECT r = HoverItemRect(kind, index);
  if (!IsRectEmpty(&r)) InvalidateRect(hwnd_, &r, FALSE);
}

bool IxoShellWindowHosts::FaviconPixels(const std::string& url, std::vector<uint32_t>* pixels,
                                        int* width, int* height) {
  const int64_t browser = shell_.host().current_browser();
  if (browser <= 0 || !params_.framework || url.empty()) return false;
  int32_t w = 0, h = 0;
  const uint32_t* data = params_.framework->GetFaviconPixels(browser, url.c_str(), &w, &h);
  return CopyEnginePixels(data, w, h, pixels, width, height);
}

bool IxoShellWindowHosts::AnchorRect(const SitePreviewRequest& request, RECT* out) {
  if (!view_ || !out || request.browserId != shell_.host().current_browser()) return false;
  const auto& rows = request.pinned ? view_->PinnedTiles() : view_->BookmarkRows();
  const int index = FindItemById(rows, request.itemId);
  if (index < 0) return false;
  return ItemScreenRect(rows[index].rect, out);
}

void IxoShellWindowHosts::OpenItem(const SitePreviewRequest& request, const std::string& url) {
  if (!view_ || request.browserId != shell_.host().current_browser()) return;
  view_->OpenItemUrl(request.itemId, url);
}

void IxoShellWindowHosts::Repaint() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
  if (floating_.window()) InvalidateRect(floating_.window(), nullptr, FALSE);
}

}  // namespace ixo_client
