// The Space access over a real Space manager and local store, whose
// user-interface thread is a real second thread: the row lists, the uuid
// map in the real key-state file, the changes sync makes, what a missing
// model or a refused hop answers, and pairing the account's profiles with
// local ones against the tests' key server.
#include "ixo_sync_space_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>

#include "common/ixo_test_util.h"
#include "ixo_account_storage.h"
#include "ixo_engine_window_cache.h"
#include "ixo_key_test_device.h"
#include "ixo_local_store.h"
#include "ixo_preferences.h"
#include "ixo_shell_table.h"
#include "ixo_space_manager.h"
#include "ixo_space_records.h"
#include "ixo_sync_test_server.h"
#include "ixo_sync_test_ui_thread.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using sync::LocalPresence;
using sync::ProfileRefreshOutcome;
using sync::ApplySpaceEntity;

// Takes the place of the window side for the manager: showing a Space does nothing, while
// deletions and profile changes are noted in the order they arrive.
class RecordingHost final : public SpaceManagerHost {
 public:
  void ShowSpaceInWindow(int64_t, const std::string&, const WindowRequest*) override {}
  void SpaceDeleted(const std::string& space) override { deleted.push_back(space); }
  void SpaceProfileChanged(const std::string& space, const std::string& profile) override {
    rebound.push_back(space + " " + profile);
  }
  std::vector<std::string> deleted;
  std::vector<std::string> rebound;
};

// Builds the whole chain for one test: local store, Space manager on the second thread, and the
// access that hops to that thread to reach the manager. The key-state file belongs to device_ and
// lies in its own folder, apart from the account folder dir_. The hooks given to the access count
// calls made on the wrong thread, so a test can end by expecting zero.
class IxoSyncSpaceAccessTest : public ixo_sync_test::SyncServerTest {
 protected:
  void SetUp() override {
    // The base comes first, because device_ takes its address from server_.
    SyncServerTest::SetUp();
    const std::wstring account = dir_.path();
    CreateDirectoryW((account + L"\\localDB").c_str(), nullptr);
    CreateDirectoryW((account + L"\\defaults").c_str(), nullptr);
    CreateDirectoryW((account + L"\\sync").c_str(), nullptr);
    store_ = std::make_unique<LocalStore>(LocalStoreDefaultHooks());
    ASSERT_EQ(store_->Open(WideToUtf8(account + L"\\localDB")), 0);
    device_ = std::make_unique<ixo_sync_test::KeyTestDevice>(server_->BaseUrl());
    // The model, and the account's defaults it reads, live on the
    // user-interface thread from the start.
    ui_.RunOnUiAndWait([this, account] {
      account_.Load(account);
      manager_ = std::make_unique<IxoSpaceManager>(shells_, windows_, preferences_, nullptr,
                                                   host_, *store_, account_, [] {});
    });
  }
  // The access goes first, as its hooks hand out manager_. The manager is then destroyed on the
  // thread it was made on; left to the fixture's destructor it would go on the test thread.
  void TearDown() override {
    access_.reset();
    ui_.RunOnUiAndWait([this] { manager_.reset(); });
  }

  std::wstring KeyStatePath() const { return device_->dir.Child(L"sync\\key_state.json"); }
  // The very object the access works with, so what a test sets here reaches the access without
  // rereading the file.
  keys::SyncKeyStateFile& key_state() { return device_->state; }

  // Spaces in the store, then loaded by the manager as at start-up.
  void LoadSpaces(const std::vector<std::pair<std::string, std::string>>& id_and_profile) {
    for (const auto& [id, profile] : id_and_profile) {
      ASSERT_TRUE(store_->AddSpace(id, profile, "Space " + id, "#123456", "ixo:ixo-icon-home",
                                   int64_t{1700000000000}));
    }
    ui_.RunOnUiAndWait([this] { manager_->Load(); });
  }

  // Makes a new access and drops the one before, so an earlier reference from here is dead after a
  // second call.
  IxoSyncSpaceAccess& Access(IxoSyncSpaceAccess::ProfileHooks hooks = {}) {
    access_ = std::make_unique<IxoSyncSpaceAccess>(
        &device_->state, &device_->mapping,
        [this](std::function<void()> closure) { return ui_.RunOnUiAndWait(closure); },
        [this]() -> IxoSpaceManager* {
          // The manager belongs to its own thread; a call from elsewhere raises the counter that
          // tests compare with 0.
          if (!ui_.OnThread()) ++off_thread_calls_;
          // Null plays the part of a model that is not there, while manager_ itself lives on.
          return model_available_ ? manager_.get() : nullptr;
        },
        [this] {
          if (!ui_.OnThread()) ++off_thread_calls_;
          return store_closed_;
        },
        [this] {
          if (!ui_.OnThread()) ++off_thread_calls_;
          ++profile_id_reads_;
          return std::set<std::string>{"Default", "Profile 2"};
        },
        std::move(hooks));
    return *access_;
  }

  // Writes each Space as id@order, for example work@1. No list and an empty list both give no
  // strings, so a test that must tell them apart looks at the optional itself.
  static std::vector<std::string> Ids(const std::optional<std::vector<LocalSpace>>& spaces) {
    std::vector<std::string> ids;
    for (const LocalSpace& space : spaces.value_or(std::vector<LocalSpace>())) {
      ids.push_back(space.id + "@" + std::to_string(space.order));
    }
    return ids;
  }
  // The manager's Spaces list and hidden list, read on its thread.
  std::vector<std::string> ModelIds() {
    // Filled by reference inside the hop, which works because the call waits. Hidden Spaces come
    // last, with the word hidden before their id. A refused hop would leave the list empty.
    std::vector<std::string> ids;
    ui_.RunOnUiAndWait([&] {
      for (const IxoSpace& space : manager_->spaces) ids.push_back(space.id);
      for (const IxoSpace& space : manager_->hiddenSpaces) ids.push_back("hidden " + space.id);
    });
    return ids;
  }

