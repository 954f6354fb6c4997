// What the address field of a coordinator-made shell window reads from the
// preferences over the stand-in engine: a click on the sidebar's New Tab
// follows "new tab opens the field", the always-show-path preference changes
// the text the field shows, the new/close-tab and open-location keys act on
// the floating field, and every tab the field opens is a Space undo step.
// The chrome draws the field's hover, and a resize hides the suggestions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_floating_omnibox.h"
#include "ixo_omnibox_session.h"
#include "ixo_omnibox_text.h"
#include "ixo_preferences.h"
#include "ixo_shapes.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_text_conversion.h"
#include "ixo_theme.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

// The address carries a path and a query, so its short and long display forms can differ. The
// tests also expect this exact text as the session's page address, in the floating field after
// open-location, and on the clipboard after a copied link.
constexpr char kStart[] = "https://start.example/some/deep/path?q=1";

// Runs this thread's messages in slices of 20 ms until `done` holds or `ms` has passed. A
// condition that already holds returns without pumping anything. `done` is asked many times, and
// once more after it first succeeds, so it must be repeatable and change nothing that a later call
// depends on.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  // Asked again after the loop, so a condition that came true during the last slice still counts
  // although the time is up.
  return done();
}

// Reads at most 2047 characters plus the terminator; a longer text comes back cut. The buffer
// starts zeroed, so a failed read gives an empty string.
std::wstring TextOf(HWND edit) {
  wchar_t buffer[2048] = {};
  GetWindowTextW(edit, buffer, 2048);
  return buffer;
}

class CoordinatorOmniboxHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    // Signed in as a guest: no sign-in gate over the window.
    coordinator_->set_access_mode_for_testing(2);
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Start", kStart);
    ASSERT_GT(window_, 0);
    // The engine's window id is also the key in the shell table. The shell window need not be
    // there when the open call returns, so the lookup is polled.
    ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window_); }));
    // The table and the session accessor hand out base types. A cast to the wrong type gives null,
    // which the assert after it catches.
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    session_ = dynamic_cast<IxoOmniboxSession*>(shell_->omnibox_session());
    ASSERT_NE(session_, nullptr) << "the window's address bar is the real session";
    hwnd_ = shell_->window_handle();
    // A fixed place matters to the pointer tests. The window covers x 30 to 1130 and y 30 to 730
    // on the screen, so the "mousemove 5 790" they use parks the pointer outside it on both axes.
    SetWindowPos(hwnd_, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    // Simulated keys go to whichever window is in the foreground, so no test may start before this
    // one is.
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  }

  // Asks the engine afresh on each call, so it can be polled while a tab is being opened.
  size_t TabCount() { return engine_->FindWindow(window_)->tabs.size(); }

  // Sends real input in xdotool's wording; pointer positions are screen coordinates. It returns
  // void because ASSERT_TRUE needs that. A failure here is recorded but leaves only this helper,
  // and the calling test runs on to its next check.
  void Xdotool(const std::wstring& args) { ASSERT_TRUE(ixo_test::SendInputAndWait(args)); }

  // A real click on the sidebar's New Tab row.
  void ClickNewTabRow() {
    // The row's rectangle is in client coordinates and is read at each click, so a changed layout
    // is followed. The click lands in its middle: a row from 10 to 210 is hit at x 110 before the
    // conversion to the screen.
    IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
    ASSERT_NE(view, nullptr);
    const RECT row = view->NewTabRowRect();
    ASSERT_FALSE(IsRectEmpty(&row)) << "the sidebar shows its New Tab row";
    POINT p{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
    ClientToScreen(hwnd_, &p);
    Xdotool(L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y) + L" click 1");
  }

  // Null while no floating field is open. GetFocus can be null too, so a focus check must first
  // test that this is not null, or two nulls would pass as a focused field.
  HWND FloatingEdit() { return session_->floating() ? session_->floating()->edit() : nullptr; }

  // Counts the open-tab entries among the window's undo labels. The tests compare it with an
  // earlier count, so steps that were there before do not matter.
  int OpenTabSteps() {
    const std::vector<std::string> labels = coordinator_->space_undo().Labels(window_, false);
    return static_cast<int>(std::count(labels.begin(), labels.end(), "spaceUndo.action.openTab"));
  }

  // Saves the whole window, frame included, next to the test program. The pixels come from the
  // screen, so painting has to finish first. A failed save is reported but does not end the test.
  void Screenshot(const std::wstring& name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
    RECT area{};
    GetWindowRect(hwnd_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  // A client rectangle of the window as it is on the screen, saved as `name`.
  std::wstring ShotOf(const RECT& client, const std::wstring& name) {
    // EXPECT rather than ASSERT, because a fatal assert cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(ixo_test::WaitForPainted(hwnd_));
    RECT area = client;
    // The rectangle is passed as two points, top left and bottom right; the null target means
    // screen coordinates.
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&area), 2);
    const std::wstring path = ixo_test::ExeDir() + L"\\" + name;
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, path));
    return path;
  }

  // Compares two saved shots pixel by pixel, and a single different pixel makes them different.
  // Only the size of `r` is used, since a shot starts at its own 0,0: for a rectangle from 300 to
  // 340, x runs from 0 to 39. Both shots must be of that same rectangle. An empty one compares
  // nothing and returns true, so make sure it has an area.
  static bool SamePicture(const std::wstring& a, const std::wstring& b, const RECT& r) {
    for (int y = 0; y < r.bottom - r.top; ++y) {
      for (int x = 0; x < r.right - r.left; ++x) {
        if (ixo_test::PngPixel(a, x, y) != ixo_test::PngPixel(b, x, y)) return false;
      }
    }
    return true;
  }

  // Has to stay the first member: the two pointers below are initialised from it, in order of
  // declaration. It owns the coordinator and the engine; the other pointers here only borrow.
  BuiltInCoordinator built_;
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  // The engine's id for the window, used for the engine's model, the shell table, the undo labels
  // and the suggestions alike.
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  IxoOmniboxSession* session_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(CoordinatorOmniboxHostTest, TheSidebarsNewTabFollowsTheNewTabOpensTheFieldPreference) {
  // Mode 1: a new tab starts in the address field; mode 0: on the new tab page.
  coordinator_->preferences().SetCommandTMode(1);
  // Lets messages posted by the preference change be handled before the click relies on the new
  // mode.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // The later counts are relative to this one: unchanged after the first click, one more after the
  // typed address, two more after the click in mode 0.
  const size_t before = TabCount();
  ClickNewTabRow();
  // The result is kept instead of asserted at once, so the screenshot is taken even when the focus
  // never arrives.
  const bool focused = PumpUntil([&] { return FloatingEdit() && GetFocus() == FloatingEdit(); });
  Screenshot(L"omnibox-host-new-tab-field.png");
  ASSERT_TRUE(focused) << "the click focuses the address field";
  EXPECT_EQ(TabCount(), before) << "no tab before an address is given";

  // What is typed there opens in a new tab, which is an undo step of the Space.
  const int steps = OpenTabSteps();
  // The keys go to whatever has the focus, which is why the focus was asserted first.
  Xdotool(L"type --delay 30 'https://typed.example/'");
  Xdotool(L"key Return");
  ASSERT_TRUE(PumpUntil([&] { return TabCount() == before + 1; })) << "the address opened a tab";
  // Polled apart from the tab count, as the undo step may be recorded later than the tab appears.
  EXPECT_TRUE(PumpUntil([&] { return OpenTabSteps() == steps + 1; }))
      << "the opened tab can be undone";

  coordinator_->preferences().SetCommandTMode(0);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ClickNewTabRow();
  ASSERT_TRUE(PumpUntil([&] { return TabCount() == before + 2; })) << "the click opened a tab";
  // Checked only once the tab exists, when the click has had its effect; before that, a missing
  // field would prove nothing.
  EXPECT_EQ(session_->floating(), nullptr) << "and no field";
  EXPECT_TRUE(PumpUntil([&] { return OpenTabSteps() == steps + 2; }))
      << "the new tab page's tab can be undone too";
}

