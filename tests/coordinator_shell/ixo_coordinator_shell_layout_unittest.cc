// How a shell window the coordinator made over the stand-in engine lays its
// children out again: the inline create-Space form opened with a real click
// takes the address field's place, and a new layout mode without room for
// the form, or a switch to another Space by its chord, closes it and gives
// the field back; with the sidebar hidden the
// create-Space flyout of the application menu's New Space points at the
// sidebar toggle, the strip being out of sight, and the floating sidebar's
// add button opens it at the panel's row of Spaces; the engine's report that a
// page's contents changed puts the page back in its place, under its status
// text, and the pointer moves only the status text of the window it is
// over. A window with a single Space lays out no row of Spaces until a second
// Space appears or the create-Space form opens. A sidebar width dragged in one
// window reaches the other.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ixo_popup_watch.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_app_menu.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_create_space_window.h"
#include "ixo_menu.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_preferences.h"
#include "ixo_shell_corner_caps.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_width_drags.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_space_manager.h"
#include "ixo_spaces_strip.h"
#include "ixo_status_bubble.h"
#include "shell/ixo_floating_panel_out.h"

namespace ixo_client {
namespace {

bool PumpUntil(const std::function<bool()>& done, int ms = 3000) {
  const ULONGLONG until = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
  return done();
}

class CoordinatorShellLayoutTest : public CoordinatorWorkShellTest {
 protected:
  std::wstring At(const RECT& client) {
    POINT p{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ClientToScreen(hwnd_, &p);
    return std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
  }
  HWND Field() { return shell_->omnibox_session() ? shell_->omnibox_session()->MainField() : nullptr; }
  bool FieldShown() { return Field() && IsWindowVisible(Field()); }
  // Leaves the window's Space the only one.
  void KeepOnlyTheWindowsSpace() {
    for (const SpaceListEntry& entry : manager_->SpaceListEntries()) {
      if (entry.id != space_) {
        ASSERT_TRUE(manager_->DeleteSpace(entry.id)) << entry.id;
      }
    }
    ASSERT_TRUE(PumpUntil([&] { return shell_->hosts()->strip()->PipCount() == 1; }));
  }
  RECT StripRow() { return shell_->hosts()->ComputeLayout(true).stripRow; }
  // The pointer over the strip brings up its add button; a click on it opens
  // the inline create-Space form.
  void ClickTheAddButton(IxoSpacesStrip* strip) {
    const RECT row = shell_->hosts()->ComputeLayout(true).stripRow;
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(row)));
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return !IsRectEmpty(&strip->addButtonRect()) && strip->AddButtonAlpha() == 255; },
        "the strip's add button to fade in"));
    const RECT add = strip->addButtonRect();
    ASSERT_FALSE(IsRectEmpty(&add)) << "the strip shows its add button";
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(add) + L" click 1"));
    ASSERT_TRUE(PumpUntil([&] { return strip->panelOpen(); })) << "the click opened the form";
  }
  bool HasStripRow() {
    const RECT row = StripRow();
    return !IsRectEmpty(&row);
  }
  // Where the sidebar view last laid out its new-tab row.
  RECT SidebarNewTabRow() {
    IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
    return view ? view->NewTabRowRect() : RECT{};
  }
  // The floating sidebar of the window with its sidebar hidden and the add
  // button of its strip, brought in by the real
  // pointer over the panel's row of Spaces (rectangles in the panel's client
  // coordinates).
  struct FloatingAddButton {
    HWND panel = nullptr;
    RECT row{};
    RECT add{};
    bool overflow = false;
  };
  void BringOutTheFloatingAddButton(FloatingAddButton* out) {
    coordinator_->settings_controller().shell_preferences().SetLayoutMode(
        kIxoShellLayoutBalanced);
    ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; }));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    IxoShellWindowHosts* hosts = shell_->hosts();
    IxoSpacesStrip* strip = hosts->strip();
    ASSERT_NE(strip, nullptr);
    ASSERT_GE(strip->PipCount(), 2);
    hosts->SetSidebarHidden(true);
    ASSERT_TRUE(PumpUntil([&] { return shell_->sidebar_hidden(); }));
    panelOut_ = std::make_unique<FloatingPanelOut>(hosts, hwnd_);
    out->panel = panelOut_->panel();
    ASSERT_NE(out->panel, nullptr);
    out->row = panelOut_->InPanel(&IxoShellLayout::stripRow);
    ASSERT_FALSE(IsRectEmpty(&out->row)) << "the panel shows the row of Spaces";
    POINT overRow{(out->row.left + out->row.right) / 2, (out->row.top + out->row.bottom) / 2};
    ClientToScreen(out->panel, &overRow);
    ASSERT_TRUE(PumpUntil([&] { return WindowFromPoint(overRow) == out->panel; }));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + ScreenArgs(out->panel, out->row)));
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          IxoShellWindowHosts::FloatingLayoutScope scope(hosts);
          strip->Rebuild();
          out->add = strip->addButtonRect();
          out->overflow = strip->overflow();
          return !IsRectEmpty(&out->add) && strip->AddButtonAlpha() == 255;
        },
        "the panel's add button to fade in"));
    POINT onAdd{(out->add.left + out->add.right) / 2, (out->add.top + out->add.bottom) / 2};
    ClientToScreen(out->panel, &onAdd);
    ASSERT_EQ(WindowFromPoint(onAdd), out->panel);
    ASSERT_EQ(CurrentCreateSpaceFlyout(), nullptr);
  }
  void TearDown() override {
    panelOut_.reset();
    CoordinatorWorkShellTest::TearDown();
  }
  // The middle of `client` (in `window`'s client coordinates) on the screen.
  static std::wstring ScreenArgs(HWND window, const RECT& client) {
    POINT p{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ClientToScreen(window, &p);
    return std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
  }
  std::unique_ptr<FloatingPanelOut> panelOut_;
  // The create-Space flyout opens, not the window, pointing at `rect` (client
  // coordinates of `from`); it is closed again.
  void ExpectTheFlyoutAt(HWND from, const RECT& rect, const wchar_t* shot) {
    const bool flyout = PumpUntil([&] { return CurrentCreateSpaceFlyout() != nullptr; });
    Screenshot(shot);
    ASSERT_TRUE(flyout) << "the flyout opened, not the create-Space window (window open: "
                        << (CurrentCreateSpaceWindow() != nullptr) << ")";
    RECT expected = rect;
    MapWindowPoints(from, nullptr, reinterpret_cast<POINT*>(&expected), 2);
    const RECT anchor = CurrentCreateSpaceFlyout()->anchor().rect;
    EXPECT_EQ(anchor.left, expected.left);
    EXPECT_EQ(anchor.top, expected.top);
    EXPECT_EQ(anchor.right, expected.right);
    EXPECT_EQ(anchor.bottom, expected.bottom);
    EXPECT_EQ(CurrentCreateSpaceWindow(), nullptr);
    CloseCreateSpaceFlyoutOf(shell_);
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
  }
  void Screenshot(const wchar_t* name) {
    EXPECT_TRUE(ixo_test::WaitForPainted(hwnd_));
    RECT area{};
    GetWindowRect(hwnd_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }
};

TEST_F(CoordinatorShellLayoutTest, TheInlineCreateSpaceFormTakesTheAddressFieldsPlace) {
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; }));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(shell_->layout_mode(), kIxoShellLayoutBalanced);
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(FieldShown()) << "the field shows before the form opens";
  ClickTheAddButton(strip);
  Screenshot(L"shell_layout_create_form_open.png");
  EXPECT_FALSE(FieldShown()) << "the form has the field's place";
  // A repaint keeps it hidden.
  InvalidateRect(hwnd_, nullptr, FALSE);
  UpdateWindow(hwnd_);
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  EXPECT_FALSE(FieldShown());

  // The comfortable layout has no room for the form: the new layout closes it.
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutComfortable);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutComfortable; }));
  EXPECT_TRUE(PumpUntil([&] { return !strip->panelOpen(); })) << "the form closed";
  Screenshot(L"shell_layout_create_form_closed.png");
  EXPECT_TRUE(FieldShown()) << "the field is back";
}