  ixo_test::TempDir dir_;
  ixo_sync_test::TestUiThread ui_;
  ShellTable shells_;
  EngineWindowCache windows_;
  IxoPreferences preferences_{[] {}};
  RecordingHost host_;
  std::unique_ptr<LocalStore> store_;
  IxoAccountStorage account_;
  // Declared after what it is built from, so those members outlive it.
  std::unique_ptr<IxoSpaceManager> manager_;
  std::unique_ptr<ixo_sync_test::KeyTestDevice> device_;
  std::unique_ptr<IxoSyncSpaceAccess> access_;
  bool model_available_ = true;
  bool store_closed_ = false;
  std::atomic<int> off_thread_calls_{0};
  int profile_id_reads_ = 0;
};

// Agent Spaces are those whose id starts with agentspace- including the hyphen: agentspace-7 and
// agentspace- go, agentspace stays. The order is counted after they are dropped, over visible and
// then hidden Spaces. home is therefore 3 in the syncable list as well, although agentspace at 2
// is missing there.
TEST_F(IxoSyncSpaceAccessTest, RowListsDropAgentSpacesAndKeepTheFullListsIndices) {
  LoadSpaces({{"default-space", "Default"},
              {"agentspace-7", "Default"},
              {"work", "Profile 2"},
              {"agentspace-", "Default"},
              {"agentspace", "Default"},
              {"home", "Profile 3"},
              {"old", "Profile 2"}});
  // Default gets no uuid, so agentspace, which uses it, drops out of the syncable list while
  // default-space stays in.
  ASSERT_TRUE(
      key_state().SetProfileGlobalUuids({{"Profile 2", "p2-uuid"}, {"Profile 3", "p3-uuid"}}));
  ui_.RunOnUiAndWait([this] { manager_->SetHiddenSpaceIds({"old"}); });
  IxoSyncSpaceAccess& access = Access();
  EXPECT_EQ(Ids(access.AllSpaces()),
            (std::vector<std::string>{"default-space@0", "work@1", "agentspace@2", "home@3",
                                      "old@4"}));
  EXPECT_EQ(Ids(access.VisibleSpaces()),
            (std::vector<std::string>{"default-space@0", "work@1", "agentspace@2", "home@3"}));
  // The default Space without a profile uuid; others only with one, at
  // their places in the full list.
  EXPECT_EQ(Ids(access.SyncableSpaces()),
            (std::vector<std::string>{"default-space@0", "work@1", "home@3"}));
  const std::optional<std::vector<LocalSpace>> all = access.AllSpaces();
  ASSERT_TRUE(all);
  EXPECT_EQ((*all)[1].profileId, "Profile 2");
  EXPECT_EQ((*all)[1].name, "Space work");
  EXPECT_EQ((*all)[1].colorHex, "#123456");
  EXPECT_EQ((*all)[1].createdDate, 1700000000000);
  EXPECT_FALSE((*all)[1].themeId);  // an empty theme id is none
  for (const char* id : {"agentspace-7", "agentspace-", "nowhere"}) {
    EXPECT_EQ(access.LocalSpacePresence(id), LocalPresence::kAbsent) << id;
  }
  EXPECT_EQ(access.LocalSpacePresence("old"), LocalPresence::kKnown);
  EXPECT_EQ(access.LocalSpacePresence("agentspace"), LocalPresence::kKnown);
  EXPECT_EQ(off_thread_calls_.load(), 0);
}

// Hidden Spaces are listed after visible ones, so default-space moves from 0 to 1. The syncable
// list ends empty: default-space is hidden, and work uses a profile with no uuid.
TEST_F(IxoSyncSpaceAccessTest, AHiddenDefaultSpaceIsNeitherVisibleNorSyncable) {
  LoadSpaces({{"default-space", "Default"}, {"work", "Default"}});
  ui_.RunOnUiAndWait([this] { manager_->SetHiddenSpaceIds({"default-space"}); });
  IxoSyncSpaceAccess& access = Access();
  EXPECT_EQ(Ids(access.AllSpaces()), (std::vector<std::string>{"work@0", "default-space@1"}));
  EXPECT_EQ(Ids(access.VisibleSpaces()), std::vector<std::string>{"work@0"});
  EXPECT_EQ(Ids(access.SyncableSpaces()), std::vector<std::string>());
}

TEST_F(IxoSyncSpaceAccessTest, IncognitoSpacesAreNeverListed) {
  LoadSpaces({{"default-space", "Default"}});
  std::string incognito;
  ui_.RunOnUiAndWait([&] { incognito = manager_->CreateIncognitoSpace(); });
  ASSERT_FALSE(incognito.empty());
  IxoSyncSpaceAccess& access = Access();
  EXPECT_EQ(Ids(access.AllSpaces()), std::vector<std::string>{"default-space@0"});
  EXPECT_EQ(access.LocalSpacePresence(incognito), LocalPresence::kAbsent);
}

