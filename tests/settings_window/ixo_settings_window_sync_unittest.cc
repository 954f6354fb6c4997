// The settings window as a person reaches it in the running product: the
// application menu's Settings item of a shell window the coordinator made
// opens it on the sync page, whose Set up sync button opens the sync setup
// window over the signed-in account's real key service (the tests' sync and
// key server). Once set up the page lists this device; join requests of
// other devices wait there until approved or denied with a real click; and
// with another device in, this one leaves sync from the page.
// Screenshots land beside the test program as settings-window-*.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/ixo_popup_watch.h"
#include "common/ixo_screen_capture.h"
#include "ixo_coordinator_app_menu_click.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_i18n.h"
#include "ixo_settings_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sync_key_service_test_device.h"
#include "ixo_sync_setup_window.h"
#include "sync_ui/ixo_sync_setup_test_driver.h"

namespace ixo_client {
namespace {

using Item = IxoSettingsWindow::Item;
using ixo_sync_test::ServiceDevice;
using ixo_sync_test::SyncServerTest;
using ixo_sync_test::SyncTestServer;

constexpr int kAppMenuSettings = 1002;

class SettingsWindowSyncTest : public IxoCoordinatorRealShellTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(SyncTestServer::Get().TrustTestCa()); }
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    server_ = &SyncTestServer::Get();
    ASSERT_TRUE(server_->ok());
    server_->Reset();
    server_->Control("POST", "/control/tokens", SyncServerTest::kToken);
    saved_hosts_ = ServiceHosts();
    IxoServiceHosts hosts = saved_hosts_;
    hosts.sync = "127.0.0.1:" + server_->TlsBaseUrl().substr(server_->TlsBaseUrl().rfind(':') + 1);
    SetServiceHosts(hosts);
    services_->real_settings_window = true;
    SyncCredentials credentials;
    credentials.freshToken = [](const std::string&) {
      return std::string(SyncServerTest::kToken);
    };
    credentials.invalidate = [] {};
    services_->sync_credentials = credentials;
  }
  void TearDown() override {
    CloseSyncSetupWindow();
    ixo_test::PumpMessagesFor(100);
    IxoCoordinatorRealShellTest::TearDown();
    SetServiceHosts(saved_hosts_);
  }

  // The account signs in as the product would see it; the coordinator makes
  // its key service, which unlocks (or not) against the server.
  void SignIn() {
    services_->subject = "account-subject";
    services_->signed_in = true;
    services_->account_host->AccountChanged();
    Pump();
    ASSERT_NE(coordinator_->SyncKeyService(), nullptr);
  }
  int32_t Unlock() const {
    IxoSyncKeyService* svc = coordinator_->SyncKeyService();
    return svc && svc->Status() ? svc->Status()->unlock : -1;
  }

  IxoSettingsWindow* Settings() { return services_->real_settings().window(); }

  // Opens the application menu with a real click on its button and clicks the
  // item of `command`.
  void ClickAppMenuItem(int command) {
    HWND hwnd = shell_->window_handle();
    SetForegroundWindow(hwnd);
    ixo_test::PumpMessagesFor(300);
    ClickAppMenuCommand(shell_, command);
    if (HasFatalFailure()) return;
    ixo_test::PumpMessagesFor(600);
  }

  // A real click at the middle of a settings item.
  bool ClickItem(const Item& item) {
    IxoSettingsWindow* w = Settings();
    if (!w) return false;
    POINT p{(item.rect.left + item.rect.right) / 2, (item.rect.top + item.rect.bottom) / 2};
    ClientToScreen(w->Hwnd(), &p);
    return ixo_sync_ui_test::ClickScreen(p);
  }
  bool ClickCommand(const std::string& command, const std::string& arg = {}) {
    IxoSettingsWindow* w = Settings();
    const Item* item = w ? w->FindItem(command, arg) : nullptr;
    return item && ClickItem(*item);
  }
  bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
    return ixo_sync_test::PumpUntil(done, ms);
  }
  std::vector<const Item*> ItemsOf(uint32_t kind) {
    std::vector<const Item*> out;
    if (IxoSettingsWindow* w = Settings()) {
      for (const Item& item : w->items()) {
        if (item.kind == kind) out.push_back(&item);
      }
    }
    return out;
  }
  bool HasRowTitle(const std::wstring& text) {
    for (const Item* item : ItemsOf(IxoSettingsWindow::RowTitle)) {
      if (item->text == text) return true;
    }
    return false;
  }
  bool HasText(const std::wstring& part) {
    if (IxoSettingsWindow* w = Settings()) {
      for (const Item& item : w->items()) {
        if (item.text.find(part) != std::wstring::npos) return true;
      }
    }
    return false;
  }
  void ShotSettings(const std::wstring& name) {
    IxoSettingsWindow* w = Settings();
    ASSERT_NE(w, nullptr);
    SetForegroundWindow(w->Hwnd());
    ixo_test::PumpMessagesFor(400);
    RECT rect{};
    GetWindowRect(w->Hwnd(), &rect);
    EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(
        rect, ixo_test::ExeDir() + L"\\settings-window-" + name + L".png"));
  }

  SyncTestServer* server_ = nullptr;
  IxoServiceHosts saved_hosts_;
};

