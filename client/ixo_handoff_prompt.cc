/*
 * Builds, lays out, paints and tears down a native two-button window, the current one reachable
 * through a single static pointer. ShowHandoffPrompt closes the previous prompt, opens the new one
 * and fills the pointer only once Open has succeeded; OnDestroy empties it again. Layout computes
 * the rectangles that Paint and the buttons use, so a change of text, font or DPI has to go
 * through it first. The object deletes itself with its window, so no member may be read after
 * Destroy.
 */
#include "ixo_handoff_prompt.h"

#include <algorithm>
#include <utility>

#include "ixo_i18n.h"
#include "ixo_shapes.h"
#include "ixo_shell_services.h"
#include "ixo_shell_window.h"
#include "ixo_spaces_strip_host.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

// Counted in UTF-8 bytes after the clean-up. The three-byte ellipsis comes on top, so a shortened
// message can be 503 bytes long.
constexpr size_t kMaxMessageBytes = 500;

AgentHandoffPrompt*& CurrentPromptSlot() {
  static AgentHandoffPrompt* prompt = nullptr;
  return prompt;
}

// UTF-8 bytes after a character's first have the form 10xxxxxx: 0xA9 & 0xC0 is 0x80, while 'A'
// (0x41) gives 0x40.
bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// DT_CALCRECT draws nothing and only grows the rectangle downwards. The result is 0 for empty text
// or without a DC, which is why Layout sets a minimum height for each text.
int MeasureWrapped(HWND window, HFONT font, const std::wstring& text, int width) {
  if (text.empty() || !window) return 0;
  HDC dc = GetDC(window);
  if (!dc) return 0;
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, width, 0};
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return static_cast<int>(r.bottom - r.top);
}

}  // namespace

// Breaks are collapsed first, then the ends trimmed, then the length cut, so dropped characters
// don't count towards the limit. "a\r\n\r\nb" becomes "a\nb": the first \r writes the break and
// the next three find it already there.
std::string SanitizeHandoffMessage(const std::string& message) {
  std::string out;
  out.reserve(message.size());
  for (const char ch : message) {
    // Compared as unsigned, because bytes from 0x80 up are negative in a signed char and would be
    // dropped as control bytes, breaking non-ASCII text.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\r' || c == '\n') {
      if (out.empty() || out.back() != '\n') out.push_back('\n');
    } else if (c == '\t' || c >= 32) {
      out.push_back(ch);
    }
  }
  const auto blank = [](char c) { return c == ' ' || c == '\n'; };
  while (!out.empty() && blank(out.back())) out.pop_back();
  size_t first = 0;
  while (first < out.size() && blank(out[first])) ++first;
  out.erase(0, first);
  if (out.size() > kMaxMessageBytes) {
    size_t cut = kMaxMessageBytes;
    // Never inside a multi-byte character.
    while (cut > 0 && IsContinuationByte(static_cast<unsigned char>(out[cut]))) --cut;
    // With a three-byte character at 499 to 501, byte 500 is a continuation byte, so cut steps
    // back to 499 and the whole character goes.
    out.resize(cut);
    out += "\xE2\x80\xA6";
  }
  return out;
}

AgentHandoffPrompt::AgentHandoffPrompt(const std::string& task_id, std::wstring message,
                                       int64_t window_id, ShellPresentationServices* host)
    : task_id_(task_id),
      message_(std::move(message)),
      title_(I18nString("agent.handoffPrompt.title")),
      window_id_(window_id),
      host_(host) {}

AgentHandoffPrompt::~AgentHandoffPrompt() { ReleaseBrushes(); }