// default-space maps to itself without a stored pair. Another id gets a random uuid on the first
// EnsureGlobalUuid, and later calls return the same one.
TEST_F(IxoSyncSpaceAccessTest, TheDefaultSpaceIsItsOwnUuidAndOthersGetStoredRandomOnes) {
  IxoSyncSpaceAccess& access = Access();
  EXPECT_EQ(access.GlobalUuidFor("default-space"), "default-space");
  EXPECT_EQ(access.LocalIdForGlobalUuid("default-space"), "default-space");
  EXPECT_EQ(access.EnsureGlobalUuid("default-space"), "default-space");
  EXPECT_FALSE(ixo_test::FileExists(KeyStatePath()));  // nothing stored for it

  EXPECT_FALSE(access.GlobalUuidFor("work"));
  const std::optional<std::string> uuid = access.EnsureGlobalUuid("work");
  ASSERT_TRUE(uuid);
  ASSERT_EQ(uuid->size(), 36u);
  // In the 8-4-4-4-12 text form, position 14 is the version digit, and 4 means a random uuid.
  EXPECT_EQ((*uuid)[14], '4');
  for (char c : *uuid) EXPECT_TRUE(c == '-' || isdigit(c) || (c >= 'a' && c <= 'f')) << *uuid;
  EXPECT_EQ(access.EnsureGlobalUuid("work"), uuid);
  EXPECT_EQ(access.GlobalUuidFor("work"), uuid);
  EXPECT_EQ(access.LocalIdForGlobalUuid(*uuid), "work");
  // Kept in the key-state file, read afresh by a new object.
  keys::SyncKeyStateFile reread(KeyStatePath());
  EXPECT_EQ(reread.SpaceGlobalUuids(), (std::map<std::string, std::string>{{"work", *uuid}}));
  EXPECT_EQ(access.GlobalUuidMap(), reread.SpaceGlobalUuids());
}

// A pair is refused when a side is reserved, empty or taken. work may not be bound a second time,
// even to its own uuid, and u-work may not gain a second Space.
TEST_F(IxoSyncSpaceAccessTest, BindingRefusesReservedAndTakenSidesAndLeavesTheFileAlone) {
  IxoSyncSpaceAccess& access = Access();
  ASSERT_TRUE(access.BindGlobalUuid("work", "u-work"));
  ASSERT_TRUE(access.BindGlobalUuid("b-home", "u-shared"));
  const std::string before = ixo_test::ReadFileBytes(KeyStatePath());
  const std::pair<const char*, const char*> refused[] = {
      {"home", "incognito-space"}, {"home", "default-space"}, {"", "u-new"},
      {"default-space", "u-new"},  {"work", "u-new"},         {"work", "u-work"},
      {"home", "u-work"},
  };
  for (const auto& [local, global] : refused) {
    EXPECT_FALSE(access.BindGlobalUuid(local, global)) << local << " " << global;
  }
  EXPECT_EQ(ixo_test::ReadFileBytes(KeyStatePath()), before);
  // The first local id in byte order answers for a uuid.
  ASSERT_TRUE(key_state().SetSpaceGlobalUuids(
      {{"z-space", "u-twice"}, {"a-space", "u-twice"}, {"work", "u-work"}}));
  // BindGlobalUuid refuses a second id for one uuid, so the test put this case straight into the
  // key state. a-space wins over z-space although it was listed later.
  EXPECT_EQ(access.LocalIdForGlobalUuid("u-twice"), "a-space");
  EXPECT_FALSE(access.LocalIdForGlobalUuid("u-none"));

  // Forgetting an id that is not there writes nothing.
  const std::string kept = ixo_test::ReadFileBytes(KeyStatePath());
  access.UnbindGlobalUuid("missing");
  EXPECT_EQ(ixo_test::ReadFileBytes(KeyStatePath()), kept);
  // Unbinding frees both sides, so the very pair refused above can be bound again.
  access.UnbindGlobalUuid("work");
  EXPECT_FALSE(access.GlobalUuidFor("work"));
  EXPECT_TRUE(access.BindGlobalUuid("work", "u-work"));
}

// No uuid may be handed out unless it was saved. One that was used and then lost would later be
// replaced by a different random one, and the same Space would have gone by two.
TEST_F(IxoSyncSpaceAccessTest, AKeyStateFileThatCannotBeSavedMintsAndBindsNothing) {
  IxoSyncSpaceAccess& access = Access();
  // A folder where the file's temporary copy goes makes every save fail.
  CreateDirectoryW(device_->dir.Child(L"sync").c_str(), nullptr);
  ASSERT_TRUE(CreateDirectoryW((KeyStatePath() + L".tmp").c_str(), nullptr));
  EXPECT_FALSE(access.EnsureGlobalUuid("work"));
  EXPECT_FALSE(access.GlobalUuidFor("work"));
  EXPECT_FALSE(access.BindGlobalUuid("work", "u-work"));
}

// With the hop refused, nothing can be said about the model. Reads give no list instead of an
// empty one, and presence is unknown instead of absent, since a caller could take absent for a
// deletion.
TEST_F(IxoSyncSpaceAccessTest, ARefusedHopAnswersUnknownAndChangesNothing) {
  LoadSpaces({{"default-space", "Default"}, {"work", "Default"}});
  IxoSyncSpaceAccess& access = Access();
  ui_.refuse = true;
  EXPECT_FALSE(access.AllSpaces());
  EXPECT_FALSE(access.SyncableSpaces());
  EXPECT_FALSE(access.VisibleSpaces());
  // A refused hop does not count as a closed store, so the failure is not transient.
  EXPECT_FALSE(access.ReadFailureIsTransient());
  EXPECT_EQ(access.LocalSpacePresence("work"), LocalPresence::kUnknown);
  EXPECT_EQ(access.IsKnownLocalProfile("Default"), LocalPresence::kUnknown);
  EXPECT_FALSE(access.Hide("work"));
  EXPECT_FALSE(access.Update("work", std::string("Renamed"), std::nullopt, std::nullopt,
                             std::nullopt));
  EXPECT_FALSE(access.Purge("work"));
  EXPECT_FALSE(access.ApplyOrder({"work", "default-space"}));
  // Lifted before ModelIds, which needs the hop itself, as TearDown does.
  ui_.refuse = false;
  EXPECT_EQ(ModelIds(), (std::vector<std::string>{"default-space", "work"}));
  EXPECT_EQ(access.AllSpaces()->at(1).name, "Space work");
}

