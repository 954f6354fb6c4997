// The shell window as its folder preview and site-preview card see it.
#include <algorithm>

#include "ixo_modal_loop.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"

namespace ixo_client {

IxoPalette* IxoShellWindowHosts::Palette(IxoPalette* out) {
  *out = CurrentPalette();
  return out;
}

void IxoShellWindowHosts::FolderChildren(std::vector<FolderPreviewItem>* out, const std::string&) {
  // Bookmark children come from the surface services, which this window is not given.
  out->clear();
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
  if (!view_ || !out || !view_->ItemRect(static_cast<int>(key.kind), key.id, &r)) return false;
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

void IxoShellWindowHosts::OpenItem(const FolderPreviewItem& item, int, int) {
  if (view_) view_->OpenItemUrl(item.id, item.url);
}

void IxoShellWindowHosts::InvalidateOwner() {
  if (!hwnd_ || !view_ || folderOwnerKind_ == kHoverNone) return;
  const RECT r = HoverItemRect(folderOwnerKind_, folderOwnerIndex_);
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