// False only when the frame window can't be created. A button that fails leaves a null handle,
// which Layout and OnDpiChanged skip.
bool AgentHandoffPrompt::Open(HWND owner) {
  WindowClassSpec spec;
  spec.className = L"IxoAgentHandoffPrompt";
  spec.cursor = IDC_ARROW;
  IxoFrameOptions options;
  options.captionButtons = 0;
  options.captionHeight = 32;
  options.showIcon = false;
  options.dimWhenInactive = true;
  options.dialogKeys = kDialogKeyTab | kDialogKeyEscape | kDialogKeyEnter;
  // A tool window has no taskbar button of its own, hence the flashing of the owner's below. The
  // height of 200 is provisional; Layout sets the real one.
  HWND hwnd = Create(spec, WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, RECT{0, 0, 448, 200},
                     owner, title_.c_str(), options);
  if (!hwnd) return false;
  BuildBrushes();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // Buttons start with no size and are placed by Layout. For a child window the menu argument
  // carries the id that WM_COMMAND later reports.
  const auto button = [&](int id, const char* key, DWORD extra, int kind) {
    HWND b = CreateWindowExW(0, L"BUTTON", I18nString(key),
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | extra, 0, 0, 0, 0, hwnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (b) {
      MakeOwnerDrawButton(b, kind);
      SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(fonts().GetUiFont(14, 400)), FALSE);
    }
    return b;
  };
  switch_button_ = button(kSwitchButtonId, "agent.handoffPrompt.switchToAgentSpaceButton",
                          BS_DEFPUSHBUTTON, kButtonPrimary);
  later_button_ = button(kLaterButtonId, "agent.handoffPrompt.laterButton", 0, kButtonSecondary);
  // Layout sets the size but keeps the position, so the placement follows it.
  Layout();
  PlaceOnOwnerMonitor(owner);
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  if (owner) {
    FLASHWINFO flash{};
    flash.cbSize = sizeof(flash);
    flash.hwnd = owner;
    flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
    FlashWindowEx(&flash);
  }
  return true;
}

void AgentHandoffPrompt::BuildBrushes() {
  ReleaseBrushes();
  surface_brush_ = CreateSolidBrush(frame_style().card);
  background_brush_ = CreateSolidBrush(frame_style().background);
}

// The handles are nulled so that BuildBrushes, a style change and the destructor can each call
// this without deleting a brush twice.
void AgentHandoffPrompt::ReleaseBrushes() {
  if (surface_brush_) DeleteObject(surface_brush_);
  if (background_brush_) DeleteObject(background_brush_);
  surface_brush_ = background_brush_ = nullptr;
}

