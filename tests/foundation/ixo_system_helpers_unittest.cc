/*
 * Checks the path helpers against literal results, and the environment, version and registry
 * helpers against state set or read through raw Win32 calls. The registry tests share a scratch
 * key that the fixture fills before each test and deletes afterwards, so each starts from the same
 * four values. The environment tests change variables of the test process itself and remove them
 * when done.
 */
#include "ixo_system_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <tuple>

namespace ixo_client {
namespace {

// The colon must be the second character and a separator the third. What stands before the colon
// is not checked, so "1:\x" passes, while "C:x" fails because it depends on the drive's current
// directory.
TEST(IxoPathTest, AbsolutePathsHaveAColonAndSeparatorOrTwoSeparators) {
  const struct {
    const wchar_t* path;
    bool absolute;
  } cases[] = {
      {L"C:\\x", true},  {L"C:/x", true},    {L"1:\\x", true},     {L"C:\\", true},
      {L"C:", false},    {L"C:x", false},    {L"\\\\server\\share", true},
      {L"//server", true}, {L"\\/", true},   {L"\\x", false},      {L"x\\y", false},
      {L"", false},      {L"/", false},      {L"CC:\\x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsAbsoluteWindowsPath(c.path), c.absolute) << c.path;
  }
}

// Either kind of slash at the end counts as a separator, and slashes already present are kept as
// they are. An empty directory adds none, since "\a.txt" would mean the root of the current drive.
TEST(IxoPathTest, AppendAddsOneSeparatorOnlyWhenNeeded) {
  EXPECT_EQ(PathAppend(L"C:\\dir", std::wstring_view(L"a.txt")), L"C:\\dir\\a.txt");
  EXPECT_EQ(PathAppend(L"C:\\dir\\", std::wstring_view(L"a.txt")), L"C:\\dir\\a.txt");
  EXPECT_EQ(PathAppend(L"C:\\dir/", std::wstring_view(L"a.txt")), L"C:\\dir/a.txt");
  EXPECT_EQ(PathAppend(L"", std::wstring_view(L"a.txt")), L"a.txt");
  EXPECT_EQ(PathAppend(L"C:\\dir", std::wstring_view(L"sub/b")), L"C:\\dir\\sub/b");
  // A narrow name is taken as UTF-8 and widened: the bytes C3 A9 become the single character
  // U+00E9.
  EXPECT_EQ(PathAppend(L"C:\\dir", std::string_view("\xC3\xA9.txt")), L"C:\\dir\\\u00E9.txt");
  EXPECT_EQ(NormalizePathSlashes(L"C:/a/b\\c"), L"C:\\a\\b\\c");
}

TEST(IxoSystemTest, ExecutableDirectoryIsTheModulePathWithoutItsName) {
  wchar_t module[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  ASSERT_GT(length, 0u);
  // A preset text, so an output that was never assigned cannot pass.
  std::wstring directory = L"unchanged";
  ASSERT_TRUE(GetExecutableDirectory(&directory));
  // Ties the test to the name of its own executable; building it under another name makes this
  // fail.
  EXPECT_EQ(directory + L"\\ixo_foundation_tests.exe", std::wstring(module, length));
  EXPECT_NE(directory.back(), L'\\');
}

TEST(IxoSystemTest, EnvironmentVariablesAbsentEmptyAndNonAscii) {
  // A null value deletes the variable, whereas L"" below leaves it defined but empty.
  // GetEnvironmentVariableW returns 0 for both and only the last error differs, so the helper has
  // to keep them apart.
  SetEnvironmentVariableW(L"IXO_TEST_UNSET", nullptr);
  EXPECT_FALSE(GetEnvironmentVariableUtf8("IXO_TEST_UNSET").has_value());
  SetEnvironmentVariableW(L"IXO_TEST_EMPTY", L"");
  const auto empty = GetEnvironmentVariableUtf8("IXO_TEST_EMPTY");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, "");
  // U+1F600 takes two UTF-16 units and four UTF-8 bytes, so this also covers the joining of
  // surrogate pairs.
  SetEnvironmentVariableW(L"IXO_TEST_\u00C9", L"C:\\Users\\J\u00F6rg\\\U0001F600");
  const auto value = GetEnvironmentVariableUtf8("IXO_TEST_\xC3\x89");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, "C:\\Users\\J\xC3\xB6rg\\\xF0\x9F\x98\x80");
  SetEnvironmentVariableW(L"IXO_TEST_EMPTY", nullptr);
  SetEnvironmentVariableW(L"IXO_TEST_\u00C9", nullptr);
}

// One thread keeps switching the variable between 1 and 3000 characters while this one reads it. A
// size asked for in one call can be too small by the next, so each read must give one of the two
// values whole.
TEST(IxoSystemTest, VariableThatGrowsDuringTheReadIsNeverMisread) {
  const std::wstring shorter = L"s";
  const std::wstring longer(3000, L'L');
  SetEnvironmentVariableW(L"IXO_TEST_GROWING", shorter.c_str());
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; !stop.load(); ++i) {
      SetEnvironmentVariableW(L"IXO_TEST_GROWING", (i % 2 ? longer : shorter).c_str());
    }
  });
  // Failures are counted instead of asserted inside the loop, as leaving the test before the join
  // would destroy a running std::thread and terminate the process.
  int bad = 0;
  for (int i = 0; i < 20000 && bad == 0; ++i) {
    const auto value = GetEnvironmentVariableUtf8("IXO_TEST_GROWING");
    if (!value || (*value != "s" && *value != std::string(3000, 'L'))) ++bad;
  }
  stop = true;
  writer.join();
  // Must follow the join, or the writer could set the variable again.
  SetEnvironmentVariableW(L"IXO_TEST_GROWING", nullptr);
  EXPECT_EQ(bad, 0);
}

