// A real window that embeds the profile card the way its owners do (notify
// message, 16 ms frame timer, pointer moves), driven with real pointer input
// through xdotool and captured from the X screen into
// profile_card_window.png beside the test executable.
#include "ixo_profile_card.h"

#include "ixo_card_composition.h"
#include "ixo_text_draw.h"
#include "ixo_window.h"

#include <gtest/gtest.h>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"

namespace ixo_client {
namespace {

constexpr UINT kCardReady = WM_APP + 0x3B2;

class CardHostWindow : public IxoWindow {
 public:
  explicit CardHostWindow(const std::wstring& artwork) : timer_(this) {
    card_.SetArtworkDirectory(artwork);
    card_.SetAccountTexts("Grace Hopper", CardMemberId("subject-42"),
                          CardJoinDateText("2024-05-01T12:00:00"));
    card_.SetStyle({4, 2, 0});
  }
  ~CardHostWindow() override { Destroy(); }

  void OnCreated() override {
    card_.SetNotifyTarget(Hwnd(), kCardReady);
    card_.SetBounds(CardRect());
    card_.RestartIntro();
  }
  RECT CardRect() const { return RECT{Scale(104), Scale(80), Scale(396), Scale(503)}; }
  void Paint(HDC dc, const RECT&) override {
    RECT client{};
    GetClientRect(Hwnd(), &client);
    HBRUSH brush = CreateSolidBrush(RGB(0x24, 0x22, 0x3A));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    card_.Paint(dc, CardRect());
  }
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override {
    if (message == kCardReady) {
      ++notifications_;
      InvalidateCard();
      StartFramesIfNeeded();
      *handled = true;
      return 0;
    }
    if (message == WM_MOUSEMOVE) {
      const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      const RECT rect = CardRect();
      card_.SetPointer(point, PtInRect(&rect, point) != FALSE, rect);
      StartFramesIfNeeded();
    }
    return IxoWindow::OnMessage(message, wParam, lParam, handled);
  }
  void OnTimerFired(UINT_PTR id) override {
    if (id != timer_.id()) return;
    card_.Tick();
    InvalidateCard();
    if (!card_.IsAnimating()) timer_.Stop();
  }

  IxoProfileCard& card() { return card_; }
  int notifications() const { return notifications_; }
  bool frames_running() const { return timer_.running(); }

 private:
  void InvalidateCard() {
    RECT r = CardRect();
    const int margin = CardShadowMargin(r);
    InflateRect(&r, margin, margin);
    InvalidateRect(r);
  }
  void StartFramesIfNeeded() {
    if (card_.IsAnimating() && !timer_.running()) timer_.Start(16, /*coalescable=*/true);
  }