TEST_F(CoordinatorOmniboxHostTest, TheAlwaysShowPathPreferenceChangesWhatTheFieldShows) {
  HWND field = session_->MainField();
  ASSERT_NE(field, nullptr);
  // Another window has the keys: the field shows its display form.
  SetFocus(hwnd_);
  // The session must know the page's address first, or the field would have nothing to show in
  // either form.
  ASSERT_TRUE(PumpUntil([&] { return session_->page_url() == Utf8ToWide(kStart); }));
  // The expected texts come from the same DisplayUrl the client offers, so this test checks which
  // form is chosen, not how an address is shortened.
  const std::wstring shortForm = DisplayUrl(Utf8ToWide(kStart), false);
  const std::wstring longForm = DisplayUrl(Utf8ToWide(kStart), true);
  // If both forms were equal, the loop below would pass whatever the preference did.
  ASSERT_NE(shortForm, longForm) << "the address has a path to hide";
  struct Case {
    bool always;
    // Refers to one of the two strings above, which outlive the loop.
    const std::wstring& shown;
  };
  // On, off and on again: whatever the preference was at the start, the last two rounds are real
  // changes, one in each direction.
  for (const Case& c : {Case{true, longForm}, Case{false, shortForm}, Case{true, longForm}}) {
    SCOPED_TRACE(c.always);
    coordinator_->preferences().SetAlwaysShowUrlPath(c.always);
    EXPECT_TRUE(PumpUntil([&] { return TextOf(field) == c.shown; }))
        << "shows \"" << WideToUtf8(TextOf(field)) << "\"";
  }
  Screenshot(L"omnibox-host-full-path.png");
}

TEST_F(CoordinatorOmniboxHostTest, TheNewCloseTabAndLocationKeysActOnTheFloatingField) {
  // Mode 1 makes the click on New Tab open the floating field, which each round below starts from.
  coordinator_->preferences().SetCommandTMode(1);
  // A chord of the user's own for closing a tab counts as the default did.
  coordinator_->preferences().SetCustomShortcut("closeTab", 'Y', /*ctrl=*/true, /*shift=*/true,
                                                /*alt=*/false);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // None of the chords may change this count. A close-tab key that reached the page's tab instead
  // of the field would lower it.
  const size_t before = TabCount();
  struct Case {
    const wchar_t* chord;
    bool closes;
  };
  // Each round leaves the field closed again, so the next click starts from the same state. The
  // second chord is the custom one set above.
  for (const Case& c : {Case{L"ctrl+t", true}, Case{L"ctrl+shift+y", true},
                        Case{L"ctrl+l", false}}) {
    SCOPED_TRACE(WideToUtf8(c.chord));
    ClickNewTabRow();
    ASSERT_TRUE(PumpUntil([&] { return FloatingEdit() && GetFocus() == FloatingEdit(); }));
    Xdotool(std::wstring(L"key ") + c.chord);
    if (c.closes) {
      EXPECT_TRUE(PumpUntil([&] { return session_->floating() == nullptr; }))
          << "the key closes the field";
    } else {
      // Open location turns the new-tab field into one for this tab's page.
      EXPECT_TRUE(PumpUntil([&] {
        // Both parts are needed: the field must stop being one for a new tab, and it must hold the
        // page's full address instead of the shortened form.
        return FloatingEdit() && !session_->floating_for_new_tab() &&
               TextOf(FloatingEdit()) == Utf8ToWide(kStart);
      })) << "the field now shows \"" << (FloatingEdit() ? WideToUtf8(TextOf(FloatingEdit())) : "")
          << "\"";
      Xdotool(L"key Escape");
      // Only lets the closing finish before the tabs are counted and the next round clicks.
      PumpUntil([&] { return session_->floating() == nullptr; });
    }
    EXPECT_EQ(TabCount(), before) << "the keys opened or closed no tab";
  }
}

