// The Arc migration's stable ids (checked against digests Python's hashlib
// made) and its journal: the file, the reader's refusals and the writer
// thread.
#include "ixo_arc_migration_journal.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_test_util.h"
#include "gtest/gtest.h"
#include "ixo_arc_migration.h"
#include "ixo_json_reader.h"
#include "stores/ixo_stores_test_util.h"

namespace ixo_client {
namespace {

using ixo_test::WriteFileBytes;

// Checks how the migration derives ids for imported items and how it keeps its journal. A
// namespace builder turns a scope into a string, and StableMigrationId turns that string and an
// item id into a fixed id, so the same input gives the same id on every run. The journal is saved
// to and loaded from one file in a given directory, and IxoArcJournalWriter does the saving on a
// worker thread through a write function that tests can replace. HeldWrites is such a replacement:
// it blocks the worker, so a test decides what is queued while a write is under way.
TEST(IxoArcMigrationIdsTest, IdsAreTheFixedNameBasedDigests) {
  struct Case {
    const char* ns;
    const char* item;
    const char* id;
  };
  // The rows include an empty namespace with an empty item, and names outside ASCII given as UTF-8
  // bytes. The last namespace is split after \xAF because the c of "code" is a hex digit and would
  // be read as part of the escape.
  const Case cases[] = {
      {"space/P1", "S1", "B7557845-37DB-52F6-968E-84FE68C0AAEC"},
      {"bookmark/SPACE-9", "item-7", "4D9FEDE5-0E6C-59ED-9C03-2D208F5E542C"},
      {"pin/space/SP/Default", "fav1", "23566F1A-EEEF-59A7-B4B7-474D4BDC2647"},
      {"pin-b/app/Profile 2", "fav1", "ADD1CBF2-8E5C-5083-8BA2-F051D0151BED"},
      {"", "", "B6CF92DC-39BE-5C1E-BBD5-9778AA439019"},
      {"space/\xC3\x9Cn\xC3\xAF" "code", "\xC3\xB1", "5BB5821D-85A7-5C35-99C3-D7983C8C1832"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StableMigrationId(c.ns, c.item), c.id) << c.ns << " / " << c.item;
  }
  // The builders must give the same strings as the literal rows, here "space/P1", or the ids would
  // differ.
  EXPECT_EQ(StableMigrationId(SpaceNamespace("P1"), "S1"), cases[0].id);
  EXPECT_EQ(StableMigrationId(BookmarkNamespace("SPACE-9"), "item-7"), cases[1].id);
  EXPECT_NE(StableMigrationId(SpaceNamespace("P2"), "S1"), cases[0].id);
  EXPECT_NE(StableMigrationId(SpaceNamespace("P1"), "S2"), cases[0].id);
}

// The first argument picks the part that goes into the namespace: 0 takes the Space, 1 the
// profile, and 2 neither. An unknown value such as 7 falls back to the app-wide form. The last
// argument changes the prefix from "pin" to "pin-b", which keeps the two kinds of pin apart even
// when all else is equal.
TEST(IxoArcMigrationIdsTest, ThePinScopeDecidesWhichPinsAreTheSame) {
  EXPECT_EQ(PinNamespace(0, "P", "SP", "Default", false), "pin/space/SP/Default");
  EXPECT_EQ(PinNamespace(1, "P", "SP", "Default", false), "pin/profile/P/Default");
  EXPECT_EQ(PinNamespace(2, "P", "SP", "Default", true), "pin-b/app/Default");
  EXPECT_EQ(PinNamespace(7, "P", "SP", "x", false), "pin/app/x");
  // Per Space: a different pin in each Space; per profile and app: one pin.
  EXPECT_NE(PinNamespace(0, "P", "S1", "D", false), PinNamespace(0, "P", "S2", "D", false));
  EXPECT_EQ(PinNamespace(1, "P", "S1", "D", false), PinNamespace(1, "P", "S2", "D", false));
  EXPECT_NE(PinNamespace(1, "P1", "S", "D", false), PinNamespace(1, "P2", "S", "D", false));
  EXPECT_EQ(PinNamespace(2, "P1", "S1", "D", false), PinNamespace(2, "P2", "S2", "D", false));
  EXPECT_NE(PinNamespace(2, "P", "S", "D", false), PinNamespace(2, "P", "S", "D", true));
}

// Fills one profile with nearly every field and leaves the other mostly at its defaults, so a
// round trip covers both. S2 has an empty target and nothing landed, which must survive as an
// entry rather than vanish.
IxoArcJournal SampleJournal() {
  IxoArcJournal journal;
  IxoArcJournalProfile& def = journal.profiles["Default"];
  def.target = "PROFILE-1";
  def.requestedName = "Arc";
  // Given out of order on purpose for the later check that the file holds ["a","b"].
  def.profilesBefore = {"b", "a"};
  def.data = IxoArcDataState::kRequested;
  // The fraction .25 is exact in binary, so comparing the loaded journal for equality is sound.
  def.historyAt = 1798500000.25;
  def.pinScope = "profile";
  def.spaces["S1"] = {"B7557845-37DB-52F6-968E-84FE68C0AAEC", {"t2", "t1"}};
  def.spaces["S2"] = {"", {}};
  def.pins["pin/profile/PROFILE-1/Default"] = {"fav"};
  IxoArcJournalProfile& other = journal.profiles["Profile 2"];
  other.requestedName = "Work";
  other.data = IxoArcDataState::kDone;
  return journal;
}

class IxoArcJournalFileTest : public testing::Test {
 protected:
  std::wstring Path() const { return ArcJournalPath(dir_.path()); }
  ixo_test::TempDir dir_;
};

TEST_F(IxoArcJournalFileTest, AJournalReadsBackAsItWasSaved) {
  EXPECT_EQ(Path(), dir_.path() + L"\\ixo_arc_migration_journal.json");
  IxoArcJournal loaded;
  // A file that does not exist has its own result, distinct from one that cannot be read.
  EXPECT_EQ(LoadArcJournal(Path(), &loaded), IxoArcJournalLoadResult::kMissing);

  const IxoArcJournal journal = SampleJournal();
  ASSERT_TRUE(SaveArcJournal(Path(), journal));
  ASSERT_EQ(LoadArcJournal(Path(), &loaded), IxoArcJournalLoadResult::kLoaded);
  EXPECT_EQ(loaded, journal);

  // Sets are written sorted and without repeats; a zero history time is left out.
  const std::string text = ixo_test::ReadFileBytes(Path());
  EXPECT_NE(text.find(R"("profilesBefore":["a","b"])"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("schema":1)"), std::string::npos) << text;
  // "Profile 2" has no history time, so a zero would show up here if it were written.
  EXPECT_EQ(text.find("historyAt\":0"), std::string::npos) << text;

  IxoArcJournal odd;
  // Values out of range do not make the save fail. The negative time reads back as 0 and the state
  // 9, which names no enumerator used here, as kNone.
  odd.profiles["x"].historyAt = -5;
  odd.profiles["x"].data = static_cast<IxoArcDataState>(9);
  ASSERT_TRUE(SaveArcJournal(Path(), odd));
  ASSERT_EQ(LoadArcJournal(Path(), &loaded), IxoArcJournalLoadResult::kLoaded);
  EXPECT_EQ(loaded.profiles.at("x").historyAt, 0);
  EXPECT_EQ(loaded.profiles.at("x").data, IxoArcDataState::kNone);
}

TEST_F(IxoArcJournalFileTest, AnyMemberOfTheWrongKindRefusesTheWholeJournal) {
  // The smallest profile that loads: every member except historyAt is required, even when empty.
  const std::string good =
      R"({"target": "", "requestedName": "", "profilesBefore": [], "data": "",
          "pinScope": "", "spaces": {}, "pins": {}})";
  struct Case {
    std::string text;
    IxoArcJournalLoadResult result;
  };
  // Puts a good "Default" beside the profile under test, so a fault in "Other" must refuse the
  // journal even though its neighbour is fine.
  auto with = [&](const std::string& profile, const std::string& schema = "1") {
    return R"({"schema": )" + schema + R"(, "profiles": {"Default": )" + good +
           R"(, "Other": )" + profile + "}}";
  };
  // The text to replace must occur in the good profile exactly, spaces included; otherwise find
  // returns npos and std::string::replace throws.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The schema is judged before the profiles: 7 with a string for profiles is newer, not
  // unreadable. It must also be an integer, since "1.0" is refused, and the data names are case
  // sensitive, since "Done" is refused where "done" loads.
  const Case cases[] = {
      {with(good), IxoArcJournalLoadResult::kLoaded},
      {R"({"schema": 1, "profiles": {}})", IxoArcJournalLoadResult::kLoaded},
      {with(replace(R"("pinScope": "",)", R"("pinScope": "", "historyAt": 12,)")),
       IxoArcJournalLoadResult::kLoaded},
      {with(replace(R"("data": "")", R"("data": "done")")), IxoArcJournalLoadResult::kLoaded},
      {with(good, "2"), IxoArcJournalLoadResult::kNewer},
      {R"({"schema": 7, "profiles": "anything"})", IxoArcJournalLoadResult::kNewer},
      {with(good, "1.0"), IxoArcJournalLoadResult::kUnreadable},
      {R"({"profiles": {}})", IxoArcJournalLoadResult::kUnreadable},
      {R"({"schema": 1})", IxoArcJournalLoadResult::kUnreadable},
      {with(replace(R"("data": "")", R"("data": "Done")")), IxoArcJournalLoadResult::kUnreadable},
      {with(replace(R"(, "pins": {})", "")), IxoArcJournalLoadResult::kUnreadable},
      {with(replace(R"("spaces": {}, )", "")), IxoArcJournalLoadResult::kUnreadable},
      {with(replace(R"("profilesBefore": [])", R"("profilesBefore": ["a", 1])")),
       IxoArcJournalLoadResult::kUnreadable},
      {with(replace(R"("spaces": {})", R"("spaces": {"S": {"target": "t", "landed": [null]}})")),
       IxoArcJournalLoadResult::kUnreadable},
      {with(replace(R"("spaces": {})", R"("spaces": {"S": {"landed": []}})")),
       IxoArcJournalLoadResult::kUnreadable},
      {with(replace(R"("pins": {})", R"("pins": {"ns": ["a", {}]})")),
       IxoArcJournalLoadResult::kUnreadable},
      {with(replace(R"("pinScope": "",)", R"("pinScope": "", "historyAt": "12",)")),
       IxoArcJournalLoadResult::kUnreadable},
      {with(R"("not an object")"), IxoArcJournalLoadResult::kUnreadable},
      {R"({"schema": 1, "profiles": {)", IxoArcJournalLoadResult::kUnreadable},
      {"[1]", IxoArcJournalLoadResult::kUnreadable},
  };
  ixo_stores_test::LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteFileBytes(Path(), c.text);
    // Starts each case from a filled journal, so a loader that wrote part of its result before
    // failing would be caught.
    IxoArcJournal kept = SampleJournal();
    EXPECT_EQ(LoadArcJournal(Path(), &kept), c.result);
    if (c.result != IxoArcJournalLoadResult::kLoaded) {
      EXPECT_EQ(kept, SampleJournal()) << "the caller's journal changed";
      EXPECT_EQ(ixo_test::ReadFileBytes(Path()), c.text) << "loading touched the file";
    }
  }
  EXPECT_TRUE(log.Contains("[ArcMigration] the migration journal is schema 2, newer than this build's 1"));
  EXPECT_TRUE(log.Contains("[ArcMigration] the migration journal is not readable"));
}

TEST_F(IxoArcJournalFileTest, AnUnreadableJournalIsSetAsideUnlessItIsHeld) {
  WriteFileBytes(Path(), "garbage");
  // A share mode of 0 keeps others from opening or renaming the file while the handle is open.
  // Setting it aside must then return false and leave the file in place.
  HANDLE held = CreateFileW(Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(SetAsideArcJournal(Path()));
  CloseHandle(held);
  EXPECT_TRUE(ixo_test::FileExists(Path()));
  EXPECT_TRUE(SetAsideArcJournal(Path()));
  EXPECT_FALSE(ixo_test::FileExists(Path()));
  // The end of the new name varies, so the file is looked up by pattern.
  const std::vector<std::wstring> aside =
      ixo_stores_test::ListFiles(dir_.path(), L"ixo_arc_migration_journal.json.corrupt-*");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ixo_test::ReadFileBytes(dir_.path() + L"\\" + aside[0]), "garbage");
}

// A write the test holds until it lets go, recording what it was given.
class HeldWrites {
 public:
  bool Write(const std::wstring& path, const IxoArcJournal& journal) {
    std::unique_lock<std::mutex> hold(lock_);
    // Recorded on entry, before the wait, so written() also lists a write that is still blocked. A
    // journal is noted by its first profile name.
    written_.push_back({path, journal.profiles.empty() ? "" : journal.profiles.begin()->first});
    started_.notify_all();
    released_.wait(hold, [&] { return release_ > 0 || open_; });
    if (!open_) --release_;
    // Read after the wait, so a Fail made while a write is blocked makes that write fail too.
    return ok_;
  }
  // The count is the total since construction, not the number of new writes. A failed assertion
  // here leaves only this helper, and the test goes on.
  void WaitStarted(size_t count) {
    std::unique_lock<std::mutex> hold(lock_);
    ASSERT_TRUE(started_.wait_for(hold, std::chrono::seconds(5),
                                  [&] { return written_.size() >= count; }));
  }
  void Release(int count) {
    std::lock_guard<std::mutex> hold(lock_);
    release_ += count;
    released_.notify_all();
  }
  // Stays open: the blocked write and all later ones pass without waiting.
  void Open() {
    std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
    released_.notify_all();
  }
  void Fail() { ok_ = false; }
  std::vector<std::pair<std::wstring, std::string>> written() {
    std::lock_guard<std::mutex> hold(lock_);
    return written_;
  }

