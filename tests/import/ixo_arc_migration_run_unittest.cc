// The Arc migration's run over a world of our own (profiles, Spaces and
// windows the delegate answers for) and a real LocalStore, with the journal
// written to and read from its real file. A kill before any journal write,
// then a fresh run, must end with every item exactly once.
#include "ixo_arc_migration.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "gtest/gtest.h"
#include "ixo_local_store.h"
#include "ixo_tab_rows.h"
#include "ixo_text_conversion.h"
#include "stores/ixo_stores_test_util.h"

namespace ixo_client {
namespace {

// Thrown out of ArcMigrationSaveJournal to stand for the process ending there. It unwinds through
// the migration's own code and is caught in RunOnce or Drive, so no later step of that run
// happens.
struct Killed {};

// What outlives a process: the engine's profiles, the Spaces model, the
// database and the journal file.
struct World {
  // `dir` is built from `temp`, so `temp` must stay declared before it. `store` comes after both
  // and is therefore destroyed first, before the directory it has its files in.
  World() : dir(WideToUtf8(temp.path())) { Reopen(); }

  // Replaces the store object over the same directory, as a new process would. The assignment
  // destroys the old store before Open runs on the new one, so two stores are not open on the
  // directory at once. The id hook keeps `this`, so a World must stay where it was built.
  void Reopen() {
    store = std::make_unique<LocalStore>(LocalStoreHooks{[] { return int64_t{1798500000000}; },
                                                         [this] {
                                                           // The counter belongs to the World and not to the
                                                           // store, so ids go on counting after Reopen and
                                                           // cannot collide with rows already written.
                                                           return "DB-" + std::to_string(++nextId);
                                                         }});
    EXPECT_EQ(store->Open(dir), 0) << store->lastError();
  }
  std::wstring JournalPath() const { return ArcJournalPath(temp.path()); }

  ixo_test::TempDir temp;
  std::string dir;
  std::unique_ptr<LocalStore> store;
  int nextId = 0;
  // Pairs of profile id and name. This one is there before the migration, so a complete run ends
  // with three: this and the two it makes.
  std::vector<std::pair<std::string, std::string>> profiles = {{"USER", "Person"}};
  std::map<std::string, std::string> spaces;  // Space id -> profile id
  // Kept here so that a restarted run gets fresh ids. If it started over, a second request for the
  // same profile could hide behind a repeated "PROF-1".
  int profileCounter = 0;
};

// One process's delegate: answers arrive later, as the engine's would, and a
// kill can be set to end the process just before a given journal write.
class FakeDelegate : public IxoArcMigration::Delegate {
 public:
  explicit FakeDelegate(World& world) : world_(world) {}