// Works in two passes: measure the texts and request a window size, then read back the client area
// really granted and fit the button row and message into it.
void AgentHandoffPrompt::Layout() {
  HWND hwnd = Hwnd();
  if (!hwnd) return;
  const int m = Scale(24);
  const int w = Scale(400);
  const int c = CaptionHeight();
  HFONT title_font = fonts().GetUiFont(20, 600);
  HFONT message_font = fonts().GetUiFont(14, 400);
  title_rect_ = RECT{m, m + c, m + w, m + c + std::max(Scale(28), MeasureWrapped(hwnd, title_font, title_, w))};
  message_rect_ = RECT{m, title_rect_.bottom + Scale(12), m + w,
                       title_rect_.bottom + Scale(12) +
                           std::max(Scale(20), MeasureWrapped(hwnd, message_font, message_, w))};
  // At 96 dpi with a CaptionHeight() of 32 and texts of minimum height: title 56 to 84, message 96
  // to 116, row top 140, and h = 116 + 24 + 80 - 32 = 188.
  button_row_top_ = message_rect_.bottom + m;
  // The client height in DIPs, kept inside the monitor's work area.
  int h = MulDiv(message_rect_.bottom + m + Scale(80) - c, 96, dpi());
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  int limit = 120;
  if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const int work = MulDiv(monitor.rcWork.bottom - monitor.rcWork.top, 96, dpi()) - 48;
    limit = work < 121 ? 120 : work;
  }
  h = std::min(h, limit);
  SIZE size{};
  frame().WindowSizeForClient(&size, 448, h);
  SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{};
  GetClientRect(hwnd, &client);
  // The button strip takes 80 DIPs: 24 above, 32 for the buttons, 24 below. If the height was
  // limited, the row moves up and the message rectangle shrinks, and Paint ends the text with an
  // ellipsis.
  button_row_top_ = std::min<int>(client.bottom - Scale(80), button_row_top_);
  message_rect_.bottom = std::min<int>(button_row_top_ - m, message_rect_.bottom);
  const int top = button_row_top_ + m;
  // The second button gets what is left of the width, so a rounding remainder doesn't move its
  // right edge.
  const int half = (w - Scale(8)) / 2;
  if (switch_button_) {
    SetWindowPos(switch_button_, nullptr, m, top, half, Scale(32), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (later_button_) {
    SetWindowPos(later_button_, nullptr, m + half + Scale(8), top, w - half - Scale(8),
                 Scale(32), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Invalidate();
}

void AgentHandoffPrompt::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  RECT upper = client;
  upper.bottom = button_row_top_;
  RECT lower = client;
  lower.top = button_row_top_;
  if (surface_brush_) FillRect(dc, &upper, surface_brush_);
  if (background_brush_) FillRect(dc, &lower, background_brush_);
  const RECT line{client.left, button_row_top_, client.right, button_row_top_ + 1};
  FillSolidRect(dc, &line, frame_style().border);
  PaintCaption(dc, title_.c_str());
  const int old_mode = SetBkMode(dc, TRANSPARENT);
  DrawTextInFont(dc, title_, title_rect_, fonts().GetUiFont(20, 600), frame_style().text,
                 DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
  DrawTextInFont(dc, message_, message_rect_, fonts().GetUiFont(14, 400),
                 frame_style().textSecondary, DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
  SetBkMode(dc, old_mode);
}

void AgentHandoffPrompt::Switch() {
  const std::string task = task_id_;
  const int64_t window = window_id_;
  ShellPresentationServices* host = host_;
  // The window (and this object) goes first; the watch may open windows.
  Destroy();
  if (!host) return;
  AgentSpaceSummary summary;
  summary.taskId = task;
  host->WatchAgentSpace(summary, window);
}

// After Switch or Destroy the object may be gone, so those cases return a constant at once and
// never reach the base call.
LRESULT AgentHandoffPrompt::OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                            bool* handled) {
  switch (message) {
    case WM_DRAWITEM: {
      const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (draw && DrawOwnerButton(draw, frame_style(), fonts().GetUiFont(14, 400))) {
        *handled = true;
        return TRUE;
      }
      break;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == kSwitchButtonId) {
        *handled = true;
        Switch();
        return 0;
      }
      if (id == kLaterButtonId) {
        *handled = true;
        Destroy();
        return 0;
      }
      break;
    }
    case WM_CLOSE:
      *handled = true;
      Destroy();
      return 0;
    case WM_USER:
      *handled = true;
      return 0x534B0001;
    default:
      break;
  }
  return IxoFramedWindow::OnClientMessage(message, wParam, lParam, handled);
}

// The buttons keep the font handle they were given and need the new one; painted text fetches its
// font on each paint.
void AgentHandoffPrompt::OnDpiChanged(int) {
  HFONT font = fonts().GetUiFont(14, 400);
  for (HWND b : {switch_button_, later_button_}) {
    if (b) SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  Layout();
}

void AgentHandoffPrompt::OnFrameStyleChanged() {
  BuildBrushes();
  Invalidate();
}

// The comparison leaves the slot alone when this prompt is already being replaced or never got
// into it.
void AgentHandoffPrompt::OnDestroy() {
  if (CurrentPromptSlot() == this) CurrentPromptSlot() = nullptr;
  IxoFramedWindow::OnDestroy();
}

void ShowHandoffPrompt(IxoShellWindow* shell, const std::string& task_id,
                       const std::string& message, ShellPresentationServices* host) {
  // The slot is emptied before Destroy, so the old prompt's OnDestroy finds nothing to clear.
  if (AgentHandoffPrompt* open = std::exchange(CurrentPromptSlot(), nullptr)) open->Destroy();
  HWND owner = shell ? shell->window_handle() : nullptr;
  const int64_t window_id = owner ? shell->shell_id() : 0;
  std::wstring text = message.empty() ? std::wstring(I18nString("agent.handoffPrompt.message"))
                                      : Utf8ToWide(SanitizeHandoffMessage(message));
  auto* prompt = new AgentHandoffPrompt(task_id, std::move(text), window_id, host);
  prompt->deleteOnDestroy = true;
  // With a window, Destroy also frees the object because of deleteOnDestroy; without one it must
  // be deleted by hand. Doing both would free it twice.
  if (!prompt->Open(owner)) {
    if (prompt->Hwnd()) {
      prompt->Destroy();
    } else {
      delete prompt;
    }
    return;
  }
  CurrentPromptSlot() = prompt;
}

// A late dismissal for an earlier task leaves a newer prompt open.
void DismissHandoffPrompt(const std::string& task_id) {
  AgentHandoffPrompt* open = CurrentPromptSlot();
  if (open && open->task_id() == task_id) open->Destroy();
}

AgentHandoffPrompt* CurrentHandoffPrompt() { return CurrentPromptSlot(); }

}  // namespace ixo_client
