/*
 * Exercises whole-file reads with retries, atomic replacement through a .tmp sibling, moving
 * corrupt files aside, and JSON loading and saving, using real files in a temporary directory. The
 * fixture sends the log to a second directory and installs a fake pause function, whose record
 * sits in file-level globals. Tests then judge a call by its result, the bytes on disk, the
 * directory listing and the [IxoFile] log lines. Sharing conflicts come from handles the test
 * itself holds open. The last two tests work as a pair: one starts this same program as a child
 * running the other, and kills it during its writes.
 */
#include "ixo_file_io.h"

#include "common/ixo_test_util.h"
#include "ixo_json_writer.h"
#include "ixo_log_redaction.h"
#include "ixo_logging.h"
#include "ixo_text_conversion.h"
#include "ixo_windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ixo_client {
namespace {

// Recorded pauses of the read retries; the optional action runs on a pause.
std::vector<unsigned> g_sleeps;
// Owned by whoever finds it set: the next recorded pause closes it, or TearDown does if no pause
// came. INVALID_HANDLE_VALUE means there is nothing to release.
HANDLE g_release_on_sleep = INVALID_HANDLE_VALUE;
int64_t g_fixed_now_ms = 0;

// Stands in for the real sleep, so a retry test takes no time and can check how often and how long
// the code would have waited. Closing the held handle here makes a lock vanish exactly between two
// attempts.
void RecordSleep(unsigned ms) {
  g_sleeps.push_back(ms);
  if (g_release_on_sleep != INVALID_HANDLE_VALUE) {
    CloseHandle(g_release_on_sleep);
    // Cleared so that a second pause, or TearDown, does not close the same handle again.
    g_release_on_sleep = INVALID_HANDLE_VALUE;
  }
}

int64_t FixedNow() { return g_fixed_now_ms; }

// A handle held open by the test, with the given sharing.
class HeldFile {
 public:
  // OPEN_EXISTING means the file must be there first. The share argument decides what others may
  // do meanwhile: 0 makes other opens fail with a sharing violation, and leaving out
  // FILE_SHARE_DELETE blocks renaming, replacing and deleting. If the open fails the handle stays
  // invalid, which is why tests assert valid() before relying on the lock.
  HeldFile(const std::wstring& path, DWORD access, DWORD share)
      : h_(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldFile() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  // A copy would close the same handle a second time.
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  // Hands the handle to the caller, who must close it; the destructor then has nothing left to do.
  HANDLE release() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }

 private:
  HANDLE h_;
};

// Gives the names without their directory, and an empty list when the search cannot start. The
// order is whatever the file system returns, which does not matter to callers here, as they expect
// at most one name.
std::vector<std::wstring> ListDir(const std::wstring& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = fd.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return names;
}

// FILETIME counts 100-nanosecond ticks from 1601. The subtraction moves the start to 1970, and
// dividing by 10,000 turns ticks into milliseconds.
int64_t UnixMsNow() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<int64_t>((ticks - 116444736000000000ULL) / 10000);
}

// The log has a directory of its own so that listing dir_ shows just what the code under test left
// there, such as a forgotten .tmp file.
class IxoFileIoTest : public testing::Test {
 protected:
  void SetUp() override {
    log_path_ = log_dir_.Child(L"test.log");
    LoggingSettings settings;
    settings.destinations = kLogToFile;
    settings.log_file_path = log_path_;
    ASSERT_TRUE(InitLogging(settings));
    g_sleeps.clear();
    g_release_on_sleep = INVALID_HANDLE_VALUE;
    // Only the pause is replaced here. A test that also wants a fixed clock sets now_unix_ms and
    // installs the hooks again.
    hooks_.sleep_ms = &RecordSleep;
    SetFileIoHooksForTesting(&hooks_);
  }
  void TearDown() override {
    // The log file travels with feedback reports: no user path in full.
    EXPECT_EQ(ixo_test::LinesNamingUserDirectories(Log()), std::vector<std::string>());
    // The hooks live in this fixture object, so they are taken out before it is destroyed.
    SetFileIoHooksForTesting(nullptr);
    if (g_release_on_sleep != INVALID_HANDLE_VALUE) CloseHandle(g_release_on_sleep);
    g_release_on_sleep = INVALID_HANDLE_VALUE;
    // Puts logging back to default settings while the directory holding the log still exists; the
    // TempDir members are destroyed after TearDown.
    InitLogging(LoggingSettings());
  }

  std::string Log() { return ixo_test::ReadFileBytes(log_path_); }

