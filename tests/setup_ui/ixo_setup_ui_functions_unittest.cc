// The plug-in's functions called as NSIS calls them, on a real window shaped
// like the installer dialog: appearance, frame layout per DPI, buttons,
// created and restyled controls, table limits, caption and page clean-up.
#include <gtest/gtest.h>

#include "ixo_setup_ui_functions.h"
#include "ixo_setup_ui_test_support.h"

namespace ixo_setup_ui {
namespace {

using ixo_setup_ui_test::FakeInstaller;
using ixo_setup_ui_test::HandleText;
using ixo_setup_ui_test::NsisStack;

constexpr wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

void SetLightThemeValue(const DWORD* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalize, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  if (value) {
    RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof(*value));
  } else {
    RegDeleteValueW(key, L"AppsUseLightTheme");
  }
  RegCloseKey(key);
}

RECT ClientRectOf(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class IxoSetupUIFunctionsTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetStateForTesting();
    SetLightThemeValue(nullptr);
    stack_.Call(&Init, installer_.window());
    ASSERT_EQ(stack_.Pop(), L"0");
  }
  void TearDown() override {
    installer_.Destroy();
    SetLightThemeValue(nullptr);
    ResetStateForTesting();
  }
  HWND CreateControl(HWND parent, const std::wstring& spec, int x, int y, int w, int h,
                     const std::wstring& text = L"") {
    stack_.PushArgs({HandleText(parent), spec, std::to_wstring(x), std::to_wstring(y), std::to_wstring(w),
                     std::to_wstring(h), text});
    stack_.Call(&Create, installer_.window());
    return reinterpret_cast<HWND>(static_cast<intptr_t>(ParseNsisNumber(stack_.Pop())));
  }
  HWND MakePage() {
    return CreateWindowExW(0, L"#32770", L"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, installer_.window(), nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }

  FakeInstaller installer_;
  NsisStack stack_;
};

TEST_F(IxoSetupUIFunctionsTest, InitFollowsTheAppearanceSettingAndPushesTheDarkFlag) {
  const DWORD dark = 0, light = 1;
  SetLightThemeValue(&dark);
  stack_.Call(&Init, installer_.window());
  EXPECT_EQ(stack_.Pop(), L"1");
  EXPECT_TRUE(State().dark);
  EXPECT_EQ(Colour(ColourRole::kWindowBackground), RGB(0x20, 0x20, 0x20));
  SetLightThemeValue(&light);
  stack_.Call(&Init, installer_.window());
  EXPECT_EQ(stack_.Pop(), L"0");
  EXPECT_EQ(Colour(ColourRole::kWindowBackground), RGB(0xF3, 0xF3, 0xF3));
  // Without a stack nothing is pushed and nothing breaks.
  Init(installer_.window(), 1024, nullptr, nullptr, nullptr);
  EXPECT_EQ(stack_.Depth(), 0);
}

TEST_F(IxoSetupUIFunctionsTest, FrameScalesTheClientAndPageAreaByDpi) {
  for (int dpi : {96, 120, 144, 192}) {
    SCOPED_TRACE(dpi);
    State().dpi = dpi;
    stack_.Call(&Frame);
    // The window is sized for the client area at that DPI (the test window
    // itself stays at the system DPI, so its frame is compared, not its client).
    RECT expected{0, 0, MulDiv(600, dpi, 96), MulDiv(420, dpi, 96)};
    AdjustWindowRectExForDpi(&expected, GetWindowLongW(installer_.window(), GWL_STYLE), FALSE,
                             GetWindowLongW(installer_.window(), GWL_EXSTYLE), dpi);
    RECT frame{}, work{};
    GetWindowRect(installer_.window(), &frame);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(frame.right - frame.left, expected.right - expected.left);
    EXPECT_EQ(frame.left, (work.left + work.right - (expected.right - expected.left)) / 2);
    if (expected.bottom - expected.top <= work.bottom - work.top) {  // larger ones are clipped to the screen
      EXPECT_EQ(frame.bottom - frame.top, expected.bottom - expected.top);
      EXPECT_EQ(frame.top, (work.top + work.bottom - (expected.bottom - expected.top)) / 2);
    }
    const RECT page = ClientRectOf(installer_.Item(1018));
    EXPECT_EQ(page.left, 0);
    EXPECT_EQ(page.right, MulDiv(600, dpi, 96));
    EXPECT_EQ(page.bottom, MulDiv(344, dpi, 96));
    stack_.Call(&Dpi);
    EXPECT_EQ(stack_.Pop(), std::to_wstring(dpi));
  }
  EXPECT_FALSE(IsWindowVisible(installer_.Item(3)));
  EXPECT_FALSE(IsWindowVisible(installer_.Item(1034)));
  EXPECT_TRUE(IsWindowVisible(installer_.Item(1)));
  ASSERT_NE(FindStyledControl(installer_.Item(1)), nullptr);
  EXPECT_EQ(FindStyledControl(installer_.Item(1))->kind, ControlKind::kButtonPrimary);
  EXPECT_EQ(FindStyledControl(installer_.Item(2))->kind, ControlKind::kButtonSecondary);
  EXPECT_EQ(FindStyledControl(installer_.Item(1028))->kind, ControlKind::kText);
  EXPECT_EQ(GetWindowTextLengthW(installer_.Item(1028)), 0);
  EXPECT_TRUE(GetWindowLongW(installer_.Item(1), GWL_STYLE) & BS_OWNERDRAW);
}

TEST_F(IxoSetupUIFunctionsTest, ButtonsPlaceFromTheRightEdgeAndTheFooterBesideThem) {
  stack_.Call(&Frame);
  stack_.PushArgs({L"pri", L"Next", L"Cancel"});
  stack_.Call(&Buttons);
  RECT cancel = ClientRectOf(installer_.Item(2)), next = ClientRectOf(installer_.Item(1));
  EXPECT_EQ(cancel.right, 568);
  EXPECT_EQ(cancel.right - cancel.left, 96);  // a short text still gives 96
  EXPECT_EQ(cancel.top, 366);
  EXPECT_EQ(cancel.bottom - cancel.top, 32);
  EXPECT_EQ(next.right, cancel.left - 8);
  RECT footer = ClientRectOf(installer_.Item(1028));
  EXPECT_EQ(footer.left, 32);
  EXPECT_EQ(footer.top, 374);
  EXPECT_EQ(footer.right, next.left - 16);

  stack_.PushArgs({L"none", L"Next", L"Close"});
  stack_.Call(&Buttons);
  EXPECT_FALSE(IsWindowVisible(installer_.Item(1)));
  cancel = ClientRectOf(installer_.Item(2));
  EXPECT_EQ(cancel.right, 568);
  EXPECT_EQ(ClientRectOf(installer_.Item(1028)).right, cancel.left - 16);

  stack_.PushArgs({L"dng", L"Remove everything and uninstall", L""});
  stack_.Call(&Buttons);
  EXPECT_FALSE(IsWindowVisible(installer_.Item(2)));
  next = ClientRectOf(installer_.Item(1));
  EXPECT_TRUE(IsWindowVisible(installer_.Item(1)));
  EXPECT_EQ(next.right, 568);
  EXPECT_GT(next.right - next.left, 96);
  EXPECT_EQ(next.right - next.left, MeasureButtonWidth(L"Remove everything and uninstall"));
  EXPECT_EQ(FindStyledControl(installer_.Item(1))->kind, ControlKind::kButtonDanger);
  EXPECT_FALSE(IsWindowVisible(installer_.Item(3)));

  stack_.PushArgs({L"none", L"", L""});
  stack_.Call(&Buttons);
  EXPECT_EQ(ClientRectOf(installer_.Item(1028)).right, 560);
}

TEST_F(IxoSetupUIFunctionsTest, CreateMakesStyledControlsOfEachClass) {
  HWND page = MakePage();
  HWND title = CreateControl(page, L"text.title!r", 10, 20, 200, 40, L"Welcome");
  ASSERT_NE(title, nullptr);
  wchar_t cls[32];
  GetClassNameW(title, cls, 32);
  EXPECT_STREQ(cls, L"Static");
  const LONG style = GetWindowLongW(title, GWL_STYLE);
  EXPECT_EQ(style & SS_TYPEMASK, SS_RIGHT);
  EXPECT_TRUE(style & SS_NOPREFIX);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(title, WM_GETFONT, 0, 0)), Font(FontRole::kDisplay));
  EXPECT_EQ(ClientRectOf(title).left, 10);
  EXPECT_EQ(ClientRectOf(title).bottom, 60);

