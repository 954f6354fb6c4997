// The kiosk window as a real window around a painted stand-in for the
// engine's page, with a recording coordinator host.
#include "ixo_kiosk_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_engine_window_cache.h"
#include "ixo_extensions_popover.h"
#include "ixo_surface_fakes.h"
#include "ixo_text_draw.h"
#include "ixo_url_display.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

// Plays the coordinator with fixed answers and records. The page's profile is "p1", listed second,
// so the name Ada can only come from matching the id and not from taking the first entry. Space
// "s2" has no name and is the current one, which makes it both the selected Space and the one with
// a made-up label.
struct KioskHostCalls final : IxoKioskHost {
  std::vector<SpaceListEntry> SpaceList() override { return spaces; }
  std::vector<std::string> ProfileEntries() override { return {"other\tBo", "p1\tAda"}; }
  std::string CurrentSpaceId() override { return "s2"; }
  std::string FirstOrNewIncognitoSpace() override { return "space.incognito.1"; }
  void MoveKioskPageToSpace(WindowId window, const std::string& space,
                            const std::string& url) override {
    // Window, Space and address are joined into one string so that a test can compare a whole move
    // at once.
    moves.push_back(std::to_string(window) + " " + space + " " + url);
  }
  void TrackKioskMove() override { ++tracked; }
  std::vector<SpaceListEntry> spaces{{"s1", "Work", "Default", "", "\xF0\x9F\xA5\xB7", false},
                                     {"s2", "", "Default", "", "", false}};
  std::vector<std::string> moves;
  int tracked = 0;
};

// Lists two extensions for whichever target asks, and remembers who asked.
struct KioskEngineCalls final : EngineCalls {
  // The returned text is a string literal, so the pointer stays valid however long the caller
  // keeps it. The target is recorded to show that the kiosk asks with its own window id.
  const char* ListExtensionsJson(int64_t target) override {
    listed.push_back(target);
    return R"([{"id":"aaaabbbbccccddddeeeeffffgggghhhh","name":"Notes","pinned":true},)"
           R"({"id":"bbbbccccddddeeeeffffgggghhhhiiii","name":"Translate"}])";
  }
  std::vector<int64_t> listed;
};

class KioskWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Puts the pointer at a known place near the screen corner, so a position left by an earlier
    // test does not hover over the kiosk.
    SetCursorPos(5, 5);
    ixo_framework::WindowSnapshot state = WindowWith(60, {61}, 61);
    state.profile = "p1";
    state.url = "https://www.example.test/rivers?x=1";
    state.title = "Rivers";
    state.can_go_back = true;
    // Only window 60 gets a snapshot in the cache; a kiosk opened for another id has none to read.
    cache_.Update(state);
  }
  // Makes a top-level window as the page and builds a kiosk around it. The page stays the
  // caller's: tests reset the kiosk first and then destroy the page. The kiosk is given pointers
  // to the fixture's engine, cache and host, so it must not outlive the fixture.
  std::unique_ptr<IxoKioskShell> Open(WindowId id, HWND* page) {
    *page = CreateWindowExW(0, L"Static", L"The kiosk page", WS_POPUP | WS_VISIBLE, 0, 0, 300,
                            200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    KioskParams params;
    params.window = id;
    params.handle = *page;
    params.framework = &engine_;
    params.cache = &cache_;
    return std::make_unique<IxoKioskShell>(params, &host_);
  }

  KioskEngineCalls engine_;
  EngineWindowCache cache_;
  KioskHostCalls host_;
};

