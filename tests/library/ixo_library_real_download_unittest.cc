// A real download listed by the Library: in a shell window the coordinator
// made over the stand-in engine with a headless Chromium behind it, a click
// on a page's link downloads a file the local web server sends; a real
// click on the downloads button opens the popover, and its footer opens the
// Library's Downloads section, which lists the finished file under today.
// A running download's row, with the pointer resting on it, keeps showing its
// received and total sizes and its speed while the list refreshes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_downloads_popover.h"
#include "ixo_i18n.h"
#include "ixo_library_overlay.h"
#include "ixo_library_view.h"
#include "ixo_text_conversion.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_menus.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

constexpr int kPageTimeoutMs = 40000;

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }
POINT Middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void Click(POINT screen) {
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(screen) + L" click 1"));
}

class LibraryRealDownloadTest : public ::testing::Test {
 protected:
  static ixo_engine::IxoStandInFramework::Options Engine(const std::wstring& profile) {
    ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
    options.chromium_address = BuiltInCoordinator::ChromiumAddress();
    options.profile_dir = profile;
    return options;
  }
  void SetUp() override {
    ASSERT_FALSE(BuiltInCoordinator::ChromiumAddress().empty()) << "the area's Chromium is not running";
    ASSERT_TRUE(built_.started());
    ASSERT_NE(engine_->chromium(), nullptr) << engine_->plain_pages_reason();
    ASSERT_FALSE(engine_->download_folder().empty());
    server_ = &ixo_test::TestServer::Get();
    ASSERT_TRUE(server_->ok());
    server_->Reset();
  }
  void TearDown() override {
    CloseLibraryOverlay();
    if (IxoDownloadsPopover* open = IxoDownloadsPopover::Current()) open->Dismiss();
  }

  ixo_test::TempDir profile_;
  BuiltInCoordinator built_{Engine(profile_.path())};
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  ixo_test::TestServer* server_ = nullptr;
};

TEST_F(LibraryRealDownloadTest, APageDownloadIsListedUnderTodayFromThePopoversFooter) {
  const std::string file = server_->HttpUrl(
      "/fixed?len=300000&piece=65536&drip_ms=20&header=" +
      ixo_test::QueryEscape("Content-Disposition:attachment; filename=library-real.bin"));
  server_->SetRoute("/start",
                    "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                    "<!doctype html><title>Library start</title><style>html,body{margin:0;"
                    "height:100%}#hit{position:fixed;inset:0;display:block;font-size:40px}"
                    "</style><a id=hit href=\"" + file + "\">download</a>");
  const ixo_framework::WindowId window = engine_->OpenWindowForTesting(
      ixo_framework::kUser, "Default", "", server_->HttpUrl("/start"));
  ASSERT_GT(window, 0);
  ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window); }, 5000));
  auto* shell = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window));
  ASSERT_NE(shell, nullptr);
  HWND hwnd = shell->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  ASSERT_TRUE(PumpUntil([&] {
    const auto& tabs = engine_->FindWindow(window)->tabs;
    return tabs.size() == 1 && tabs[0].title == "Library start";
  }, kPageTimeoutMs));

  RECT page{};
  GetWindowRect(engine_->FindWindow(window)->page, &page);
  Click(Middle(page));
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& d : engine_->downloads()) {
      if (d.name == "library-real.bin" && d.state == "complete") return true;
    }
    return false;
  }, kPageTimeoutMs)) << "the page's link downloaded nothing";

  RECT button = shell->menus()->Layout().downloads;
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&button), 2);
  Click(Middle(button));
  ASSERT_TRUE(PumpUntil([&] { return IxoDownloadsPopover::Current() != nullptr; }, 5000));
  IxoDownloadsPopover* popover = IxoDownloadsPopover::Current();
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(popover->Hwnd()));
  RECT footer = popover->FooterButtonRect();
  MapWindowPoints(popover->Hwnd(), nullptr, reinterpret_cast<POINT*>(&footer), 2);
  Click(Middle(footer));
  ASSERT_TRUE(PumpUntil([&] { return LibraryOverlayViewHwnd(shell) != nullptr; }, 5000))
      << "the popover's footer opened no Library";
  LibraryView* view = ActiveLibraryOverlay()->view();
  EXPECT_EQ(view->section(), kLibraryDownloads);
  ASSERT_TRUE(PumpUntil([&] { return !view->visible().empty(); }, 3000));
  const DownloadItem& listed = view->records()[view->visible()[0]];
  EXPECT_EQ(listed.name, L"library-real.bin");
  EXPECT_EQ(listed.state, "complete");
  EXPECT_EQ(listed.total, 300000);
  ASSERT_EQ(view->groups().size(), 1u);
  EXPECT_EQ(view->groups()[0].header, I18nString("downloads.item.completedTime.today"));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\library_real_download.png"));
}