// From the page, the open-location key puts the keys into the window's own
// field with its text selected wherever that field is on screen, and opens
// the floating bar only where it is not.
TEST_F(CoordinatorOmniboxHostTest, TheLocationKeyTakesTheShownFieldOrOpensTheBarWhereItIsHidden) {
  // The floating bar is expected in just one case, the performance layout with its sidebar hidden.
  // The other two have the window's own field on screen.
  const struct {
    const char* name;
    IxoShellLayoutMode mode;
    bool sidebarHidden;
    bool floating;
  } cases[] = {
      {"balanced", kIxoShellLayoutBalanced, false, false},
      {"performance", kIxoShellLayoutPerformance, false, false},
      {"performance without the sidebar", kIxoShellLayoutPerformance, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Mode and sidebar are both set in every round, because the window is shared and would
    // otherwise keep the last round's state.
    shell_->SetLayoutMode(c.mode);
    shell_->SetSidebarHidden(c.sidebarHidden);
    // Read after the layout calls, as the page's area depends on them. A click in its middle gives
    // the page the keys.
    const RECT content = shell_->content_rect();
    POINT p{(content.left + content.right) / 2, (content.top + content.bottom) / 2};
    ClientToScreen(hwnd_, &p);
    Xdotool(L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y) + L" click 1");
    // Without this wait, a field still focused from the round before would satisfy the check below
    // even if the key did nothing.
    ASSERT_TRUE(PumpUntil([&] { return !session_->HasFocus() && !FloatingEdit(); }))
        << "the page has the keys";
    Xdotool(L"key ctrl+l");
    if (c.floating) {
      EXPECT_TRUE(PumpUntil([&] { return FloatingEdit() && GetFocus() == FloatingEdit(); }))
          << "the floating bar takes the keys";
      Xdotool(L"key Escape");
      EXPECT_TRUE(PumpUntil([&] { return session_->floating() == nullptr; }));
      continue;
    }
    HWND field = session_->MainField();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == field; })) << "the field takes the keys";
    EXPECT_EQ(FloatingEdit(), nullptr) << "no floating bar over a field on screen";
    DWORD start = 0, end = 0;
    // The selection comes back as a start and an end position. All text is selected when they are
    // 0 and the text's length, so 0 and 13 for a text of 13 characters.
    SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, TextOf(field).size()) << "with its text selected";
  }
}

TEST_F(CoordinatorOmniboxHostTest, OnACardTheFieldTakesItsColoursFromThePage) {
  HWND field = session_->MainField();
  ASSERT_NE(field, nullptr);
  // The field lies on the page-coloured card in the balanced layout.
  shell_->SetLayoutMode(kIxoShellLayoutBalanced);
  SetFocus(hwnd_);
  // Parks the pointer outside the window, since hovering changes how the field is drawn.
  Xdotool(L"mousemove 5 790");
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  ASSERT_TRUE(IsWindowVisible(field));
  IxoPalette window{};
  shell_->CurrentPalette(&window);
  const COLORREF page = RGB(16, 40, 110);
  IxoPalette onPage{};
  PaletteOnBackground(&onPage, window, page);
  // Guards the final comparison: with equal colours, the pixel could not tell which palette the
  // field used.
  ASSERT_NE(onPage.hoverAlt, window.hoverAlt) << "the page's palette differs from the window's";
  // The page colour as the window's fade holds it once the engine reported it.
  (void)shell_->page_color_fade().Update(page, /*readerShown=*/false, /*visible=*/false,
                                         window.surface);
  // The window must now report exactly this colour. With no colour, or one part way through a
  // fade, the expected fill worked out above would not apply.
  ASSERT_EQ(shell_->PageColor(), std::optional<COLORREF>(page));
  // The colour was put in directly, so the field is told to repaint, background included, before
  // the call returns.
  RedrawWindow(field, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  ASSERT_TRUE(ixo_test::WaitForPainted(field));
  RECT r{};
  GetWindowRect(field, &r);
  // Right of the short address: only the field's own fill.
  HDC screen = GetDC(nullptr);
  // Samples three fifths along the field at half its height: a field from 100 to 400 is read at x
  // 280. The shown address has to end before that point, or the pixel could belong to a letter.
  const COLORREF shown = GetPixel(screen, r.left + (r.right - r.left) * 3 / 5, (r.top + r.bottom) / 2);
  ReleaseDC(nullptr, screen);
  Screenshot(L"omnibox-host-page-colour.png");
  // A COLORREF printed in hex reads blue, green, red: RGB(16, 40, 110) appears as 6e2810.
  EXPECT_EQ(shown, onPage.hoverAlt) << std::hex << "shown " << shown << ", the window's "
                                    << window.hoverAlt << ", the page's " << onPage.hoverAlt;
}

TEST_F(CoordinatorOmniboxHostTest, ThePointerOverTheAddressFieldShowsItsButtons) {
  HWND field = session_->MainField();
  ASSERT_NE(field, nullptr);
  SetFocus(hwnd_);
  const IxoShellLayout layout = shell_->PaintLayout();
  // The picture comparison needs a button that is really laid out, and within the field's right
  // edge.
  ASSERT_TRUE(layout.urlField.right > layout.copyLink.right && layout.copyLink.left > 0)
      << "the copy-link button lies in the field";
  RECT edit{};
  GetWindowRect(field, &edit);
  // From the screen to the window's client area, so that the text control and the painted layout
  // share one coordinate system.
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&edit), 2);
  const int middle = (layout.urlField.top + layout.urlField.bottom) / 2;
  // The copy-link and site buttons, drawn only while the pointer is over the field.
  RECT buttons{layout.copyLink.left, layout.urlField.top, layout.siteInfo.right,
               layout.urlField.bottom};
  struct Case {
    const char* where;
    POINT at;  // client coordinates
  };
  // The text control is a window of its own and gets the mouse messages while the pointer is over
  // it; beside it they go to the shell window. Both ways must count as being over the field. The
  // first point lies 3 pixels inside the field's left edge, the second in the middle of the
  // control.
  for (const Case& c : {Case{"beside the text", POINT{layout.urlField.left + 3, middle}},
                        Case{"over the text", POINT{(edit.left + edit.right) / 2, middle}}}) {
    SCOPED_TRACE(c.where);
    // Each round starts with the pointer away, so the first picture shows the field at rest and
    // not the hover of the round before.
    Xdotool(L"mousemove 5 790");
    ASSERT_TRUE(PumpUntil([&] { return !session_->PointerOverField(); }));
    const std::wstring away = ShotOf(buttons, L"omnibox-host-field-away.png");
    POINT p = c.at;
    ClientToScreen(hwnd_, &p);
    Xdotool(L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y));
    EXPECT_TRUE(PumpUntil([&] { return session_->PointerOverField(); }));
    const std::wstring over = ShotOf(buttons, L"omnibox-host-field-over.png");
    EXPECT_FALSE(SamePicture(away, over, buttons)) << "the buttons appear under the pointer";
    Screenshot(L"omnibox-host-field-hover.png");
  }
}

