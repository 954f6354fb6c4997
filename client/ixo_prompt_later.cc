#include "ixo_prompt_later.h"

#include <deque>
#include <exception>
#include <utility>

#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_prompt_variants.h"

namespace ixo_client {
namespace {

constexpr wchar_t kWindowClass[] = L"IxoPromptLater";
constexpr UINT kShowNext = WM_APP + 1;

struct LaterPrompt {
  HWND owner = nullptr;
  std::wstring title;
  std::wstring message;
  std::vector<IxoPromptButton> buttons;
  int defaultIndex = 0;
  int cancelIndex = 0;
};

thread_local int g_follow_depth = 0;

std::deque<LaterPrompt>& Pending() {
  static thread_local std::deque<LaterPrompt> pending;
  return pending;
}

void ShowNext() {
  if (Pending().empty()) return;
  LaterPrompt next = std::move(Pending().front());
  Pending().pop_front();
  if (next.owner && !IsWindow(next.owner)) return;
  ShowPrompt(next.owner, next.title.c_str(), next.message.c_str(), next.buttons,
             next.defaultIndex, next.cancelIndex);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  if (message != kShowNext) return DefWindowProcW(window, message, wparam, lparam);
  try {
    ShowNext();
  } catch (const std::exception& e) {
    LOG(ERROR) << "[Prompt] a posted notice failed: " << e.what();
  } catch (...) {
    LOG(ERROR) << "[Prompt] a posted notice failed";
  }
  return 0;
}

// One per user-interface thread, made on first use.
HWND PostingWindow() {
  static thread_local HWND window = nullptr;
  if (window && IsWindow(window)) return window;
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  if (!registered) return nullptr;
  window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  return window;
}

}  // namespace

void ShowPromptLater(HWND owner, std::wstring title, std::wstring message,
                     std::vector<IxoPromptButton> buttons, int defaultIndex, int cancelIndex) {
  HWND window = PostingWindow();
  if (!window) {
    LOG(ERROR) << "[Prompt] no window to post a notice to: " << GetLastError();
    return;
  }
  Pending().push_back(LaterPrompt{owner, std::move(title), std::move(message), std::move(buttons),
                                  defaultIndex, cancelIndex});
  if (!PostMessageW(window, kShowNext, 0, 0)) {
    LOG(ERROR) << "[Prompt] a notice could not be posted: " << GetLastError();
    Pending().pop_back();
  }
}

PromptsFollowCallScope::PromptsFollowCallScope() { ++g_follow_depth; }
PromptsFollowCallScope::~PromptsFollowCallScope() { --g_follow_depth; }
bool PromptsFollowCall() { return g_follow_depth > 0; }

PromptsAskHereScope::PromptsAskHereScope() : saved_(g_follow_depth) { g_follow_depth = 0; }
PromptsAskHereScope::~PromptsAskHereScope() { g_follow_depth = saved_; }

void ShowMessagePromptLater(HWND owner, std::wstring title, std::wstring message) {
  ShowPromptLater(owner, std::move(title), std::move(message),
                  {{I18nString("prompt.ok"), kPromptButtonPrimary}}, 0, 0);
}

}  // namespace ixo_client
