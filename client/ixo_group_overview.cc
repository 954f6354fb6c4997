// The tab group overview's cards: built from the shell's window snapshot and
// the engine's pictures, laid out in a grid, painted and clicked.
#include "ixo_group_overview.h"

#include <algorithm>
#include <map>

#include "ixo_internal_pages.h"
#include "ixo_shapes.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_tab_preview.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

// Keeps at most one overview window alive through g_open and shows one tab group as a grid of
// cards. Rebuild copies titles and pixels out of the window snapshot and the engine, Layout turns
// client size and scroll_ into card rectangles, and Paint and the click handler both work from
// those rectangles. After a change to the cards, the order is Layout and then Invalidate. A click,
// Escape or loss of focus ends in CloseGroupOverview, which frees the object, so handlers must not
// touch members after it.
constexpr int kMargin = 32;
constexpr int kGap = 20;
constexpr int kCardWidth = 240;
constexpr int kCardHeight = 190;
constexpr int kCaptionHeight = 30;
constexpr int kCloseSize = 18;
constexpr int kCloseInset = 6;

// Cleared by CloseGroupOverview before the window goes, and by OnDestroy when the window is
// destroyed another way. It can also hold an overview whose Create failed and which has no window.
IxoGroupOverview* g_open = nullptr;

// Copies the picture so that painting does not depend on the engine's buffer. A null or empty
// picture leaves the outputs alone, and Paint takes the empty vector as "no picture". At four
// bytes a pixel, 2 x 3 pixels give 24 bytes.
void CopyPixels(const uint32_t* pixels, int width, int height, std::vector<uint8_t>* out,
                int* outWidth, int* outHeight) {
  if (!pixels || width <= 0 || height <= 0) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
  out->assign(bytes, bytes + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  *outWidth = width;
  *outHeight = height;
}

// Expects g_open to be cleared already. The shell is read first because the overview is gone
// afterwards. An overview without a window gets no destroy message, so it is deleted directly.
void Close(IxoGroupOverview* overview) {
  if (!overview) return;
  if (IxoShellWindow* shell = overview->shell()) shell->InvalidateModel();
  if (overview->Hwnd()) {
    DestroyWindow(overview->Hwnd());  // frees the self-owned object
  } else {
    delete overview;
  }
}

// Right and bottom edges are outside: a card from 32 to 272 takes x from 32 up to 271.
bool In(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

IxoGroupOverview::IxoGroupOverview(IxoShellWindow* shell, std::string groupId)
    : shell_(shell), groupId_(std::move(groupId)) {}

IxoGroupOverview::~IxoGroupOverview() = default;

ixo_framework::IxoFramework* IxoGroupOverview::Framework() const {
  IxoShellWindowHosts* hosts = shell_ ? shell_->hosts() : nullptr;
  return hosts ? hosts->framework() : nullptr;
}

const EngineWindowCache* IxoGroupOverview::Cache() const {
  return shell_ ? shell_->params().cache : nullptr;
}

ixo_framework::WindowId IxoGroupOverview::EngineWindow() const {
  if (!shell_) return 0;
  const ixo_framework::WindowId presented = shell_->ActiveBrowserId();
  if (presented > 0) return presented;
  const std::map<std::string, ixo_framework::WindowId>& spaces = shell_->host().spaces();
  // Follows the shell's own Space order, because the map would yield Spaces sorted by key. Spaces
  // without a positive window id are passed over.
  for (const std::string& space : shell_->host().order()) {
    auto it = spaces.find(space);
    if (it != spaces.end() && it->second > 0) return it->second;
  }
  return 0;
}

// One "id:title" line per tab of the group, in snapshot order, for example "7:Mail" then "9:News".
// Opening, closing, moving or renaming a tab changes it; a new picture or favicon does not. It is
// empty when there is no snapshot or the group has no tabs, and RefreshGroupOverview then closes
// the overview.
std::string IxoGroupOverview::TabSignature() const {
  const ixo_framework::WindowId window = EngineWindow();
  const EngineWindowCache* cache = Cache();
  const ixo_framework::WindowSnapshot* snapshot =
      window > 0 && cache ? cache->Find(window) : nullptr;
  if (!snapshot) return {};
  std::string out;
  for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) {
    if (tab.group_token != groupId_) continue;
    out += std::to_string(tab.tab_id) + ":" + tab.title + "\n";
  }
  return out;
}

void IxoGroupOverview::Rebuild() {
  cards_.clear();
  signature_ = TabSignature();
  const ixo_framework::WindowId window = EngineWindow();
  const EngineWindowCache* cache = Cache();
  ixo_framework::IxoFramework* framework = Framework();
  const ixo_framework::WindowSnapshot* snapshot =
      window > 0 && cache ? cache->Find(window) : nullptr;
  if (snapshot && framework) {
    for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) {
      if (tab.group_token != groupId_) continue;
      GroupOverviewCard card;
      card.tabId = tab.tab_id;
      card.title = Utf8ToWide(
          InternalPageTitle(tab.title, tab.url, cache->WindowText(window, tab.tab_id)));
      int32_t w = 0;
      int32_t h = 0;
      const uint32_t* image = framework->GetTabImagePixels(window, tab.tab_id, &w, &h);
      CopyPixels(image, w, h, &card.thumbnail, &card.thumbnailWidth, &card.thumbnailHeight);
      // Cleared so that the thumbnail's size cannot be taken for the favicon's.
      w = h = 0;
      const uint32_t* icon = framework->GetTabFaviconPixels(window, tab.tab_id, &w, &h);
      CopyPixels(icon, w, h, &card.favicon, &card.faviconWidth, &card.faviconHeight);
      cards_.push_back(std::move(card));
    }
  }
  // Added even without a snapshot or framework, so the grid has at least this card after a
  // rebuild.
  GroupOverviewCard add;
  add.isAddCard = true;
  cards_.push_back(std::move(add));
}

