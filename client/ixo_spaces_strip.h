// IxoSpacesStrip: the row of Space pips of one shell window (compact row,
// single-Space chip, or the expanded row of icons or dots at the bottom of the
// sidebar), its hit testing, scrolling and add button, the Space switch
// animations, the hover card and the strip's side of creating a Space. UI
// thread only; owned by its shell window, which paints it and feeds it input.
// Missing sources turn the features that need them off; nothing here fails.
#pragma once

#include "ixo_create_space_access.h"
#include "ixo_space_theme.h"
#include "ixo_spaces_strip_host.h"
#include "ixo_theme.h"
#include "ixo_window.h"
#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ixo_client {

// The shell window's private message that completes a Space switch.
inline constexpr UINT kSpaceSwapFinishedMessage = WM_APP + 0x1C;
// The shell window's timer that opens the hover card.
inline constexpr UINT_PTR kSpaceHoverCardTimer = 1302;
inline constexpr int kAddButtonFadeMs = 150;
inline constexpr int kSpaceSlideMs = 150;
inline constexpr int kPaletteCrossfadeMs = 600;
inline constexpr int kSpaceBounceMs = 300;
inline constexpr UINT kHoverCardDelayMs = 300;

struct SpacePip {
  std::string id;
  std::wstring label;
  std::wstring iconText;
  bool presented = false;
  bool isAgent = false;
  std::string taskId;
  // Agent pips: 2 idle, 3 held, 4 completed, 5 error, else running. Spaces: 0.
  int32_t status = 0;
  RECT rect{};
};

// The hover card as laid out, in card coordinates.
struct SpaceHoverCardContent {
  RECT cardRect{};
  RECT titleRowRect{};
  RECT titleTextRect{};
  RECT profileIconRect{};
  RECT profileTextRect{};
  RECT keycapRect{};
  RECT statusRect{};
  std::wstring title;
  std::wstring profile;
  std::wstring keycap;
  std::wstring statusText;
  int32_t status = 0;
};

// Time sources, replaceable by tests: a millisecond tick count and the
// high-resolution clock in milliseconds.
struct StripClock {
  uint64_t (*tickMs)() = nullptr;     // GetTickCount64 when null.
  double (*highResMs)() = nullptr;    // The performance counter when null.
};

// Smoothstep of x clamped to 0..1.
double StripSmoothstep(double x);
// The crossfade of `current` from `old` at eased progress b (0..1).
IxoPalette MixSwitchPalette(const IxoPalette& old, const IxoPalette& current, double b);
// Hover-card placement near `cursor` inside `workArea`, 4 px from its edges.
POINT PlaceHoverCard(POINT cursor, SIZE card, const RECT& workArea);

class IxoSpacesStrip {
 public:
  // None owned; each outlives the strip. `surfaces` null: nothing opens.
  IxoSpacesStrip(IxoSpacesStripHost* host, IxoSpacesHost* spaces,
                 IxoAppearanceSource* appearance, IxoAgentSpaceSource* agents,
                 IxoCreateSpaceSurfaces* surfaces = nullptr, StripClock clock = {});
  IxoSpacesStrip(const IxoSpacesStrip&) = delete;
  IxoSpacesStrip& operator=(const IxoSpacesStrip&) = delete;
  ~IxoSpacesStrip();

  void Shutdown();

  // --- Pips, layout, input.
  int32_t PipCount();
  void Rebuild();
  int32_t PipAt(POINT client) const;
  RECT PipRect(int32_t index) const;
  int32_t InsertionIndexAt(int32_t x) const;
  void ScrollBy(int32_t pips);
  bool OnWheel(int32_t delta);
  void StartFade(bool in);
  // Opacity 0..255 the add button is drawn with now.
  int AddButtonAlpha() const;
  std::string StateJson(const SpacesStripLayout& layout);
  int32_t SpaceOrdinal(const std::string& spaceId);

  // --- Switch animations.
  void BeginSwap(const std::string& targetSpaceId);
  bool IsAfterCurrent(const std::string& spaceId);
  double SwapProgress();
  void FinishSwap();
  void OnSwapFinished();
  void CancelSwap();
  IxoPalette PaletteFor(const IxoPalette& current) const;
  RECT SwapSourceRect(RECT newBox, const SpacesStripLayout& layout) const;
  void BeginBounce(bool forward);
  int32_t BounceOffset() const;