  IxoProfileCard card_;
  WindowTimer timer_;
  int notifications_ = 0;
};

// Dispatches messages until `done` holds; checks between messages, since a
// running frame timer keeps the queue from ever running dry.
template <typename Done>
bool PumpUntil(Done done, int ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (!done()) {
    if (GetTickCount64() > end) return false;
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
  return true;
}

void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

TEST(ProfileCardWindowTest, WindowShowsTheCardPlaysTheIntroAndTiltsUnderTheRealPointer) {
  ASSERT_TRUE(GdiplusStartupOnce());
  // A pointer left over the card by an earlier test would keep it tilting.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 700 300"));
  ixo_test::TempDir dir;
  CardHostWindow window(dir.Child(L"IxoCardArtwork"));
  WindowClassSpec spec;
  spec.className = L"IxoProfileCardTestHost";
  spec.cursor = IDC_ARROW;
  ASSERT_NE(window.Create(spec, 0, WS_POPUP | WS_VISIBLE, RECT{60, 40, 560, 640}, nullptr,
                          L"Profile card"),
            nullptr);
  SetForegroundWindow(window.Hwnd());
  // The worker's message brings the first painted frame.
  ASSERT_TRUE(PumpUntil([&] { return !window.card().frame_key().empty(); }, 60000));
  EXPECT_GE(window.notifications(), 1);
  EXPECT_TRUE(ixo_test::FileExists(dir.Child(L"IxoCardArtwork") +
                                   L"\\v1\\foil-guilloche-292x423.png"));
  const bool animations = CardAnimationsEnabled();
  if (animations) {
    EXPECT_TRUE(window.frames_running());
  }
  ASSERT_TRUE(PumpUntil([&] { return !window.card().IsAnimating(); }, 10000));
  EXPECT_FALSE(window.frames_running());
  const std::string resting = window.card().frame_key();

  RECT card_rect = window.CardRect();
  POINT corner{card_rect.right - 20, card_rect.bottom - 30};
  ClientToScreen(window.Hwnd(), &corner);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(corner.x) + L" " +
                                   std::to_wstring(corner.y)));
  ASSERT_TRUE(PumpUntil([&] { return window.card().hovering(); }, 5000));
  if (animations) {
    ASSERT_TRUE(PumpUntil([&] { return window.card().motion().tiltX > 0.6; }, 5000));
    EXPECT_GT(window.card().motion().tiltY, 0.5);
    // The tilted frame is composed when it is painted.
    ASSERT_TRUE(ixo_test::WaitForPainted(window.Hwnd()));
    EXPECT_NE(window.card().frame_key(), resting);
  }
  RECT area{};
  GetWindowRect(window.Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(area, ixo_test::ExeDir() + L"\\profile_card_window.png"));
  COLORREF centre = CLR_INVALID;
  POINT middle{(card_rect.left + card_rect.right) / 2, (card_rect.top + card_rect.bottom) / 2};
  ClientToScreen(window.Hwnd(), &middle);
  ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\profile_card_window_gdi.png",
                              &centre, middle);
  EXPECT_NE(centre, RGB(0x24, 0x22, 0x3A));  // the card covers the backdrop there

  POINT outside{area.left + 10, area.top + 10};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(outside.x) + L" " +
                                   std::to_wstring(outside.y)));
  ASSERT_TRUE(PumpUntil([&] { return !window.card().hovering(); }, 5000));
  ASSERT_TRUE(PumpUntil([&] { return !window.card().IsAnimating(); }, 10000));
  EXPECT_EQ(window.card().motion().tiltX, 0);
  // At rest again: flat and unmoving, so no further frame is composed.
  ASSERT_TRUE(ixo_test::WaitForPainted(window.Hwnd()));
  EXPECT_FALSE(window.frames_running());
  const std::string settled = window.card().frame_key();
  EXPECT_EQ(settled.rfind("0.0000|0.0000|1.0000|", 0), 0u) << settled;
  EXPECT_EQ(resting.rfind("0.0000|0.0000|1.0000|", 0), 0u) << resting;
  // No state shows a frame that is not composed: a short pump gives a
  // frame timer left running its ticks.
  PumpFor(200);
  EXPECT_EQ(window.card().frame_key(), settled);
}

}  // namespace
}  // namespace ixo_client

