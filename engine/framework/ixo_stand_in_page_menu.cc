// The page's context menu, as the engine's browser shows it: the page asks for
// it with what lies under the pointer (a link, an image, an editable field, a
// selection), the engine shows its items there and carries out the one picked.
// Its clipboard is the system's: what a page copies goes onto it, and a paste
// into a page types its text. UI thread.
#include <windows.h>

#include <string>

#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

enum PageMenuCommand : UINT {
  kBack = 1,
  kForward,
  kReload,
  kOpenLinkInNewTab,
  kCopyLinkAddress,
  kOpenImageInNewTab,
  kCopyImageAddress,
  kCut,
  kCopy,
  kPaste,
  kSelectAll,
  kOpenInReader,
};

// A right press this recent is where the menu was asked for.
constexpr DWORD kPressIsTheRequestMs = 2000;

std::string Text(const FlatJsonObject& hit, const char* key) {
  auto it = hit.find(key);
  return it != hit.end() && it->second.type == FlatJsonValue::Type::kString ? it->second.text
                                                                           : std::string();
}

bool Flag(const FlatJsonObject& hit, const char* key) {
  auto it = hit.find(key);
  return it != hit.end() && it->second.type == FlatJsonValue::Type::kBool && it->second.boolean;
}

int Number(const FlatJsonObject& hit, const char* key) {
  auto it = hit.find(key);
  return it != hit.end() && it->second.type == FlatJsonValue::Type::kNumber
             ? static_cast<int>(it->second.number)
             : 0;
}

// The clipboard is opened for `owner`; another program may hold it a moment.
bool OpenClipboardOf(HWND owner) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (OpenClipboard(owner)) return true;
    Sleep(10);
  }
  return false;
}

bool PutOnClipboard(HWND owner, const std::string& text) {
  const std::wstring wide = WideOf(text);
  if (wide.empty() || !OpenClipboardOf(owner)) return false;
  bool put = false;
  if (EmptyClipboard()) {
    const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
      if (void* data = GlobalLock(memory)) {
        memcpy(data, wide.c_str(), bytes);
        GlobalUnlock(memory);
        put = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
      }
      if (!put) GlobalFree(memory);
    }
  }
  CloseClipboard();
  return put;
}

std::string ClipboardText(HWND owner) {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboardOf(owner)) return {};
  std::string text;
  if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* data = static_cast<const wchar_t*>(GlobalLock(memory))) {
      const size_t limit = GlobalSize(memory) / sizeof(wchar_t);
      size_t length = 0;
      while (length < limit && data[length]) ++length;
      text = Utf8Of(std::wstring_view(data, length));
      GlobalUnlock(memory);
    }
  }
  CloseClipboard();
  return text;
}

void Append(HMENU menu, UINT id, const wchar_t* label, bool enabled = true) {
  AppendMenuW(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), id, label);
}

void Separate(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  if (count <= 0) return;
  MENUITEMINFOW last{sizeof(last), MIIM_FTYPE};
  if (GetMenuItemInfoW(menu, count - 1, TRUE, &last) && !(last.fType & MFT_SEPARATOR))
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
}

}  // namespace

void IxoStandInFramework::PageEvents::OnContextMenuRequest(TabId tab, const std::string& hit) {
  // The menu runs a loop of its own; not inside the page's event.
  IxoStandInFramework* framework = framework_;
  framework->Defer([framework, tab, hit] { framework->ShowPageMenu(tab, hit); });
}

void IxoStandInFramework::PageEvents::OnPageCopied(TabId tab, const std::string& text) {
  if (!PutOnClipboard(framework_->message_window_, text))
    framework_->Event("{\"event\":\"clipboardRefused\",\"tab\":" + std::to_string(tab) + "}");
}

bool IxoStandInFramework::PastePageKey(TabId tab, WPARAM key, int modifiers) {
  // Ctrl+V, Ctrl+Shift+V and Shift+Insert; never with Alt.
  const bool paste = (modifiers & 1) == 0 && (((modifiers & 2) && key == 'V') ||
                                               (modifiers == 8 && key == VK_INSERT));
  if (!paste) return false;
  chromium_->InsertText(tab, ClipboardText(message_window_));
  return true;
}

void IxoStandInFramework::OpenBackgroundTab(WindowModel& w, TabId opener, const std::string& url) {
  TabModel tab;
  tab.id = next_tab_++;
  tab.url = url;
  tab.title = url;
  size_t at = w.tabs.size();
  for (size_t i = 0; i < w.tabs.size(); ++i)
    if (w.tabs[i].id == opener) at = i + 1;
  const TabId active = w.tabs.empty() ? 0 : w.tabs[std::min(w.active, w.tabs.size() - 1)].id;
  w.tabs.insert(w.tabs.begin() + static_cast<std::ptrdiff_t>(at), tab);
  for (size_t i = 0; i < w.tabs.size(); ++i)
    if (w.tabs[i].id == active) w.active = i;
  AttachPage(w, tab);
  Event("{\"event\":\"tabOpenedByPage\",\"window\":" + std::to_string(w.id) +
        ",\"tab\":" + std::to_string(tab.id) + ",\"opener\":" + std::to_string(opener) + "}");
  const WindowId window = w.id;
  Changed(w, 1);
  if (delegate_) delegate_->OnWindowTabRequest43(window, tab.id, opener, "");
}

