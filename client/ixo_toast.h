// Toasts: a short message over the top of a window that fades in, stays a
// while and fades out; optionally one action button, or clickable as a whole.
// One toast in the whole process at a time. Its text is also announced to
// screen readers. User-interface thread; a dead owner makes the calls no-ops.
#pragma once

#include "ixo_popover.h"

#include <functional>
#include <string>

namespace ixo_client {

class Toast final : public IxoPopover {
 public:
  Toast(const IxoPalette& palette, std::wstring title, std::wstring message,
        std::wstring actionLabel, std::function<void()> action, bool clickable);
  ~Toast() override;

  // Deletes this when it fails.
  bool Open(HWND owner, int durationMs);

  void Paint(HDC dc, const RECT& dirty) override;
  void OnDpiChanged(int oldDpi) override;
  void OnHoverChanged(int newIndex, int oldIndex) override;
  void OnLButtonUp(int hitIndex, POINT point) override;
  void OnTimerFired(UINT_PTR id) override;
  void OnDestroy() override;

  bool has_action_button() const { return action_ && !clickable_ && !actionLabel_.empty(); }
  bool clickable() const { return clickable_; }
  bool closing() const { return closing_; }
  bool layered_rendering() const { return layeredRendering_; }
  BYTE alpha() const { return alpha_; }
  SIZE size() const { return size_; }
  const std::wstring& title() const { return title_; }
  const std::wstring& message() const { return message_; }
  int title_height() const { return titleHeight_; }
  int message_height() const { return messageHeight_; }
  int text_limit() const { return textLimit_; }
  UINT display_ms() const { return displayMs_; }
  UINT_PTR timer_id() const { return timer_.id(); }
  const RECT& action_button_rect() const { return buttonRect_; }

 private:
  void Measure(HWND owner);
  void LayoutHitRects();
  void Render();
  void ApplyAlpha();

  std::wstring title_;
  std::wstring message_;
  int titleHeight_ = 0;
  int messageHeight_ = 0;
  IxoPalette palette_;
  std::wstring actionLabel_;
  std::function<void()> action_;
  RECT buttonRect_{};
  int buttonWidth_ = 0;
  bool clickable_ = false;
  WindowTimer timer_;
  bool closing_ = false;
  bool layeredRendering_ = true;
  BYTE alpha_ = 0;
  SIZE size_{};
  int textLimit_ = 0;
  UINT displayMs_ = 0;
};

void ShowToast(HWND owner, const IxoPalette* palette, const std::wstring& title,
               const std::wstring& message, int durationMs);
void ShowToastWithAction(HWND owner, const IxoPalette* palette, const std::wstring& title,
                         const std::wstring& message, int durationMs,
                         const std::wstring& actionLabel, std::function<void()> action);
void ShowClickableToast(HWND owner, const IxoPalette* palette, const std::wstring& title,
                        int durationMs, std::function<void()> action);
// The toast on screen, or null.
Toast* CurrentToast();

// Title, then a line feed and the message when there is one.
std::wstring ToastAnnouncementText(const std::wstring& title, const std::wstring& message);
void AnnounceNotification(HWND window, const std::wstring& text);

}  // namespace ixo_client
