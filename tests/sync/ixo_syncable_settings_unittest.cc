// The synced preferences: each of the thirteen travels from one device's
// real preferences to another's through the real engine and the tests' sync
// server (a table of cases); values this device cannot apply as they are
// (an unknown theme, "default") are held and reported until the user picks
// another; bad values are refused; reads made when the user-interface
// thread does not run the closure yield nothing.
#include "ixo_syncable_settings.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/ixo_test_util.h"
#include "ixo_local_store.h"
#include "ixo_preferences.h"
#include "ixo_sync_command_transport.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_marker_file.h"
#include "ixo_sync_sidecar_file.h"
#include "ixo_sync_state_file.h"
#include "ixo_sync_test_server.h"
#include "ixo_sync_test_space_access.h"
#include "ixo_sync_test_ui_thread.h"

namespace ixo_client::sync {
namespace {

// Both devices' key sources are built from these same bytes.
const std::vector<uint8_t> kKey(32, 0x53);

// Also used to hand text to settings of another kind, which must refuse it.
SettingValue Text(const std::string& text) {
  SettingValue value;
  value.SetString(text);
  return value;
}

SettingValue Number(int64_t number) {
  SettingValue value;
  value.SetInt64(number);
  return value;
}

// One device's preferences, sidecar and settings list on its own
// user-interface thread.
struct SettingsDevice {
  // The callbacks and the settings list capture this device's address, so a device must stay where
  // it was constructed and not be copied or moved.
  SettingsDevice() : prefs([this] { ++saves; }), sidecar(dir.Child(L"IxoSyncSidecars.json")) {
    IxoSyncSettingsHooks hooks;
    // As the coordinator's: a scope equal to the current one changes nothing.
    hooks.applyPinnedTabScope = [this](const std::string& scope) {
      // Text that does not parse and a scope that is already set both return before anything is
      // counted, so applied_scopes lists real changes only.
      PinnedScope parsed = PinnedScope::kProfile;
      if (!ParsePinnedTabScope(scope, parsed) ||
          static_cast<int>(parsed) == prefs.data().pinned_tab_scope) {
        return;
      }
      // Adds 1 only when the hook runs on the user-interface thread, so a call from the worker
      // leaves the count short and fails the test that checks it.
      on_ui_calls += std::this_thread::get_id() == ui.id();
      // The hook itself has to store the scope, because reading the setting later reports what the
      // preferences hold.
      prefs.SetPinnedTabScope(parsed);
      applied_scopes.push_back(scope);
    };
    // Returning nothing means that the Space does not exist on this device yet; tests make one
    // arrive by adding it to local_spaces.
    hooks.resolveSpaceUuid = [this](const std::string& uuid) -> std::optional<std::string> {
      auto it = local_spaces.find(uuid);
      if (it == local_spaces.end()) return std::nullopt;
      return it->second;
    };
    // Receives the local Space id that resolveSpaceUuid returned, not the synced uuid.
    hooks.applyDefaultSpace = [this](const std::string& id) {
      on_ui_calls += std::this_thread::get_id() == ui.id();
      default_space = id;
    };
    // The closure runner returns false when the thread refuses the work, and a setting's read then
    // has no value to give.
    list = IxoSyncableSettings(
        &prefs, [this](const std::function<void()>& closure) { return ui.RunOnUiAndWait(closure); },
        &sidecar, hooks);
  }

  // Waits until the work is done, so callers can capture their locals by reference. A failed
  // ASSERT leaves only this helper and the test goes on, which is why callers start their locals
  // with a value that fails the later check.
  void OnUi(const std::function<void(IxoPreferences&)>& work) {
    ASSERT_TRUE(ui.RunOnUiAndWait([&] { work(prefs); }));
  }
  // The first setting is returned for an unknown key only because a reference has to be returned;
  // the failure is already recorded by then.
  const SyncableSetting& Setting(const std::string& key) {
    for (const SyncableSetting& setting : list) {
      if (setting.key == key) return setting;
    }
    ADD_FAILURE() << key;
    return list.front();
  }

