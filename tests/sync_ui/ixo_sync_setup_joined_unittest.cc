// The setup window over the real sync key service and the tests' sync and
// key server: a first device set up in the window (code shown, copied and
// typed back), a second device joining by that code typed into its window
// after a wrong one was refused, and a third joining by an approval given on
// the first. Screenshots land beside the test program as sync-setup-joined-*.png.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "common/ixo_state_waits.h"
#include "ixo_i18n.h"
#include "ixo_local_store.h"
#include "ixo_sync_key_service_test_device.h"
#include "ixo_sync_setup_key_service.h"
#include "ixo_sync_setup_window.h"
#include "ixo_text_conversion.h"
#include "sync_ui/ixo_sync_setup_test_driver.h"
#include "sync_ui/ixo_sync_setup_test_service.h"

namespace ixo_client {
namespace {

using ixo_sync_test::PumpUntil;
using ixo_sync_test::ServiceDevice;
using namespace ixo_sync_ui_test;  // NOLINT

bool Enabled(int action) {
  const SetupButton* b = Window() ? Window()->FindButton(action) : nullptr;
  return b && b->enabled;
}

class SyncSetupJoinedTest : public ixo_sync_test::KeyServiceTest {
 protected:
  void TearDown() override {
    CloseSyncSetupWindow();
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
    host_.service = nullptr;
    setup_.reset();
    KeyServiceTest::TearDown();
  }
  // Opens the window over the device's own key service, as the coordinator does.
  void OpenOver(ServiceDevice& device) {
    setup_ = MakeSyncSetupService(device.service.get());
    host_.service = setup_.get();
    OpenSyncSetupWindow(&host_, nullptr);
    ASSERT_NE(Window(), nullptr);
    SetForegroundWindow(Window()->Hwnd());
  }
  ::testing::AssertionResult WaitForPage(const std::string& page) {
    if (!PumpUntil([&] { return Page() == page; }, 30000)) {
      return ::testing::AssertionFailure() << "the page stayed " << Page();
    }
    // The page as a person sees it: painted, before the shot or input.
    return ixo_test::WaitForPainted(Window()->Hwnd());
  }
  bool WaitClosed() { return PumpUntil([] { return Window() == nullptr; }, 30000); }
  void ShotOk(const std::wstring& name) { EXPECT_TRUE(Shot(L"joined-" + name)); }

