#include "ixo_shell_paint.h"

#include <algorithm>
#include <cmath>

#include "ixo_builtin_icons.h"
#include "ixo_extension_icons.h"
#include "ixo_fonts.h"
#include "ixo_glyph_masks.h"
#include "ixo_i18n.h"
#include "ixo_shapes.h"
#include "ixo_tab_recency.h"
#include "ixo_text_draw.h"
#include "ixo_text_util.h"

namespace ixo_client {
namespace {

bool Present(const RECT& r) { return r.left < r.right; }
bool Tile(const RECT& r) { return r.left < r.right && r.top < r.bottom; }
bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

constexpr COLORREF kWhite = 0xFFFFFF;

class ChromePainter {
 public:
  ChromePainter(HDC dc, const ShellPaintInput& in)
      : dc_(dc), in_(in), l_(*in.layout), window_(in.palette), page_(ChromePagePalette(in)) {
    clipped_ = GetClipBox(dc_, &clip_);
  }

  ShellChromeResult Run();

 private:
  int S(int v) const { return MulDiv(v, in_.dpi, 96); }
  bool Hovered(int index) const {
    return in_.hoverKind == kHoverChromeButton && in_.hoverIndex == index;
  }
  const IxoPalette& Its(const RECT& r) const {
    return InsideHeader(r, l_.contentHeader) ? page_ : window_;
  }
  void Text(const wchar_t* text, RECT r, COLORREF colour, UINT format, HFONT font = nullptr) {
    HGDIOBJ old = font ? SelectObject(dc_, font) : nullptr;
    SetTextColor(dc_, colour);
    IxoDrawText(dc_, text, -1, &r, format);
    if (old) SelectObject(dc_, old);
  }
  void Glyph(const RECT& box, const wchar_t* glyph, int px, COLORREF colour) {
    if (DrawGlyph(dc_, &box, glyph, px, colour)) return;
    Text(glyph, box, colour, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  }
  void Mask(const CoverageMask* mask, const RECT& box, int size, COLORREF colour) {
    if (!mask || size < 1) return;
    const std::vector<uint8_t> pixels = ScaleGlyphMask(*mask, colour, size);
    BlendPixels(dc_, &box, pixels.data(), size, size);
  }
  // A partial repaint passes over what lies outside its clip, read once.
  bool Visible(const RECT& r) const {
    if (!Tile(r) || clipped_ == NULLREGION) return false;
    RECT met{};
    return clipped_ == ERROR || IntersectRect(&met, &r, &clip_);
  }
  void Background();
  void CardShadow();
  void Header();
  void Toolbar();
  void Update();
  void AddressField();
  void AddressText();
  void PinnedExtensions();
  void FieldButtons();
  void Sidebar();
  void Avatar();
  void Footer();
  bool FieldButtonsVisible() const {
    return (!in_.presentedMarked && in_.address.pointerOverField) || in_.siteInfoOpen ||
           in_.address.linkCopied;
  }
  // Where the not-secure cue shows: the chip when it has room, else the page
  // icon; empty while the cue is off.
  RECT SecurityCue() const {
    return SecurityCueRect(in_.securityCue, in_.address.hasFocus, in_.address.displayText,
                           l_.pageIcon, in_.notSecureChip);
  }
  bool ChipShown() const { return Present(in_.notSecureChip) && Present(SecurityCue()); }

  HDC dc_;
  RECT clip_{};
  int clipped_ = ERROR;
  const ShellPaintInput& in_;
  const IxoShellLayout& l_;
  const IxoPalette& window_;
  IxoPalette page_;
  COLORREF fieldFill_ = 0;
  ShellChromeResult out_;
};

void ChromePainter::Background() {
  const RECT& clip = clip_;
  const bool clipped = clipped_ != ERROR;
  RECT overlap{};
  // The page's rectangle is left out only where the repaint reaches it.
  if (clipped && Present(l_.content) && Inside(clip, l_.content)) return;
  if (clipped && !IntersectRect(&overlap, &clip, &l_.content)) {
    FillSolidRect(dc_, &l_.window, window_.background);
    return;
  }
  const int saved = SaveDC(dc_);
  if (Present(l_.content)) {
    ExcludeClipRect(dc_, l_.content.left, l_.content.top, l_.content.right, l_.content.bottom);
  }
  FillSolidRect(dc_, &l_.window, window_.background);
  RestoreDC(dc_, saved);
}

void ChromePainter::CardShadow() {
  if (!Present(l_.content)) return;
  const int r = S(8);
  RECT card{};
  if (l_.pageMargin >= 1) {
    card = l_.pane;
  } else if (l_.content.left > 0 && l_.mode != kIxoShellLayoutComfortable) {
    const int top = Present(l_.contentHeader) ? l_.contentHeader.top : l_.content.top;
    card = RECT{l_.content.left, top, l_.content.right + 2 * r, l_.content.bottom};
  } else {
    return;
  }
  RECT reach = card;
  InflateRect(&reach, 3, 3);
  if (!Visible(reach)) return;
  static constexpr int kWeights[3] = {4, 8, 14};
  for (int i = 0; i < 3; ++i) {
    const int grow = 3 - i;
    RECT ring = card;
    InflateRect(&ring, grow, grow);
    ring.top += 1;
    StrokeRoundRect(dc_, &ring, r + grow, BlendRgb(window_.ink, window_.background, kWeights[i]),
                    1);
  }
  RECT edge = card;
  InflateRect(&edge, 1, 1);
  StrokeRoundRect(dc_, &edge, r + 1, window_.border, 1);
}

void ChromePainter::Header() {
  const RECT& h = l_.contentHeader;
  if (!Present(h)) return;
  const int r = S(8);
  if (!Visible(RECT{h.left, h.top, h.right + 2 * r, h.bottom})) return;
  if (l_.pageMargin >= 1) {
    FillRoundRect(dc_, &h, r, page_.surface);
    const RECT square{h.left, h.top + r, h.right, h.bottom};
    FillSolidRect(dc_, &square, page_.surface);
  } else if (l_.mode != kIxoShellLayoutComfortable && h.left != 0) {
    const RECT wide{h.left, h.top, h.right + 2 * r, h.bottom};
    FillRoundRect(dc_, &wide, r, page_.surface);
    const RECT square{h.left, h.top + r, h.right, h.bottom};
    FillSolidRect(dc_, &square, page_.surface);
  } else {
    FillSolidRect(dc_, &h, page_.surface);
  }
  const RECT line{h.left, h.bottom - 1, h.right, h.bottom};
  FillSolidRect(dc_, &line, page_.divider);
}

void ChromePainter::Toolbar() {
  struct Item {
    RECT rect;
    const wchar_t* glyph;
    int index;
  };
  const Item items[] = {
      {l_.back, L"\xE72B", kChromeBack},
      {l_.forward, L"\xE72A", kChromeForward},
      {l_.reload, in_.address.loading ? L"\xE711" : L"\xE72C", kChromeReload},
      {l_.searchTabs, L"\xE721", kChromeSearchTabs},
      {in_.parts ? in_.parts->NewTabRect() : RECT{}, L"\xE710", kChromeNewTab},
      {l_.appMenu, L"\xE712", kChromeAppMenu},
  };
  for (const Item& item : items) {
    if (!Visible(item.rect)) continue;
    int style = Hovered(item.index) ? kGlyphTilePlain : 0;
    if ((item.index == kChromeBack && !in_.address.canGoBack) ||
        (item.index == kChromeForward && !in_.address.canGoForward)) {
      style = kGlyphTileMuted;
    } else if (item.index == kChromeAppMenu && in_.appMenuOpen) {
      style = kGlyphTileTinted;
    }
    const IxoPalette& p = Its(item.rect);
    DrawGlyphTile(dc_, item.rect, item.glyph, style, p, p.text, S(16), S(4));
  }
}

void ChromePainter::Update() {
  if (!Visible(l_.update)) return;
  const IxoPalette& p = Its(l_.update);
  FillRoundRect(dc_, &l_.update, S(6), Hovered(kChromeUpdate) ? p.accentHover : p.accent);
  Text(I18nString("sidebar.updateReminder.updateButton"), l_.update, p.onAccent,
       DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX,
       in_.fonts.updateButton);
}

void ChromePainter::AddressField() {
  const RECT& f = l_.urlField;
  fieldFill_ = page_.card;
  if (!Present(f)) return;
  const int r = S(8);
  if (in_.address.hasFocus) {
    FillRoundRect(dc_, &f, r, page_.card);
    StrokeRoundRect(dc_, &f, r, page_.borderStrong, 1);
    const RECT bar{f.left + r, f.bottom - S(2), f.right - r, f.bottom};
    FillSolidRect(dc_, &bar, window_.accent);
    fieldFill_ = page_.card;
  } else {
    auto inside = [&f](const RECT& b) {
      return Present(b) && b.left >= f.left && b.right <= f.right && b.top >= f.top &&
             b.bottom <= f.bottom;
    };
    const bool overButton = (Hovered(kChromeReader) && inside(l_.reader)) ||
                            (Hovered(kChromeCopyLink) && inside(l_.copyLink)) ||
                            (Hovered(kChromeSiteMenu) && inside(l_.siteInfo));
    fieldFill_ = in_.address.pointerOverField && !overButton
                     ? BlendRgb(page_.ink, page_.card, 18)
                     : page_.hoverAlt;
    FillRoundRect(dc_, &f, r, fieldFill_);
  }
  if (ChipShown()) {
    COLORREF fill, text;
    if (in_.highContrast) {
      fill = page_.raised;
      text = page_.text;
    } else {
      fill = page_.dark ? BlendRgb(kWhite, page_.card, 52) : kWhite;
      text = in_.danger ? (page_.dark ? 0xABB4FF : 0x1C2BC4)
                        : (page_.dark ? 0xF2F2F2 : 0x1F1F1F);
    }
    const RECT& chip = in_.notSecureChip;
    const int radius = (chip.bottom - chip.top) / 2;
    FillRoundRect(dc_, &chip, radius, fill);
    StrokeRoundRect(dc_, &chip, radius, BlendRgb(page_.ink, fill, 28), 1);
    const int middle = (chip.top + chip.bottom) / 2;
    const RECT glyph{chip.left + S(8), middle - S(8), chip.left + S(8) + S(16), middle + S(8)};
    Glyph(glyph, L"\xE7BA", S(16), text);
    const RECT label{glyph.right + S(5), chip.top, chip.right - S(10), chip.bottom};
    Text(I18nString("addressBar.notSecure"), label, text,
         DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP, in_.fonts.notSecure);
  } else if (Present(SecurityCue())) {
    Glyph(l_.pageIcon, L"\xE7BA", S(16), page_.text);
  } else if (Present(l_.pageIcon)) {
    Glyph(l_.pageIcon, L"\xED1A", S(16), page_.textSecondary);
  }
  if (in_.parts) in_.parts->PaintAddressChips(dc_);
}

void ChromePainter::AddressText() {
  if (!in_.paintAddressText || !Present(l_.urlField)) return;
  const RECT& f = l_.urlField;
  const bool empty = in_.address.displayText.empty();
  const wchar_t* text =
      !empty ? in_.address.displayText.c_str()
             : I18nString(in_.address.keywordMode ? "addressBar.keywordSearch.queryPlaceholder"
                                                  : "addressBar.configuration.defaultPlaceholder");
  int left = ChipShown()                ? in_.notSecureChip.right + S(8)
             : Present(l_.pageIcon) ? l_.pageIcon.right + S(4)
                                    : f.left + S(12);
  left += in_.address.leadingChipWidth;
  int right = f.right;
  auto lower = [&](const RECT& r) {
    if (Present(r) && r.left > f.left && r.left < right) right = r.left;
  };
  const bool buttons = FieldButtonsVisible();
  if (buttons || in_.readerPanelShown) lower(l_.reader);
  if (buttons) {
    lower(l_.copyLink);
    lower(l_.siteInfo);
  }
  lower(l_.pinnedExtensions);
  lower(l_.extensions);
  right -= S(8) + in_.address.trailingChipWidth;
  Text(text, RECT{left, f.top, right, f.bottom}, empty ? page_.textSecondary : page_.text,
       DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS | DT_NOPREFIX, in_.fonts.chrome);
}

void ChromePainter::PinnedExtensions() {
  const RECT& area = l_.pinnedExtensions;
  if (!Present(area)) return;
  const int n = static_cast<int>(in_.pinnedExtensions.size());
  for (int j = 0; j < n; ++j) {
    RECT rect{};
    if (!in_.pinnedExtensionRects.empty()) {
      if (j >= static_cast<int>(in_.pinnedExtensionRects.size())) break;
      rect = in_.pinnedExtensionRects[j];
    } else {
      if (j >= l_.pinnedExtensionCount) break;
      const int left = area.left + (l_.pinnedExtensionSize + l_.pinnedExtensionGap) * j;
      rect = RECT{left, area.top, left + l_.pinnedExtensionSize, area.bottom};
    }
    const PinnedExtensionIcon& icon = in_.pinnedExtensions[j];
    if (in_.hoverKind == kHoverPinnedExtension && in_.hoverIndex == j) {
      FillRoundRect(dc_, &rect, S(4), page_.hover);
    }
    if (icon.pixels.empty()) {
      HGDIOBJ old = in_.fonts.extensionGlyph ? SelectObject(dc_, in_.fonts.extensionGlyph)
                                             : nullptr;
      Glyph(rect, L"\xEA86", S(16), page_.textSecondary);
      if (old) SelectObject(dc_, old);
      continue;
    }
    const POINT c{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    const bool inField = PtInRect(&l_.urlField, c) != FALSE;
    const COLORREF backdrop = inField ? fieldFill_ : page_.card;
    const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    const RECT box{cx - S(8), cy - S(8), cx - S(8) + S(16), cy - S(8) + S(16)};
    std::vector<uint8_t> pixels = icon.pixels;
    if (icon.greyed) {
      // BGRA: each colour channel becomes (alpha + 4 luma) / 5.
      for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const int luma = (54 * pixels[i + 2] + 183 * pixels[i + 1] + 19 * pixels[i]) >> 8;
        const uint8_t g = static_cast<uint8_t>((pixels[i + 3] + 4 * luma) / 5);
        pixels[i] = pixels[i + 1] = pixels[i + 2] = g;
      }
    }
    DrawFaviconOver(dc_, box, pixels, icon.width, icon.height, backdrop);
    ExtensionActionState badge;
    badge.badgeText = icon.badge;
    badge.badgeBackground = icon.badgeFill;
    badge.badgeTextColor = icon.badgeText;
    DrawExtensionBadge(dc_, box, badge, in_.fonts.badge, in_.dpi);
  }
}

void ChromePainter::FieldButtons() {
  const bool visible = FieldButtonsVisible();
  if (Tile(l_.reader) && (visible || in_.readerPanelShown)) {
    const int style = in_.readerPanelShown ? kGlyphTileAccent
                                           : (Hovered(kChromeReader) ? kGlyphTilePlain : 0);
    DrawGlyphTile(dc_, l_.reader, L"\xE736", style, page_, page_.textSecondary, S(16), S(4));
  }
  if (!visible) return;
  if (Tile(l_.copyLink)) {
    DrawGlyphTile(dc_, l_.copyLink, in_.address.linkCopied ? L"\xE73E" : L"\xE71B",
                  Hovered(kChromeCopyLink) ? kGlyphTilePlain : 0, page_, page_.textSecondary,
                  S(16), S(4));
  }
  if (Tile(l_.siteInfo)) {
    const int style = in_.siteInfoOpen ? kGlyphTileTinted
                                       : (Hovered(kChromeSiteMenu) ? kGlyphTilePlain : 0);
    DrawGlyphTile(dc_, l_.siteInfo, L"\xE9E9", style, page_, page_.textSecondary, S(16), S(4));
  }
}

void ChromePainter::Sidebar() {
  if (in_.sidebarHidden && !in_.sidebarRouted) return;
  if (!in_.parts) return;
  in_.parts->PaintStrip(dc_, l_, window_);
  const bool follow = in_.hasPageColor && !in_.readerShown;
  in_.parts->PaintSidebar(dc_, l_, window_, follow ? &page_ : nullptr);
  in_.parts->PaintExtensionShelf(dc_, l_, window_);
  if (!in_.agentFallback && !in_.agentName.empty() && Present(l_.agentTitle)) {
    RECT line = l_.agentTitle;
    OffsetRect(&line, 0, S(8));
    const std::wstring text = in_.agentName + L"\u2019s tabs";
    Text(text.c_str(), line, window_.textSecondary, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
         in_.fonts.sidebar);
  }
}

void ChromePainter::Avatar() {
  out_.avatarRect = RECT{};
  if (!Present(l_.profile)) return;
  const IxoPalette& p = Its(l_.profile);
  const int side = S(24);
  const int cx = (l_.profile.left + l_.profile.right) / 2;
  const int cy = (l_.profile.top + l_.profile.bottom) / 2;
  const RECT box{cx - side / 2, cy - side / 2, cx - side / 2 + side, cy - side / 2 + side};
  if (!in_.avatarSuppressed && !in_.avatarPixels.empty() && in_.avatarSize > 0 &&
      in_.avatarPixels.size() >= static_cast<size_t>(in_.avatarSize) * in_.avatarSize * 4) {
    // Outside the clip the picture is where it was; its ring is not made.
    if (!Visible(box)) {
      out_.avatarRect = box;
      return;
    }
    const std::vector<uint8_t> ringed =
        AvatarWithRing(in_.avatarPixels, in_.avatarSize, in_.dpi, p.ink, p.dark);
    if (BlendPixels(dc_, &box, ringed.data(), in_.avatarSize, in_.avatarSize)) {
      out_.avatarRect = box;
      return;
    }
  }
  Glyph(box, L"\xE77B", S(16), p.textSecondary);
}

void ChromePainter::Footer() {
  if (Visible(l_.downloads)) {
    const IxoPalette& p = Its(l_.downloads);
    const bool hovered = Hovered(kChromeDownloads);
    const int style = hovered ? kGlyphTilePlain : 0;
    FillGlyphTile(dc_, l_.downloads, style, p, S(4));
    const int cx = (l_.downloads.left + l_.downloads.right) / 2;
    const int cy = (l_.downloads.top + l_.downloads.bottom) / 2;
    const int side = S(24);
    const RECT box{cx - side / 2, cy - side / 2, cx - side / 2 + side, cy - side / 2 + side};
    const COLORREF glyph = GlyphTileColour(style, p, p.text);
    const COLORREF backdrop = hovered ? p.hover : p.background;
    if (in_.parts) {
      in_.parts->PaintDownloadsIndicator(dc_, box, glyph, p.accent, backdrop, in_.dpi);
    }
  }
  if (Visible(l_.archive)) {
    const IxoPalette& p = Its(l_.archive);
    const bool muted = in_.incognito || in_.spaceId.rfind("space.incognito.", 0) == 0;
    const int style = muted ? kGlyphTileMuted : (Hovered(kChromeArchive) ? kGlyphTilePlain : 0);
    DrawGlyphTile(dc_, l_.archive, L"\xE7B8", style, p, p.text, S(16), S(4));
  }
  if (Visible(l_.auxButton)) {
    const IxoPalette& p = Its(l_.auxButton);
    if (Hovered(kChromeAux)) FillRoundRect(dc_, &l_.auxButton, S(4), p.hover);
    const int w = l_.auxButton.right - l_.auxButton.left;
    Mask(BirdGlyphMask(), l_.auxButton, w, p.ink);
  }
  if (Visible(l_.extensions)) {
    const IxoPalette& p = Its(l_.extensions);
    DrawGlyphTile(dc_, l_.extensions, L"\xEA86",
                  Hovered(kChromeExtensions) ? kGlyphTilePlain : 0, p, p.text, S(16), S(4));
  }
  if (Visible(l_.feedback)) {
    const IxoPalette& p = Its(l_.feedback);
    const bool hovered = Hovered(kChromeFeedback);
    if (hovered) FillPill(dc_, &l_.feedback, p.hover);
    StrokePill(dc_, &l_.feedback, p.border, std::max(1, S(1)));
    const int cx = (l_.feedback.left + l_.feedback.right) / 2;
    const int cy = (l_.feedback.top + l_.feedback.bottom) / 2;
    const RECT box{cx - S(8), cy - S(8), cx - S(8) + S(16), cy - S(8) + S(16)};
    Mask(BugGlyphMask(), box, S(16),
         GlyphTileColour(hovered ? kGlyphTilePlain : 0, p, p.text));
  }
  if (Visible(l_.chat)) {
    const IxoPalette& p = window_;
    FillPill(dc_, &l_.chat, Hovered(kChromeChat) ? p.accentHover : p.accent);
    const int middle = (l_.chat.top + l_.chat.bottom) / 2;
    const RECT icon{l_.chat.left + S(1), middle - S(11), l_.chat.left + S(1) + S(22),
                    middle + S(11)};
    Mask(GhostGlyphMask(), icon, S(22), p.onAccent);
    const RECT label{icon.right + S(2), l_.chat.top, l_.chat.right - S(8), l_.chat.bottom};
    Text(I18nString("sidebar.chat"), label, p.onAccent, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
         in_.fonts.chat);
  }
}

ShellChromeResult ChromePainter::Run() {
  out_.pageColor = in_.pageColor;
  out_.pageAmount = in_.pageAmount;
  IxoChromeParts* parts = in_.parts;
  Background();                                                        // 1
  CardShadow();                                                        // 2
  BookmarksBarInput bar;                                               // 3
  bar.bar = l_.bookmarksBar;
  bar.palette = window_;
  bar.pageColor = in_.pageColor;
  bar.dpi = in_.dpi;
  bar.font = in_.fonts.sidebar;
  bar.entries = &in_.bookmarks;
  if (parts) {
    bar.drawIconRef = [parts](HDC dc, const RECT& r, const std::string& ref, COLORREF c) {
      parts->DrawIconRef(dc, r, ref, c);
    };
  }
  if (!in_.bookmarksBarKept) out_.bookmarks = PaintBookmarksBar(dc_, bar);
  SetBkMode(dc_, TRANSPARENT);                                         // 4
  HGDIOBJ oldFont = in_.fonts.chrome ? SelectObject(dc_, in_.fonts.chrome) : nullptr;
  Header();                                                            // 5
  if (parts) {                                                         // 6
    parts->PaintTopBarExtras(dc_, in_.paintCaptionButtons);
    // A repaint only of the sidebar below the top bar leaves the island as it is.
    const RECT& pr = in_.paintRect;
    const bool sidebarOnly = pr.left < pr.right && pr.top < pr.bottom &&
                             pr.right <= l_.sidebar.right && pr.top >= l_.titleBand.bottom;
    if (!in_.sidebarRouted && !sidebarOnly) parts->UpdateCaption();
  }
  if (Visible(l_.appIcon) && in_.appIconPixels &&                     // 7
      in_.appIconPixels->size() >= 256u * 256u * 4u) {
    RECT icon = l_.appIcon;
    InflateRect(&icon, -S(6), -S(6));
    DrawPixelsScaled(dc_, &icon, in_.appIconPixels->data(), 256, 256);
  }
  Toolbar();                                                           // 8
  if (parts && Present(l_.agentStatus)) {                              // 9
    parts->PaintAgentStatus(dc_, l_.agentStatus, Its(l_.agentStatus),
                            Hovered(kChromeAgentStatus));
  }
  Update();                                                            // 10
  if (Visible(l_.sidebarToggle)) {                                     // 11
    const IxoPalette& p = Its(l_.sidebarToggle);
    DrawGlyphTile(dc_, l_.sidebarToggle, in_.sidebarHidden ? L"\xE8A0" : L"\xE89F",
                  Hovered(kChromeSidebarToggle) ? kGlyphTilePlain : 0, p, p.text, S(16), S(4));
  }
  if (parts && !in_.sidebarRouted && !in_.resizeSnapshot) parts->LayoutAddressField();  // 12
  AddressField();                                                      // 13
  AddressText();                                                       // 14
  PinnedExtensions();                                                  // 15
  FieldButtons();                                                      // 16
  Sidebar();                                                           // 17
  if (parts && in_.hasMediaCard) parts->PaintMediaCard(dc_, l_.miniPlayer, window_);  // 18
  Avatar();                                                            // 19
  Footer();                                                            // 20-25
  if (parts && (in_.sidebarRouted || !in_.floatingVisible)) {          // 26
    parts->PaintStripOverlay(dc_, l_);
  }
  if (oldFont) SelectObject(dc_, oldFont);                             // 27
  return out_;
}

}  // namespace

void IxoChromeParts::PaintDownloadsIndicator(HDC dc, const RECT& box, COLORREF glyph, COLORREF,
                                             COLORREF, int dpi) {
  const CoverageMask* mask = DownloadGlyphMask();
  if (!mask) return;
  const int size = MulDiv(16, dpi, 96);
  const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const RECT r{cx - size / 2, cy - size / 2, cx - size / 2 + size, cy - size / 2 + size};
  const std::vector<uint8_t> pixels = ScaleGlyphMask(*mask, glyph, size);
  BlendPixels(dc, &r, pixels.data(), size, size);
}

int ChatLabelRoom(int dpi) {
  // The pill less the ghost, the gaps beside it and the right padding.
  auto s = [dpi](int v) { return MulDiv(v, dpi, 96); };
  return s(58) - s(1) - s(22) - s(2) - s(8);
}

HFONT CreateChatLabelFont(int dpi, const std::wstring& text) {
  // The pill is as wide in every language and on every system; where the UI
  // face is wider than the one it was drawn for (a substitute face), the label
  // steps down rather than losing its last letters.
  HDC dc = GetDC(nullptr);
  const int room = ChatLabelRoom(dpi);
  for (int px = 13; px > 9 && dc; --px) {
    HFONT font = CreateUiFont(dpi, px, FW_SEMIBOLD);
    if (!font) break;
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    const bool measured =
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size) != FALSE;
    SelectObject(dc, old);
    if (!measured || size.cx <= room) {
      ReleaseDC(nullptr, dc);
      return font;
    }
    DeleteObject(font);
  }
  if (dc) ReleaseDC(nullptr, dc);
  return CreateUiFont(dpi, dc ? 9 : 13, FW_SEMIBOLD);
}

const ShellChromeFonts& ShellPaintFonts::For(int dpi) {
  const std::wstring chatText = I18nString("sidebar.chat");
  if (dpi == dpi_ && fonts_.chrome && chatText == chatText_) return fonts_;
  Release();
  dpi_ = dpi;
  chatText_ = chatText;
  fonts_.chrome = CreateUiFont(dpi, 13, FW_NORMAL);
  fonts_.sidebar = CreateUiFont(dpi, 13, FW_NORMAL);
  fonts_.chat = CreateChatLabelFont(dpi, chatText);
  fonts_.extensionGlyph = CreateIconFont(dpi, 16);
  fonts_.badge = CreateUiFont(dpi, 9, FW_BOLD);
  fonts_.updateButton = CreateUiFont(dpi, 12, 600);
  return fonts_;
}

void ShellPaintFonts::Release() {
  for (HFONT f : {fonts_.chrome, fonts_.sidebar, fonts_.chat,
                  fonts_.extensionGlyph, fonts_.badge, fonts_.updateButton}) {
    if (f) DeleteObject(f);
  }
  fonts_ = ShellChromeFonts{};
  dpi_ = 0;
}

bool InsideHeader(const RECT& rect, const RECT& header) {
  if (header.left >= header.right || header.top >= header.bottom) return false;
  return rect.left >= header.left && rect.right <= header.right && rect.top >= header.top &&
         rect.bottom <= header.bottom;
}

IxoPalette ChromePagePalette(const ShellPaintInput& in) {
  IxoPalette page = in.palette;
  const int mode = in.layout ? in.layout->mode : kIxoShellLayoutBalanced;
  if (in.pageColor && mode != kIxoShellLayoutPerformance) {
    PaletteOnBackground(&page, in.palette, *in.pageColor);
  }
  return page;
}

std::vector<uint8_t> AvatarWithRing(const std::vector<uint8_t>& pixels, int size, int dpi,
                                    COLORREF ring, bool dark) {
  std::vector<uint8_t> out = pixels;
  const double radius = MulDiv(12, dpi, 96) * (size / static_cast<double>(MulDiv(24, dpi, 96)));
  const double w = std::max(1, MulDiv(1, dpi, 96));
  const double centre = size / 2.0;
  const int A = dark ? 20 : 23;
  const double ringC[3] = {static_cast<double>(GetBValue(ring)),
                           static_cast<double>(GetGValue(ring)),
                           static_cast<double>(GetRValue(ring))};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double d = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
      const double coverage = std::clamp(std::min(d - (radius - w), radius - d) + 0.5, 0.0, 1.0);
      if (coverage <= 0) continue;
      const double a = coverage * A / 255.0;
      uint8_t* px = &out[(static_cast<size_t>(y) * size + x) * 4];
      for (int c = 0; c < 3; ++c) {
        px[c] = static_cast<uint8_t>(std::lround(ringC[c] * a + px[c] * (1 - a)));
      }
      px[3] = static_cast<uint8_t>(std::lround(255 * a + px[3] * (1 - a)));
    }
  }
  return out;
}

ShellChromeResult PaintShellChrome(HDC dc, const ShellPaintInput& in) {
  if (!dc || !in.layout) return {};
  // The chrome's targets are 32-bpp DIBs (back buffer, slide frame, images).
  const ScopedSoftwareShapes software;
  return ChromePainter(dc, in).Run();
}

}  // namespace ixo_client