// The previous Space's chord typed into the open form's name field switches
// the window: the form closes at once, its colours and the slot in the row go,
// and the address field is back.
TEST_F(CoordinatorShellLayoutTest, ASpaceSwitchByItsChordClosesTheOpenForm) {
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; }));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  ASSERT_GE(strip->PipCount(), 2);
  ClickTheAddButton(strip);
  ASSERT_TRUE(strip->previewActive()) << "the form previews its colours";
  ASSERT_TRUE(ixo_test::WaitForFocusIn(hwnd_));

  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+Left"));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return shell_->CurrentSpaceId() != space_ && !shell_->CurrentSpaceId().empty(); },
      "the chord to switch the window to the previous Space"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(strip->panelOpen()) << "the form stayed open over the other Space";
  EXPECT_FALSE(strip->previewActive()) << "the form's colours stayed";
  const RECT slot = strip->placeholderRect();
  EXPECT_TRUE(IsRectEmpty(&slot)) << "the row kept the new Space's slot";
  EXPECT_TRUE(PumpUntil([&] { return FieldShown(); })) << "the field is back";
  Screenshot(L"shell_layout_create_form_gone_with_switch.png");
}

TEST_F(CoordinatorShellLayoutTest, TheRowOfSpacesShowsOnlyWhileThereIsMoreThanOneSpace) {
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; }));
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  // Two Spaces to begin with: the row of Spaces stands above the sidebar's rows.
  ASSERT_EQ(strip->PipCount(), 2);
  ASSERT_TRUE(PumpUntil([&] { return strip->pips().size() == 2 && HasStripRow(); }));
  const RECT row = StripRow();
  const int rowHeight = row.bottom - row.top;
  ASSERT_GT(rowHeight, 0);
  ASSERT_TRUE(PumpUntil([&] {
    const RECT tabs = SidebarNewTabRow();
    return !IsRectEmpty(&tabs);
  }));
  const int withRow = SidebarNewTabRow().top;
  Screenshot(L"shell_layout_two_spaces.png");

  KeepOnlyTheWindowsSpace();
  EXPECT_TRUE(PumpUntil([&] { return strip->pips().empty(); })) << "one Space shows no pips";
  EXPECT_FALSE(HasStripRow()) << "one Space lays out no row of Spaces";
  EXPECT_TRUE(PumpUntil([&] { return SidebarNewTabRow().top == withRow - rowHeight; }))
      << "the sidebar's rows take the row's place: " << SidebarNewTabRow().top;
  const RECT button = strip->addButtonRect();
  EXPECT_TRUE(IsRectEmpty(&button));
  Screenshot(L"shell_layout_one_space.png");

  IxoSpace added;
  added.name = "Errands";
  added.profileId = "Profile 2";
  const std::string second = manager_->AddRestoredSpace(added);
  ASSERT_FALSE(second.empty());
  EXPECT_TRUE(PumpUntil([&] { return strip->pips().size() == 2; }))
      << "a second Space brings the row in";
  EXPECT_TRUE(HasStripRow());
  EXPECT_TRUE(PumpUntil([&] { return SidebarNewTabRow().top == withRow; }))
      << "the sidebar's rows move down again: " << SidebarNewTabRow().top;

  ASSERT_TRUE(manager_->DeleteSpace(second));
  EXPECT_TRUE(PumpUntil([&] { return strip->pips().empty(); })) << "the row goes with it";
  EXPECT_FALSE(HasStripRow());
  EXPECT_TRUE(PumpUntil([&] { return SidebarNewTabRow().top == withRow - rowHeight; }));
}

