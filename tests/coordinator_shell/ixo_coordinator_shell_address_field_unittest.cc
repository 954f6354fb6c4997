// The address field of a shell window the coordinator made over the stand-in
// engine, read off the screen: an unfocused address too wide for the field
// ends in a mark instead of stopping at the field's edge, and a real click
// shows it whole; the floating bar Ctrl+T opens over the page is framed, with
// tabs on top as with the sidebar; each field paints whole, never erasing
// its background first; the suggestions go along with a dragged window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_edge_pixels.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_floating_omnibox.h"
#include "ixo_layer_window.h"
#include "ixo_omnibox_session.h"
#include "ixo_omnibox_text.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_press.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_url_display.h"

namespace ixo_client {
namespace {

// A picture of `width` x `height` pixels drawn by `paint`, as 0x00RRGGBB.
template <typename Paint>
std::vector<uint32_t> Drawn(int width, int height, const Paint& paint) {
  DibCanvas canvas;
  CreateDibCanvas(&canvas, width, height);
  if (!canvas.dc) return {};
  paint(canvas.dc);
  GdiFlush();
  std::vector<uint32_t> pixels(canvas.pixels, canvas.pixels + static_cast<size_t>(width) * height);
  for (uint32_t& v : pixels) v &= 0xFFFFFFu;
  ReleaseDibCanvas(&canvas);
  return pixels;
}

bool PumpUntil(const std::function<bool()>& done, int ms = 4000) {
  const ULONGLONG until = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
  return done();
}

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

class ShellAddressFieldTest : public CoordinatorWorkShellTest {
 protected:
  void SetUp() override {
    CoordinatorWorkShellTest::SetUp();
    // The browser as a person who passed the first-run gate has it: its keys work.
    ASSERT_TRUE(PassSignInGate(*coordinator_));
    session_ = dynamic_cast<IxoOmniboxSession*>(shell_->omnibox_session());
    ASSERT_NE(session_, nullptr);
    ASSERT_NE(session_->MainField(), nullptr);
  }
  void SetLayout(IxoShellLayoutMode mode) {
    coordinator_->settings_controller().shell_preferences().SetLayoutMode(mode);
    ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == mode; }));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  void Navigate(const char* url) {
    engine_->NavigateWindow(window_, url);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    coordinator_->window_cache().Refresh(engine_, window_);
    shell_->InvalidateModel();
  }
  // Keys as a person presses them, into the focused window.
  void Keys(const std::wstring& chord) {
    ASSERT_TRUE(ixo_test::RunXdotool(L"key " + chord));
  }
  void ScreenshotWindow(const wchar_t* name) {
    RECT area{};
    GetWindowRect(hwnd_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }
  std::wstring FieldText() {
    HWND field = session_->MainField();
    wchar_t text[2048] = {};
    GetWindowTextW(field, text, 2048);
    return text;
  }
  // The pointer rests in the page, away from the field and its hover tint.
  void PointerIntoPage() {
    RECT content{};
    ASSERT_TRUE(GetWindowRect(shell_->host().presented_handle(), &content));
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({content.right - 60, content.bottom - 60})));
    ASSERT_TRUE(PumpUntil([&] { return !session_->PointerOverField(); }));
  }
  // What the field would show with `text` drawn by hand where the EDIT
  // draws, in the colours the shell gives the field.
  std::vector<uint32_t> FieldDrawing(const std::wstring& text) {
    HWND field = session_->MainField();
    RECT client{}, format{};
    GetClientRect(field, &client);
    SendMessageW(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(field, WM_GETFONT, 0, 0));
    return Drawn(client.right, client.bottom, [&](HDC dc) {
      auto* brush = reinterpret_cast<HBRUSH>(SendMessageW(
          GetParent(field), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
          reinterpret_cast<LPARAM>(field)));
      FillRect(dc, &client, brush);
      SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &format,
                DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
    });
  }
  // `text` shortened to the field's text width, measured in its font.
  std::wstring Fitted(const std::wstring& text) {
    HWND field = session_->MainField();
    RECT format{};
    SendMessageW(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    HDC dc = GetDC(field);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(field, WM_GETFONT, 0, 0)));
    const std::wstring fitted = ElideDisplayUrl(
        text, format.right - format.left,
        [dc](std::wstring_view t) { return SingleLineTextWidth(dc, t); });
    SelectObject(dc, old);
    ReleaseDC(field, dc);
    return fitted;
  }
  std::vector<uint32_t> FieldOnScreen() {
    HWND field = session_->MainField();
    RedrawWindow(field, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT client{};
    GetClientRect(field, &client);
    MapWindowPoints(field, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return ixo_test::ScreenAreaPixels(client);
  }

  // A real click into the page, then Ctrl+T: the floating bar for a new tab,
  // its field with the keys.
  void OpenNewTabBar(IxoFloatingOmnibox** bar) {
    coordinator_->preferences().SetCommandTMode(1);
    HWND page = shell_->host().presented_handle();
    RECT content{};
    ASSERT_TRUE(GetWindowRect(page, &content));
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({content.left + 40, content.bottom - 40}) +
                                     L" click 1"));
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == page || IsChild(page, GetFocus()); }));
    Keys(L"ctrl+t");
    ASSERT_TRUE(PumpUntil([&] {
      *bar = session_->floating();
      return *bar && (*bar)->edit() && GetFocus() == (*bar)->edit() &&
             IsWindowVisible((*bar)->Hwnd());
    })) << "Ctrl+T opened the floating bar";
  }
  // The field's own picture over the colours its parent gives it, or those
  // colours alone.
  static std::vector<uint32_t> FieldPicture(HWND field, bool withField) {
    RECT client{};
    GetClientRect(field, &client);
    return Drawn(client.right, client.bottom, [&](HDC dc) {
      auto* brush = reinterpret_cast<HBRUSH>(SendMessageW(
          GetParent(field), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
          reinterpret_cast<LPARAM>(field)));
      FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
      if (withField) SendMessageW(field, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    });
  }

  IxoOmniboxSession* session_ = nullptr;
};

