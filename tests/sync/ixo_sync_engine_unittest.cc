// The engine's state rules without a server: integer parsing, the
// wall-clock offset, the hybrid clock, the unreadable-settings record, the
// stamping of local settings, and what construction reads of the stores.
#include "ixo_sync_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <memory>

#include "common/ixo_test_util.h"
#include "ixo_sync_marker_file.h"
#include "ixo_sync_sidecar_file.h"
#include "ixo_sync_state_file.h"

namespace ixo_client::sync {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// The strict parser takes an optional minus and digits, with nothing before or after, and gives no
// value for the rest. The lenient one turns each of those refusals into 0, so its callers cannot
// tell a bad text from a real zero. 9223372036854775808 is one above the maximum and is refused,
// not clamped.
TEST(IxoSyncEngineStateTest, IntegerTextParsesStrictlyAndLeniently) {
  struct Case {
    const char* text;
    std::optional<int64_t> strict;
    int64_t lenient;
  } cases[] = {
      {"12", 12, 12},
      {"-7", -7, -7},
      {"0", 0, 0},
      {"12a", std::nullopt, 0},
      {"-", std::nullopt, 0},
      {"", std::nullopt, 0},
      {"+5", std::nullopt, 0},
      {" 5", std::nullopt, 0},
      {"9223372036854775807", kMax, kMax},
      {"-9223372036854775808", kMin, kMin},
      {"9223372036854775808", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDecimalInt64(c.text), c.strict) << c.text;
    EXPECT_EQ(ParseLenientInt64(c.text), c.lenient) << c.text;
  }
}

// The offset is server minus local time, or 0 while the two differ by at most 300000 ms. A server
// 300001 ms ahead gives the whole 300001, not just the part past the limit. In the last two rows
// the difference does not fit in 64 bits and stops at the nearest end.
TEST(IxoSyncEngineStateTest, WallClockOffsetIgnoresFiveMinutesEitherWay) {
  struct Case {
    int64_t server, now, offset;
  } cases[] = {
      {1000000 + 299999, 1000000, 0},
      {1000000 + 300000, 1000000, 0},
      {1000000 + 300001, 1000000, 300001},
      {1000000 - 300001, 1000000, -300001},
      {1000000 - 299999, 1000000, 0},
      {kMax, -10, kMax},  // saturates instead of wrapping
      {kMin, 10, kMin},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WallClockOffsetFor(c.server, c.now), c.offset) << c.server << " " << c.now;
  }
}

// The next stamp is the larger of hlc + 1 and now + offset, with both sums held inside the 64-bit
// range. For 100, 500 and 1000 that is max(101, 1500) = 1500; with an offset of -450 it is
// max(101, 50) = 101. In the last row the wall clock sum stops at the minimum, so -5 + 1 = -4
// wins. At the top the stamp can no longer grow and repeats.
TEST(IxoSyncEngineStateTest, HybridClockMovesPastBothTheLastStampAndTheWallClock) {
  struct Case {
    int64_t hlc, now, offset, next;
  } cases[] = {
      {0, 500, 0, 500},
      {900, 500, 0, 901},
      {500, 500, 0, 501},
      {100, 500, 1000, 1500},
      {100, 500, -450, 101},
      {kMax, 5, 0, kMax},          // never wraps at the top
      {0, kMax - 1, 10, kMax},     // the sum saturates
      {-5, kMin + 1, -10, -4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextHybridStamp(c.hlc, c.now, c.offset), c.next) << c.hlc << " " << c.now;
  }
}