// With a single Space there is no add button; the application menu's New
// Space opens the form inline, which brings in the row with the new Space's
// slot, and the row goes again when the form is dismissed.
TEST_F(CoordinatorShellLayoutTest, TheCreateSpaceFormOfAOneSpaceWindowBringsInTheRow) {
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; }));
  KeepOnlyTheWindowsSpace();
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_TRUE(PumpUntil([&] { return strip->pips().empty(); }));
  EXPECT_FALSE(HasStripRow());
  const RECT noButton = strip->addButtonRect();
  EXPECT_TRUE(IsRectEmpty(&noButton));

  ASSERT_NE(shell_->menus(), nullptr);
  ASSERT_TRUE(shell_->menus()->app_menu().ExecuteCommand(1052, false));
  ASSERT_TRUE(PumpUntil([&] { return strip->panelOpen(); })) << "the form opened inline";
  EXPECT_EQ(CurrentCreateSpaceFlyout(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return HasStripRow(); })) << "the row came with it";
  const RECT row = StripRow();
  ASSERT_TRUE(PumpUntil([&] {
    const RECT slot = strip->placeholderRect();
    return !IsRectEmpty(&slot);
  }));
  const RECT slot = strip->placeholderRect();
  EXPECT_GE(slot.top, row.top);
  EXPECT_LE(slot.bottom, row.bottom);
  ASSERT_EQ(strip->pips().size(), 1u);
  EXPECT_LT(strip->pips()[0].rect.left, slot.left) << "the slot follows the current Space";
  Screenshot(L"shell_layout_one_space_create_form.png");

  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  ASSERT_TRUE(PumpUntil([&] { return !strip->panelOpen(); })) << "Escape dismissed the form";
  EXPECT_TRUE(PumpUntil([&] { return !HasStripRow(); }))
      << "the row went with the form";
}

