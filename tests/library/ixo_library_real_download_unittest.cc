// A real download listed by the Library: in a shell window the coordinator
// made over the stand-in engine with a headless Chromium behind it, a click
// on a page's link downloads a file the local web server sends; a real
// click on the downloads button opens the popover, and its footer opens the
// Library's Downloads section, which lists the finished file under today.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_downloads_popover.h"
#include "ixo_i18n.h"
#include "ixo_library_overlay.h"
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
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(screen) + L" click 1"));
  ixo_test::PumpMessagesFor(150);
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
  ixo_test::PumpMessagesFor(300);
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\library_real_download.png"));
}

}  // namespace
}  // namespace ixo_client