  HWND glyph = CreateControl(page, L"glyph:E73E", 0, 0, 16, 16);
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(GetWindowLongW(glyph, GWL_STYLE) & SS_TYPEMASK, SS_OWNERDRAW);
  EXPECT_EQ(FindStyledControl(glyph)->value, 0xE73E);

  HWND toggle = CreateControl(page, L"toggle/card", 0, 0, 48, 24);
  GetClassNameW(toggle, cls, 32);
  EXPECT_STREQ(cls, L"Button");
  EXPECT_EQ(GetWindowLongW(toggle, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_TRUE(GetWindowLongW(toggle, GWL_STYLE) & WS_TABSTOP);
  EXPECT_EQ(FindStyledControl(toggle)->background, Background::kCard);

  HWND edit = CreateControl(page, L"edit", 0, 0, 100, 20, L"C:\\Ixo");
  GetClassNameW(edit, cls, 32);
  EXPECT_STREQ(cls, L"Edit");
  EXPECT_EQ(LOWORD(SendMessageW(edit, EM_GETMARGINS, 0, 0)), 2);
  EXPECT_NE(FindSubclassed(page), nullptr);
}

TEST_F(IxoSetupUIFunctionsTest, CreateMakesThePlainOrCodePointZeroControlOfOddStyleTexts) {
  HWND page = MakePage();
  const struct {
    const wchar_t* spec;
    ControlKind kind;
    int value;
  } cases[] = {
      {L"", ControlKind::kOther, 0},
      {L"/card", ControlKind::kOther, 0},
      {L"glyph:", ControlKind::kGlyph, 0},
      {L"glyph:XYZ", ControlKind::kGlyph, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.spec, c.spec + wcslen(c.spec)));
    HWND control = CreateControl(page, c.spec, 0, 0, 10, 10);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK, SS_OWNERDRAW);
    ASSERT_NE(FindStyledControl(control), nullptr);
    EXPECT_EQ(FindStyledControl(control)->kind, c.kind);
    EXPECT_EQ(FindStyledControl(control)->value, c.value);
  }
  EXPECT_EQ(State().control_count, 4);
  // Restyling a text control as a glyph makes it one, with the number's value.
  HWND text = CreateControl(page, L"text.body", 0, 0, 10, 10);
  stack_.PushArgs({HandleText(text), L"glyph:12345", L"0"});
  stack_.Call(&Style);
  EXPECT_EQ(FindStyledControl(text)->kind, ControlKind::kGlyph);
  EXPECT_EQ(FindStyledControl(text)->value, 0x12345);
}