// A window the engine opened with its first tab shows that tab's host in
// its address field from the start, in each layout, with no later report of
// the engine.
TEST_F(ShellAddressFieldTest, AWindowOpenedWithItsFirstTabShowsItsHost) {
  for (const IxoShellLayoutMode mode : {kIxoShellLayoutPerformance, kIxoShellLayoutComfortable}) {
    SCOPED_TRACE(ShellLayoutModeName(mode));
    ASSERT_NO_FATAL_FAILURE(SetLayout(mode));
    EXPECT_TRUE(PumpUntil([&] {
      return FieldText() == L"example.test" && session_->display_mode() &&
             IsWindowVisible(session_->MainField());
    })) << "the field shows " << WideToUtf8(FieldText());
  }
  ScreenshotWindow(L"address_field_first_tab.png");

  // A page the engine reports only later reaches the field with that report.
  engine_->HoldWindowReportsForTesting(true);
  engine_->NavigateWindow(window_, "https://late.example.test/page");
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  shell_->InvalidateModel();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(FieldText(), L"example.test") << "nothing reported yet";
  engine_->HoldWindowReportsForTesting(false);
  EXPECT_TRUE(PumpUntil([&] { return FieldText() == L"late.example.test"; }))
      << "the field shows " << WideToUtf8(FieldText());
}

