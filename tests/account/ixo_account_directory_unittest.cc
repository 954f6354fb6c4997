#include "ixo_account_storage.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

TEST(AccountDirectoryTest, IdsKeepTheirNameWithRefusedCharactersReplaced) {
  const struct {
    std::string id;
    std::string component;
  } cases[] = {
      {"", "default-account-id"},
      {"default-account-id", "default-account-id"},
      {"5f1c-ab_9.x", "5f1c-ab_9.x"},
      {"auth0|5f1c", "auth0_5f1c"},
      {"User", "User"},
      {"name.", "name_"},
      {"name..", "name._"},
      {" ", "_"},
      {"a. ", "a._"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"a\"*/:<>?\\|b", "a_________b"},
      {std::string("x\x01\x1F", 3), "x__"},
      {"..\\..\\evil", ".._.._evil"},
  };
  for (const auto& c : cases) EXPECT_EQ(SanitizePathComponent(c.id), c.component) << c.id;
}

TEST(AccountDirectoryTest, NoIdLeavesTheUsersDirectory) {
  for (const std::string id : {"..", ".", "../x", "..\\..", "a/../../b", "C:\\evil"}) {
    const std::wstring dir = AccountDirectoryPath(L"U", id);
    const std::wstring name = dir.substr(std::wstring(L"U\\Ixo\\users\\").size());
    EXPECT_EQ(name.find_first_of(L"\\/:"), std::wstring::npos) << id;
    EXPECT_NE(name, L"..") << id;
    EXPECT_NE(name, L".") << id;
  }
}

TEST(AccountDirectoryTest, ActiveAccountIsTheSubjectUnlessGuestModeHoldsTheDataBeforeOnboardingEnds) {
  const struct {
    uint8_t session;
    std::string subject;
    int phase;
    bool guest;
    std::string active;
  } cases[] = {
      {1, "alice", 3, true, "default-account-id"},
      {1, "alice", 6, true, "alice"},
      {1, "alice", 0, false, "alice"},
      {0, "alice", 9, false, "default-account-id"},
      {2, "", 9, false, "default-account-id"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ActiveAccountId(c.session, c.subject, c.phase, c.guest), c.active)
        << int{c.session} << c.subject << c.phase << c.guest;
  }
}

// Ids that need no replacement keep the names stored directories carry.
TEST(AccountDirectoryTest, IdsThatNeedNoReplacementKeepTheirDirectories) {
  ixo_test::TempDir base;
  for (const std::string id : {"default-account-id", "5f1c-ab_9.x", "User", "\xC3\xA9"}) {
    EXPECT_EQ(AccountDirectoryName(id), id);
    const std::wstring dir = EnsureAccountDirectory(base.path(), id);
    ASSERT_EQ(dir, base.path() + L"\\Ixo\\users\\" + Utf8ToWide(id)) << id;
    EXPECT_TRUE(ixo_test::FileExists(dir + L"\\localDB")) << id;
  }
}

// Two subjects that differ only in bytes Windows refuses in a name get two
// directories, and the defaults stored for one never show for the other.
TEST(AccountDirectoryTest, IdsDifferingOnlyInReplacedBytesKeepTheirDataApart) {
  ixo_test::TempDir base;
  const std::vector<std::string> ids = {"auth0|a", "auth0:a", "auth0/a", "auth0_a"};
  std::set<std::wstring> dirs;
  for (size_t i = 0; i < ids.size(); ++i) {
    const std::wstring dir = EnsureAccountDirectory(base.path(), ids[i]);
    ASSERT_FALSE(dir.empty()) << ids[i];
    EXPECT_EQ(dir, AccountDirectoryPath(base.path(), ids[i]));
    EXPECT_EQ(dir.rfind(base.path() + L"\\Ixo\\users\\auth0_a", 0), 0u) << ids[i];
    dirs.insert(dir);
    IxoAccountStorage storage;
    storage.Load(dir);
    EXPECT_EQ(storage.GetInt("loginPhase", 0), 0) << ids[i] << " sees another account's data";
    storage.SetInt("loginPhase", static_cast<int>(i) + 3);
    ASSERT_TRUE(storage.Save());
  }
  EXPECT_EQ(dirs.size(), ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    IxoAccountStorage storage;
    storage.Load(AccountDirectoryPath(base.path(), ids[i]));
    EXPECT_EQ(storage.GetInt("loginPhase", 0), static_cast<int>(i) + 3) << ids[i];
  }
}

