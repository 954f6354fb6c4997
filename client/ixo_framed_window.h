// IxoFramedWindow: the dialog-like top-level window with its own caption band
// (title, application icon, caption buttons) inside the client area, the
// system's resize borders kept, DWM dark mode, corners and border colour,
// placement on the owner's monitor and optional dialog-key routing. The
// non-client work is IxoCustomFrame's. User-interface thread; a failed Create
// returns null and registers nothing.
#pragma once

#include "ixo_frame_style.h"
#include "ixo_window.h"

namespace ixo_client {

struct IxoFrameOptions {
  int captionButtons = 1;  // 1 close, 2 minimize, 4 maximize.
  int captionHeight = 32;  // At 96 dpi; 0 or less means 32.
  bool showIcon = true;
  bool dimWhenInactive = true;
  int dialogKeys = 0;  // DialogKeys bits.
};

enum DialogKeys : int {
  kDialogKeyTab = 1,
  kDialogKeyEscape = 2,
  kDialogKeyEnter = 4,
  kDialogKeyArrows = 8,
};

struct CaptionLayout {
  int width = 0;
  int height = 0;
  int buttonWidth = 0;
  bool close = false;
  bool maximize = false;
  bool minimize = false;
};

// kind 4 close, 3 maximize, 2 minimize; empty when absent or degenerate.
RECT CaptionButtonRect(const CaptionLayout& layout, int kind);
// 0 outside the band's rows, 4, 3 or 2 on a button, else 1.
int CaptionButtonAt(const CaptionLayout& layout, int x, int y);
int FrameThickness(int dpi, bool vertical);

void RegisterDialogKeys(HWND window, int keys);
void UnregisterDialogKeys(HWND window);
// True when a listed window in the target's parent chain takes the message.
bool HandleDialogKey(const MSG& message);

class IxoCustomFrame {
 public:
  using InteractivePoint = bool (*)(void* context, POINT clientPoint);

  IxoCustomFrame() = default;
  ~IxoCustomFrame() { ReleaseGdi(); }
  IxoCustomFrame(const IxoCustomFrame&) = delete;
  IxoCustomFrame& operator=(const IxoCustomFrame&) = delete;

  void Attach(HWND window, int captionButtons, const IxoFrameStyle& style);
  // False when the window should handle the message itself.
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  void ApplyFrameStyle(const IxoFrameStyle& style);
  void EnsureFonts();
  int CaptionHitTest(POINT clientPoint) const;
  RECT ButtonRect(int kind) const;
  void PaintCaption(HDC dc, const IxoFrameStyle& style, bool showIcon, const wchar_t* title);
  void PaintButtons(HDC dc, const IxoFrameStyle& style);
  void ReleaseGdi();
  void WindowSizeForClient(SIZE* out, int clientWidth, int clientHeight) const;

  void set_caption_height(int height) { captionHeight_ = height > 0 ? height : 32; }
  void set_dim_when_inactive(bool dim) { dimWhenInactive_ = dim; }
  void set_interactive_point(InteractivePoint callback, void* context) {
    interactive_ = callback;
    interactiveContext_ = context;
  }
  int BandHeight() const { return MulDiv(captionHeight_, dpi_, 96); }
  int ButtonWidth() const { return MulDiv(46, dpi_, 96); }
  int dpi() const { return dpi_; }
  int hovered_part() const { return hovered_; }
  int pressed_part() const { return pressed_; }
  HWND window() const { return hwnd_; }

 private:
  CaptionLayout Layout() const;
  void RepaintBand();
  COLORREF NormalGlyphColour(const IxoFrameStyle& style) const;

  HWND hwnd_ = nullptr;
  int captionButtons_ = 1;
  int dpi_ = 96;
  int fontDpi_ = 0;
  int captionHeight_ = 32;
  bool dimWhenInactive_ = true;
  InteractivePoint interactive_ = nullptr;
  void* interactiveContext_ = nullptr;
  HFONT titleFont_ = nullptr;
  HFONT glyphFont_ = nullptr;
  HBRUSH captionBrush_ = nullptr;
  COLORREF captionBrushColour_ = 0;
  HBRUSH buttonBrush_ = nullptr;
  COLORREF buttonBrushColour_ = 0;
  int hovered_ = 0;
  int pressed_ = 0;
};

class IxoFramedWindow : public IxoWindow {
 public:
  IxoFramedWindow();
  ~IxoFramedWindow() override;

  virtual void GetFrameStyle(IxoFrameStyle* out);
  virtual void OnFrameStyleChanged() {}
  virtual bool IsInteractiveCaptionPoint(POINT /*clientPoint*/) { return false; }
  virtual void OnNonClientHover() {}
  virtual LRESULT OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void RefreshPalette() override;
  void OnDestroy() override;

  HWND Create(const WindowClassSpec& spec, DWORD exStyle, DWORD style, const RECT& rect,
              HWND owner, const wchar_t* title, const IxoFrameOptions& options);
  int CaptionHeight() const { return frame_.BandHeight(); }
  void ContentRect(RECT* out) const;
  void PaintCaption(HDC dc, const wchar_t* title);
  void PaintCaptionButtons(HDC dc);
  void PlaceOnOwnerMonitor(HWND reference);
  void InsetWorkArea(RECT* out) const;
  void ClampToWorkArea();

  IxoCustomFrame& frame() { return frame_; }
  const IxoFrameStyle& frame_style() const { return frameStyle_; }
  const IxoFrameOptions& options() const { return options_; }

 private:
  static bool InteractiveThunk(void* context, POINT point);

  IxoCustomFrame frame_;
  IxoFrameStyle frameStyle_;
  IxoFrameOptions options_;
  bool dialogKeysRegistered_ = false;
};

// The inset of a work area on each side: min(dimension / 16, scaled 24), at least 0.
RECT InsetWorkAreaRect(const RECT& work, int scaled24);
// The clamp rule of framed windows: the rectangle kept inside the area.
RECT ClampRectToArea(const RECT& window, const RECT& area);

}  // namespace ixo_client