// ReadFailureIsTransient tells about the last read. It is true when the model was missing because
// the store was closed; a read that fails for another cause, or one that succeeds, turns it back
// to false.
TEST_F(IxoSyncSpaceAccessTest, AMissingModelTellsAClosedStoreFromOtherReasons) {
  LoadSpaces({{"default-space", "Default"}});
  IxoSyncSpaceAccess& access = Access();
  model_available_ = false;
  store_closed_ = true;
  EXPECT_FALSE(access.AllSpaces());
  EXPECT_TRUE(access.ReadFailureIsTransient());
  EXPECT_EQ(access.LocalSpacePresence("default-space"), LocalPresence::kUnknown);
  EXPECT_FALSE(access.ApplyThemeState("default-space", std::nullopt, 0.5, std::nullopt));
  store_closed_ = false;  // e.g. another account signed in
  EXPECT_FALSE(access.VisibleSpaces());
  EXPECT_FALSE(access.ReadFailureIsTransient());
  store_closed_ = true;
  EXPECT_FALSE(access.VisibleSpaces());
  model_available_ = true;
  EXPECT_TRUE(access.VisibleSpaces());
  EXPECT_FALSE(access.ReadFailureIsTransient());  // a good read clears it
  EXPECT_EQ(off_thread_calls_.load(), 0);
}

TEST_F(IxoSyncSpaceAccessTest, LocalProfilesAreAskedOnTheUserInterfaceThread) {
  IxoSyncSpaceAccess& access = Access();
  EXPECT_EQ(access.IsKnownLocalProfile("Default"), LocalPresence::kKnown);
  EXPECT_EQ(access.IsKnownLocalProfile("Profile 2"), LocalPresence::kKnown);
  EXPECT_EQ(access.IsKnownLocalProfile("Profile 9"), LocalPresence::kAbsent);
  // Three questions, three reads: the set of profile ids is not kept between calls.
  EXPECT_EQ(profile_id_reads_, 3);
  EXPECT_EQ(off_thread_calls_.load(), 0);
  EXPECT_EQ(access.DefaultProfileName(), "Default");
  EXPECT_FALSE(access.DefersTombstone("work"));

  // Two local profiles share one uuid here. Profile 3 finds p-x, but the way back gives Profile 2,
  // the first in byte order. Forgetting Profile 2 lets Profile 3 answer.
  ASSERT_TRUE(key_state().SetProfileGlobalUuids({{"Profile 3", "p-x"}, {"Profile 2", "p-x"}}));
  EXPECT_EQ(access.ProfileUuidFor("Profile 3"), "p-x");
  EXPECT_EQ(access.LocalProfileFor("p-x"), "Profile 2");
  EXPECT_FALSE(access.ProfileUuidFor("Default"));
  access.ForgetProfileMapping("Profile 2");
  EXPECT_EQ(access.LocalProfileFor("p-x"), "Profile 3");
  EXPECT_EQ(keys::SyncKeyStateFile(KeyStatePath()).ProfileGlobalUuids(),
            (std::map<std::string, std::string>{{"Profile 3", "p-x"}}));
}

// One model goes through the changes in turn, so later steps rest on earlier ones: from-sync gets
// order 3 because three Spaces were loaded before it. Repeating a rebind, a hide or a purge
// succeeds, while repeating a create does not.
TEST_F(IxoSyncSpaceAccessTest, ChangesReachTheModelAndTheLocalStore) {
  LoadSpaces({{"default-space", "Default"}, {"work", "Default"}, {"home", "Default"}});
  IxoSyncSpaceAccess& access = Access();

  LocalSpace created;
  created.id = "from-sync";
  created.profileId = "Profile 2";
  created.name = "Synced";
  created.colorHex = "#abcdef";
  created.iconName = "ixo:ixo-icon-home";
  created.order = 0;  // not used: a new Space goes last
  created.createdDate = 1600000000000;
  created.themeId = "aurora";
  ASSERT_TRUE(access.Create(created));
  EXPECT_FALSE(access.Create(created));  // the id exists now
  created.id = "agentspace-sync";
  EXPECT_FALSE(access.Create(created));
  std::optional<std::vector<LocalSpace>> all = access.AllSpaces();
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 4u);
  EXPECT_EQ(all->back().id, "from-sync");
  EXPECT_EQ(all->back().order, 3);
  EXPECT_EQ(all->back().themeId, "aurora");
  EXPECT_EQ(all->back().createdDate, 1600000000000);
  ASSERT_TRUE(store_->FindSpace("from-sync"));
  EXPECT_EQ(store_->FindSpace("from-sync")->profileId, "Profile 2");

  // In Update an absent value means leave alone, so the colour stays #123456.
  ASSERT_TRUE(access.Update("work", std::string("Renamed"), std::nullopt,
                            std::string("not an icon"), std::nullopt));
  EXPECT_EQ(store_->FindSpace("work")->name, "Renamed");
  EXPECT_EQ(store_->FindSpace("work")->colorHex, "#123456");
  // The model shows a usable icon; the row keeps what sync sent.
  std::string shown_icon;
  // Read from the manager and not the store, because the model swaps an icon name it cannot use
  // while the row keeps it.
  ui_.RunOnUiAndWait([&] { shown_icon = manager_->spaces[1].iconName; });
  EXPECT_EQ(shown_icon, "ixo:ixo-icon-view-grid-add");
  EXPECT_FALSE(access.Update("nowhere", std::string("x"), std::nullopt, std::nullopt,
                             std::nullopt));

  // For theme values absent means clear, the opposite of Update, so a caller has to pass whatever
  // it wants kept.
  ASSERT_TRUE(access.ApplyThemeState("home", std::string("dusk"), 0.35, std::nullopt));
  all = access.AllSpaces();
  EXPECT_EQ(all->at(2).themeId, "dusk");
  EXPECT_EQ(all->at(2).lightOverlayOpacity, 0.35);
  EXPECT_FALSE(all->at(2).darkOverlayOpacity);
  // Absent values clear what is stored.
  ASSERT_TRUE(access.ApplyThemeState("home", std::nullopt, std::nullopt, std::nullopt));
  all = access.AllSpaces();
  EXPECT_FALSE(all->at(2).themeId);
  EXPECT_FALSE(all->at(2).lightOverlayOpacity);

  ASSERT_TRUE(access.Rebind("home", "Profile 2"));
  EXPECT_EQ(store_->FindSpace("home")->profileId, "Profile 2");
  EXPECT_TRUE(access.Rebind("home", "Profile 2"));  // already so

  // An order has to name the visible Spaces in full, and this one lacks default-space and
  // from-sync. An extra id, such as unknown in the next call, is passed over.
  EXPECT_FALSE(access.ApplyOrder({"home", "work"}));  // not every visible Space
  ASSERT_TRUE(access.ApplyOrder({"from-sync", "home", "default-space", "work", "unknown"}));
  EXPECT_EQ(ModelIds(),
            (std::vector<std::string>{"from-sync", "home", "default-space", "work"}));

  ASSERT_TRUE(access.Hide("work"));
  EXPECT_TRUE(access.Hide("work"));  // already hidden
  EXPECT_FALSE(access.Hide("nowhere"));
  EXPECT_EQ(ModelIds(), (std::vector<std::string>{"from-sync", "home", "default-space",
                                                  "hidden work"}));
  EXPECT_EQ(Ids(access.VisibleSpaces()),
            (std::vector<std::string>{"from-sync@0", "home@1", "default-space@2"}));

  ASSERT_TRUE(access.Purge("work"));
  EXPECT_FALSE(store_->FindSpace("work"));
  EXPECT_EQ(access.LocalSpacePresence("work"), LocalPresence::kAbsent);
  // A Space that is gone already is a success for Purge, whereas Hide and Update refuse an id they
  // do not find.
  EXPECT_TRUE(access.Purge("work"));  // gone already
  // Starts as true, so false can come only from the read on the user-interface thread.
  bool flag_left_set = true;
  ui_.RunOnUiAndWait([&] { flag_left_set = manager_->applying_sync_change(); });
  EXPECT_FALSE(flag_left_set);
  EXPECT_EQ(off_thread_calls_.load(), 0);
}