  void ArcMigrationRequestProfile(const std::string& name) override {
    // The engine makes the profile at once; the answer comes later.
    const std::string id = "PROF-" + std::to_string(++world_.profileCounter);
    // A kill before the answer arrives leaves the profile in the world with no id in the journal.
    // The next run has to find it through ArcMigrationProfiles instead of asking again.
    world_.profiles.emplace_back(id, name);
    // Name and id are captured by value because the caller's string may be gone when the answer is
    // delivered.
    Later([this, name, id] { migration->OnProfileCreated(name, id); });
  }
  std::vector<std::pair<std::string, std::string>> ArcMigrationProfiles() override {
    return world_.profiles;
  }
  bool ArcMigrationCreateSpace(const std::string& spaceId, const std::string& name,
                               const std::string& profileId, const std::string& icon,
                               const std::string&) override {
    // Repeating an id leaves one entry in this map, so the map alone would not show a Space made
    // twice; `createdSpaces` records each call.
    world_.spaces[spaceId] = profileId;
    createdSpaces.push_back(name);
    icons.push_back(icon);
    return world_.store->AddSpace(spaceId, profileId, name, "#000000", icon.empty() ? "default" : icon,
                                  std::nullopt);
  }
  bool ArcMigrationSpaceExists(const std::string& spaceId, const std::string& profileId) override {
    const auto it = world_.spaces.find(spaceId);
    // An id held by another profile counts as missing, since a Space belongs to exactly one
    // profile here.
    return it != world_.spaces.end() && it->second == profileId;
  }
  std::vector<std::string> ArcMigrationProfileSpaces(const std::string& profileId) override {
    std::vector<std::string> out;
    for (const auto& [space, profile] : world_.spaces) {
      if (profile == profileId) out.push_back(space);
    }
    return out;
  }
  std::set<std::string> ArcMigrationProfileIds() override {
    std::set<std::string> ids;
    for (const auto& [id, name] : world_.profiles) ids.insert(id);
    return ids;
  }
  bool ArcMigrationProfileInUse(const std::string&) override { return false; }
  bool ArcMigrationProfilePersisted(const std::string&) override { return persisted; }
  void ArcMigrationAwaitPersisted(const std::string& profileId) override {
    // `persisted` is read when the answer is delivered, not when it is queued. The import and
    // probe answers below read their settings the same way.
    Later([this, profileId] { migration->OnProfilePersisted(profileId, persisted); });
  }
  bool ArcMigrationSaveJournal(const IxoArcJournal& journal, uint64_t seq) override {
    ++journalWrites;
    // The kill comes after counting and before saving, so the file still holds the previous
    // journal while the world keeps everything done since. Counting starts at 1, so a
    // `killAtWrite` of 0 never fires.
    if (killAtWrite == journalWrites) throw Killed();
    // A refused write queues no confirmation; the migration learns of it from the return value
    // alone.
    if (failJournal) return false;
    // The writer thread's work, done at once; the confirmation comes later.
    EXPECT_TRUE(SaveArcJournal(world_.JournalPath(), journal));
    Later([this, seq] { migration->OnJournalWritten(seq, true); });
    return true;
  }
  LocalStore* ArcMigrationLocalStore() override { return world_.store.get(); }
  void ArcMigrationOpenWindow(const std::string&, const std::string& spaceId) override {
    Later([this, spaceId] { migration->OnWindowOpened(spaceId, 77); });
  }
  void ArcMigrationImportData(int64_t, const std::string&, const std::string&,
                              const std::string& arcProfile, bool history, bool others) override {
    // Records what was asked for in one string, such as "Default history others" or "Default
    // others", so a test can compare profile, kind and order at once.
    imports.push_back(arcProfile + (history ? " history" : "") + (others ? " others" : ""));
    Later([this] { migration->OnDataImported(importOk, importStarted, false); });
  }
  void ArcMigrationProbeHistory(const std::string&, double) override {
    ++probes;
    Later([this] { migration->OnHistoryProbed(probeAnswer); });
  }
  void ArcMigrationReleaseWindow(int64_t) override { ++released; }
  void ArcMigrationProgress(const IxoArcMigration::Progress&) override {}
  void ArcMigrationFinished(IxoArcMigration::Report r) override {
    report = std::move(r);
    finished = true;
  }

  // Answers are queued and never given inside the request itself, so the migration has set its
  // state before it hears back. Tests deliver them with Step, one at a time, or with Drive.
  void Later(std::function<void()> answer) { answers_.push_back(std::move(answer)); }
  // Delivers the oldest answer.
  bool Step() {
    if (answers_.empty()) return false;
    // Taken off the queue before it runs, because running it usually queues further answers.
    // Unlike Drive, Step does not catch Killed.
    std::function<void()> next = std::move(answers_.front());
    answers_.pop_front();
    next();
    return true;
  }
  // Delivers answers until there are none; false when the process was killed.
  bool Drive() {
    try {
      while (!answers_.empty()) {
        std::function<void()> next = std::move(answers_.front());
        answers_.pop_front();
        next();
      }
    } catch (const Killed&) {
      // Answers still waiting belong to the process that has just ended and must not reach anyone.
      answers_.clear();
      return false;
    }
    return true;
  }

