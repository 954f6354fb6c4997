// The feedback archives, read back by tools that did not write them: Linux
// unzip tests every member and Python's zipfile checks the CRCs, the data
// descriptor and UTF-8 flags and hands back each member's bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_feedback_test_support.h"
#include "ixo_feedback_zip.h"

namespace ixo_client {
namespace {

using ixo_feedback_test::ArchiveCheck;
using ixo_feedback_test::CheckArchive;
using ixo_feedback_test::ScratchDir;

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

ZipEntry FileMember(const std::wstring& path, int64_t offset, int64_t length, const char* name) {
  ZipEntry entry;
  entry.source_path = path;
  entry.offset = offset;
  entry.length = length;
  entry.name = name;
  return entry;
}

ZipEntry MemoryMember(const std::string& data, const char* name) {
  ZipEntry entry;
  entry.data = data;
  entry.length = static_cast<int64_t>(data.size());
  entry.name = name;
  return entry;
}

TEST(FeedbackZipTest, UnzipAndPythonReadEveryKindOfMemberBack) {
  ScratchDir scratch;
  // Over one read chunk and incompressible, so deflate spans many writes.
  const std::string big = RandomBytes(2 * 1048576 + 12345, 7);
  const std::wstring big_path = scratch.Child(L"big.bin");
  ixo_test::WriteFileBytes(big_path, big);
  const std::string text = "line one\nline two\n" + std::string(5000, 'x');
  const std::wstring text_path = scratch.Child(L"text.log");
  ixo_test::WriteFileBytes(text_path, text);

  struct Case {
    ZipEntry entry;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {FileMember(big_path, 0, static_cast<int64_t>(big.size()), "IxoLogs/big.bin"), big},
      {FileMember(text_path, 9, 8, "slice.txt"), text.substr(9, 8)},
      // A slice reaching past the end holds what the file has.
      {FileMember(text_path, 5000, 1000000, "tail.txt"), text.substr(5000)},
      {FileMember(text_path, 1000000, 10, "past-end.txt"), ""},
      {FileMember(text_path, 0, 0, "empty-file.txt"), ""},
      {MemoryMember("", "empty-memory.txt"), ""},
      {MemoryMember("IxoLogs directory was not found.\n", "IxoLogs/missing.txt"),
       "IxoLogs directory was not found.\n"},
      {MemoryMember("umlaut", "images/\xc3\xbc" "ber na\xc3\xafve.png"), "umlaut"},
  };
  std::vector<ZipEntry> entries;
  for (const Case& c : cases) entries.push_back(c.entry);
  const std::wstring archive = scratch.Child(L"members.zip");
  std::string error = "stale";
  ASSERT_TRUE(WriteZipArchive(entries, archive, &error)) << error;
  EXPECT_EQ(error, "");

  const ArchiveCheck check = CheckArchive(scratch, archive);
  EXPECT_TRUE(check.unzip_ok) << check.unzip_output;
  EXPECT_TRUE(check.python_ok) << check.python_output;
  ASSERT_EQ(check.members.size(), cases.size()) << check.python_output;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].entry.name);
    EXPECT_EQ(check.members[i].name, cases[i].entry.name);
    // Bit 3: sizes in a data descriptor; bit 11: UTF-8 name.
    EXPECT_EQ(check.members[i].flags & 0x0808, 0x0808);
    EXPECT_TRUE(check.members[i].bytes == cases[i].expected)
        << check.members[i].bytes.size() << " bytes instead of " << cases[i].expected.size();
  }
}

