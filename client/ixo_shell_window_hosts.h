// The parts of a shell window that reach it through host interfaces: the
// caption island, the Spaces strip, the floating sidebar, the sidebar view
// (when one is made), the folder and site previews and the split panes'
// chrome. The owner routes the window's messages to them first and holds
// what they share (fonts, hover target, tooltip, layout input); each part
// implements one host interface over the window:
//   IxoShellSidebarHost   the sidebar view's (ixo_shell_sidebar_host.h)
//   IxoShellStripHost     the Spaces strip's (ixo_shell_strip_host.h)
//   IxoShellCaptionHost   the caption island's (ixo_shell_caption_host.h)
//   IxoShellFloatingHost  the floating sidebar panel's (same header)
//   IxoShellPreviewHosts  the folder and site previews' (ixo_shell_preview_hosts.h)
//   IxoShellAccessHost    the pane chrome's (ixo_shell_access_host.h)
// UI thread only; owned by the shell window and destroyed before its window.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ixo_caption_island.h"
#include "ixo_shell_access_host.h"
#include "ixo_shell_caption_host.h"
#include "ixo_floating_sidebar.h"
#include "ixo_folder_preview_window.h"
#include "ixo_shell_hover.h"
#include "ixo_shell_hover_cards.h"
#include "ixo_shell_layout.h"
#include "ixo_shell_omnibox_host.h"
#include "ixo_shell_preview_hosts.h"
#include "ixo_shell_site_preview_watch.h"
#include "ixo_shell_tab_placement.h"
#include "ixo_shell_theme_sync.h"
#include "ixo_shell_width_drags.h"
#include "ixo_shell_sidebar_host.h"
#include "ixo_shell_strip_host.h"
#include "ixo_shell_windows_service.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_spaces_strip.h"

namespace ixo_client {

class IxoShellWindow;
class IxoIncognitoCloseServices;
class IxoSpaceAreaMenuServices;

inline constexpr UINT_PTR kTimerTooltip = 1319;

// The press that closed a menu or popup on its own button must not open it
// again: a press inside the button at most 50 ms after the close is swallowed.
// The closing click is usually older than the close itself: it counts too.
struct MenuDismissGuard {
  static constexpr DWORD kWindowMs = 50;
  RECT anchor{};
  DWORD closedAt = 0;
  bool armed = false;

  void Arm(const RECT& rect, DWORD now) {
    anchor = rect;
    closedAt = now;
    armed = true;
  }
  // Disarms; true when the press is to be swallowed.
  bool Swallows(POINT p, DWORD messageTime) {
    const bool was = std::exchange(armed, false);
    return was && PtInRect(&anchor, p) &&
           static_cast<LONG>(messageTime - closedAt) <= static_cast<LONG>(kWindowMs);
  }
};

class IxoShellWindowHosts final {
 public:
  IxoShellWindowHosts(IxoShellWindow& shell, const ShellWindowParams& params);
  ~IxoShellWindowHosts();
  IxoShellWindowHosts(const IxoShellWindowHosts&) = delete;
  IxoShellWindowHosts& operator=(const IxoShellWindowHosts&) = delete;

