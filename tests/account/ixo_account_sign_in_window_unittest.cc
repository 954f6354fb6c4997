// Sign-in as the product reaches it: a shell window made by the coordinator
// over the stand-in engine asks for sign-in, the identity service's page
// opens in a tab of that window, the user logs in there and the engine hands
// the redirect back through its sign-in callback.
#include <objbase.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_account_test_support.h"
#include "ixo_coordinator.h"
#include "ixo_identity.h"
#include "ixo_modal_loop.h"
#include "ixo_shell_window.h"
#include "ixo_stand_in_framework.h"
#include "ixo_text_conversion.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_account_test::AddSecret;
using ixo_account_test::PumpUntil;
using ixo_framework::WindowId;

class SignInWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_NE(ixo_account_test::ProviderPort(), 0) << "the identity provider is not running";
    ixo_test::TestServer& server = ixo_test::TestServer::Get();
    ASSERT_TRUE(server.TrustTestCa());
    server.Reset();
    server.SetRoute("/api/auth/profile", "",
                    "{\"code\":0,\"data\":{\"id\":1,\"auth0_id\":\"iris\",\"name\":\"Iris I\","
                    "\"email\":\"\"}}");
    ixo_test::WriteFileBytes(
        dir_.Child(L"ixo_services.json"),
        "{\"identityHost\":\"127.0.0.1:" + std::to_string(ixo_account_test::ProviderPort()) +
            "\",\"accountHost\":\"127.0.0.1:" +
            std::to_string(server.port(ixo_test::TestServer::Listener::kHttps)) + "\"}");
    coordinator_ = std::make_unique<IxoCoordinator>();
    ixo_engine::IxoStandInFramework::Options options;
    options.show_windows = false;
    engine_ = std::make_unique<ixo_engine::IxoStandInFramework>(options, coordinator_->delegate());
    ASSERT_TRUE(engine_->Start());
    coordinator_->OnFrameworkReady(engine_.get(), WideToUtf8(dir_.path()).c_str());
  }
  void TearDown() override {
    coordinator_.reset();
    SetModalFramework(nullptr);
    engine_.reset();
    SetServiceHosts(BuiltInServiceHosts());
    CoUninitialize();
  }

  // The identity service's page among the window's tabs; "" when none.
  std::string SignInTabUrl(WindowId window) const {
    const std::string origin =
        "https://127.0.0.1:" + std::to_string(ixo_account_test::ProviderPort()) + "/";
    const auto* model = engine_->FindWindow(window);
    if (!model) return std::string();
    for (const auto& tab : model->tabs) {
      if (tab.url.rfind(origin, 0) == 0) return tab.url;
    }
    return std::string();
  }

  ixo_test::TempDir dir_;
  std::unique_ptr<IxoCoordinator> coordinator_;
  std::unique_ptr<ixo_engine::IxoStandInFramework> engine_;
};

TEST_F(SignInWindowTest, SignInAskedInAShellWindowEndsSignedInThroughThatWindowsPage) {
  const WindowId window =
      engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Page", "https://page.test/");
  ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window); }, 3000));
  auto* shell = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window));
  ASSERT_NE(shell, nullptr);
  ASSERT_NE(shell->commands(), nullptr);
  std::string name, email;
  ASSERT_EQ(shell->commands()->DisplayIdentity(&name, &email), 0) << "signed out at first";

  shell->commands()->RequestSignIn();
  const std::string authorize = SignInTabUrl(window);
  ASSERT_FALSE(authorize.empty()) << "no sign-in page opened in the window";
  EXPECT_NE(authorize.find("code_challenge_method=S256"), std::string::npos);
  // What the user sees: the window with the identity service's page.
  HWND hwnd = shell->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 20, 20, 1000, 640, SWP_SHOWWINDOW);
  shell->InvalidateModel();
  ixo_test::PumpMessagesFor(400);
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\account_sign_in_tab.png"));

  std::string error;
  const std::string redirect = ixo_account_test::ScriptedLogin(authorize, "iris", "secret", &error);
  ASSERT_FALSE(redirect.empty()) << error;
  if (std::optional<ParsedUrl> parsed = ParseUrl(redirect)) AddSecret(parsed->code);
  AddSecret("iris@example.test");
  // The engine sees the page end at the application's redirect.
  ASSERT_TRUE(engine_->DeliverSignInCallback(redirect));
  ASSERT_TRUE(PumpUntil([&] { return shell->commands()->DisplayIdentity(&name, &email) == 1; },
                        15000));
  EXPECT_EQ(email, "iris@example.test");
  EXPECT_TRUE(coordinator_->services().account().IsSignedIn());
}

}  // namespace
}  // namespace ixo_client