TEST_F(ShellAddressFieldTest, AnAddressTooWideForTheSidebarsFieldEndsInAMarkAndAClickShowsItWhole) {
  ASSERT_NO_FATAL_FAILURE(SetLayout(kIxoShellLayoutPerformance));
  const struct {
    const char* url;
    bool path;
    size_t mark;  // where the shortened text has its "…"
    const wchar_t* shot;
  } cases[] = {
      // The host alone is too wide: its end, the part that names the site, stays.
      {"https://a-rather-long-host-name.for-the-sidebar.example.test/docs", false, 0,
       L"address_field_long_host.png"},
      // With the path shown the path gives way first.
      {"https://a.test/guides/getting-started/installing-on-windows", true,
       std::wstring::npos, L"address_field_long_path.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    coordinator_->preferences().SetAlwaysShowUrlPath(c.path);
    Navigate(c.url);
    const std::wstring shown = DisplayUrl(Utf8ToWide(c.url), c.path);
    ASSERT_TRUE(PumpUntil([&] { return FieldText() == shown && session_->display_mode(); }));
    ASSERT_NO_FATAL_FAILURE(PointerIntoPage());
    const std::wstring fitted = Fitted(shown);
    ASSERT_NE(fitted, shown) << "the address is too wide for the field";
    const size_t mark = c.mark == std::wstring::npos ? fitted.size() - 1 : c.mark;
    ASSERT_EQ(fitted.find(L'\u2026'), mark) << WideToUtf8(fitted);
    EXPECT_EQ(FieldOnScreen(), FieldDrawing(fitted)) << "the field shows " << WideToUtf8(fitted);
    ScreenshotWindow(c.shot);
  }

  // A real click opens the bar over the field with the whole address, to read or edit.
  RECT field{};
  GetWindowRect(session_->MainField(), &field);
  ASSERT_TRUE(ixo_test::RunXdotool(
      L"mousemove " + At({(field.left + field.right) / 2, (field.top + field.bottom) / 2}) +
      L" click 1"));
  IxoFloatingOmnibox* bar = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    bar = session_->floating();
    return bar && bar->edit() && GetFocus() == bar->edit();
  })) << "the click opened the address bar";
  wchar_t whole[2048] = {};
  GetWindowTextW(bar->edit(), whole, 2048);
  EXPECT_EQ(std::wstring(whole), Utf8ToWide(cases[1].url));
}

TEST_F(ShellAddressFieldTest, CtrlTOpensAFramedBarOverThePageWithTabsOnTopAndWithTheSidebar) {
  // Ctrl+T opens the address bar for a new tab, not the new tab page.
  coordinator_->preferences().SetCommandTMode(1);
  for (const IxoShellLayoutMode mode : {kIxoShellLayoutComfortable, kIxoShellLayoutPerformance}) {
    SCOPED_TRACE(ShellLayoutModeName(mode));
    ASSERT_NO_FATAL_FAILURE(SetLayout(mode));
    HWND page = shell_->host().presented_handle();
    RECT content{};
    ASSERT_TRUE(GetWindowRect(page, &content));
    ASSERT_TRUE(
        ixo_test::RunXdotool(L"mousemove " + At({content.left + 40, content.bottom - 40}) + L" click 1"));
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == page || IsChild(page, GetFocus()); }));
    Keys(L"ctrl+t");
    IxoFloatingOmnibox* bar = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
      bar = session_->floating();
      return bar && bar->edit() && GetFocus() == bar->edit() && IsWindowVisible(bar->Hwnd());
    })) << "Ctrl+T opened the floating bar";
    ScreenshotWindow(mode == kIxoShellLayoutComfortable ? L"ctrl_t_bar_tabs_on_top.png"
                                                         : L"ctrl_t_bar_sidebar.png");
    RECT box{};
    GetWindowRect(bar->Hwnd(), &box);
    const COLORREF fill = bar->palette().background;
    const COLORREF border = bar->palette().border;
    ASSERT_GT(ixo_test::PixelDistance(ixo_test::AsScreenPixel(fill), border), 30)
        << "a frame in the fill's colour shows nothing";
    // Once faded in, the bar's margin right of its field shows the fill.
    ixo_test::ScreenPicture picture;
    ASSERT_TRUE(PumpUntil([&] {
      picture = ixo_test::CaptureScreenArea(box);
      return picture.whole() &&
             picture.DistanceAt(picture.width - 4, picture.height / 2, fill) < 8;
    })) << "the bar shows";
    if (bar->rounded_applied()) {
      GTEST_SKIP() << "the system frames the bar";
    }
    EXPECT_EQ(ixo_test::EdgePixelsOff(picture, border), "") << "the bar's edge is framed";
    EXPECT_LT(picture.DistanceAt(picture.width - 3, 1, fill), 8) << "inside the frame the bar's fill";
    Keys(L"Escape");
    ASSERT_TRUE(PumpUntil([&] { return session_->floating() == nullptr; }));
  }
}

