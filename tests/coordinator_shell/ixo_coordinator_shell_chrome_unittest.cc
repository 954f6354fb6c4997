// A shell window the coordinator made over the stand-in engine paints in its
// Space's colours, follows theme changes and previews, lists Spaces added
// after it opened, opens the strip's hover card under the real pointer, paints
// the application icon and tells the engine where its extensions button is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_preferences.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_space_manager.h"
#include "ixo_space_theme.h"
#include "ixo_space_theme_panel.h"
#include "ixo_spaces_strip.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
         std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

int Distance(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
         std::abs(GetBValue(a) - GetBValue(b));
}

class CoordinatorShellChromeTest : public CoordinatorWorkShellTest {
 protected:
  // The window's own pixel at a client point, read from the screen once the
  // window has painted everything invalid.
  COLORREF PaintedPixel(POINT client) {
    UpdateWindow(hwnd_);
    EXPECT_TRUE(ixo_test::WaitForPainted(hwnd_));
    POINT screen = client;
    ClientToScreen(hwnd_, &screen);
    HDC dc = GetDC(nullptr);
    const COLORREF pixel = GetPixel(dc, screen.x, screen.y);
    ReleaseDC(nullptr, dc);
    return pixel;
  }

  // A point of the sidebar's bare background: its left edge, half-way down.
  POINT BackgroundPoint() {
    RECT client{};
    GetClientRect(hwnd_, &client);
    return POINT{3, client.bottom / 2};
  }

  // What the window's background shows at that point for a palette.
  COLORREF ExpectedBackground(const IxoPalette& palette) {
    RECT client{};
    GetClientRect(hwnd_, &client);
    const POINT p = BackgroundPoint();
    return palette.BackgroundAt(static_cast<double>(p.y) / std::max<LONG>(1, client.bottom - 1));
  }

  void Screenshot(const wchar_t* name, HWND layered = nullptr) {
    RECT area{};
    GetWindowRect(hwnd_, &area);
    if (layered) {
      RECT card{};
      GetWindowRect(layered, &card);
      UnionRect(&area, &area, &card);
    }
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, layered, ixo_test::ExeDir() + L"\\" + name));
  }

};

// Strong preset colours, far from every built-in look and from each other.
SpaceTheme RedTheme() { return SpaceTheme::FromPresetColor(RGB(200, 20, 20)); }
SpaceTheme GreenTheme() { return SpaceTheme::FromPresetColor(RGB(20, 160, 40)); }

TEST_F(CoordinatorShellChromeTest, TheWindowPaintsChromeSidebarAndStripInItsSpaceTheme) {
  const COLORREF before = PaintedPixel(BackgroundPoint());
  ASSERT_TRUE(Near(before, ExpectedBackground(*manager_->PaletteForSpace(space_)), 12))
      << std::hex << before;

  manager_->SetSpaceTheme(space_, RedTheme());
  const IxoPalette red = *manager_->PaletteForSpace(space_);
  ASSERT_GT(Distance(ExpectedBackground(red), before), 30) << "the theme must look different";
  // The theme change alone repaints the window, in the Space's palette.
  const COLORREF after = PaintedPixel(BackgroundPoint());
  EXPECT_TRUE(Near(after, ExpectedBackground(red), 12)) << std::hex << after;
  IxoPalette current;
  shell_->CurrentPalette(&current);
  EXPECT_EQ(current.background, red.background);
  // The sidebar and the strip ask the window's hosts for the same palette.
  EXPECT_EQ(shell_->hosts()->sidebar_host().Palette().background, red.background);
  EXPECT_EQ(shell_->hosts()->CurrentPalette().background, red.background);
  Screenshot(L"shell_window_space_theme.png");
}

