// The synced-preference sidecar: text members loaded once and written
// through, the stamp and value records, clearing the stamps, a file that
// could not be read, a kill mid-write and writers on several threads.
#include "ixo_sync_sidecar_file.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_json_reader.h"
#include "ixo_sync_state_file_test_util.h"

namespace ixo_client::sync {
namespace {

using ixo_sync_test::HeldOpenFile;
using ixo_sync_test::NoRetryPause;

class IxoSyncSidecarFileTest : public ::testing::Test {
 protected:
  std::wstring Path() const { return dir_.Child(L"IxoSyncSidecars.json"); }
  std::string FileText() { return ixo_test::ReadIfThere(Path()); }
  // Text that does not parse fails the test here but still gives an empty dictionary, so the
  // caller runs on.
  base::DictValue FileObject() {
    std::optional<base::DictValue> object = ParseJsonDict(FileText(), 0, 200);
    EXPECT_TRUE(object);
    return object ? std::move(*object) : base::DictValue();
  }
  // A folder where the temporary file goes makes every write fail.
  void BlockWrites() { ASSERT_TRUE(CreateDirectoryW((Path() + L".tmp").c_str(), nullptr)); }
  // RemoveDirectoryW takes away an empty folder only, so this also fails if something was put
  // inside. An ASSERT in a helper ends the helper, not the test that called it.
  void UnblockWrites() { ASSERT_TRUE(RemoveDirectoryW((Path() + L".tmp").c_str())); }

