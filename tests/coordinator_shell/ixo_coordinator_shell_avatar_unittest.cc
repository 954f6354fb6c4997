// The profile button of a shell window the coordinator made over the
// stand-in engine shows the signed-in account's picture: the coordinator's own
// account object fetches it from the local web server standing in for the
// account service, and every window repaints with it. The account's pages
// open where the account object asks the coordinator to put them.
#include <objbase.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_account_and_feedback.h"
#include "ixo_auth.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_identity.h"
#include "ixo_new_space_fields.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_windows_controller.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using Listener = ixo_test::TestServer::Listener;

// A 24-bit bottom-up BMP of one colour (0xRRGGBB).
std::string SolidBitmap(int size, uint32_t rgb) {
  const int stride = (size * 3 + 3) & ~3;
  const uint32_t pixels = static_cast<uint32_t>(stride * size);
  std::string bmp = "BM";
  auto put = [&bmp](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(54 + pixels, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(static_cast<uint32_t>(size), 4);
  put(static_cast<uint32_t>(size), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(pixels, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) put(rgb, 3);  // B, G, R in memory
    for (int p = size * 3; p < stride; ++p) bmp += '\0';
  }
  return bmp;
}

// The account service answers for "alice", whose session the user-data
// directory already holds, before the coordinator starts.
void SignedInAsAlice(const std::wstring& dir) {
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  ASSERT_TRUE(server.TrustTestCa());
  server.Reset();
  const std::string host = "127.0.0.1:" + std::to_string(server.port(Listener::kHttps));
  IxoServiceHosts hosts = BuiltInServiceHosts();
  hosts.identity = host;
  hosts.account = host;
  hosts.sync = host;
  SetServiceHosts(hosts);
  server.SetRoute("/oauth/token", "", "{\"access_token\":\"avatar-access-token\"}");
  server.SetRoute("/api/auth/profile", "",
                  "{\"code\":0,\"data\":{\"id\":7,\"auth0_id\":\"alice\",\"email\":"
                  "\"alice@example.test\",\"name\":\"Alice A\",\"picture\":\"https://" +
                      host + "/alice.bmp\",\"last_login\":\"2026-12-01T10:00:00Z\","
                      "\"created_at\":\"2025-01-01\"}}");
  // Pure red: nothing else on the chrome has that colour.
  server.SetRoute("/alice.bmp", "", SolidBitmap(64, 0xFF0000));
  ASSERT_TRUE(WriteSessionFile(dir + L"\\IxoAuth.dat", "avatar-refresh", false,
                               AuthUser{"alice", "Alice A", "alice@example.test", ""}));
}

// The engine's UI thread has COM; the picture's decoder needs it.
struct ComScope {
  ComScope() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result)) CoUninitialize();
  }
  bool ready() const { return SUCCEEDED(result) || result == RPC_E_CHANGED_MODE; }
  HRESULT result;
};

class CoordinatorShellAvatarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com_.ready());
    ASSERT_TRUE(built_.started());
    ASSERT_TRUE(coordinator_->services().account().IsSignedIn());
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                            "https://example.test/");
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          auto* shell = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
          return shell && shell->window_handle();
        },
        "the shell window of the engine window"));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    hwnd_ = shell_->window_handle();
    ASSERT_NE(hwnd_, nullptr);
    SetWindowPos(hwnd_, HWND_TOP, 40, 40, 1000, 640, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  }
  void TearDown() override { SetServiceHosts(BuiltInServiceHosts()); }
  COLORREF ScreenPixel(POINT client) {
    ClientToScreen(hwnd_, &client);
    HDC dc = GetDC(nullptr);
    const COLORREF c = GetPixel(dc, client.x, client.y);
    ReleaseDC(nullptr, dc);
    return c;
  }
  static bool Red(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60; }
  static bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    return ixo_test::PumpMessagesUntil(done, ms);
  }
  bool HasTab(ixo_framework::WindowId window, const std::string& url) {
    const auto* record = engine_->FindWindow(window);
    if (!record) return false;
    for (const auto& tab : record->tabs) {
      if (tab.url == url) return true;
    }
    return false;
  }

  ComScope com_;  // First in, last out.
  BuiltInCoordinator built_{BuiltInCoordinator::HiddenEngineWindows(), SignedInAsAlice};
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  ixo_framework::WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(CoordinatorShellAvatarTest, TheProfileButtonShowsTheAccountsPicture) {
  const RECT profile = shell_->hosts()->ComputeLayout(false).profile;
  ASSERT_LT(profile.left, profile.right) << "the layout has a profile button";
  const POINT centre{(profile.left + profile.right) / 2, (profile.top + profile.bottom) / 2};
  // The picture arrives from the account service; the window repaints by itself.
  const ULONGLONG until = GetTickCount64() + 10000;
  while (!Red(ScreenPixel(centre)) && GetTickCount64() < until) ixo_test::PumpMessagesFor(50);
  RECT window{};
  GetWindowRect(hwnd_, &window);
  EXPECT_TRUE(
      ixo_test::SaveScreenAreaPng(window, nullptr, ixo_test::ExeDir() + L"\\profile_avatar.png"));
  const COLORREF shown = ScreenPixel(centre);
  EXPECT_TRUE(Red(shown)) << "the centre of the profile button is the picture's red, not "
                          << std::hex << shown;
}

// The avatar page goes to the window the user has open first, on the Space it
// shows, not to a window of the default Space.
TEST_F(CoordinatorShellAvatarTest, TheAvatarPageOpensAsATabOfTheFirstWindowOnItsSpace) {
  NewSpaceFields fields;
  fields.name = "Elsewhere";
  const std::string other =
      coordinator_->windows().CreateSpaceAndSwitch(shell_->shell_id(), fields, "sidebar");
  ASSERT_FALSE(other.empty());
  ASSERT_TRUE(PumpUntil([&] {
    return shell_->CurrentSpaceId() == other && shell_->ActiveBrowserId() > 0 &&
           shell_->ActiveBrowserId() != window_;
  }));
  const ixo_framework::WindowId shown = shell_->ActiveBrowserId();
  const std::string page = AccountWebUrl() + "/avatar";
  coordinator_->services().account().OpenAvatarPage();
  EXPECT_TRUE(PumpUntil([&] { return HasTab(shown, page); }))
      << "the page is a new tab of the Space the first window shows";
  EXPECT_FALSE(HasTab(window_, page)) << "not in the window of the default Space";
}

// A link the feedback form opens in a window brings that window forward.
TEST_F(CoordinatorShellAvatarTest, ALinkOpenedInAWindowBringsThatWindowForward) {
  const ixo_framework::WindowId second = engine_->OpenWindowForTesting(
      ixo_framework::kUser, "Default", "Second", "https://second.example/");
  ASSERT_GT(second, 0);
  IxoHostedShell* other = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    other = coordinator_->shell_table().FindByKey(second);
    return other && other->window_handle();
  }));
  HWND other_hwnd = other->window_handle();
  SetWindowPos(other_hwnd, HWND_TOP, 120, 120, 900, 600, SWP_SHOWWINDOW);
  SetForegroundWindow(other_hwnd);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == other_hwnd; }));
  auto* account = dynamic_cast<IxoAccountAndFeedback*>(&coordinator_->services().account());
  ASSERT_NE(account, nullptr);
  account->OpenUrl(window_, "https://help.example/");
  EXPECT_TRUE(PumpUntil([&] { return HasTab(window_, "https://help.example/"); }));
  EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd_; }))
      << "the window that got the link is in front";
}

}  // namespace
}  // namespace ixo_client