 private:
  std::mutex lock_;
  std::condition_variable started_;
  std::condition_variable released_;
  std::vector<std::pair<std::wstring, std::string>> written_;
  int release_ = 0;
  bool open_ = false;
  std::atomic<bool> ok_{true};
};

IxoArcJournal Named(const std::string& name) {
  IxoArcJournal journal;
  // Indexing the map creates an empty profile under this name, which is all HeldWrites needs to
  // tell journals apart.
  journal.profiles[name];
  return journal;
}

TEST(IxoArcJournalWriterTest, SavesDuringAWriteCollapseIntoOneCarryingTheHighestSeq) {
  HeldWrites writes;
  std::atomic<int> notices{0};
  std::atomic<int> notices_before_marker{-1};
  // Notes how many notices had gone out when the marker's write began, which shows whether the
  // earlier ones came first.
  IxoArcJournalWriter writer([&] { ++notices; }, [&](const std::wstring& p, const IxoArcJournal& j) {
    if (p == L"marker.json") notices_before_marker = notices.load();
    return writes.Write(p, j);
  });
  // A timeout of 0 only asks for the state: true with nothing queued, false while a write is
  // blocked.
  EXPECT_TRUE(writer.WaitIdle(0));
  writer.Enqueue(L"a.json", Named("first"), 1);
  // Without this wait "first" could still be pending when "second" arrives and be merged with it.
  writes.WaitStarted(1);
  EXPECT_FALSE(writer.WaitIdle(0));
  writer.Enqueue(L"a.json", Named("second"), 5);
  // The newest content wins, but the sequence number does not go down: "third" replaces "second"
  // and carries 5, the larger of 5 and 3.
  writer.Enqueue(L"a.json", Named("third"), 3);
  writes.Open();
  ASSERT_TRUE(writer.WaitIdle(5000));
  EXPECT_EQ(writes.written(), (std::vector<std::pair<std::wstring, std::string>>{
                                  {L"a.json", "first"}, {L"a.json", "third"}}));
  const std::vector<IxoArcJournalWriter::Result> results = writer.TakeResults();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].seq, 1u);
  EXPECT_EQ(results[1].seq, 5u);
  EXPECT_TRUE(results[0].ok && results[1].ok);
  // Taking the results empties the list, so each one is handed out once.
  EXPECT_TRUE(writer.TakeResults().empty());
  // The notice of the last write runs on the worker after it is idle.
  const ULONGLONG deadline = GetTickCount64() + 5000;
  while (notices.load() < 2 && GetTickCount64() < deadline) Sleep(1);
  // A later write starts only once the idle worker has sent its notices.
  writer.Enqueue(L"marker.json", Named("marker"), 6);
  ASSERT_TRUE(writer.WaitIdle(5000));
  // Three saves became two writes, and so two notices.
  EXPECT_EQ(notices_before_marker.load(), 2);
}