  ixo_test::TempDir dir_;
  NoRetryPause no_pause_;
};

TEST_F(IxoSyncSidecarFileTest, SetWritesOnlyChangesAndSurvivesReopening) {
  {
    IxoSyncSidecarFile file(Path());
    EXPECT_FALSE(file.Get("a"));
    EXPECT_TRUE(file.Set("a", std::nullopt));  // erasing a missing key writes nothing
    EXPECT_FALSE(ixo_test::FileExists(Path()));
    ASSERT_TRUE(file.Set("a", "1"));
    ASSERT_TRUE(file.Set("b", ""));  // an empty text is kept, not erased
    ASSERT_TRUE(file.Set("keep", "x"));
  }
  // The first object is gone, so these values come from the disk.
  IxoSyncSidecarFile file(Path());
  EXPECT_EQ(file.Get("a"), "1");
  EXPECT_EQ(file.Get("b"), "");
  BlockWrites();
  // With writes blocked, true means that no write was tried.
  EXPECT_TRUE(file.Set("a", "1"));  // unchanged: no write needed
  EXPECT_TRUE(file.Set("gone", std::nullopt));
  EXPECT_FALSE(file.Set("a", "2"));
  EXPECT_EQ(file.Get("a"), "1");  // a failed write changes nothing
  EXPECT_FALSE(file.Set("b", std::nullopt));
  EXPECT_EQ(file.Get("b"), "");
  UnblockWrites();
  ASSERT_TRUE(file.Set("a", std::nullopt));
  // Opened while file still lives, so the erased key shows that Set had written before it
  // returned.
  IxoSyncSidecarFile reopened(Path());
  EXPECT_FALSE(reopened.Get("a"));
  EXPECT_EQ(reopened.Get("b"), "");
  EXPECT_EQ(reopened.Get("keep"), "x");
}

TEST_F(IxoSyncSidecarFileTest, MembersOfOtherTypesSurviveButReadAsMissing) {
  ixo_test::WriteFileBytes(Path(), R"({"n":5,"o":{"x":1},"s":"t","k.ixoSyncTs":7})");
  IxoSyncSidecarFile file(Path());
  EXPECT_FALSE(file.Get("n"));
  EXPECT_FALSE(file.ReadStamp("k"));  // a number, not decimal text
  ASSERT_TRUE(file.Set("s", "u"));
  // The number and the nested object have to be carried along in the rewritten file, although Get
  // does not return them.
  const base::DictValue back = FileObject();
  EXPECT_EQ(back.FindInt("n"), 5);
  EXPECT_TRUE(back.FindDict("o"));
  EXPECT_EQ(*back.FindString("s"), "u");
}

// A stamp is read when its entire text is a decimal int64_t: the largest one passes, one more
// gives nothing, and so do a leading space and a trailing letter. The value is decoded apart from
// the stamp, so a bad stamp does not hide it. CAE= stands for the two bytes 08 01.
TEST_F(IxoSyncSidecarFileTest, StampsAreDecimalTextAndValuesBase64) {
  struct Case {
    const char* stamp_text;
    std::optional<int64_t> stamp;
  } cases[] = {
      {"42", 42},
      {"-5", -5},
      {"0", 0},
      {"9223372036854775807", INT64_MAX},
      {"12a", std::nullopt},
      {"", std::nullopt},
      {" 3", std::nullopt},
      {"9223372036854775808", std::nullopt},
  };
  for (const Case& c : cases) {
    ixo_test::WriteFileBytes(Path(), std::string(R"({"p.ixoSyncTs":")") + c.stamp_text +
                                         R"(","p.ixoSyncVal":"CAE="})");
    IxoSyncSidecarFile file(Path());
    EXPECT_EQ(file.ReadStamp("p"), c.stamp) << c.stamp_text;
    EXPECT_EQ(file.ReadStampedValue("p"), std::string("\x08\x01", 2)) << c.stamp_text;
  }
  // The same text without its padding is refused. An empty text is an empty value, which differs
  // from r, where there is no member.
  ixo_test::WriteFileBytes(Path(), R"({"p.ixoSyncVal":"CAE","q.ixoSyncVal":""})");
  IxoSyncSidecarFile file(Path());
  EXPECT_FALSE(file.ReadStampedValue("p"));  // not base64
  EXPECT_EQ(file.ReadStampedValue("q"), std::string());
  EXPECT_FALSE(file.ReadStamp("q"));
  EXPECT_FALSE(file.ReadStampedValue("r"));
}

TEST_F(IxoSyncSidecarFileTest, WriteStampedRecordsBothAndAlwaysWrites) {
  IxoSyncSidecarFile file(Path());
  // Zero is a real stamp, not a sign of none. The three bytes 12 01 78 give EgF4 in base64.
  ASSERT_TRUE(file.WriteStamped("IxoDefaultSpaceUuid", 0, std::string("\x12\x01x", 3)));
  ASSERT_TRUE(file.WriteStamped("empty", -3, ""));
  const base::DictValue object = FileObject();
  EXPECT_EQ(*object.FindString("IxoDefaultSpaceUuid.ixoSyncTs"), "0");
  EXPECT_EQ(*object.FindString("IxoDefaultSpaceUuid.ixoSyncVal"), "EgF4");
  EXPECT_EQ(*object.FindString("empty.ixoSyncTs"), "-3");
  EXPECT_EQ(*object.FindString("empty.ixoSyncVal"), "");
  IxoSyncSidecarFile reopened(Path());
  EXPECT_EQ(reopened.ReadStamp("IxoDefaultSpaceUuid"), 0);
  EXPECT_EQ(reopened.ReadStampedValue("IxoDefaultSpaceUuid"), std::string("\x12\x01x", 3));
  EXPECT_EQ(reopened.ReadStampedValue("empty"), std::string());
  // The same record again still goes to disk: a blocked write shows it.
  BlockWrites();
  EXPECT_FALSE(reopened.WriteStamped("empty", -3, ""));
  EXPECT_EQ(reopened.ReadStamp("empty"), -3);
  // Stamp and value change together or not at all: after the failed write both still read as
  // before.
  EXPECT_FALSE(reopened.WriteStamped("empty", 9, "v"));
  EXPECT_EQ(reopened.ReadStamp("empty"), -3);
  EXPECT_EQ(reopened.ReadStampedValue("empty"), std::string());
}

// Clearing removes the stamp, its value and IxoDefaultSpaceUuid.mirror. Holding the stamp suffix
// as part of a longer ending is not enough, so x.ixoSyncTsNot stays.
TEST_F(IxoSyncSidecarFileTest, ClearingStampsKeepsHeldValuesAndOtherMembers) {
  ixo_test::WriteFileBytes(Path(), R"({"other":"kept","n":3})");
  IxoSyncSidecarFile file(Path());
  ASSERT_TRUE(file.WriteStamped("pref", 42, std::string("\x08\x01", 2)));
  ASSERT_TRUE(file.Set("pref.ixoSyncHeldLocal", "local"));
  ASSERT_TRUE(file.Set("pref.ixoSyncHeld", "held"));
  ASSERT_TRUE(file.Set("IxoDefaultSpaceUuid.mirror", "u-1"));
  ASSERT_TRUE(file.Set("x.ixoSyncTsNot", "1"));
  ASSERT_TRUE(file.ClearSyncStamps());
  IxoSyncSidecarFile reopened(Path());
  // file answers from memory and reopened from the disk; both have to agree.
  for (IxoSyncSidecarFile* f : {&file, &reopened}) {
    EXPECT_FALSE(f->ReadStamp("pref"));
    EXPECT_FALSE(f->ReadStampedValue("pref"));
    EXPECT_FALSE(f->Get("IxoDefaultSpaceUuid.mirror"));
    EXPECT_EQ(f->Get("pref.ixoSyncHeldLocal"), "local");
    EXPECT_EQ(f->Get("pref.ixoSyncHeld"), "held");
    EXPECT_EQ(f->Get("other"), "kept");
    EXPECT_EQ(f->Get("x.ixoSyncTsNot"), "1");
  }
  EXPECT_EQ(FileObject().FindInt("n"), 3);
  // Nothing left to clear still writes.
  BlockWrites();
  EXPECT_FALSE(file.ClearSyncStamps());
}

// A store that could not read its file knows none of its members, so a write would replace them
// with less. It therefore refuses changes, and a new object has to read the file again.
TEST_F(IxoSyncSidecarFileTest, AFileReadWhileHeldOpenLeavesAnEmptyReadOnlyStore) {
  ixo_test::WriteFileBytes(Path(), R"({"a":"1","p.ixoSyncTs":"5"})");
  const std::string before = FileText();
  // The file has to be held before the store is constructed, since that is when it is read.
  HeldOpenFile held(Path());
  IxoSyncSidecarFile file(Path());
  held.Release();
  EXPECT_TRUE(file.read_only());
  EXPECT_FALSE(file.Get("a"));
  EXPECT_FALSE(file.ReadStamp("p"));
  EXPECT_TRUE(file.Set("a", std::nullopt));  // nothing to write: agrees already
  EXPECT_FALSE(file.Set("a", "2"));
  EXPECT_FALSE(file.WriteStamped("p", 6, "v"));
  EXPECT_FALSE(file.ClearSyncStamps());
  // For the life of the object, although the file reads again now.
  EXPECT_FALSE(file.Set("b", "x"));
  EXPECT_EQ(FileText(), before);
  EXPECT_EQ(IxoSyncSidecarFile(Path()).Get("a"), "1");
}

// Unlike a file that cannot be read, this one was read and holds no object. It is moved to another
// name, so the store may write a fresh file in its place.
TEST_F(IxoSyncSidecarFileTest, TextThatIsNotAnObjectIsMovedAsideAndGivesAnEmptyStore) {
  ixo_test::WriteFileBytes(Path(), "[\"a\"]");
  IxoSyncSidecarFile file(Path());
  EXPECT_FALSE(file.read_only());
  EXPECT_TRUE(ixo_sync_test::FolderHoldsNameStartingWith(dir_.path(),
                                                          L"IxoSyncSidecars.json.corrupt-"));
  ASSERT_TRUE(file.Set("a", "1"));
  EXPECT_EQ(IxoSyncSidecarFile(Path()).Get("a"), "1");
}

TEST_F(IxoSyncSidecarFileTest, AKillBeforeTheReplaceLeavesTheLastWholeFile) {
  {
    IxoSyncSidecarFile file(Path());
    ASSERT_TRUE(file.WriteStamped("pref", 7, "v"));
  }
  // The next write had reached only its temporary file.
  ixo_test::WriteFileBytes(Path() + L".tmp", "{\r\n   \"pref.ixoSyncTs\": \"8");
  // The half-written text is not used on loading, so stamp 7 stands and not a piece of 8. The next
  // write goes through and leaves nothing under the temporary name.
  IxoSyncSidecarFile next(Path());
  EXPECT_EQ(next.ReadStamp("pref"), 7);
  ASSERT_TRUE(next.WriteStamped("pref", 8, "w"));
  EXPECT_FALSE(ixo_test::FileExists(Path() + L".tmp"));
  EXPECT_EQ(IxoSyncSidecarFile(Path()).ReadStamp("pref"), 8);
}

// The dot keeps thread and index apart: thread 1, index 0 gives t1.0.
std::string ThreadKey(int thread, int index) {
  std::string key = "t";
  key += std::to_string(thread);
  key += '.';
  key += std::to_string(index);
  return key;
}

TEST_F(IxoSyncSidecarFileTest, ChangesFromSeveralThreadsAllReachTheFile) {
  IxoSyncSidecarFile file(Path());
  constexpr int kThreads = 4;
  constexpr int kEach = 10;
  std::vector<std::thread> threads;
  // One slot for each thread, so no two threads write the same int, and the joins come before the
  // read.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop changes it while the threads run; file is shared on purpose.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const std::string key = ThreadKey(t, i);
        // Even threads set plain text and odd ones write stamp and value, so both ways in compete
        // for one file: 4 * 10 = 40 changes in total.
        if (t % 2 == 0) {
          if (!file.Set(key, std::to_string(i))) ++failures[t];
        } else if (!file.WriteStamped(key, i, key)) {
          ++failures[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  // Each write carried every change committed before it.
  IxoSyncSidecarFile reopened(Path());
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) {
      const std::string key = ThreadKey(t, i);
      if (t % 2 == 0) {
        EXPECT_EQ(reopened.Get(key), std::to_string(i)) << key;
      } else {
        EXPECT_EQ(reopened.ReadStamp(key), i) << key;
        EXPECT_EQ(reopened.ReadStampedValue(key), key) << key;
      }
    }
  }
}

}  // namespace
}  // namespace ixo_client::sync