TEST_F(LibraryRealDownloadTest, AHoveredRunningRowKeepsShowingItsSizesAndSpeed) {
  // 24 MB at 128 KB every 100 ms: far from done while the row is looked at.
  const std::string file = server_->HttpUrl(
      "/fixed?len=25165824&piece=131072&drip_ms=100&header=" +
      ixo_test::QueryEscape("Content-Disposition:attachment; filename=library-running.bin"));
  server_->SetRoute("/running",
                    "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                    "<!doctype html><title>Library running</title><style>html,body{margin:0;"
                    "height:100%}#hit{position:fixed;inset:0;display:block;font-size:40px}"
                    "</style><a id=hit href=\"" + file + "\">download</a>");
  const ixo_framework::WindowId window = engine_->OpenWindowForTesting(
      ixo_framework::kUser, "Default", "", server_->HttpUrl("/running"));
  ASSERT_GT(window, 0);
  ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window); }, 5000));
  auto* shell = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window));
  ASSERT_NE(shell, nullptr);
  HWND hwnd = shell->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  ASSERT_TRUE(PumpUntil([&] {
    const auto& tabs = engine_->FindWindow(window)->tabs;
    return tabs.size() == 1 && tabs[0].title == "Library running";
  }, kPageTimeoutMs));
  ASSERT_TRUE(PumpUntil([&] { return shell->download_cue().seen; }, kPageTimeoutMs));
  RECT page{};
  GetWindowRect(engine_->FindWindow(window)->page, &page);
  Click(Middle(page));
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& d : engine_->downloads()) {
      if (d.name == "library-running.bin" && d.received > 0) return true;
    }
    return false;
  }, kPageTimeoutMs)) << "the page's link downloaded nothing";

  RECT button = shell->menus()->Layout().downloads;
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&button), 2);
  Click(Middle(button));
  ASSERT_TRUE(PumpUntil([&] { return IxoDownloadsPopover::Current() != nullptr; }, 5000));
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(IxoDownloadsPopover::Current()->Hwnd()));
  RECT footer = IxoDownloadsPopover::Current()->FooterButtonRect();
  MapWindowPoints(IxoDownloadsPopover::Current()->Hwnd(), nullptr,
                  reinterpret_cast<POINT*>(&footer), 2);
  Click(Middle(footer));
  ASSERT_TRUE(PumpUntil([&] { return LibraryOverlayViewHwnd(shell) != nullptr; }, 5000));
  LibraryView* view = ActiveLibraryOverlay()->view();
  ASSERT_TRUE(PumpUntil([&] { return !view->rows().empty(); }, 3000));
  const std::string& state = view->records()[view->visible()[0]].state;
  ASSERT_EQ(state, "in_progress");

  // The pointer rests on the row's text while the transfer goes on; the row
  // is where the settled view answers for it.
  RECT row{};
  auto row_rect = [&] {
    for (const HitRect& h : view->HitRects()) {
      if (LibraryHitKindOf(h.id) == static_cast<int>(LibraryHitKind::kDownloadRow) &&
          LibraryHitItemOf(h.id) == 0) {
        row = h.bounds;
        return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(PumpUntil([&] { return !view->animating(); }, ixo_test::kStateWaitMs))
      << "the Library's opening ends";
  ASSERT_TRUE(ixo_test::WaitForPainted(view->Hwnd()));
  ASSERT_TRUE(PumpUntil(row_rect, 3000));
  MapWindowPoints(view->Hwnd(), nullptr, reinterpret_cast<POINT*>(&row), 2);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(POINT{row.left + 120, row.top + 10})));
  auto hovered_row = [&] {
    const int index = view->hover_index();
    if (index < 0 || index >= static_cast<int>(view->HitRects().size())) return -1;
    const int id = view->HitRects()[index].id;
    return LibraryHitKindOf(id) == static_cast<int>(LibraryHitKind::kDownloadRow)
               ? LibraryHitItemOf(id)
               : -1;
  };
  auto rects = [&] {
    std::string out;
    for (const HitRect& h : view->HitRects())
      out += " [" + std::to_string(h.id >> 24) + " " + std::to_string(h.bounds.left) + "," +
             std::to_string(h.bounds.top) + "," + std::to_string(h.bounds.right) + "," +
             std::to_string(h.bounds.bottom) + "]";
    return out;
  };
  auto where = [&] {
    POINT c{};
    GetCursorPos(&c);
    POINT local = c;
    ScreenToClient(view->Hwnd(), &local);
    wchar_t cls[64] = L"";
    GetClassNameW(WindowFromPoint(c), cls, 64);
    return "cursor " + std::to_string(c.x) + "," + std::to_string(c.y) + " hit " +
           std::to_string(view->HitTest(local)) + " hover " +
           std::to_string(view->hover_index()) + " under " + WideToUtf8(cls) + " row " +
           std::to_string(row.left) + "," + std::to_string(row.top) + " local " +
           std::to_string(local.x) + "," + std::to_string(local.y) + rects();
  };
  ASSERT_TRUE(PumpUntil([&] { return hovered_row() == 0; }, 3000)) << where();
  // Four refreshes of the running list later the row is still the hovered one.
  const double received = view->records()[view->visible()[0]].received;
  for (int refresh = 0; refresh < 4; ++refresh) {
    const double before = view->records()[view->visible()[0]].received;
    ASSERT_TRUE(PumpUntil([&] { return view->records()[view->visible()[0]].received > before; },
                          ixo_test::kStateWaitMs))
        << "refresh " << refresh << " of the running list";
  }
  ASSERT_GT(view->records()[view->visible()[0]].received, received) << "the list moved on";
  EXPECT_EQ(view->records()[view->visible()[0]].state, "in_progress");
  EXPECT_EQ(hovered_row(), 0) << "the refresh dropped the row's hover";
  RECT area{};
  GetWindowRect(view->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      area, nullptr, ixo_test::ExeDir() + L"\\library_running_row_hovered.png"));
  engine_->RunDownloadAction(window, view->records()[view->visible()[0]].id, "cancel");
}

}  // namespace
}  // namespace ixo_client