// No Space is loaded: the uuid map alone decides which rows have a local side. u-gone is hidden
// but maps to nothing, u-live is neither hidden nor deleted, and default-space needs no entry
// because it is its own uuid.
TEST_F(IxoSyncSpaceAccessTest, HiddenOrDeletedRowsWithALocalSpaceArePublished) {
  IxoSyncSpaceAccess& access = Access();
  ASSERT_TRUE(key_state().SetSpaceGlobalUuids({{"work", "u-work"}, {"home", "u-home"},
                                              {"live", "u-live"}}));
  sync::SpaceSyncTable table;
  table.rows["u-work"].hidden = true;
  table.rows["u-home"].deletedAtMs = 5;
  table.rows["u-live"];
  table.rows["u-gone"].hidden = true;  // no local Space any more
  table.rows["default-space"].hidden = true;
  EXPECT_EQ(HiddenLocalSpaceIds(access, table),
            (std::set<std::string>{"default-space", "home", "work"}));
}

// Arriving records applied through this access to the real model.
SyncFieldValue TextValue(const std::string& text) { return SyncFieldValue::FromString(text); }
// Records carry opacities as whole thousandths: 350 becomes 0.35, and -1 stands for none.
SyncFieldValue Thousandths(int64_t value) {
  SyncFieldValue field;
  field.SetInt64(value);
  return field;
}

// A record without a current Space is created under the bound id, or under one from new_id if none
// is bound. The call returns the id used, or nothing when no profile is given or the model
// refuses.
TEST_F(IxoSyncSpaceAccessTest, ANewRecordCreatesItsSpaceWithThemeAndOpacities) {
  LoadSpaces({{"default-space", "Default"}});
  IxoSyncSpaceAccess& access = Access();
  SpaceEntity record;
  record.id = "u-travel";
  record.name.EmplaceMove(TextValue("Travel"));
  record.colorHex.EmplaceMove(TextValue("#aabbcc"));
  record.iconName.EmplaceMove(TextValue("ixo:ixo-icon-home"));
  record.themeId.EmplaceMove(TextValue("aurora"));
  record.lightOverlayOpacity.EmplaceMove(Thousandths(350));
  record.darkOverlayOpacity.EmplaceMove(Thousandths(-1));
  auto new_id = [] { return std::string("NEW-ID"); };
  // Without a local profile nothing is made.
  EXPECT_FALSE(ApplySpaceEntity(record, std::nullopt, std::nullopt, std::nullopt, access, new_id,
                                777));
  EXPECT_EQ(ModelIds(), std::vector<std::string>{"default-space"});

  EXPECT_EQ(ApplySpaceEntity(record, std::nullopt, std::nullopt, std::string("Default"), access,
                             new_id, 777),
            "NEW-ID");
  std::optional<std::vector<LocalSpace>> all = access.AllSpaces();
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 2u);
  const LocalSpace& made = all->back();
  EXPECT_EQ(made.id, "NEW-ID");
  EXPECT_EQ(made.name, "Travel");
  EXPECT_EQ(made.themeId, "aurora");
  EXPECT_EQ(made.lightOverlayOpacity, 0.35);
  // The -1 in the record means no opacity, unlike a missing field, which is read as 0.0.
  EXPECT_FALSE(made.darkOverlayOpacity);
  EXPECT_EQ(made.createdDate, 777);  // no time in the record: now

  // A bound local id is used; an absent opacity field is 0.0.
  record.id = "u-second";
  record.lightOverlayOpacity.reset();
  EXPECT_EQ(ApplySpaceEntity(record, std::nullopt, std::string("bound-id"),
                             std::string("Default"), access, new_id, 777),
            "bound-id");
  EXPECT_EQ(access.AllSpaces()->back().lightOverlayOpacity, 0.0);
  // The model refusing the Space ends the call.
  EXPECT_FALSE(ApplySpaceEntity(record, std::nullopt, std::string("agentspace-1"),
                                std::string("Default"), access, new_id, 777));
}

