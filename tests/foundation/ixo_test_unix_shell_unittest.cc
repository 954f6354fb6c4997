// The tests' Unix command helper (tests/common/ixo_test_util.cc): a command
// that fails must answer false, or a failed xdotool or import shows only as the
// state it should have driven never coming.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/ixo_test_util.h"

namespace {

TEST(IxoTestUnixShellTest, AnswersTheCommandsExitStatus) {
  struct Case {
    const wchar_t* command;
    bool ok;
  };
  const Case cases[] = {
      {L"true", true},
      {L"false", false},
      {L"exit 3", false},
      {L"/bin/does-not-exist-here", false},
      {L"false; true", true},
      {L"(sleep 0 > /dev/null 2>&1 &)", true},
      {L"true &", true},
      // Quotes of both kinds reach the shell as written.
      {L"[ \"a b\" = 'a b' ]", true},
      {L"test \"$(printf '%s' \"x\")\" = x", true},
      {L"[ \"   \" = '' ]", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ixo_test::RunUnixShell(c.command), c.ok)
        << std::string(c.command, c.command + wcslen(c.command));
  }
}

TEST(IxoTestUnixShellTest, ReturnsOnlyOnceTheCommandHasEnded) {
  const std::wstring file = L"/tmp/ixo-unix-shell-" + ixo_test::ProcessTag();
  ASSERT_TRUE(ixo_test::RunUnixShell(L"sleep 1; echo done > " + file));
  std::wstring dos = L"Z:" + file;
  for (wchar_t& ch : dos) {
    if (ch == L'/') ch = L'\\';
  }
  EXPECT_EQ(ixo_test::ReadIfThere(dos), "done\n");
  DeleteFileW(dos.c_str());
}

}  // namespace
