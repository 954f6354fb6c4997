// The tab hover preview card: its timers, the engine pictures it copies,
// its size, placement and painting.
#include "ixo_tab_preview.h"

#include <algorithm>
#include <cmath>

#include "ixo_animator.h"
#include "ixo_modal_loop.h"
#include "ixo_new_tab_emblem.h"
#include "ixo_placement.h"
#include "ixo_shapes.h"
#include "ixo_text_draw.h"
#include "ixo_url_display.h"

namespace ixo_client {
namespace {

// Picture heights and paddings here are unscaled and go through Scale() where they are used. At
// the 280 card width a 16:10 page comes to exactly 175; pages wider than about 2.4:1 are held at
// 116.
constexpr int kMaxPicture = 175;
constexpr int kMinPicture = 116;
constexpr int kPadX = 12;
constexpr int kPadY = 10;
constexpr int kScreenMargin = 4;
constexpr UINT kTitleFormat = DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX;

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

}  // namespace

// Stretches the whole picture onto `dest`, which may reach past `clip`; DrawPane relies on that to
// crop. An empty buffer or a non-positive size draws nothing.
void DrawBitmapScaled(HDC dc, const RECT& dest, const RECT& clip, const std::vector<uint8_t>& bytes,
                      int width, int height) {
  if (bytes.empty() || width <= 0 || height <= 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height tells GDI that the first row in the buffer is the top one. Rows of 32-bit
  // pixels are already DWORD-aligned, so no stride is needed.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // The saved state covers the clip region, stretch mode and brush origin, so the caller goes on
  // drawing with its own.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  SetStretchBltMode(dc, HALFTONE);
  // GDI asks for the brush origin to be set after HALFTONE is chosen; otherwise the brush may be
  // misaligned.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchDIBits(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, 0, 0,
                width, height, bytes.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  RestoreDC(dc, saved);
}

// Scales the height to the 280 width and clamps it: 1920x1080 gives 157.5, rounded to 158, while
// 1000x3000 gives 840, held at 175. The 280 here repeats kCardWidth, so the two must change
// together.
int TabPreviewPictureHeight(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  // Clamped before rounding: the scaled height of a thin picture is far
  // beyond what a long holds.
  const double aspect = std::clamp(280.0 * height / width, static_cast<double>(kMinPicture),
                                   static_cast<double>(kMaxPicture));
  return static_cast<int>(std::lround(aspect));
}

IxoTabPreview::~IxoTabPreview() {
  // Hide cancels a running move, whose completion callback captures `this`; that has to happen
  // before the members go.
  Hide(false);
  showTimer_ = WindowTimer();
  hideTimer_ = WindowTimer();
  if (Hwnd()) DestroyWindow(Hwnd());
}

// Creates the window on first need and reports whether one exists. A failure leaves nothing behind
// here, so the next hover tries again.
bool IxoTabPreview::EnsureWindow() {
  if (Hwnd()) return true;
  if (!host_ || !host_->PreviewOwner()) return false;
  WindowClassSpec cls;
  cls.className = kTabPreviewClass;
  IxoPopoverOptions options;
  options.activate = false;
  options.topmost = false;
  options.layered = false;
  options.roundedCorners = true;
  options.dismissOnDeactivate = false;
  options.dismissOnEscape = false;
  options.graceMs = 500;
  // The pointer passes through the card to whatever lies below, so a card overlapping the sidebar
  // does not end the hover that raised it.
  options.clickThrough = true;
  options.setForeground = false;
  options.fadeIn = true;
  // The 1x1 size is a placeholder; Present measures the item and sets the real bounds before the
  // first show.
  if (!Open(cls, host_->PreviewOwner(), SIZE{1, 1}, IxoPopupAnchor{}, options)) return false;
  SetTooltipsEnabled(false);
  RefreshPalette();
  showTimer_ = WindowTimer(this);
  hideTimer_ = WindowTimer(this);
  return true;
}

// Decides between keeping the card, waiting and presenting at once. The order of the checks
// matters: the item already shown or already waited for is settled first, then suppression, and
// what remains is a new item. An item without a tab counts as the end of the hover.
void IxoTabPreview::ShowFor(const TabPreviewItem& item) {
  if (!host_ || item.tabId <= 0) {
    HoverEnded();
    return;
  }
  if (!EnsureWindow()) return;
  if (visible_ && item.key == current_.key) {
    // The card stays where it is; the new anchor counts from the next move.
    current_.anchor = item.anchor;
    // Coming back to the same item within the hide delay keeps its card up.
    if (hideArmed_) {
      hideTimer_.Stop();
      hideArmed_ = false;
    }
    return;
  }
  // The running delay is left alone, so repeated hover reports for one item do not keep pushing
  // its card back.
  if (showArmed_ && item.key == pending_.key) {
    pending_.anchor = item.anchor;
    return;
  }
  // The suppressed item stays quiet however often it is reported; the first different item lifts
  // the suppression.
  if (!suppressedKey_.empty()) {
    if (suppressedKey_ == item.key) return;
    suppressedKey_.clear();
  }
  // A hide still pending from the previous item would otherwise take down the card about to be
  // shown.
  if (hideArmed_) {
    hideTimer_.Stop();
    hideArmed_ = false;
  }
  pending_ = item;
  // A visible card moves on without a delay, and so does one that left moments ago. If it hid at
  // tick 10000, warmUntil_ is 10300: a hover at 10200 presents at once, one at 10300 waits the
  // full 500 ms.
  if (visible_ || (warmUntil_ != 0 && GetTickCount64() < warmUntil_)) {
    showArmed_ = false;
    showTimer_.Stop();
    Present();
    return;
  }
  showArmed_ = true;
  showTimer_.Start(kShowDelayMs, false);
}

// A visible card gets the hide delay, which further calls do not restart. With no card up,
// Hide(false) runs at once and also ends any warm period.
void IxoTabPreview::HoverEnded() {
  suppressedKey_.clear();
  showArmed_ = false;
  pending_ = TabPreviewItem();
  showTimer_.Stop();
  if (visible_) {
    if (Hwnd() && !hideArmed_) {
      hideArmed_ = true;
      hideTimer_.Start(kHideDelayMs, false);
    }
  } else {
    Hide(false);
  }
}

// Skips the hide delay and leaves no warm period, so the next hover waits the full show delay.
void IxoTabPreview::HideNow() {
  suppressedKey_.clear();
  showArmed_ = false;
  pending_ = TabPreviewItem();
  showTimer_.Stop();
  hideTimer_.Stop();
  hideArmed_ = false;
  Hide(false);
}

void IxoTabPreview::Suppress() {
  // The key must be read before HideNow, which empties both items and suppressedKey_. With nothing
  // shown or pending the key is empty, which means no suppression.
  const std::string key = visible_ ? current_.key : pending_.key;
  HideNow();
  suppressedKey_ = key;
}

void IxoTabPreview::OnTimerFired(UINT_PTR id) {
  if (id == showTimer_.id()) {
    showTimer_.Stop();
    // The armed flag is checked as well as the id, so a tick arriving after the wait was called
    // off does nothing.
    if (showArmed_) {
      showArmed_ = false;
      Present();
    }
  } else if (id == hideTimer_.id()) {
    hideTimer_.Stop();
    if (hideArmed_) {
      hideArmed_ = false;
      // This is the one path that asks for the warm period: the card left because its hover ended,
      // and the next row may follow shortly.
      Hide(true);
    }
  }
}

// Returns the card to its empty state and frees the picture data. pending_ and the timers are left
// to the callers.
void IxoTabPreview::Hide(bool warm) {
  if (moveAnimation_) IxoAnimator::Current().Cancel(std::exchange(moveAnimation_, 0));
  if (Hwnd()) ShowWindow(Hwnd(), SW_HIDE);
  // Read before the flag is cleared, because a warm period starts only if a card was really
  // showing.
  const bool wasVisible = visible_;
  visible_ = false;
  current_ = TabPreviewItem();
  image1_.clear();
  image2_.clear();
  image1Width_ = image1Height_ = image2Width_ = image2Height_ = 0;
  noImage_ = false;
  warmUntil_ = warm && wasVisible ? GetTickCount64() + kWarmMs : 0;
}

RECT IxoTabPreview::Placement(SIZE size) {
  IxoPopupAnchor anchor;
  anchor.rect = current_.anchor;
  if (current_.placement == 1) {
    anchor.side = 0;
    anchor.alignment = 1;
  } else {
    anchor.side = 2;
  }
  anchor.gap = 0;
  anchor.margin = kScreenMargin;
  anchor.flip = true;
  anchor.keepSide = true;  // turns to the other side only where that side has room
  anchor.clamp = true;
  return PlaceRect(anchor, size);
}

void IxoTabPreview::Present() {
  if (!host_ || pending_.tabId <= 0) return;
  // Loading works from pending_, while measuring and painting work from current_ and the loaded
  // pictures; hence load, then copy the item, then measure.
  if (!LoadImages()) {
    Hide(false);
    return;
  }
  if (!EnsureWindow()) return;
  const bool wasVisible = visible_;
  current_ = pending_;
  const std::wstring name = current_.title + L" \u2014 " + WithoutUserInformation(current_.url);
  SetWindowTextW(Hwnd(), name.c_str());
  const RECT target = Placement(Measure());
  SetWindowPos(Hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!wasVisible) {
    // A first showing is placed directly, with no glide from wherever the hidden window last
    // stood.
    SetBounds(target);
    Invalidate();
    Show();
    visible_ = true;
    warmUntil_ = 0;
    return;
  }
  // The start is the window's actual rectangle, so a card redirected in mid-move carries on from
  // where it is.
  RECT start{};
  GetWindowRect(Hwnd(), &start);
  if (moveAnimation_) IxoAnimator::Current().Cancel(std::exchange(moveAnimation_, 0));
  // The new content is painted straight away while the window is still travelling and resizing
  // towards its target.
  Invalidate();
  HWND window = Hwnd();
  // The step callback holds copies of the handle and both rectangles and interpolates position and
  // size together: a left edge going from 100 to 300 is at 200 when t is 0.5.
  moveAnimation_ = IxoAnimator::Current().Start(
      window, kMoveMs, kEaseInOut,
      [window, start, target](double t, RECT*) {
        const int left = Lerp(start.left, target.left, t);
        const int top = Lerp(start.top, target.top, t);
        const int width = Lerp(start.right - start.left, target.right - target.left, t);
        const int height = Lerp(start.bottom - start.top, target.bottom - target.top, t);
        SetWindowPos(window, nullptr, left, top, width, height, SWP_NOACTIVATE | SWP_NOZORDER);
      },
      [this] { moveAnimation_ = 0; });
}

// Copies the engine's pixels into `out`, four bytes each, so 280x175 takes 196,000 bytes. On
// failure the outputs stay untouched. The caller must have checked the host and the framework.
bool IxoTabPreview::FetchTabImage(int tabId, std::vector<uint8_t>* out, int* width, int* height) {
  ixo_framework::IxoFramework* framework = host_->PreviewFramework();
  int32_t w = 0;
  int32_t h = 0;
  const uint32_t* pixels =
      framework->GetTabImagePixels(host_->PreviewEngineWindow(), tabId, &w, &h);
  if (!pixels || w <= 0 || h <= 0) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
  out->assign(bytes, bytes + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  *width = w;
  *height = h;
  return true;
}

// Fills the pictures for pending_ and sets noImage_ where the card is to be text alone. A true
// result does not promise a picture, just that the card can be shown.
bool IxoTabPreview::LoadImages() {
  image1_.clear();
  image2_.clear();
  image1Width_ = image1Height_ = image2Width_ = image2Height_ = 0;
  noImage_ = false;
  if (!host_ || pending_.tabId <= 0) return false;
  if (pending_.textOnly) {
    noImage_ = true;
    return true;
  }
  // A single tab, or any item whose pictures are not allowed, is decided by imageAllowed; a split
  // with pictures allowed is decided by splitTextOnly.
  if (pending_.secondTabId <= 0 || !pending_.imageAllowed) {
    noImage_ = !pending_.imageAllowed;
    if (!pending_.imageAllowed) return true;
  } else {
    noImage_ = pending_.splitTextOnly;
    if (noImage_) return true;
  }
  if (!host_->PreviewFramework() || host_->PreviewEngineWindow() <= 0) {
    noImage_ = true;
    return true;
  }
  // The engine's picture of a tab on our new tab page is its blank page under ours.
  if (!pending_.newTabPage) FetchTabImage(pending_.tabId, &image1_, &image1Width_, &image1Height_);
  // A failed fetch is ignored and leaves that picture empty: a single card then drops its picture
  // area, while a split pane fills it with a plain colour.
  if (pending_.secondTabId > 0 && !pending_.secondNewTabPage) {
    FetchTabImage(pending_.secondTabId, &image2_, &image2Width_, &image2Height_);
  }
  return true;
}

// The title counts for one to two lines and the address for one. With 16-pixel title lines, a
// title wrapping to 48 counts as 32; a gap of 4 and a 14-pixel address make 50. DrawPane lays text
// out by the same rules, so change both together.
int IxoTabPreview::TextBlockHeight(const std::wstring& title, const std::wstring& url, int width) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(12, 600));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  RECT r{0, 0, std::max(1, width), 0};
  IxoDrawText(dc, title.c_str(), static_cast<int>(title.size()), &r,
              DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  int height = std::clamp(static_cast<int>(r.bottom - r.top), static_cast<int>(metrics.tmHeight),
                          static_cast<int>(metrics.tmHeight) * 2);
  if (!url.empty()) {
    SelectObject(dc, fonts().GetUiFont(11, 400));
    TEXTMETRICW small{};
    GetTextMetricsW(dc, &small);
    height += Scale(4) + small.tmHeight;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return height;
}

// Shared by Measure and Paint, so a single card's size and its drawing agree on the picture
// height.
int IxoTabPreview::SinglePictureHeight() const {
  if (noImage_) return 0;
  if (current_.newTabPage) return Scale(kMinPicture);
  if (image1_.empty()) return 0;
  return Scale(TabPreviewPictureHeight(image1Width_, image1Height_));
}

// Must mirror the layout in Paint. Unscaled, a single card with a 158 picture and 50 of text is
// 158 + 20 + 50 = 228 high.
SIZE IxoTabPreview::Measure() {
  const int width = Scale(kCardWidth);
  const TabPreviewItem& item = current_;
  if (item.secondTabId <= 0) {
    return SIZE{width, SinglePictureHeight() + 2 * Scale(kPadY) +
                           TextBlockHeight(item.title, item.url, width - 2 * Scale(kPadX))};
  }
  // Two panes one above the other, each with its own padding, plus one pixel for the divider. The
  // halved picture height is 87, so the pictures take 174.
  if (item.stacked) {
    const int ih = noImage_ ? 0 : 2 * Scale(kMaxPicture / 2);
    const int textWidth = width - 2 * Scale(kPadX);
    return SIZE{width, ih + 4 * Scale(kPadY) + TextBlockHeight(item.title, item.url, textWidth) +
                           TextBlockHeight(item.secondTitle, item.secondUrl, textWidth) + 1};
  }
  // Side by side, one pixel goes to the divider: (280 - 1) / 2 = 139 per pane, less 24 of padding,
  // leaves 115 for text. The taller text block sets the height for both panes.
  const int paneText = (width - 1) / 2 - 2 * Scale(kPadX);
  const int ih = noImage_ ? 0 : Scale(kMaxPicture);
  return SIZE{width, ih + 2 * Scale(kPadY) +
                         std::max(TextBlockHeight(item.title, item.url, paneText),
                                  TextBlockHeight(item.secondTitle, item.secondUrl, paneText))};
}

// The new tab page as it shows: the emblem above the search box, on the
// page's ground, parted from the title by a line.
void IxoTabPreview::DrawNewTabPicture(HDC dc, const RECT& area) {
  const IxoPalette& p = palette();
  Fill(dc, area, p.card);
  const int w = area.right - area.left;
  const int h = area.bottom - area.top;
  // The sizes follow the area's height. For 280x116 unscaled: emblem 46, search box 19, gap 11,
  // and the 40 left over is split so that the emblem starts 20 down.
  const int side = std::min(h * 2 / 5, Scale(56));
  const int searchHeight = std::max(Scale(12), h / 6);
  const int gap = h / 10;
  const int top = area.top + (h - side - gap - searchHeight) / 2;
  const int middle = area.left + w / 2;
  // The right edge is counted from the left one, so an odd side keeps its full width despite the
  // halving.
  const RECT logo{middle - side / 2, top, middle - side / 2 + side, top + side};
  PaintEmblemMask(dc, logo, current_.incognito ? NewTabIncognitoEmblemMask() : NewTabEmblemMask(),
                  p.text);
  const int searchWidth = std::min(w - 2 * Scale(kPadX), w * 3 / 5);
  const RECT search{middle - searchWidth / 2, logo.bottom + gap, middle + searchWidth / 2,
                    logo.bottom + gap + searchHeight};
  StrokeRoundRect(dc, &search, searchHeight / 2, p.border, 1);
  Fill(dc, RECT{area.left, area.bottom - 1, area.right, area.bottom}, p.divider);
}

// Draws the picture area, if `ih` is above zero, and the text below it. current_ supplies just the
// incognito emblem choice; the rest comes through the arguments, so the same code serves either
// pane of a split.
void IxoTabPreview::DrawPane(HDC dc, const RECT& r, int ih, const std::vector<uint8_t>& image,
                             int width, int height, bool newTabPage, const std::wstring& title,
                             const std::wstring& url) {
  int textTop = r.top;
  if (ih > 0) {
    const RECT area{r.left, r.top, r.right, r.top + ih};
    if (newTabPage) {
      DrawNewTabPicture(dc, area);
    } else if (image.empty() || width <= 0 || height <= 0) {
      Fill(dc, area, palette().hover);
    } else {
      // The picture covers the area with its proportions kept, anchored at the top left, and the
      // excess is clipped. A 1600x1000 picture in a 139x175 pane is drawn 280 wide and its left
      // 139 show; a tall picture loses its bottom instead.
      const double a = static_cast<double>(width) / std::max(1, height);
      const int areaWidth = area.right - area.left;
      const double b = static_cast<double>(areaWidth) / ih;
      RECT dest = area;
      if (a > b) dest.right = dest.left + static_cast<int>(ih * a + 0.5);
      if (a < b) dest.bottom = dest.top + static_cast<int>(areaWidth / a + 0.5);
      DrawBitmapScaled(dc, dest, area, image, width, height);
    }
    textTop = area.bottom;
  }
  const RECT box{r.left + Scale(kPadX), textTop + Scale(kPadY), r.right - Scale(kPadX),
                 r.bottom - Scale(kPadY)};
  // With no room left inside the padding, the text is skipped.
  if (box.right <= box.left || box.bottom <= box.top) return;
  HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(12, 600));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  RECT measured{0, 0, box.right - box.left, 0};
  IxoDrawText(dc, title.c_str(), static_cast<int>(title.size()), &measured,
              DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  // The upper limit of two lines is what makes the ellipsis in kTitleFormat appear on longer
  // titles.
  const int titleHeight =
      std::clamp(static_cast<int>(measured.bottom), static_cast<int>(metrics.tmHeight),
                 static_cast<int>(metrics.tmHeight) * 2);
  RECT titleRect{box.left, box.top, box.right, std::min(box.bottom, box.top + titleHeight)};
  SetTextColor(dc, palette().text);
  IxoDrawText(dc, title.c_str(), static_cast<int>(title.size()), &titleRect, kTitleFormat);
  const int urlTop = titleRect.bottom + Scale(4);
  if (!url.empty() && urlTop < box.bottom) {
    SelectObject(dc, fonts().GetUiFont(11, 400));
    // The shortening measures text through this same DC, so the address font has to be selected
    // before it.
    const std::wstring shown = HoverCardAddressLine(
        url, box.right - box.left, [dc](std::wstring_view t) { return SingleLineTextWidth(dc, t); });
    RECT urlRect{box.left, urlTop, box.right, box.bottom};
    SetTextColor(dc, palette().textSecondary);
    IxoDrawText(dc, shown.c_str(), static_cast<int>(shown.size()), &urlRect,
                DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, old);
}

// Repaints the whole client area, whatever part is dirty, using the same three layouts as Measure.
void IxoTabPreview::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  Fill(dc, client, palette().popupBackground);
  SetBkMode(dc, TRANSPARENT);
  const TabPreviewItem& item = current_;
  if (item.secondTabId <= 0) {
    DrawPane(dc, client, SinglePictureHeight(), image1_, image1Width_, image1Height_,
             item.newTabPage, item.title, item.url);
  } else if (item.stacked) {
    const int ih = noImage_ ? 0 : Scale(kMaxPicture / 2);
    // `d` is the divider's row: the first pane's text, picture and padding. The second pane starts
    // one pixel below it.
    const int d = client.top +
                  TextBlockHeight(item.title, item.url, client.right - client.left - 2 * Scale(kPadX)) +
                  ih + 2 * Scale(kPadY);
    DrawPane(dc, RECT{client.left, client.top, client.right, d}, ih, image1_, image1Width_,
             image1Height_, item.newTabPage, item.title, item.url);
    DrawPane(dc, RECT{client.left, d + 1, client.right, client.bottom}, ih, image2_, image2Width_,
             image2Height_, item.secondNewTabPage, item.secondTitle, item.secondUrl);
    Fill(dc, RECT{client.left, d, client.right, d + 1}, palette().divider);
  } else {
    // At a width of 280 the divider is at 139, leaving 139 pixels on the left and 140 on the
    // right.
    const int mid = client.left + (client.right - client.left - 1) / 2;
    const int ih = noImage_ ? 0 : Scale(kMaxPicture);
    DrawPane(dc, RECT{client.left, client.top, mid, client.bottom}, ih, image1_, image1Width_,
             image1Height_, item.newTabPage, item.title, item.url);
    DrawPane(dc, RECT{mid + 1, client.top, client.right, client.bottom}, ih, image2_,
             image2Width_, image2Height_, item.secondNewTabPage, item.secondTitle, item.secondUrl);
    Fill(dc, RECT{mid, client.top, mid + 1, client.bottom}, palette().divider);
  }
  OutlineWhenSquare(dc, client);
}

// Text and picture heights depend on the scale, so a visible card is measured and placed again. A
// hidden one is measured when it is next presented.
void IxoTabPreview::OnDpiChanged(int) {
  if (!visible_) return;
  SetBounds(Placement(Measure()));
  Invalidate();
}

void IxoTabPreview::ResolvePalette(IxoPalette* out) {
  if (host_) {
    *out = host_->PreviewPalette();
  } else {
    IxoPopover::ResolvePalette(out);
  }
}

TabPreviewItem IxoTabPreviewCards::ItemOf(const TabHoverInfo& info) {
  TabPreviewItem item;
  item.key = info.identifier;
  item.tabId = info.tabId;
  item.title = info.title;
  item.url = info.url;
  // The active tab's page is on screen already.
  item.textOnly = info.secondTabId <= 0 && info.firstPaneActive;
  item.imageAllowed = info.urlLine;
  item.secondTabId = info.secondTabId;
  item.secondTitle = info.secondTitle;
  item.secondUrl = info.secondUrl;
  // One active pane is enough to make a split text only, for both panes.
  item.splitTextOnly = info.firstPaneActive || info.secondPaneActive;
  item.newTabPage = info.newTabPage;
  item.secondNewTabPage = info.secondNewTabPage;
  item.incognito = info.incognito;
  item.stacked = info.stacked;
  item.anchor = info.anchor;
  item.placement = info.placement;
  return item;
}

void IxoTabPreviewCards::PresentTabCard(const TabHoverInfo& info) {
  if (!preview_) {
    preview_ = std::make_unique<IxoTabPreview>(host_);
  } else {
    // The window may show another Space, or its theme, since the card was made.
    preview_->RefreshPalette();
  }
  // This clears the flag here but not the key held inside the preview, so ShowFor still keeps the
  // card down for the suppressed item.
  suppressed_ = false;
  preview_->ShowFor(ItemOf(info));
}

// While a menu holds the suppression this returns early, because HoverEnded would clear the
// suppressed key and let the same row raise its card again.
void IxoTabPreviewCards::HideTabCard() {
  if (!preview_) return;
  // While the menu's loop runs the pointer has left the shell for it.
  if (suppressed_ && (holdForMenu_ || IsInModalLoop(host_->PreviewOwner()) > 0)) return;
  suppressed_ = false;
  preview_->HoverEnded();
}

}  // namespace ixo_client
