// The shell window's chrome painter: everything of the window that is not the
// engine's page, painted from one plain input record over the palette's flat
// background (the backdrop pass lays the gradient under it afterwards). The
// parts that paint themselves (caption island, Spaces strip, sidebar view,
// shelf, media card, address chips) are reached through IxoChromeParts, whose
// defaults paint nothing. UI thread; stateless; missing pieces skip their step.
//
// Palette roles: content background = `card`, raised fill = `raised`, hover
// fill = `hover`, primary text = `text`, strong border = `borderStrong`,
// selected fill = `accentWash`, field fill = `hoverAlt`, active fill =
// `pressedAlt`, panel base = `popupBackground`.
#pragma once

#include "ixo_bookmarks_bar.h"
#include "ixo_shell_hover.h"
#include "ixo_shell_layout.h"
#include "ixo_theme.h"
#include "ixo_windows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ixo_client {

// The chrome reads hover kind 10 (a shelf icon) as a pinned extension icon.
inline constexpr int kHoverPinnedExtension = kHoverShelfIcon;

// Kind-7 hover indices.
enum ChromeButtonIndex : int {
  kChromeBack = 0, kChromeForward = 1, kChromeReload = 2, kChromeSearchTabs = 3,
  kChromeNewTab = 4, kChromeAppMenu = 5, kChromeAux = 7, kChromeFeedback = 8, kChromeChat = 9,
  kChromeExtensions = 10, kChromeReader = 13, kChromeSidebarToggle = 14,
  kChromeAgentStatus = 16, kChromeDownloads = 17, kChromeCopyLink = 18, kChromeSiteMenu = 19,
  kChromeUpdate = 20, kChromeProfile = 22, kChromeArchive = 24,
};

// The window's cached fonts; null leaves the DC's font.
struct ShellChromeFonts {
  HFONT chrome = nullptr;
  HFONT sidebar = nullptr;
  HFONT chat = nullptr;
  HFONT notSecure = nullptr;  // the window's semibold text font, not owned here
  HFONT extensionGlyph = nullptr;
  HFONT badge = nullptr;
  HFONT updateButton = nullptr;  // CreateUiFont(dpi, 12, 600), cached by the window
};

// Owns one set of chrome fonts, stamped with the DPI they were made for.
class ShellPaintFonts {
 public:
  ShellPaintFonts() = default;
  ~ShellPaintFonts() { Release(); }
  ShellPaintFonts(const ShellPaintFonts&) = delete;
  ShellPaintFonts& operator=(const ShellPaintFonts&) = delete;
  // Re-creates the fonts when `dpi` or the chat label's text differs from
  // their stamp.
  const ShellChromeFonts& For(int dpi);

 private:
  void Release();
  ShellChromeFonts fonts_;
  int dpi_ = 0;
  std::wstring chatText_;
};

// The chat pill's label font: 13 px semibold, a pixel smaller at a time
// (down to 9 px) while `text` is wider than the room the pill keeps for it.
HFONT CreateChatLabelFont(int dpi, const std::wstring& text);
// The room the chat pill keeps for its label, in pixels at `dpi`.
int ChatLabelRoom(int dpi);

struct PinnedExtensionIcon {
  std::vector<uint8_t> pixels;  // BGRA, premultiplied; empty = no icon
  int width = 0;
  int height = 0;
  bool greyed = false;
  std::wstring badge;
  COLORREF badgeFill = 0;
  COLORREF badgeText = 0;
};

// What the omnibox session tells the painter.
struct ChromeAddressState {
  bool hasFocus = false;
  bool canGoBack = false;
  bool canGoForward = false;
  bool loading = false;
  bool linkCopied = false;
  bool pointerOverField = false;
  bool keywordMode = false;
  std::wstring displayText;
  int leadingChipWidth = 0;
  int trailingChipWidth = 0;
};