TEST_F(IxoSetupUIFunctionsTest, TableLimitsDegradeWithoutStyling) {
  HWND page = MakePage();
  for (int i = 0; i < kMaxStyledControls; ++i) ASSERT_NE(CreateControl(page, L"sep", 0, i, 10, 1), nullptr);
  HWND extra = CreateControl(page, L"text.title", 0, 0, 10, 10, L"97th");
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(FindStyledControl(extra), nullptr);
  EXPECT_NE(reinterpret_cast<HFONT>(SendMessageW(extra, WM_GETFONT, 0, 0)), Font(FontRole::kDisplay));
  stack_.PushArgs({HandleText(extra), L"1"});
  stack_.Call(&Set);
  EXPECT_EQ(FindStyledControl(extra), nullptr);
  DestroyWindow(page);
  EXPECT_EQ(State().control_count, 0);

  // The installer is the first subclassed window; seven pages fill the table.
  std::vector<HWND> pages;
  for (int i = 0; i < kMaxSubclassed; ++i) {
    pages.push_back(MakePage());
    stack_.PushArgs({HandleText(pages.back())});
    stack_.Call(&Page);
  }
  EXPECT_EQ(State().subclassed_count, kMaxSubclassed);
  EXPECT_EQ(FindSubclassed(pages.back()), nullptr);
  for (HWND p : pages) DestroyWindow(p);
  EXPECT_EQ(State().subclassed_count, 1);
}

