// The shell window's width drags as the window runs them: pressing on the
// docked sidebar's right edge or on the gap left of the sidecar, the capture,
// the clamped widths, the stored preferences, the drag-start snapshot the
// sidebar drag paints from and the resize cover the sidecar drag and border
// sizing put over page and sidecar (class "IxoSidecarResizeCover", removed by
// timer 1325). Owned by the shell's hosts; UI thread only.
#pragma once

#include "ixo_windows.h"

#include <vector>

namespace ixo_client {

class IxoShellWindow;

inline constexpr UINT_PTR kTimerResizeCover = 1325;
inline constexpr UINT kResizeCoverDelayMs = 250;
inline constexpr wchar_t kResizeCoverClass[] = L"IxoSidecarResizeCover";

// Where the two widths are kept between sessions.
class ShellWidthPreferences {
 public:
  // 400 when unset, kept within 300..600.
  virtual int SidecarWidth() = 0;
  virtual void SetSidebarWidth(int width) = 0;
  // Clamps to 300..600; stores and notifies when changed.
  virtual void SetSidecarWidth(int width) = 0;

 protected:
  ~ShellWidthPreferences() = default;
};

class IxoShellWidthDrags {
 public:
  explicit IxoShellWidthDrags(IxoShellWindow& shell) : shell_(shell) {}
  // Ends a drag without showing anything again and removes the cover.
  ~IxoShellWidthDrags();
  IxoShellWidthDrags(const IxoShellWidthDrags&) = delete;
  IxoShellWidthDrags& operator=(const IxoShellWidthDrags&) = delete;

  void set_preferences(ShellWidthPreferences* preferences) { preferences_ = preferences; }
  // Before the hosts' own handling; true when the message was taken.
  bool HandleMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);

  bool IsOnSidebarResizeEdge(POINT client);
  bool IsOnSidecarResizeEdge(POINT client);
  void BeginSidebarResize(int x);
  void MoveSidebarResize(int x);
  void EndSidebarResize(bool destroying);
  void BeginSidecarResize(int x);
  void MoveSidecarResize(int x);
  void EndSidecarResize();
  bool ShowResizeCover();
  bool RenderResizeCover();
  void FinishBorderSizing();
  void DestroyResizeCover();
  // Kills timer 1309 and stops the content slide (its end settles the switch).
  void StopContentSlide();

  // True while the engine windows are to keep their place: a sidebar drag
  // paints from its snapshot, a sidecar drag shows the cover.
  bool HoldsPlacement();
  // After the window was laid out again under a cover that is still up
  // (border sizing, the moment after a sidecar drag): renders it for the new
  // geometry, or removes it when that fails (and the side surfaces then
  // follow the geometry at once).
  void RenderCoverForLayout();
  // The stretched drag-start snapshot over the page area, when one exists.
  void PaintResizeSnapshot(HDC dc);
  // The sidecar width the layout uses in place of the preference; 0: none.
  int sidecar_width() const { return sidecarWidth_; }
  // The stored sidecar width, 400 without preferences.
  int StoredSidecarWidth();

  bool sidebar_resizing() const { return sidebarResizing_; }
  bool sidecar_resizing() const { return sidecarResizing_; }
  bool has_snapshot() const { return snapshot_ != nullptr; }
  HWND cover_window() const { return coverWindow_; }
  bool cover_for_sizing() const { return coverForSizing_; }

 private:
  void ApplySidebarWidth(int width);
  void RedrawNow();
  void UpdateCaption();

  IxoShellWindow& shell_;
  ShellWidthPreferences* preferences_ = nullptr;  // Not owned.
  bool sidebarResizing_ = false;
  int resizeStartWidth_ = 0;
  int resizeGrab_ = 0;
  HBITMAP snapshot_ = nullptr;
  RECT sourceRect_{};
  std::vector<HWND> hiddenChildren_;
  HWND engineWindow_ = nullptr;
  int sidecarWidth_ = 0;
  bool sidecarResizing_ = false;
  int sidecarStartX_ = 0;
  int sidecarStartWidth_ = 0;
  HBITMAP coverSnapshot_ = nullptr;
  RECT coverLeftSource_{};
  RECT coverRightSource_{};
  HBITMAP coverBitmap_ = nullptr;
  HWND coverWindow_ = nullptr;
  bool coverForSizing_ = false;
};

}  // namespace ixo_client
