// IxoSpaceThemePanel: the popover in which the user edits one Space's colour
// theme (wheel with up to three points, harmonies, intensity and noise sliders,
// appearance, 45 presets, saved themes, reset). Compact and expanded modes.
// User-interface thread only; the panel owns itself and is deleted with its
// window. An entry whose preconditions fail opens nothing (see each entry).
#pragma once

#include "ixo_new_space_theme_access.h"
#include "ixo_popover.h"
#include "ixo_space_theme.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ixo_client {

// The Space operations the panel uses; each forwards to the Space manager.
class IxoSpaceThemeSpaces {
 public:
  // Empty when the Space has no theme id of its own.
  virtual std::string SpaceThemeId(const std::string& spaceId) = 0;
  virtual std::optional<SpaceTheme> SpaceThemeOf(const std::string& spaceId) = 0;
  virtual void SetSpaceTheme(const std::string& spaceId, const SpaceTheme& theme) = 0;
  virtual void PreviewSpaceTheme(const std::string& spaceId, const SpaceTheme& theme) = 0;
  virtual std::vector<SpaceTheme> SavedThemePalettes() = 0;
  virtual void SetSavedThemePalettes(const std::vector<SpaceTheme>& themes) = 0;

 protected:
  ~IxoSpaceThemeSpaces() = default;
};

class IxoSpaceThemeAppearance {
 public:
  virtual std::string CurrentThemeId() = 0;
  // 1 light, 2 dark.
  virtual void SetAppearanceChoice(int32_t choice) = 0;

 protected:
  ~IxoSpaceThemeAppearance() = default;
};

// The shell window as the theme panel sees it.
class IxoSpaceThemeShell {
 public:
  virtual HWND Hwnd() = 0;
  // Either may be null.
  virtual IxoSpaceThemeSpaces* ThemeSpaces() = 0;
  virtual IxoSpaceThemeAppearance* ThemeAppearance() = 0;
  virtual IxoPalette CurrentPalette() = 0;

 protected:
  ~IxoSpaceThemeShell() = default;
};

class IxoSpaceThemePanel;

// Modal: returns once the panel has closed. Nothing opens without a shell, its
// window, a Space id and the shell's Space operations.
void IxoShowSpaceThemePanel(IxoSpaceThemeShell* shell, const RECT& anchor,
                            const std::string& spaceId);
// Opens below the anchor; onClose runs once, also when nothing could open.
void OpenForSpace(IxoSpaceThemeShell* shell, const RECT& anchor, const std::string& spaceId,
                  std::function<void()> onClose);
// Modeless, beside the anchor, owned by `owner`; false when nothing opened.
bool OpenSpaceThemePanel(IxoSpaceThemeShell* shell, HWND owner, const RECT& anchor,
                         const std::string& spaceId);
// For a Space that does not exist yet: changes go to request.onChange. Null
// (after running onClose) without an owner or when the window fails. The
// caller drops the pointer when onClose runs.
IxoSpaceThemePanel* OpenNewSpaceThemePanel(IxoSpaceThemeShell* shell, HWND owner,
                                           const RECT& anchor, NewSpaceThemeRequest request);

// Dismisses, with nothing more stored, every panel open for `shell`'s
// Spaces; a modal panel's loop ends with it.
void DismissSpaceThemePanelsOf(IxoSpaceThemeShell* shell);

// Equal fields as doubles (NaN never equal) and equal preset lightness state.
bool SameTheme(const SpaceTheme& a, const SpaceTheme& b);
const std::vector<SpaceTheme>& BuiltinThemePresets();

class IxoSpaceThemePanel final : public IxoPopover {
 public:
  enum HitId : int {
    kHitField = 1,
    kHitLight = 2,
    kHitDark = 3,
    kHitSingle = 10,
    kHitAnalogous = 11,
    kHitTwoColors = 12,
    kHitThreeColors = 13,
    kHitPrevious = 20,
    kHitNext = 21,
    kHitReset = 22,
    kHitSave = 23,
    kHitIntensity = 24,
    kHitNoise = 25,
    kHitToggle = 26,
    kHitGrid = 27,
    kHitSwatch = 1000,
    kHitDelete = 5000,
  };
  enum DragTarget : int { kDragWheel = 0, kDragIntensity = 1, kDragNoise = 2 };
  static constexpr int kPresetCount = 45;
  static constexpr int kPerPage = 7;

  // Rectangles in client pixels for the current DPI.
  struct Layout {
    RECT previous{}, next{}, swatches[7]{}, toggle{}, field{}, points{};
    RECT appearance{}, light{}, dark{}, reset{}, save{};
    RECT harmony{}, harmonies[4]{}, intensity{}, noise{};
    RECT grid{}, gridClip{};
  };
  struct CompactRow {
    bool separator = false;
    int offset = 0;
    int height = 0;
    std::vector<int> swatches;
  };