// While the floating bar for a new tab has the keys, the window's own field
// keeps its unfocused look: the address area beside the field shows the same
// idle colour as the field's own empty end, not the focused frame.
TEST_F(ShellAddressFieldTest, TheWindowsFieldKeepsItsUnfocusedLookWhileTheNewTabBarHasTheKeys) {
  ASSERT_NO_FATAL_FAILURE(SetLayout(kIxoShellLayoutComfortable));
  Navigate("https://first.example/");
  const IxoPalette palette = shell_->ContentPalette();
  ASSERT_NE(palette.card, palette.hoverAlt) << "focused and idle fills tell nothing apart";
  IxoFloatingOmnibox* bar = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenNewTabBar(&bar));
  ASSERT_FALSE(session_->PointerOverField()) << "the pointer rests in the page";
  HWND field = session_->MainField();
  ASSERT_TRUE(IsWindowVisible(field));
  RECT edit{}, barRect{}, overlap{};
  GetWindowRect(field, &edit);
  GetWindowRect(bar->Hwnd(), &barRect);
  ASSERT_FALSE(IntersectRect(&overlap, &edit, &barRect)) << "the bar leaves the field in sight";
  // The whole chrome painted again, as a resize or a theme change paints it.
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const int middle = (edit.top + edit.bottom) / 2;
  const RECT beside{edit.right + 2, middle - 1, edit.right + 5, middle + 1};
  const RECT inside{edit.right - 8, middle - 1, edit.right - 4, middle + 1};
  std::vector<uint32_t> around, own;
  EXPECT_TRUE(PumpUntil([&] {
    around = ixo_test::ScreenAreaPixels(beside);
    own = ixo_test::ScreenAreaPixels(inside);
    return !around.empty() && !own.empty() &&
           std::all_of(around.begin(), around.end(), [&](uint32_t px) { return px == own[0]; }) &&
           std::all_of(own.begin(), own.end(), [&](uint32_t px) { return px == own[0]; });
  })) << "the address area beside the field shows " << std::hex
      << (around.empty() ? 0 : around[0]) << ", the field itself "
      << (own.empty() ? 0 : own[0]);
  EXPECT_EQ(own.empty() ? 0 : own[0], ixo_test::AsScreenPixel(palette.hoverAlt)) << "the field's idle colour";
  EXPECT_FALSE(session_->HasFocus()) << "the window's own field counts as focused";
  ScreenshotWindow(L"new_tab_bar_field_unfocused.png");
  Keys(L"Escape");
  ASSERT_TRUE(PumpUntil([&] { return session_->floating() == nullptr; }));
}

TEST_F(ShellAddressFieldTest, TheFieldsHoverTintGoesOnceThePointerLeavesAfterTheBarOverItClosed) {
  ASSERT_NO_FATAL_FAILURE(SetLayout(kIxoShellLayoutPerformance));
  Navigate("https://first.example/");
  const struct {
    const char* how;
    bool overFieldAgain;  // the pointer rests on the field before it goes
  } cases[] = {{"over the field again, then into the page", true},
               {"straight into the page", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_NO_FATAL_FAILURE(PointerIntoPage());
    RECT field{};
    GetWindowRect(session_->MainField(), &field);
    const POINT middle{(field.left + field.right) / 2, (field.top + field.bottom) / 2};
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(middle) + L" click 1"));
    ASSERT_TRUE(PumpUntil([&] {
      IxoFloatingOmnibox* bar = session_->floating();
      return bar && bar->edit() && GetFocus() == bar->edit() && IsWindowVisible(bar->Hwnd());
    })) << "the click opened the address bar over the field";
    RECT content{};
    ASSERT_TRUE(GetWindowRect(shell_->host().presented_handle(), &content));
    const POINT inPage{content.right - 60, content.bottom - 60};
    Keys(L"Escape");
    ASSERT_TRUE(PumpUntil([&] { return session_->floating() == nullptr; }));
    if (c.overFieldAgain) {
      ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({middle.x + 4, middle.y})));
      ASSERT_TRUE(PumpUntil([&] { return session_->PointerOverField(); }))
          << "the field is tinted under the pointer";
    }
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(inPage)));
    EXPECT_TRUE(PumpUntil([&] { return !session_->PointerOverField(); }))
        << "the tint stayed on the field with the pointer in the page";
  }
}

