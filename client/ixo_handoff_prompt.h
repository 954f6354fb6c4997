// The hand-off prompt: a small topmost window that tells the user an agent
// handed a task over, with a button that switches the browser window to the
// task's Space and one that dismisses it. It never takes the focus; it
// flashes its owner's taskbar button instead. At most one per process, owned
// by a process-wide pointer; user-interface thread only.
#pragma once

#include <string>

#include "ixo_framed_window.h"

namespace ixo_client {

class IxoShellWindow;
class ShellPresentationServices;

// The agent's message as the prompt shows it: line breaks collapsed to one,
// control bytes dropped, blanks trimmed, cut at 500 bytes with "…".
std::string SanitizeHandoffMessage(const std::string& message);

class AgentHandoffPrompt final : public IxoFramedWindow {
 public:
  static constexpr int kSwitchButtonId = 1;
  static constexpr int kLaterButtonId = 2;

  AgentHandoffPrompt(const std::string& task_id, std::wstring message, int64_t window_id,
                     ShellPresentationServices* host);
  ~AgentHandoffPrompt() override;

  bool Open(HWND owner);

  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnDpiChanged(int oldDpi) override;
  void OnFrameStyleChanged() override;
  void OnDestroy() override;

  const std::string& task_id() const { return task_id_; }
  const std::wstring& message() const { return message_; }
  HWND switch_button() const { return switch_button_; }
  HWND later_button() const { return later_button_; }
  const RECT& message_rect() const { return message_rect_; }

 private:
  void Layout();
  void BuildBrushes();
  void ReleaseBrushes();
  void Switch();

  std::string task_id_;
  std::wstring message_;
  std::wstring title_;
  int64_t window_id_ = 0;
  ShellPresentationServices* host_;  // Not owned; may be null.
  HWND switch_button_ = nullptr;
  HWND later_button_ = nullptr;
  RECT title_rect_{};
  RECT message_rect_{};
  int button_row_top_ = 0;
  HBRUSH surface_brush_ = nullptr;
  HBRUSH background_brush_ = nullptr;
};

// Replaces any open prompt. `shell` may be null (no owner, window id 0).
void ShowHandoffPrompt(IxoShellWindow* shell, const std::string& task_id,
                       const std::string& message, ShellPresentationServices* host);
// Closes the open prompt when it is about that task.
void DismissHandoffPrompt(const std::string& task_id);
// The open prompt; null when none.
AgentHandoffPrompt* CurrentHandoffPrompt();

}  // namespace ixo_client