// A setter compares with what its getter reads: a member of another type
// reads as empty, and members of other types inside an object do not count,
// so such a file is left as it is; anything the getter reads differently is
// written.
TEST(AccountStorageTest, SettersWriteOnlyWhatTheirGetterReadsDifferently) {
  using Setter = std::function<void(IxoAccountStorage&)>;
  const struct {
    const char* name;
    const char* stored;    // the file before; spaced, so any save shows
    Setter set;
    const char* expected;  // "m" after, compact; null: the file is untouched
  } cases[] = {
      {"empty text over a number", "{ \"m\": 5 }",
       [](IxoAccountStorage& s) { s.SetString("m", ""); }, nullptr},
      {"text over a number", "{ \"m\": 5 }",
       [](IxoAccountStorage& s) { s.SetString("m", "v"); }, "\"v\""},
      {"empty text map over text", "{ \"m\": \"x\" }",
       [](IxoAccountStorage& s) { s.SetStringMap("m", {}); }, nullptr},
      {"text map equal but for a number", "{ \"m\": { \"a\": \"1\", \"n\": 2 } }",
       [](IxoAccountStorage& s) { s.SetStringMap("m", {{"a", "1"}}); }, nullptr},
      {"empty text map where none is", "{ }",
       [](IxoAccountStorage& s) { s.SetStringMap("m", {}); }, "{}"},
      {"text map with another value", "{ \"m\": { \"a\": \"1\", \"n\": 2 } }",
       [](IxoAccountStorage& s) { s.SetStringMap("m", {{"a", "2"}}); }, "{\"a\":\"2\"}"},
      {"number map equal but for a text", "{ \"m\": { \"a\": 1, \"s\": \"x\" } }",
       [](IxoAccountStorage& s) { s.SetIntMap("m", {{"a", 1}}); }, nullptr},
      {"empty number map over text", "{ \"m\": \"x\" }",
       [](IxoAccountStorage& s) { s.SetIntMap("m", {}); }, nullptr},
      {"number map with another value", "{ \"m\": { \"a\": 1 } }",
       [](IxoAccountStorage& s) { s.SetIntMap("m", {{"a", 2}}); }, "{\"a\":2}"},
      {"the same number", "{ \"m\": 3 }",
       [](IxoAccountStorage& s) { s.SetInt("m", 3); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ixo_test::TempDir base;
    const std::wstring dir = EnsureAccountDirectory(base.path(), "acct");
    ASSERT_FALSE(dir.empty());
    const std::wstring file = dir + L"\\defaults\\account_defaults.json";
    ixo_test::WriteFileBytes(file, c.stored);
    IxoAccountStorage storage;
    storage.Load(dir);
    c.set(storage);
    const std::string after = ixo_test::ReadFileBytes(file);
    if (!c.expected) {
      EXPECT_EQ(after, c.stored);
      continue;
    }
    const std::optional<base::DictValue> read = ParseJsonDict(after, 0, 200);
    ASSERT_TRUE(read) << after;
    const base::Value* member = read->Find("m");
    ASSERT_NE(member, nullptr) << after;
    std::string text;
    ASSERT_TRUE(WriteJson(*member, &text));
    EXPECT_EQ(text, c.expected);
  }
}

// A directory an earlier version made under the replaced name moves to the
// account's own name once, and only when its cached profile names that id.
TEST(AccountDirectoryTest, AnEarlierDirectoryMovesOnceWhenItIsCertainlyTheAccounts) {
  ixo_test::TempDir base;
  const std::wstring users = base.path() + L"\\Ixo\\users\\";
  auto earlier = [&](const std::wstring& name, const std::string& owner) {
    ASSERT_TRUE(CreateDirectoryW((base.path() + L"\\Ixo").c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryW(users.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryW((users + name).c_str(), nullptr));
    ixo_test::WriteFileBytes(users + name + L"\\data", "earlier data");
    if (!owner.empty()) {
      ixo_test::WriteFileBytes(users + name + L"\\IxoAccountProfile.json",
                               R"({"avatarUrl":"","id":7,"auth0_id":")" + owner + R"("})");
    }
  };
  ASSERT_NO_FATAL_FAILURE(earlier(L"google-oauth2_1", "google-oauth2|1"));
  ASSERT_NO_FATAL_FAILURE(earlier(L"auth0_b", "auth0:b"));  // another id of that name
  ASSERT_NO_FATAL_FAILURE(earlier(L"auth0_c", ""));         // no word on whose it is

  const std::wstring moved = EnsureAccountDirectory(base.path(), "google-oauth2|1");
  EXPECT_EQ(moved, users + Utf8ToWide(AccountDirectoryName("google-oauth2|1")));
  EXPECT_EQ(ixo_test::ReadFileBytes(moved + L"\\data"), "earlier data");
  EXPECT_FALSE(ixo_test::FileExists(users + L"google-oauth2_1"));
  // Moved once: a directory made under the old name afterwards stays there.
  ASSERT_NO_FATAL_FAILURE(earlier(L"google-oauth2_1", "google-oauth2|1"));
  EXPECT_EQ(EnsureAccountDirectory(base.path(), "google-oauth2|1"), moved);
  EXPECT_EQ(ixo_test::ReadFileBytes(users + L"google-oauth2_1\\data"), "earlier data");

  for (const std::string id : {"auth0|b", "auth0|c"}) {
    const std::wstring dir = EnsureAccountDirectory(base.path(), id);
    EXPECT_FALSE(ixo_test::FileExists(dir + L"\\data")) << id << " took a directory not its own";
  }
  EXPECT_EQ(ixo_test::ReadFileBytes(users + L"auth0_b\\data"), "earlier data");
  EXPECT_EQ(ixo_test::ReadFileBytes(users + L"auth0_c\\data"), "earlier data");
  // The id that did make "auth0_b" finds it there.
  EXPECT_EQ(ixo_test::ReadFileBytes(EnsureAccountDirectory(base.path(), "auth0:b") + L"\\data"),
            "earlier data");
}

}  // namespace
}  // namespace ixo_client