// The page's rectangle in its parent's client coordinates.
RECT PlacedRect(HWND page) {
  RECT rect{};
  GetWindowRect(page, &rect);
  MapWindowPoints(nullptr, GetParent(page), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

TEST_F(CoordinatorShellLayoutTest, TheEnginesContentsReportPutsThePageBackInItsPlace) {
  HWND page = shell_->host().presented_handle();
  ASSERT_TRUE(page && IsWindow(page));
  const RECT placed = PlacedRect(page);
  ASSERT_FALSE(IsRectEmpty(&placed));
  // The page is moved out of its place behind the shell's back.
  SetWindowPos(page, nullptr, placed.left + 7, placed.top + 9, 120, 80,
               SWP_NOACTIVATE | SWP_NOZORDER);
  const RECT moved = PlacedRect(page);
  ASSERT_FALSE(EqualRect(&moved, &placed));
  // Another window's report leaves the page alone.
  coordinator_->delegate()->OnWindowContentsChanged(window_ + 1000);
  const RECT still = PlacedRect(page);
  EXPECT_TRUE(EqualRect(&still, &moved));
  // Its own window's report, as the engine sends it, lays the shell out again.
  coordinator_->delegate()->OnWindowContentsChanged(window_);
  const RECT back = PlacedRect(page);
  EXPECT_TRUE(EqualRect(&back, &placed))
      << "page at " << back.left << "," << back.top << " " << back.right - back.left << "x"
      << back.bottom - back.top << ", its place " << placed.left << "," << placed.top << " "
      << placed.right - placed.left << "x" << placed.bottom - placed.top;
}

// True when `upper` comes before `lower` among their parent's children.
bool StackedAbove(HWND upper, HWND lower) {
  for (HWND w = GetWindow(lower, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == upper) return true;
    if (w == lower) return false;
  }
  return false;
}

// The engine lifts its page and reports its contents changed before the
// shell's posted restack has run: the new layout leaves the page's status
// text showing above it, and the card's corners above both.
TEST_F(CoordinatorShellLayoutTest, APageThatRoseLeavesItsStatusBubbleAboveItThroughARelayout) {
  HWND page = shell_->host().presented_handle();
  ASSERT_TRUE(page && IsWindow(page));
  coordinator_->delegate()->OnWindowText11(window_, "https://example.test/next");
  IxoStatusBubble& bubble = shell_->status_bubble();
  ASSERT_TRUE(bubble.window() && IsWindowVisible(bubble.window()));
  ASSERT_EQ(GetParent(bubble.window()), GetParent(page));
  SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_TRUE(StackedAbove(page, bubble.window()));
  coordinator_->delegate()->OnWindowContentsChanged(window_);
  EXPECT_EQ(bubble.text(), L"https://example.test/next");
  EXPECT_TRUE(IsWindowVisible(bubble.window()));
  EXPECT_TRUE(StackedAbove(bubble.window(), page)) << "the page covers its status text";
  // The bottom-left corner is always rounded; the others where the layout
  // rounds them.
  ASSERT_TRUE(IsWindowVisible(shell_->corner_caps().cap(IxoCornerCaps::kBottomLeft)));
  for (int corner = 0; corner < 4; ++corner) {
    HWND cap = shell_->corner_caps().cap(corner);
    if (!cap || !IsWindowVisible(cap)) continue;
    SCOPED_TRACE(corner);
    EXPECT_TRUE(StackedAbove(cap, bubble.window()));
  }
}

// Two windows at one place, one behind the other, each showing its page's
// status text: the real pointer resting on the front window's bubble moves
// that bubble alone, and the pointer hook stays while the window behind still
// shows a text.
TEST_F(CoordinatorShellLayoutTest, ThePointerMovesOnlyTheBubbleOfTheWindowItIsOver) {
  const ixo_framework::WindowId second = engine_->OpenWindowForTesting(
      ixo_framework::kUser, "Profile 2", "Other", "https://other.test/");
  ASSERT_GT(second, 0);
  IxoShellWindow* behind = nullptr;
  ASSERT_TRUE(WaitForShellOf(*coordinator_, second, &behind));
  ASSERT_NE(behind, shell_);
  HWND back = behind->window_handle();
  ASSERT_NE(back, nullptr);
  SetWindowPos(back, hwnd_, 40, 40, 1000, 640, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 1 1"));
  const RECT content = shell_->content_rect();
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        const RECT other = behind->content_rect();
        return EqualRect(&other, &content) != FALSE;
      },
      "the window behind to lay its page out where the front one does"));

  coordinator_->delegate()->OnWindowText11(window_, "https://front.test/link");
  coordinator_->delegate()->OnWindowText11(second, "https://behind.test/link");
  IxoStatusBubble& front = shell_->status_bubble();
  IxoStatusBubble& hidden = behind->status_bubble();
  ASSERT_TRUE(front.window() && IsWindowVisible(front.window()));
  ASSERT_TRUE(hidden.window() && IsWindowVisible(hidden.window()));
  ASSERT_FALSE(front.at_right());
  ASSERT_FALSE(hidden.at_right());
  ASSERT_TRUE(IxoStatusBubble::HookInstalledForTesting());

  // Just left of the page, on the bubble's margin: the front window's own chrome.
  POINT onto{content.left - 4, content.bottom - 5};
  ClientToScreen(hwnd_, &onto);
  ASSERT_EQ(GetAncestor(WindowFromPoint(onto), GA_ROOT), hwnd_);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(onto.x) + L" " +
                                   std::to_wstring(onto.y)));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return front.at_right(); },
                                     "the front window's bubble to get out of the pointer's way"));
  EXPECT_EQ(front.rect().right, content.right);
  ASSERT_TRUE(ixo_test::WaitForInputHandled());
  EXPECT_FALSE(hidden.at_right()) << "the window behind moved its bubble for a pointer not over it";
  EXPECT_EQ(hidden.rect().left, content.left);
  Screenshot(L"shell_layout_bubble_of_the_front_window.png");

  coordinator_->delegate()->OnWindowText11(window_, nullptr);
  EXPECT_TRUE(front.text().empty());
  EXPECT_FALSE(IsWindowVisible(front.window()));
  EXPECT_TRUE(IxoStatusBubble::HookInstalledForTesting())
      << "the hook went while the window behind still shows a text";
  EXPECT_EQ(hidden.text(), L"https://behind.test/link");
  coordinator_->delegate()->OnWindowText11(second, nullptr);
  EXPECT_FALSE(IxoStatusBubble::HookInstalledForTesting());
}

