// IxoNewTabPage: the native new tab page laid over one pane of a shell
// window's content: a centred logo, in incognito windows a label under it,
// and a rounded search box holding an address field (an EDIT control) that
// the shell's omnibox session drives. It shows in full, bare (background
// only) or as a blank cover. UI thread; owned by the pane chrome. Without a
// shell window it creates and paints nothing.
#pragma once

#include "ixo_layer_window.h"

namespace ixo_client {

// The shell window as a new tab page needs it.
class IxoNewTabPageHost {
 public:
  virtual HWND ShellHwnd() = 0;
  virtual void ShellPalette(IxoPalette* out) = 0;
  virtual bool ShellIncognito() = 0;
  // The content area, shell client coordinates.
  virtual RECT ShellContentBounds() = 0;
  virtual int ShellContentCornerMask(const RECT& rect) = 0;
  virtual int ShellContentCornerRadius() = 0;
  virtual bool ShellHasPageMargin() = 0;
  // Makes the pane's tab the active one.
  virtual void ActivatePaneTab(int tabId) = 0;
  // The omnibox session takes over the field's input and suggestions.
  virtual void AttachAddressField(HWND field) = 0;
  virtual void OnAddressFieldChanged(HWND field) = 0;

 protected:
  ~IxoNewTabPageHost() = default;
};

struct NewTabLayout {
  RECT logo{};
  RECT label{};  // Empty outside incognito.
  RECT search{};
};
// For a client of width x height at `dpi`; `label` is the measured incognito
// label (device pixels), ignored unless `incognito`.
NewTabLayout ComputeNewTabLayout(int width, int height, bool incognito, SIZE label, int dpi);
// The address field's place inside the search box.
RECT NewTabFieldRect(const RECT& search, int dpi);

class IxoNewTabPage final : public IxoLayerWindow {
 public:
  explicit IxoNewTabPage(IxoNewTabPageHost* shell) : shell_(shell) {}
  ~IxoNewTabPage() override;
  IxoNewTabPage(const IxoNewTabPage&) = delete;
  IxoNewTabPage& operator=(const IxoNewTabPage&) = delete;

  // Creates the window on first use, then shows the page with an empty field.
  void Show();
  void Hide() { IxoLayerWindow::Hide(); }
  void SetTarget(int tabId, const RECT* paneRect);
  void SetCover(bool cover);
  void HideChrome();
  void ShowChrome();
  void FocusField();
  bool IsFieldUsable() const;
  RECT SearchBoxScreenRect();
  void Refresh();
  void Relayout();
  NewTabLayout ComputeLayout();

  HWND address_field() const { return addressField_; }
  bool chrome_hidden() const { return chromeHidden_; }
  bool cover() const { return cover_; }
  int tab_id() const { return tabId_; }
  bool has_rect() const { return hasRect_; }
  const RECT& rect() const { return rect_; }

  // IxoWindow.
  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnSize(int width, int height) override;
  void OnDpiChanged(int oldDpi) override;
  void ResolvePalette(IxoPalette* out) override;
  void RefreshPalette() override;
  void OnLButtonDown(int hitIndex, POINT point) override;

 private:
  void CreateField();
  void PositionField();
  void ApplyCorners();
  void PaintCover(HDC dc, const RECT& client, const IxoPalette& palette);

  IxoNewTabPageHost* shell_ = nullptr;  // Not owned; outlives this.
  HWND addressField_ = nullptr;
  HBRUSH editBrush_ = nullptr;  // Owned.
  COLORREF editBrushColor_ = static_cast<COLORREF>(-1);
  bool chromeHidden_ = false;
  bool cover_ = false;
  int tabId_ = 0;
  bool hasRect_ = false;
  RECT rect_{};
};

}  // namespace ixo_client
