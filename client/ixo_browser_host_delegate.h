// The two interfaces through which parts hosted in a shell window reach it:
// the browser host (IxoBrowserHostDelegate) and the sidebar's media card
// (IxoMediaCardHost). The shell window implements both; operations are in a
// fixed slot order and must not be renumbered. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_framework.h"

namespace ixo_client {

struct IxoPalette;

class IxoBrowserHostDelegate {
 public:
  /*  1 */ virtual HWND Hwnd() = 0;
  /*  2 */ virtual int Scale(int n) = 0;
  /*  3 */ virtual void CurrentPalette(IxoPalette* out) = 0;
  /*  4 */ virtual void ContentBounds(RECT* out) = 0;
  /*  5 */ virtual void WindowBounds(RECT* out) = 0;
  /*  6 */ virtual HFONT UiFont() = 0;
  /*  7 */ virtual ixo_framework::IxoFramework* Framework() = 0;
  /*  8 */ virtual bool IsAgentWindow() = 0;
  /*  9 */ virtual void Relayout() = 0;
  /* 10 */ virtual void RefreshChildren() = 0;
  /* 11 */ virtual void InvalidateModel() = 0;
  /* 12 */ virtual void WillPresentSpace(const std::string& space_id, int64_t browser_id) = 0;
  /* 13 */ virtual bool IsSlideActive() = 0;
  /* 14 */ virtual void SetSlideWindows(HWND incoming, HWND outgoing) = 0;
  /* 15 */ virtual void CompleteStripSwap() = 0;
  /* 16 */ virtual void SpaceBrowserChanged(const std::string& space_id, int64_t browser_id) = 0;
  /* 17 */ virtual void DidPresentSpace(const std::string& space_id) = 0;
  /* 18 */ virtual void ResetAddressField() = 0;
  /* 19 */ virtual void InvalidateAddressField() = 0;
  /* 20 */ virtual void FocusAfterMark() = 0;
  /* 21 */ virtual bool FocusPaneChrome() = 0;
  /* 22 */ virtual bool DeferSpaceRelease(const std::string& space_id) = 0;

 protected:
  ~IxoBrowserHostDelegate() = default;
};

class IxoMediaCardHost {
 public:
  /*  1 */ virtual ixo_framework::IxoFramework* Framework() = 0;
  /*  2 */ virtual void HostedBrowserIds(std::vector<int64_t>* out) = 0;
  /*  3 */ virtual void ShownTabIds(std::vector<int>* out) = 0;
  /*  4 */ virtual void CurrentBrowserId(int64_t* out) = 0;
  /*  5 */ virtual void TabTitle(std::wstring* out, int64_t browser_id, int tab_id) = 0;
  /*  6 */ virtual int Dpi() = 0;
  /*  7 */ virtual void InvalidateSidebar() = 0;
  /*  8 */ virtual void InvalidateCard() = 0;
  /*  9 */ virtual void ActivateMediaTab(int64_t browser_id, int tab_id) = 0;
  /* 10 */ virtual void SetCapture(bool capture) = 0;

 protected:
  ~IxoMediaCardHost() = default;
};

// The sidebar's media card, a part of the side surfaces: the shell window
// creates it with its host and refreshes it with the child windows.
class IxoMediaCardAccess {
 public:
  virtual ~IxoMediaCardAccess() = default;
  // Re-reads the sessions, the shown tab ids and the current browser.
  virtual void Refresh() = 0;
  // `mode`: 0 automatic, 1 always expanded, 2 always compact.
  virtual void Configure(bool enabled, int mode) = 0;
  // The card's layout value for the calculator; 0 without a card to show.
  virtual int LayoutValue() const = 0;
  // A left press at `point` in the card's band; true when the card took it.
  virtual bool OnPress(const RECT& band, POINT point, bool altDown) = 0;
  // Draws the card into the band the shell reserved for it.
  virtual void Paint(HDC dc, const RECT& band, const IxoPalette& palette) = 0;
  // The pointer over the shell's client area after a press; a drag the
  // press began follows every move and ends on the release.
  virtual void OnMouseMove(const RECT& /*band*/, POINT /*point*/) {}
  // True when the release ended a drag (the release is then the card's).
  virtual bool OnMouseUp(const RECT& /*band*/, POINT /*point*/) { return false; }
  virtual void OnMouseLeave() {}
  // Another window took the mouse: a drag ends without its effect.
  virtual void OnCaptureLost() {}
  // A seek, volume or swipe drag holds the mouse.
  virtual bool IsDragging() const { return false; }
  // The card's automation state for the band; "{}" without a card.
  virtual std::string StateJson(const RECT& /*band*/) const { return "{}"; }
  // The tooltip of the card's part under `point` in the band; empty for none.
  virtual std::wstring TooltipAt(const RECT& band, POINT point) const = 0;
};

// The media card's mode number for a "sidebarMediaPresentationMode" text.
int MediaCardModeFromText(const std::string& text);

// The shell window's side of its content slide.
class IxoContentSlideHost {
 public:
  // The window the slide's animation is bound to.
  virtual HWND AnimationWindow() = 0;
  // Paints the content area with the slide at once.
  virtual void RepaintSlide() = 0;
  // The slide is over, run to its end or stopped: the window's own content
  // comes back.
  virtual void SlideEnded() = 0;

 protected:
  ~IxoContentSlideHost() = default;
};

// The content area's slide between two Spaces, a part of the side surfaces.
class IxoContentSlideAccess {
 public:
  virtual ~IxoContentSlideAccess() = default;
  // Ends a slide in progress (as Cancel) and takes the old content's image
  // (owned from here on); `forward` slides the new content in from the right.
  virtual void Arm(HBITMAP old_content, int width, int height, bool forward) = 0;
  // Starts the animation once; ignored while idle or running.
  virtual void Start() = 0;
  // Stops an armed or running slide, which then reports its end.
  virtual void Cancel() = 0;
  virtual bool armed() const = 0;
  virtual bool running() const = 0;
  // The eased progress 0..1 of the last step while running.
  virtual double progress() const = 0;
};

}  // namespace ixo_client