// The parts of other components the chrome hands painting to.
class IxoChromeParts {
 public:
  virtual void PaintTopBarExtras(HDC, bool /*paintButtons*/) {}
  virtual void UpdateCaption() {}
  virtual void PaintAgentStatus(HDC, const RECT&, const IxoPalette&, bool /*hovered*/) {}
  virtual void LayoutAddressField() {}
  virtual void PaintAddressChips(HDC) {}
  virtual void PaintStrip(HDC, const IxoShellLayout&, const IxoPalette&) {}
  // `pagePalette` is null when the sidebar does not follow the page colour.
  virtual void PaintSidebar(HDC, const IxoShellLayout&, const IxoPalette&,
                            const IxoPalette* /*pagePalette*/) {}
  virtual void PaintExtensionShelf(HDC, const IxoShellLayout&, const IxoPalette&) {}
  virtual void PaintMediaCard(HDC, const RECT&, const IxoPalette&) {}
  virtual void PaintStripOverlay(HDC, const IxoShellLayout&) {}
  // The downloads glyph and its progress ring in a 24 px box; the default
  // draws the plain download glyph.
  virtual void PaintDownloadsIndicator(HDC dc, const RECT& box, COLORREF glyph, COLORREF accent,
                                       COLORREF backdrop, int dpi);
  virtual RECT NewTabRect() const { return RECT{}; }
  virtual void DrawIconRef(HDC, const RECT&, const std::string& /*iconRef*/, COLORREF) {}

 protected:
  ~IxoChromeParts() = default;
};

struct ShellPaintInput {
  const IxoShellLayout* layout = nullptr;  // Not owned.
  IxoPalette palette;                      // the window palette
  int dpi = 96;
  bool paintAddressText = false;
  bool paintCaptionButtons = true;  // off while the chrome renders a slide frame
  int hoverKind = 0;
  int hoverIndex = -1;
  // The page-colour fade's answers (IxoPageColorFade).
  std::optional<COLORREF> pageColor;
  bool hasPageColor = false;
  bool readerShown = false;
  double pageAmount = 0;
  bool sidebarHidden = false;
  bool sidebarRouted = false;  // the sidebar paints into the floating window
  bool floatingVisible = false;
  bool resizeSnapshot = false;
  RECT paintRect{};  // the part a partial paint repaints; empty for a whole one
  bool incognito = false;
  std::string spaceId;
  bool siteInfoOpen = false;
  bool securityCue = false;
  bool danger = false;
  bool highContrast = false;
  bool presentedMarked = false;
  bool readerPanelShown = false;
  bool appMenuOpen = false;
  bool hasMediaCard = false;
  std::wstring agentName;  // empty, or the bound agent's name
  bool agentFallback = false;
  ChromeAddressState address;
  RECT notSecureChip{};  // from the omnibox host's chip rule; empty = no chip room
  std::vector<PinnedExtensionIcon> pinnedExtensions;
  std::vector<RECT> pinnedExtensionRects;  // explicit rectangles; used when non-empty
  // The avatar: BGRA premultiplied 24 px (scaled) pixels; empty = none.
  bool avatarSuppressed = false;
  std::vector<uint8_t> avatarPixels;
  int avatarSize = 0;
  // The 256 x 256 application icon, BGRA premultiplied; empty = none.
  const std::vector<uint8_t>* appIconPixels = nullptr;  // Not owned.
  std::vector<BookmarkBarEntry> bookmarks;
  // A repaint that does not reach the bar leaves it and its chips as drawn.
  bool bookmarksBarKept = false;
  ShellChromeFonts fonts;
  IxoChromeParts* parts = nullptr;  // Not owned; null paints no parts.
};

// What a chrome paint leaves for the backdrop pass and the click handling.
struct ShellChromeResult {
  double pageAmount = 0;
  std::optional<COLORREF> pageColor;  // the chrome's page colour
  RECT avatarRect{};
  BookmarksBarResult bookmarks;
};

// The palette of elements inside the header row: re-derived for the page
// colour outside the performance layout.
IxoPalette ChromePagePalette(const ShellPaintInput& in);
// Element rectangles wholly inside a non-empty `header` take the page palette.
bool InsideHeader(const RECT& rect, const RECT& header);

// Paints the chrome (27 steps, see the .cc) into `dc`. Leaves the background
// mode transparent and the DC's font as it was.
ShellChromeResult PaintShellChrome(HDC dc, const ShellPaintInput& in);

// The avatar with its ring blended in: a copy of `pixels` (size x size).
std::vector<uint8_t> AvatarWithRing(const std::vector<uint8_t>& pixels, int size, int dpi,
                                    COLORREF ring, bool dark);

}  // namespace ixo_client
