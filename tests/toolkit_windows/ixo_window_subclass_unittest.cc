#include "ixo_window_subclass.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace ixo_client {
namespace {

constexpr UINT kProbe = WM_APP + 1;
constexpr UINT kNested = WM_APP + 2;

// What reached which procedure, in order: "own" for the window's own.
std::vector<std::string> g_seen;

LRESULT CALLBACK OwnProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  if (message == kProbe || message == kNested) {
    g_seen.push_back(message == kProbe ? "own" : "own nested");
    return 100 + static_cast<LRESULT>(wp);
  }
  if (message == WM_NCDESTROY) g_seen.push_back("own ncdestroy");
  return DefWindowProcW(window, message, wp, lp);
}

// Each subclass records itself with the data it was set with ("a", "b"...),
// adds 1 to what the rest of the chain answers, and acts as `action` says.
struct Behaviour {
  const char* name;
  enum Action { kPass, kRemoveSelfThenPass, kSendNested, kStop } action = kPass;
};

LRESULT CALLBACK Recorder(HWND window, UINT message, WPARAM wp, LPARAM lp, UINT_PTR id,
                          DWORD_PTR data) noexcept {
  const auto* behaviour = reinterpret_cast<const Behaviour*>(data);
  if (message == WM_NCDESTROY) {
    g_seen.push_back(std::string(behaviour->name) + " ncdestroy");
    // As the product's subclasses do on their last message.
    IxoRemoveWindowSubclass(window, &Recorder, id);
    return IxoDefSubclassProc(window, message, wp, lp);
  }
  if (message != kProbe && message != kNested) return IxoDefSubclassProc(window, message, wp, lp);
  g_seen.push_back(message == kProbe ? behaviour->name : std::string(behaviour->name) + " nested");
  switch (behaviour->action) {
    case Behaviour::kStop:
      return 1;
    case Behaviour::kRemoveSelfThenPass:
      EXPECT_TRUE(IxoRemoveWindowSubclass(window, &Recorder, id));
      break;
    case Behaviour::kSendNested:
      if (message == kProbe) SendMessageW(window, kNested, 0, 0);
      break;
    case Behaviour::kPass:
      break;
  }
  return IxoDefSubclassProc(window, message, wp, lp) + 1;
}

// A subclass that may throw is not taken: what it threw would unwind through
// the system's frames.
using MayThrow = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
static_assert(!std::is_convertible_v<MayThrow, IxoSubclassProc>);
static_assert(std::is_convertible_v<decltype(&Recorder), IxoSubclassProc>);

class IxoWindowSubclassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = &OwnProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"IxoWindowSubclassTestWindow";
    RegisterClassExW(&wc);
    window_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              wc.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
  }
  LRESULT Probe(WPARAM wp = 0) {
    g_seen.clear();
    return SendMessageW(window_, kProbe, wp, 0);
  }
  // `behaviour` outlives the window (static in the tests that leave it set):
  // the subclass still reads it at the window's end in TearDown.
  void Set(const Behaviour& behaviour, UINT_PTR id = 1) {
    ASSERT_TRUE(IxoSetWindowSubclass(window_, &Recorder, id, reinterpret_cast<DWORD_PTR>(&behaviour)));
  }

  HWND window_ = nullptr;
};

using Seen = std::vector<std::string>;

TEST_F(IxoWindowSubclassTest, TheLastSetRunsFirstAndEachPassesOnToTheWindowsOwnProcedure) {
  static const Behaviour a{"a"}, b{"b"}, stop{"stop", Behaviour::kStop};
  Set(a, 1);
  Set(b, 2);
  EXPECT_EQ(Probe(5), 107);
  EXPECT_EQ(g_seen, (Seen{"b", "a", "own"}));
  // The same procedure and id again: new data in its old place, not a second entry.
  Set(stop, 1);
  EXPECT_EQ(Probe(), 2);
  EXPECT_EQ(g_seen, (Seen{"b", "stop"}));
  DWORD_PTR data = 0;
  EXPECT_TRUE(IxoGetWindowSubclass(window_, &Recorder, 1, &data));
  EXPECT_EQ(data, reinterpret_cast<DWORD_PTR>(&stop));
  EXPECT_FALSE(IxoGetWindowSubclass(window_, &Recorder, 3, &data));
}

TEST_F(IxoWindowSubclassTest, ASubclassRemovedWhileItRunsStillPassesOnAndTheLastGivesTheProcedureBack) {
  const WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window_, GWLP_WNDPROC));
  static const Behaviour a{"a"}, once{"once", Behaviour::kRemoveSelfThenPass};
  Set(a, 1);
  Set(once, 2);
  EXPECT_EQ(Probe(), 102);
  EXPECT_EQ(g_seen, (Seen{"once", "a", "own"}));
  EXPECT_EQ(Probe(), 101);
  EXPECT_EQ(g_seen, (Seen{"a", "own"}));
  EXPECT_FALSE(IxoGetWindowSubclass(window_, &Recorder, 2, nullptr));
  EXPECT_FALSE(IxoRemoveWindowSubclass(window_, &Recorder, 2));
  EXPECT_TRUE(IxoRemoveWindowSubclass(window_, &Recorder, 1));
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window_, GWLP_WNDPROC)), own);
  EXPECT_EQ(Probe(), 100);
  EXPECT_EQ(g_seen, (Seen{"own"}));
  // And the window takes a chain again afterwards.
  Set(a, 1);
  EXPECT_EQ(Probe(), 101);
}

TEST_F(IxoWindowSubclassTest, AMessageSentFromInsideTheChainRunsTheWholeChainAgain) {
  static const Behaviour a{"a"}, sender{"sender", Behaviour::kSendNested};
  Set(a, 1);
  Set(sender, 2);
  EXPECT_EQ(Probe(), 102);
  EXPECT_EQ(g_seen, (Seen{"sender", "sender nested", "a nested", "own nested", "a", "own"}));
}

TEST_F(IxoWindowSubclassTest, EverySubclassAndTheWindowSeeTheLastMessage) {
  const Behaviour a{"a"}, b{"b"};
  Set(a, 1);
  Set(b, 2);
  g_seen.clear();
  ASSERT_TRUE(DestroyWindow(window_));
  EXPECT_EQ(g_seen, (Seen{"b ncdestroy", "a ncdestroy", "own ncdestroy"}));
  EXPECT_FALSE(IxoSetWindowSubclass(window_, &Recorder, 1, 0));
}

// A system control keeps working under the chain: characters sent to an edit
// field reach its own procedure through the subclass, which sees them first.
TEST_F(IxoWindowSubclassTest, AnEditFieldUnderTheChainStillTakesItsCharacters) {
  HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, window_,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(edit, nullptr);
  static int chars = 0;
  chars = 0;
  const auto counter = [](HWND w, UINT m, WPARAM wp, LPARAM lp, UINT_PTR,
                          DWORD_PTR) noexcept -> LRESULT {
    if (m == WM_CHAR) ++chars;
    return IxoDefSubclassProc(w, m, wp, lp);
  };
  ASSERT_TRUE(IxoSetWindowSubclass(edit, counter, 1, 0));
  for (wchar_t ch : std::wstring(L"abc")) SendMessageW(edit, WM_CHAR, ch, 1);
  wchar_t text[16] = {};
  GetWindowTextW(edit, text, 16);
  EXPECT_STREQ(text, L"abc");
  EXPECT_EQ(chars, 3);
}

}  // namespace
}  // namespace ixo_client