  // Declaration order matters: the directory must exist before the sidecar takes a path in it, the
  // counter before the preferences whose callback raises it, and the list comes last because its
  // closures use everything above.
  ixo_test::TempDir dir;
  ixo_sync_test::TestUiThread ui;
  int saves = 0;
  IxoPreferences prefs;
  IxoSyncSidecarFile sidecar;
  std::map<std::string, std::string> local_spaces;
  std::vector<std::string> applied_scopes;
  std::optional<std::string> default_space;
  int on_ui_calls = 0;
  std::vector<SyncableSetting> list;
};

struct SyncedDevice : SettingsDevice {
  // The base is complete before these members are built, so the directory and the filled settings
  // list can be used here. The marker and state files lie in the same temporary directory as the
  // sidecar.
  SyncedDevice(const std::string& base_url, const std::string& client_id)
      : transport(base_url, [] { return std::string("sync-test-token"); }, nullptr),
        client(&transport, [client_id] { return client_id; }),
        marker(dir.Child(L"marker.json")),
        state(dir.Child(L"state.json")) {
    SyncEngineConfig config;
    // The engine gets pointers to this object's members and owns none of them, so they must
    // outlive it.
    config.transport = &client;
    config.keySource = &key;
    config.markerStore = &marker;
    config.stateStore = &state;
    // Stamps and held values share the sidecar, as in the product.
    config.stampFile = &sidecar;
    // The engine works on a copy of the list whose closures reach the same preferences and
    // sidecar, so Setting() on the device sees what a round has written.
    config.settings = list;
    config.nowMs = [] { return ixo_sync_test::WallClockNowMs(); };
    config.clientVersion = "windows/1.0.0";
    config.newUuid = [] { return std::string("00000000-0000-4000-8000-000000000002"); };
    engine = std::make_unique<IxoSyncEngine>(std::move(config));
  }