// The Space starts with a theme and both opacities at 0.5 so that the effects show: a name field
// that is not text gives an empty name, an empty theme id removes the theme, 200 gives 0.2, and
// the missing dark opacity becomes 0.0. With no time in the record, the date becomes 999, the time
// passed in.
TEST_F(IxoSyncSpaceAccessTest, AnExistingSpaceTakesTheRecordsValuesAndProfile) {
  LoadSpaces({{"default-space", "Default"}, {"work", "Default"}});
  IxoSyncSpaceAccess& access = Access();
  ASSERT_TRUE(access.ApplyThemeState("work", std::string("dusk"), 0.5, 0.5));
  const LocalSpace current = access.AllSpaces()->at(1);
  SpaceEntity record;
  record.id = "u-work";
  record.name.EmplaceMove(Thousandths(3));  // not text: an empty name
  record.colorHex.EmplaceMove(TextValue(current.colorHex));
  record.iconName.EmplaceMove(TextValue(current.iconName));
  record.themeId.EmplaceMove(TextValue(""));  // no theme any more
  record.lightOverlayOpacity.EmplaceMove(Thousandths(200));
  // With a current Space no new id is needed, so the id maker may be null.
  EXPECT_EQ(ApplySpaceEntity(record, current, std::nullopt, std::string("Profile 2"), access,
                             nullptr, 999),
            "work");
  const LocalSpace after = access.AllSpaces()->at(1);
  EXPECT_EQ(after.name, "");
  EXPECT_FALSE(after.themeId);
  EXPECT_EQ(after.lightOverlayOpacity, 0.2);
  EXPECT_EQ(after.darkOverlayOpacity, 0.0);
  EXPECT_EQ(after.createdDate, 999);
  EXPECT_EQ(after.profileId, "Profile 2");
  EXPECT_EQ(store_->FindSpace("work")->profileId, "Profile 2");
}

// For default-space the record's theme and the given profile are ignored, while its opacities are
// taken. The first call repeats the opacity already there, 100 for 0.1; the second changes it to
// 0.3 and has to write that without losing aurora.
TEST_F(IxoSyncSpaceAccessTest, TheDefaultSpaceKeepsItsThemeAndProfile) {
  LoadSpaces({{"default-space", "Default"}, {"work", "Default"}});
  IxoSyncSpaceAccess& access = Access();
  ASSERT_TRUE(access.ApplyThemeState("default-space", std::string("aurora"), 0.1, std::nullopt));
  const LocalSpace current = access.AllSpaces()->at(0);
  SpaceEntity record;
  record.id = "default-space";
  record.name.EmplaceMove(TextValue(current.name));
  record.colorHex.EmplaceMove(TextValue(current.colorHex));
  record.iconName.EmplaceMove(TextValue(current.iconName));
  record.themeId.EmplaceMove(TextValue("other"));
  record.lightOverlayOpacity.EmplaceMove(Thousandths(100));
  record.darkOverlayOpacity.EmplaceMove(Thousandths(-1));
  record.createdAtMs = current.createdDate;
  EXPECT_EQ(ApplySpaceEntity(record, current, std::nullopt, std::string("Profile 2"), access,
                             nullptr, 999),
            "default-space");
  LocalSpace after = access.AllSpaces()->at(0);
  EXPECT_EQ(after.themeId, "aurora");
  EXPECT_EQ(after.profileId, "Default");
  record.lightOverlayOpacity.EmplaceMove(Thousandths(300));
  // current is still the copy from the start, with opacity 0.1, so 300 differs from it. An
  // existing Space can do without a profile.
  ASSERT_TRUE(ApplySpaceEntity(record, current, std::nullopt, std::nullopt, access, nullptr, 999));
  after = access.AllSpaces()->at(0);
  EXPECT_EQ(after.lightOverlayOpacity, 0.3);
  EXPECT_EQ(after.themeId, "aurora");
}

// Pairing: another device of the account publishes profiles on the tests'
// key server; this device pairs them with its local profiles.
class IxoSyncProfilePairingTest : public IxoSyncSpaceAccessTest {
 protected:
  // publisher_ opens the account and gets its recovery code, and device_ joins with that code, so
  // the two share the account's profiles through one server. The account has to exist before the
  // join.
  void SetUp() override {
    IxoSyncSpaceAccessTest::SetUp();
    publisher_ = std::make_unique<ixo_sync_test::KeyTestDevice>(server_->BaseUrl());
    std::string code;
    ASSERT_TRUE(publisher_->ring.InitializeAccount(&code).ok());
    ASSERT_TRUE(device_->ring.JoinWithRecoveryCode(code).ok());
  }

  // Returns the uuid of the published profile, which tests look for in Pairings(). The false marks
  // it as not the default one. EXPECT is used because ASSERT cannot stand in a function that
  // returns a value.
  std::string Publish(const std::string& publisher_local_id, const std::string& name) {
    keys::ProfileKeyEntry entry;
    EXPECT_TRUE(publisher_->mapping.PublishProfile(publisher_local_id, name, false, &entry).ok());
    return entry.uuid;
  }