  // The [IxoFile] lines written so far, each without its prefix.
  std::vector<std::string> FileLines() {
    // Reads the whole log anew on each call, so the result grows through a test and holds lines
    // from earlier steps too.
    std::vector<std::string> lines;
    const std::string log = Log();
    size_t start = 0;
    while (start < log.size()) {
      size_t end = log.find('\n', start);
      // A last line without a line break still counts.
      if (end == std::string::npos) end = log.size();
      std::string line = log.substr(start, end - start);
      const size_t tag = line.find("] [IxoFile]");
      if (tag != std::string::npos) {
        // Checked for each line found, so any test that reads these lines also proves that they
        // were logged as errors from ixo_file_io.cc.
        EXPECT_NE(std::string::npos, line.find("ERROR:ixo_file_io.cc(")) << line;
        // Skips the closing bracket and blank of the log prefix, so the returned text starts with
        // [IxoFile].
        lines.push_back(line.substr(tag + 2));
      }
      start = end + 1;
    }
    return lines;
  }

  ixo_test::TempDir dir_;
  ixo_test::TempDir log_dir_;
  std::wstring log_path_;
  FileIoHooksForTesting hooks_;
};

// A missing file and a missing directory are the same answer to a caller. Waiting would not help,
// so there is no pause, and absence is normal, so there is no log line. The output is emptied even
// so.
TEST_F(IxoFileIoTest, MissingFileOrDirectoryIsReportedAtOnceWithoutRetryOrLog) {
  std::string out = "junk";
  EXPECT_EQ(FileReadStatus::kMissing, ReadFileToString(dir_.Child(L"none.json"), &out));
  EXPECT_EQ("", out);
  EXPECT_EQ(FileReadStatus::kMissing, ReadFileToString(dir_.Child(L"no\\dir.json"), &out));
  EXPECT_FALSE(TryReadFileToString(dir_.Child(L"none.json"), &out));
  EXPECT_TRUE(g_sleeps.empty());
  EXPECT_TRUE(FileLines().empty());
}

TEST_F(IxoFileIoTest, WholeFileIsReadAcrossManyChunks) {
  std::string bytes;
  std::mt19937 rng(7);
  // Random bytes include NULs and line-break values, so a read that treated the file as text would
  // change them.
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(rng()));
  const std::wstring path = dir_.Child(L"big.bin");
  ixo_test::WriteFileBytes(path, bytes);
  std::string out;
  EXPECT_EQ(FileReadStatus::kOk, ReadFileToString(path, &out));
  EXPECT_EQ(bytes, out);
  // An empty file counts as read, not as missing, and still clears the old output.
  ixo_test::WriteFileBytes(path, "");
  out = "junk";
  EXPECT_TRUE(TryReadFileToString(path, &out));
  EXPECT_EQ("", out);
}

TEST_F(IxoFileIoTest, FileReadableWhileAnotherHandleWritesIt) {
  const std::wstring path = dir_.Child(L"shared.json");
  ixo_test::WriteFileBytes(path, "{}");
  // Windows checks sharing in both directions: the reader must itself allow writing, because this
  // handle already has write access. A reader that shared only reading would fail here.
  HeldFile writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(writer.valid());
  std::string out;
  EXPECT_EQ(FileReadStatus::kOk, ReadFileToString(path, &out));
  EXPECT_EQ("{}", out);
}

// Three attempts have two pauses between them and none after the last, hence two entries of 100.
// Error 32 is the sharing violation, logged once for the whole call and not once per attempt.
TEST_F(IxoFileIoTest, LockedFileIsTriedThreeTimesThenReportedOnce) {
  const std::wstring path = dir_.Child(L"locked.json");
  ixo_test::WriteFileBytes(path, "{\"a\":1}");
  HeldFile lock(path, GENERIC_READ, 0);
  ASSERT_TRUE(lock.valid());
  std::string out = "junk";
  EXPECT_EQ(FileReadStatus::kError, ReadFileToString(path, &out));
  EXPECT_EQ("", out);
  EXPECT_EQ((std::vector<unsigned>{100, 100}), g_sleeps);
  EXPECT_EQ((std::vector<std::string>{"[IxoFile] read failed " + RedactPathForLog(path) + " err=32"}),
            FileLines());
}

TEST_F(IxoFileIoTest, LockReleasedDuringThePauseIsReadOnTheRetry) {
  const std::wstring path = dir_.Child(L"briefly.json");
  ixo_test::WriteFileBytes(path, "content");
  HeldFile lock(path, GENERIC_READ, 0);
  ASSERT_TRUE(lock.valid());
  // The lock now belongs to the pause hook. The first attempt fails, the pause closes the handle,
  // and the second attempt succeeds. One pause is recorded and nothing is logged, because the call
  // as a whole did not fail.
  g_release_on_sleep = lock.release();
  std::string out;
  EXPECT_EQ(FileReadStatus::kOk, ReadFileToString(path, &out));
  EXPECT_EQ("content", out);
  EXPECT_EQ((std::vector<unsigned>{100}), g_sleeps);
  EXPECT_TRUE(FileLines().empty());
}