TEST(FeedbackZipTest, AnEmptyListIsOnlyTheEndRecord) {
  ScratchDir scratch;
  const std::wstring archive = scratch.Child(L"empty.zip");
  std::string error;
  ASSERT_TRUE(WriteZipArchive({}, archive, &error)) << error;
  const std::string bytes = ixo_test::ReadFileBytes(archive);
  ASSERT_EQ(bytes.size(), 22u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x05\x06", 4));
  EXPECT_EQ(bytes.substr(4), std::string(18, '\0'));
  const ArchiveCheck check = CheckArchive(scratch, archive);
  EXPECT_TRUE(check.python_ok) << check.python_output;
  EXPECT_TRUE(check.members.empty());
}

TEST(FeedbackZipTest, FailuresNameTheMemberAndStopTheArchive) {
  ScratchDir scratch;
  const std::wstring present = scratch.Child(L"present.txt");
  ixo_test::WriteFileBytes(present, "here");
  struct Case {
    std::vector<ZipEntry> entries;
    std::wstring destination;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{FileMember(present, 0, 4, "a.txt"),
        FileMember(scratch.Child(L"gone.txt"), 0, 4, "files/gone.txt")},
       scratch.Child(L"missing.zip"),
       "zip source missing: files/gone.txt"},
      {{MemoryMember("x", "x.txt")}, scratch.Child(L"no-such-dir\\x.zip"),
       "zip destination could not be created"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(WriteZipArchive(c.entries, c.destination, &error));
    EXPECT_EQ(error, c.error);
  }
}

// Sizes and offsets are 32-bit without zip64: a member of 4 GiB or more is
// refused before a byte of it is written, rather than stored with its size
// cut to the low 32 bits, which no reader could take apart again.
TEST(FeedbackZipTest, AMemberOfFourGibibytesIsRefusedAsNeedingZip64) {
  ScratchDir scratch;
  const std::wstring huge = scratch.Child(L"huge.bin");
  HANDLE file = CreateFileW(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size;
  size.QuadPart = 0x100000000LL + 10;
  ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(file));
  CloseHandle(file);

  const std::wstring archive = scratch.Child(L"huge.zip");
  std::string error;
  const ULONGLONG began = GetTickCount64();
  EXPECT_FALSE(WriteZipArchive({MemoryMember("small", "small.txt"),
                                FileMember(huge, 0, size.QuadPart, "IxoLogs/huge.bin")},
                               archive, &error));
  EXPECT_EQ(error, "zip member too large for an archive without zip64: IxoLogs/huge.bin");
  EXPECT_LT(GetTickCount64() - began, 10000u) << "the refusal came after deflating the member";
  // A slice of the same file below the limit is still packed.
  const std::wstring slice = scratch.Child(L"slice.zip");
  ASSERT_TRUE(WriteZipArchive({FileMember(huge, size.QuadPart - 1000, 1000, "tail.bin")}, slice,
                              &error))
      << error;
  const ArchiveCheck check = CheckArchive(scratch, slice);
  EXPECT_TRUE(check.unzip_ok) << check.unzip_output;
  ASSERT_EQ(check.members.size(), 1u);
  EXPECT_EQ(check.members[0].bytes, std::string(1000, '\0'));
}

TEST(FeedbackZipTest, SplittingKeepsOrderAndGivesAnOversizedEntryItsOwnBatch) {
  struct Case {
    std::vector<int64_t> lengths;
    int64_t limit;
    std::vector<std::vector<int64_t>> batches;
  };
  const std::vector<Case> cases = {
      {{10, 10, 10}, 20, {{10, 10}, {10}}},
      {{30, 5}, 20, {{30}, {5}}},
      {{5, 30, 5}, 20, {{5}, {30}, {5}}},
      {{20}, 20, {{20}}},
      {{}, 20, {}},
  };
  for (const Case& c : cases) {
    std::vector<ZipEntry> entries;
    for (size_t i = 0; i < c.lengths.size(); ++i) {
      ZipEntry entry;
      entry.length = c.lengths[i];
      entry.name = "m" + std::to_string(i);
      entries.push_back(entry);
    }
    const std::vector<std::vector<ZipEntry>> batches = SplitZipEntriesBySize(entries, c.limit);
    std::vector<std::vector<int64_t>> lengths;
    std::string order;
    for (const std::vector<ZipEntry>& batch : batches) {
      lengths.emplace_back();
      for (const ZipEntry& entry : batch) {
        lengths.back().push_back(entry.length);
        order += entry.name;
      }
    }
    EXPECT_EQ(lengths, c.batches);
    std::string expected_order;
    for (size_t i = 0; i < c.lengths.size(); ++i) expected_order += "m" + std::to_string(i);
    EXPECT_EQ(order, expected_order);
  }
}

}  // namespace
}  // namespace ixo_client
