// The profile button of a shell window the coordinator made over the
// stand-in engine shows the signed-in account's picture: the coordinator's own
// account object fetches it from the local web server standing in for the
// account service, and every window repaints with it.
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_auth.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_identity.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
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
    ixo_test::PumpMessagesFor(300);
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    hwnd_ = shell_->window_handle();
    ASSERT_NE(hwnd_, nullptr);
    SetWindowPos(hwnd_, HWND_TOP, 40, 40, 1000, 640, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    ixo_test::PumpMessagesFor(300);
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

}  // namespace
}  // namespace ixo_client