TEST_F(IxoSetupUIFunctionsTest, CaptionIsKeptAgainstLaterWindowTexts) {
  SetWindowTextW(installer_.window(), L"Anything");  // no caption yet: passes
  wchar_t text[300];
  GetWindowTextW(installer_.window(), text, 300);
  EXPECT_STREQ(text, L"Anything");
  stack_.PushArgs({std::wstring(300, L'C')});
  stack_.Call(&Caption);
  GetWindowTextW(installer_.window(), text, 300);
  EXPECT_EQ(std::wstring(text), std::wstring(255, L'C'));
  stack_.PushArgs({L"Ixo Setup"});
  stack_.Call(&Caption);
  SetWindowTextW(installer_.window(), L"Ixo Setup: Installing");
  GetWindowTextW(installer_.window(), text, 300);
  EXPECT_STREQ(text, L"Ixo Setup");
}

TEST_F(IxoSetupUIFunctionsTest, PageFitsTheDialogAndItsDestructionForgetsItsControls) {
  HWND page = MakePage();
  HWND bar = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, page,
                             reinterpret_cast<HMENU>(1004), nullptr, nullptr);
  HWND details = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, page,
                                 reinterpret_cast<HMENU>(1016), nullptr, nullptr);
  stack_.PushArgs({HandleText(page)});
  stack_.Call(&Page);
  EXPECT_TRUE(IsWindowVisible(bar));
  EXPECT_FALSE(IsWindowVisible(details));
  EXPECT_EQ(ClientRectOf(page).right, 600);
  EXPECT_EQ(ClientRectOf(page).bottom, 344);
  HWND check = CreateControl(page, L"check", 0, 0, 20, 20);
  HWND outside = CreateControl(installer_.window(), L"card", 0, 0, 20, 20);
  ASSERT_NE(FindStyledControl(check), nullptr);
  DestroyWindow(page);
  EXPECT_EQ(FindStyledControl(check), nullptr);
  EXPECT_NE(FindStyledControl(outside), nullptr);
  EXPECT_EQ(FindSubclassed(page), nullptr);
  stack_.PushArgs({HandleText(check), L"1"});
  stack_.Call(&Set);  // a stale handle changes nothing
  EXPECT_EQ(FindStyledControl(check), nullptr);
}

TEST_F(IxoSetupUIFunctionsTest, SetTextPlaceAndShowActOnTheControl) {
  HWND page = MakePage();
  HWND toggle = CreateControl(page, L"toggle", 0, 0, 48, 24);
  stack_.PushArgs({HandleText(toggle), L"1"});
  stack_.Call(&Set);
  EXPECT_EQ(FindStyledControl(toggle)->value, 1);
  stack_.PushArgs({HandleText(toggle), L"On"});
  stack_.Call(&Text);
  wchar_t text[8];
  GetWindowTextW(toggle, text, 8);
  EXPECT_STREQ(text, L"On");
  State().dpi = 144;
  stack_.PushArgs({HandleText(toggle), L"10", L"20", L"40", L"20"});
  stack_.Call(&Place);
  const RECT r = ClientRectOf(toggle);
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right, 75);
  EXPECT_EQ(r.bottom, 60);
  stack_.PushArgs({HandleText(toggle), L"0"});
  stack_.Call(&Show);
  EXPECT_FALSE(IsWindowVisible(toggle));
  HWND plain = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 1, 1, page, nullptr, nullptr, nullptr);
  stack_.PushArgs({HandleText(plain), L"5"});
  stack_.Call(&Set);
  EXPECT_EQ(FindStyledControl(plain), nullptr);
}

TEST_F(IxoSetupUIFunctionsTest, EmptyStackActsOnNothing) {
  for (auto function : {&Buttons, &Footer, &Style, &Set, &Text, &Place, &Show, &Page, &Caption, &Progress, &Create}) {
    stack_.Call(function, installer_.window());
  }
  EXPECT_EQ(stack_.Pop(), L"0");  // Create's answer
  EXPECT_EQ(State().control_count, 0);
  EXPECT_EQ(stack_.Depth(), 0);
}

}  // namespace
}  // namespace ixo_setup_ui