// The field's copy-link and site-information buttons take their room from
// the address text only while the pointer is over the address area: with the
// pointer in the page the text runs on over their place, in every layout.
TEST_F(ShellAddressFieldTest, TheInFieldButtonsTakeTheTextsRoomOnlyUnderThePointer) {
  Navigate("https://first.example/");
  for (const IxoShellLayoutMode mode :
       {kIxoShellLayoutPerformance, kIxoShellLayoutBalanced, kIxoShellLayoutComfortable}) {
    SCOPED_TRACE(ShellLayoutModeName(mode));
    ASSERT_NO_FATAL_FAILURE(SetLayout(mode));
    const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
    ASSERT_LT(layout.urlField.left, layout.urlField.right);
    const int buttons = std::min(layout.copyLink.left, layout.siteInfo.left);
    ASSERT_LT(layout.urlField.left, buttons) << "the buttons sit inside the field";
    auto editRight = [&] {
      RECT r{};
      GetWindowRect(session_->MainField(), &r);
      MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
      return r.right;
    };
    ASSERT_NO_FATAL_FAILURE(PointerIntoPage());
    EXPECT_TRUE(PumpUntil([&] { return editRight() > buttons; }))
        << "the text runs over the buttons' place, edit ends at " << editRight();
    RECT edit{};
    GetWindowRect(session_->MainField(), &edit);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({edit.left + 6, (edit.top + edit.bottom) / 2})));
    EXPECT_TRUE(PumpUntil([&] { return session_->PointerOverField() && editRight() <= buttons; }))
        << "the buttons under the pointer keep the text short of them, edit ends at "
        << editRight();
  }
}

// What changes an address field's text or selection shows at once, not at
// the next paint, and what a field puts on the screen is its own whole
// picture over the colours the shell gives it: the floating bar's field, as
// a person types into it, and the main field under it.
TEST_F(ShellAddressFieldTest, EachAddressFieldShowsItsChangesAtOnceAndWhole) {
  IxoFloatingOmnibox* bar = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenNewTabBar(&bar));
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 30 'paint.test'"));
  ASSERT_TRUE(PumpUntil([&] {
    wchar_t text[64] = {};
    GetWindowTextW(bar->edit(), text, 64);
    return std::wstring(text) == L"paint.test";
  }));
  const struct {
    const char* what;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
  } changes[] = {
      {"a character", WM_CHAR, L's', 0},
      {"a selection", EM_SETSEL, 0, -1},
      {"a caret at the end", EM_SETSEL, 64, 64},
  };
  HWND edit = bar->edit();
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(PumpUntil([&] { return !GetUpdateRect(edit, nullptr, FALSE); }));
    SendMessageW(edit, c.msg, c.wp, c.lp);
    EXPECT_FALSE(GetUpdateRect(edit, nullptr, FALSE)) << "the field is painted already";
  }
  const struct {
    const char* name;
    HWND field;
  } fields[] = {{"main field", session_->MainField()}, {"floating bar", edit}};
  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    RECT client{};
    GetClientRect(f.field, &client);
    ASSERT_GT(client.right, 0);
    ASSERT_GT(client.bottom, 0);
    const std::vector<uint32_t> own = FieldPicture(f.field, true);
    RECT screen = client;
    MapWindowPoints(f.field, nullptr, reinterpret_cast<POINT*>(&screen), 2);
    std::vector<uint32_t> shown;
    EXPECT_TRUE(PumpUntil([&] {
      shown = ixo_test::ScreenAreaPixels(screen);
      return shown == own;
    })) << "the screen shows the field's own picture";
  }
  ScreenshotWindow(L"address_fields_buffered.png");
  Keys(L"Escape");
  ASSERT_TRUE(PumpUntil([&] { return session_->floating() == nullptr; }));
}

