// Which windows count as the engine's drawing surfaces over an area: the
// shell's veil takes its picture from the screen when one lies there.
#include <gtest/gtest.h>

#include <string>

#include "ixo_shell_browser_host.h"

namespace ixo_client {
namespace {

// Gives each test one visible plain popup to hang child windows on. The registered classes share
// DefWindowProcW, so the children differ by class name, extended style, visibility and place
// alone, which are the traits the tests vary.
class EngineSurfaceWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Class registration outlasts a test, so a later test in the same process finds the names
    // taken. RegisterClassW then fails harmlessly and its result goes unread.
    for (const wchar_t* name : {L"Chrome_WidgetWin_1", L"Intermediate D3D Window",
                                L"IxoPlainSurfaceTest", L"ChromeLookalike"}) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = name;
      RegisterClassW(&wc);
    }
    // A popup without a frame has its client area at its own corner, so child coordinates are
    // screen coordinates less 100. A child at (0, 0) covers 100 to 200 on the screen and overlaps
    // Area(); one at x 250 starts at 350 and misses it.
    parent_ = CreateWindowExW(0, L"IxoPlainSurfaceTest", L"", WS_POPUP | WS_VISIBLE, 100, 100, 400,
                              300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  // Destroying the parent destroys its children too, which is how those of the second test go.
  void TearDown() override { DestroyWindow(parent_); }
  // A child at (x, y) of the parent's client area, 100 x 100.
  HWND Child(const wchar_t* cls, DWORD exStyle, bool visible, int x, int y) {
    return CreateWindowExW(exStyle, cls, L"", WS_CHILD | (visible ? WS_VISIBLE : 0), x, y, 100, 100,
                           parent_, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  RECT Area() const { return RECT{110, 110, 210, 210}; }  // The parent's top-left corner.

  HWND parent_ = nullptr;
};

TEST_F(EngineSurfaceWindowTest, OnlyVisibleEngineOrLayeredWindowsOverTheAreaCount) {
  const struct {
    const char* name;
    const wchar_t* cls;
    DWORD exStyle;
    bool visible;
    int x;
    bool surface;
  } cases[] = {
      {"engine widget", L"Chrome_WidgetWin_1", 0, true, 0, true},
      {"engine compositor window", L"Intermediate D3D Window", 0, true, 0, true},
      {"layered window", L"IxoPlainSurfaceTest", WS_EX_LAYERED, true, 0, true},
      {"plain window", L"IxoPlainSurfaceTest", 0, true, 0, false},
      {"a name that only begins alike", L"ChromeLookalike", 0, true, 0, false},
      {"hidden engine widget", L"Chrome_WidgetWin_1", 0, false, 0, false},
      {"engine widget away from the area", L"Chrome_WidgetWin_1", 0, true, 250, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND child = Child(c.cls, c.exStyle, c.visible, c.x, 0);
    ASSERT_NE(child, nullptr);
    const RECT area = Area();
    EXPECT_EQ(IsEngineSurfaceWindow(&area, child), c.surface);
    // The search through the parent's children finds the same answer.
    EngineSurfaceSearch search{&area, false};
    EnumChildWindows(parent_, &FindEngineSurfaceWindow, reinterpret_cast<LPARAM>(&search));
    EXPECT_EQ(search.found, c.surface);
    // Without this, an engine child of an earlier case would still be enumerated and turn the
    // later false cases true.
    DestroyWindow(child);
  }
  const RECT area = Area();
  EXPECT_FALSE(IsEngineSurfaceWindow(&area, nullptr));
  EXPECT_FALSE(IsEngineSurfaceWindow(nullptr, parent_));
}

TEST_F(EngineSurfaceWindowTest, TheSearchStopsAtTheFirstSurface) {
  HWND plain = Child(L"IxoPlainSurfaceTest", 0, true, 0, 0);
  HWND engine = Child(L"Chrome_WidgetWin_1", 0, true, 0, 0);
  HWND later = Child(L"IxoPlainSurfaceTest", 0, true, 0, 0);
  ASSERT_TRUE(plain && engine && later);
  const RECT area = Area();
  // Pairs the search state with the last window visited, so that one LPARAM carries both through
  // the enumeration.
  struct Seen {
    EngineSurfaceSearch search;
    HWND last = nullptr;
  } seen{{&area, false}};
  EnumChildWindows(
      parent_,
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Seen*>(p);
        // Noted before the real callback runs, because its FALSE return ends the enumeration: the
        // last window noted is the one that stopped it.
        s->last = w;
        return FindEngineSurfaceWindow(w, reinterpret_cast<LPARAM>(&s->search));
      },
      reinterpret_cast<LPARAM>(&seen));
  EXPECT_TRUE(seen.search.found);
  // The engine window lies between the two plain ones in either order.
  EXPECT_EQ(seen.last, engine) << "no window after the engine's is looked at";
}

}  // namespace
}  // namespace ixo_client