  // --- Hover card.
  void SetHoveredPip(int32_t index);
  void ResetHover(const std::string& spaceId);
  void OnHoverTimer();
  void UpdateHoverCard(HDC measuringDc);
  std::string HoverCardJson() const;
  bool LayoutHoverCard(HDC dc, SpaceHoverCardContent* out);
  void PaintHoverCardContent(HDC dc, const SpaceHoverCardContent& content,
                             const IxoPalette& palette);

  // --- Painting.
  void Paint(HDC dc, const SpacesStripLayout& layout, const IxoPalette& palette);

  // --- Creating a Space.
  void OpenCreateSpaceFlyout();
  void SubmitCreateSpace(const NewSpaceRequest& request);
  void CancelCreateSpace(bool animate);
  void RepositionCreatePanel();
  void PreviewTheme(const std::string& themeId, int32_t saturation);
  void PreviewCustomTheme(const std::string& themeId, const SpaceTheme& theme);
  void PreviewIcon(const std::string& iconRef);
  void SelectProfile(const std::string& profileId);
  void RefreshPreviewPalette();
  void EndCreateSpacePreview();

  // --- Read access for the host.
  const std::vector<SpacePip>& pips() const { return pips_; }
  bool overflow() const { return overflow_; }
  const RECT& addButtonRect() const { return addButtonRect_; }
  const RECT& clipRect() const { return clipRect_; }
  const RECT& placeholderRect() const { return placeholderRect_; }
  // What a compact paint can reach: the strip, its pips, the placeholder and
  // the add button, across the whole row while a switch glides a highlight.
  RECT CompactPaintBounds(const SpacesStripLayout& layout) const;
  bool expanded() const { return expanded_; }
  bool dots() const { return dots_; }
  int32_t expandedDotIndex() const { return expandedDotIndex_; }
  int32_t scrollIndex() const { return scrollIndex_; }
  int32_t firstLaidOutIndex() const { return firstLaidOutIndex_; }
  int32_t scrollOffset() const { return scrollOffset_; }
  int32_t maxScrollOffset() const { return maxScrollOffset_; }
  int32_t iconBox() const { return iconBox_; }
  int32_t glyphBox() const { return glyphBox_; }
  bool panelOpen() const { return panelOpen_; }
  bool previewActive() const { return previewActive_; }
  bool createPending() const { return createPending_; }
  const std::wstring& pendingIcon() const { return pendingIcon_; }
  int32_t bounceCount() const { return bounceCount_; }
  uint64_t swapStart() const { return swapStart_; }
  uint64_t paletteStart() const { return paletteStart_; }
  bool commitPending() const { return commitPending_; }
  bool targetAfter() const { return targetAfter_; }
  const IxoPalette& outgoingPalette() const { return oldPalette_; }
  const std::string& shownId() const { return shownId_; }
  const std::string& pendingId() const { return pendingId_; }
  const std::string& suppressedId() const { return suppressedId_; }
  HWND card_hwnd() const { return cardHwnd_; }
  const RECT& card_rect() const { return cardRect_; }
  const SpaceHoverCardContent& card_content() const { return content_; }