  IxoSpaceThemePanel(IxoSpaceThemeShell* shell, std::string spaceId);
  IxoSpaceThemePanel(IxoSpaceThemeShell* shell, NewSpaceThemeRequest request);
  ~IxoSpaceThemePanel() override;

  [[nodiscard]] bool Open(HWND owner, const RECT& anchor, bool beside);
  void SetCloseAction(std::function<void()> onClose) { onClose_ = std::move(onClose); }

  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnDpiChanged(int oldDpi) override;
  void ResolvePalette(IxoPalette* out) override;
  void OnHoverChanged(int newIndex, int oldIndex) override;
  void OnLButtonDown(int hitIndex, POINT point) override;
  void OnMouseWheel(int delta, POINT point) override;
  bool OnKeyDown(UINT virtualKey) override;
  void OnTimerFired(UINT_PTR id) override;
  void OnCaptureLost() override;
  void OnDestroy() override;
  void OnDismissRequested() override;

  SpaceTheme CurrentTheme() const;
  SpaceTheme DefaultTheme() const;
  // The theme the colour points show: the current one, glided while animating.
  SpaceTheme DisplayedTheme() const;
  std::vector<SpaceTheme> SwatchList() const;
  SpaceTheme ThemeForSwatch(int index, const SpaceTheme& current) const;
  int PageCount() const;
  std::vector<CompactRow> CompactRows() const;

  const Layout& layout() const { return layout_; }
  bool expanded() const { return expanded_; }
  int page() const { return page_; }
  int scroll() const { return scroll_; }
  bool dragging() const { return dragging_; }
  bool snapshot_valid() const { return snapshotValid_; }
  bool gliding() const { return animating_; }
  bool new_space_mode() const { return newSpace_; }
  IxoSpaceThemeShell* shell() const { return shell_; }
  int hovered_swatch() const { return hoveredSwatch_; }

 private:
  IxoSpaceThemeSpaces* Spaces() const;
  void ComputeLayout();
  void Relayout();
  void SelectPageOfCurrent();
  void ClampScroll();
  SIZE ModeSize() const;
  void ToggleMode();
  void BeginDrag(POINT point, int target);
  void DragTo(POINT point);
  void EndDrag(POINT point);
  // Preview only rebuilds the Space's palette; otherwise the theme is stored.
  void SendTheme(const SpaceTheme& theme, bool preview);
  void ApplyChange(const SpaceTheme& before, const SpaceTheme& after);
  void ApplyTheme(const SpaceTheme& theme);
  void ApplySwatch(int index);
  void SaveCurrentTheme();
  void DeleteSavedTheme(int index);
  void StartGlide(const SpaceTheme& from);
  void DismissNow();

  // Painting, in ixo_space_theme_panel_paint.cc.
  void PaintCompact(HDC dc, const SpaceTheme& current);
  void PaintExpanded(HDC dc, const SpaceTheme& current);
  void PaintSwatch(HDC dc, const RECT& cell, int index, const SpaceTheme& reference,
                   const std::vector<SpaceTheme>& swatches);
  void PaintToggleBar(HDC dc);
  void PaintPageArrow(HDC dc, int k);
  void PaintStateButton(HDC dc, int id, const RECT& r, bool selected);
  void PaintSlider(HDC dc, int k, double value);
  int HoveredId() const;

  IxoSpaceThemeShell* shell_;  // Not owned; may be null in new-Space mode.
  std::string spaceId_;
  bool newSpace_ = false;
  std::string themeId_;
  SpaceTheme pending_;
  bool hasPending_ = false;
  std::function<void(const SpaceTheme&)> onChange_;
  std::function<void()> onClose_;
  IxoPopupAnchor anchor_;

  Layout layout_;
  bool expanded_ = false;
  int scroll_ = 0;
  int page_ = 0;

  bool dragging_ = false;
  int dragTarget_ = kDragWheel;
  POINT press_{};
  int grabbed_ = -1;
  WheelPoint grabbedUnit_{};
  bool moved_ = false;
  bool previewed_ = false;
  SpaceTheme before_;
  SpaceTheme working_;
  MouseCapture capture_;

  bool dismissPending_ = false;
  SpaceTheme snapshot_;
  bool snapshotValid_ = false;
  int hoveredSwatch_ = -1;
  uint64_t hoveredAt_ = 0;

  bool animating_ = false;
  uint64_t glideStart_ = 0;
  SpaceTheme glideFrom_;
  WindowTimer glideTimer_;
};

}  // namespace ixo_client