TEST_F(IxoFileIoTest, RealPausesSeparateTheAttempts) {
  // Without the hooks the real sleep runs, which the other retry tests do not cover.
  SetFileIoHooksForTesting(nullptr);
  const std::wstring path = dir_.Child(L"locked.json");
  ixo_test::WriteFileBytes(path, "x");
  HeldFile lock(path, GENERIC_READ, 0);
  ASSERT_TRUE(lock.valid());
  std::string out;
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(FileReadStatus::kError, ReadFileToString(path, &out));
  // Two pauses of 100 ms make 200; the lower limit allows for the coarse steps of the tick count.
  EXPECT_GE(GetTickCount64() - start, 190u);
}

// A file that cannot be opened may be perfectly good, so it is not moved aside as a corrupt one
// would be. The schema is reset to 0, yet the caller's dictionary stays as it was.
TEST_F(IxoFileIoTest, UnreadableJsonFileIsLeftInPlace) {
  const std::wstring path = dir_.Child(L"state.json");
  ixo_test::WriteFileBytes(path, "{\"a\":1}");
  HeldFile lock(path, GENERIC_READ, 0);
  ASSERT_TRUE(lock.valid());
  base::DictValue out;
  out.Set("before", 1);
  int schema = 5;
  EXPECT_EQ(JsonFileLoadResult::kUnreadable, LoadJsonFile(path, &out, &schema));
  EXPECT_EQ(0, schema);
  EXPECT_EQ(std::optional<int>(1), out.FindInt("before"));
  EXPECT_EQ((std::vector<std::wstring>{L"state.json"}), ListDir(dir_.path()));
}

TEST_F(IxoFileIoTest, AtomicWriteCreatesThenReplacesAndLeavesNoSibling) {
  const std::wstring path = dir_.Child(L"out.json");
  EXPECT_TRUE(WriteFileAtomic(path, "first"));
  EXPECT_EQ("first", ixo_test::ReadFileBytes(path));
  // The explicit length keeps the embedded NUL and what follows it; without it the content would
  // end after three letters.
  EXPECT_TRUE(WriteFileAtomic(path, std::string("sec\0ond", 7)));
  EXPECT_EQ(std::string("sec\0ond", 7), ixo_test::ReadFileBytes(path));
  EXPECT_TRUE(WriteFileAtomic(path, ""));
  EXPECT_EQ("", ixo_test::ReadFileBytes(path));
  EXPECT_EQ((std::vector<std::wstring>{L"out.json"}), ListDir(dir_.path()));
  EXPECT_TRUE(FileLines().empty());
}