TEST_F(CoordinatorShellChromeTest, SwitchingSpacesRepaintsInTheShownSpacesTheme) {
  manager_->SetSpaceTheme(space_, RedTheme());
  IxoSpace errands;
  errands.name = "Errands";
  errands.profileId = "Default";  // a profile the engine knows
  const std::string other = manager_->AddRestoredSpace(errands);
  ASSERT_FALSE(other.empty());
  manager_->SetSpaceTheme(other, GreenTheme());
  const COLORREF red = ExpectedBackground(*manager_->PaletteForSpace(space_));
  const COLORREF green = ExpectedBackground(*manager_->PaletteForSpace(other));
  ASSERT_GT(Distance(red, green), 60);
  EXPECT_TRUE(Near(PaintedPixel(BackgroundPoint()), red, 12));

  // The other Space's browser opens in this window and is shown.
  coordinator_->reactions().ShowSpaceInWindow(window_, other, nullptr);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return shell_->CurrentSpaceId() == other; },
                                     "the other Space shown in the window"));
  ASSERT_EQ(shell_->CurrentSpaceId(), other);
  // The strip's switch blends the palettes until it ends.
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return Near(PaintedPixel(BackgroundPoint()), green, 12); }, ixo_test::kStateWaitMs))
      << std::hex << PaintedPixel(BackgroundPoint());
  // And back through the window's own switch.
  shell_->SwitchSpace(space_);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return shell_->CurrentSpaceId() == space_; },
                                     "the first Space shown again"));
  ASSERT_EQ(shell_->CurrentSpaceId(), space_);
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return Near(PaintedPixel(BackgroundPoint()), red, 12); }, ixo_test::kStateWaitMs))
      << std::hex << PaintedPixel(BackgroundPoint());
}

TEST_F(CoordinatorShellChromeTest, AThemePreviewShowsAtOnceAndStoresNothing) {
  manager_->SetSpaceTheme(space_, RedTheme());
  const COLORREF stored = PaintedPixel(BackgroundPoint());
  manager_->PreviewSpaceTheme(space_, GreenTheme());
  const IxoPalette green = *manager_->PaletteForSpace(space_);
  const COLORREF previewed = PaintedPixel(BackgroundPoint());
  EXPECT_TRUE(Near(previewed, ExpectedBackground(green), 12)) << std::hex << previewed;
  EXPECT_GT(Distance(previewed, stored), 30);
  ASSERT_TRUE(manager_->SpaceThemeOf(space_).has_value());
  EXPECT_TRUE(SameSpaceTheme(*manager_->SpaceThemeOf(space_), RedTheme()));
  // The next rebuild drops the preview: the stored theme paints again.
  manager_->RebuildPalettes();
  shell_->RefreshLayout();
  EXPECT_TRUE(Near(PaintedPixel(BackgroundPoint()), stored, 12));
}

