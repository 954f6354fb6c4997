// IxoWindow: the base of every custom-painted window. One object bound to one
// Win32 window: class registration, message dispatch to virtual handlers, DPI,
// palette, fonts, timers, mouse capture, hit rectangles with hover and the
// process tooltip, and double-buffered painting into a 32-bit top-down DIB.
// User-interface thread only. A failed Create leaves the object inert.
#pragma once

#include "ixo_theme.h"
#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ixo_client {

class IxoWindow;

struct WindowClassSpec {
  const wchar_t* className = nullptr;
  UINT classStyle = 0;
  const wchar_t* cursor = nullptr;  // IDC_* id for LoadCursorW, or null.
  HICON largeIcon = nullptr;
  HICON smallIcon = nullptr;
};

struct FontKey {
  int sizePx = 12;  // At 96 dpi.
  int weight = FW_NORMAL;
  const wchar_t* faceName = L"Segoe UI";  // Static text; compared by content.
  bool strikeout = false;
  bool italic = false;
};

// Owns its fonts; they die with a DPI change, Release and destruction.
class FontCache {
 public:
  FontCache() = default;
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  void Init(int dpi);
  void Release();
  void SetDpi(int dpi);
  // The font belongs to the cache: select it, never delete it.
  HFONT Get(const FontKey& key);
  HFONT GetUiFont(int sizePx, int weight);
  int dpi() const { return dpi_; }

 private:
  int dpi_ = 96;
  std::vector<std::pair<FontKey, HFONT>> fonts_;
};

// Bit i stands for timer id 1536 + i; ids 1..1535 stay free for fixed timers.
class TimerIdSet {
 public:
  static constexpr UINT_PTR kFirstId = 1536;
  UINT_PTR Allocate();
  void Release(UINT_PTR id);
  void Clear() { bits_.clear(); }

 private:
  std::vector<bool> bits_;
};

// Owns one allocated timer id of a window; destruction kills it and frees the id.
class WindowTimer {
 public:
  WindowTimer() = default;
  explicit WindowTimer(IxoWindow* window);
  ~WindowTimer();
  WindowTimer(const WindowTimer&) = delete;
  WindowTimer& operator=(const WindowTimer&) = delete;
  WindowTimer(WindowTimer&& other) noexcept;
  WindowTimer& operator=(WindowTimer&& other) noexcept;

  void Start(UINT intervalMs, bool coalescable);
  void Stop();
  UINT_PTR id() const { return id_; }
  bool running() const { return running_; }

 private:
  void ReleaseTimer();

  IxoWindow* window_ = nullptr;  // Not owned; outlives this.
  UINT_PTR id_ = 0;
  bool running_ = false;
};

// Holds the mouse capture for a window; a voluntary release never reports
// OnCaptureLost.
class MouseCapture {
 public:
  MouseCapture() = default;
  explicit MouseCapture(IxoWindow* window);
  ~MouseCapture() { Release(); }
  MouseCapture(const MouseCapture&) = delete;
  MouseCapture& operator=(const MouseCapture&) = delete;
  MouseCapture(MouseCapture&& other) noexcept : window_(std::exchange(other.window_, nullptr)) {}
  MouseCapture& operator=(MouseCapture&& other) noexcept;

  void Release();
  IxoWindow* window() const { return window_; }

 private:
  IxoWindow* window_ = nullptr;  // Not owned.
};

struct HitRect {
  RECT bounds{};  // Client coordinates; right and bottom are outside.
  int id = 0;
  std::wstring name;
  int role = 0;
  bool selected = false;
  bool enabled = true;
  bool indeterminate = false;
};

// The UI Automation provider of painted controls plugs in here. Without it
// WM_GETOBJECT goes to DefWindowProcW and repaint/teardown tell nobody.
struct HitRectAutomationHooks {
  LRESULT (*getObject)(IxoWindow* window, WPARAM wParam, LPARAM lParam, bool* handled) = nullptr;
  void (*refresh)(IxoWindow* window) = nullptr;
  void (*release)(IxoWindow* window) = nullptr;
};
void SetHitRectAutomationHooks(const HitRectAutomationHooks& hooks);

class IxoWindow {
 public:
  IxoWindow();
  virtual ~IxoWindow();
  IxoWindow(const IxoWindow&) = delete;
  IxoWindow& operator=(const IxoWindow&) = delete;