// The first two line feeds cut the text into three fields, and any later one belongs to the third,
// as in the last row. Two line feeds with nothing after them give two empty fields, while fewer
// than two give no record at all.
TEST(IxoSyncEngineStateTest, UnreadableSettingsRecordNeedsTwoLineFeeds) {
  struct Case {
    const char* text;
    std::optional<UnreadableSettingsRecord> record;
  } cases[] = {
      {"tombstone\n\n", UnreadableSettingsRecord{"tombstone", "", ""}},
      {"tombstone\n", std::nullopt},
      {"tombstone", std::nullopt},
      {"", std::nullopt},
      {"tombstone\nabc", std::nullopt},
      {"ciphertext could not be opened\nab12\nwindows/1.0\nx",
       UnreadableSettingsRecord{"ciphertext could not be opened", "ab12", "windows/1.0\nx"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseUnreadableSettings(c.text), c.record) << c.text;
}

TEST(IxoSyncEngineStateTest, MetadataKeysAreTheEightInTheirOrder) {
  // The keys are also the names used in the state file, so a changed spelling would leave values
  // already stored there unread.
  EXPECT_EQ(EngineMetadataKeys(),
            (std::vector<std::string>{"ixo.sync.entityId", "ixo.sync.version",
                                      "ixo.sync.lastEntity", "ixo.sync.tombstoneRounds",
                                      "ixo.sync.hasAdopted", "ixo.sync.unreadableSettings",
                                      "ixo.sync.hlcMax", "ixo.sync.wallClockOffsetMs"}));
  EXPECT_EQ(SettingsClientTagHash().size(), 28u);
}

// Leaves updatedAtMs at its default; tests that depend on the stamp set it themselves.
SettingValue StringValue(const std::string& text) {
  SettingValue value;
  value.SetString(text);
  return value;
}

class IxoSyncSettingsStampTest : public ::testing::Test {
 protected:
  // Each call returns a new list, but its callbacks work on the fixture's members. A test changes
  // the preference by setting value_ or present_, and the next call to read sees it.
  std::vector<SyncableSetting> Settings() {
    SyncableSetting setting;
    setting.key = "theme";
    setting.read = [this]() -> std::optional<SettingValue> {
      // No value means the preference is absent, which is not the same as an empty string.
      if (!present_) return std::nullopt;
      return StringValue(value_);
    };
    setting.write = [this](const SettingValue& v) {
      // When mangling, the write appears to go through but another value is left behind, which
      // only reading back can reveal.
      value_ = mangle_writes_ ? "mangled" : v.string_value;
    };
    return {setting};
  }
  ixo_test::TempDir dir_;
  IxoSyncSidecarFile stamps_{dir_.Child(L"stamps.json")};
  std::string value_ = "dark";
  bool present_ = true;
  bool mangle_writes_ = false;
};

// A changed value gets max(recorded + 1, tick). A record of 500 gives 501 at tick 400 and 900 at
// tick 900; without a record, tick -3 gives max(0 + 1, -3) = 1. The new stamp is thus above the
// old one except at the maximum, where it stays put.
TEST_F(IxoSyncSettingsStampTest, ChangedValuesStampAboveTheirRecordAndTheTick) {
  struct Case {
    std::optional<int64_t> recorded;
    int64_t tick;
    int64_t stamp;
  } cases[] = {
      {500, 400, 501}, {500, 900, 900}, {std::nullopt, 400, 400},
      {std::nullopt, -3, 1},  // with no record the base is 0
      {kMax, 5, kMax},
  };
  for (const Case& c : cases) {
    // A new folder for each row, so no row finds the stamp left by the one before.
    ixo_test::TempDir dir;
    IxoSyncSidecarFile stamps(dir.Child(L"stamps.json"));
    if (c.recorded) {
      // The recorded light differs from the fixture's dark, so the preference counts as changed.
      ASSERT_TRUE(stamps.WriteStamped("theme", *c.recorded, StringValue("light").Encoded()));
    }
    const SyncedSettings snapshot = ReadLocalSettings(Settings(), stamps, c.tick, nullptr);
    ASSERT_EQ(snapshot.values.count("theme"), 1u);
    EXPECT_EQ(snapshot.values.at("theme").updatedAtMs, c.stamp) << c.tick;
    EXPECT_EQ(snapshot.values.at("theme").string_value, "dark");
    // Taking a snapshot also writes: the new stamp and value go into the file, and the next
    // snapshot compares against them.
    EXPECT_EQ(stamps.ReadStamp("theme"), c.stamp);
    EXPECT_EQ(stamps.ReadStampedValue("theme"), StringValue("dark").Encoded());
  }
}

TEST_F(IxoSyncSettingsStampTest, AnUnchangedValueKeepsItsStampAndWritesNothing) {
  bool failed = false;
  // The first snapshot finds no record and stores dark with stamp 700. The second runs at tick 900
  // but finds the same value, so 700 stands.
  EXPECT_EQ(ReadLocalSettings(Settings(), stamps_, 700, &failed).values.at("theme").updatedAtMs,
            700);
  const std::string before = ixo_test::ReadFileBytes(dir_.Child(L"stamps.json"));
  // A file that can no longer be replaced shows any write as a failure.
  ASSERT_TRUE(CreateDirectoryW(dir_.Child(L"stamps.json.tmp").c_str(), nullptr));
  EXPECT_EQ(ReadLocalSettings(Settings(), stamps_, 900, &failed).values.at("theme").updatedAtMs,
            700);
  EXPECT_FALSE(failed);
  EXPECT_EQ(ixo_test::ReadFileBytes(dir_.Child(L"stamps.json")), before);
  // A change now fails to record but still reports the value.
  value_ = "light";
  // The failure is reported through the flag alone; the snapshot still carries what the preference
  // holds.
  const SyncedSettings changed = ReadLocalSettings(Settings(), stamps_, 900, &failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(changed.values.at("theme").string_value, "light");
  // An absent preference is left out of the snapshot, even though a record of it is still in the
  // file.
  present_ = false;
  EXPECT_TRUE(ReadLocalSettings(Settings(), stamps_, 900, nullptr).values.empty());
}

TEST_F(IxoSyncSettingsStampTest, WrittenValuesAreRecordedOnlyWhenTheyReadBack) {
  SyncedSettings merged;
  SettingValue light = StringValue("light");
  light.updatedAtMs = 7;
  merged.values["theme"] = light;
  merged.values["not.here"] = light;  // no such preference: not written anywhere
  WriteLocalSettings(merged, Settings(), stamps_, nullptr);
  EXPECT_EQ(value_, "light");
  EXPECT_EQ(stamps_.ReadStamp("theme"), 7);
  EXPECT_FALSE(stamps_.ReadStamp("not.here"));
  // The next snapshot reports the applied value with the stamp it came with.
  EXPECT_EQ(ReadLocalSettings(Settings(), stamps_, 100, nullptr).values.at("theme").updatedAtMs, 7);

  // A write that leaves another value records nothing, so the next
  // snapshot stamps what the preference really holds above the old record.
  mangle_writes_ = true;
  SettingValue blue = StringValue("blue");
  blue.updatedAtMs = 50;
  merged.values["theme"] = blue;
  WriteLocalSettings(merged, Settings(), stamps_, nullptr);
  EXPECT_EQ(stamps_.ReadStamp("theme"), 7);
  // The record is still light at 7, so mangled counts as a change and gets max(7 + 1, 5) = 8. Had
  // blue been recorded with its 50, the stamp would be 51.
  const SyncedSettings next = ReadLocalSettings(Settings(), stamps_, 5, nullptr);
  EXPECT_EQ(next.values.at("theme").string_value, "mangled");
  EXPECT_EQ(next.values.at("theme").updatedAtMs, 8);
}

// An engine over files on disk, without a server: what construction reads.
class IxoSyncEngineConstructionTest : public ::testing::Test {
 protected:
  std::unique_ptr<IxoSyncEngine> Build(std::vector<SyncableSetting> settings = {}) {
    // Every engine gets stores of its own, kept for the fixture's life, so
    // an engine built later never pulls the files from under an earlier one.
    markers_.push_back(std::make_unique<SyncMarkerFile>(dir_.Child(L"marker.json")));
    states_.push_back(std::make_unique<SyncStateFile>(dir_.Child(L"state.json")));
    stamp_files_.push_back(std::make_unique<IxoSyncSidecarFile>(dir_.Child(L"stamps.json")));
    // These two follow the newest engine, so after another Build they no longer point at the
    // stores of an earlier one.
    state_ = states_.back().get();
    stamps_ = stamp_files_.back().get();
    SyncEngineConfig config;
    config.markerStore = markers_.back().get();
    config.stateStore = state_;
    config.stampFile = stamps_;
    config.settings = std::move(settings);
    // A clock fixed at 1000 makes the expected stamps exact.
    config.nowMs = [] { return int64_t{1000}; };
    return std::make_unique<IxoSyncEngine>(std::move(config));
  }
  ixo_test::TempDir dir_;
  std::vector<std::unique_ptr<SyncMarkerFile>> markers_;
  std::vector<std::unique_ptr<SyncStateFile>> states_;
  std::vector<std::unique_ptr<IxoSyncSidecarFile>> stamp_files_;
  SyncStateFile* state_ = nullptr;
  IxoSyncSidecarFile* stamps_ = nullptr;
};

// The clock and the offset are read when the engine is built, and bad text there counts as 0. The
// version is parsed strictly when asked for, so the same 12a gives 0 for one and no value for the
// other.
TEST_F(IxoSyncEngineConstructionTest, StateKeysReadLenientlyAtStartAndStrictlyAfter) {
  struct Case {
    const char* file;
    int64_t hlc;
    int64_t offset;
    std::optional<int64_t> version;
  } cases[] = {
      {R"({})", 0, 0, std::nullopt},
      {R"({"ixo.sync.hlcMax":"12a","ixo.sync.version":"12a"})", 0, 0, std::nullopt},
      {R"({"ixo.sync.hlcMax":"-","ixo.sync.wallClockOffsetMs":"-400000"})", 0, -400000,
       std::nullopt},
      {R"({"ixo.sync.hlcMax":"77","ixo.sync.version":"5"})", 77, 0, 5},
  };
  for (const Case& c : cases) {
    // Written before Build, since construction reads it. It also wipes the stamp that the row
    // before has saved.
    ixo_test::WriteFileBytes(dir_.Child(L"state.json"), c.file);
    auto engine = Build();
    EXPECT_EQ(engine->hlc_max(), c.hlc) << c.file;
    EXPECT_EQ(engine->wall_clock_offset_ms(), c.offset) << c.file;
    EXPECT_EQ(engine->ReadVersion(), c.version) << c.file;
    EXPECT_FALSE(engine->HasAdopted());
    EXPECT_FALSE(engine->ReadEntityId());
    EXPECT_EQ(engine->Status().phase, kPhaseChecking);
    // Stamps move on from what was stored and persist.
    EXPECT_EQ(engine->NextStamp(), std::max<int64_t>(c.hlc + 1, 1000 + c.offset));
    // A second engine reads the state file afresh, so this shows that NextStamp has saved its
    // result and not only kept it in memory.
    EXPECT_EQ(Build()->hlc_max(), std::max<int64_t>(c.hlc + 1, 1000 + c.offset));
  }
}

TEST_F(IxoSyncEngineConstructionTest, MarkerSavesWriteOnlyChanges) {
  auto engine = Build();
  // An empty token means no token, which is what a new engine already has, so there is nothing to
  // write.
  ASSERT_TRUE(engine->SetProgressToken(std::string("")));
  EXPECT_FALSE(ixo_test::FileExists(dir_.Child(L"marker.json")));  // nothing changed
  ASSERT_TRUE(engine->SetProgressToken(std::string("tok")));
  EXPECT_EQ(Build()->CurrentProgressToken(), "tok");
  // Here the empty token is a change, as it replaces tok, and it is written; a newly built engine
  // then finds none.
  ASSERT_TRUE(engine->SetProgressToken(std::string("")));
  EXPECT_FALSE(Build()->CurrentProgressToken());
  // A write that fails keeps the mirror as it was and counts.
  ASSERT_TRUE(CreateDirectoryW(dir_.Child(L"marker.json.tmp").c_str(), nullptr));
  EXPECT_FALSE(engine->SetProgressToken(std::string("next")));
  EXPECT_FALSE(engine->CurrentProgressToken());
  EXPECT_EQ(engine->round_failures(), 1);
}

TEST_F(IxoSyncEngineConstructionTest, AfterAdoptionANewPreferenceStartsAtStampZero) {
  ixo_test::WriteFileBytes(dir_.Child(L"state.json"), R"({"ixo.sync.hasAdopted":"1"})");
  SyncableSetting joined;
  joined.key = "late.pref";
  joined.read = [] { return std::optional<SettingValue>(StringValue("v")); };
  SyncableSetting unreadable;
  unreadable.key = "gone.pref";
  unreadable.read = [] { return std::optional<SettingValue>(); };
  auto engine = Build({joined, unreadable});
  EXPECT_TRUE(engine->HasAdopted());
  // Construction itself has recorded the value with stamp 0, before any snapshot was taken.
  EXPECT_EQ(stamps_->ReadStamp("late.pref"), 0);
  // A preference that gives no value gets no record, so there is nothing to compare with should it
  // appear later.
  EXPECT_FALSE(stamps_->ReadStamp("gone.pref"));
  // Its snapshot keeps stamp 0, older than anything a server holds.
  const std::optional<SyncedSettings> snapshot = engine->SnapshotLocalSettings();
  ASSERT_TRUE(snapshot);
  // The value equals its record, so the stamp is kept. Without that record the snapshot would give
  // it at least 1, and it could then outrank a value from elsewhere.
  EXPECT_EQ(snapshot->values.at("late.pref").updatedAtMs, 0);
}

TEST_F(IxoSyncEngineConstructionTest, ThreeTombstoneCountsForgetTheEntity) {
  auto engine = Build();
  // Set behind the engine's back after it was built; the reads below still see the values, as they
  // go to the store each time.
  ASSERT_TRUE(state_->Set("ixo.sync.entityId", "e1"));
  ASSERT_TRUE(state_->Set("ixo.sync.version", "4"));
  ASSERT_TRUE(state_->Set("ixo.sync.lastEntity", ""));
  ASSERT_TRUE(state_->Set("ixo.sync.unreadableSettings", "tombstone\n\n"));
  // Line feeds survive the file.
  EXPECT_EQ(SyncStateFile(dir_.Child(L"state.json")).Get("ixo.sync.unreadableSettings"),
            "tombstone\n\n");
  EXPECT_EQ(engine->ReadEntityId(), "e1");
  EXPECT_EQ(engine->ReadVersion(), 4);
  engine->CountSettingsTombstoneRound(0);
  EXPECT_EQ(engine->ReadEntityId(), "e1");
  engine->CountSettingsTombstoneRound(0);
  EXPECT_EQ(engine->ReadTombstoneRounds(), 2);
  EXPECT_TRUE(engine->ReadEntityId());
  // The third count in a row removes the entity id, the version, the agreed copy and the
  // unreadable record together with the count itself, which leaves an empty object in the file.
  engine->CountSettingsTombstoneRound(0);
  EXPECT_EQ(engine->ReadTombstoneRounds(), 0);
  const std::string state = ixo_test::ReadFileBytes(dir_.Child(L"state.json"));
  EXPECT_EQ(state, "{\r\n}\r\n");
  // Brings the count from 0 to 1, so that the 0 after the next call is a real reset.
  engine->CountSettingsTombstoneRound(0);
  engine->CountSettingsTombstoneRound(1);  // another reason resets the count
  EXPECT_EQ(engine->ReadTombstoneRounds(), 0);
}

// What WriteLastEntity stores must come back equal. A stored text that does not decode gives no
// copy instead of an error.
TEST_F(IxoSyncEngineConstructionTest, TheAgreedCopyMustBeLowerCaseHexOfSettings) {
  auto engine = Build();
  SyncedSettings settings;
  settings.values["k"] = StringValue("v");
  settings.values["k"].updatedAtMs = 3;
  engine->WriteLastEntity(settings);
  ASSERT_TRUE(engine->ReadLastEntity());
  EXPECT_TRUE(engine->ReadLastEntity()->Equals(settings));
  const std::string hex = *state_->Get("ixo.sync.lastEntity");
  std::string upper = hex;
  for (char& c : upper) c = static_cast<char>(toupper(c));
  // Each text fails for its own reason: capital letters, an odd number of digits once the first is
  // cut off, and characters that are not hex digits.
  for (const std::string& text : {upper, hex.substr(1), std::string("zz")}) {
    ASSERT_TRUE(state_->Set("ixo.sync.lastEntity", text));
    EXPECT_FALSE(engine->ReadLastEntity()) << text;
  }
}

}  // namespace
}  // namespace ixo_client::sync