TEST_F(CoordinatorShellChromeTest, TheThemePanelPreviewsADraggedColourInTheWindow) {
  manager_->SetSpaceTheme(space_, RedTheme());
  const COLORREF stored = PaintedPixel(BackgroundPoint());
  RECT window{};
  GetWindowRect(hwnd_, &window);
  const RECT anchor{window.left + 300, window.top + 60, window.left + 340, window.top + 80};
  ASSERT_TRUE(OpenSpaceThemePanel(shell_, hwnd_, anchor, space_));
  ASSERT_TRUE(ixo_test::WaitForState([] { return FindWindowW(L"IxoSpaceThemePanel", nullptr) != nullptr; },
                                     "the theme panel to open"));
  HWND panel = FindWindowW(L"IxoSpaceThemePanel", nullptr);
  ASSERT_NE(panel, nullptr);
  auto* open = dynamic_cast<IxoSpaceThemePanel*>(
      reinterpret_cast<IxoWindow*>(GetWindowLongPtrW(panel, GWLP_USERDATA)));
  ASSERT_NE(open, nullptr);
  // The panel is a per-pixel layered window, which takes no pointer input
  // from Xvfb under Wine: the presses and moves go to its window directly.
  auto press = [panel](POINT p) {
    SendMessageW(panel, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    SendMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  };
  // "Customize" opens the wheel.
  const RECT toggle = open->layout().toggle;
  press(POINT{(toggle.left + toggle.right) / 2, (toggle.top + toggle.bottom) / 2});
  SendMessageW(panel, WM_LBUTTONUP, 0, MAKELPARAM(toggle.left + 1, toggle.top + 1));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return open->expanded() && !open->gliding(); },
                                     "the wheel to open"));
  ASSERT_TRUE(open->expanded());
  // Press on the wheel's first colour point and drag it across the wheel.
  const RECT points = open->layout().points;
  ASSERT_LT(points.left, points.right);
  const WheelPoint at = open->CurrentTheme().WheelPosition(0);
  POINT start{points.left + static_cast<LONG>(at.x * (points.right - points.left)),
              points.top + static_cast<LONG>(at.y * (points.bottom - points.top))};
  const POINT centre{(points.left + points.right) / 2, (points.top + points.bottom) / 2};
  const POINT to{centre.x - (start.x - centre.x), centre.y - (start.y - centre.y)};
  press(start);
  for (int step = 1; step <= 4; ++step) {
    const POINT p{start.x + (to.x - start.x) * step / 4, start.y + (to.y - start.y) * step / 4};
    SendMessageW(panel, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  }
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(open->dragging());
  const COLORREF previewed = PaintedPixel(BackgroundPoint());
  EXPECT_GT(Distance(previewed, stored), 30) << "the drag previews in the window";
  EXPECT_TRUE(SameSpaceTheme(*manager_->SpaceThemeOf(space_), RedTheme())) << "nothing stored";
  Screenshot(L"shell_window_theme_panel_preview.png", panel);
  SendMessageW(panel, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // Letting go stores the dragged theme.
  EXPECT_FALSE(SameSpaceTheme(*manager_->SpaceThemeOf(space_), RedTheme()));
  SendMessageW(panel, WM_CLOSE, 0, 0);
  EXPECT_TRUE(ixo_test::WaitForState([] { return !FindWindowW(L"IxoSpaceThemePanel", nullptr); },
                                     "the theme panel to close"));
}

// The sun and moon of a Space's theme panel choose the program's appearance,
// as the application menu's Layout > Appearance does: the preference changes,
// the window and the panel repaint in it, and the Space keeps its own theme.
TEST_F(CoordinatorShellChromeTest, TheThemePanelsSunAndMoonChooseTheProgramsAppearance) {
  manager_->SetSpaceTheme(space_, RedTheme());
  RECT window{};
  GetWindowRect(hwnd_, &window);
  const RECT anchor{window.left + 300, window.top + 60, window.left + 340, window.top + 80};
  ASSERT_TRUE(OpenSpaceThemePanel(shell_, hwnd_, anchor, space_));
  HWND panel = nullptr;
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return (panel = FindWindowW(L"IxoSpaceThemePanel", nullptr)) != nullptr; }, 5000));
  auto* open = dynamic_cast<IxoSpaceThemePanel*>(
      reinterpret_cast<IxoWindow*>(GetWindowLongPtrW(panel, GWLP_USERDATA)));
  ASSERT_NE(open, nullptr);
  // A per-pixel layered window takes no pointer input from Xvfb under Wine:
  // the presses go to its window directly, as in the preview test above.
  auto click = [panel](const RECT& r) {
    const POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    SendMessageW(panel, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    SendMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageW(panel, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  };
  click(open->layout().toggle);
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return open->expanded(); }, 5000));
  IxoPreferences& preferences = coordinator_->preferences();
  for (const int choice : {2, 1}) {
    SCOPED_TRACE(choice == 2 ? "moon" : "sun");
    const bool dark = choice == 2;
    click(dark ? open->layout().dark : open->layout().light);
    EXPECT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return preferences.data().user_appearance_choice == choice; }, 5000))
        << "the program's appearance choice is " << preferences.data().user_appearance_choice;
    EXPECT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return shell_->CurrentPalette().dark == dark && open->palette().dark == dark; },
        5000))
        << "the window and the panel take the chosen appearance";
    EXPECT_TRUE(ixo_test::PumpMessagesUntil(
        [&] {
          return Near(PaintedPixel(BackgroundPoint()), ExpectedBackground(shell_->CurrentPalette()),
                      12);
        },
        5000))
        << "the window repainted in it";
    EXPECT_TRUE(SameSpaceTheme(*manager_->SpaceThemeOf(space_), RedTheme()))
        << "the Space's own theme is not what the button changes";
    if (dark) Screenshot(L"shell_window_theme_panel_moon.png", panel);
  }
  SendMessageW(panel, WM_CLOSE, 0, 0);
  ixo_test::PumpMessagesUntil([] { return !FindWindowW(L"IxoSpaceThemePanel", nullptr); }, 5000);
}

TEST_F(CoordinatorShellChromeTest, ASpaceAddedAfterTheWindowOpenedAppearsInTheStrip) {
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  const size_t before = strip->pips().size();
  IxoSpace added;
  added.name = "Errands";
  added.profileId = "Profile 2";
  const std::string id = manager_->AddRestoredSpace(added);
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(strip->pips().size(), before + 1);
  EXPECT_EQ(strip->pips().back().id, id);
  EXPECT_EQ(strip->pips().back().label, L"Errands");
  // Gone again when it is deleted.
  ASSERT_TRUE(manager_->DeleteSpace(id));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(strip->pips().size(), before);
}