// A new layout moves the address field out of the sidebar to where the page
// stood, and the page down: no picture of the field is left on the page.
TEST_F(CoordinatorShellLayoutTest, ANewLayoutLeavesNoPictureOfTheFieldOnThePage) {
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutPerformance);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutPerformance; }));
  HWND page = shell_->host().presented_handle();
  ASSERT_TRUE(page && IsWindow(page));
  ASSERT_TRUE(FieldShown());
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  auto placed = [](HWND w) { return PlacedRect(w); };
  const RECT fieldBefore = placed(Field());
  const RECT pageBefore = placed(page);

  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(PumpUntil([&] {
    const RECT f = placed(Field());
    const RECT p = placed(page);
    return shell_->layout_mode() == kIxoShellLayoutBalanced && !EqualRect(&f, &fieldBefore) &&
           !EqualRect(&p, &pageBefore);
  })) << "the new layout moved neither the field nor the page";
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  const RECT field = placed(Field());
  const RECT now = placed(page);
  // Where the page's move carried what stood over its old place at the field's new one.
  RECT carried{field.left, field.top, field.left + (fieldBefore.right - fieldBefore.left),
               field.bottom};
  OffsetRect(&carried, now.left - pageBefore.left, now.top - pageBefore.top);
  RECT onPage{};
  ASSERT_TRUE(IntersectRect(&onPage, &carried, &now)) << "the field's place is off the page";
  InflateRect(&onPage, -2, -2);
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&onPage), 2);
  HDC screen = GetDC(nullptr);
  // The page's own ground, right of that place.
  const COLORREF ground = GetPixel(screen, onPage.right + 40, (onPage.top + onPage.bottom) / 2);
  int stale = 0;
  for (int y = onPage.top; y < onPage.bottom; ++y) {
    for (int x = onPage.left; x < onPage.right; ++x) {
      if (GetPixel(screen, x, y) != ground) ++stale;
    }
  }
  ReleaseDC(nullptr, screen);
  Screenshot(L"shell_layout_field_moved_off_the_page.png");
  EXPECT_EQ(stale, 0) << "the page shows what stood over it before the move";
}

