// The settings window as a person reaches it in the running product: the
// application menu's Settings item of a shell window the coordinator made
// opens it on the sync page, whose Set up sync button opens the sync setup
// window over the signed-in account's real key service (the tests' sync and
// key server). Once set up the page lists this device; join requests of
// other devices wait there until approved or denied with a real click; and
// with another device in, this one leaves sync from the page. At start-up
// the first shell window paints before the key service begins to unlock, and
// the page shows the unlock under way until it has finished. A failed unlock
// says why by its code: an ended session offers the sign-in, and a retry
// shows it is working before its result.
// Screenshots land beside the test program as settings-window-*.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/ixo_popup_watch.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "ixo_coordinator_app_menu_click.h"
#include "ixo_account_storage.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_i18n.h"
#include "ixo_settings_window.h"
#include "ixo_settings_window_shot.h"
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

// When the shell window first came out of a WM_PAINT (GetTickCount64), 0
// before: seen from the window's own thread by a subclass procedure.
std::atomic<uint64_t> g_first_paint_ms{0};
WNDPROC g_shell_proc = nullptr;

LRESULT CALLBACK WatchShellPaint(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  const LRESULT result = CallWindowProcW(g_shell_proc, hwnd, message, wparam, lparam);
  if (message == WM_PAINT && g_first_paint_ms.load() == 0) g_first_paint_ms = GetTickCount64();
  return result;
}

// The account's access token, held back until opened; the first ask's time
// is kept.
struct TokenGate {
  std::string Fresh() {
    std::unique_lock<std::mutex> lock(mutex);
    if (asked_ms == 0) asked_ms = GetTickCount64();
    opened_cv.wait_for(lock, std::chrono::seconds(60), [&] { return opened; });
    return SyncServerTest::kToken;
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      opened = true;
    }
    opened_cv.notify_all();
  }
  uint64_t AskedMs() {
    std::lock_guard<std::mutex> lock(mutex);
    return asked_ms;
  }
  std::mutex mutex;
  std::condition_variable opened_cv;
  bool opened = false;
  uint64_t asked_ms = 0;
};

// The account's access token as the key service asks for it: empty while
// the session has ended, and held back while `held`.
struct TokenSource {
  std::string Fresh() {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait_for(lock, std::chrono::seconds(60), [&] { return !held; });
    return token;
  }
  void Set(std::string value, bool hold) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      token = std::move(value);
      held = hold;
    }
    cv.notify_all();
  }
  std::mutex mutex;
  std::condition_variable cv;
  std::string token;
  bool held = false;
};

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
    services_->real_profiles = true;
    services_->real_sync_bridge = true;
    services_->access_token = SyncServerTest::kToken;
    SyncCredentials credentials;
    credentials.freshToken = [](const std::string&) {
      return std::string(SyncServerTest::kToken);
    };
    credentials.invalidate = [] {};
    services_->sync_credentials = credentials;
  }
  void TearDown() override {
    CloseSyncSetupWindow();
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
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
    ASSERT_NE(coordinator_->sync().key_service(), nullptr);
  }
  int32_t Unlock() const {
    IxoSyncKeyService* svc = coordinator_->sync().key_service();
    return svc && svc->Status() ? svc->Status()->unlock : -1;
  }

  IxoSettingsWindow* Settings() { return services_->real_settings().window(); }

  // Opens the application menu with a real click on its button and clicks the
  // item of `command`.
  void ClickAppMenuItem(int command) {
    HWND hwnd = shell_->window_handle();
    SetForegroundWindow(hwnd);
    EXPECT_TRUE(ixo_test::WaitForForeground(hwnd));
    ClickAppMenuCommand(shell_, command);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }

  // The application menu opens the window on its general page; the rail's
  // sync entry, clicked, shows the sync page.
  void OpenSyncPage() {
    ClickAppMenuItem(kAppMenuSettings);
    if (HasFatalFailure()) return;
    ASSERT_NE(Settings(), nullptr) << "the menu item opened the product's settings window";
    SetForegroundWindow(Settings()->Hwnd());
    EXPECT_TRUE(ixo_test::WaitForForeground(Settings()->Hwnd()));
    ASSERT_TRUE(ClickCommand("section", "sync"));
    ASSERT_EQ(Settings()->section(), "sync");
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
    ShotSettingsWindow(Settings(), L"settings-window-" + name + L".png");
  }

  SyncTestServer* server_ = nullptr;
  IxoServiceHosts saved_hosts_;
};

