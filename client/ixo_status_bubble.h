// The status bubble of a shell window: a small child window at the bottom edge
// of the content area that shows the engine's status text (a hovered link's
// target) and moves to the other end when the pointer comes near it. One
// process-wide WH_MOUSE thread hook moves the bubbles of every shell window
// that shows a text. Owned by the shell window; UI thread only.
#pragma once

#include "ixo_windows.h"

#include <string>

#include "ixo_browser_host_delegate.h"

namespace ixo_client {

inline constexpr wchar_t kStatusBubbleClass[] = L"IxoStatusBubble";

struct StatusBubblePlace {
  RECT rect{};
  bool atRight = false;
};

// Where a bubble for a text `textWidth` pixels wide goes in `content` with
// the pointer at `pointer` (client coordinates); an empty width means hidden.
// `scale` turns design lengths into pixels.
StatusBubblePlace PlaceStatusBubbleIn(const RECT& content, int textWidth, POINT pointer,
                                      int (*scale)(int, void*), void* context);

class IxoStatusBubble {
 public:
  explicit IxoStatusBubble(IxoBrowserHostDelegate& host) : host_(host) {}
  ~IxoStatusBubble();
  IxoStatusBubble(const IxoStatusBubble&) = delete;
  IxoStatusBubble& operator=(const IxoStatusBubble&) = delete;

  // Shows, updates or (empty) hides the bubble.
  void SetText(const std::wstring& text);
  void Place(POINT screen, bool force);
  void Paint(HWND window, HDC dc);
  void Raise();

  HWND window() const { return bubble_; }
  const std::wstring& text() const { return text_; }
  const RECT& rect() const { return rect_; }
  bool at_right() const { return atRight_; }
  // Whether the process-wide mouse hook is installed.
  static bool HookInstalledForTesting();

 private:
  IxoBrowserHostDelegate& host_;  // The shell window; outlives the bubble.
  HWND bubble_ = nullptr;
  std::wstring text_;
  int textWidth_ = 0;
  RECT rect_{};
  bool atRight_ = false;
};

}  // namespace ixo_client
