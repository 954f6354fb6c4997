// The shell window as its omnibox session (address field, suggestion popup,
// floating address bar) sees it; slots in this order. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>

#include "ixo_framework.h"
#include "ixo_shell_host_services.h"
#include "ixo_theme.h"

namespace ixo_client {

// Shell client coordinates; the three in-field buttons are empty unless shown.
struct OmniboxFieldGeometry {
  RECT field{};
  RECT pageIcon{};
  RECT chip{};
  RECT extensions{};
  RECT reader{};
  RECT copyLink{};
  RECT siteInfo{};
  RECT trailing{};
};

class IxoOmniboxHost {
 public:
  virtual HWND Hwnd() = 0;
  virtual void WatchPendingTab(int tabId) = 0;
  virtual bool IsClosing() = 0;
  virtual int Scale(int px) = 0;
  virtual HFONT TextFont() = 0;
  virtual HFONT MediumGlyphFont() = 0;
  virtual HFONT SemiboldFont() = 0;
  virtual HFONT SmallTextFont() = 0;
  virtual void Palette(IxoPalette* out) = 0;
  virtual void ContentPalette(IxoPalette* out) = 0;
  virtual int LayoutMode() = 0;
  virtual bool AlwaysShowUrlPath() = 0;
  virtual void FieldGeometry(OmniboxFieldGeometry* out) = 0;
  virtual ixo_framework::IxoFramework* Framework() = 0;
  virtual int64_t ActiveBrowserId() = 0;
  virtual void FocusedWindowId(int64_t* out) = 0;
  virtual bool IsBusy() = 0;
  virtual bool NewTabOpensAddressField() = 0;
  virtual void PlaceNewTab(ixo_framework::WindowId window, int tabIndex) = 0;
  virtual bool NoteOpenedTab(ixo_framework::WindowId window, ixo_framework::TabId tab) = 0;
  virtual void FocusPage() = 0;
  virtual void NoteFieldFocused() = 0;
  virtual bool DismissActiveTabSurface() = 0;
  // Hides the native page (its field) the active pane shows, before a
  // navigation from an address field; false when there is none.
  virtual bool DismissPanePage() = 0;
  virtual HWND PaneFieldWindow() = 0;
  virtual bool PaneFieldRect(RECT* out) = 0;
  virtual bool ContentScreenRect(RECT* out) = 0;
  virtual bool IsNewOrCloseTabKey(UINT virtualKey) = 0;
  virtual bool IsOpenLocationKey(UINT virtualKey) = 0;
  virtual bool FloatingFieldAnchor(RECT* field, RECT* client) = 0;
  virtual bool FocusPaneField() = 0;

 protected:
  ~IxoOmniboxHost() = default;
};

// The not-secure chip left in the address field; empty when it does not fit
// (the field must keep 120 DIP beside it) or has no text width.
RECT NotSecureChipRect(const RECT& field, int textWidth, int dpi);

}  // namespace ixo_client