TEST(IxoArcJournalWriterTest, WritesOfTwoPathsAreNeverMergedAndFailuresAreReported) {
  ixo_stores_test::LogCapture log;
  HeldWrites writes;
  IxoArcJournalWriter writer(nullptr, [&](const std::wstring& p, const IxoArcJournal& j) {
    return writes.Write(p, j);
  });
  writer.Enqueue(L"a.json", Named("a1"), 1);
  writes.WaitStarted(1);
  // Set while a1 is blocked and before the writes are let go, so the later writes are sure to see
  // it.
  writes.Fail();
  writer.Enqueue(L"b.json", Named("b1"), 2);
  writer.Enqueue(L"a.json", Named("a2"), 3);
  writer.Enqueue(L"b.json", Named("b2"), 4);
  writes.Open();
  ASSERT_TRUE(writer.WaitIdle(5000));
  // While a1 is being written, b1, a2 and b2 wait. Although b1 and b2 share a path, a2 lies
  // between them, so they are not merged and all four are written.
  EXPECT_EQ(writes.written().size(), 4u);
  const std::vector<IxoArcJournalWriter::Result> results = writer.TakeResults();
  ASSERT_EQ(results.size(), 4u);
  // A failed write still gives a result with its own sequence number, so the caller can tell which
  // save was lost.
  EXPECT_FALSE(results[3].ok);
  EXPECT_EQ(results[3].seq, 4u);
  EXPECT_TRUE(log.Contains("[ArcMigration] journal write failed"));
}