  // The client holds a pointer to the transport and therefore has to be declared after it.
  SyncCommandTransport transport;
  SyncCommandClient client;
  ixo_sync_test::FixedSyncKey key{kKey};
  SyncMarkerFile marker;
  SyncStateFile state;
  // Declared last so that it is destroyed first, while everything its config points to still
  // exists.
  std::unique_ptr<IxoSyncEngine> engine;
};

// A preference changed on A and what B must show afterwards.
struct SyncedPreferenceCase {
  // The change must move the preference away from its default, because the test demands that
  // arrived is false on B before anything is sent.
  const char* key;
  std::function<void(IxoPreferences&)> change;
  std::function<bool(const IxoPreferences&)> arrived;
};

// Eleven of the thirteen settings are here; the default Space and the pinned scope act through
// hooks and have a test of their own. The table is built on first use, and tests address it by
// index.
const std::vector<SyncedPreferenceCase>& Cases() {
  static const std::vector<SyncedPreferenceCase> cases = {
      {"openNewTabPageOnCmdT", [](IxoPreferences& p) { p.SetCommandTMode(1); },
       [](const IxoPreferences& p) { return p.data().command_t_mode == 1; }},
      {"newTabsAtTop", [](IxoPreferences& p) { p.SetNewTabsAtTop(true); },
       [](const IxoPreferences& p) { return p.NewTabsAtTop(); }},
      {"alwaysShowURLPath", [](IxoPreferences& p) { p.SetAlwaysShowUrlPath(true); },
       [](const IxoPreferences& p) { return p.AlwaysShowUrlPath(); }},
      {"alwaysShowBookmarkBar", [](IxoPreferences& p) { p.SetAlwaysShowBookmarkBar(true); },
       [](const IxoPreferences& p) { return p.AlwaysShowBookmarkBar(); }},
      {"showBookmarkBarOnNewTabPage",
       [](IxoPreferences& p) { p.SetShowBookmarkBarOnNewTabPage(false); },
       [](const IxoPreferences& p) { return !p.ShowBookmarkBarOnNewTabPage(); }},
      {"suppressCloseIncognitoSpaceWarning",
       [](IxoPreferences& p) { p.SetSuppressCloseIncognitoSpaceWarning(true); },
       [](const IxoPreferences& p) { return p.SuppressCloseIncognitoSpaceWarning(); }},
      {"layoutMode", [](IxoPreferences& p) { p.SetLayoutMode(static_cast<IxoShellLayoutMode>(2)); },
       [](const IxoPreferences& p) { return p.LayoutMode() == 2; }},
      {"autoPictureInPictureMode", [](IxoPreferences& p) { p.SetAutoPictureInPictureMode("off"); },
       [](const IxoPreferences& p) { return p.data().auto_picture_in_picture_mode == "off"; }},
      {"IxoUserAppearanceChoice", [](IxoPreferences& p) { p.SetUserAppearanceChoice(2); },
       [](const IxoPreferences& p) { return p.UserAppearanceChoice() == 2; }},
      {"IxoCurrentThemeId", [](IxoPreferences& p) { p.SetCurrentThemeId("mint"); },
       [](const IxoPreferences& p) { return p.CurrentThemeId() == "mint"; }},
      {"IxoSelectionTintEnabled", [](IxoPreferences& p) { p.SetSelectionTintEnabled(false); },
       [](const IxoPreferences& p) { return !p.data().selection_tint_enabled; }},
  };
  return cases;
}

class IxoSyncableSettingsExchangeTest : public ixo_sync_test::SyncServerTest,
                                        public ::testing::WithParamInterface<size_t> {};

TEST_P(IxoSyncableSettingsExchangeTest, APreferenceChangedOnOneDeviceAppearsOnTheOther) {
  const SyncedPreferenceCase& c = Cases()[GetParam()];
  SyncedDevice a(server_->BaseUrl(), "device-a");
  SyncedDevice b(server_->BaseUrl(), "device-b");
  // Both devices finish a full round first, so that the later settings rounds carry just the one
  // change.
  a.engine->RunFullRound();
  b.engine->RunFullRound();
  ASSERT_EQ(a.engine->last_round().outcome, RoundOutcome::kOk);
  // Starts as true so that the check below fails if the closure did not run; after starts as false
  // for the same reason.
  bool before = true;
  b.OnUi([&](IxoPreferences& p) { before = c.arrived(p); });
  ASSERT_FALSE(before) << c.key;

  a.OnUi(c.change);
  // A has to go first: its round puts the change on the server, and B's round fetches it from
  // there.
  a.engine->RunSettingsRound();
  b.engine->RunSettingsRound();
  bool after = false;
  b.OnUi([&](IxoPreferences& p) { after = c.arrived(p); });
  EXPECT_TRUE(after) << c.key;
  // Compares the encoded values as well, since arrived looks only at the preference and not at
  // what B would report in its next round.
  EXPECT_EQ(b.Setting(c.key).read()->Encoded(), a.Setting(c.key).read()->Encoded()) << c.key;
}

// The end of the range is exclusive, giving indexes 0 to 10. It must be raised by hand when a case
// is added to the table, or the new case does not run.
INSTANTIATE_TEST_SUITE_P(EachPreference, IxoSyncableSettingsExchangeTest,
                         ::testing::Range<size_t>(0, 11));

class IxoSyncableSettingsServerTest : public ixo_sync_test::SyncServerTest {};

// The scope is set in A's preferences and the default Space through A's sidecar mirror, so neither
// hook is needed on the sending side; on B both values must come in through the hooks.
TEST_F(IxoSyncableSettingsServerTest, TheDefaultSpaceAndThePinnedScopeFollowThroughTheirHooks) {
  SyncedDevice a(server_->BaseUrl(), "device-a");
  SyncedDevice b(server_->BaseUrl(), "device-b");
  a.engine->RunFullRound();
  b.engine->RunFullRound();

  ASSERT_TRUE(a.sidecar.Set(kDefaultSpaceMirrorKey, "uuid-work"));
  a.OnUi([](IxoPreferences& p) { p.SetPinnedTabScope(PinnedScope::kSpace); });
  a.engine->RunSettingsRound();
  b.engine->RunSettingsRound();
  EXPECT_EQ(b.applied_scopes, (std::vector<std::string>{"space"}));
  // The Space has not arrived on B: the mirror is kept, nothing applied.
  EXPECT_EQ(b.sidecar.Get(kDefaultSpaceMirrorKey), "uuid-work");
  EXPECT_FALSE(b.default_space);

  // Once it exists, the end of the next round makes it the default.
  b.local_spaces["uuid-work"] = "space-7";
  // A has sent nothing new, so it is the hook at the end of the round that looks at the kept
  // mirror again and now finds a local id.
  b.engine->RunSettingsRound();
  EXPECT_EQ(b.default_space, "space-7");
  // One call for the scope and one for the default Space, both on the user-interface thread. A
  // scope applied again in the second round would not be counted, because the hook returns early
  // when it is unchanged.
  EXPECT_EQ(b.on_ui_calls, 2);
}

// Only the default Space needs work at the end of a round, because its uuid may arrive before the
// Space it names; hence the single hook, on the first entry.
TEST(IxoSyncableSettingsTest, TheListHoldsTheThirteenKeysInOrder) {
  SettingsDevice device;
  std::vector<std::string> keys;
  int round_hooks = 0;
  for (const SyncableSetting& setting : device.list) {
    keys.push_back(setting.key);
    round_hooks += setting.roundEnded ? 1 : 0;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "IxoDefaultSpaceUuid", "IxoPinnedTabScope", "openNewTabPageOnCmdT",
                      "newTabsAtTop", "alwaysShowURLPath", "alwaysShowBookmarkBar",
                      "showBookmarkBarOnNewTabPage", "suppressCloseIncognitoSpaceWarning",
                      "layoutMode", "autoPictureInPictureMode", "IxoUserAppearanceChoice",
                      "IxoCurrentThemeId", "IxoSelectionTintEnabled"}));
  EXPECT_EQ(round_hooks, 1);
  EXPECT_TRUE(device.list.front().roundEnded);
}