TEST_F(SettingsWindowSyncTest, SignedOutTheSyncPageAsksForSignInAndTheButtonStartsIt) {
  MakeShell();
  OpenSyncPage();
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
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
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

  OpenSyncPage();
  IxoSettingsWindow* w = Settings();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->section(), "sync");
  const Item* setup = w->FindItem("syncsetup");
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->text, I18nString("settings.sync.setUp"));
  EXPECT_TRUE(HasRowTitle(I18nString("settings.sync.notSetUp")));
  EXPECT_TRUE(HasText(L"account@example.org")) << "the signed-in e-mail heads the page";
  ShotSettings(L"not-set-up");

  // A section without its page yet opens the general page; the rail leads back.
  coordinator_->windows().OpenSettingsAtSection("developer");
  EXPECT_EQ(w->section(), "general");
  ASSERT_TRUE(ClickCommand("section", "sync"));
  ASSERT_EQ(w->section(), "sync");

  ASSERT_TRUE(ClickCommand("syncsetup"));
  ASSERT_TRUE(WaitFor([] { return ixo_sync_ui_test::Page() == "introduction"; }))
      << ixo_sync_ui_test::Page();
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

  // Each visible profile's engine sync gets its row beside the product's own
  // data, and the first row tells what all of them together are at.
  const std::wstring profile =
      Utf8ToWide(coordinator_->services().profiles().ProfileNameById("Default"));
  ASSERT_FALSE(profile.empty());
  auto stateOfRow = [&](const std::wstring& title) -> std::wstring {
    const std::vector<Item>& items = Settings()->items();
    for (size_t i = 0; i + 1 < items.size(); ++i) {
      if (items[i].kind == IxoSettingsWindow::RowTitle && items[i].text == title &&
          items[i + 1].kind == IxoSettingsWindow::Description) {
        return items[i + 1].text;
      }
    }
    return L"";
  };
  auto firstRowTitle = [&]() -> std::wstring {
    for (const Item* item : ItemsOf(IxoSettingsWindow::RowTitle)) return item->text;
    return L"";
  };
  // Of itself the engine syncs each profile once the bridge hands it the
  // account and the profile's key, so every profile has its state and the
  // whole is no longer left checking.
  ASSERT_TRUE(WaitFor([&] {
    return Settings() && stateOfRow(profile) == I18nString("sync.status.upToDate");
  })) << "the profile's row: \"" << stateOfRow(profile) << "\"";
  EXPECT_NE(firstRowTitle(), I18nString("sync.status.checking"));
  ShotSettings(L"profile-up-to-date");
  engine_->SetSyncStatusJsonForTesting(
      "Default",
      R"({"version":1,"phase":"offline","enabled_categories":["bookmarks"],)"
      R"("last_success_ms":1700000000000})");
  ASSERT_TRUE(WaitFor([&] {
    return Settings() && stateOfRow(profile) == I18nString("sync.status.offline");
  }, 10000)) << "the profile's row follows the engine";
  EXPECT_FALSE(stateOfRow(I18nString("sync.status.ixoData")).empty());
  EXPECT_NE(firstRowTitle(), I18nString("sync.status.upToDate"))
      << "an offline profile keeps the whole from being up to date";
  ShotSettings(L"profile-offline");
  engine_->SetSyncStatusJsonForTesting(
      "Default", R"({"version":1,"phase":"needsAttention","enabled_categories":[]})");
  ASSERT_TRUE(WaitFor([&] {
    return Settings() && stateOfRow(profile) == I18nString("sync.status.needsAttention");
  }, 10000)) << "the profile's row follows the engine";
  EXPECT_EQ(firstRowTitle(), I18nString("sync.status.needsAttention"))
      << "one profile needing attention makes the whole need it";
  EXPECT_TRUE(HasText(I18nString("sync.status.partialFailure")));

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