void IxoStandInFramework::ShowPageMenu(TabId tab, const std::string& hit_json) {
  std::string error;
  std::optional<FlatJsonObject> parsed = ParseFlatJsonObject(hit_json, &error);
  WindowModel* w = WindowOfTab(tab);
  if (!parsed || !w || !w->page || !chromium_ || !TabShown(*w, tab)) return;
  const FlatJsonObject hit = std::move(*parsed);
  const std::string link = Text(hit, "link");
  const std::string image = Text(hit, "image");
  const std::string selection = Text(hit, "selection");
  const bool editable = Flag(hit, "editable");
  const bool can_copy = Flag(hit, "canCopy");
  const TabModel* t = FindTab(*w, tab);

  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  if (!link.empty()) {
    Append(menu, kOpenLinkInNewTab, L"Open link in new tab");
    Append(menu, kCopyLinkAddress, L"Copy link address");
    Separate(menu);
  }
  if (!image.empty()) {
    Append(menu, kOpenImageInNewTab, L"Open image in new tab");
    Append(menu, kCopyImageAddress, L"Copy image address");
    Separate(menu);
  }
  if (editable) {
    const bool has_text = IsClipboardFormatAvailable(CF_UNICODETEXT);
    Append(menu, kCut, L"Cut", can_copy);
    Append(menu, kCopy, L"Copy", can_copy);
    Append(menu, kPaste, L"Paste", has_text != FALSE);
    Separate(menu);
    Append(menu, kSelectAll, L"Select all");
  } else if (can_copy) {
    Append(menu, kCopy, L"Copy");
  } else if (link.empty() && image.empty()) {
    Append(menu, kBack, L"Back", t && t->can_go_back);
    Append(menu, kForward, L"Forward", t && t->can_go_forward);
    Append(menu, kReload, L"Reload");
    Separate(menu);
    Append(menu, kOpenInReader, L"Open in reader mode");
  }

  // A group that ends the menu needs no separator after it.
  const int count = GetMenuItemCount(menu);
  if (count > 0 && GetMenuItemID(menu, count - 1) == 0) DeleteMenu(menu, count - 1, MF_BYPOSITION);

  // Where it was asked for: the right press, else the event's point in the
  // tab's pane (the menu key).
  POINT at = page_press_;
  if (GetTickCount() - page_press_at_ > kPressIsTheRequestMs) {
    at = {Number(hit, "x"), Number(hit, "y")};
    for (const PaneArea& pane : ShownPanes(*w)) {
      if (pane.tab != tab) continue;
      at.x += pane.rect.left;
      at.y += pane.rect.top;
    }
    ClientToScreen(w->page, &at);
  }
  // The press that asked for it ends in the menu, not in the page.
  if (mouse_buttons_ & 2) {
    mouse_buttons_ &= ~2;
    chromium_->Mouse(tab, "mouseReleased", Number(hit, "x"), Number(hit, "y"), "right",
                     mouse_buttons_, 1, 0, 0, 0);
    if (!mouse_buttons_) ReleaseCapture();
  }
  const WindowId window = w->id;
  HWND owner = w->page;
  Event("{\"event\":\"pageMenu\",\"window\":" + std::to_string(window) +
        ",\"tab\":" + std::to_string(tab) + "}");
  const UINT picked = static_cast<UINT>(
      TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, owner,
                       nullptr));
  DestroyMenu(menu);
  PostMessageW(owner, WM_NULL, 0, 0);
  // The tab may have gone while the menu was open.
  w = Find(window);
  if (!picked || !w || !FindTab(*w, tab) || !chromium_ || !chromium_->HasPage(tab)) return;
  switch (picked) {
    case kBack:
      pending_transition_[tab] = "forward_back";
      chromium_->GoBack(tab);
      break;
    case kForward:
      pending_transition_[tab] = "forward_back";
      chromium_->GoForward(tab);
      break;
    case kReload:
      pending_transition_[tab] = "reload";
      chromium_->Reload(tab, false);
      break;
    case kOpenLinkInNewTab:
      OpenBackgroundTab(*w, tab, link);
      break;
    case kOpenImageInNewTab:
      OpenBackgroundTab(*w, tab, image);
      break;
    case kCopyLinkAddress:
      PutOnClipboard(message_window_, link);
      break;
    case kCopyImageAddress:
      PutOnClipboard(message_window_, image);
      break;
    case kCut:
      if (PutOnClipboard(message_window_, selection))
        chromium_->Evaluate(tab, "document.execCommand('delete')", {});
      break;
    case kCopy:
      PutOnClipboard(message_window_, selection);
      break;
    case kPaste:
      chromium_->InsertText(tab, ClipboardText(message_window_));
      break;
    case kSelectAll:
      chromium_->Evaluate(tab, "document.execCommand('selectAll')", {});
      break;
    case kOpenInReader:
      if (delegate_) delegate_->OnReaderContextMenu(window, tab);
      break;
  }
}

}  // namespace ixo_engine