  // A local store for a device that leaves sync; it outlives the devices.
  ixo_test::TempDir store_dir_;
  LocalStore store_{LocalStoreDefaultHooks()};
  // The devices outlive the window, which may still be open when a test fails.
  ServiceDevice first{"Person 1"};
  ServiceDevice second{"Person 2"};
  ixo_sync_test::ServiceLogCapture log_;
  RecordingSetupHost host_;
  std::unique_ptr<IxoSyncSetupService> setup_;
};

TEST_F(SyncSetupJoinedTest, FirstDeviceSetsUpInTheWindowAndASecondJoinsByTheTypedCode) {
  first.Start();
  OpenOver(first);
  ASSERT_TRUE(WaitForPage("introduction")) << Page();
  ShotOk(L"introduction");
  ASSERT_TRUE(Keys(L"Return"));
  ASSERT_TRUE(WaitForPage("showingRecoveryCode")) << Page();
  const std::string code = *State().FindString("recoveryCode");
  ASSERT_EQ(code.size(), 27u + 5u) << "27 characters in groups of five";
  ShotOk(L"code");
  ASSERT_TRUE(ClickAction(4));
  EXPECT_EQ(ClipboardText(), code);
  ASSERT_TRUE(ClickAction(2));
  ASSERT_EQ(Page(), "confirmingRecoveryCode");
  std::string lower = code;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ASSERT_TRUE(Type(Utf8ToWide(lower)));
  ShotOk(L"confirm-typed");
  ASSERT_TRUE(Keys(L"Return"));
  // A new account has no synced profiles: the one local profile is
  // registered as new and the window closes.
  ASSERT_TRUE(WaitClosed()) << Page();
  EXPECT_EQ(first.BeginSetup(), ServiceDevice::Route::kDone);
  ASSERT_EQ(first.status().exposedProfiles.count("Default"), 1u);
  const std::string uuid = first.status().exposedProfiles.at("Default").first;

  second.Start();
  OpenOver(second);
  ASSERT_TRUE(WaitForPage("chooseJoinMethod")) << Page();
  ShotOk(L"choose-join");
  ASSERT_TRUE(ClickAction(7));
  ASSERT_EQ(Page(), "enteringRecoveryCode");
  std::string wrong = code;
  wrong[0] = wrong[0] == 'A' ? 'B' : 'A';
  ASSERT_TRUE(Type(Utf8ToWide(wrong)));
  ASSERT_TRUE(Keys(L"Return"));
  ASSERT_TRUE(PumpUntil([] { return State().FindString("inputError") != nullptr; }, 30000));
  EXPECT_EQ(Page(), "enteringRecoveryCode");
  EXPECT_EQ(*State().FindString("inputError"),
            WideToUtf8(I18nString("sync.setup.error.badRecoveryCode")));
  ShotOk(L"enter-refused");
  ASSERT_TRUE(Keys(L"End shift+Home BackSpace"));
  ASSERT_TRUE(Type(Utf8ToWide(code)));
  ASSERT_TRUE(Keys(L"Return"));
  ASSERT_TRUE(WaitForPage("profiles")) << Page();
  const base::DictValue state = State();
  const base::ListValue* remotes = state.FindList("remotes");
  ASSERT_TRUE(remotes && remotes->size() == 1);
  EXPECT_EQ(*(*remotes)[0].GetDict().FindString("uuid"), uuid);
  EXPECT_EQ((*remotes)[0].GetDict().FindBool("claimedByLocal"), std::optional<bool>(true))
      << "the default profile takes the account's default";
  EXPECT_EQ(state.FindBool("canContinue"), std::optional<bool>(true));
  ShotOk(L"profiles");
  ASSERT_TRUE(ClickAction(13));
  ASSERT_TRUE(WaitClosed()) << Page();
  EXPECT_EQ(second.BeginSetup(), ServiceDevice::Route::kDone);
  ASSERT_EQ(second.status().exposedProfiles.count("Default"), 1u);
  EXPECT_EQ(second.status().exposedProfiles.at("Default").first, uuid)
      << "both devices sync the one account profile";
  EXPECT_EQ(log_.Text().find(code), std::string::npos) << "the code never reaches the log";
  EXPECT_EQ(log_.Text().find(lower), std::string::npos);
}

TEST_F(SyncSetupJoinedTest, ADeviceJoinsByAnApprovalGivenOnTheFirst) {
  std::string code;
  SetUpFirstDevice(first, &code);
  ServiceDevice& joiner = second;
  joiner.Start();
  OpenOver(joiner);
  ASSERT_TRUE(WaitForPage("chooseJoinMethod")) << Page();
  ASSERT_TRUE(ClickAction(6));
  ASSERT_TRUE(WaitForPage("waitingForApproval")) << Page();
  const std::string shown = *State().FindString("verificationCode");
  ASSERT_FALSE(shown.empty());
  ShotOk(L"waiting");
  const IxoSyncKeyService::DeviceList devices = first.Refresh();
  ASSERT_TRUE(devices.status.ok());
  ASSERT_EQ(devices.pending.size(), 1u);
  EXPECT_EQ(devices.pending[0].fingerprint, shown) << "both devices show the same code";
  ASSERT_TRUE(first.Approve(devices.pending[0]).ok());
  ASSERT_TRUE(WaitForPage("profiles")) << Page();
  ShotOk(L"approved-profiles");
  ASSERT_TRUE(ClickAction(13));
  ASSERT_TRUE(WaitClosed()) << Page();
  EXPECT_EQ(joiner.BeginSetup(), ServiceDevice::Route::kDone);
  EXPECT_EQ(joiner.status().exposedProfiles.at("Default").first,
            first.status().exposedProfiles.at("Default").first);
}

TEST_F(SyncSetupJoinedTest, AJoiningDeviceRemovesItselfFromThePairingPage) {
  std::string code;
  SetUpFirstDevice(first, &code);
  // Leaving clears the sync ids of the device's local store too.
  ASSERT_EQ(store_.Open(WideToUtf8(store_dir_.path())), 0);
  second.local_store = &store_;
  second.Start();
  OpenOver(second);
  ASSERT_TRUE(WaitForPage("chooseJoinMethod")) << Page();
  ASSERT_TRUE(ClickAction(7));
  ASSERT_TRUE(Type(Utf8ToWide(code)));
  ASSERT_TRUE(Keys(L"Return"));
  ASSERT_TRUE(WaitForPage("profiles")) << Page();
  ASSERT_TRUE(Enabled(16));
  PromptClicker prompts(L"joined-remove-prompt");
  ASSERT_TRUE(ClickAction(16));
  ASSERT_TRUE(WaitClosed()) << Window()->AutomationStateJson();
  ASSERT_EQ(prompts.titles.size(), 1u);
  EXPECT_EQ(prompts.titles[0], I18nString("settings.sync.remove.title"));
  // The device left: setting up again starts by joining the account.
  EXPECT_EQ(second.BeginSetup(), ServiceDevice::Route::kChooseJoin);
  EXPECT_EQ(first.BeginSetup(), ServiceDevice::Route::kDone) << "the first device is untouched";
}

}  // namespace
}  // namespace ixo_client