TEST(IxoArcJournalWriterTest, StoppingWritesWhatIsPendingOrGivesUpAfterTwoSeconds) {
  {
    // Declared outside the writer's scope, so both outlive the worker that uses them.
    std::vector<std::string> written;
    std::mutex lock;
    {
      IxoArcJournalWriter writer(nullptr, [&](const std::wstring&, const IxoArcJournal& j) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard<std::mutex> hold(lock);
        written.push_back(j.profiles.begin()->first);
        return true;
      });
      writer.Enqueue(L"a.json", Named("a"), 1);
      writer.Enqueue(L"b.json", Named("b"), 2);
      writer.Enqueue(L"c.json", Named("c"), 3);
    }
    // Leaving the scope destroys the writer, which first writes what is pending. Three writes of
    // 50 ms take about 150 ms, well within the two seconds.
    EXPECT_EQ(written, (std::vector<std::string>{"a", "b", "c"}));
  }
  ixo_stores_test::LogCapture log;
  // Shared, because a detached worker can outlive the writer and even this test. The write
  // function holds its own reference, so the object stays alive until the worker is done with it.
  auto writes = std::make_shared<HeldWrites>();
  const auto start = std::chrono::steady_clock::now();
  {
    IxoArcJournalWriter writer(nullptr, [writes](const std::wstring& p, const IxoArcJournal& j) {
      return writes->Write(p, j);
    });
    writer.Enqueue(L"a.json", Named("stuck"), 1);
    // Makes sure the worker is blocked inside "stuck" when the destructor runs, with "dropped"
    // still in the queue.
    writes->WaitStarted(1);
    writer.Enqueue(L"b.json", Named("dropped"), 2);
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  // The lower bound leaves 100 ms of slack for timer rounding, and the upper one allows for a busy
  // machine.
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  EXPECT_LT(waited, std::chrono::milliseconds(4000));
  EXPECT_TRUE(log.Contains("[ArcMigration] journal writer still busy at exit"));
  // The detached worker finishes the write it holds and writes nothing more.
  writes->Open();
  // The worker lets go of the write it was given only as it ends.
  const ULONGLONG deadline = GetTickCount64() + 10000;
  while (writes.use_count() > 1 && GetTickCount64() < deadline) Sleep(5);
  ASSERT_EQ(writes.use_count(), 1) << "the detached worker never ended";
  // Checked only after the worker has ended, so no later write can slip in behind it.
  ASSERT_EQ(writes->written().size(), 1u);
  EXPECT_EQ(writes->written()[0].second, "stuck");
}

}  // namespace
}  // namespace ixo_client