TEST_F(CoordinatorShellChromeTest, RestingThePointerOnAPipOpensItsHoverCard) {
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_EQ(strip->pips().size(), 2u);
  // The first pip: the default Space, not the one shown.
  const std::string id = strip->pips()[0].id;
  ASSERT_NE(id, space_);
  const RECT pip = strip->PipRect(0);
  ASSERT_LT(pip.left, pip.right);
  POINT p{(pip.left + pip.right) / 2, (pip.top + pip.bottom) / 2};
  ClientToScreen(hwnd_, &p);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(p.x - 30) + L" " +
                                         std::to_wstring(p.y + 80)));
  // Timed from before the move, so a slow machine cannot make it look early.
  const ULONGLONG moved = GetTickCount64();
  ASSERT_TRUE(
      ixo_test::RunXdotool(L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y)));
  const bool shown = ixo_test::PumpMessagesUntil([&] {
    return strip->HoverCardJson().find("\"spaceId\":\"" + id + "\"") != std::string::npos;
  }, 5000);
  EXPECT_GE(GetTickCount64() - moved, static_cast<ULONGLONG>(kHoverCardDelayMs - 10))
      << "no card before the pointer rested";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const std::string json = strip->HoverCardJson();
  EXPECT_TRUE(shown) << json;
  EXPECT_NE(json.find("\"spaceId\":\"" + id + "\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"keycap\":\"Ctrl+1\""), std::string::npos) << json;
  HWND card = FindWindowW(L"IxoSpaceHoverCard", nullptr);
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(IsWindowVisible(card));
  Screenshot(L"shell_window_space_hover_card.png", card);

  // Off the pips the card goes away.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(p.x) + L" " +
                                   std::to_wstring(p.y + 200)));
  EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] {
    return strip->HoverCardJson().find("\"spaceId\":\"\"") != std::string::npos &&
           !IsWindowVisible(card);
  }, 3000)) << strip->HoverCardJson();
}

TEST_F(CoordinatorShellChromeTest, TheEngineAnchorsExtensionBubblesAtTheExtensionsButton) {
  RECT button = shell_->hosts()->ComputeLayout(false).extensions;
  ASSERT_LT(button.left, button.right);
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&button), 2);
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool ok = false;
  coordinator_->delegate()->QueryWindowFrame(window_, &left, &top, &right, &bottom, &ok);
  ASSERT_TRUE(ok);
  const RECT anchor{left, top, right, bottom};
  EXPECT_TRUE(EqualRect(&anchor, &button))
      << left << "," << top << "," << right << "," << bottom << " vs " << button.left << ","
      << button.top << "," << button.right << "," << button.bottom;
  // An engine window no shell hosts has no anchor.
  ok = false;
  coordinator_->delegate()->QueryWindowFrame(window_ + 1000, &left, &top, &right, &bottom, &ok);
  EXPECT_FALSE(ok);
}

TEST_F(CoordinatorShellChromeTest, TheBalancedHeaderShowsTheApplicationIcon) {
  shell_->SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const RECT icon = shell_->hosts()->ComputeLayout(false).appIcon;
  ASSERT_LT(icon.left, icon.right);
  IxoPalette palette;
  shell_->CurrentPalette(&palette);
  const COLORREF background = palette.BackgroundAt(0);
  PaintedPixel(POINT{icon.left, icon.top});
  // The icon's pixels stand out from the header around it.
  HDC dc = GetDC(nullptr);
  POINT origin{icon.left, icon.top};
  ClientToScreen(hwnd_, &origin);
  int drawn = 0;
  for (LONG y = 0; y < icon.bottom - icon.top; ++y) {
    for (LONG x = 0; x < icon.right - icon.left; ++x) {
      if (Distance(GetPixel(dc, origin.x + x, origin.y + y), background) > 60) ++drawn;
    }
  }
  ReleaseDC(nullptr, dc);
  EXPECT_GT(drawn, (icon.right - icon.left) * (icon.bottom - icon.top) / 8);
  Screenshot(L"shell_window_app_icon.png");
}

}  // namespace
}  // namespace ixo_client
