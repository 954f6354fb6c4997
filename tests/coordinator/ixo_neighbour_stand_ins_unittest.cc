#include "ixo_neighbour_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "common/ixo_test_util.h"
#include "ixo_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_engine_sync_bridge.h"
#include "ixo_menu.h"
#include "ixo_modal_loop.h"
#include "ixo_space_manager.h"
#include "ixo_stand_in_framework.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// The engine's own sync hears only change notices and asks back.
class EngineSyncBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ixo_engine::IxoStandInFramework::Options options;
    options.show_windows = false;
    engine_ = std::make_unique<ixo_engine::IxoStandInFramework>(options, nullptr);
    bridge_.Bind(engine_.get(), [this] {
      ++tokens_asked_;
      return std::string("token-7");
    });
  }
  // The notices since the last call, in order.
  std::vector<std::string> Notices() {
    std::vector<std::string> out(engine_->handoffs().begin() + static_cast<long>(seen_),
                                 engine_->handoffs().end());
    seen_ = engine_->handoffs().size();
    return out;
  }

  std::unique_ptr<ixo_engine::IxoStandInFramework> engine_;
  EngineSyncBridge bridge_;
  int tokens_asked_ = 0;
  size_t seen_ = 0;
};

const char kAccountNotice[] = "{\"op\":\"SyncBridgeStart\"}";
const char kKeysNotice[] = "{\"op\":\"SyncKeysChanged\"}";

TEST_F(EngineSyncBridgeTest, AccountPublicationsNotifyOnlyOnChange) {
  std::string subject = "untouched";
  EXPECT_EQ(bridge_.AccountState(&subject, nullptr), 0) << "nothing published yet";
  EXPECT_EQ(bridge_.CurrentToken(), "");
  bridge_.SetAccountState(kSyncSignedIn, "sub-1", "a@example.org");
  EXPECT_EQ(Notices(), (std::vector<std::string>{kAccountNotice, kKeysNotice}));
  bridge_.SetAccountState(kSyncSignedIn, "sub-1", "a@example.org");
  EXPECT_TRUE(Notices().empty()) << "the same account twice notifies once";
  EXPECT_EQ(bridge_.CurrentToken(), "token-7");
  std::string email;
  EXPECT_EQ(bridge_.AccountState(&subject, &email), kSyncSignedIn);
  EXPECT_EQ(subject, "sub-1");
  EXPECT_EQ(email, "a@example.org");
  bridge_.NotifyAccountChanged();
  EXPECT_EQ(Notices(), std::vector<std::string>{kAccountNotice});

  bridge_.SetProfileKey("Default", {"uuid-1", std::string(64, 'a')});
  EXPECT_EQ(Notices(), std::vector<std::string>{kKeysNotice});
  bridge_.SetAccountState(kSyncSignedOut, "ignored", "ignored");
  EXPECT_EQ(Notices(), (std::vector<std::string>{kAccountNotice, kKeysNotice}));
  std::string uuid = "untouched";
  EXPECT_FALSE(bridge_.ProfileStrings("Default", &uuid, nullptr)) << "keys cleared at sign-out";
  EXPECT_EQ(bridge_.AccountState(&subject, &email), kSyncSignedOut);
  const int asked = tokens_asked_;
  EXPECT_EQ(bridge_.CurrentToken(), "");
  EXPECT_EQ(tokens_asked_, asked) << "no token is fetched while signed out";
}

TEST_F(EngineSyncBridgeTest, ProfileKeysChangeOnlyWhenTheyDiffer) {
  bridge_.SetAccountState(kSyncSignedIn, "sub", "e");
  Notices();
  const IxoSyncBridgeAccess::ProfileKey key{"uuid-1", std::string(64, 'b')};
  bridge_.SetProfileKey("", key);
  bridge_.SetProfileKey("Default", key);
  bridge_.SetProfileKey("Default", key);
  EXPECT_EQ(Notices(), std::vector<std::string>{kKeysNotice});
  std::string uuid, passphrase;
  ASSERT_TRUE(bridge_.ProfileStrings("Default", &uuid, &passphrase));
  EXPECT_EQ(uuid, "uuid-1");
  EXPECT_EQ(passphrase, std::string(64, 'b'));
  bridge_.ReplaceProfileKeys({{"Default", key}});
  EXPECT_TRUE(Notices().empty());
  bridge_.ReplaceProfileKeys({{"Default", key}, {"Work", {"uuid-2", std::string(64, 'c')}}});
  EXPECT_EQ(Notices(), std::vector<std::string>{kKeysNotice});
  bridge_.SetProfileKey("Work", {"uuid-2", ""});
  EXPECT_EQ(Notices(), std::vector<std::string>{kKeysNotice});
  EXPECT_FALSE(bridge_.ProfileStrings("Work", &uuid, &passphrase));
  bridge_.SetProfileKey("Work", {"uuid-2", ""});
  EXPECT_TRUE(Notices().empty()) << "nothing to remove";
  bridge_.ClearProfileKeys();
  bridge_.ClearProfileKeys();
  EXPECT_EQ(Notices(), std::vector<std::string>{kKeysNotice});

  bridge_.ForwardHint("account-1", "bookmarks", {3, 2000}, "payload");
  const std::vector<std::string> hint = Notices();
  ASSERT_EQ(hint.size(), 1u);
  EXPECT_NE(hint[0].find("\"op\":\"ForwardSyncInvalidation\""), std::string::npos) << hint[0];
  EXPECT_NE(hint[0].find("\"dataTypes\":[3,2000]"), std::string::npos) << hint[0];
  EngineSyncBridge unbound;
  unbound.ForwardHint("a", "h", {1}, "p");  // dropped without an engine
  unbound.SetAccountState(kSyncSignedIn, "s", "e");
  EXPECT_EQ(unbound.AccountState(nullptr, nullptr), kSyncSignedIn);
}