TEST(IxoSyncableSettingsTest, ThemesThisDeviceCannotApplyAreHeldUntilTheUserPicksAnother) {
  SettingsDevice device;
  const SyncableSetting& theme = device.Setting("IxoCurrentThemeId");
  device.OnUi([](IxoPreferences& p) { p.SetCurrentThemeId("mint"); });

  // "default" is applied as the local theme "pure", while the setting goes on reporting "default".
  // Reporting "pure" would send this device's substitute to the others as if the user had picked
  // it.
  theme.write(Text("default"));
  std::string local;
  device.OnUi([&](IxoPreferences& p) { local = p.CurrentThemeId(); });
  EXPECT_EQ(local, "pure");
  EXPECT_EQ(theme.read()->string_value, "default");
  // Read twice because a read can also release a hold; one that is still valid has to survive it.
  EXPECT_EQ(theme.read()->string_value, "default");

  // The user picks a theme: the hold goes and the new theme is reported.
  device.OnUi([](IxoPreferences& p) { p.SetCurrentThemeId("iris"); });
  // This read compares the current theme with the one noted when the hold began, finds "iris"
  // instead, and deletes both entries. The two checks after it therefore depend on the read having
  // happened.
  EXPECT_EQ(theme.read()->string_value, "iris");
  EXPECT_FALSE(device.sidecar.Get("IxoCurrentThemeId.ixoSyncHeld"));
  EXPECT_FALSE(device.sidecar.Get("IxoCurrentThemeId.ixoSyncHeldLocal"));

  // A theme this build lacks leaves the local one and is reported as synced.
  theme.write(Text("aurora-2031"));
  device.OnUi([&](IxoPreferences& p) { local = p.CurrentThemeId(); });
  EXPECT_EQ(local, "iris");
  EXPECT_EQ(theme.read()->string_value, "aurora-2031");
  // The local half records which theme was active when the hold began; as long as that is still
  // the theme, the held value is reported.
  EXPECT_EQ(device.sidecar.Get("IxoCurrentThemeId.ixoSyncHeldLocal"), "iris");
  // A known theme applies and ends the hold.
  theme.write(Text("aqua"));
  device.OnUi([&](IxoPreferences& p) { local = p.CurrentThemeId(); });
  EXPECT_EQ(local, "aqua");
  EXPECT_EQ(theme.read()->string_value, "aqua");
  EXPECT_FALSE(device.sidecar.Get("IxoCurrentThemeId.ixoSyncHeld"));

  // A held entry without its local half is released by the next read.
  ASSERT_TRUE(device.sidecar.Set("IxoCurrentThemeId.ixoSyncHeld", "ghost"));
  // With no local theme to compare against, the hold cannot be judged, so the read drops it and
  // reports the real theme.
  EXPECT_EQ(theme.read()->string_value, "aqua");
  EXPECT_FALSE(device.sidecar.Get("IxoCurrentThemeId.ixoSyncHeld"));

  // A synced layout mode releases the layout mode's held entries.
  ASSERT_TRUE(device.sidecar.Set("layoutMode.ixoSyncHeld", "comfortable"));
  ASSERT_TRUE(device.sidecar.Set("layoutMode.ixoSyncHeldLocal", "performance"));
  // The local half equals the layout mode this new device starts with, "performance", so the hold
  // counts as valid and its value is reported.
  EXPECT_EQ(device.Setting("layoutMode").read()->string_value, "comfortable");
  // Writing a mode that can be applied replaces the reported value and removes the hold, or the
  // read would go on giving "comfortable".
  device.Setting("layoutMode").write(Text("balanced"));
  EXPECT_EQ(device.Setting("layoutMode").read()->string_value, "balanced");
  EXPECT_FALSE(device.sidecar.Get("layoutMode.ixoSyncHeld"));
}