TEST_F(SettingsWindowSyncTest, SignedOutTheSyncPageAsksForSignInAndTheButtonStartsIt) {
  MakeShell();
  ClickAppMenuItem(kAppMenuSettings);
  IxoSettingsWindow* w = Settings();
  ASSERT_NE(w, nullptr) << "the menu item opened the product's settings window";
  EXPECT_TRUE(IsWindowVisible(w->Hwnd()));
  EXPECT_EQ(w->section(), "sync");
  EXPECT_TRUE(HasRowTitle(I18nString("settings.sync.signInPrompt")));
  EXPECT_EQ(w->FindItem("syncsetup"), nullptr);
  ShotSettings(L"signed-out");
  services_->steps.clear();
  ASSERT_TRUE(ClickCommand("signin"));
  EXPECT_NE(std::find(services_->steps.begin(), services_->steps.end(), "sign-in"),
            services_->steps.end())
      << "the button asks the account to sign in";

  // Closing hides the window; the next Settings shows the same one again.
  HWND first = w->Hwnd();
  SendMessageW(first, WM_CLOSE, 0, 0);
  ixo_test::PumpMessagesFor(200);
  EXPECT_TRUE(IsWindow(first));
  EXPECT_FALSE(IsWindowVisible(first));
  ClickAppMenuItem(kAppMenuSettings);
  ASSERT_NE(Settings(), nullptr);
  EXPECT_EQ(Settings()->Hwnd(), first);
  EXPECT_TRUE(IsWindowVisible(first));
}