  IxoSyncSpaceAccess& PairingAccess() {
    IxoSyncSpaceAccess::ProfileHooks hooks;
    // Returns a copy of locals_ as it is at the call, so a test can add or remove profiles between
    // two refreshes.
    hooks.listLocalProfiles = [this] {
      if (!ui_.OnThread()) ++off_thread_calls_;
      ++list_calls_;
      return locals_;
    };
    // Ids count on from 10: the first request gives Profile 11, the second Profile 12, whether or
    // not the first was paired. With answer_at_once_ the profile is in locals_ before done runs.
    // Otherwise the request is noted and the answer kept in late_answers_, while locals_ stays as
    // it is.
    hooks.createLocalProfile = [this](const std::string& name,
                                      std::function<void(const std::string&)> done) {
      if (!ui_.OnThread()) ++off_thread_calls_;
      created_names_.push_back(name);
      const std::string id = "Profile " + std::to_string(10 + created_names_.size());
      if (answer_at_once_) {
        locals_.push_back({id, name, false});
        done(id);
      } else {
        late_answers_.push_back([done, id] { done(id); });
      }
    };
    hooks.onProfilesBound = [this] {
      if (ui_.OnThread()) ++off_thread_calls_;  // the worker's, not the UI's
      ++bound_calls_;
    };
    return Access(std::move(hooks));
  }

  // Creations answer only when the test says; a call waits 20 ms for one,
  // and the pairing's clock reads `now_ns`.
  void SlowCreationAccess(const int64_t* now_ns) {
    answer_at_once_ = false;
    PairingAccess();
    // 600000 ms is 600 s, the time after which an unanswered creation is given up. The clock reads
    // through the pointer, so changing the test's variable moves time on without waiting.
    access_->SetProfileCreationTimingForTesting(std::chrono::milliseconds(20),
                                                std::chrono::milliseconds(600000),
                                                [now_ns] { return *now_ns; });
  }
  int32_t Refresh() { return access_->RefreshAccountProfiles(); }
  static int32_t Outcome(ProfileRefreshOutcome outcome) { return static_cast<int32_t>(outcome); }
  std::map<std::string, std::string> Pairings() { return device_->mapping.Mappings(); }

  std::unique_ptr<ixo_sync_test::KeyTestDevice> publisher_;
  std::vector<keys::LocalProfile> locals_{{"Default", "Person 1", true}};
  std::vector<std::string> created_names_;
  std::vector<std::function<void()>> late_answers_;
  bool answer_at_once_ = true;
  int list_calls_ = 0;
  int bound_calls_ = 0;
};

// Names are matched without regard to case: work on the account pairs with Work here, and no
// profile is created. bound_calls_ rises when a call stored a pairing, not when there was nothing
// to do.
TEST_F(IxoSyncProfilePairingTest, AnUnpairedLocalProfileOfTheSameNameIsAdopted) {
  const std::string work = Publish("Profile 7", "work");
  locals_.push_back({"Profile 2", "Work", false});
  PairingAccess();
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kChanged));
  EXPECT_EQ(Pairings(), (std::map<std::string, std::string>{{"Profile 2", work}}));
  EXPECT_TRUE(created_names_.empty());
  EXPECT_EQ(bound_calls_, 1);
  EXPECT_EQ(access_->ProfileUuidFor("Profile 2"), work);
  // Everything is paired now: the local profiles are not even read.
  const int lists = list_calls_;
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kUnchanged));
  EXPECT_EQ(list_calls_, lists);
  EXPECT_EQ(bound_calls_, 1);
  EXPECT_EQ(off_thread_calls_.load(), 0);
}

// A local profile that is paired already cannot be adopted, yet its name is still taken. Work
// belongs to Profile 2 and work 2 clashes regardless of case, so the first free name is Work 3.
TEST_F(IxoSyncProfilePairingTest, WithoutAMatchAProfileIsCreatedUnderAFreeName) {
  const std::string other = Publish("Profile 6", "Elsewhere");
  const std::string work = Publish("Profile 7", "Work");
  ASSERT_TRUE(device_->mapping.SaveMapping("Profile 2", other));
  locals_.push_back({"Profile 2", "Work", false});  // paired to another profile
  locals_.push_back({"Profile 3", "work 2", false});
  PairingAccess();
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kChanged));
  EXPECT_EQ(created_names_, std::vector<std::string>{"Work 3"});
  EXPECT_EQ(Pairings().at("Profile 11"), work);
  EXPECT_EQ(bound_calls_, 1);
}

TEST_F(IxoSyncProfilePairingTest, TwoAccountProfilesOfOneNameShareItOut) {
  std::vector<std::string> homes = {Publish("Profile 6", "Home"), Publish("Profile 7", "Home")};
  // Account profiles of one name are served in uuid order, so sorting tells which one gets the
  // local Home. The other needs a new profile, whose name moves on to Home 2.
  std::sort(homes.begin(), homes.end());
  locals_.push_back({"Profile 2", "Home", false});
  PairingAccess();
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kChanged));
  EXPECT_EQ(Pairings().at("Profile 2"), homes[0]);
  EXPECT_EQ(created_names_, std::vector<std::string>{"Home 2"});
  EXPECT_EQ(Pairings().at("Profile 11"), homes[1]);
}

// Four profiles have a match by name, so the second call stores the one left over. The bound hook
// runs once for a call, not once for a pairing: four pairings, two runs.
TEST_F(IxoSyncProfilePairingTest, AtMostThreePairingsAreStoredPerCall) {
  for (int i = 0; i < 4; ++i) {
    const std::string name = "Team " + std::to_string(i);
    Publish("Profile " + std::to_string(20 + i), name);
    locals_.push_back({"Profile " + std::to_string(2 + i), name, false});
  }
  PairingAccess();
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kChanged));
  EXPECT_EQ(Pairings().size(), 3u);
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kChanged));
  EXPECT_EQ(Pairings().size(), 4u);
  EXPECT_TRUE(created_names_.empty());
  EXPECT_EQ(bound_calls_, 2);
}