TEST_F(KioskWindowTest, ShowsThePageUnderItsToolbarAndIsScreenshotted) {
  HWND page = nullptr;
  std::unique_ptr<IxoKioskShell> kiosk = Open(60, &page);
  HWND hwnd = kiosk->window_handle();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(GetParent(page), hwnd);
  // SetParent alone does not change the style bits, so WS_CHILD has to be set separately for the
  // page to behave as a child.
  EXPECT_TRUE(GetWindowLongPtrW(page, GWL_STYLE) & WS_CHILD);
  RECT placed{};
  GetWindowRect(page, &placed);
  // Two points make up the rectangle; they are turned from screen into client coordinates, the
  // ones Layout uses.
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&placed), 2);
  const RECT content = kiosk->Layout().content;
  EXPECT_TRUE(EqualRect(&placed, &content));
  EXPECT_EQ(placed.top, kiosk->Scale(44));
  wchar_t caption[64] = {};
  GetWindowTextW(hwnd, caption, 63);
  EXPECT_STREQ(caption, L"Rivers");
  EXPECT_EQ(kiosk->profile_name(), L"Ada");
  ASSERT_EQ(kiosk->spaces().size(), 2u);
  EXPECT_EQ(kiosk->spaces()[1].label, L"Space s2");
  EXPECT_EQ(kiosk->selected_space(), "s2");
  // A preference for a listed Space wins over the current Space "s2".
  kiosk->SetPreferredSpace("s1");
  EXPECT_EQ(kiosk->selected_space(), "s1");
  EXPECT_EQ(KioskDisplayHost(kiosk->url()), L"example.test");

  // Painting happens while messages are handled, so the test pumps them before it takes the
  // picture.
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return Painted(hwnd); }, 10000))
      << "the kiosk window never showed painted";
  RECT area{};
  GetWindowRect(hwnd, &area);
  COLORREF probe = 0;
  const RECT toolbar = kiosk->Layout().toolbar;
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\ixo_kiosk_window.png", &probe,
                                          POINT{area.left + toolbar.right / 2, area.top + 4}));
  // Closing asks the engine; the window waits for the engine's notice.
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(engine_.closed, (std::vector<WindowId>{60}));
  EXPECT_TRUE(IsWindow(hwnd));
  kiosk.reset();
  // Windows destroys child windows with their parent, so the page survives only if the kiosk
  // detaches it before its own window goes.
  EXPECT_TRUE(IsWindow(page)) << "the engine window outlives the kiosk window";
  EXPECT_EQ(GetParent(page), nullptr);
  DestroyWindow(page);
}

TEST_F(KioskWindowTest, ADisguisedLongHostShowsTheEndOfTheRealOne) {
  ixo_framework::WindowSnapshot state = WindowWith(60, {61}, 61);
  state.profile = "p1";
  state.url = "https://www.bank.example@login.accounts.secure.verification.centre.service."
              "evil.example/signin";
  state.title = "Sign in";
  // The snapshot is replaced before the kiosk opens, so it starts with this address. Everything
  // before the "@" is user information and not part of the host.
  cache_.Update(state);
  HWND page = nullptr;
  std::unique_ptr<IxoKioskShell> kiosk = Open(60, &page);
  HWND hwnd = kiosk->window_handle();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(KioskDisplayHost(kiosk->url()),
            L"login.accounts.secure.verification.centre.service.evil.example");
  // Narrow enough that the host must be shortened.
  SetWindowPos(hwnd, nullptr, 0, 0, kiosk->Scale(640), kiosk->Scale(300),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The layout is read only once the new width is in force and painted; before that the host area
  // would still be the wide one.
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        RECT now{};
        GetWindowRect(hwnd, &now);
        return now.right - now.left == kiosk->Scale(640) && Painted(hwnd);
      },
      10000))
      << "the narrowed kiosk window never showed painted";
  const RECT host = kiosk->Layout().host;
  HDC dc = GetDC(hwnd);
  // Text widths depend on the selected font, so the kiosk's own font is used for measuring and
  // taken out again before the DC is released.
  HGDIOBJ old = SelectObject(dc, kiosk->text_font());
  const TextWidthFn width = [dc](std::wstring_view t) { return SingleLineTextWidth(dc, t); };
  const std::wstring full = KioskDisplayHost(kiosk->url());
  const std::wstring shown = ElideHostStart(full, host.right - host.left, width);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  // A precondition of the checks below: if the full host fitted, nothing would be shortened and
  // there would be no ellipsis to find.
  EXPECT_LT(shown.size(), full.size()) << "the host area is too wide for this test";
  EXPECT_EQ(shown.front(), L'\u2026');
  // After the ellipsis, the rest must equal the end of the full host. A result of an ellipsis and
  // "evil.example", 13 characters, would be compared with the last 12 of the host.
  EXPECT_EQ(full.compare(full.size() - (shown.size() - 1), shown.size() - 1, shown, 1,
                         shown.size() - 1),
            0);
  // The end of the host must stay readable, as it tells whose site this is; the familiar name at
  // the front of the address does not.
  EXPECT_NE(shown.find(L"evil.example"), std::wstring::npos);
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\ixo_kiosk_long_host.png"));
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  kiosk.reset();
  DestroyWindow(page);
}