TEST_F(CoordinatorShellLayoutTest, WithTheSidebarHiddenTheNewSpaceFlyoutPointsAtTheToggle) {
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; }));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const RECT toggle = shell_->hosts()->ComputeLayout(true).sidebarToggle;
  ASSERT_FALSE(IsRectEmpty(&toggle));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(toggle) + L" click 1"));
  ASSERT_TRUE(PumpUntil([&] { return shell_->sidebar_hidden(); })) << "the click hid the sidebar";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 5 300"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const RECT shownToggle = shell_->hosts()->ComputeLayout(true).sidebarToggle;
  ASSERT_FALSE(IsRectEmpty(&shownToggle)) << "the toggle stays to show the sidebar again";

  // The application menu's New Space, as its pick runs it.
  ASSERT_NE(shell_->menus(), nullptr);
  ASSERT_TRUE(shell_->menus()->app_menu().ExecuteCommand(1052, false));
  ExpectTheFlyoutAt(hwnd_, shownToggle, L"shell_layout_new_space_flyout.png");
}

// The add button the floating sidebar's strip shows is the strip's, as on the
// docked sidebar: a real click on it opens the create-Space flyout, pointing
// at the panel's row of Spaces, or the menu of all Spaces when the strip
// overflows.
TEST_F(CoordinatorShellLayoutTest, TheFloatingSidebarsAddButtonOpensTheNewSpaceFlyout) {
  FloatingAddButton button;
  BringOutTheFloatingAddButton(&button);
  if (HasFatalFailure()) return;
  ASSERT_FALSE(button.overflow);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenArgs(button.panel, button.add) +
                                   L" click 1"));
  ExpectTheFlyoutAt(button.panel, button.row, L"shell_layout_floating_new_space_flyout.png");
  EXPECT_FALSE(shell_->hosts()->strip()->panelOpen()) << "no inline form beside a hidden sidebar";
}

