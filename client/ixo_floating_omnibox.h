// The one-line address bar floating over a shell window: a search glyph and an
// EDIT that the omnibox session subclasses, so it works like the main field.
// Made by IxoOmniboxSession; the object frees itself with its window. UI thread.
#pragma once

#include "ixo_windows.h"

#include "ixo_popover.h"

namespace ixo_client {

class IxoOmniboxSession;

class IxoFloatingOmnibox final : public IxoPopover {
 public:
  // Null when the bar cannot be made. `field` and `client` (screen) anchor it
  // over the sidebar's address field when both are given and not empty.
  static IxoFloatingOmnibox* Create(IxoOmniboxSession* session, HWND owner, const RECT& content,
                                    const RECT* field, const RECT* client);
  ~IxoFloatingOmnibox() override;

  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnSize(int width, int height) override;
  void OnDpiChanged(int oldDpi) override;
  void OnDestroy() override;
  void OnDismissRequested() override;

  void LayoutEdit();
  void Close();
  HWND edit() const { return edit_; }
  bool closing() const { return closing_; }

  // Placement, screen coordinates, at the bar's dpi (`scale` maps 96-dpi px).
  static RECT PlaceAnchored(const RECT& field, const RECT& client, int (*scale)(int, int), int dpi);
  static RECT PlaceCentred(const RECT& content, int (*scale)(int, int), int dpi);

 private:
  IxoFloatingOmnibox() = default;
  bool Init(HWND owner, const RECT& content, const RECT* field, const RECT* client);

  IxoOmniboxSession* session_ = nullptr;  // Cleared when the window goes.
  HWND edit_ = nullptr;
  HBRUSH editBrush_ = nullptr;
  COLORREF editBrushColor_ = static_cast<COLORREF>(-1);
  bool closing_ = false;
};

}  // namespace ixo_client