 private:
  static LRESULT CALLBACK CardWindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                         LPARAM lParam) noexcept;

  uint64_t NowTick() const;
  double NowHighRes() const;
  int32_t S(int32_t px) const;
  std::string CurrentId() const;
  std::vector<AgentSpaceSummary> AgentSummaries() const;
  void LayoutCompact(const SpacesStripLayout& layout, std::vector<SpacePip> all);
  void LayoutExpanded(const SpacesStripLayout& layout, const std::string& rememberedId);
  void AfterScroll();
  void InvalidateWindow() const;
  void InvalidateClient(const RECT& rect) const;
  void CancelAnimation(int* id);
  double SampledSlideProgress();
  void RebuildPreviewPalette();
  SpacesStripLayout FreshLayout() const;
  RECT PanelBounds(const SpacesStripLayout& layout) const;

  void PrepareHoverCard(const std::string& spaceId);
  bool EnsureCardWindow();
  void PaintHoverCard(HWND hwnd, HDC dc);

  void EnsureFonts();
  void DeleteFonts();
  bool IsHighlighted(const SpacePip& pip) const;
  RECT GlideBox(const SpacePip& pip, RECT box, const SpacesStripLayout& layout);
  void PaintHighlight(HDC dc, const RECT& box, const IxoPalette& palette);
  void PaintCompact(HDC dc, const SpacesStripLayout& layout, const IxoPalette& palette);
  void PaintChip(HDC dc, const SpacePip& pip, const IxoPalette& palette);
  void PaintAddButton(HDC dc, const SpacesStripLayout& layout, const IxoPalette& palette);
  void PaintExpanded(HDC dc, const SpacesStripLayout& layout, const IxoPalette& palette);
  void DrawPipIcon(HDC dc, const SpacePip& pip, RECT box, bool large, COLORREF colour);
  void DrawIconText(HDC dc, const std::wstring& iconText, const std::wstring& label,
                    const RECT& box, const RECT& letterArea, bool large, COLORREF colour);
  void DrawAgentStatusBadge(HDC dc, RECT box, int32_t status, const IxoPalette& palette);
  void DrawAddGlyph(HDC dc, RECT rect, COLORREF colour, bool large);

  IxoSpacesStripHost* host_;           // Not owned; outlives this.
  IxoSpacesHost* spaces_;              // Not owned; may be null.
  IxoAppearanceSource* appearance_;    // Not owned; may be null.
  IxoAgentSpaceSource* agents_;        // Not owned; may be null.
  IxoCreateSpaceSurfaces* surfaces_;   // Not owned; may be null.
  StripClock clock_;

  std::vector<SpacePip> pips_;
  int32_t scrollIndex_ = 0;
  int32_t firstLaidOutIndex_ = 0;
  std::string lastCurrentId_;
  int32_t lastVisibleCount_ = -1;
  RECT clipRect_{};
  bool overflow_ = false;
  RECT addButtonRect_{};
  bool expanded_ = false;
  bool dots_ = false;
  int32_t expandedDotIndex_ = -1;
  int32_t iconBox_ = 0;
  int32_t glyphBox_ = 0;
  int32_t scrollOffset_ = 0;
  int32_t maxScrollOffset_ = 0;
  std::string layoutKey_;
  RECT placeholderRect_{};
  bool fadeIn_ = false;
  uint64_t fadeStart_ = 0;
  int fadeAnimation_ = 0;

  // Switch animations.
  std::string swapSourceId_;
  uint64_t swapStart_ = 0;
  uint64_t paletteStart_ = 0;
  bool commitPending_ = false;
  double slideStartMs_ = 0;
  double lastSampleMs_ = 0;
  double frameAheadMs_ = 0;
  bool targetAfter_ = true;
  IxoPalette oldPalette_{};
  int slideAnimation_ = 0;
  int paletteAnimation_ = 0;
  int bounceAnimation_ = 0;
  double bounceStartMs_ = 0;
  bool bounceForward_ = false;
  int32_t bounceCount_ = 0;

  // Hover card.
  std::string shownId_;
  std::string pendingId_;
  std::string suppressedId_;
  std::wstring profileText_;
  bool profileShown_ = true;
  int32_t keycapDigit_ = 0;
  POINT cursorPoint_{};
  SpaceHoverCardContent content_;
  HWND cardHwnd_ = nullptr;
  RECT cardRect_{};
  bool cardLayered_ = true;

  // Fonts of the strip's own texts, for fontDpi_.
  HFONT titleFont_ = nullptr;    // 12 px semibold
  HFONT regularFont_ = nullptr;  // 11 px
  HFONT keycapFont_ = nullptr;   // 10 px semibold
  int fontDpi_ = 0;

  // Creating a Space.
  std::unique_ptr<IxoCreateSpacePanelAccess> createPanel_;
  bool panelOpen_ = false;
  std::string anchorId_;
  std::wstring pendingIcon_;
  bool previewActive_ = false;
  IxoPalette previewPalette_{};
  std::string previewThemeId_;
  int32_t previewSaturation_ = 0;
  SpaceTheme previewCustomTheme_{};
  bool previewUsesCustom_ = false;
  bool createPending_ = false;
};

}  // namespace ixo_client