// An input method's composition in an empty address field hides the
// placeholder under it, and the placeholder comes back once the composition
// ends. Xvfb has no input method: the field gets the messages one sends.
TEST_F(ShellAddressFieldTest, AnInputMethodsCompositionHidesThePlaceholderUntilItEnds) {
  IxoFloatingOmnibox* bar = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenNewTabBar(&bar));
  HWND edit = bar->edit();
  ASSERT_EQ(GetWindowTextLengthW(edit), 0);
  RECT client{};
  GetClientRect(edit, &client);
  ASSERT_GT(client.right, 0);
  ASSERT_GT(client.bottom, 0);
  const std::vector<uint32_t> blank = FieldPicture(edit, false);
  const std::vector<uint32_t> placeholder = FieldPicture(edit, true);
  ASSERT_NE(placeholder, blank) << "the empty field shows its placeholder";
  RECT screen = client;
  MapWindowPoints(edit, nullptr, reinterpret_cast<POINT*>(&screen), 2);
  // The caret blinks over either picture: each is waited for between blinks.
  const struct {
    const char* step;
    UINT msg;
    const std::vector<uint32_t>* shows;
  } steps[] = {
      {"composing", WM_IME_STARTCOMPOSITION, &blank},
      {"composed", WM_IME_ENDCOMPOSITION, &placeholder},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    SendMessageW(edit, s.msg, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return ixo_test::ScreenAreaPixels(screen) == *s.shows; }))
        << (s.shows == &blank ? "the placeholder still shows under the composition"
                              : "the placeholder did not come back");
  }
  Keys(L"Escape");
  ASSERT_TRUE(PumpUntil([&] { return session_->floating() == nullptr; }));
}

// The suggestion popup's margin above its first row belongs to that row: a
// real click there opens it, as a click on the row itself does.
TEST_F(ShellAddressFieldTest, AClickAboveTheFirstSuggestionOpensIt) {
  IxoFloatingOmnibox* bar = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenNewTabBar(&bar));
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 30 'margin.test'"));
  ASSERT_TRUE(PumpUntil([&] {
    return session_->MatchesAreFor(L"margin.test") && session_->IsPopupVisible(false);
  })) << "the engine suggested rows for the typed text";
  const std::wstring url = session_->matches()[0].url;
  ASSERT_FALSE(url.empty());
  RECT popup{};
  GetWindowRect(session_->popup(), &popup);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({popup.left + 40, popup.top + 2}) +
                                   L" click 1"));
  EXPECT_TRUE(PumpUntil([&] {
    const auto* model = engine_->FindWindow(window_);
    return model && std::any_of(model->tabs.begin(), model->tabs.end(), [&](const auto& tab) {
             return Utf8ToWide(tab.url) == url;
           });
  })) << "no tab went to " << WideToUtf8(url);
  EXPECT_EQ(session_->floating(), nullptr) << "the opened row closed the bar";
}

// A press in the field's margin while its suggestions show keeps what was
// typed and how it is selected; the suggestions stay.
TEST_F(ShellAddressFieldTest, APressBesideTheTextWhileSuggestionsShowLeavesTheEditAlone) {
  HWND field = session_->MainField();
  ASSERT_TRUE(session_->FocusField());
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == field; }));
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 30 'margin.test'"));
  ASSERT_TRUE(PumpUntil([&] {
    return session_->MatchesAreFor(L"margin.test") && session_->IsPopupVisible(false);
  })) << "the engine suggested rows for the typed text";
  DWORD start = 0, end = 0;
  SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const std::wstring typed = FieldText();

  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, false);
  RECT text{};
  GetWindowRect(field, &text);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&text), 2);
  POINT margin{layout.urlField.left + 4, (layout.urlField.top + layout.urlField.bottom) / 2};
  ASSERT_LT(margin.x, text.left) << "the field has a margin left of its text";
  ClientToScreen(hwnd_, &margin);
  IxoShellWindowPress& press = shell_->menus()->press();
  const int field_press = static_cast<int>(ChromePressTarget::kAddressField);
  ASSERT_NE(press.last_press(), field_press);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(margin) + L" click 1"));
  ASSERT_TRUE(PumpUntil([&] { return press.last_press() == field_press; }))
      << "the press reached the shell as an address-field press";
  DWORD startAfter = 0, endAfter = 0;
  SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&startAfter),
               reinterpret_cast<LPARAM>(&endAfter));
  EXPECT_EQ(GetFocus(), field);
  EXPECT_EQ(FieldText(), typed);
  EXPECT_EQ(startAfter, start);
  EXPECT_EQ(endAfter, end);
  EXPECT_TRUE(session_->IsPopupVisible(false));
  EXPECT_EQ(session_->floating(), nullptr);
}

