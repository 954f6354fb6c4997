// IxoCaptionIsland: the shell window's caption buttons (minimize, maximize or
// restore, close) and the non-client arithmetic of its custom frame: the
// client area reaches the top edge, and only the maximize button is a
// non-client button (so the system offers its snap layouts there); minimize
// and close work through client mouse messages. It reaches the shell window
// only through IxoCaptionHost. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>

#include "ixo_caption_host.h"

namespace ixo_client {

class IxoCaptionIsland {
 public:
  explicit IxoCaptionIsland(IxoCaptionHost& host) : host_(host) {}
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

  void PaintTopBarExtras(HDC dc, bool paintButtons);
  void PaintButtons(HDC dc);

  // Drag-notch geometry: the zone at the top of the page in the performance
  // layout with no page margin; empty where the notch is not offered.
  RECT NotchZone();
  bool NotchCovers(const RECT& rect);

  int hot() const { return hot_; }
  int pressed() const { return pressed_; }

 private:
  static bool IsButton(int code) { return code == HTMINBUTTON || code == HTMAXBUTTON || code == HTCLOSE; }
  ShellCaptionLayout Layout();
  void SetHot(int code);
  void RunCommand(int code);

  IxoCaptionHost& host_;
  HWND shell_ = nullptr;
  int hot_ = 0;
  int pressed_ = 0;
};

}  // namespace ixo_client