TEST_F(CoordinatorShellLayoutTest, TheOverflowingFloatingStripsAddButtonOpensTheSpaceMenu) {
  for (int i = 0; i < 14; ++i) {
    IxoSpace extra;
    extra.name = "Extra " + std::to_string(i);
    extra.profileId = "Profile 2";
    ASSERT_FALSE(manager_->AddRestoredSpace(extra).empty());
  }
  ASSERT_TRUE(PumpUntil([&] { return shell_->hosts()->strip()->PipCount() == 16; }));
  FloatingAddButton button;
  BringOutTheFloatingAddButton(&button);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(button.overflow);
  RECT menu{};
  {
    ixo_test::PopupWatch watch(5000);
    watch.onOpen = [&](HWND popup) {
      GetWindowRect(popup, &menu);
      EndMenu();
    };
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenArgs(button.panel, button.add) +
                                     L" click 1"));
    PumpUntil([&] { return watch.openings() >= 1 && !watch.open(); }, 5000);
  }
  ASSERT_FALSE(IsRectEmpty(&menu)) << "the click opened the menu of all Spaces";
  // From the button's lower left corner on the panel (a menu too tall to fit
  // below moves up).
  POINT corner{button.add.left, button.add.bottom};
  ClientToScreen(button.panel, &corner);
  EXPECT_EQ(menu.left, corner.x);
  EXPECT_LE(menu.top, corner.y);
  EXPECT_GT(menu.bottom, corner.y);
  size_t switches = 0;
  bool newWithProfile = false;
  for (const IxoMenuItem& item : shell_->menus()->last_items()) {
    switches += item.id == "space.switch" ? 1 : 0;
    newWithProfile = newWithProfile || item.id == "space.newWithProfile";
  }
  EXPECT_EQ(switches, 16u);
  EXPECT_TRUE(newWithProfile);
  EXPECT_EQ(CurrentCreateSpaceFlyout(), nullptr);
}

// The window itself going fullscreen keeps its chrome and the address field
// with it; only the page's contents filling the window take the field away.
TEST_F(CoordinatorShellLayoutTest, OnlyAPageFillingTheWindowTakesTheAddressFieldAway) {
  ASSERT_TRUE(FieldShown()) << "the field shows before anything goes fullscreen";
  const ixo_framework::WindowId browser = shell_->ActiveBrowserId();
  ASSERT_GT(browser, 0);
  HMONITOR monitor = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{sizeof(info)};
  ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
  const RECT& m = info.rcMonitor;
  bool answered = false;
  coordinator_->delegate()->OnWindowFullscreenChanged(browser, 1, m.left, m.top, m.right - m.left,
                                                      m.bottom - m.top, &answered);
  ASSERT_TRUE(PumpUntil([&] { return shell_->host().window_fullscreen(); }));
  shell_->RefreshLayout();
  EXPECT_TRUE(FieldShown()) << "a fullscreen window keeps its address field";

  coordinator_->delegate()->OnWindowValue15(browser, 1);
  EXPECT_TRUE(PumpUntil([&] { return !FieldShown(); })) << "the page filling the window hides it";
  coordinator_->delegate()->OnWindowValue15(browser, 0);
  EXPECT_TRUE(PumpUntil([&] { return FieldShown(); })) << "the field is back once the page leaves";
  coordinator_->delegate()->OnWindowFullscreenChanged(browser, 0, 0, 0, 0, 0, &answered);
  EXPECT_TRUE(PumpUntil([&] { return !shell_->host().window_fullscreen(); }));
  EXPECT_TRUE(FieldShown());
}

