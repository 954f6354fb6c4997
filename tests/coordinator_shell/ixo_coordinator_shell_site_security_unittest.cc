// The address field's site-security cue of a shell window the coordinator
// made over the stand-in engine: a plain-http page shows the "Not secure" chip
// (or, in a field too narrow for it, the not-secure page icon) and moves the
// address text aside, an https page shows the page icon and no cue, the same
// tab moving between them follows at once, and a field being edited shows
// neither.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_omnibox_host.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_shell_omnibox_host.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"

namespace ixo_client {
namespace {

bool Shown(const RECT& r) { return r.left < r.right && r.top < r.bottom; }

class CoordinatorSiteSecurityTest : public CoordinatorWorkShellTest {
 protected:
  void Navigate(const std::string& url) {
    engine_->NavigateWindow(window_, url.c_str());
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    coordinator_->window_cache().Refresh(engine_, window_);
    shell_->InvalidateModel();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    UpdateWindow(hwnd_);
  }
  void SetMode(int mode) {
    coordinator_->settings_controller().shell_preferences().SetLayoutMode(mode);
    ASSERT_TRUE(ixo_test::WaitForState([&] { return shell_->layout_mode() == mode; },
                                       "the window to take the layout"));
    ASSERT_EQ(shell_->layout_mode(), mode);
    shell_->RefreshChromeMetrics();
    shell_->RefreshLayout();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  }
  OmniboxFieldGeometry Geometry() {
    OmniboxFieldGeometry g;
    shell_->hosts()->omnibox_host().FieldGeometry(&g);
    return g;
  }
  // The address EDIT's rectangle in shell client coordinates.
  RECT FieldEdit() {
    HWND edit = shell_->omnibox_session() ? shell_->omnibox_session()->MainField() : nullptr;
    RECT r{};
    if (!edit) return r;
    GetWindowRect(edit, &r);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // The spread between the lightest and the darkest pixel of a client
  // rectangle: drawn text stands far from its fill.
  int InkOf(RECT client) {
    UpdateWindow(hwnd_);
    EXPECT_TRUE(ixo_test::WaitForPainted(hwnd_));
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&client), 2);
    HDC dc = GetDC(nullptr);
    int lightest = 0, darkest = 765;
    for (int y = client.top; y < client.bottom; ++y) {
      for (int x = client.left; x < client.right; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        const int sum = GetRValue(c) + GetGValue(c) + GetBValue(c);
        lightest = std::max(lightest, sum);
        darkest = std::min(darkest, sum);
      }
    }
    ReleaseDC(nullptr, dc);
    return lightest - darkest;
  }
  void Screenshot(const wchar_t* name) {
    EXPECT_TRUE(ixo_test::WaitForPainted(hwnd_));
    RECT area{};
    GetWindowRect(hwnd_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }
  void ScreenshotField(const wchar_t* name) {
    RECT field = shell_->hosts()->ComputeLayout(false).urlField;
    InflateRect(&field, 4, 4);
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&field), 2);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(field, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }
};

// The same tab moves from https to http and back: the cue follows each page.
// A field wide enough shows the chip; the narrow field in the sidebar has no
// room for it, and the page icon carries the cue instead.
TEST_F(CoordinatorSiteSecurityTest, APlainHttpPageShowsTheNotSecureCueAndAnHttpsPageDoesNot) {
  const struct Step {
    const char* url;
    int mode;
    bool chip;
    bool cueOnIcon;
    const wchar_t* shot;
  } steps[] = {
      {"https://example.test/", kIxoShellLayoutComfortable, false, false,
       L"secure_page_no_chip.png"},
      {"http://plain.example/", kIxoShellLayoutComfortable, true, false, L"not_secure_chip.png"},
      {"http://plain.example/", kIxoShellLayoutPerformance, false, true,
       L"not_secure_icon_narrow_field.png"},
      {"https://secure.example/", kIxoShellLayoutPerformance, false, false,
       L"secure_again_no_cue.png"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.url) + " in layout " + std::to_string(s.mode));
    SetMode(s.mode);
    Navigate(s.url);
    const OmniboxFieldGeometry g = Geometry();
    ASSERT_TRUE(Shown(g.field));
    ASSERT_TRUE(Shown(g.pageIcon)) << "the page's security is known: the page icon shows";
    const RECT edit = FieldEdit();
    const RECT cue = shell_->SecurityCueRect();
    if (s.chip) {
      ASSERT_TRUE(Shown(g.chip)) << "the chip shows in the field";
      EXPECT_GE(g.chip.left, g.field.left);
      EXPECT_LE(g.chip.right, g.field.right);
      EXPECT_GE(edit.left, g.chip.right) << "the address text moves right of the chip";
      EXPECT_GT(InkOf(g.chip), 300) << "the chip's words are drawn";
      EXPECT_TRUE(EqualRect(&cue, &g.chip)) << "automation sees the chip where it is drawn";
    } else {
      EXPECT_FALSE(Shown(g.chip));
      EXPECT_GE(edit.left, g.pageIcon.right) << "the address text starts after the page icon";
      if (s.cueOnIcon) {
        EXPECT_TRUE(EqualRect(&cue, &g.pageIcon)) << "the page icon carries the cue";
      } else {
        EXPECT_FALSE(Shown(cue));
      }
    }
    EXPECT_FALSE(shell_->SecurityCueDanger()) << "only insecure content on https is the danger";
    Screenshot(s.shot);
    ScreenshotField((std::wstring(L"field_") + s.shot).c_str());
  }
}

// While the address field is being edited the page icon and the chip give
// way to the text.
TEST_F(CoordinatorSiteSecurityTest, EditingTheAddressHidesTheChipAndThePageIcon) {
  SetMode(kIxoShellLayoutComfortable);
  Navigate("http://plain.example/");
  const OmniboxFieldGeometry before = Geometry();
  ASSERT_TRUE(Shown(before.chip));
  const RECT edit = FieldEdit();
  POINT at{(edit.left + edit.right) / 2, (edit.top + edit.bottom) / 2};
  ClientToScreen(hwnd_, &at);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(at.x) + L" " +
                                         std::to_wstring(at.y) + L" click 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(shell_->omnibox_session()->HasFocus()) << "the click put the caret in the field";
  const OmniboxFieldGeometry editing = Geometry();
  EXPECT_FALSE(Shown(editing.chip));
  EXPECT_FALSE(Shown(editing.pageIcon));
  EXPECT_FALSE(Shown(shell_->SecurityCueRect()));
  EXPECT_FALSE(shell_->SecurityCueDanger());
  ScreenshotField(L"field_editing_no_chip.png");
}

}  // namespace
}  // namespace ixo_client
