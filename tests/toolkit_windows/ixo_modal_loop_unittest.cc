#include "ixo_modal_loop.h"

#include "ixo_frame_clock.h"
#include "ixo_stand_in_framework.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace ixo_client {
namespace {

using ixo_engine::IxoStandInFramework;

class TopLevel {
 public:
  TopLevel(HWND owner = nullptr) {
    // The function-local static registers the class on the first construction and not again, since
    // a second RegisterClassExW with the same name would fail.
    static bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"IxoModalTestWindow";
      return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    hwnd_ = CreateWindowExW(0, L"IxoModalTestWindow", L"", WS_POPUP, 0, 0, 50, 50, owner,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~TopLevel() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_;
};

class ChildOf {
 public:
  explicit ChildOf(HWND parent) {
    hwnd_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, parent, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  }
  ~ChildOf() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_;
};

class ModalLoopScopeTest : public ::testing::Test {
 protected:
  // One recording framework for the process: the pointer is never reset.
  static IxoStandInFramework& Framework() {
    // Deliberately left allocated, so the pointer handed to SetModalFramework stays valid up to
    // process exit.
    static IxoStandInFramework* framework =
        new IxoStandInFramework(IxoStandInFramework::Options{}, nullptr);
    return *framework;
  }
};

TEST_F(ModalLoopScopeTest, ScopesBeforeTheFrameworkArrivesReportNothingEvenOnClosing) {
  // Works only while no framework has been set in this process. Run after a test that sets one,
  // the early scope would report a begin and the zero counts below would fail.
  ASSERT_EQ(ModalLoopDepth(), 0);
  const int holdsBefore = IxoFrameClock::ForCurrentThread().hold_count();
  auto early = std::make_unique<ModalLoopScope>(nullptr);
  EXPECT_EQ(ModalLoopDepth(), 1);
  EXPECT_EQ(IxoFrameClock::ForCurrentThread().hold_count(), holdsBefore + 1);
  SetModalFramework(&Framework());
  early.reset();  // Opened without a framework: no EndModal either.
  EXPECT_EQ(Framework().modal_begin_count(), 0);
  EXPECT_EQ(Framework().modal_unbalanced_ends(), 0);
  EXPECT_EQ(ModalLoopDepth(), 0);
  EXPECT_EQ(IxoFrameClock::ForCurrentThread().hold_count(), holdsBefore);
}

TEST_F(ModalLoopScopeTest, NestedScopesArePairedAndCountedPerRootOwner) {
  SetModalFramework(&Framework());
  // Declaration order matters: destructors run backwards, so the child and the owned window go
  // before familyA, whose destruction would otherwise take both with it.
  TopLevel familyA;
  ChildOf childOfA(familyA.hwnd());
  TopLevel ownedByA(familyA.hwnd());
  TopLevel familyB;
  const int beginsBefore = Framework().modal_begin_count();
  const int holdsBefore = IxoFrameClock::ForCurrentThread().hold_count();
  EXPECT_EQ(ModalLoopDepth(), 0);
  EXPECT_EQ(IsInModalLoop(familyA.hwnd()), 0);
  {
    // Opened on a child window, yet it has to count for the top-level window above it.
    ModalLoopScope outer(childOfA.hwnd());
    EXPECT_EQ(Framework().modal_depth(), 1);
    EXPECT_EQ(IsInModalLoop(familyA.hwnd()), 1);
    EXPECT_EQ(IsInModalLoop(ownedByA.hwnd()), 1);  // Same root owner.
    EXPECT_EQ(IsInModalLoop(familyB.hwnd()), 0);
    // Null belongs to no family, so a scope with a window does not count for it.
    EXPECT_EQ(IsInModalLoop(nullptr), 0);
    {
      ModalLoopScope inner(familyB.hwnd());
      EXPECT_EQ(ModalLoopDepth(), 2);
      EXPECT_EQ(Framework().modal_depth(), 2);
      EXPECT_EQ(IsInModalLoop(familyB.hwnd()), 1);
      EXPECT_EQ(IxoFrameClock::ForCurrentThread().hold_count(), holdsBefore + 2);
    }
    EXPECT_EQ(ModalLoopDepth(), 1);
    EXPECT_EQ(Framework().modal_depth(), 1);
    EXPECT_EQ(IsInModalLoop(familyB.hwnd()), 0);
    EXPECT_EQ(IsInModalLoop(familyA.hwnd()), 1);
  }
  EXPECT_EQ(ModalLoopDepth(), 0);
  EXPECT_EQ(Framework().modal_depth(), 0);
  EXPECT_EQ(Framework().modal_begin_count(), beginsBefore + 2);
  EXPECT_EQ(Framework().modal_unbalanced_ends(), 0);
  EXPECT_EQ(IxoFrameClock::ForCurrentThread().hold_count(), holdsBefore);
}

TEST_F(ModalLoopScopeTest, WindowlessScopeCountsForEveryWindowAndForNull) {
  SetModalFramework(&Framework());
  TopLevel a;
  TopLevel b;
  ModalLoopScope forA(a.hwnd());
  {
    ModalLoopScope windowless(nullptr);
    EXPECT_EQ(IsInModalLoop(nullptr), 1);
    EXPECT_EQ(IsInModalLoop(b.hwnd()), 1);
    // One for the scope opened on a and one for the windowless scope, 1 + 1 = 2.
    EXPECT_EQ(IsInModalLoop(a.hwnd()), 2);
  }
  EXPECT_EQ(IsInModalLoop(nullptr), 0);
  EXPECT_EQ(IsInModalLoop(b.hwnd()), 0);
}

TEST_F(ModalLoopScopeTest, ForActiveWindowCountsTheActiveFamily) {
  TopLevel window;
  ShowWindow(window.hwnd(), SW_SHOW);
  SetForegroundWindow(window.hwnd());
  SetActiveWindow(window.hwnd());
  // Activation can be refused by the system, so the family check below is made only if the thread
  // has an active window; the depth must be right either way.
  const HWND active = GetActiveWindow();
  {
    ModalLoopScope scope = ModalLoopScope::ForActiveWindow();
    EXPECT_EQ(ModalLoopDepth(), 1);
    if (active) {
      EXPECT_EQ(IsInModalLoop(active), 1);
    }
  }
  EXPECT_EQ(ModalLoopDepth(), 0);
}

}  // namespace
}  // namespace ixo_client