// Run this after the cards, the window size or scroll_ change. The steps depend on each other:
// ContentHeight reads columns_, the clamp needs ContentHeight, and the rectangles need the clamped
// scroll_.
void IxoGroupOverview::Layout() {
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  const int margin = Scale(kMargin);
  const int gap = Scale(kGap);
  const int cardW = Scale(kCardWidth);
  const int cardH = Scale(kCardHeight);
  // The last column needs no gap after it, so one gap is added before dividing. Unscaled, a width
  // of 1000 gives (1000 - 64 + 20) / 260 = 3 columns. A narrow or missing window still gets one,
  // which keeps the divisions by columns_ valid.
  columns_ = std::max(1, (width - 2 * margin + gap) / (cardW + gap));
  const int count = static_cast<int>(cards_.size());
  // The inner max keeps the upper bound from going below zero when the grid is shorter than the
  // window.
  scroll_ = std::clamp(scroll_, 0, std::max(0, ContentHeight() - height));
  for (int i = 0; i < count; ++i) {
    const int r = i / columns_;
    const int c = i % columns_;
    RECT& card = cards_[i].cardRect;
    // With three columns and no scaling, index 4 is row 1, column 1: left 32 + 260 = 292, top 32 +
    // 210 = 242 less the scroll offset.
    card.left = client.left + margin + c * (cardW + gap);
    card.top = client.top + margin - scroll_ + r * (cardH + gap);
    card.right = card.left + cardW;
    card.bottom = card.top + cardH;
    const int inset = Scale(kCloseInset);
    const int size = Scale(kCloseSize);
    cards_[i].closeRect = RECT{card.right - inset - size, card.top + inset, card.right - inset,
                               card.top + inset + size};
  }
}

int IxoGroupOverview::ContentHeight() const {
  const int count = static_cast<int>(cards_.size());
  if (count == 0) return 0;
  // Rounds up, so a part-filled row counts: 7 cards in 3 columns make 3 rows, or 570 + 64 + 40 =
  // 674 pixels unscaled. Relies on columns_ from the latest Layout.
  const int rows = (count + columns_ - 1) / columns_;
  return rows * Scale(kCardHeight) + 2 * Scale(kMargin) + (rows - 1) * Scale(kGap);
}

void IxoGroupOverview::OnSize(int, int) { Layout(); }