TEST(IxoSyncableSettingsTest, ValuesOfTheWrongKindOrOutsideTheAcceptedSetChangeNothing) {
  SettingsDevice device;
  // Compared after the refused writes: not one of them may save the preferences, even if the
  // stored value would come out the same.
  const int saves_before = device.saves;
  device.Setting("IxoDefaultSpaceUuid").write(Text(""));
  device.Setting("IxoDefaultSpaceUuid").write(Number(4));
  EXPECT_FALSE(device.sidecar.Get(kDefaultSpaceMirrorKey));
  EXPECT_FALSE(device.Setting("IxoDefaultSpaceUuid").read());
  device.Setting("IxoPinnedTabScope").write(Text(""));
  // Names are matched with their case: "space" is the accepted scope, "Space" is not. "Balanced"
  // below is refused for the same reason.
  device.Setting("IxoPinnedTabScope").write(Text("Space"));
  EXPECT_TRUE(device.applied_scopes.empty());
  device.Setting("layoutMode").write(Text("Balanced"));
  device.Setting("layoutMode").write(Text("wide"));
  // One step beyond each end of the range: 0 is the starting value read back below, and 2 is
  // accepted in the exchange test.
  device.Setting("IxoUserAppearanceChoice").write(Number(3));
  device.Setting("IxoUserAppearanceChoice").write(Number(-1));
  device.Setting("autoPictureInPictureMode").write(Text("sometimes"));
  // The text "true" is not turned into a bool; the kind has to match.
  device.Setting("newTabsAtTop").write(Text("true"));
  device.Setting("IxoCurrentThemeId").write(Text(""));
  EXPECT_EQ(device.saves, saves_before);
  EXPECT_EQ(device.Setting("layoutMode").read()->string_value, "performance");
  EXPECT_EQ(device.Setting("IxoUserAppearanceChoice").read()->int64_value, 0);
  EXPECT_EQ(device.Setting("autoPictureInPictureMode").read()->string_value, "normal");
  EXPECT_EQ(device.Setting("openNewTabPageOnCmdT").read()->bool_value, true);
  // The scope goes on as text.
  device.Setting("IxoPinnedTabScope").write(Text("app"));
  EXPECT_EQ(device.applied_scopes, (std::vector<std::string>{"app"}));
  // Works because the hook stored the scope in the preferences, where the read finds it.
  EXPECT_EQ(device.Setting("IxoPinnedTabScope").read()->string_value, "app");

  // The command-T preference is stored inverted.
  device.Setting("openNewTabPageOnCmdT").write(Text("x"));
  SettingValue off;
  off.SetBool(false);
  // A synced false is stored as mode 1, and true is what the untouched preference reported above.
  // The text written just before has the wrong kind and is ignored.
  device.Setting("openNewTabPageOnCmdT").write(off);
  int mode = -1;
  device.OnUi([&](IxoPreferences& p) { mode = p.data().command_t_mode; });
  EXPECT_EQ(mode, 1);

  // The user-interface thread refusing: reads yield nothing, the mirror
  // is still read on the worker.
  ASSERT_TRUE(device.sidecar.Set(kDefaultSpaceMirrorKey, "default-space"));
  // From here on closures are turned away without running, so a setting that needs the preferences
  // returns no value at all rather than a default that could pass for the user's choice.
  device.ui.refuse = true;
  for (const SyncableSetting& setting : device.list) {
    if (setting.key == "IxoDefaultSpaceUuid") {
      EXPECT_EQ(setting.read()->string_value, "default-space");
    } else {
      EXPECT_FALSE(setting.read()) << setting.key;
    }
  }
  device.ui.refuse = false;
}

}  // namespace
}  // namespace ixo_client::sync