// The suggestions under the window's own field stay under it while a
// person drags the window by its caption, in each layout, instead of being
// left where the window was.
TEST_F(ShellAddressFieldTest, TheSuggestionsGoAlongUnderTheFieldWhenTheWindowIsDragged) {
  engine_->SetSearchEnginesForTesting(
      {{"default.test", "Default", "https://default.test/?q={searchTerms}", true}});
  for (const IxoShellLayoutMode mode : {kIxoShellLayoutComfortable, kIxoShellLayoutPerformance}) {
    SCOPED_TRACE(ShellLayoutModeName(mode));
    ASSERT_NO_FATAL_FAILURE(SetLayout(mode));
    HWND page = shell_->host().presented_handle();
    RECT content{};
    ASSERT_TRUE(GetWindowRect(page, &content));
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({content.left + 40, content.bottom - 40}) +
                                     L" click 1"));
    ASSERT_TRUE(ixo_test::WaitForState([&] { return GetFocus() == page || IsChild(page, GetFocus()); },
                                       "the page to take the keys"));
    HWND field = session_->MainField();
    Keys(L"ctrl+l");
    ASSERT_TRUE(ixo_test::WaitForState([&] { return GetFocus() == field; },
                                       "Ctrl+L to put the keys into the window's field"));
    ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 30 'moving'"));
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return session_->MatchesAreFor(L"moving") && session_->IsPopupVisible(false); },
        "the engine's rows for the typed text"));
    // A point of the window that moves it, away from the field.
    RECT before{}, edit{};
    GetWindowRect(hwnd_, &before);
    GetWindowRect(field, &edit);
    POINT grip{};
    bool found = false;
    for (int y = before.top + 4; y < before.top + 80 && !found; y += 4) {
      for (int x = before.right - 200; x > before.left + 20 && !found; x -= 16) {
        const POINT p{x, y};
        if (!PtInRect(&edit, p) && WindowFromPoint(p) == hwnd_ &&
            SendMessageW(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCAPTION) {
          grip = p;
          found = true;
        }
      }
    }
    ASSERT_TRUE(found) << "the window has a caption to drag it by";
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(grip) + L" mousedown 1 mousemove " +
                                     At({grip.x + 30, grip.y + 10}) + L" mousemove " +
                                     At({grip.x + 100, grip.y + 50}) + L" mouseup 1"));
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          RECT now{};
          GetWindowRect(hwnd_, &now);
          return now.left == before.left + 100 && now.top == before.top + 50;
        },
        "the drag to move the window"));
    RECT under{}, popup{};
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          GetWindowRect(field, &under);
          GetWindowRect(session_->popup(), &popup);
          return popup.left == under.left - session_->host().Scale(8) &&
                 popup.top == under.bottom + session_->host().Scale(6);
        },
        "the rows to hang under the moved field"))
        << "the rows are at " << popup.left << "," << popup.top << ", the field's corner at "
        << under.left << "," << under.bottom;
    EXPECT_TRUE(session_->IsPopupVisible(false));
    EXPECT_EQ(GetFocus(), field) << "the drag took the keys from the field";
    ScreenshotWindow(mode == kIxoShellLayoutComfortable ? L"suggestions_dragged_tabs_on_top.png"
                                                         : L"suggestions_dragged_sidebar.png");
    Keys(L"Escape");
    Keys(L"Escape");
    ASSERT_TRUE(ixo_test::WaitForState([&] { return GetFocus() != field; }, "the page to take the keys back"));
    SetWindowPos(hwnd_, nullptr, before.left, before.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace
}  // namespace ixo_client