  // Must be set before Start, because every queued answer goes through it. It is not owned: after
  // RunOnce returns, the migration is gone and a kept delegate is good only for reading its
  // records.
  IxoArcMigration* migration = nullptr;
  int killAtWrite = 0;
  int journalWrites = 0;
  bool failJournal = false;
  bool persisted = true;
  bool importOk = true;
  bool importStarted = true;
  int probeAnswer = kArcHistoryFound;
  int probes = 0;
  int released = 0;
  bool finished = false;
  IxoArcMigration::Report report;
  std::vector<std::string> createdSpaces;
  std::vector<std::string> icons;
  std::vector<std::string> imports;

 private:
  World& world_;
  std::deque<std::function<void()>> answers_;
};

// The id also forms the URL. An empty id is allowed and makes an item for which no stable id can
// be derived.
ImportNode Link(const std::string& id, const std::string& title) {
  ImportNode node;
  node.id = id;
  node.title = title;
  node.url = "https://" + id + ".example/";
  return node;
}

ImportNode FolderOf(const std::string& id, const std::string& title, std::vector<ImportNode> children) {
  ImportNode node;
  node.id = id;
  node.title = title;
  node.isFolder = true;
  node.children = std::move(children);
  return node;
}

ArcSpace MakeSpace(const std::string& id, const std::string& profile, std::vector<ImportNode> items) {
  ArcSpace space;
  space.id = id;
  space.name = "Space " + id;
  space.profileDirectory = profile;
  // A name that ArcSpaceIconRef maps, so the icon handed to the delegate is not empty.
  space.iconName = "flash";
  space.color = "#ff8000";
  space.root.isFolder = true;
  space.root.title = space.name;
  space.root.children = std::move(items);
  return space;
}

// Every run is given this same plan, as if Arc had not changed in between. It holds a folder, a
// split, an item without an id, favourites, and two Spaces in one profile, so the pins of Default
// are shared by w1 and w2.
IxoArcMigrationPlan SamplePlan() {
  ImportNode split = Link("split", "Left");
  split.secondUrl = "https://right.example/";
  split.secondTitle = "Right";
  split.splitLayout = "vertical";
  const std::vector<ArcSpace> spaces = {
      MakeSpace("w1", "Default", {Link("a", "A"), FolderOf("docs", "Docs", {Link("b", "B"), Link("c", "C")}), split}),
      MakeSpace("w2", "Default", {Link("d", "D"), Link("", "No id")}),
      MakeSpace("p1", "Profile 1", {Link("e", "E")}),
  };
  ArcTopApps favs;
  favs.profileDirectory = "Default";
  favs.tabs = {Link("f1", "Fav one"), Link("f2", "Fav two")};
  // Default has no name here and becomes "Arc"; Profile 1 becomes "Work".
  return BuildFullArcMigrationPlan(spaces, {favs}, {{"Profile 1", "Work", ""}}, {"Person"});
}

// Every bookmark and pin title the store holds, with how often.
std::map<std::string, int> Titles(LocalStore& store, const World& world) {
  std::map<std::string, int> titles;
  // Pins shared by a profile's Spaces are listed in each of them.
  std::map<std::string, std::string> pins;
  for (const auto& [space, profile] : world.spaces) {
    for (const LocalStoreTabRow& row : ListSpaceBookmarkRows(store, profile, space, RowFaviconForm::kNone)) {
      // Keyed by Space id and title, so a bookmark written twice into one Space raises the count
      // to 2, while the same title in two Spaces stays apart.
      ++titles[space + ":" + row.title];
    }
    for (const LocalStoreTabRow& row : ListPinnedRows(store, profile, space, RowFaviconForm::kNone)) {
      // Keyed by row id, so a shared pin seen from w1 and from w2 counts once, while two separate
      // rows with one title would still count twice.
      pins[row.id] = row.title;
    }
  }
  for (const auto& [id, title] : pins) ++titles["pin:" + title];
  return titles;
}

// Runs one process: start from the journal on disk, drive until done or killed.
bool RunOnce(World& world, int killAt, FakeDelegate** out = nullptr,
             std::unique_ptr<FakeDelegate>* keep = nullptr) {
  // A new delegate and a new migration for each call: only the World and the journal file carry
  // over, as they would between processes. Pass `keep` together with `out`, or the delegate dies
  // on return and `out` is left dangling.
  auto delegate = std::make_unique<FakeDelegate>(world);
  delegate->killAtWrite = killAt;
  IxoArcMigration migration(*delegate, [] { return 1798500000.0; });
  delegate->migration = &migration;
  IxoArcJournal journal;
  const IxoArcJournalLoadResult loaded = LoadArcJournal(world.JournalPath(), &journal);
  EXPECT_TRUE(loaded == IxoArcJournalLoadResult::kMissing || loaded == IxoArcJournalLoadResult::kLoaded);
  bool alive = true;
  // Start may write the journal itself, so a kill can strike before Drive is reached and has to be
  // caught here too.
  try {
    EXPECT_TRUE(migration.Start(SamplePlan(), std::move(journal)));
  } catch (const Killed&) {
    alive = false;
  }
  if (alive) alive = delegate->Drive();
  if (alive) {
    EXPECT_TRUE(delegate->finished);
    EXPECT_FALSE(migration.IsRunning());
  }
  if (out) *out = delegate.get();
  if (keep) *keep = std::move(delegate);
  return alive;
}

TEST(IxoArcMigrationRunTest, AFullRunMakesProfilesSpacesBookmarksPinsAndImportsTheData) {
  World world;
  std::unique_ptr<FakeDelegate> kept;
  FakeDelegate* d = nullptr;
  ASSERT_TRUE(RunOnce(world, 0, &d, &kept));
  const IxoArcMigration::Report& r = d->report;
  EXPECT_EQ(r.profilesCreated, 2);
  EXPECT_EQ(r.spacesCreated, 3);
  EXPECT_EQ(r.problems, 0);
  ASSERT_EQ(r.profiles.size(), 2u);
  EXPECT_EQ(r.profiles[0].name, "Arc");
  EXPECT_EQ(r.profiles[1].name, "Work");
  EXPECT_EQ(r.profiles[0].data, ArcDataOutcome::kImported);
  EXPECT_EQ(r.profiles[0].pinsWritten, 2);
  EXPECT_EQ(r.firstSpaceName, "Space w1");
  // The imports were asked for in this run, so both profiles are listed as having history still
  // pending, although their data outcome is already "imported".
  EXPECT_EQ(r.pendingHistory, (std::vector<std::string>{"Default", "Profile 1"}));
  EXPECT_EQ(d->imports, (std::vector<std::string>{"Default history others", "Profile 1 history others"}));
  EXPECT_EQ(d->createdSpaces, (std::vector<std::string>{"Space w1", "Space w2", "Space p1"}));
  EXPECT_FALSE(d->icons[0].empty()) << "Arc's symbol maps to an icon";
  // Five rows in w1 (A, Docs, B, C and the split), two in w2, one in p1 and two pins.
  EXPECT_EQ(Titles(*world.store, world).size(), 10u);

  // The split landed as one row with its second pane and layout.
  const std::string w1 = StableMigrationId(SpaceNamespace("PROF-1"), "w1");
  const std::optional<LocalStoreTabRow> split =
      GetRow(*world.store, StableMigrationId(BookmarkNamespace(w1), "split"));
  ASSERT_TRUE(split);
  EXPECT_EQ(split->secondaryUrl, "https://right.example/");
  EXPECT_EQ(split->layout, "vertical");
  EXPECT_EQ(split->title, "Left");

  // A second run over the same journal makes nothing; only the item without
  // an id comes again.
  const std::map<std::string, int> before = Titles(*world.store, world);
  std::unique_ptr<FakeDelegate> again;
  FakeDelegate* d2 = nullptr;
  ASSERT_TRUE(RunOnce(world, 0, &d2, &again));
  EXPECT_EQ(d2->report.profilesCreated, 0);
  EXPECT_EQ(d2->report.profilesReused, 2);
  EXPECT_EQ(d2->report.spacesCreated, 0);
  EXPECT_EQ(d2->report.spacesReused, 3);
  // These are a, b, c, d, e, split, f1 and f2. The folder Docs is not part of the number.
  EXPECT_EQ(d2->report.alreadyPresent, 8);  // six links, the split once, and two pins
  std::map<std::string, int> expected = before;
  // Raises this one title in w2 to 2 and leaves the rest as they were.
  ++expected[StableMigrationId(SpaceNamespace("PROF-1"), "w2") + ":No id"];
  EXPECT_EQ(Titles(*world.store, world), expected);
}

TEST(IxoArcMigrationRunTest, AKillBeforeAnyJournalWriteThenARestartMakesEverythingExactlyOnce) {
  // The clean run's outcome, and how many journal writes it makes.
  World clean;
  FakeDelegate* d = nullptr;
  std::unique_ptr<FakeDelegate> kept;
  ASSERT_TRUE(RunOnce(clean, 0, &d, &kept));
  const int writes = d->journalWrites;
  // Guards the loop below: with few or no journal writes it would pass while testing hardly
  // anything.
  ASSERT_GT(writes, 10);
  std::map<std::string, int> expected;
  for (const auto& [title, count] : Titles(*clean.store, clean)) {
    // Ids differ by the profile the world hands out; compare by the title part.
    ++expected[title.substr(title.find(':') + 1)];
  }
  const size_t cleanSpaces = clean.spaces.size();

  for (int kill = 1; kill <= writes; ++kill) {
    SCOPED_TRACE("killed before journal write " + std::to_string(kill));
    World world;
    // Each number up to the clean run's count must really end the run. If it finished instead, the
    // kill point was never reached and the case would prove nothing.
    ASSERT_FALSE(RunOnce(world, kill));
    // The restarted run sees just what the database and the journal file hold, plus the profiles
    // and Spaces the engine kept.
    world.Reopen();
    std::unique_ptr<FakeDelegate> resumed;
    FakeDelegate* r = nullptr;
    ASSERT_TRUE(RunOnce(world, 0, &r, &resumed));
    EXPECT_EQ(world.spaces.size(), cleanSpaces);
    std::map<std::string, int> got;
    for (const auto& [title, count] : Titles(*world.store, world)) {
      got[title.substr(title.find(':') + 1)] += count;
    }
    // The Arc item without an id has no stable id: a run that reached it
    // before the kill writes it again, as it would on any rerun.
    if (got["No id"] == 2) got["No id"] = 1;
    // Only a count of exactly 2 was forgiven above, and only for the item without an id. Any other
    // title that is missing or doubled fails here.
    EXPECT_EQ(got, expected);
    EXPECT_EQ(world.profiles.size(), 3u) << "a profile was asked for twice";
    EXPECT_EQ(r->report.problems, 0);
  }
}

TEST(IxoArcMigrationRunTest, WhatTheUserRemovedSinceIsNotBroughtBack) {
  World world;
  std::unique_ptr<FakeDelegate> kept;
  ASSERT_TRUE(RunOnce(world, 0, nullptr, &kept));
  const std::string w1 = StableMigrationId(SpaceNamespace("PROF-1"), "w1");
  const std::string w2 = StableMigrationId(SpaceNamespace("PROF-1"), "w2");
  // The user deletes the folder Docs, a pin, and the whole Space w2.
  ASSERT_TRUE(DeleteRow(*world.store, StableMigrationId(BookmarkNamespace(w1), "docs")));
  const std::string pin = StableMigrationId(PinNamespace(1, "PROF-1", w1, "Default", false), "f2");
  ASSERT_TRUE(DeleteRow(*world.store, pin));
  // Removes the Space from the engine's model only; the rows in the store stay. Titles walks this
  // map, so rows of w2 are in neither of the two listings compared.
  world.spaces.erase(w2);
  const std::map<std::string, int> before = Titles(*world.store, world);

  std::unique_ptr<FakeDelegate> again;
  FakeDelegate* d = nullptr;
  ASSERT_TRUE(RunOnce(world, 0, &d, &again));
  EXPECT_EQ(Titles(*world.store, world), before);
  EXPECT_EQ(world.spaces.count(w2), 0u);
  // Docs held two links; one Space; one pin.
  EXPECT_EQ(d->report.removedSince, 4);
  ASSERT_EQ(d->report.profiles[0].spaces.size(), 2u);
  // A removed Space keeps its place in the report, marked, so w2 is still the second one under
  // Default.
  EXPECT_TRUE(d->report.profiles[0].spaces[1].removedByUser);
}

TEST(IxoArcMigrationRunTest, AFailedJournalWriteEndsTheRunButStillReports) {
  ixo_stores_test::LogCapture log;
  World world;
  FakeDelegate delegate(world);
  IxoArcMigration migration(delegate);
  delegate.migration = &migration;
  delegate.failJournal = true;
  // Start still returns true when its first journal write fails. The failure arrives through the
  // report, so a caller must not take true to mean that anything was saved.
  ASSERT_TRUE(migration.Start(SamplePlan(), {}));
  ASSERT_TRUE(delegate.Drive());
  ASSERT_TRUE(delegate.finished);
  EXPECT_TRUE(delegate.report.journalFailed);
  EXPECT_EQ(delegate.report.problems, 1);
  EXPECT_EQ(delegate.report.profiles.size(), 1u) << "no later profile starts";
  EXPECT_TRUE(world.spaces.empty());
  // Only the profile that was there at the start. The intent is journaled before the request goes
  // out, so a failed write stops the run before the engine is asked.
  EXPECT_EQ(world.profiles.size(), 1u) << "no profile is asked for unjournaled";
  EXPECT_TRUE(log.Contains("[ArcMigration] journal not written: stopping"));
  EXPECT_TRUE(log.Contains("journal not written"));
  EXPECT_FALSE(migration.Start(IxoArcMigrationPlan(), {})) << "a plan without profiles";
}

TEST(IxoArcMigrationRunTest, AnswersThatDoNotMatchTheRequestChangeNothing) {
  World world;
  FakeDelegate delegate(world);
  IxoArcMigration migration(delegate);
  delegate.migration = &migration;
  // Idle: every answer is ignored.
  migration.OnProfileCreated("Arc", "X");
  migration.OnWindowOpened("S", 5);
  migration.OnJournalWritten(99, false);
  EXPECT_FALSE(migration.IsRunning());

  ASSERT_TRUE(migration.Start(SamplePlan(), {}));
  EXPECT_FALSE(migration.Start(SamplePlan(), {})) << "already running";
  // The journal's confirmation lets the profile request go out; its answer
  // waits.
  EXPECT_EQ(migration.state(), IxoArcMigration::State::kAwaitingJournal);
  // Delivers one answer, the journal's confirmation. That sends the profile request, so the world
  // now has two profiles while the answer for the new one is still queued.
  ASSERT_TRUE(delegate.Step());
  ASSERT_EQ(migration.state(), IxoArcMigration::State::kRequesting);
  ASSERT_EQ(world.profiles.size(), 2u);
  // Each of these fails to fit the current wait: a wrong name, then three answers of kinds not
  // awaited now. PROF-1 really exists, so the id alone is not enough to move the run on.
  migration.OnProfileCreated("Someone else", "PROF-9");
  migration.OnWindowOpened("not awaited", 3);
  migration.OnProfilePersisted("PROF-1", true);
  migration.OnDataImported(true, true, false);
  EXPECT_EQ(migration.state(), IxoArcMigration::State::kRequesting);
  // The true answer was still in the queue, and the run completes as if the stray ones had never
  // come.
  ASSERT_TRUE(delegate.Drive());
  EXPECT_EQ(delegate.report.profilesCreated, 2);
  EXPECT_EQ(delegate.report.problems, 0);
}

TEST(IxoArcMigrationRunTest, AResumedDataImportProbesTheHistoryFirst) {
  struct Case {
    IxoArcDataState data;
    double historyAt;
    int probe;
    std::vector<std::string> imports;
  };
  // For finished data, a probe that finds history or gets no answer asks for nothing, and an empty
  // one asks for history alone. For data only requested, the other kinds are asked for again in
  // every case, and history joins them only if the probe says empty. No answer counts as found, so
  // history is not imported twice on a guess.
  const Case cases[] = {
      {IxoArcDataState::kDone, 1798499990.0, kArcHistoryFound, {}},
      {IxoArcDataState::kDone, 1798499990.0, kArcHistoryEmpty, {"Default history"}},
      {IxoArcDataState::kDone, 1798499990.0, kArcHistoryNoAnswer, {}},
      {IxoArcDataState::kRequested, 0, kArcHistoryFound, {"Default others"}},
      {IxoArcDataState::kRequested, 0, kArcHistoryNoAnswer, {"Default others"}},
      {IxoArcDataState::kRequested, 0, kArcHistoryEmpty, {"Default history others"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.data)) + "/" + std::to_string(c.probe));
    World world;
    std::unique_ptr<FakeDelegate> first;
    // A complete run first, so profiles, Spaces and rows are all present and only the data step
    // can differ between cases.
    ASSERT_TRUE(RunOnce(world, 0, nullptr, &first));
    IxoArcJournal journal;
    ASSERT_EQ(LoadArcJournal(world.JournalPath(), &journal), IxoArcJournalLoadResult::kLoaded);
    journal.profiles["Default"].data = c.data;
    journal.profiles["Default"].historyAt = c.historyAt;
    // Finished data with no history time needs no probe, so the single probe counted below belongs
    // to Default.
    journal.profiles["Profile 1"].data = IxoArcDataState::kDone;
    journal.profiles["Profile 1"].historyAt = 0;
    ASSERT_TRUE(SaveArcJournal(world.JournalPath(), journal));

    FakeDelegate* d = nullptr;
    // Set up by hand instead of through RunOnce, because the probe's answer has to be in place
    // before the run starts.
    auto delegate = std::make_unique<FakeDelegate>(world);
    delegate->probeAnswer = c.probe;
    IxoArcMigration migration(*delegate, [] { return 1798500000.0; });
    delegate->migration = &migration;
    ASSERT_TRUE(migration.Start(SamplePlan(), std::move(journal)));
    ASSERT_TRUE(delegate->Drive());
    d = delegate.get();
    EXPECT_EQ(d->probes, 1);
    EXPECT_EQ(d->imports, c.imports);
  }
}

TEST(IxoArcMigrationRunTest, AnImportThatFailedBeforeStartingIsUndoneInTheJournal) {
  World world;
  FakeDelegate delegate(world);
  IxoArcMigration migration(delegate, [] { return 1798500000.0; });
  delegate.migration = &migration;
  delegate.importOk = false;
  delegate.importStarted = false;
  ASSERT_TRUE(migration.Start(SamplePlan(), {}));
  ASSERT_TRUE(delegate.Drive());
  IxoArcJournal journal;
  ASSERT_EQ(LoadArcJournal(world.JournalPath(), &journal), IxoArcJournalLoadResult::kLoaded);
  // The request is journaled before the import is asked for. As nothing began, the entry goes back
  // to none and the history time to 0, so a later run can ask afresh without probing.
  EXPECT_EQ(journal.profiles["Default"].data, IxoArcDataState::kNone);
  EXPECT_EQ(journal.profiles["Default"].historyAt, 0);
  EXPECT_EQ(delegate.report.profiles[0].data, ArcDataOutcome::kFailed);
  // One for each of the two profiles: a failed import does not keep the next profile from being
  // handled.
  EXPECT_EQ(delegate.report.problems, 2);

  // One that had started stays requested, so the next run probes it.
  World started;
  FakeDelegate d2(started);
  IxoArcMigration m2(d2, [] { return 1798500000.0; });
  d2.migration = &m2;
  // `importStarted` keeps its default of true, so this import fails after it began and some of its
  // data may have landed.
  d2.importOk = false;
  ASSERT_TRUE(m2.Start(SamplePlan(), {}));
  ASSERT_TRUE(d2.Drive());
  ASSERT_EQ(LoadArcJournal(started.JournalPath(), &journal), IxoArcJournalLoadResult::kLoaded);
  EXPECT_EQ(journal.profiles["Default"].data, IxoArcDataState::kRequested);
  // The time of the request is kept along with the state.
  EXPECT_GT(journal.profiles["Default"].historyAt, 0);
}

}  // namespace
}  // namespace ixo_client
