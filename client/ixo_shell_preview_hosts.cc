/*
 * Answers what folder previews and site-preview cards ask about the shell window, and carries out
 * the opens and repaints they request. Nothing is kept here: each call reads the hosts object and
 * the shell afresh, so a view or window that is gone gives a refusal or no action. Positions start
 * as rectangles of the sidebar view and become screen rectangles through ItemScreenRect. Folder
 * previews name a row by key or folder id, while site cards send a request tied to a browser id,
 * which has to be the current browser still.
 */
#include "ixo_shell_preview_hosts.h"

#include <algorithm>

#include "ixo_engine_window_cache.h"
#include "ixo_modal_loop.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_popover.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_actions.h"
#include "ixo_sidebar_snapshot_tabs.h"

namespace ixo_client {
namespace {

// A visible popover of this thread that takes the activation and belongs to `shell`.
bool ShellHasActivePopover(HWND shell) {
  // A lambda without captures is needed to convert to the Win32 callback type, so its state
  // travels through the LPARAM. The struct can live on the stack because EnumThreadWindows returns
  // only after the last callback.
  struct Search {
    HWND shell;
    bool found;
  } search{shell, false};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        // GA_ROOTOWNER follows parents and owners to the top, so a popover opened from another
        // popover of the shell counts too, while one of a second shell on this thread does not.
        if (IsWindowVisible(window) && IsPopoverWindow(window) &&
            !(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_NOACTIVATE) &&
            GetAncestor(window, GA_ROOTOWNER) == s->shell) {
          s->found = true;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  // The result of EnumThreadWindows is no help here, as it is also FALSE when the callback stops
  // early on a match.
  return search.found;
}

}  // namespace

HWND IxoShellPreviewHosts::Hwnd() { return hosts_.Hwnd(); }

IxoPalette* IxoShellPreviewHosts::Palette(IxoPalette* out) {
  *out = hosts_.CurrentPalette();
  return out;
}

void IxoShellPreviewHosts::FolderChildren(std::vector<SidebarRow>* out,
                                          const std::string& folderId) {
  // Cleared first, so that without a sidebar model the caller gets an empty list and not its
  // earlier rows.
  out->clear();
  if (hosts_.params_.sidebar_model) {
    *out = hosts_.params_.sidebar_model->FolderRowsOfWindow(hosts_.params_.shell_id, folderId);
  }
}

bool IxoShellPreviewHosts::AnchorRect(RECT* out, const SidebarItemKey& key) {
  RECT r{};
  if (!hosts_.view_ || !out) return false;
  // The view refuses an open folder and anything that is no folder row.
  if (!hosts_.view_->FolderPreviewAnchor(key.kind == SidebarItemKind::kSpace, key.id, &r)) {
    return false;
  }
  return hosts_.ItemScreenRect(r, out);
}

bool IxoShellPreviewHosts::CanShow() {
  FolderPreviewGate gate;
  gate.shellAndView = hosts_.hwnd_ && hosts_.view_;
  // Has to come before the rest, which uses the view without testing it again.
  if (!gate.shellAndView) return false;
  HWND foreground = GetForegroundWindow();
  // Both handles can be null: no window may be in front, and the floating panel may not exist.
  // Without the test of `foreground`, null would equal null and count as the shell being in front.
  gate.foregroundIsShell =
      foreground == hosts_.hwnd_ || (foreground && foreground == hosts_.floating_.window());
  if (IxoOmniboxSessionAccess* session = shell_.omnibox_session()) {
    gate.addressFieldFocused = session->HasFocus();
  }
  // Focus in a child or an owned window of the shell counts. If the class name can't be read, the
  // zeroed buffer yields an empty name.
  if (HWND focus = GetFocus(); focus && GetAncestor(focus, GA_ROOTOWNER) == hosts_.hwnd_) {
    wchar_t name[64] = {};
    GetClassNameW(focus, name, 64);
    gate.focusedClassInShell = name;
  }
  GUITHREADINFO info{sizeof(info)};
  if (GetGUIThreadInfo(GetCurrentThreadId(), &info)) {
    gate.menuMode = (info.flags & (GUI_INMENUMODE | GUI_SYSTEMMENUMODE | GUI_POPUPMENUMODE)) != 0;
  }
  gate.modalLoop = IsInModalLoop(hosts_.hwnd_) > 0;
  gate.rowDragPending = hosts_.view_->PressDragPending();
  const HWND popup = hosts_.floating_.owned_popup();
  gate.shellPopupOpen = popup && IsWindow(popup) && IsWindowVisible(popup);
  gate.otherPopoverShown = ShellHasActivePopover(hosts_.hwnd_);
  return FolderPreviewMayShow(gate);
}

void IxoShellPreviewHosts::OpenItem(const SidebarRow& item, int, int) {
  // Folders and rows without an id are ignored, and the two integers are not used.
  if (!hosts_.view_ || item.isFolder || item.id.empty()) return;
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
  // The first two panes have fields of their own and only further ones go into the list: a row
  // with two extra panes gives url, urlB and two entries in panes.
  for (const SidebarRowPane& extra : item.extraPanes) {
    SidebarStoredPane pane;
    pane.url = extra.url;
    pane.title = extra.title;
    row.panes.push_back(std::move(pane));
  }
  hosts_.view_->OpenRowFromPreview(row);
}

void IxoShellPreviewHosts::InvalidateOwner() {
  if (!hosts_.hwnd_ || !hosts_.view_ || !hosts_.folderPreview_) return;
  // The row the open preview belongs to.
  const FolderPreviewRequest& shown = hosts_.folderPreview_->shown();
  const int kind = shown.kind == 1 ? kSidebarElementRootRow : kSidebarElementBookmarkRow;
  const int index =
      shown.kind == 1 ? 0 : FindItemById(hosts_.view_->BookmarkRows(), shown.folderId);
  // The folder can have left the rows while its preview is open; there is then nothing to repaint.
  if (index < 0) return;
  const RECT r = hosts_.HoverItemRect(kind, index);
  if (!IsRectEmpty(&r)) InvalidateRect(hosts_.hwnd_, &r, FALSE);
}

bool IxoShellPreviewHosts::FaviconPixels(const std::string& url, std::vector<uint32_t>* pixels,
                                         int* width, int* height) {
  const int64_t browser = shell_.host().current_browser();
  if (browser <= 0 || !hosts_.params_.framework || url.empty()) return false;
  int32_t w = 0, h = 0;
  const uint32_t* data = hosts_.params_.framework->GetFaviconPixels(browser, url.c_str(), &w, &h);
  return CopyEnginePixels(data, w, h, pixels, width, height);
}

bool IxoShellPreviewHosts::AnchorRect(const SitePreviewRequest& request, RECT* out) {
  // A card can outlive a switch to another browser. Its item is then not looked up in the rows now
  // shown.
  if (!hosts_.view_ || !out || request.browserId != shell_.host().current_browser()) return false;
  const auto& rows = request.pinned ? hosts_.view_->PinnedTiles() : hosts_.view_->BookmarkRows();
  const int index = FindItemById(rows, request.itemId);
  if (index < 0) return false;
  return hosts_.ItemScreenRect(rows[index].rect, out);
}

void IxoShellPreviewHosts::OpenItem(const SitePreviewRequest& request, const std::string& url) {
  if (!hosts_.view_ || request.browserId != shell_.host().current_browser()) return;
  if (hosts_.cards_) hosts_.cards_->HideTabCard();
  ixo_framework::WindowSnapshot snapshot;
  // Has to be read before OpenItemUrl, which may itself open a tab bound to the item. With no tab
  // beforehand, `bound` is false and the view's call alone opens the address; with one, the view
  // brings it forward and NavigateWindow loads the address. That call names a browser and not a
  // tab, so the order matters.
  const bool bound = request.browserId > 0 &&
                     GetEngineWindowSnapshot(hosts_.params_.framework, request.browserId, &snapshot) &&
                     FindSnapshotTabByItem(snapshot, request.itemId);
  // The view brings the item's own tab forward (or opens one bound to it);
  // the card's address is then opened in that tab.
  hosts_.view_->OpenItemUrl(request.itemId, url);
  if (bound) hosts_.params_.framework->NavigateWindow(request.browserId, url.c_str());
}

void IxoShellPreviewHosts::Repaint() {
  if (hosts_.hwnd_) InvalidateRect(hosts_.hwnd_, nullptr, FALSE);
  if (hosts_.floating_.window()) InvalidateRect(hosts_.floating_.window(), nullptr, FALSE);
}

}  // namespace ixo_client