TEST_F(SettingsWindowSyncTest, AFailedUnlockOffersARetryThatLeadsOnVisibly) {
  struct Case {
    const char* name;
    // How the servers fail the first request (/control/fail); null:
    // the session ended, and no token is there to send.
    const char* failure;
    const char* code;
  };
  const Case cases[] = {
      {"session-ended", nullptr, "no_token"},
      {"server-error", R"({"count":1,"status":500})", "http_500"},
      {"connection-dropped", R"({"count":1,"mode":"close"})", "transport"},
  };
  MakeShell();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = std::make_shared<TokenSource>();
    struct ReleaseOnExit {
      std::shared_ptr<TokenSource> source;
      ~ReleaseOnExit() { source->Set(SyncServerTest::kToken, /*hold=*/false); }
    } release_on_exit{source};
    const bool session_ended = c.failure == nullptr;
    source->Set(session_ended ? "" : SyncServerTest::kToken, /*hold=*/false);
    SyncCredentials credentials;
    credentials.freshToken = [source](const std::string&) { return source->Fresh(); };
    credentials.invalidate = [] {};
    services_->sync_credentials = credentials;
    server_->Reset();
    server_->Control("POST", "/control/tokens", SyncServerTest::kToken);
    if (!session_ended) server_->Control("POST", "/control/fail", c.failure);
    services_->subject = std::string("account-") + c.name;
    SignIn();
    ASSERT_TRUE(WaitFor([&] { return Unlock() == SyncServiceStatus::kFailed; }))
        << "state " << Unlock();
    EXPECT_EQ(coordinator_->sync().key_service()->Status()->lastError, c.code);

    if (!Settings() || !IsWindowVisible(Settings()->Hwnd())) OpenSyncPage();
    ASSERT_NE(Settings(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return HasRowTitle(I18nString("settings.sync.loadFailed")); }));
    // Whatever the failure, the card is the same: its title and a retry.
    const std::vector<Item>& items = Settings()->items();
    const auto title = std::find_if(items.begin(), items.end(), [](const Item& item) {
      return item.kind == IxoSettingsWindow::RowTitle &&
             item.text == I18nString("settings.sync.loadFailed");
    });
    ASSERT_NE(title, items.end());
    ASSERT_NE(title + 1, items.end());
    EXPECT_EQ((title + 1)->kind, IxoSettingsWindow::Button) << "the card has no description";
    EXPECT_EQ(Settings()->FindItem("signin"), nullptr);
    const Item* button = Settings()->FindItem("syncretry");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text, I18nString("settings.sync.retry"));
    ShotSettings(std::wstring(L"unlock-failed-") + Utf8ToWide(c.name));

    // The token held back keeps the retry under way while it is looked at:
    // the failure stays shown until the retry's own answer.
    source->Set(SyncServerTest::kToken, /*hold=*/true);
    ASSERT_TRUE(ClickCommand("syncretry"));
    EXPECT_EQ(Unlock(), SyncServiceStatus::kFailed);
    EXPECT_TRUE(HasRowTitle(I18nString("settings.sync.loadFailed")));
    ShotSettings(L"unlock-retrying");
    source->Set(SyncServerTest::kToken, /*hold=*/false);
    ASSERT_TRUE(WaitFor([&] { return Settings()->FindItem("syncsetup") != nullptr; }))
        << "the page shows the result; state " << Unlock();
    EXPECT_FALSE(HasRowTitle(I18nString("settings.sync.loadFailed")));

    services_->signed_in = false;
    services_->account_host->AccountChanged();
    Pump();
  }
}