// At the bottom of the sidebar, a row of many Spaces shows them as dots; the
// dot under the pointer opens into an icon, and the current Space's again
// once the pointer leaves the row.
TEST_F(CoordinatorShellLayoutTest, TheDotUnderThePointerOpensIntoAnIcon) {
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; }));
  for (int i = 0; i < 14; ++i) {
    IxoSpace extra;
    extra.name = "Extra " + std::to_string(i);
    extra.profileId = "Profile 2";
    ASSERT_FALSE(manager_->AddRestoredSpace(extra).empty());
  }
  coordinator_->preferences().SetSpaceStripAtBottom(true);
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_TRUE(PumpUntil([&] { return strip->expanded() && strip->dots() && strip->pips().size() == 16; }))
      << "sixteen Spaces at the bottom show as dots";
  int current = -1;
  for (size_t i = 0; i < strip->pips().size(); ++i) {
    if (strip->pips()[i].id == shell_->CurrentSpaceId()) current = static_cast<int>(i);
  }
  ASSERT_GE(current, 0);
  ASSERT_EQ(strip->expandedDotIndex(), current);
  const int target = current < 8 ? 12 : 3;
  const RECT dot = strip->PipRect(target);
  POINT centre{(dot.left + dot.right) / 2, (dot.top + dot.bottom) / 2};
  ASSERT_EQ(strip->PipAt(centre), target);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(dot)));
  EXPECT_TRUE(ixo_test::WaitForState([&] { return strip->expandedDotIndex() == target; },
                                     "the hovered dot to open"));
  Screenshot(L"shell_layout_hovered_dot.png");
  const RECT content = shell_->hosts()->ComputeLayout(true).content;
  ASSERT_FALSE(IsRectEmpty(&content));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(content)));
  EXPECT_TRUE(ixo_test::WaitForState([&] { return strip->expandedDotIndex() == current; },
                                     "the current Space's dot to open again"));
}

// A real drag of the sidebar's edge in one window, released, sets the width
// the coordinator keeps for the sidebar, and a second window lays its own
// sidebar out at that width too.
TEST_F(CoordinatorShellLayoutTest, TheSidebarWidthDraggedInOneWindowReachesTheOther) {
  ixo_framework::WindowId second = 0;
  IxoShellWindow* other = OpenDefaultProfileWindow(&second);
  ASSERT_NE(other, nullptr);
  SetWindowPos(other->window_handle(), nullptr, 300, 120, 900, 600, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(hwnd_, HWND_TOP, 40, 40, 1000, 640, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  ASSERT_EQ(shell_->Dpi(), 96);
  const int start = shell_->sidebar_width();
  ASSERT_EQ(other->sidebar_width(), start);
  IxoShellWidthDrags& drags = shell_->hosts()->width_drags();
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  POINT edge{shell_->Scale(start) - shell_->Scale(4), (layout.content.top + layout.content.bottom) / 2};
  ASSERT_TRUE(drags.IsOnSidebarResizeEdge(edge));
  ClientToScreen(hwnd_, &edge);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(edge.x) + L" " +
                                         std::to_wstring(edge.y) + L" mousedown 1"));
  ASSERT_TRUE(PumpUntil([&] { return drags.sidebar_resizing(); })) << "the press missed the edge";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(edge.x + 60) + L" " +
                                         std::to_wstring(edge.y)));
  ASSERT_TRUE(PumpUntil([&] { return shell_->sidebar_width() == start + 60; }))
      << "the drag left the width at " << shell_->sidebar_width();
  EXPECT_EQ(other->sidebar_width(), start) << "the other window followed before the release";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !drags.sidebar_resizing(); }));
  EXPECT_EQ(coordinator_->preferences().LastKnownSidebarWidth(), start + 60);
  EXPECT_TRUE(PumpUntil([&] {
    return other->sidebar_width() == start + 60 &&
           other->hosts()->sidebar_host().SidebarRects().sidebar.right == other->Scale(start + 60);
  })) << "the other window keeps a sidebar " << other->sidebar_width() << " wide";
  EXPECT_EQ(shell_->sidebar_width(), start + 60);
}

}  // namespace
}  // namespace ixo_client