TEST_F(CoordinatorOmniboxHostTest, ALoadingPageTurnsReloadIntoStop) {
  const auto* model = engine_->FindWindow(window_);
  ASSERT_TRUE(model && !model->tabs.empty());
  // The tab's id is what the engine is asked with below; the position in the list is used only to
  // find the active tab.
  const ixo_framework::TabId tab = model->tabs[model->active].id;
  Xdotool(L"mousemove 5 790");
  const IxoShellLayout layout = shell_->PaintLayout();
  ASSERT_FALSE(IsRectEmpty(&layout.reload));
  // Carries the flag to the screen in order: the engine's tab, the coordinator's cached copy, the
  // window's model, then the painting. Refreshing the cache before the engine has changed would
  // paint the old state again. A failed assert leaves only this lambda.
  auto setLoading = [&](bool loading) {
    ASSERT_TRUE(engine_->SetTabLoadingForTesting(window_, tab, loading));
    coordinator_->window_cache().Refresh(engine_, window_);
    shell_->InvalidateModel();
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  };
  // Set explicitly, so that the first picture is of a page known to be idle.
  setLoading(false);
  const std::wstring idle = ShotOf(layout.reload, L"omnibox-host-reload.png");
  setLoading(true);
  const std::wstring loading = ShotOf(layout.reload, L"omnibox-host-stop.png");
  Screenshot(L"omnibox-host-loading.png");
  EXPECT_FALSE(SamePicture(idle, loading, layout.reload)) << "the button shows stop";
  setLoading(false);
  const std::wstring done = ShotOf(layout.reload, L"omnibox-host-reload-again.png");
  // Every pixel must match the first picture, so nothing of the loading state may be left on the
  // button.
  EXPECT_TRUE(SamePicture(idle, done, layout.reload)) << "and reload again once loaded";
}

TEST_F(CoordinatorOmniboxHostTest, ANewLayoutHidesTheSuggestions) {
  // On the page card a click goes into the window's own field.
  shell_->SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  HWND field = session_->MainField();
  ASSERT_NE(field, nullptr);
  RECT r{};
  GetWindowRect(field, &r);
  Xdotool(L"mousemove " + std::to_wstring((r.left + r.right) / 2) + L" " +
          std::to_wstring((r.top + r.bottom) / 2) + L" click 1");
  // Filled in at each poll with the focused window, and used for the text below once it equals the
  // field.
  HWND edit = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    edit = GetFocus();
    return edit == field;
  })) << "the click focuses the window's address field";
  Xdotool(L"key ctrl+a");
  Xdotool(L"type --delay 30 'resi'");
  // The answer handed over next names "resi" as its input, so the field has to hold that text
  // first.
  ASSERT_TRUE(PumpUntil([&] { return TextOf(edit) == L"resi"; }));
  // The engine's answer for what was typed.
  session_->OnSuggestions(window_, R"({"input":"resi","matches":[{"type":"history-url",)"
                                   R"("contents":"https://resize.example/","description":"Resize",)"
                                   R"("url":"https://resize.example/","isDefault":true}]})");
  ASSERT_TRUE(PumpUntil([&] { return session_->IsPopupVisible(false); })) << "the popup opened";
  Screenshot(L"omnibox-host-popup-before-resize.png");
  // The field moves to the top bar: the window lays itself out again.
  shell_->SetLayoutMode(kIxoShellLayoutPerformance);
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  Screenshot(L"omnibox-host-popup-after-layout.png");
  // Not polled: once the new layout is painted, the popup must already be gone.
  EXPECT_FALSE(session_->IsPopupVisible(false)) << "the popup does not hang where the field was";
  // Checks the actual window as well as the session's own account of it.
  EXPECT_FALSE(IsWindowVisible(session_->popup()));
}