// A file written in parts: every part lands in order, and a fill that stops
// part-way, or a replace that cannot happen, leaves the old file as it was.
TEST_F(IxoFileIoTest, AtomicWriteInPartsReplacesOnlyWithEveryPart) {
  struct Case {
    const char* name;
    std::vector<std::string> parts;
    size_t stop_after;  // parts written before the fill gives up; npos: none
    bool hold_target;   // a reader keeps the target from being replaced
    bool ok;
  };
  // Three mebibytes, so the case with two of these writes a little over six.
  const std::string big(3 << 20, 'b');
  const Case cases[] = {
      {"three parts", {"{\"a\":", std::string("1\0", 2), "}"}, std::string::npos, false, true},
      {"no part", {}, std::string::npos, false, true},
      {"large parts", {big, "-", big}, std::string::npos, false, true},
      {"stops after one", {"new-1", "new-2", "new-3"}, 1, false, false},
      {"stops before any", {"new"}, 0, false, false},
      {"target in use", {"new-1", "new-2"}, std::string::npos, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring path = dir_.Child(L"parts.json");
    ixo_test::WriteFileBytes(path, "old");
    std::string whole;
    for (const std::string& part : c.parts) whole += part;
    bool written = false;
    {
      std::unique_ptr<HeldFile> reader;
      if (c.hold_target) {
        // Sharing without FILE_SHARE_DELETE lets others read and write the file but not replace
        // it. The handle lives only for the inner block, so it is gone before the result is read
        // back.
        reader = std::make_unique<HeldFile>(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(reader->valid());
      }
      // The callback's return value decides the outcome: true puts the new file in place, false
      // drops it. A failed part write is passed on as false.
      written = WriteFileAtomicInParts(path, [&](const FilePartWriter& write) {
        for (size_t i = 0; i < c.parts.size(); ++i) {
          // With stop_after 1 the first part is written and the loop gives up before the second.
          // npos equals no index, so those cases run to the end.
          if (i == c.stop_after) return false;
          if (!write(c.parts[i])) return false;
        }
        return c.stop_after == std::string::npos;
      });
    }
    EXPECT_EQ(written, c.ok);
    const std::string now = ixo_test::ReadFileBytes(path);
    // A refused write must leave the three bytes of "old". With no parts at all a true result
    // still replaces the file, by an empty one.
    EXPECT_EQ(now.size(), c.ok ? whole.size() : 3u);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of text.
    EXPECT_TRUE(now == (c.ok ? whole : std::string("old")));
    EXPECT_EQ((std::vector<std::wstring>{L"parts.json"}), ListDir(dir_.path()));
  }
}

TEST_F(IxoFileIoTest, AtomicWriteWithRelativePathReplacesAnExistingFile) {
  wchar_t old_dir[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, old_dir);
  ASSERT_TRUE(SetCurrentDirectoryW(dir_.path().c_str()));
  const bool first = WriteFileAtomic(L"rel.json", "one");
  const bool second = WriteFileAtomic(L"rel.json", "two");
  // The current directory belongs to the whole process, so it is put back before the results are
  // checked. It also has to be left before the temporary directory can be removed.
  SetCurrentDirectoryW(old_dir);
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ("two", ixo_test::ReadFileBytes(dir_.Child(L"rel.json")));
  EXPECT_EQ((std::vector<std::wstring>{L"rel.json"}), ListDir(dir_.path()));
}

// An interrupted write can leave a partial sibling. Loading looks only at the real name, and the
// next write takes over the .tmp name and leaves none behind.
TEST_F(IxoFileIoTest, LeftoverTempSiblingIsHarmlessAndOverwritten) {
  const std::wstring path = dir_.Child(L"s.json");
  ixo_test::WriteFileBytes(path, "{\"v\":1}");
  ixo_test::WriteFileBytes(path + L".tmp", "{\"v\":half-writ");
  base::DictValue out;
  EXPECT_EQ(JsonFileLoadResult::kLoaded, LoadJsonFile(path, &out, nullptr));
  EXPECT_EQ(std::optional<int>(1), out.FindInt("v"));
  EXPECT_TRUE(WriteFileAtomic(path, "{\"v\":2}"));
  EXPECT_EQ("{\"v\":2}", ixo_test::ReadFileBytes(path));
  EXPECT_FALSE(ixo_test::FileExists(path + L".tmp"));
}

// Error 3 is path not found. The log names the .tmp sibling, because that is the file whose
// creation failed.
TEST_F(IxoFileIoTest, TempSiblingThatCannotBeCreatedFailsAndLogs) {
  const std::wstring path = dir_.Child(L"missing\\x.json");
  EXPECT_FALSE(WriteFileAtomic(path, "x"));
  EXPECT_EQ((std::vector<std::string>{"[IxoFile] create failed " + RedactPathForLog(path + L".tmp") + " err=3"}),
            FileLines());
}

TEST_F(IxoFileIoTest, SecondWriterAtTheSameMomentFailsAtCreate) {
  const std::wstring path = dir_.Child(L"x.json");
  ixo_test::WriteFileBytes(path, "old");
  // Created first because HeldFile opens existing files only.
  ixo_test::WriteFileBytes(path + L".tmp", "");
  HeldFile other_writer(path + L".tmp", GENERIC_WRITE, 0);
  ASSERT_TRUE(other_writer.valid());
  // Both writers would use the same sibling name, so the second is stopped by the sharing
  // violation before it has touched the target.
  EXPECT_FALSE(WriteFileAtomic(path, "new"));
  EXPECT_EQ("old", ixo_test::ReadFileBytes(path));
  EXPECT_EQ((std::vector<std::string>{"[IxoFile] create failed " + RedactPathForLog(path + L".tmp") + " err=32"}),
            FileLines());
}

TEST_F(IxoFileIoTest, TargetInUseFailsTheReplaceAndKeepsTheOldFile) {
  const std::wstring path = dir_.Child(L"busy.json");
  ixo_test::WriteFileBytes(path, "old");
  {
    HeldFile reader(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(reader.valid());
    EXPECT_FALSE(WriteFileAtomic(path, "new"));
  }
  EXPECT_EQ("old", ixo_test::ReadFileBytes(path));
  // The new content had already been written to the sibling, so a failed replace has to remove it
  // again.
  EXPECT_EQ((std::vector<std::wstring>{L"busy.json"}), ListDir(dir_.path()));
  const std::vector<std::string> lines = FileLines();
  ASSERT_EQ(1u, lines.size());
  // Compares the start of the line only and leaves the error code open.
  EXPECT_EQ(0u, lines[0].find("[IxoFile] replace failed " + RedactPathForLog(path) + " err=")) << lines[0];
}

TEST_F(IxoFileIoTest, QuarantineMovesToTheMillisecondStampName) {
  const std::wstring path = dir_.Child(L"bad.json");
  ixo_test::WriteFileBytes(path, "garbage");
  g_fixed_now_ms = 1767225600123;
  // With the clock fixed the new name can be predicted in full: the old path, .corrupt- and the
  // milliseconds.
  hooks_.now_unix_ms = &FixedNow;
  SetFileIoHooksForTesting(&hooks_);
  QuarantineFile(path, "not a JSON object");
  const std::wstring moved = path + L".corrupt-1767225600123";
  EXPECT_FALSE(ixo_test::FileExists(path));
  EXPECT_EQ("garbage", ixo_test::ReadFileBytes(moved));
  EXPECT_EQ((std::vector<std::string>{"[IxoFile] quarantined " + RedactPathForLog(path) + " -> " +
                                      RedactPathForLog(moved) + " (not a JSON object)"}),
            FileLines());
}

TEST_F(IxoFileIoTest, QuarantineStampIsTheCurrentUtcTime) {
  const std::wstring path = dir_.Child(L"bad.json");
  ixo_test::WriteFileBytes(path, "garbage");
  const int64_t before = UnixMsNow();
  // This test installs no clock hook, so the stamp has to lie between the two readings taken
  // around the call.
  QuarantineFile(path, "r");
  const int64_t after = UnixMsNow();
  const std::vector<std::wstring> names = ListDir(dir_.path());
  ASSERT_EQ(1u, names.size());
  const std::wstring prefix = L"bad.json.corrupt-";
  ASSERT_EQ(0u, names[0].find(prefix));
  const std::wstring digits = names[0].substr(prefix.size());
  ASSERT_FALSE(digits.empty());
  EXPECT_EQ(std::wstring::npos, digits.find_first_not_of(L"0123456789"));
  const int64_t stamp = _wtoi64(digits.c_str());
  // The system clock's granularity may put the stamp a little before `before`.
  EXPECT_GE(stamp, before - 20);
  EXPECT_LE(stamp, after + 20);
}

TEST_F(IxoFileIoTest, TwoQuarantinesInOneMillisecondKeepBothCopies) {
  const std::wstring path = dir_.Child(L"bad.json");
  g_fixed_now_ms = 1000;
  hooks_.now_unix_ms = &FixedNow;
  SetFileIoHooksForTesting(&hooks_);
  ixo_test::WriteFileBytes(path, "first");
  QuarantineFile(path, "r");
  ixo_test::WriteFileBytes(path, "second");
  // The clock still says 1000 and that name is taken, so the stamp moves on to 1001 instead of
  // overwriting the first copy.
  QuarantineFile(path, "r");
  EXPECT_EQ("first", ixo_test::ReadFileBytes(path + L".corrupt-1000"));
  EXPECT_EQ("second", ixo_test::ReadFileBytes(path + L".corrupt-1001"));
  EXPECT_FALSE(ixo_test::FileExists(path));
}

TEST_F(IxoFileIoTest, QuarantineOfMissingPathDoesNothing) {
  QuarantineFile(dir_.Child(L"none.json"), "r");
  EXPECT_TRUE(ListDir(dir_.path()).empty());
  EXPECT_TRUE(FileLines().empty());
}

TEST_F(IxoFileIoTest, FileThatCannotBeMovedAsideStaysAndIsReported) {
  const std::wstring path = dir_.Child(L"held.json");
  ixo_test::WriteFileBytes(path, "x");
  // Moving a file needs delete sharing, which this handle does not give. The file then keeps its
  // name and the failure is logged with the caller's reason.
  HeldFile holder(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(holder.valid());
  QuarantineFile(path, "why");
  EXPECT_TRUE(ixo_test::FileExists(path));
  const std::vector<std::string> lines = FileLines();
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(0u, lines[0].find("[IxoFile] could not quarantine " + RedactPathForLog(path) + " err="))
      << lines[0];
  // The text " (why)" has six characters, so finding it at size minus six means that the line ends
  // with it.
  EXPECT_EQ(lines[0].size() - 6, lines[0].rfind(" (why)")) << lines[0];
}

struct LoadCase {
  const char* name;
  std::string text;
  JsonFileLoadResult result;
  int schema;
};

// Joins the file fixture with a parameter, so each case gets fresh directories, a fresh log and
// the pause hook.
class IxoJsonFileLoadTest : public IxoFileIoTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(IxoJsonFileLoadTest, LoadsObjectsAndMovesEverythingElseAside) {
  const LoadCase& c = GetParam();
  const std::wstring path = dir_.Child(L"state.json");
  ixo_test::WriteFileBytes(path, c.text);
  base::DictValue out;
  out.Set("before", true);
  // No case expects 77, so a load that left the schema untouched would be noticed.
  int schema = 77;
  EXPECT_EQ(c.result, LoadJsonFile(path, &out, &schema)) << c.name;
  EXPECT_EQ(c.schema, schema) << c.name;
  const std::vector<std::wstring> names = ListDir(dir_.path());
  ASSERT_EQ(1u, names.size()) << c.name;
  if (c.result == JsonFileLoadResult::kLoaded) {
    EXPECT_EQ(L"state.json", names[0]);
    // Loading replaces the whole dictionary and does not merge; a corrupt file leaves the old
    // entries alone, as checked in the other branch.
    EXPECT_EQ(nullptr, out.Find("before")) << c.name;
    EXPECT_TRUE(FileLines().empty());
  } else {
    EXPECT_EQ(0u, names[0].find(L"state.json.corrupt-")) << c.name;
    // Moving aside keeps the damaged bytes unchanged, so they can still be examined.
    EXPECT_EQ(c.text, ixo_test::ReadFileBytes(dir_.Child(names[0]))) << c.name;
    EXPECT_EQ(std::optional<bool>(true), out.FindBool("before")) << c.name;
    const std::vector<std::string> lines = FileLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("(not a JSON object)")) << lines[0];
  }
}

// Wraps the number 1 in nested objects: depth 2 gives {"k":{"k":1}}. The cases below put the limit
// between 199 levels, which load, and 200, which count as corrupt.
std::string DeepObject(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "{\"k\":";
  s += "1";
  for (int i = 0; i < depth; ++i) s += "}";
  return s;
}

// A schema of the wrong type or size does not make a file corrupt; it reads as 0, the same as
// having none. 4294967298 is 2^32 + 2 and would turn into 2 if cut to 32 bits, so the expected 0
// shows that it is range-checked. Negative values pass through as they are. The bytes C0 80 are an
// overlong form that UTF-8 forbids, and the text with a trailing NUL needs its explicit length to
// keep it.
const LoadCase kLoadCases[] = {
    {"object with schema", "{\"schema\":2,\"a\":1}", JsonFileLoadResult::kLoaded, 2},
    {"no schema", "{\"a\":1}", JsonFileLoadResult::kLoaded, 0},
    {"double schema", "{\"schema\":2.0}", JsonFileLoadResult::kLoaded, 0},
    {"text schema", "{\"schema\":\"2\"}", JsonFileLoadResult::kLoaded, 0},
    {"schema beyond 32 bits", "{\"schema\":4294967298}", JsonFileLoadResult::kLoaded, 0},
    {"negative schema", "{\"schema\":-1}", JsonFileLoadResult::kLoaded, -1},
    {"byte order mark", "\xEF\xBB\xBF{\"schema\":1}", JsonFileLoadResult::kLoaded, 1},
    {"deepest allowed", DeepObject(199), JsonFileLoadResult::kLoaded, 0},
    {"empty file", "", JsonFileLoadResult::kCorrupt, 0},
    {"array root", "[1]", JsonFileLoadResult::kCorrupt, 0},
    {"truncated", "{\"a\":", JsonFileLoadResult::kCorrupt, 0},
    {"trailing comma", "{\"a\":1,}", JsonFileLoadResult::kCorrupt, 0},
    {"too deep", DeepObject(200), JsonFileLoadResult::kCorrupt, 0},
    {"bad utf8", "{\"a\":\"\xC0\x80\"}", JsonFileLoadResult::kCorrupt, 0},
    {"NUL after the object", std::string("{}\0", 3), JsonFileLoadResult::kCorrupt, 0},
    {"second root", "{}{}", JsonFileLoadResult::kCorrupt, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, IxoJsonFileLoadTest, testing::ValuesIn(kLoadCases));

TEST_F(IxoFileIoTest, MissingJsonFileLoadsNothing) {
  base::DictValue out;
  out.Set("before", 1);
  int schema = 3;
  EXPECT_EQ(JsonFileLoadResult::kMissing, LoadJsonFile(dir_.Child(L"none.json"), &out, &schema));
  // A missing file also resets the schema, so a caller never sees the value from before the call.
  EXPECT_EQ(0, schema);
  EXPECT_EQ(std::optional<int>(1), out.FindInt("before"));
  EXPECT_TRUE(FileLines().empty());
}

TEST_F(IxoFileIoTest, SaveSetsPositiveSchemaAndWritesCompactText) {
  const std::wstring path = dir_.Child(L"save.json");
  base::DictValue dict;
  dict.Set("z", "v");
  dict.Set("schema", 9);
  // The positive schema argument wins over the 9 already in the dictionary. The keys come out in
  // sorted order, not in the order they were set.
  EXPECT_TRUE(SaveJsonFile(path, std::move(dict), 2));
  EXPECT_EQ("{\"schema\":2,\"z\":\"v\"}", ixo_test::ReadFileBytes(path));

  base::DictValue keep;
  keep.Set("schema", 9);
  // With 0, or the negative value further down, the dictionary is written as it is: an existing
  // schema stays and none is added.
  EXPECT_TRUE(SaveJsonFile(path, std::move(keep), 0));
  EXPECT_EQ("{\"schema\":9}", ixo_test::ReadFileBytes(path));

  EXPECT_TRUE(SaveJsonFile(path, base::DictValue(), -1));
  EXPECT_EQ("{}", ixo_test::ReadFileBytes(path));

  base::DictValue round;
  round.Set("a", 1);
  EXPECT_TRUE(SaveJsonFile(path, std::move(round), 1));
  base::DictValue loaded;
  int schema = 0;
  EXPECT_EQ(JsonFileLoadResult::kLoaded, LoadJsonFile(path, &loaded, &schema));
  EXPECT_EQ(1, schema);
  EXPECT_EQ(std::optional<int>(1), loaded.FindInt("a"));
}

TEST_F(IxoFileIoTest, UnserialisableDictionaryTouchesNoFile) {
  const std::wstring path = dir_.Child(L"save.json");
  ixo_test::WriteFileBytes(path, "{\"old\":1}");
  base::DictValue dict;
  // A blob has no JSON form. The text must be complete before the first file is touched, so the
  // old file survives and no sibling appears.
  dict.Set("blob", base::Value(base::Value::BlobStorage{1, 2, 3}));
  EXPECT_FALSE(SaveJsonFile(path, std::move(dict), 1));
  EXPECT_EQ("{\"old\":1}", ixo_test::ReadFileBytes(path));
  EXPECT_EQ((std::vector<std::wstring>{L"save.json"}), ListDir(dir_.path()));
  EXPECT_EQ((std::vector<std::string>{"[IxoFile] serialise failed " + RedactPathForLog(path)}), FileLines());
}

TEST_F(IxoFileIoTest, DeleteIfPresentSucceedsUnlessTheFileIsInUse) {
  const std::wstring path = dir_.Child(L"d.json");
  EXPECT_TRUE(DeleteFileIfPresent(path));
  // A missing directory counts as success too, since the file is absent either way.
  EXPECT_TRUE(DeleteFileIfPresent(dir_.Child(L"no\\d.json")));
  EXPECT_TRUE(FileLines().empty());
  ixo_test::WriteFileBytes(path, "x");
  {
    // Sharing only reading makes the delete fail, and the path must then still exist.
    HeldFile holder(path, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(holder.valid());
    EXPECT_FALSE(DeleteFileIfPresent(path));
    EXPECT_TRUE(ixo_test::FileExists(path));
  }
  // The answer is the caller's to report.
  EXPECT_TRUE(FileLines().empty());
  EXPECT_TRUE(DeleteFileIfPresent(path));
  EXPECT_FALSE(ixo_test::FileExists(path));
}

// Other tests build their expected lines with RedactPathForLog itself, so they would not notice if
// it stopped shortening. This one spells out the leading dots and runs each kind of failure once.
TEST_F(IxoFileIoTest, EveryFailureLineNamesOnlyTheEndOfItsPath) {
  struct Case {
    const char* line_start;
    std::function<void(const std::wstring& path)> fail;
  };
  const Case cases[] = {
      {"[IxoFile] read failed ...\\",
       [](const std::wstring& path) {
         ixo_test::WriteFileBytes(path, "{}");
         HeldFile lock(path, GENERIC_READ, 0);
         std::string out;
         EXPECT_EQ(FileReadStatus::kError, ReadFileToString(path, &out));
       }},
      {"[IxoFile] create failed ...\\",
       [](const std::wstring& path) {
         // The directory in this path does not exist, so creating the sibling fails.
         EXPECT_FALSE(WriteFileAtomic(path + L"-dir\\x.json", "x"));
       }},
      {"[IxoFile] replace failed ...\\",
       [](const std::wstring& path) {
         ixo_test::WriteFileBytes(path, "old");
         HeldFile reader(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
         EXPECT_FALSE(WriteFileAtomic(path, "new"));
       }},
      {"[IxoFile] quarantined ...\\",
       [](const std::wstring& path) {
         ixo_test::WriteFileBytes(path, "x");
         QuarantineFile(path, "r");
       }},
      {"[IxoFile] could not quarantine ...\\",
       [](const std::wstring& path) {
         ixo_test::WriteFileBytes(path, "x");
         HeldFile holder(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
         QuarantineFile(path, "r");
       }},
      {"[IxoFile] serialise failed ...\\",
       [](const std::wstring& path) {
         base::DictValue dict;
         dict.Set("blob", base::Value(base::Value::BlobStorage{1}));
         EXPECT_FALSE(SaveJsonFile(path, std::move(dict), 1));
       }},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line_start);
    // Each case gets its own file name, so what one leaves behind cannot affect the next.
    c.fail(dir_.Child(L"case" + std::to_wstring(index++) + L".json"));
    const std::vector<std::string> lines = FileLines();
    ASSERT_FALSE(lines.empty());
    // The log keeps the lines of earlier cases, so only the last line belongs to this one.
    EXPECT_EQ(0u, lines.back().find(c.line_start)) << lines.back();
    EXPECT_EQ(ixo_test::LinesNamingUserDirectories(Log()), std::vector<std::string>());
  }
}

// Payload k: one repeated letter, with a length that only that letter has, so
// a torn or mixed file never passes for a whole one.
std::string Payload(int k) {
  // For k = 3 this gives 60000 + 3 * 7919 = 83757 times the letter d, and k = 29 gives the same
  // again. The longest, for z, has 257975 bytes.
  const int letter = k % 26;
  return std::string(60000 + letter * 7919, static_cast<char>('a' + letter));
}

bool IsWholePayload(const std::string& text) {
  if (text.empty()) return false;
  // The first letter tells which payload the file should be, and the comparison then needs both
  // the exact length and that letter throughout. A file starting with d must be 83757 times d; a
  // shortened one, or one with another letter in it, fails.
  const int letter = text[0] - 'a';
  if (letter < 0 || letter >= 26) return false;
  return text == Payload(letter);
}

constexpr wchar_t kChildTargetVar[] = L"IXO_TEST_ATOMIC_TARGET";

// Body of the child process of the test below; skipped in a normal run.
TEST(IxoFileIoChildProcess, WritesAtomicallyUntilKilled) {
  wchar_t target[MAX_PATH] = L"";
  // Zero means that the variable is not set, so an ordinary run of all tests skips this endless
  // loop.
  if (GetEnvironmentVariableW(kChildTargetVar, target, MAX_PATH) == 0) {
    GTEST_SKIP() << "runs only as the child of AtomicWriteKilledAtRandomMomentsLeavesAWholeFile";
  }
  const std::wstring path = target;
  for (int k = 1;; ++k) {
    ASSERT_TRUE(WriteFileAtomic(path, Payload(k)));
    // Written after the first complete replacement, so the parent's kill falls into a later write
    // and not into program start.
    if (k == 1) ixo_test::WriteFileBytes(path + L".ready", "");
  }
}

TEST_F(IxoFileIoTest, AtomicWriteKilledAtRandomMomentsLeavesAWholeFile) {
  wchar_t exe[MAX_PATH];
  ASSERT_NE(0u, GetModuleFileNameW(nullptr, exe, MAX_PATH));
  const std::wstring path = dir_.Child(L"atomic.json");
  // Gives the target whole content before the first child starts.
  ASSERT_TRUE(WriteFileAtomic(path, Payload(0)));
  // Seeded from the clock, so separate runs kill at different moments.
  std::mt19937 rng(GetTickCount());
  for (int run = 0; run < 20; ++run) {
    // The child inherits this process's environment, which is how it learns the path. The variable
    // must be set before the start and removed afterwards, or the child's test would loop forever
    // if it ran in this process.
    ASSERT_TRUE(SetEnvironmentVariableW(kChildTargetVar, path.c_str()));
    std::wstring command = L"\"" + std::wstring(exe) +
                           L"\" --gtest_filter=IxoFileIoChildProcess.WritesAtomicallyUntilKilled";
    STARTUPINFOW si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    // Wine's process start has been seen to fail once on a loaded machine
    // right after a kill; a start is what this test needs, not what it checks.
    BOOL started = FALSE;
    DWORD start_error = 0;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
      // CreateProcessW may write into the command line, so it gets the string's own buffer and not
      // a constant.
      started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &si, &pi);
      if (!started) start_error = GetLastError();
    }
    SetEnvironmentVariableW(kChildTargetVar, nullptr);
    ASSERT_TRUE(started) << "run " << run << ": CreateProcessW failed, error " << start_error;
    CloseHandle(pi.hThread);
    // Wait until the child is in its write loop, then kill it at a random
    // moment of some write.
    const ULONGLONG deadline = GetTickCount64() + 60000;
    // The wait ends when the marker appears, after a minute, or as soon as the child has exited by
    // itself.
    while (!ixo_test::FileExists(path + L".ready") && GetTickCount64() < deadline &&
           WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
      Sleep(2);
    }
    // Only noted here and asserted after the kill, so a failed run does not leave a child writing
    // forever.
    const bool ready = ixo_test::FileExists(path + L".ready");
    Sleep(std::uniform_int_distribution<int>(0, 40)(rng));
    TerminateProcess(pi.hProcess, 9);
    // TerminateProcess returns before the process is gone. Waiting makes sure that its file
    // handles are closed before the target is read.
    WaitForSingleObject(pi.hProcess, 10000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    ASSERT_TRUE(ready) << "child never started writing, exit code " << code;
    // 9 is the code given to TerminateProcess; any other means that the child stopped earlier, for
    // example because a write failed.
    EXPECT_EQ(9u, code) << "child ended on its own";
    const std::string text = ixo_test::ReadFileBytes(path);
    ASSERT_TRUE(IsWholePayload(text)) << "run " << run << ": " << text.size() << " bytes";
    // Without this the next round would see the old marker and kill its child before it had
    // started writing.
    DeleteFileW((path + L".ready").c_str());
  }
  // Whatever the last kill left behind, the next write succeeds.
  EXPECT_TRUE(WriteFileAtomic(path, Payload(3)));
  // A kill may leave a partial .tmp file; the final write has to get past it and produce the full
  // payload.
  EXPECT_EQ(Payload(3), ixo_test::ReadFileBytes(path));
}

}  // namespace
}  // namespace ixo_client
