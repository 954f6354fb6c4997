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
// Whether a kShowNext is in the queue; at most one is, and each shows one.
thread_local bool g_posted = false;
// A posted prompt is up: the next waits for it rather than stacking on it.
thread_local bool g_showing = false;

std::deque<LaterPrompt>& Pending() {
  // Never destroyed: this runtime would run a thread_local's destructor after
  // freeing its storage.
  static thread_local auto* pending = new std::deque<LaterPrompt>();
  return *pending;
}

HWND PostingWindow();

// Posts the next waiting prompt's turn unless one is posted already.
void PostTurn() {
  if (g_posted || Pending().empty()) return;
  HWND window = PostingWindow();
  if (!window) {
    LOG(ERROR) << "[Prompt] no window to post a notice to: " << GetLastError();
    return;
  }
  if (!PostMessageW(window, kShowNext, 0, 0)) {
    LOG(ERROR) << "[Prompt] a notice could not be posted: " << GetLastError();
    return;
  }
  g_posted = true;
}

void ShowNext() {
  if (Pending().empty()) return;
  LaterPrompt next = std::move(Pending().front());
  Pending().pop_front();
  if (next.owner && !IsWindow(next.owner)) return;
  g_showing = true;
  struct Shown {
    ~Shown() { g_showing = false; }
  } shown;
  ShowPrompt(next.owner, next.title.c_str(), next.message.c_str(), next.buttons,
             next.defaultIndex, next.cancelIndex);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  if (message != kShowNext) return DefWindowProcW(window, message, wparam, lparam);
  g_posted = false;
  // A loop pumping inside a call (or inside a posted prompt's own loop) leaves
  // the queue as it is; the call's end, or the prompt's, posts the turn again.
  if (g_follow_depth > 0 || g_showing) return 0;
  try {
    ShowNext();
  } catch (const std::exception& e) {
    LOG(ERROR) << "[Prompt] a posted notice failed: " << e.what();
  } catch (...) {
    LOG(ERROR) << "[Prompt] a posted notice failed";
  }
  PostTurn();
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
  if (!PostingWindow()) {
    LOG(ERROR) << "[Prompt] no window to post a notice to: " << GetLastError();
    return;
  }
  Pending().push_back(LaterPrompt{owner, std::move(title), std::move(message), std::move(buttons),
                                  defaultIndex, cancelIndex});
  PostTurn();
}

PromptsFollowCallScope::PromptsFollowCallScope() { ++g_follow_depth; }
PromptsFollowCallScope::~PromptsFollowCallScope() {
  if (--g_follow_depth == 0) PostTurn();
}
bool PromptsFollowCall() { return g_follow_depth > 0; }

PromptsAskHereScope::PromptsAskHereScope() : saved_(g_follow_depth) { g_follow_depth = 0; }
PromptsAskHereScope::~PromptsAskHereScope() { g_follow_depth = saved_; }

void ShowMessagePromptLater(HWND owner, std::wstring title, std::wstring message) {
  ShowPromptLater(owner, std::move(title), std::move(message),
                  {{I18nString("prompt.ok"), kPromptButtonPrimary}}, 0, 0);
}

}  // namespace ixo_client