TEST_F(KioskWindowTest, MovesIntoASpaceOnceAndCopiesTheLink) {
  HWND page = nullptr;
  std::unique_ptr<IxoKioskShell> kiosk = Open(60, &page);
  kiosk->Activate(KioskToolbarItem::kOpenInSpace);
  // The second request falls inside the five-second wait after the first, so it is neither passed
  // on nor counted.
  kiosk->Activate(KioskToolbarItem::kOpenInSpace);
  EXPECT_EQ(host_.moves, (std::vector<std::string>{"60 s2 https://www.example.test/rivers?x=1"}));
  EXPECT_EQ(host_.tracked, 1);

  kiosk->Activate(KioskToolbarItem::kCopyLink);
  EXPECT_TRUE(kiosk->copied());
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  // The link is copied as the full address, not the shortened host of the toolbar. The clipboard
  // owns this memory, so it is unlocked but not freed.
  EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(data)), L"https://www.example.test/rivers?x=1");
  GlobalUnlock(data);
  CloseClipboard();
  // The mark is reset some time after copying, which needs running messages.
  EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] { return !kiosk->copied(); }, 10000))
      << "the copied mark never went back";
  kiosk.reset();
  DestroyWindow(page);
}

TEST_F(KioskWindowTest, TheExtensionsButtonOpensAndClosesThePopoverForItsWindow) {
  HWND page = nullptr;
  std::unique_ptr<IxoKioskShell> kiosk = Open(60, &page);
  HWND hwnd = kiosk->window_handle();
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return Painted(hwnd); }, 10000))
      << "the kiosk window never showed painted";
  const RECT button = kiosk->Layout().extensions;
  ASSERT_FALSE(IsRectEmpty(&button));
  POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  ClientToScreen(hwnd, &centre);
  const std::wstring at = std::to_wstring(centre.x) + L" " + std::to_wstring(centre.y);
  // Clicks the button and waits until the popover is open (`open`) or gone.
  const auto click = [&](bool open) {
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + at));
    // The click goes wherever the pointer is, so it waits until the move has arrived.
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] {
          POINT now{};
          GetCursorPos(&now);
          return now.x == centre.x && now.y == centre.y;
        },
        10000))
        << "the pointer never reached the button";
    ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] {
          IxoExtensionsPopover* now = IxoExtensionsPopover::Current();
          return open ? now && ixo_test::IsShownWhole(now->Hwnd()) : now == nullptr;
        },
        10000))
        << (open ? "the click opened no popover" : "the second click left the popover open");
  };

  click(true);
  IxoExtensionsPopover* popover = IxoExtensionsPopover::Current();
  ASSERT_NE(popover, nullptr) << "the click opened no popover";
  // The window handle is kept because the popover object is gone after the second click, while
  // IsWindow can still be asked about the handle.
  HWND shown = popover->Hwnd();
  EXPECT_TRUE(IsWindowVisible(shown));
  EXPECT_EQ(GetWindow(shown, GW_OWNER), hwnd);
  ASSERT_FALSE(engine_.listed.empty());
  EXPECT_EQ(engine_.listed.front(), 60);
  // Under the button, which sits in the top half of the kiosk.
  RECT screen_button = button;
  // The button is in client coordinates and the popover in screen coordinates, so the button is
  // converted before the two are compared.
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&screen_button), 2);
  RECT placed{};
  GetWindowRect(shown, &placed);
  EXPECT_GE(placed.top, screen_button.bottom);
  RECT area{};
  GetWindowRect(hwnd, &area);
  // The popover is a window of its own and may reach past the kiosk, so the picture covers both
  // rectangles.
  UnionRect(&area, &area, &placed);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\ixo_kiosk_extensions.png"));

  // A second click on the button closes it and does not open it again.
  click(false);
  EXPECT_EQ(IxoExtensionsPopover::Current(), nullptr);
  EXPECT_FALSE(IsWindow(shown));
  kiosk.reset();
  DestroyWindow(page);
}

TEST_F(KioskWindowTest, ASecondKioskCascadesOffTheFirst) {
  HWND first_page = nullptr, second_page = nullptr;
  std::unique_ptr<IxoKioskShell> first = Open(60, &first_page);
  // The first kiosk is still open and visible here, so the second takes its place from it.
  std::unique_ptr<IxoKioskShell> second = Open(62, &second_page);
  RECT a{}, b{};
  GetWindowRect(first->window_handle(), &a);
  GetWindowRect(second->window_handle(), &b);
  // This expects room on the right: a centred 980-wide first window at 96 DPI needs a work area at
  // least 1036 wide, or the second would go back to the left edge.
  EXPECT_EQ(b.left, a.left + first->Scale(28));
  EXPECT_EQ(b.top, a.top);
  second.reset();
  first.reset();
  DestroyWindow(first_page);
  DestroyWindow(second_page);
}

}  // namespace
}  // namespace ixo_client