TEST(IxoBuiltInWindowToolkitTest, MenuAppearanceChangesOnlyWhenTheFlagChanges) {
  ResetMenuDarkModeForTesting();
  IxoBuiltInWindowToolkit toolkit;
  const int before = MenuDarkModeApplyCountForTesting();
  toolkit.SetMenuAppearance(true);
  EXPECT_EQ(MenuDarkModeApplyCountForTesting(), before + 1);
  toolkit.SetMenuAppearance(true);
  EXPECT_EQ(MenuDarkModeApplyCountForTesting(), before + 1) << "same flag, nothing applied";
  toolkit.SetMenuAppearance(false);
  EXPECT_EQ(MenuDarkModeApplyCountForTesting(), before + 2);
  ResetMenuDarkModeForTesting();
}

class BuiltInNeighboursTest : public ::testing::Test {
 protected:
  void TearDown() override {
    coordinator_.reset();
    // The built-in toolkit lent the framework to the process-wide modal scope.
    SetModalFramework(nullptr);
    engine_.reset();
    RestoreTestLogging();
  }
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  void Ready() {
    coordinator_ = std::make_unique<IxoCoordinator>();
    ixo_engine::IxoStandInFramework::Options options;
    options.show_windows = false;
    engine_ = std::make_unique<ixo_engine::IxoStandInFramework>(options, coordinator_->delegate());
    ASSERT_TRUE(engine_->Start());
    coordinator_->OnFrameworkReady(engine_.get(), WideToUtf8(dir_.path()).c_str());
  }

  ixo_test::TempDir dir_;
  std::unique_ptr<IxoCoordinator> coordinator_;
  std::unique_ptr<ixo_engine::IxoStandInFramework> engine_;
};

TEST_F(BuiltInNeighboursTest, ReadyCoordinatorWithStandInsIsSignedOutAndHasTheSpaceManager) {
  Ready();
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kStoresLoaded));
  std::string server = "untouched";
  std::string account = "untouched";
  EXPECT_EQ(coordinator_->engine_events().SyncAccountState(&server, &account), kSyncSignedOut);
  EXPECT_EQ(server, "untouched");
  EXPECT_EQ(coordinator_->engine_events().SyncBearerToken(), "");
  // The first publication told the engine's sync to ask again.
  EXPECT_NE(std::find(engine_->handoffs().begin(), engine_->handoffs().end(),
                      "{\"op\":\"SyncBridgeStart\"}"),
            engine_->handoffs().end());
  EXPECT_TRUE(coordinator_->services().space_manager().Exists());
  // With a Space manager the publish is deferred to the control window.
  EXPECT_EQ(coordinator_->publish_flags(), 3u);
  EXPECT_FALSE(coordinator_->services().surfaces().HasOpenPeek());
  // The profile service is the real one and lists the engine's profiles.
  EXPECT_EQ(coordinator_->services().profiles().ListProfiles(),
            (std::vector<ProfileEntry>{{"Default", "Person 1"}}));
}

TEST_F(BuiltInNeighboursTest, TheSpaceManagerLoadsSavesAndPublishesThroughTheCoordinator) {
  Ready();
  IxoSpaceManagerService& service = coordinator_->services().space_manager();
  IxoSpaceManager* manager = service.manager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(service.DefaultSpaceId(), "default-space");
  // Loading an empty account created the default Space's row.
  ASSERT_NE(coordinator_->local_store().FindSpace("default-space"), nullptr);
  Pump();
  EXPECT_NE(engine_->spaces_json().find("\"id\":\"default-space\""), std::string::npos)
      << engine_->spaces_json();

  // An edit asks for the deferred save, whose flush writes the row and
  // publishes the list again.
  ASSERT_TRUE(manager->RenameSpace("default-space", "Everyday"));
  EXPECT_NE(coordinator_->dirty_stores() & (1u << kStoreSpaces), 0u);
  coordinator_->FlushDeferredSaves();
  EXPECT_EQ(coordinator_->local_store().FindSpace("default-space")->name, "Everyday");
  Pump();
  EXPECT_NE(engine_->spaces_json().find("Everyday"), std::string::npos) << engine_->spaces_json();
}

}  // namespace
}  // namespace ixo_client
