// The page's context menu, as the engine's browser shows it: the page asks for
// it with what lies under the pointer (a link, an image, an editable field, a
// selection), the engine shows its items there, drawn as the application's
// own menus in the window's colours, and carries out the one picked. Its
// clipboard is the system's: what a page copies goes onto it, and a paste
// into a page types its text. UI thread.
#include <windows.h>

#include <string>
#include <vector>

#include "ixo_appearance.h"
#include "ixo_menu.h"
#include "ixo_menu_model.h"
#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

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

// The browser command the page's inspect tool runs as.
constexpr int32_t kInspectCommand = 40023;
constexpr size_t kMostSplitPanes = 4;

using ixo_client::IxoMenuItem;

IxoMenuItem Item(const char* id, const wchar_t* label, wchar_t glyph = 0, bool enabled = true) {
  IxoMenuItem item(id, label);
  if (glyph) item.iconText.assign(1, glyph);
  item.enabled = enabled;
  return item;
}

// One separator between groups, none first or last.
void Separate(std::vector<IxoMenuItem>* items) {
  if (!items->empty() && !items->back().separator)
    items->push_back(IxoMenuItem::InitSeparator());
}

COLORREF RgbOf(uint32_t argb) {
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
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

bool IxoStandInFramework::OpenLinkInSplit(WindowId window, TabId tab, const std::string& url) {
  WindowModel* w = Find(window);
  if (!w) return false;
  const SplitModel* split = SplitOfTab(*w, tab);
  const std::string split_id = split ? split->id : std::string();
  const TabId added = OpenTabFromPage(*w, tab, url, false);
  // The client heard of the tab and may have moved it; the window is looked up again.
  w = Find(window);
  if (!w || !FindTab(*w, added)) return false;
  const bool joined =
      split_id.empty() ? CreateSplit(window, tab, added, "vertical") != nullptr
                       : AddTabToSplitWithLayout(window, split_id.c_str(), added, nullptr);
  if (joined) ActivateTab(window, added);
  return joined;
}

ixo_client::IxoPalette IxoStandInFramework::PageMenuPaletteOf(WindowId window) const {
  ixo_client::IxoPalette palette;
  if (ixo_client::IsHighContrast()) {
    ixo_client::HighContrastPalette(&palette, ixo_client::ReadSystemColours());
    return palette;
  }
  // The last colours the client gave the window: its backdrop (a light
  // window's is near white) and accent; a window without them is light.
  COLORREF backdrop = RGB(0xFA, 0xFA, 0xFA);
  COLORREF accent = RGB(0x25, 0x63, 0xEB);
  if (auto it = window_colors_.find(window); it != window_colors_.end()) {
    backdrop = RgbOf(it->second.argb[4]);
    accent = RgbOf(it->second.argb[2]);
  }
  const bool dark = ixo_client::RelativeLuminance(backdrop) < 0.4;
  ixo_client::BuildPalette(&palette, {backdrop, backdrop, accent}, dark, 0, 0);
  return palette;
}

bool IxoStandInFramework::PageMenuItemMessage(HWND page, UINT msg, WPARAM wp, LPARAM lp,
                                              LRESULT* result) {
  if (!page_menu_palette_) return false;
  bool ours = false;
  if (msg == WM_MEASUREITEM) {
    ours = ixo_client::MeasureMenuItem(page, reinterpret_cast<MEASUREITEMSTRUCT*>(lp));
  } else if (msg == WM_DRAWITEM) {
    ours = ixo_client::DrawMenuItem(page, reinterpret_cast<const DRAWITEMSTRUCT*>(lp),
                                    *page_menu_palette_);
  } else if (msg == WM_MENUCHAR) {
    *result = ixo_client::MenuCharToItem(reinterpret_cast<HMENU>(lp), LOWORD(wp));
    return *result != 0;
  }
  if (ours) *result = TRUE;
  return ours;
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
  const SplitModel* split = SplitOfTab(*w, tab);

  // What an engine's menu offers for what is under the pointer, then the
  // page's tools.
  std::vector<IxoMenuItem> items;
  if (!link.empty()) {
    items.push_back(Item("link.newTab", L"Open link in new tab", L'\xE8A7'));
    items.push_back(Item("link.split", L"Open link in split view", L'\xE90C',
                         !split || split->panes.size() < kMostSplitPanes));
    Separate(&items);
    items.push_back(Item("link.copy", L"Copy link address", L'\xE71B'));
    Separate(&items);
  }
  if (!image.empty()) {
    items.push_back(Item("image.newTab", L"Open image in new tab", L'\xE8A7'));
    items.push_back(Item("image.copy", L"Copy image address", L'\xE71B'));
    Separate(&items);
  }
  if (editable) {
    const bool has_text = IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
    items.push_back(Item("edit.cut", L"Cut", 0, can_copy));
    items.push_back(Item("edit.copy", L"Copy", 0, can_copy));
    items.push_back(Item("edit.paste", L"Paste", 0, has_text));
    Separate(&items);
    items.push_back(Item("edit.selectAll", L"Select all"));
    Separate(&items);
  } else if (can_copy) {
    items.push_back(Item("edit.copy", L"Copy"));
    Separate(&items);
    items.push_back(Item("page.print", L"Print\x2026", L'\xE749'));
    Separate(&items);
  } else if (link.empty() && image.empty()) {
    items.push_back(Item("page.back", L"Back", L'\xE72B', t && t->can_go_back));
    items.push_back(Item("page.forward", L"Forward", L'\xE72A', t && t->can_go_forward));
    items.push_back(Item("page.reload", L"Reload", L'\xE72C'));
    Separate(&items);
    items.push_back(Item("page.save", L"Save as\x2026", L'\xE74E'));
    items.push_back(Item("page.print", L"Print\x2026", L'\xE749'));
    Separate(&items);
    items.push_back(Item("page.reader", L"Open in reader mode"));
    Separate(&items);
    items.push_back(Item("page.source", L"View page source", L'\xE943'));
  }
  items.push_back(Item("page.inspect", L"Inspect", L'\xEC7A'));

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
  const ixo_client::IxoPalette palette = PageMenuPaletteOf(window);
  page_menu_palette_ = palette;
  ixo_client::IxoMenuAnchor anchor;
  anchor.owner = owner;
  anchor.x = at.x;
  anchor.y = at.y;
  anchor.trackFlags = TPM_RIGHTBUTTON;
  anchor.palette = &palette;
  const std::string picked = ixo_client::ShowMenuModel(items, anchor).id;
  page_menu_palette_.reset();
  PostMessageW(owner, WM_NULL, 0, 0);
  // The tab may have gone while the menu was open.
  w = Find(window);
  if (picked.empty() || !w || !FindTab(*w, tab) || !chromium_ || !chromium_->HasPage(tab)) return;
  if (picked == "page.back") {
    pending_transition_[tab] = "forward_back";
    chromium_->GoBack(tab);
  } else if (picked == "page.forward") {
    pending_transition_[tab] = "forward_back";
    chromium_->GoForward(tab);
  } else if (picked == "page.reload") {
    pending_transition_[tab] = "reload";
    chromium_->Reload(tab, false);
  } else if (picked == "link.newTab" || picked == "image.newTab") {
    OpenTabFromPage(*w, tab, picked == "link.newTab" ? link : image, false);
  } else if (picked == "link.split") {
    if (!OpenLinkInSplit(window, tab, link)) Refused("OpenLinkInSplit");
  } else if (picked == "link.copy" || picked == "image.copy") {
    PutOnClipboard(message_window_, picked == "link.copy" ? link : image);
  } else if (picked == "edit.cut") {
    if (PutOnClipboard(message_window_, selection))
      chromium_->Evaluate(tab, "document.execCommand('delete')", {});
  } else if (picked == "edit.copy") {
    PutOnClipboard(message_window_, selection);
  } else if (picked == "edit.paste") {
    chromium_->InsertText(tab, ClipboardText(message_window_));
  } else if (picked == "edit.selectAll") {
    chromium_->Evaluate(tab, "document.execCommand('selectAll')", {});
  } else if (picked == "page.save" || picked == "page.print") {
    // The file dialog opens after the menu's loop has ended.
    const bool pdf = picked == "page.print";
    Defer([this, window, tab, pdf] { SavePage(window, tab, pdf); });
  } else if (picked == "page.source") {
    OpenPageSource(window, tab);
  } else if (picked == "page.inspect") {
    OpenDevTools(window, tab, kInspectCommand);
  } else if (picked == "page.reader") {
    if (delegate_) delegate_->OnReaderContextMenu(window, tab);
  }
}

}  // namespace ixo_engine