TEST_F(CoordinatorOmniboxHostTest, ResizingTheWindowHidesTheSuggestions) {
  shell_->SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  HWND field = session_->MainField();
  ASSERT_NE(field, nullptr);
  RECT r{};
  GetWindowRect(field, &r);
  Xdotool(L"mousemove " + std::to_wstring((r.left + r.right) / 2) + L" " +
          std::to_wstring((r.top + r.bottom) / 2) + L" click 1");
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == field; })) << "the click focuses the field";
  Xdotool(L"key ctrl+a");
  Xdotool(L"type --delay 30 'resi'");
  ASSERT_TRUE(PumpUntil([&] { return TextOf(field) == L"resi"; }));
  session_->OnSuggestions(window_, R"({"input":"resi","matches":[{"type":"history-url",)"
                                   R"("contents":"https://resize.example/","description":"Resize",)"
                                   R"("url":"https://resize.example/","isDefault":true}]})");
  ASSERT_TRUE(PumpUntil([&] { return session_->IsPopupVisible(false); })) << "the popup opened";
  // The window's own size changes, as a border drag or a snap does: no new
  // layout mode, only the size.
  RECT window{};
  GetWindowRect(hwnd_, &window);
  // Shrinks the window by 200 and 100, from the fixture's 1100 by 700 to 900 by 600. The flags
  // make the call ignore the zero position and the null window order, and leave the activation
  // alone, so the size is the only thing changed here.
  SetWindowPos(hwnd_, nullptr, 0, 0, window.right - window.left - 200,
               window.bottom - window.top - 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  Screenshot(L"omnibox-host-popup-after-resize.png");
  EXPECT_FALSE(session_->IsPopupVisible(false)) << "the popup does not hang beside the field";
  EXPECT_FALSE(IsWindowVisible(session_->popup()));
  // Hiding the popup must not reset or commit the user's edit.
  EXPECT_EQ(TextOf(field), L"resi") << "what was typed stays";
}

// A real click on the copy-link button copies the page's address and marks
// the button for a moment: the buttons stay up while the pointer is away.
TEST_F(CoordinatorOmniboxHostTest, ACopiedLinkKeepsTheFieldsButtonsUpForAMoment) {
  shell_->SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  // One layout serves the whole test, so the four pictures below cover the same rectangle and can
  // be compared with each other.
  const IxoShellLayout layout = shell_->PaintLayout();
  ASSERT_FALSE(IsRectEmpty(&layout.copyLink));
  const RECT buttons{layout.copyLink.left, layout.urlField.top, layout.siteInfo.right,
                     layout.urlField.bottom};
  auto moveTo = [&](POINT client) {
    ClientToScreen(hwnd_, &client);
    Xdotool(L"mousemove " + std::to_wstring(client.x) + L" " + std::to_wstring(client.y));
  };
  const POINT onButton{(layout.copyLink.left + layout.copyLink.right) / 2,
                       (layout.copyLink.top + layout.copyLink.bottom) / 2};
  Xdotool(L"mousemove 5 790");
  ASSERT_TRUE(PumpUntil([&] { return !session_->PointerOverField(); }));
  // The picture at rest. The copied state must differ from it, and the last picture must match it
  // again.
  const std::wstring away = ShotOf(buttons, L"omnibox-host-copy-away.png");
  moveTo(onButton);
  ASSERT_TRUE(PumpUntil([&] { return session_->PointerOverField(); }));
  const std::wstring over = ShotOf(buttons, L"omnibox-host-copy-over.png");
  ASSERT_FALSE(SamePicture(away, over, buttons)) << "the buttons show under the pointer";

  // There is no move in this command: the pointer is still on the button from the step above.
  Xdotool(L"click 1");
  ASSERT_TRUE(PumpUntil([&] { return session_->LinkCopied(); }, 2000)) << "the click copied";
  // Away at once: the mark lasts a second.
  Xdotool(L"mousemove 5 790");
  ASSERT_TRUE(PumpUntil([&] { return !session_->PointerOverField(); }));
  const std::wstring copiedAway = ShotOf(buttons, L"omnibox-host-copied-away.png");
  // Asked again after the picture was taken. If the machine was so slow that the mark had already
  // ended, the test stops here instead of blaming the drawing.
  ASSERT_TRUE(session_->LinkCopied()) << "within its moment";
  Screenshot(L"omnibox-host-copied-window.png");
  EXPECT_FALSE(SamePicture(away, copiedAway, buttons)) << "the buttons stay up";
  // Differs from the plain hover too, so the button must show more than its usual look.
  EXPECT_FALSE(SamePicture(over, copiedAway, buttons)) << "showing the copied mark";
  std::wstring clip;
  // Opening fails while another window holds the clipboard. `clip` then stays empty and the
  // comparison below reports it.
  if (OpenClipboard(hwnd_)) {
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      // The handle still belongs to the clipboard, so it is locked and unlocked but not freed. The
      // text is copied into `clip` before the unlock.
      if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) clip = text;
      GlobalUnlock(data);
    }
    CloseClipboard();
  }
  EXPECT_EQ(clip, Utf8ToWide(kStart)) << "the page's address was copied";
  // The limit leaves room beyond the second that the mark lasts.
  ASSERT_TRUE(PumpUntil([&] { return !session_->LinkCopied(); }, 3000)) << "the mark goes";
  const std::wstring after = ShotOf(buttons, L"omnibox-host-copy-after.png");
  EXPECT_TRUE(SamePicture(away, after, buttons)) << "and the buttons with it";
}

