// IxoCaptionIsland: the shell window's caption buttons (minimize, maximize or
// restore, close) and the non-client arithmetic of its custom frame: the
// client area reaches the top edge, and only the maximize button is a
// non-client button (so the system offers its snap layouts there); minimize
// and close work through client mouse messages. It reaches the shell window
// only through IxoCaptionHost. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <vector>

#include "ixo_caption_host.h"

namespace ixo_client {

class IxoCaptionIsland {
 public:
  explicit IxoCaptionIsland(IxoCaptionHost& host) : host_(host) {}
  ~IxoCaptionIsland();
  IxoCaptionIsland(const IxoCaptionIsland&) = delete;
  IxoCaptionIsland& operator=(const IxoCaptionIsland&) = delete;

  void SetParentWindow(HWND shell) { shell_ = shell; }

  // The caption hit code of a client point (HTCAPTION, HTCLIENT, HTNOWHERE
  // or one of the three buttons).
  int HitTest(POINT client);

  bool OnNcCalcSize(HWND window, WPARAM wParam, RECT* proposed, LRESULT* out);
  bool OnNcHitTest(HWND window, LPARAM lParam, LRESULT* out);
  // `defaultHit` is what DefWindowProc answered; split out so the rule runs
  // without a frame.
  LRESULT NcHitTestFor(LRESULT defaultHit, POINT client, bool maximized);

  void OnNcMouseMove(int code, POINT client);
  bool OnNcButtonDown(int code);
  bool OnNcButtonUp(HWND window, int code);
  bool OnButtonDown(POINT client);
  void OnMouseMove(POINT client);
  bool OnButtonUp(POINT client);
  void OnNcMouseLeave();
  void OnMouseLeave();
  void CancelPress() { pressed_ = 0; }
  // The next Update draws the island again though nothing it shows changed
  // (the system may have dropped its picture).
  void ForgetRendering() { renderSignature_.clear(); }

  void PaintTopBarExtras(HDC dc, bool paintButtons);
  void PaintButtons(HDC dc);

  // Drag-notch geometry: the zone at the top of the page in the performance
  // layout with no page margin; empty where the notch is not offered.
  RECT NotchZone();
  bool NotchCovers(const RECT& rect);

  int hot() const { return hot_; }
  int pressed() const { return pressed_; }

  // The performance layout's child windows: the island holding the buttons
  // (collapsed to a sliver at the top edge until the pointer touches it) and
  // the drag notch at the top centre of the page. Update places or hides
  // both after layout, theme, move and fullscreen changes.
  void Update();
  // The island to the top of the shell's children (the restack's step).
  void Raise();
  void SetRevealed(bool revealed);
  bool IsPointOnNotch(POINT screen);
  HWND island_window() const { return island_; }
  HWND notch_window() const { return notch_; }
  bool revealed() const { return revealed_; }
  bool notch_shown() const { return notchShown_; }

 private:
  void PaintButtons(HDC dc, const ShellCaptionLayout& l);
  // How far the comfortable layout lowers the buttons' glyphs from their boxes.
  static int GlyphDrop(const ShellCaptionLayout& l);
  static bool IsButton(int code) { return code == HTMINBUTTON || code == HTMAXBUTTON || code == HTCLOSE; }
  ShellCaptionLayout Layout();
  void SetHot(int code);
  void RunCommand(int code);

  static LRESULT CALLBACK IslandProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) noexcept;
  static LRESULT CALLBACK NotchProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) noexcept;
  LRESULT IslandMessage(HWND window, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT NotchMessage(HWND window, UINT msg, WPARAM wp, LPARAM lp);
  HWND CreateChild(const wchar_t* cls, const wchar_t* name, WNDPROC proc);
  COLORREF IslandBackground(const IxoPalette& palette);
  void PaintIsland(HDC dc, const ShellCaptionLayout& l, int width, int height);
  void Render(bool onlyIfChanged);
  void PlaceIsland(bool show);
  void RevealTick();
  bool IsCursorOverIsland();
  void UpdateNotch();
  void PollNotch();
  void SetNotchShown(bool shown, bool animate);
  void NotchTick();
  void PlaceNotch();
  void RenderNotch();
  void PaintNotch(HDC dc, int width, int height);
  void BeginNotchDrag(POINT screen);
  POINT IslandToShell(LPARAM lp);

  IxoCaptionHost& host_;
  HWND island_ = nullptr;
  bool revealed_ = false;
  bool pinned_ = false;
  HWND notch_ = nullptr;
  bool notchArmed_ = false;
  bool notchShown_ = false;
  bool notchDragging_ = false;
  RECT notchZone_{};
  double notchProgress_ = 0;
  double notchStartValue_ = 0;
  uint64_t notchStartTime_ = 0;
  uint64_t notchHoverSince_ = 0;
  uint64_t notchAbsentSince_ = 0;
  uint64_t lastNotchClick_ = 0;
  POINT lastNotchPoint_{};
  double revealProgress_ = 0;
  double revealStartValue_ = 0;
  uint64_t revealStartTime_ = 0;
  std::vector<uint64_t> renderSignature_;
  HWND shell_ = nullptr;
  int hot_ = 0;
  int pressed_ = 0;
};

}  // namespace ixo_client