  virtual HWND Hwnd() const { return hwnd_; }
  virtual const std::vector<HitRect>& HitRects() const { return hitRects_; }
  virtual int HitRectGeneration() const { return hitRectGeneration_; }
  virtual int HitTest(POINT point) const;
  virtual bool InvokeHitRect(int index);
  virtual void Paint(HDC dc, const RECT& dirty) = 0;
  virtual bool KeepsPaintAlpha() const { return false; }
  virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
  virtual void OnCreated() {}
  virtual void OnSize(int /*width*/, int /*height*/) {}
  virtual void OnDpiChanged(int /*oldDpi*/) {}
  virtual void ResolvePalette(IxoPalette* out);
  virtual void RefreshPalette();
  virtual void OnHoverChanged(int /*newIndex*/, int /*oldIndex*/) {}
  virtual void OnLButtonDown(int /*hitIndex*/, POINT /*point*/) {}
  virtual void OnLButtonUp(int /*hitIndex*/, POINT /*point*/) {}
  virtual void OnMouseWheel(int /*delta*/, POINT /*point*/) {}
  virtual bool OnKeyDown(UINT virtualKey);
  virtual void OnEscape() {}
  virtual void OnEnter() {}
  virtual void OnTimerFired(UINT_PTR /*id*/) {}
  virtual void OnCaptureLost() {}
  virtual void OnDestroy() {}
  virtual LRESULT GetDlgCode() { return 0x85; }
  virtual LRESULT OnGetObject(WPARAM wParam, LPARAM lParam, bool* handled);

  HWND Create(const WindowClassSpec& spec, DWORD exStyle, DWORD style, const RECT& rect,
              HWND parentOrOwner, const wchar_t* title);
  void Destroy();

  int Scale(int value) const { return MulDiv(value, dpi_, 96); }
  int dpi() const { return dpi_; }
  void Invalidate();
  void InvalidateRect(const RECT& rect);
  [[nodiscard]] bool ScrollContent(const RECT& area, int dy);
  void SetPalette(const IxoPalette& palette);
  const IxoPalette& palette() const { return palette_; }
  FontCache& fonts() { return fonts_; }

  UINT_PTR AllocateTimerId() { return timerIds_.Allocate(); }
  void ReleaseTimerId(UINT_PTR id) { timerIds_.Release(id); }
  void SetTimer(UINT_PTR id, UINT intervalMs, bool coalescable);
  void KillTimer(UINT_PTR id);

  void AddHitRect(const RECT& bounds, int id, std::wstring name, int role, bool selected,
                  bool enabled, bool indeterminate);
  void ClearHitRects();
  const HitRect* FindHitRect(int id) const;
  int hover_index() const { return hoverIndex_; }
  // For a window that rebuilds its hit rectangles in every paint.
  void RestoreHoverIndex(int index) { hoverIndex_ = index; }
  void SetTooltipsEnabled(bool enabled);
  bool captured() const { return captured_; }
  bool watched() const { return watched_; }
  UINT_PTR tooltip_timer_id() const { return tooltipTimerId_; }

  // Back buffer, for tests that check what was painted.
  const uint32_t* back_buffer_pixels() const { return bufferPixels_; }
  int back_buffer_width() const { return bufferWidth_; }
  int back_buffer_height() const { return bufferHeight_; }

  // A window whose creator sets this deletes its own object after WM_NCDESTROY.
  bool deleteOnDestroy = false;

 protected:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                     LPARAM lParam) noexcept;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void SetDpi(int dpi);
  bool EnsureBackBuffer(int width, int height);
  void FreeBackBuffer();
  void PaintBuffered();

 private:
  friend class MouseCapture;
  LRESULT Teardown(HWND hwnd, WPARAM wParam, LPARAM lParam);
  void HandleDpiChanged(WPARAM wParam, LPARAM lParam);
  void TrackHover(POINT point);
  void EndHover();
  void RestartTooltipTimer();
  void HideOwnTooltip();
  void KillTooltipTimer();

  std::vector<HitRect> hitRects_;
  HWND hwnd_ = nullptr;
  int dpi_ = 96;
  IxoPalette palette_;
  FontCache fonts_;
  TimerIdSet timerIds_;
  int hoverIndex_ = -1;
  int hitRectGeneration_ = 0;
  bool trackingLeave_ = false;
  bool captured_ = false;
  bool watched_ = false;
  bool tooltipsEnabled_ = false;
  UINT_PTR tooltipTimerId_ = 0;
  HDC bufferDc_ = nullptr;
  HBITMAP bufferBitmap_ = nullptr;
  uint32_t* bufferPixels_ = nullptr;
  HGDIOBJ bufferOldBitmap_ = nullptr;
  int bufferWidth_ = 0;
  int bufferHeight_ = 0;
};

void RefreshWindowPalette(IxoWindow* window);

int HitTestHitRects(const std::vector<HitRect>& rects, int x, int y);
[[nodiscard]] bool FindHitRectClickPoint(const std::vector<HitRect>& rects, int index, int* x,
                                         int* y);

// The process tooltip: one window shared by every IxoWindow of the thread.
void ShowTooltipText(HWND owner, const std::wstring& text, const IxoPalette* palette);
void HideTooltipFor(const void* tag);
// The tooltip window, null when none exists (tests and the owner teardown).
HWND TooltipWindowForTesting();
const void* TooltipOwnerForTesting();
// Destroys the tooltip window when it belongs to tag.
void ReleaseTooltipFor(const void* tag);

}  // namespace ixo_client