TEST_F(SettingsWindowSyncTest, SetUpFromTheSyncPageListsThisDeviceAnswersJoinRequestsAndLeaves) {
  MakeShell();
  SignIn();
  ASSERT_TRUE(WaitFor([&] { return Unlock() == SyncServiceStatus::kNeedsJoin; }))
      << "a new account's device needs setting up; state " << Unlock();

  ClickAppMenuItem(kAppMenuSettings);
  IxoSettingsWindow* w = Settings();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->section(), "sync");
  const Item* setup = w->FindItem("syncsetup");
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->text, I18nString("settings.sync.setUp"));
  EXPECT_TRUE(HasRowTitle(I18nString("settings.sync.notSetUp")));
  EXPECT_TRUE(HasText(L"account@example.org")) << "the signed-in e-mail heads the page";
  ShotSettings(L"not-set-up");

  // Another section asked for shows the sync page, the only one built.
  coordinator_->OpenSettingsAtSection("spaces");
  EXPECT_EQ(w->section(), "sync");

  ASSERT_TRUE(ClickCommand("syncsetup"));
  ASSERT_TRUE(WaitFor([] { return ixo_sync_ui_test::Page() == "introduction"; }))
      << ixo_sync_ui_test::Page();
  ixo_test::PumpMessagesFor(200);
  EXPECT_TRUE(ixo_sync_ui_test::Shot(L"from-settings-introduction"));

  // Through the setup window as a person: the code shown, typed back.
  ASSERT_TRUE(ixo_sync_ui_test::Keys(L"Return"));
  ASSERT_TRUE(WaitFor([] { return ixo_sync_ui_test::Page() == "showingRecoveryCode"; }))
      << ixo_sync_ui_test::Page();
  const std::string code = *ixo_sync_ui_test::State().FindString("recoveryCode");
  ASSERT_TRUE(ixo_sync_ui_test::ClickAction(2));
  ASSERT_EQ(ixo_sync_ui_test::Page(), "confirmingRecoveryCode");
  ASSERT_TRUE(ixo_sync_ui_test::Type(Utf8ToWide(code)));
  ASSERT_TRUE(ixo_sync_ui_test::Keys(L"Return"));
  ASSERT_TRUE(WaitFor([] { return ixo_sync_ui_test::Window() == nullptr; }))
      << ixo_sync_ui_test::Page();

  // The page follows the key service: set up, paired, this device listed once.
  ASSERT_TRUE(WaitFor([&] {
    return Settings() && ItemsOf(IxoSettingsWindow::Badge).size() == 1 &&
           Settings()->FindItem("syncsetup") == nullptr;
  })) << "this device is listed";
  EXPECT_EQ(ItemsOf(IxoSettingsWindow::Badge)[0]->text, I18nString("settings.sync.thisDevice"));
  EXPECT_TRUE(HasRowTitle(I18nString("sync.status.ixoData")));
  EXPECT_NE(Settings()->FindItem("syncreset"), nullptr) << "the only device resets, not removes";
  EXPECT_EQ(Settings()->FindItem("syncremove"), nullptr);
  ShotSettings(L"set-up");

  // A second device of the account asks to join; the request shows up on
  // the page with the code the joiner shows, and a real click approves it.
  ServiceDevice joiner("Person 2");
  joiner.Start();
  ASSERT_EQ(joiner.BeginSetup(), ServiceDevice::Route::kChooseJoin);
  keys::JoinTicket ticket;
  ASSERT_TRUE(joiner.RequestJoin(&ticket).ok());
  ASSERT_TRUE(WaitFor([&] { return Settings() && Settings()->FindItem("syncapprove") != nullptr; }))
      << "the page polls the device list";
  const std::string request_id = Settings()->FindItem("syncapprove")->arg;
  EXPECT_NE(Settings()->FindItem("syncdeny", request_id), nullptr);
  EXPECT_TRUE(HasText(Utf8ToWide(ticket.fingerprint))) << "the joiner's code is shown to compare";
  ShotSettings(L"join-request");
  ASSERT_TRUE(ClickCommand("syncapprove", request_id));
  keys::JoinPoll poll;
  ASSERT_TRUE(WaitFor([&] {
    return joiner.PollJoin(ticket.requestId, &poll).ok() && poll.state == keys::JoinState::kApproved;
  }, 20000)) << "the joiner learns it was approved";
  ASSERT_TRUE(WaitFor([&] { return Settings() && Settings()->FindItem("syncapprove") == nullptr; }));

  // A device list the server refuses keeps the devices shown and says so
  // until a list arrives again.
  const std::wstring failed = I18nString("settings.sync.error.requestFailed");
  server_->Control("POST", "/control/fail",
                   "{\"count\":1,\"status\":500,\"path\":\"/keys/v1/devices\"}");
  ASSERT_TRUE(WaitFor([&] { return HasText(failed); }, 15000)) << "the failure is shown";
  EXPECT_EQ(ItemsOf(IxoSettingsWindow::Badge).size(), 1u) << "the last list stays";
  ShotSettings(L"list-failed");
  ASSERT_TRUE(WaitFor([&] { return !HasText(failed); }, 15000)) << "the next list clears it";

  // A third device's request denied with a real click is refused to it.
  {
    ServiceDevice stranger("Person 3");
    stranger.Start();
    ASSERT_EQ(stranger.BeginSetup(), ServiceDevice::Route::kChooseJoin);
    keys::JoinTicket refused;
    ASSERT_TRUE(stranger.RequestJoin(&refused).ok());
    ASSERT_TRUE(WaitFor([&] { return Settings() && Settings()->FindItem("syncdeny") != nullptr; }));
    ASSERT_TRUE(ClickCommand("syncdeny", refused.requestId));
    keys::JoinPoll denied;
    ASSERT_TRUE(WaitFor([&] {
      return stranger.PollJoin(refused.requestId, &denied).ok() &&
             denied.state == keys::JoinState::kDenied;
    }, 20000)) << "the stranger learns it was denied";
    ASSERT_TRUE(WaitFor([&] { return Settings() && Settings()->FindItem("syncdeny") == nullptr; }));
  }

  // With the joiner in, this device is no longer the last: the page offers
  // to remove it, and a confirmed removal leaves it to be set up again.
  ASSERT_EQ(joiner.BeginSetup(), ServiceDevice::Route::kReadyToPair);
  ASSERT_TRUE(joiner.PairAll().ok());
  ASSERT_TRUE(WaitFor([&] { return Settings() && Settings()->FindItem("syncremove") != nullptr; }))
      << "two active devices";
  EXPECT_EQ(Settings()->FindItem("syncreset"), nullptr);
  EXPECT_EQ(ItemsOf(IxoSettingsWindow::Badge).size(), 1u) << "this device is marked once";
  ShotSettings(L"two-devices");
  {
    ixo_sync_ui_test::PromptClicker prompts(L"from-settings-remove-prompt");
    ASSERT_TRUE(ClickCommand("syncremove"));
    ASSERT_TRUE(WaitFor([&] { return Unlock() == SyncServiceStatus::kNeedsJoin; }))
        << "this device left; state " << Unlock();
    ASSERT_EQ(prompts.titles.size(), 1u);
    EXPECT_EQ(prompts.titles[0], I18nString("settings.sync.remove.title"));
  }
  ASSERT_TRUE(WaitFor([&] { return Settings() && Settings()->FindItem("syncsetup") != nullptr; }));
  EXPECT_TRUE(ItemsOf(IxoSettingsWindow::Badge).empty());
  const IxoSyncKeyService::DeviceList left = joiner.Refresh();
  ASSERT_TRUE(left.status.ok());
  int active = 0;
  for (const keys::DeviceRecord& d : left.devices) {
    if (d.status == "active" && !d.revoked_at) ++active;
  }
  EXPECT_EQ(active, 1) << "only the joiner stays in the account";

  // Signing out takes the account's devices off the page.
  services_->signed_in = false;
  services_->account_host->AccountChanged();
  Pump();
  ASSERT_TRUE(WaitFor([&] { return Settings() && Settings()->FindItem("signin") != nullptr; }));
  EXPECT_TRUE(ItemsOf(IxoSettingsWindow::Badge).empty());
  EXPECT_EQ(Settings()->FindItem("syncreset"), nullptr);
}

}  // namespace
}  // namespace ixo_client