TEST(IxoSystemTest, OsVersionIsReadOnceAndMatchesTheSystem) {
  const OsVersion& first = OsVersionInfo();
  // The same address on both calls shows that the result is kept rather than built anew.
  EXPECT_EQ(&first, &OsVersionInfo());
  OSVERSIONINFOW info{};
  // The size field has to be set before the call, as the system uses it to tell which structure it
  // was given.
  info.dwOSVersionInfoSize = sizeof(info);
  auto rtl = reinterpret_cast<ixo_win::RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  ASSERT_NE(rtl, nullptr);
  ASSERT_EQ(rtl(&info), 0);
  EXPECT_EQ(first.major, info.dwMajorVersion);
  EXPECT_EQ(first.minor, info.dwMinorVersion);
  EXPECT_EQ(first.build, info.dwBuildNumber);
  DWORD ubr = 0;
  DWORD size = sizeof(ubr);
  const LONG found = RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                  L"UBR", RRF_RT_ANY | RRF_NOEXPAND, nullptr, &ubr, &size);
  // A system without this value is expected to report revision 0.
  EXPECT_EQ(first.update_build_revision, found == ERROR_SUCCESS ? ubr : 0u);
}

// A scratch key under HKCU, removed with its values afterwards.
class IxoRegKeyTest : public testing::Test {
 protected:
  static constexpr const wchar_t* kKey = L"Software\\IxoFoundationTest";
  void SetUp() override {
    HKEY key = nullptr;
    // A fatal failure here makes the test framework skip the test body, but TearDown still runs.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // Two of the values take 4 bytes and two take 8, with one real DWORD among them, so a refusal
    // for size and a refusal for type can be told apart.
    const DWORD dword = 0x12345678;
    RegSetValueExW(key, L"dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword), 4);
    const wchar_t text[] = L"abc";
    // The size includes the terminating NUL: four wide characters, 8 bytes.
    RegSetValueExW(key, L"text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text));
    const BYTE four[4] = {1, 2, 3, 4};
    RegSetValueExW(key, L"binary4", 0, REG_BINARY, four, 4);
    const unsigned long long qword = 5;
    RegSetValueExW(key, L"qword", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&qword), 8);
    RegCloseKey(key);
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }
};

// Size is judged before type: the 8-byte string answers ERROR_MORE_DATA, and only the binary
// value, which fits, gets as far as ERROR_CANTREAD.
TEST_F(IxoRegKeyTest, ReadValueDWReadsOnlyDwordValues) {
  RegKey key = RegKey::Open(HKEY_CURRENT_USER, kKey, KEY_QUERY_VALUE);
  ASSERT_TRUE(key.is_open());
  DWORD value = 7;
  EXPECT_EQ(key.ReadValueDW(L"dword", &value), ERROR_SUCCESS);
  EXPECT_EQ(value, 0x12345678u);
  // Set back once for the four refused reads that follow; the check at the end shows that none of
  // them wrote to it.
  value = 7;
  EXPECT_EQ(key.ReadValueDW(L"text", &value), ERROR_MORE_DATA);  // 8 bytes do not fit
  EXPECT_EQ(key.ReadValueDW(L"binary4", &value), ERROR_CANTREAD);
  EXPECT_EQ(key.ReadValueDW(L"qword", &value), ERROR_MORE_DATA);
  EXPECT_EQ(key.ReadValueDW(L"missing", &value), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(value, 7u);
}

// The update build revision's read: the first 4 bytes of the value whatever
// its type; a value that does not fit is not read.
TEST_F(IxoRegKeyTest, FourByteReadTakesAnyTypeThatFits) {
  // Value name, the read's answer, the value left in the output.
  const std::tuple<const wchar_t*, LONG, DWORD> kCases[] = {
      {L"dword", ERROR_SUCCESS, 0x12345678u},   {L"binary4", ERROR_SUCCESS, 0x04030201u},
      {L"text", ERROR_MORE_DATA, 7u},           {L"qword", ERROR_MORE_DATA, 7u},
      {L"missing", ERROR_FILE_NOT_FOUND, 7u},
  };
  RegKey key = RegKey::Open(HKEY_CURRENT_USER, kKey, KEY_QUERY_VALUE);
  ASSERT_TRUE(key.is_open());
  // The bytes 1, 2, 3, 4 read as 0x04030201 because the lowest byte comes first.
  for (const auto& [name, result, expected] : kCases) {
    DWORD value = 7;
    EXPECT_EQ(key.ReadValue4(name, &value), result) << name;
    EXPECT_EQ(value, expected) << name;
  }
}

TEST_F(IxoRegKeyTest, ShortStringValueIsRefusedAsNotADword) {
  HKEY raw = nullptr;
  // A separate handle with write access, since the key under test is opened for queries only.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &raw), ERROR_SUCCESS);
  const wchar_t one[] = L"1";  // 4 bytes with its NUL
  RegSetValueExW(raw, L"short", 0, REG_SZ, reinterpret_cast<const BYTE*>(one), sizeof(one));
  RegCloseKey(raw);
  RegKey key = RegKey::Open(HKEY_CURRENT_USER, kKey, KEY_QUERY_VALUE);
  DWORD value = 7;
  // The string fits in 4 bytes, so its type is the only ground for refusing it.
  EXPECT_EQ(key.ReadValueDW(L"short", &value), ERROR_CANTREAD);
  EXPECT_EQ(value, 7u);
}

TEST_F(IxoRegKeyTest, MissingKeyHoldsNoHandleAndMovesTransferOwnership) {
  RegKey missing = RegKey::Open(HKEY_CURRENT_USER, L"Software\\IxoFoundationTest\\nope", KEY_READ);
  EXPECT_FALSE(missing.is_open());
  DWORD value = 0;
  // Reading without a handle must fail, but which error it gives is left open.
  EXPECT_NE(missing.ReadValueDW(L"dword", &value), ERROR_SUCCESS);
  RegKey a = RegKey::Open(HKEY_CURRENT_USER, kKey, KEY_QUERY_VALUE);
  RegKey b = std::move(a);
  // The source must give up its handle, or both objects would hold the same one and could close it
  // twice.
  EXPECT_FALSE(a.is_open());
  ASSERT_TRUE(b.is_open());
  EXPECT_EQ(b.ReadValueDW(L"dword", &value), ERROR_SUCCESS);
}

}  // namespace
}  // namespace ixo_client
