// The pinned-tab kind, the URL-rule kind and the synced preferences in one
// engine per device, in the order the key service's worker builds them,
// through the tests' sync server: one round carries all three.
#include <gtest/gtest.h>

#include "ixo_local_store.h"
#include "ixo_preferences.h"
#include "ixo_sync_pin_kind.h"
#include "ixo_sync_store_device.h"
#include "ixo_sync_test_server.h"
#include "ixo_sync_url_rule_kind.h"
#include "ixo_syncable_settings.h"

namespace ixo_client::sync {
namespace {

// The kinds hold pointers to the access objects and table files, and members are built in the
// order of their declaration, so pins and rules must stay declared after what they point to.
struct FullDevice : SyncStoreDevice {
  FullDevice(const std::string& base_url, const std::string& client_id)
      : SyncStoreDevice(base_url, client_id, std::vector<uint8_t>(32, 0x55)),
        prefs([] {}),
        sidecar(dir.Child(L"IxoSyncSidecars.json")),
        pins_file(dir.Child(L"pins-cursors.json")),
        rules_file(dir.Child(L"urlrules-cursors.json")),
        pin_access(Runner(), StoreHooks()),
        rule_access(Runner(), StoreHooks()),
        pins(&pin_access, &pins_file, [client_id] { return client_id + "-pin"; }),
        rules(&rule_access, &rules_file) {
    // Called in the body, not in the initializer list, because it passes on pointers to members
    // that must all exist by then.
    Build({&pins, &rules}, IxoSyncableSettings(&prefs, Runner(), &sidecar, IxoSyncSettingsHooks{}));
  }
  // The engine belongs to the base class and would otherwise be destroyed after the members here,
  // while still pointing to the kinds, preferences and files.
  ~FullDevice() override { engine.reset(); }

  IxoPreferences prefs;
  IxoSyncSidecarFile sidecar;
  OwnedTableFile pins_file;
  OwnedTableFile rules_file;
  IxoSyncPinAccess pin_access;
  IxoSyncUrlRuleAccess rule_access;
  PinOwnedKind pins;
  UrlRuleOwnedKind rules;
};

class IxoSyncKindsTogetherTest : public ixo_sync_test::SyncServerTest {};

TEST_F(IxoSyncKindsTogetherTest, OneRoundCarriesPinsRulesAndPreferences) {
  FullDevice a(server_->BaseUrl(), "device-a");
  FullDevice b(server_->BaseUrl(), "device-b");
  ASSERT_EQ(a.open_result, 0);
  ASSERT_EQ(b.open_result, 0);
  // Both devices finish a first full round before anything changes, so the edits below travel in
  // the later local-change rounds.
  a.engine->RunFullRound();
  b.engine->RunFullRound();

  ASSERT_TRUE(a.ChangeAndSave([](LocalStore& store) {
    LocalStoreItem pin;
    pin.guid = "pin-1";
    pin.type = kItemPinnedTab;
    pin.title = "Mail";
    pin.url = "https://mail.example/";
    pin.profileId = "Default";
    pin.createdDate = 10;
    store.PutItem(pin);
    LocalStoreUrlRule rule;
    rule.id = "rule-local";
    rule.syncId = "rule-1";
    rule.spaceId = kMemoryKindSpace;
    rule.host = "mail.example";
    rule.createdDate = 10;
    rule.pendingLocalEdit = true;
    store.PutUrlRule(rule);
  }));
  // The preferences are touched on the device's UI thread, here and when they are read back.
  a.ui.RunOnUiAndWait([&] { a.prefs.SetNewTabsAtTop(true); });
  // The order matters: a has to send its changes before b's round can fetch them.
  a.engine->RunLocalChangeRound();
  b.engine->RunLocalChangeRound();

  bool pin_arrived = false;
  size_t rules_arrived = 0;
  bool pref_arrived = false;
  b.ui.RunOnUiAndWait([&] {
    for (const auto& [guid, item] : b.store->items()) {
      // b may store the pin under a guid of its own making, so it is recognized by its lineage id,
      // or by its guid where no lineage id is set.
      pin_arrived |= item.type == kItemPinnedTab && item.title == "Mail" &&
                     item.pinLineageId.value_or(guid) == "pin-1";
    }
    for (const LocalStoreUrlRule& rule : b.store->UrlRules(false)) {
      // Counted instead of noted as a flag, so a rule that landed twice would fail the test.
      rules_arrived += rule.syncId == "rule-1" && rule.host == "mail.example";
    }
    pref_arrived = b.prefs.NewTabsAtTop();
  });
  EXPECT_TRUE(pin_arrived);
  EXPECT_EQ(rules_arrived, 1u);
  EXPECT_TRUE(pref_arrived);
  EXPECT_EQ(b.engine->kind_statistics().at("pins").landed, 1);
  EXPECT_EQ(b.engine->kind_statistics().at("urlrules").landed, 1);
}

}  // namespace
}  // namespace ixo_client::sync