// Typing a keyword and Tab puts the field into keyword mode: the chip with
// the search engine's name shows at the field's start, and Escape ends it.
TEST_F(CoordinatorOmniboxHostTest, AKeywordAndTabShowTheSearchChip) {
  shell_->SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  HWND field = session_->MainField();
  ASSERT_NE(field, nullptr);
  RECT r{};
  GetWindowRect(field, &r);
  Xdotool(L"mousemove " + std::to_wstring((r.left + r.right) / 2) + L" " +
          std::to_wstring((r.top + r.bottom) / 2) + L" click 1");
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == field; })) << "the click focuses the field";
  Xdotool(L"key ctrl+a");
  Xdotool(L"type --delay 30 'wik'");
  ASSERT_TRUE(PumpUntil([&] { return TextOf(field) == L"wik"; }));
  // The engine's answer: a search engine whose keyword starts with the text.
  session_->OnSuggestions(window_, R"({"input":"wik","matches":[)"
                                   R"({"type":"search-what-you-typed","contents":"wik",)"
                                   R"("url":"https://search.example/?q=wik","isDefault":true},)"
                                   R"({"type":"search-other-engine","contents":"wikipedia.org",)"
                                   R"("keyword":"wikipedia.org","engine":"Wikipedia"}]})");
  // Of the two matches, the first is the default and the second brings the keyword and the
  // engine's name. Waiting for the popup also means the picture below is taken after the answer
  // has been taken in.
  ASSERT_TRUE(PumpUntil([&] { return session_->IsPopupVisible(false); })) << "suggestions shown";
  const IxoShellLayout layout = shell_->PaintLayout();
  RECT start = layout.urlField;
  // Only the field's left half is compared, as the chip appears at its start: a field from 200 to
  // 600 gives 200 to 400.
  start.right = start.left + (start.right - start.left) / 2;
  const std::wstring typed = ShotOf(start, L"omnibox-host-keyword-typed.png");
  Xdotool(L"key Tab");
  ASSERT_TRUE(PumpUntil([&] { return session_->KeywordMode(); })) << "Tab entered keyword mode";
  // The typed "wik" must be gone from the text, or it would stand beside the chip and become part
  // of the search.
  EXPECT_TRUE(TextOf(field).empty()) << "the keyword became the chip";
  EXPECT_GT(session_->LeadingChipWidth(), 0);
  const std::wstring chip = ShotOf(start, L"omnibox-host-keyword-chip.png");
  Screenshot(L"omnibox-host-keyword.png");
  EXPECT_FALSE(SamePicture(typed, chip, start)) << "the chip is drawn";
  Xdotool(L"key Escape");
  ASSERT_TRUE(PumpUntil([&] { return !session_->KeywordMode(); })) << "Escape left keyword mode";
  const std::wstring left = ShotOf(start, L"omnibox-host-keyword-left.png");
  // Compared with the chip's picture, not with the one taken while typing, so the test does not
  // fix what text Escape leaves behind.
  EXPECT_FALSE(SamePicture(chip, left, start)) << "the chip is gone";
}