// The first call asks for the profile, waits 20 ms and returns unchanged with the request
// remembered. At 300 s, within the 600 s limit, it does not ask again, since that could make two
// profiles called Work. Once the answer is in, the next call stores the pairing.
TEST_F(IxoSyncProfilePairingTest, ALateCreationIsPairedByALaterCallWithoutCreatingAgain) {
  const std::string work = Publish("Profile 7", "Work");
  int64_t now_ns = 0;
  SlowCreationAccess(&now_ns);
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kUnchanged));
  EXPECT_EQ(created_names_, std::vector<std::string>{"Work"});
  // Still unanswered within the give-up time: passed over, nothing new made.
  now_ns = int64_t{300} * 1000000000;
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kUnchanged));
  EXPECT_EQ(created_names_.size(), 1u);
  // The engine made it meanwhile.
  locals_.push_back({"Profile 11", "Work", false});
  ui_.RunOnUiAndWait([&] { late_answers_.at(0)(); });
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kChanged));
  EXPECT_EQ(Pairings(), (std::map<std::string, std::string>{{"Profile 11", work}}));
  EXPECT_EQ(created_names_.size(), 1u);
}

TEST_F(IxoSyncProfilePairingTest, ACreationThatNeverAnswersIsGivenUpAndTriedAgain) {
  Publish("Profile 7", "Work");
  int64_t now_ns = 0;
  SlowCreationAccess(&now_ns);
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kUnchanged));
  // One second past the 600 s limit, so the old request is dropped and a second one made. That one
  // goes unanswered too, hence the outcome is still unchanged.
  now_ns = int64_t{601} * 1000000000;
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kUnchanged));
  EXPECT_EQ(created_names_, (std::vector<std::string>{"Work", "Work"}));
}

// Creation and pairing can come apart when the key state cannot be saved. The made profile is then
// remembered, and the next call pairs it without creating another, provided that it is still in
// the local list.
TEST_F(IxoSyncProfilePairingTest, ACreatedProfileWaitsForItsPairingUnlessItWasDeleted) {
  const std::string work = Publish("Profile 7", "Work");
  PairingAccess();
  // The pairing cannot be saved: the created profile is kept for later.
  CreateDirectoryW(device_->dir.Child(L"sync").c_str(), nullptr);
  const std::wstring blocker = KeyStatePath() + L".tmp";
  ASSERT_TRUE(CreateDirectoryW(blocker.c_str(), nullptr));
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kUnchanged));
  EXPECT_EQ(created_names_, std::vector<std::string>{"Work"});
  ASSERT_TRUE(RemoveDirectoryW(blocker.c_str()));
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kChanged));
  EXPECT_EQ(created_names_.size(), 1u);  // the same profile, not another
  EXPECT_EQ(Pairings(), (std::map<std::string, std::string>{{"Profile 11", work}}));

  // Once more, but the made profile is gone before it is paired.
  const std::string team = Publish("Profile 8", "Team");
  ASSERT_TRUE(CreateDirectoryW(blocker.c_str(), nullptr));
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kUnchanged));
  ASSERT_TRUE(RemoveDirectoryW(blocker.c_str()));
  // Two requests so far make this 10 + 2, Profile 12; taking it off the list stands for its
  // deletion.
  ASSERT_EQ(locals_.back().id, "Profile 12");
  locals_.pop_back();
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kChanged));
  EXPECT_EQ(created_names_, (std::vector<std::string>{"Work", "Team", "Team"}));
  // The third request gives Profile 13. Pairing the remembered Profile 12 would tie the account
  // profile to a local one that no longer exists.
  EXPECT_EQ(Pairings().at("Profile 13"), team);
  EXPECT_FALSE(Pairings().count("Profile 12"));
}

// A matching name is not enough for the local default profile: the account profile also has to be
// published as a default one. Until then it stays unpaired, and no local profile is created for
// it.
TEST_F(IxoSyncProfilePairingTest, TheDefaultProfileAdoptsOnlyAProfileThatMayBeDefault) {
  keys::ProfileKeyEntry entry;
  ASSERT_TRUE(publisher_->mapping.PublishProfile("Profile 5", "Person 1", false, &entry).ok());
  PairingAccess();  // "Default" is named "Person 1" here
  // A profile marked as not the default one is not the local default's.
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kUnchanged));
  EXPECT_TRUE(Pairings().empty());
  EXPECT_TRUE(created_names_.empty());
  // entry is filled again here, so the uuid compared below is that of the profile published as
  // default.
  ASSERT_TRUE(publisher_->mapping.PublishProfile("Default", "Person 1", true, &entry).ok());
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kChanged));
  EXPECT_EQ(Pairings().at("Default"), entry.uuid);
}

// Without hooks the call is skipped, while a refused hop or an account that cannot be listed
// counts as a failure.
TEST_F(IxoSyncProfilePairingTest, MissingHooksSkipAndAnUnreachableAccountFails) {
  Publish("Profile 7", "Work");
  Access();
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kSkipped));
  PairingAccess();
  ui_.refuse = true;  // the local profiles cannot be read
  EXPECT_EQ(Refresh(), Outcome(ProfileRefreshOutcome::kFailed));
  ui_.refuse = false;
  // A device that never joined the account cannot list its profiles.
  ixo_sync_test::KeyTestDevice stranger(server_->BaseUrl());
  // Both hooks are set so that the call is not skipped and gets as far as the account.
  IxoSyncSpaceAccess::ProfileHooks hooks;
  hooks.listLocalProfiles = [] { return std::vector<keys::LocalProfile>(); };
  hooks.createLocalProfile = [](const std::string&, std::function<void(const std::string&)>) {};
  // The model, store and profile-id functions are null, since this refresh fails without needing
  // them.
  IxoSyncSpaceAccess outsider(&stranger.state, &stranger.mapping,
                              [this](std::function<void()> c) { return ui_.RunOnUiAndWait(c); },
                              nullptr, nullptr, nullptr, std::move(hooks));
  EXPECT_EQ(outsider.RefreshAccountProfiles(), Outcome(ProfileRefreshOutcome::kFailed));
}

}  // namespace
}  // namespace ixo_client