// Redraws the whole client area whatever the dirty rectangle. The outline and close mark come
// after the thumbnail so that they stay on top of it.
void IxoGroupOverview::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const IxoPalette& p = palette();
  FillSolidRect(dc, &client, p.surface);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(12, 400));
  for (const GroupOverviewCard& card : cards_) {
    RECT r = card.cardRect;
    if (card.isAddCard) {
      FillRoundRect(dc, &r, Scale(10), p.hover);
      SetTextColor(dc, p.textSecondary);
      IxoDrawText(dc, L"+", 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      continue;
    }
    RECT preview = r;
    preview.bottom -= Scale(kCaptionHeight);
    if (!card.thumbnail.empty()) {
      DrawBitmapScaled(dc, preview, preview, card.thumbnail, card.thumbnailWidth,
                       card.thumbnailHeight);
    } else {
      FillSolidRect(dc, &preview, p.card);
    }
    HBRUSH outline = CreateSolidBrush(p.border);
    FrameRect(dc, &r, outline);
    DeleteObject(outline);
    SetTextColor(dc, p.textSecondary);
    RECT close = card.closeRect;
    IxoDrawText(dc, L"\u2715", 1, &close, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT icon{r.left + Scale(8), preview.bottom + Scale(4), r.left + Scale(24),
              r.bottom - Scale(6)};
    if (!card.favicon.empty()) {
      BlendPixels(dc, &icon, card.favicon.data(), card.faviconWidth, card.faviconHeight);
    }
    RECT title{icon.right + Scale(6), preview.bottom + Scale(4), r.right - Scale(8), r.bottom};
    SetTextColor(dc, p.text);
    // DT_NOPREFIX keeps an ampersand in a page title from turning into an underline.
    IxoDrawText(dc, card.title.c_str(), static_cast<int>(card.title.size()), &title,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  SelectObject(dc, old);
}

void IxoGroupOverview::ResolvePalette(IxoPalette* out) {
  IxoShellWindowHosts* hosts = shell_ ? shell_->hosts() : nullptr;
  *out = hosts ? hosts->CurrentPalette() : IxoPalette{};
}

// Finds the card from the point and the laid-out rectangles, not from the hit index. Taking the
// focus lets keys arrive and makes a later loss of focus close the overview.
void IxoGroupOverview::OnLButtonDown(int, POINT point) {
  if (Hwnd()) SetFocus(Hwnd());
  const ixo_framework::WindowId window = EngineWindow();
  if (window <= 0) return;
  auto hit = std::find_if(cards_.begin(), cards_.end(),
                          [&](const GroupOverviewCard& c) { return In(c.cardRect, point); });
  if (hit == cards_.end()) return;
  ixo_framework::IxoFramework* framework = Framework();
  if (hit->isAddCard) {
    if (framework) {
      ixo_framework::TabId tab = 0;
      framework->OpenTab(&tab, window, "");
      // Without a positive id there is no tab to put in the group, but the overview closes all the
      // same. Tab 12 is passed on as "[12]".
      if (tab > 0) {
        const std::string ids = "[" + std::to_string(tab) + "]";
        framework->AddTabsToGroup(window, groupId_.c_str(), ids.c_str());
      }
    }
    CloseGroupOverview();
    return;
  }
  // The close button lies inside its card, so it must be tested before the click counts as a
  // switch.
  if (In(hit->closeRect, point)) {
    if (framework && hit->tabId > 0) framework->CloseTab(window, hit->tabId);
    // Drops the card at once. signature_ keeps its old value, so a refresh that still sees the old
    // tab list does not bring the card back, and one that sees the tab gone rebuilds.
    cards_.erase(hit);
    Layout();
    Invalidate();
    return;
  }
  if (framework && hit->tabId > 0) framework->ActivateTab(window, hit->tabId);
  CloseGroupOverview();
}

// Layout does the clamping, so any overshoot is fine, and a scroll against either end causes no
// repaint.
void IxoGroupOverview::ScrollBy(int delta) {
  const int before = scroll_;
  scroll_ += delta;
  Layout();
  if (scroll_ != before) Invalidate();
}

// One standard wheel notch is 120, so turning it away from the user moves the grid 60 pixels
// towards the top.
void IxoGroupOverview::OnMouseWheel(int delta, POINT) { ScrollBy(-delta / 2); }

bool IxoGroupOverview::OnKeyDown(UINT virtualKey) {
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  const int row = Scale(kCardHeight) + Scale(kGap);
  // A page leaves one row's height of overlap but is at least one row. Unscaled, a height of 900
  // moves 690, and a height of 300 moves 210 instead of 90.
  const int page = std::max(static_cast<int>(client.bottom - client.top) - row, row);
  switch (virtualKey) {
    case VK_SPACE:
    case VK_NEXT: ScrollBy(page); return true;
    case VK_PRIOR: ScrollBy(-page); return true;
    // The full content height exceeds any valid offset, so the clamp stops it exactly at the end;
    // Home does the same in reverse.
    case VK_END: ScrollBy(ContentHeight()); return true;
    case VK_HOME: ScrollBy(-ContentHeight()); return true;
    case VK_DOWN: ScrollBy(row); return true;
    case VK_UP: ScrollBy(-row); return true;
    default: return IxoLayerWindow::OnKeyDown(virtualKey);
  }
}

void IxoGroupOverview::OnEscape() { CloseGroupOverview(); }

LRESULT IxoGroupOverview::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  if (message == WM_KILLFOCUS) {
    // Clicking anywhere else closes it; a window already being closed is no
    // longer the open one.
    if (g_open == this) CloseGroupOverview();
    *handled = true;
    // The overview may be freed by now, so no member is used after the close.
    return 0;
  }
  return IxoLayerWindow::OnMessage(message, wParam, lParam, handled);
}

// Covers destruction that did not start in CloseGroupOverview, such as Windows taking the window
// down with the shell's, so g_open does not dangle.
void IxoGroupOverview::OnDestroy() {
  if (g_open == this) g_open = nullptr;
  IxoLayerWindow::OnDestroy();
}

// Replaces whatever overview is open, even when `shell` is null. Bounds are set before Layout
// because it reads the client size, and Rebuild comes first because Layout places the cards it
// made.
void ShowGroupOverview(IxoShellWindow* shell, const std::string& groupId) {
  CloseGroupOverview();
  if (!shell) return;
  auto* overview = new IxoGroupOverview(shell, groupId);
  WindowClassSpec cls;
  cls.className = kGroupOverviewClass;
  cls.cursor = IDC_ARROW;
  IxoLayerOptions options;
  if (overview->Create(cls, shell->window_handle(), RECT{}, options)) {
    // Set only once a window exists; until then Close deletes the object itself.
    overview->deleteOnDestroy = true;
    overview->RefreshPalette();
    overview->Rebuild();
    RECT bounds{};
    shell->ContentBounds(&bounds);
    overview->SetBounds(bounds);
    overview->Layout();
    overview->Show();
    SetFocus(overview->Hwnd());
  }
  g_open = overview;
  shell->InvalidateModel();
}

// g_open is emptied before the window is destroyed, so the WM_KILLFOCUS that destruction can send
// finds another value there and does not close a second time.
void CloseGroupOverview() { Close(std::exchange(g_open, nullptr)); }

// The overview holds a plain pointer to its shell and must not outlive it.
void CloseGroupOverviewOfShell(IxoShellWindow* shell) {
  if (g_open && g_open->shell() == shell) CloseGroupOverview();
}

void RefreshGroupOverview(IxoShellWindow* shell) {
  if (!g_open || g_open->shell() != shell) return;
  const std::string signature = g_open->TabSignature();
  if (signature.empty()) {
    CloseGroupOverview();
    return;
  }
  // Skips copying every picture again when no tab came, went, moved or changed its title. A
  // rebuild keeps scroll_, which Layout clamps to the new height.
  if (signature == g_open->signature_) return;
  g_open->Rebuild();
  g_open->Layout();
  g_open->Invalidate();
}

bool IsGroupOverviewOpen() { return g_open != nullptr; }

std::string OpenGroupOverviewGroupId() { return g_open ? g_open->group_id() : std::string(); }

IxoGroupOverview* OpenGroupOverview() { return g_open; }

}  // namespace ixo_client