// Checks two things about the popup: that showing and repainting it adds nothing to the Direct2D
// tile counter, and that only the chosen row is filled, with a rounded corner.
TEST_F(CoordinatorOmniboxHostTest, TheSuggestionRowsRepaintOnTheProcessorWithTheChosenRowMarked) {
  shell_->SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  HWND field = session_->MainField();
  ASSERT_NE(field, nullptr);
  RECT r{};
  GetWindowRect(field, &r);
  Xdotool(L"mousemove " + std::to_wstring((r.left + r.right) / 2) + L" " +
          std::to_wstring((r.top + r.bottom) / 2) + L" click 1");
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == field; }));
  Xdotool(L"key ctrl+a");
  Xdotool(L"type --delay 30 'pai'");
  ASSERT_TRUE(PumpUntil([&] { return TextOf(field) == L"pai"; }));
  // Read after the typing and before the answer, so that the difference covers just the popup's
  // opening and painting.
  const uint64_t tiles = Direct2DShapeTiles();
  session_->OnSuggestions(window_, R"({"input":"pai","matches":[{"type":"history-url",)"
                                   R"("contents":"https://paint.example/","description":"Paint",)"
                                   R"("url":"https://paint.example/","isDefault":true},)"
                                   R"({"type":"history-url","contents":"https://pair.example/",)"
                                   R"("description":"Pair","url":"https://pair.example/"}]})");
  ASSERT_TRUE(PumpUntil([&] { return session_->IsPopupVisible(false); })) << "the popup opened";
  // The pixel positions below assume that the first row is the chosen one.
  ASSERT_EQ(session_->selected_row(), 0);
  // Paints before returning, so the counter is compared after at least one full repaint of the
  // rows.
  RedrawWindow(session_->popup(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(Direct2DShapeTiles(), tiles) << "a keystroke's popup bound a Direct2D target";
  // The chosen row's rounded fill, beside the other row's plain background.
  ASSERT_TRUE(ixo_test::WaitForPainted(session_->popup()));
  RECT popup{};
  GetWindowRect(session_->popup(), &popup);
  const std::wstring path = ixo_test::ExeDir() + L"\\omnibox-host-popup-rows.png";
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(popup, nullptr, path));
  const int dpi = static_cast<int>(GetDpiForWindow(session_->popup()));
  // The positions are given for 96 dpi and scaled to the popup's own: at 144 dpi, 16 becomes 24.
  const int x = MulDiv(16, dpi, 96);
  // Both points lie 4 units below the top of their row, with the first row at 6 and the second 32
  // further down. At 144 dpi, 10 and 42 become 15 and 63.
  const int chosen = MulDiv(6 + 4, dpi, 96), other = MulDiv(6 + 32 + 4, dpi, 96);
  // Above the first row, so it shows the popup's plain background. At 144 dpi, 4.5 is rounded to
  // 5.
  const int background = MulDiv(3, dpi, 96);
  EXPECT_NE(ixo_test::PngPixel(path, x, chosen), ixo_test::PngPixel(path, x, background))
      << "the chosen row is filled";
  EXPECT_EQ(ixo_test::PngPixel(path, x, other), ixo_test::PngPixel(path, x, background))
      << "the other row is not";
  // The point 6,6 is the corner of the first row's box. A square fill would colour it; a rounded
  // one leaves the background there.
  EXPECT_EQ(ixo_test::PngPixel(path, MulDiv(6, dpi, 96), MulDiv(6, dpi, 96)),
            ixo_test::PngPixel(path, x, background))
      << "the fill's corner is rounded off";
}

}  // namespace
}  // namespace ixo_client
