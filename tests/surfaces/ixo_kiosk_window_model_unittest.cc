/*
 * Checks the rules behind the kiosk window with plain values: where it opens, which host it
 * displays, how its toolbar is divided, which Spaces it offers and when a page may move into one.
 * Nearly all tests hand in rectangles, strings and times and compare the returned values, so no
 * window is needed. One placement test does create a real window, and compares two successive
 * answers of the system-wide lookup.
 */
#include "ixo_kiosk_window_model.h"

#include <gtest/gtest.h>

#include "ixo_space_manager.h"

namespace ixo_client {
namespace {

// A sibling is followed only with the flags true, false, false, true, and the first such entry
// wins, so the list runs from the topmost down. Alone, the window is centred: (1920 - 980) / 2 =
// 470 and (1040 - 680) / 2 = 180. Otherwise it moves 28 to the right at the same top, 300 becoming
// 328. From 920 the right edge would be 948 + 980 = 1928, past 1920, so it returns to left 0.
TEST(KioskPlacementTest, CentresThenCascadesOffTheTopmostKioskOfTheMonitor) {
  const RECT work{0, 0, 1920, 1040};
  const auto at = [](int x, int y) { return RECT{x, y, x + 980, y + 680}; };
  struct Case {
    const char* name;
    std::vector<KioskSibling> siblings;
    POINT topLeft;
  } cases[] = {
      {"alone: centred", {}, {470, 180}},
      {"beside the topmost", {{at(300, 90), true, false, false, true}, {at(10, 10), true, false, false, true}},
       {328, 90}},
      {"past the right edge: back to the left", {{at(920, 50), true, false, false, true}}, {0, 50}},
      {"minimized or maximized are not followed",
       {{at(300, 90), true, true, false, true}, {at(0, 0), true, false, true, true}, {at(100, 40), true, false, false, true}},
       {128, 40}},
      {"hidden or on another monitor are not followed",
       {{at(300, 90), false, false, false, true}, {at(200, 90), true, false, false, false}}, {470, 180}},
  };
  for (const Case& c : cases) {
    const RECT r = KioskPlacement(work, 96, c.siblings);
    EXPECT_EQ(r.left, c.topLeft.x) << c.name;
    EXPECT_EQ(r.top, c.topLeft.y) << c.name;
    EXPECT_EQ(r.right - r.left, 980) << c.name;
    EXPECT_EQ(r.bottom - r.top, 680) << c.name;
  }
  // Sizes scale with the DPI: at 144 the factor is 1.5, giving 980 * 1.5 = 1470 and 680 * 1.5 =
  // 1020.
  const RECT big = KioskPlacement(RECT{0, 0, 3000, 2000}, 144, {});
  EXPECT_EQ(big.right - big.left, 1470);
  EXPECT_EQ(big.bottom - big.top, 1020);
}

TEST(KioskPlacementTest, RealKioskWindowOfThisProcessIsCascadedFrom) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"IxoKioskShell";
  RegisterClassExW(&wc);
  int dpi = 0;
  const RECT first = KioskPlacementFromSystem(&dpi);
  HWND kiosk = CreateWindowExW(0, L"IxoKioskShell", L"Ixo", WS_OVERLAPPEDWINDOW, first.left,
                               first.top, first.right - first.left, first.bottom - first.top,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(kiosk, nullptr);
  // The window has to be visible, as hidden siblings are not followed, but it need not take
  // activation.
  ShowWindow(kiosk, SW_SHOWNOACTIVATE);
  RECT shown{};
  // The position is read back because the system may have put the window elsewhere than asked.
  GetWindowRect(kiosk, &shown);
  const RECT second = KioskPlacementFromSystem(&dpi);
  const int step = MulDiv(28, dpi, 96);
  // Either there was room for the step, which is 28 at 96 DPI and 42 at 144, or the placement went
  // back to the left edge.
  EXPECT_TRUE(second.left == shown.left + step || second.left < shown.left);
  EXPECT_EQ(second.top, shown.top);
  DestroyWindow(kiosk);
}

TEST(KioskDisplayHostTest, ShowsTheHostAndPortWithoutWwwOrTheWholeAddress) {
  struct Case {
    const wchar_t* url;
    const wchar_t* host;
  } cases[] = {
      {L"", L""},
      {L"about:blank", L""},
      {L"chrome-extension://abc/page.html", L""},
      {L"https://www.example.com/path?q#f", L"example.com"},
      {L"https://news.example.org#top", L"news.example.org"},
      {L"http://www./x", L"http://www./x"},
      {L"https:///path", L"https:///path"},
      // An address without "://" shows whole.
      {L"mailto:someone@example.com", L"mailto:someone@example.com"},
      {L"about:srcdoc", L"about:srcdoc"},
      {L"localhost:8080/x", L"localhost:8080/x"},
      // A "://" inside an address whose scheme has no host names no host.
      {L"data:text/html,<p>https://bank.example/</p>", L"data:text/html,<p>https://bank.example/</p>"},
      {L"about:srcdoc#https://bank.example/", L"about:srcdoc#https://bank.example/"},
      // The host and port are what follows the user information.
      {L"https://www.bank.example@evil.example/login", L"evil.example"},
      {L"https://u:p@www.example.com:8080/", L"example.com:8080"},
      {L"https://example.com:8443/a?b", L"example.com:8443"},
  };
  for (const Case& c : cases) EXPECT_EQ(KioskDisplayHost(c.url), c.host) << c.url;
}

TEST(KioskToolbarLayoutTest, BackButtonShiftsTheHostAndANarrowAreaDropsItsButtons) {
  KioskToolbarInput in;
  in.width = 980;
  in.height = 680;
  in.hasSpaces = true;
  in.hasProfile = true;
  in.profileNameWidth = 60;
  in.openLabelWidth = 80;
  in.spaceNameWidth = 50;
  KioskToolbarLayout l = LayoutKioskToolbar(in);
  EXPECT_EQ(l.content.top, 44);
  // Three 46-wide slots and a margin of 12 are kept free on the right: 980 - 138 - 12 = 830. The
  // button's width below adds up to 198, in which 80 and 50 are the measured label and Space name.
  EXPECT_EQ(l.splitButton.right, 980 - 3 * 46 - 12);
  EXPECT_EQ(l.splitButton.right - l.splitButton.left, 6 + 32 + 6 + 12 + 6 + 6 + 80 + 50);
  EXPECT_EQ(l.splitArrow.right - l.splitArrow.left, 32);
  // A right edge of 0 stands for an item that is not laid out.
  EXPECT_EQ(l.back.right, 0);
  EXPECT_EQ(l.badge.left, 12 + 5);
  EXPECT_EQ(l.badge.right - l.badge.left, 8 + 12 + 6 + 60 + 8);
  EXPECT_EQ(l.host.left, l.badge.right + 6);
  EXPECT_EQ(l.host.right, l.extensions.left - 6);
  // Keeps the left edge of the address area without a back button, the base for the shift of 40
  // measured below.
  const int hostLeft = l.address.left;
  in.canGoBack = true;
  l = LayoutKioskToolbar(in);
  EXPECT_EQ(l.address.left - hostLeft, 40);

  in.width = 520;  // leaves an address area under 132
  l = LayoutKioskToolbar(in);
  EXPECT_LT(l.address.right - l.address.left, 132);
  EXPECT_EQ(l.copyLink.right, 0);
  EXPECT_EQ(l.extensions.right, 0);
  EXPECT_EQ(l.badge.right, 0);
  // With the badge gone, the host begins 8 inside the address area.
  EXPECT_EQ(l.host.left, l.address.left + 8);
}

std::vector<SpaceListEntry> Spaces() {
  // Only id and name are filled in, so nothing else can mark the second entry as incognito. The
  // third has no name and gets a label built from its id.
  std::vector<SpaceListEntry> spaces(3);
  spaces[0].id = "space.a";
  spaces[0].name = "Work";
  spaces[1].id = "space.incognito.1";
  spaces[1].name = "Private";
  spaces[2].id = "space.b";
  return spaces;
}

TEST(KioskSpaceListTest, IncognitoOffersOnlyIncognitoSpacesAndPreferenceMustBeListed) {
  KioskSpaceChoice c = BuildKioskSpaceList(Spaces(), false, "space.b", "space.a", L"New");
  ASSERT_EQ(c.entries.size(), 3u);
  EXPECT_EQ(c.entries[2].label, L"Space space.b");
  EXPECT_EQ(c.selected, "space.b");
  // The preferred Space is no longer listed, so the selection falls back to the current one, which
  // is taken even though this list does not hold it.
  c = BuildKioskSpaceList(Spaces(), false, "space.gone", "space.current", L"New");
  EXPECT_EQ(c.selected, "space.current");
  // The current Space is not an incognito one and so is not offered; the first incognito Space is
  // selected instead.
  c = BuildKioskSpaceList(Spaces(), true, "", "space.a", L"New");
  ASSERT_EQ(c.entries.size(), 1u);
  EXPECT_EQ(c.selected, "space.incognito.1");
  // With no incognito Space to offer, one placeholder entry stands in, carrying a special id and
  // the label passed by the caller.
  c = BuildKioskSpaceList({Spaces()[0]}, true, "", "space.a", L"New incognito Space");
  ASSERT_EQ(c.entries.size(), 1u);
  EXPECT_EQ(c.entries[0].id, kKioskNewIncognitoSpace);
  EXPECT_EQ(c.entries[0].label, L"New incognito Space");
}

TEST(KioskMoveTest, OneMoveInFiveSecondsAndIncognitoStaysIncognito) {
  int made = 0;
  const auto make = [&made] {
    ++made;
    return std::string("space.incognito.new");
  };
  // A last move time of 0 means that there was none, so the wait does not apply although only 100
  // ms are on the clock.
  EXPECT_EQ(KioskMoveTarget("space.a", false, "https://e.x/", 0, 100, make), "space.a");
  // 5099 - 100 = 4999 ms is still too soon; 5100 gives exactly 5000 and is allowed.
  EXPECT_FALSE(KioskMoveTarget("space.a", false, "https://e.x/", 100, 5099, make).has_value());
  EXPECT_EQ(KioskMoveTarget("space.a", false, "https://e.x/", 100, 5100, make), "space.a");
  EXPECT_FALSE(KioskMoveTarget("", false, "https://e.x/", 0, 100, make).has_value());
  EXPECT_FALSE(KioskMoveTarget("space.a", false, "", 0, 100, make).has_value());
  // An incognito page is refused a normal Space, and as the count below shows, no refusal so far
  // has called the factory.
  EXPECT_FALSE(KioskMoveTarget("space.a", true, "https://e.x/", 0, 100, make).has_value());
  EXPECT_EQ(made, 0);
  EXPECT_EQ(KioskMoveTarget(kKioskNewIncognitoSpace, true, "https://e.x/", 0, 100, make),
            "space.incognito.new");
  EXPECT_EQ(made, 1);
  // The new incognito Space is made before the page's address is looked at.
  EXPECT_FALSE(KioskMoveTarget(kKioskNewIncognitoSpace, true, "", 0, 100, make).has_value());
  EXPECT_EQ(made, 2);
}

}  // namespace
}  // namespace ixo_client
