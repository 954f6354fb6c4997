/*
 * Checks the functions that shorten URLs, ids and paths for the log, using tables of inputs with
 * the exact text expected back. URL and id results depend on the argument alone, so those are
 * plain tests. Path results also depend on the USERPROFILE environment variable, so the path tests
 * share a fixture that replaces it for each test and puts it back afterwards.
 */
#include "ixo_log_redaction.h"

#include "ixo_windows.h"

#include <gtest/gtest.h>

#include <string>

namespace ixo_client {
namespace {

TEST(IxoRedactUrlTest, KeepsOnlyLowerCaseSchemeAndHost) {
  const struct {
    const char* url;
    const char* expected;
  } cases[] = {
      {"https://user:pw@WWW.Example.COM:8443/path/x?q=secret#frag", "https://WWW.Example.COM"},
      {"HTTPS://example.com", "https://example.com"},
      {"http://a@b@host.test/", "http://host.test"},
      {"https://host?q=1", "https://host"},
      {"https://host#f", "https://host"},
      {"https://[::1]:8080/x", "https://[::1]:8080"},
      {"https://[::1]/x", "https://[::1]"},
      {"https://user@[fe80::1]:1/", "https://[fe80::1]:1"},
      {"file:///C:/Users/x/a.txt", "file://"},
      {"https://", "https://"},
      {"CHROME://settings/passwords", "chrome://settings"},
      {"my_scheme://host", "<url>"},
      {"a+b.c-d://host:1", "a+b.c-d://host"},
      {"about: ", "about:"},
      {"About:blank", "About:"},
      {"ixo:spaces", "ixo:"},
      {"chrome:version", "chrome:"},
      {"mailto:someone@example.com", "<url>"},
      {"no colon at all", "<url>"},
      {":starts-with-colon", "<url>"},
      {"://host", "<url>"},
      {"", "<url>"},
      {"a:", "<url>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RedactUrlForLog(c.url), c.expected) << c.url;
  }
}

// Below four bytes nothing of the id is shown, while an id of exactly four appears whole after the
// dots.
TEST(IxoRedactIdTest, KeepsTheLastFourBytesOfLongerIds) {
  EXPECT_EQ(RedactIdForLog(""), "...");
  EXPECT_EQ(RedactIdForLog("abc"), "...");
  EXPECT_EQ(RedactIdForLog("abcd"), "...abcd");
  EXPECT_EQ(RedactIdForLog("auth0|0123456789"), "...6789");
}

// Paths are checked with the profile directory pointed elsewhere, then with
// it matching, and the variable restored afterwards.
class IxoRedactPathTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t saved[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"USERPROFILE", saved, MAX_PATH);
    // The call returns 0 for an unset variable and the needed size for a short buffer, so the
    // buffer is used only when it holds a complete value.
    had_profile_ = n > 0 && n < MAX_PATH;
    if (had_profile_) saved_ = saved;
    SetEnvironmentVariableW(L"USERPROFILE", L"C:\\Users\\someone-else");
  }
  void TearDown() override {
    // A null value deletes the variable.
    SetEnvironmentVariableW(L"USERPROFILE", had_profile_ ? saved_.c_str() : nullptr);
  }
  bool had_profile_ = false;
  std::wstring saved_;
};

TEST_F(IxoRedactPathTest, KeepsTheLastTwoComponents) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"C:\\Users\\someone\\Documents\\a.txt", "...\\Documents\\a.txt"},
      {"dir\\a.txt", "...\\a.txt"},
      {"\\dir\\a.txt", "...\\a.txt"},
      {"a.txt", "a.txt"},
      {"\\a.txt", "\\a.txt"},
      {"C:\\a.txt", "...\\a.txt"},
      {"C:/x\\y/z", "...\\y/z"},
      {"C:\\dir\\", "...\\dir\\"},
      {"\\\\server\\share\\f", "...\\share\\f"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RedactPathForLog(std::string_view(c.path)), c.expected) << c.path;
  }
  // The wide overload returns UTF-8, so U+00F6 becomes the two bytes C3 B6.
  EXPECT_EQ(RedactPathForLog(std::wstring(L"C:\\x\\J\u00F6rg\\f.txt")), "...\\J\xC3\xB6rg\\f.txt");
}

// The profile match ignores case and slash style but must end at a component boundary, so Alicea
// is not taken for Alice.
TEST_F(IxoRedactPathTest, CurrentUserProfileNeverShowsTheUserName) {
  SetEnvironmentVariableW(L"USERPROFILE", L"C:\\Users\\Alice");
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"C:\\Users\\Alice", "~"},
      {"C:\\Users\\Alice\\", "...\\"},
      {"c:/users/alice/notes.txt", ".../notes.txt"},
      {"C:\\Users\\Alice\\notes.txt", "...\\notes.txt"},
      {"C:\\Users\\Alice\\Documents\\a.txt", "...\\Documents\\a.txt"},
      {"C:\\Users\\Alicea\\b.txt", "...\\Alicea\\b.txt"},  // another user's profile
      {"D:\\Users\\Alice\\b.txt", "...\\Alice\\b.txt"},    // not the profile
  };
  for (const auto& c : cases) {
    const std::string redacted = RedactPathForLog(std::string_view(c.path));
    EXPECT_EQ(redacted, c.expected) << c.path;
  }
  EXPECT_EQ(RedactPathForLog(std::wstring(L"C:\\Users\\Alice\\a.txt")), "...\\a.txt");
}

}  // namespace
}  // namespace ixo_client