namespace ixo_client {
namespace {

struct DialogDriver {
  HWND owner = nullptr;
  std::wstring typed_path;
  std::wstring proposed;
  bool shot = false;
  bool typed = false;
  std::string failure;  // what the driver waited for in vain
};

// Keeps a failed wait's message for the test's own thread to report.
bool Held(DialogDriver* driver, const ::testing::AssertionResult& result) {
  if (!result) driver->failure = result.message();
  return static_cast<bool>(result);
}

// Cancels the dialog, so the export the test waits on ends.
DWORD GiveUp(HWND dialog) {
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  return 0;
}

// Waits for the save dialog owned by the card's window, reads the proposed
// name and types a path into it with real key input.
DWORD WINAPI DriveSaveDialog(LPVOID parameter) {
  auto* driver = static_cast<DialogDriver*>(parameter);
  HWND dialog = nullptr;
  const ULONGLONG end = GetTickCount64() + 30000;
  while (!dialog && GetTickCount64() < end) {
    Sleep(100);
    HWND candidate = nullptr;
    while ((candidate = FindWindowExW(nullptr, candidate, L"#32770", nullptr)) != nullptr) {
      if (GetWindow(candidate, GW_OWNER) == driver->owner && IsWindowVisible(candidate)) {
        dialog = candidate;
        break;
      }
    }
  }
  if (!dialog) return 0;
  // The dialog fills in the proposed name once it has shown.
  auto name_box = [&] {
    wchar_t text[300] = {};
    for (int id : {0x47c, 0x480}) {
      if (GetDlgItemTextW(dialog, id, text, 300) > 0) break;
    }
    return std::wstring(text);
  };
  if (!Held(driver, ixo_test::WaitForState([&] { return !name_box().empty(); }, "the proposed file name"))) {
    return GiveUp(dialog);
  }
  driver->proposed = name_box();
  if (!Held(driver, ixo_test::WaitForPainted(dialog))) return GiveUp(dialog);
  RECT area{};
  GetWindowRect(dialog, &area);
  driver->shot = ixo_test::SaveXScreenAreaPng(area, ixo_test::ExeDir() +
                                                        L"\\profile_card_save_dialog.png");
  SetForegroundWindow(dialog);
  if (!Held(driver, ixo_test::WaitForForeground(dialog)) || !Held(driver, ixo_test::WaitForFocusIn(dialog))) {
    return GiveUp(dialog);
  }
  ixo_test::RunXdotool(L"key ctrl+a");
  ixo_test::RunXdotool(L"type --delay 20 '" + driver->typed_path + L"'");
  // Return once the dialog's thread has taken every typed key into the box.
  if (!Held(driver, ixo_test::WaitForState([&] { return name_box() == driver->typed_path; },
                                            "the typed path in the name box"))) {
    return GiveUp(dialog);
  }
  ixo_test::RunXdotool(L"key Return");
  driver->typed = true;
  return 0;
}

TEST(ProfileCardWindowTest, ExportThroughTheSaveDialogWritesTheChosenFile) {
  ASSERT_TRUE(GdiplusStartupOnce());
  ixo_test::TempDir dir;
  CardHostWindow window(dir.Child(L"IxoCardArtwork"));
  WindowClassSpec spec;
  spec.className = L"IxoProfileCardTestHost";
  spec.cursor = IDC_ARROW;
  ASSERT_NE(window.Create(spec, 0, WS_POPUP | WS_VISIBLE, RECT{60, 40, 560, 640}, nullptr,
                          L"Profile card"),
            nullptr);
  SetForegroundWindow(window.Hwnd());
  DialogDriver driver;
  driver.owner = window.Hwnd();
  const std::wstring name = L"ixo-card-dialog-" + ixo_test::ProcessTag() + L".png";
  driver.typed_path = L"Z:\\tmp\\" + name;
  HANDLE thread = CreateThread(nullptr, 0, DriveSaveDialog, &driver, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  const bool written = window.card().ExportPng(window.Hwnd(), CardExportBackdrop({4, 2, 0}));
  WaitForSingleObject(thread, 30000);
  CloseHandle(thread);
  EXPECT_EQ(driver.failure, "");
  EXPECT_TRUE(driver.typed);
  EXPECT_TRUE(driver.shot);
  EXPECT_EQ(driver.proposed, L"Grace Hopper.png");
  ASSERT_TRUE(written);
  const std::wstring path = L"Z:\\tmp\\" + name;
  EXPECT_EQ(ixo_test::PngPixel(path, 2, 2), RGB(0x1D, 0x19, 0x47));
  EXPECT_NE(ixo_test::PngPixel(path, 584, 846), RGB(0x1D, 0x19, 0x47));
  DeleteFileW(path.c_str());
}

}  // namespace
}  // namespace ixo_client