TEST_F(SettingsWindowSyncTest, AtStartUpTheWindowAndThePageWorkWhileTheUnlockWaitsAndThePageFollowsIt) {
  // The account was set up and paired on this device before: its key files
  // are in the account's folder when the program starts.
  {
    ServiceDevice earlier;
    earlier.Start();
    ASSERT_EQ(earlier.BeginSetup(), ServiceDevice::Route::kIntroduction);
    std::string code;
    ASSERT_TRUE(earlier.Bootstrap(&code).ok());
    ASSERT_TRUE(earlier.JoinWithCode(code).ok());
    ASSERT_EQ(earlier.BeginSetup(), ServiceDevice::Route::kReadyToPair);
    ASSERT_TRUE(earlier.PairAll().ok());
    earlier.Stop();
    const std::wstring to = EnsureAccountDirectory(dir_.path(), "account-subject") + L"\\sync";
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(earlier.dir.Child(L"sync\\*").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      ASSERT_TRUE(CopyFileW(earlier.dir.Child(L"sync\\" + std::wstring(found.cFileName)).c_str(),
                            (to + L"\\" + found.cFileName).c_str(), FALSE));
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }

  auto gate = std::make_shared<TokenGate>();
  struct OpenOnExit {
    std::shared_ptr<TokenGate> gate;
    ~OpenOnExit() { gate->Open(); }
  } open_on_exit{gate};
  SyncCredentials credentials;
  credentials.freshToken = [gate](const std::string&) { return gate->Fresh(); };
  credentials.invalidate = [] {};
  services_->sync_credentials = credentials;
  g_first_paint_ms = 0;
  services_->make_shell = [this](const ShellWindowParams& p) -> std::unique_ptr<IxoHostedShell> {
    auto shell = std::make_unique<IxoShellWindow>(p);
    shell_ = shell.get();
    g_shell_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        shell->window_handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchShellPaint)));
    return shell;
  };

  // The start-up order: the signed-in account's key service is made before
  // the engine's first window arrives.
  Ready();
  coordinator_->set_access_mode_for_testing(2);
  services_->subject = "account-subject";
  services_->signed_in = true;
  services_->account_host->AccountChanged();
  ASSERT_NE(coordinator_->sync().key_service(), nullptr);
  EXPECT_EQ(Unlock(), SyncServiceStatus::kWorking);
  services_->space_profiles = {{"work", "Default"}};
  services_->default_space = "work";
  services_->visible_spaces = {"work"};
  ASSERT_TRUE(coordinator_->local_store().AddSpace("work", "Default", "Work", "#000000", "", 1));
  window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "First",
                                          "https://first.example/");
  ASSERT_TRUE(WaitFor([&] { return shell_ && shell_->window_handle(); }, 10000));
  SetWindowPos(shell_->window_handle(), HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(shell_->window_handle());
  ASSERT_TRUE(WaitFor([] { return g_first_paint_ms.load() != 0; }, 20000)) << "no first paint";

  ASSERT_TRUE(WaitFor([&] { return gate->AskedMs() != 0; }, 10000))
      << "the unlock never asked for the account's token";

  // The unlock is stuck at the token; the window and a person's clicks are not.
  ASSERT_TRUE(keys_.Install(&coordinator_->windows(),
                            coordinator_->preferences()));
  RECT shell_rect{};
  GetWindowRect(shell_->window_handle(), &shell_rect);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(
      shell_rect, ixo_test::ExeDir() + L"\\settings-window-start-up-shell.png"));
  OpenSyncPage();
  ASSERT_NE(Settings(), nullptr) << "the settings window opens while the unlock waits";
  EXPECT_EQ(Unlock(), SyncServiceStatus::kWorking);
  EXPECT_TRUE(HasRowTitle(I18nString("settings.sync.loading")));
  EXPECT_EQ(Settings()->FindItem("syncsetup"), nullptr) << "no set-up offered while unknown";
  ShotSettings(L"start-up-unlocking");

  gate->Open();
  ASSERT_TRUE(WaitFor([&] { return Unlock() == SyncServiceStatus::kUnlocked; }))
      << "state " << Unlock();
  ASSERT_TRUE(WaitFor([&] {
    return Settings() && !HasRowTitle(I18nString("settings.sync.loading")) &&
           ItemsOf(IxoSettingsWindow::Badge).size() == 1;
  })) << "the page follows the unlock and lists this device";
  EXPECT_EQ(ItemsOf(IxoSettingsWindow::Badge)[0]->text, I18nString("settings.sync.thisDevice"));
  EXPECT_EQ(Settings()->FindItem("syncsetup"), nullptr) << "set up and paired";
  ShotSettings(L"start-up-unlocked");
}

}  // namespace
}  // namespace ixo_client