  // Once the shell's window exists.
  void Attach(HWND shell);
  // Before the shell's own handling; true when the message was taken.
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  // The docked sidebar's mouse once the other parts passed the message on
  // (ixo_shell_window_sidebar_input.cc); the wheel's scroll, true when it scrolled.
  bool HandleSidebarInput(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  bool ScrollSidebarAt(POINT client, int delta);
  // The same for the window the points belong to: `window` takes the capture
  // of a press that may become a drag; `over` says the point is on the sidebar.
  bool RouteSidebarInput(HWND window, bool over, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  // The Spaces strip and the sidebar's rows, in the chrome's paint.
  void PaintStrip(HDC dc, const IxoPalette& palette);
  void PaintSidebarView(HDC dc, const IxoPalette& palette);
  // The floating panel's image: its header, strip and rows, laid out for it.
  void PaintFloatingImage(HDC dc, const RECT& client);
  // The chrome drawn off screen, cut to `region` (client coordinates).
  IxoChromeImage RenderChrome(const RECT& region);
  // The floating panel's mouse for the sidebar view; true when taken.
  bool RoutePanelSidebarMouse(UINT msg, WPARAM wp, LPARAM lp);
  // Leaves one level of the panel's routing; the outermost ends a panel drag
  // that no longer runs.
  void EndPanelRouting();
  // A press the sidebar view may turn into a drag holds the mouse on the
  // window it came to, the floating panel's included.
  void CapturePressDrag();

  // The shell window's layout (IxoShellWindow::ComputeLayout).
  IxoShellLayout ComputeLayout(bool allowFloating);
  // The chrome as laid out on the floating panel, in its client coordinates;
  // the docked layout when there is no panel.
  IxoShellLayout FloatingLayout();
  // The view's rows and drop areas, the strip row and, while the floating
  // sidebar paints or routes input, its panel: what the hosts add to the
  // shell's layout input.
  void FillLayoutInput(ShellLayoutInput* in, bool allowFloating) const;
  // Pushes the window's colours to each hosted engine window and the theme
  // message to its pages; unchanged values are not sent again.
  void SyncWindowColors();
  void PushThemeToPages();
  // The theme message text for `windowId` (the browser's when 0), in the
  // colours of the Space whose browser `browserId` is.
  std::string ThemeJson(ixo_framework::WindowId browserId, ixo_framework::WindowId windowId);
  // The palette of one of the window's Spaces, without a switch's blend.
  IxoPalette PaletteOfSpace(const std::string& spaceId);
  void SetSidebarHidden(bool hidden);
  // The layout's last step: the floating panel exists, parked or revealed,
  // only while the sidebar is hidden in a layout without horizontal tabs and
  // the window is not held hidden.
  void KeepFloatingSidebar(const IxoShellLayout& layout);
  void DestroyFloatingSidebar();
  bool sidebar_hidden() const;
  // Lays the strip and the rows out for the floating panel, while it exists,
  // for the scope's lifetime.
  class FloatingLayoutScope {
   public:
    explicit FloatingLayoutScope(IxoShellWindowHosts* hosts)
        : hosts_(hosts && hosts->floating_.window() ? hosts : nullptr) {
      if (hosts_) ++hosts_->floatingNesting_;
    }
    ~FloatingLayoutScope() {
      if (hosts_) --hosts_->floatingNesting_;
    }
    FloatingLayoutScope(const FloatingLayoutScope&) = delete;
    FloatingLayoutScope& operator=(const FloatingLayoutScope&) = delete;

   private:
    IxoShellWindowHosts* hosts_;
  };
  // The floating panel paints now: a layout that allows it is the panel's.
  bool PaintsFloatingPanel() const { return floatingNesting_ > 0 && floating_.window(); }
  // Counts the shell window's paints (the floating panel repaints after them).
  void NoteShellPaint() { ++shellPaints_; }
  int shell_paints() const { return shellPaints_; }
  // Escape: drops a running sidebar tab drag and the mouse it held; false
  // when none ran.
  bool CancelSidebarDrag();
  // Ends a press on the sidebar's rows, dragging or not yet, with nothing dropped.
  void EndSidebarPress();
  bool HasSidebarDrag() const { return view_ && view_->IsDragActive(); }
  // Escape: lets a revealed floating sidebar go; false when none showed.
  bool DismissFloatingSidebar() { return floating_.Dismiss(); }
  // Whether CloseOpenSidebarPopup would close something now.
  bool HasOpenSidebarPopup() const;
  void SetSidebarView(std::unique_ptr<IxoSidebarViewAccess> view) { view_ = std::move(view); }
  IxoSidebarViewAccess* sidebar_view() { return view_.get(); }
  void UpdateHover(POINT client);
  void SetHoveredItem(int kind, int index);
  void ClearClientHover();
  // Hides the tooltip and stops its wait; the text stays, so the same text
  // under the pointer does not bring it back.
  void CancelTooltip();
  // What a left press on the chrome, the window's or the floating panel's,
  // takes away before it acts: the tab card at once, the tooltip, the page's
  // popups, the folder preview and the site card.
  void DismissBeforePress();
  // The Space-area menu at a client point; an empty id is the current Space.
  void ShowSpaceAreaMenu(POINT point, bool spaceVariant, std::string spaceId, bool buttonVariant);
  void SetMenuServices(IxoSpaceAreaMenuServices* menu, IxoIncognitoCloseServices* incognito) {
    menuServices_ = menu;
    incognitoServices_ = incognito;
  }
  IxoIncognitoCloseServices* incognito_services() const { return incognitoServices_; }
  // A menu or popup opened by a press on `button` (client) has just returned.
  void ArmPressGuard(const RECT& button) { menuGuard_.Arm(button, GetTickCount()); }
  // The press being handled closed a menu on its own button: it opens nothing.
  bool SwallowsGuardedPress(POINT client) {
    return menuGuard_.armed && menuGuard_.Swallows(client, static_cast<DWORD>(GetMessageTime()));
  }
  const MenuDismissGuard& press_guard() const { return menuGuard_; }

  void SetWidthPreferences(ShellWidthPreferences* preferences) {
    drags_.set_preferences(preferences);
  }
  // The sidecar width the layout is to use: a running drag's, else the stored one.
  int SidecarWidthDip(int requested);
  IxoShellWidthDrags& width_drags() { return drags_; }
  // What the window's omnibox session is given.
  IxoShellOmniboxHost& omnibox_host() { return omnibox_; }

  // Tab events (ixo_shell_tab_events.cc).
  void SetTabPreferences(ShellTabPreferences* preferences) { tabPreferences_ = preferences; }
  // The engine opened tab `tab` in `window` from `opener` (0: none).
  void OnTabOpenedFromOpener(ixo_framework::WindowId window, ixo_framework::TabId tab,
                             ixo_framework::TabId opener, const std::string& groupName);
  bool IsPlainBackgroundTab(ixo_framework::WindowId window, ixo_framework::TabId tab);
  void ShowBackgroundTabToast(ixo_framework::WindowId window, ixo_framework::TabId tab);
  void RevealOpenedTab(ixo_framework::WindowId window, ixo_framework::TabId tab);
  // A tab moved or routed into `window` goes to the top or bottom of its list.
  void PlaceArrivingTab(ixo_framework::WindowId window, ixo_framework::TabId tab);
  void PlaceActiveTab(ixo_framework::WindowId window);
  // A new tab at `tabIndex` moves before the first normal tab when tabs open at the top.
  void PlaceNewTab(ixo_framework::WindowId window, int tabIndex);
  const IxoLinkGrouper& link_grouper() const { return linkGrouper_; }

  // Site previews (ixo_shell_site_preview_hosts.cc).
  void SetSitePreviewStore(IxoShellSitePreviewStore* store) { sitePreviews_ = store; }
  // The store set for this window, else the process's store; null when none.
  IxoShellSitePreviewStore* SitePreviews() const;
  // The store's data or switches changed: the sidebar repaints and the card follows.
  void SitePreviewsChanged();
  // The window came to the front: its rows are refreshed.
  void NoteSitePreviewWindowActivated();
  // The profile of the current Space; empty for agent and incognito windows
  // and incognito Spaces.
  std::string CurrentSpaceProfile();
  // The card request for a pinned tile (kind 2) or bookmark row (kind 3).
  bool SitePreviewRequestFor(int kind, int index, SitePreviewRequest* out);
  // Hands the store the sidebar's sites for the presented browser and tells
  // it when the active page was left.
  void SyncSitePreviewWatch();
  IxoCaptionIsland& caption() { return caption_; }
  IxoFloatingSidebar& floating() { return floating_; }
  IxoSpacesStrip* strip() { return strip_.get(); }
  const HoverTarget& hover() const { return tracker_.target(); }
  const std::wstring& tooltip_text() const { return tooltip_.text(); }
  const std::vector<HitRect>& hit_rects() const { return hitRects_; }

  // The parts, each one host interface over the window.
  IxoShellSidebarHost& sidebar_host() { return sidebarHost_; }
  IxoShellStripHost& strip_host() { return stripHost_; }
  IxoShellCaptionHost& caption_host() { return captionHost_; }
  IxoShellFloatingHost& floating_host() { return floatingHost_; }
  IxoShellPreviewHosts& preview_hosts() { return previewHosts_; }
  IxoShellAccessHost& access() { return access_; }

  // What the parts share.
  HWND Hwnd() const { return hwnd_; }
  int Scale(int value) const { return MulDiv(value, dpi_, 96); }
  int Dpi() const { return dpi_; }
  HFONT TextFont() const { return textFont_; }
  HFONT SemiboldFont() const { return semiboldFont_; }
  HFONT SmallUiFont() const { return smallFont_; }
  HFONT GlyphFont() const { return glyphFont_; }
  HFONT IconFont() const { return mediumGlyphFont_; }
  HFONT LargeIconFont() const { return largeGlyphFont_; }
  HFONT LargeUiFont() const { return largeTextFont_; }
  HFONT EmojiFont() const { return emojiFont_; }
  HFONT LargeEmojiFont() const { return largeEmojiFont_; }
  IxoPalette CurrentPalette();
  int64_t ActiveBrowserId();
  int SidebarWidth();
  // The hovered sidebar element, as the painters read it.
  // The hovered element, else the row whose site card is open.
  // The element the sidebar shows hot: the hover target, else the row of an
  // open folder preview, else of an open site card; false when none.
  bool HighlightedElement(int* kind, int* index) const;
  int HighlightedElementKind() const;
  int HighlightedElementIndex() const;
  // The palette is read from the Space at each paint; this spreads it.
  void ApplyTheme();
  // Closes the hover, tooltip and previews the sidebar opened.
  void CloseSidebarPopups();
  // The same but for the tab card, which is left to its own hide.
  void ClearSidebarHover();
  // A menu closed while the tab card was kept away for it: unless the
  // pointer is over an item now, its hover has ended.
  void TabCardMenuClosed();
  // Escape's share: closes the folder preview or the revealed floating
  // sidebar; false when neither was open.
  bool CloseOpenSidebarPopup();
  // A client point on the screen: the floating panel's while it routes input,
  // else the shell's.
  POINT ClientPointToScreen(POINT client);

  // The clear-tabs button, the Alt-hover row and the sweep the button plays
  // (ixo_shell_clear_tabs.cc).
  void UpdateClearTabsButton();
  void UpdateAltHoverRow(bool altDown);
  // Plays the 500 ms sweep, then clears the window's tabs; once at a time.
  void PlayClearTabs();
  bool clear_tabs_shown() const { return clearTabsShown_; }
  bool clear_tabs_playing() const { return clearTabsAnimation_ != 0; }
  // The button's row, a little larger, here and on the floating panel.
  void InvalidateClearTabsButton(RECT button);

  // Hover news for the folder preview: a collapsed folder or root row asks
  // for it after a rest, anything else cancels a pending show.
  void UpdateFolderPreview(const HoverTarget& target);
  FolderPreviewController* folder_preview() { return folderPreview_.get(); }
  // The cards the hover opens (ixo_shell_hover_previews.cc); none until set.
  void SetHoverCards(std::unique_ptr<IxoShellHoverCards> cards) { cards_ = std::move(cards); }
  void UpdateHoverPreviews();
  // The sidebar's rows were rebuilt under a resting pointer.
  void HoverRowsRefreshed();
  IxoShellHoverCards* hover_cards() { return cards_.get(); }
  ixo_framework::IxoFramework* framework() const { return params_.framework; }
  // The sidebar's active tab when a pane's address field was last focused
  // for the omnibox.
  int field_focused_tab() const { return fieldFocusedTab_; }
  void set_field_focused_tab(int tab) { fieldFocusedTab_ = tab; }


 private:
  friend class IxoShellSidebarHost;
  friend class IxoShellStripHost;
  friend class IxoShellCaptionHost;
  friend class IxoShellFloatingHost;
  friend class IxoShellPreviewHosts;
  friend class IxoShellAccessHost;

  // Timers 1304 and 1305 of a sidebar drag, on the shell or the floating
  // panel; false for any other timer.
  bool RouteDragTimer(HWND window, UINT_PTR id);
  void BuildFonts();
  void FreeFonts();
  RECT HoverItemRect(int kind, int index);
  // Client rectangle to screen, through the floating panel while the sidebar floats.
  bool ItemScreenRect(RECT client, RECT* out);
  void RefreshTooltip();
  // The tooltip text at a client point of the window, or of the floating
  // panel while it routes input.
  std::wstring TooltipAt(POINT client);
  void SetTooltipText(const std::wstring& text);
  void PaintSidebarRegion(HDC dc, const IxoShellLayout& layout);
  bool TabSharesBoundItem(int tabId);
  // A press on the shown clear-tabs button plays its sweep; true when taken.
  bool ClearTabsPressed(POINT client);

  IxoShellWindow& shell_;
  ShellWindowParams params_;
  IxoShellSidebarHost sidebarHost_;
  IxoShellStripHost stripHost_;
  IxoShellCaptionHost captionHost_;
  IxoShellFloatingHost floatingHost_;
  IxoShellPreviewHosts previewHosts_;
  IxoShellAccessHost access_;
  HWND hwnd_ = nullptr;
  int dpi_ = 96;
  int pinnedRows_ = 0;
  int bandRows_ = 0;
  int fieldFocusedTab_ = 0;
  bool dropAreaA_ = false;
  bool dropAreaB_ = false;
  // Set while the floating sidebar paints or routes input.
  int floatingNesting_ = 0;
  // A tab drag that began on the floating panel runs (the panel is then the
  // sidebar's window).
  bool dragFromFloating_ = false;
  int shellPaints_ = 0;
  bool overRowAction_ = false;
  // The DPI the fonts were made for, 0 before the first.
  int fontsDpi_ = 0;
  HFONT textFont_ = nullptr;
  HFONT semiboldFont_ = nullptr;
  HFONT smallFont_ = nullptr;
  HFONT glyphFont_ = nullptr;
  HFONT mediumGlyphFont_ = nullptr;
  HFONT largeGlyphFont_ = nullptr;
  HFONT emojiFont_ = nullptr;
  HFONT largeEmojiFont_ = nullptr;
  HFONT largeTextFont_ = nullptr;
  std::vector<HitRect> hitRects_;
  IxoCaptionIsland caption_;
  IxoFloatingSidebar floating_;
  IxoShellWidthDrags drags_;
  IxoShellOmniboxHost omnibox_;
  IxoHoverTracker tracker_;
  IxoTooltipDelay tooltip_;
  IxoThemeSyncCache themeSync_;
  std::unique_ptr<IxoSidebarViewAccess> view_;
  std::unique_ptr<IxoSpacesStrip> strip_;
  bool tracking_ = false;
  POINT lastPointer_{-1, -1};
  // Whether the pointer was over the sidebar when the hover was last worked
  // out; the clear-tabs button follows it.
  bool pointerInSidebar_ = false;
  MenuDismissGuard menuGuard_;
  IxoSpaceAreaMenuServices* menuServices_ = nullptr;    // Not owned.
  ShellTabPreferences* tabPreferences_ = nullptr;       // Not owned.
  IxoShellSitePreviewStore* sitePreviews_ = nullptr;  // Not owned.
  int64_t watchedBrowser_ = 0;
  bool previewsChanging_ = false;
  int watchedTab_ = 0;
  std::string watchedUrl_;
  IxoLinkGrouper linkGrouper_;
  IxoIncognitoCloseServices* incognitoServices_ = nullptr;  // Not owned.
  bool clearTabsShown_ = false;
  int clearTabsAnimation_ = 0;
  int altHoverRow_ = -1;
  // Made on the first folder hover.
  std::unique_ptr<FolderPreviewController> folderPreview_;
  std::unique_ptr<IxoShellHoverCards> cards_;
};

}  // namespace ixo_client
